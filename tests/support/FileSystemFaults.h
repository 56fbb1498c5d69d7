// SPDX-License-Identifier: MIT
#pragma once
// Faults of the file system for the tests that write pages: a small tmpfs to fill, inode flags
// (chattr), the folder of recovery copies, where the private directories of children go, and
// a child killed at a file event.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/fs.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/PrivateDir.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

// A tmpfs of a few kilobytes on a folder, to make a disk full. Mounting needs root; without
// it the test is skipped.
class SmallTmpfs {
public:
    SmallTmpfs(const std::filesystem::path& mountPoint, const char* pszOptions) : m_path(mountPoint)
    {
        std::filesystem::create_directory(m_path);
        m_bMounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, pszOptions) == 0;
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    ~SmallTmpfs()
    {
        if (m_bMounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    [[nodiscard]] bool Mounted() const { return m_bMounted; }

private:
    std::filesystem::path m_path;
    bool m_bMounted = false;
};

// Sets inode flags of a file or folder (chattr +a, +i: FS_APPEND_FL, FS_IMMUTABLE_FL) for the
// object's life, and puts the old flags back afterwards. Needs root and a file system that
// has such flags; Set() says whether it worked.
class InodeFlags {
public:
    InodeFlags(const std::filesystem::path& path, int nFlags) : m_path(path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &m_nOld) == 0) {
            int nNew = m_nOld | nFlags;
            m_bSet = ::ioctl(fd, FS_IOC_SETFLAGS, &nNew) == 0;
        }
        ::close(fd);
    }
    InodeFlags(const InodeFlags&) = delete;
    InodeFlags& operator=(const InodeFlags&) = delete;
    ~InodeFlags()
    {
        if (!m_bSet)
            return;
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::ioctl(fd, FS_IOC_SETFLAGS, &m_nOld);
            ::close(fd);
        }
    }
    [[nodiscard]] bool Set() const { return m_bSet; }

private:
    std::filesystem::path m_path;
    int m_nOld = 0;
    bool m_bSet = false;
};

// $XDG_STATE_HOME for the object's life: a folder of its own, whose folder of recovery copies
// belongs to the user who writes the pages (the program uses it only when it is that user's
// alone): nobody, for a test whose writes run in RunUnprivileged's child. Folder() is where
// the copies go.
class StateHome {
public:
    explicit StateHome(uid_t owner = ::geteuid())
    {
        if (const char* pszOld = std::getenv("XDG_STATE_HOME"))
            m_old = pszOld;
        std::filesystem::create_directory(m_dir / "korvalent");
        ::chmod((m_dir / "korvalent").c_str(), 0700);
        if (::geteuid() == 0 && owner != 0) {
            (void)::chown(m_dir.path().c_str(), owner, static_cast<gid_t>(-1));
            (void)::chown((m_dir / "korvalent").c_str(), owner, static_cast<gid_t>(-1));
        }
        ::setenv("XDG_STATE_HOME", m_dir.path().c_str(), 1);
    }
    StateHome(const StateHome&) = delete;
    StateHome& operator=(const StateHome&) = delete;
    ~StateHome()
    {
        if (m_old)
            ::setenv("XDG_STATE_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
    }
    [[nodiscard]] std::filesystem::path Folder() const { return m_dir / "korvalent"; }

private:
    TempDir m_dir;
    std::optional<std::string> m_old;
};

// The final name of the recovery copy of the page at path, whose old and new contents are
// given: "page-DEV-INO-GEN-BSEC-BNSEC-OLDLEN-OLDHASH-NEWLEN-NEWHASH.htm", the hashes 64-bit
// FNV-1a in hexadecimal. generationDelta changes the recorded generation and birth time, as
// those of another file that had the same inode before.
inline std::string RecoveryCopyName(const std::filesystem::path& page, std::string_view oldBytes,
                                    std::string_view newBytes, long long generationDelta = 0)
{
    const auto fnv = [](std::string_view bytes) {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : bytes) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        return hash;
    };
    const int fd = ::open(page.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    EXPECT_EQ(::fstat(fd, &st), 0);
    int nGeneration = 0;
    unsigned long long generation = 0;
    if (::ioctl(fd, FS_IOC_GETVERSION, &nGeneration) == 0)
        generation = static_cast<unsigned int>(nGeneration);
    struct statx sx {};
    long long birthSec = 0;
    long long birthNsec = 0;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0) {
        birthSec = sx.stx_btime.tv_sec;
        birthNsec = sx.stx_btime.tv_nsec;
    }
    ::close(fd);
    char name[256];
    std::snprintf(name, sizeof name, "page-%llu-%llu-%llu-%lld-%lld-%zu-%016llx-%zu-%016llx.htm",
                  static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                  generation + static_cast<unsigned long long>(generationDelta), birthSec + generationDelta, birthNsec,
                  oldBytes.size(), static_cast<unsigned long long>(fnv(oldBytes)), newBytes.size(),
                  static_cast<unsigned long long>(fnv(newBytes)));
    return name;
}

// Where the private directories of the processes that a test starts are made while it lives
// ($XDG_RUNTIME_DIR), so that one that a killed process leaves goes with the test's folder.
class PrivateBase {
public:
    PrivateBase()
    {
        if (const char* pszOld = std::getenv("XDG_RUNTIME_DIR"))
            m_old = pszOld;
        ::setenv("XDG_RUNTIME_DIR", m_dir.path().c_str(), 1);
    }
    PrivateBase(const PrivateBase&) = delete;
    PrivateBase& operator=(const PrivateBase&) = delete;
    ~PrivateBase()
    {
        if (m_old)
            ::setenv("XDG_RUNTIME_DIR", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    [[nodiscard]] const std::filesystem::path& Folder() const { return m_dir.path(); }

private:
    TempDir m_dir;
    std::optional<std::string> m_old;
};

// Runs fn in a child process and sends it nSignal as soon as a file whose name begins with
// namePrefix has the event nEvent in folder (IN_CREATE, IN_MODIFY, ...). Returns the child's
// wait status; a child that ends first is not signalled.
inline int SignalChildAtFileEvent(const std::filesystem::path& folder, std::uint32_t nEvent,
                                  const std::string& namePrefix, int nSignal, const std::function<void()>& fn)
{
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), nEvent) < 0) {
        ADD_FAILURE() << "cannot watch " << folder;
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        AfxForgetPrivateDir();  // the parent's is not the child's to remove (Unprivileged.h)
        fn();
        AfxRemovePrivateDir();
        ::_exit(0);
    }
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    bool bSignalled = false;
    while (!bSignalled) {
        pollfd fds[2] = {{watch, POLLIN, 0}, {exited, POLLIN, 0}};
        // The limit only keeps a broken test from hanging; it is never reached otherwise.
        const int nReady = ::poll(fds, exited >= 0 ? 2 : 1, 120'000);
        if (nReady > 0 && (fds[1].revents & POLLIN))
            break;
        if (nReady <= 0) {
            ADD_FAILURE() << "the file event never came";
            ::kill(pid, SIGKILL);
            break;
        }
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* pEvent = reinterpret_cast<const inotify_event*>(buffer + at);
            if (pEvent->len > 0 && std::string_view(pEvent->name).starts_with(namePrefix)) {
                ::kill(pid, nSignal);
                bSignalled = true;
                break;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (exited >= 0)
        ::close(exited);
    ::close(watch);
    return status;
}
