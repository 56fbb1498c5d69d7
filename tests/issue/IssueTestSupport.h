#pragma once
// Helpers of the issue tests: readable CString output, a temporary folder, whole-file reads
// and writes, a small tmpfs to fill, running a piece of a test without root's powers, inode
// flags (chattr), the folder of recovery copies, and a child killed at a file event.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <linux/fs.h>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "framework/CString.h"
#include "framework/PrivateDir.h"

inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << ::testing::PrintToString(std::string(s.view()));
}

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    ASSERT_TRUE(out) << "cannot write the fixture " << path;
}

// A folder for one test, removed with everything in it afterwards. Its own path is ASCII, so
// its program form (Windows-1251) is the same bytes.
class TempDir {
public:
    TempDir()
    {
        std::string templ = ::testing::TempDir() + "korvalent-issue-XXXXXX";
        if (!::mkdtemp(templ.data()))
            throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        m_path = templ;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        // Read-only folders left by a test must not stop the clean-up.
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                ::chmod(it->path().c_str(), 0700);
        }
        ::chmod(m_path.c_str(), 0700);
        std::filesystem::remove_all(m_path, ignored);
    }

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return m_path / name; }
    // The program's form of a path in the folder, for ASCII names.
    [[nodiscard]] CString Program(std::string_view name = {}) const
    {
        return CString(name.empty() ? m_path.string() : (m_path / name).string());
    }

private:
    std::filesystem::path m_path;
};

// The names in a folder, sorted, for checking that nothing was left behind.
inline std::vector<std::string> ListFolder(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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

inline constexpr uid_t kNobody = 65534;

// Runs fn in a child process, after prepare() has changed what the child may do (its user,
// its limits), and returns what fn returns. A child that dies fails the test; prepare()
// returns false to say that it could not do its part.
inline std::string RunInChild(const std::function<bool()>& prepare, const std::function<std::string()>& fn)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (!prepare())
            ::_exit(3);
        const std::string out = fn();
        AfxRemovePrivateDir();  // _exit skips the clean-up at exit
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                ::_exit(4);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed: " << status;
    return out;
}

// Permission bits do not stop root. As root, fn runs in a child process that has become the
// user nobody (give it the files it needs first); otherwise it runs here.
inline std::string RunUnprivileged(const std::function<std::string()>& fn)
{
    if (::geteuid() != 0)
        return fn();
    return RunInChild([] { return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; },
                      fn);
}

// Gives a folder and everything in it to nobody, so that RunUnprivileged may use it.
inline void GiveToNobody(const std::filesystem::path& folder)
{
    if (::geteuid() != 0)
        return;
    ::lchown(folder.c_str(), kNobody, kNobody);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        ::lchown(entry.path().c_str(), kNobody, kNobody);
}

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

// $XDG_STATE_HOME for the object's life: a folder of its own, given to nobody so that an
// unprivileged child may keep its recovery copies there too. Folder() is where they go.
class StateHome {
public:
    StateHome()
    {
        if (const char* pszOld = std::getenv("XDG_STATE_HOME"))
            m_old = pszOld;
        std::filesystem::create_directory(m_dir / "korvalent");
        ::chmod((m_dir / "korvalent").c_str(), 0700);
        GiveToNobody(m_dir.path());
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
        fn();
        AfxRemovePrivateDir();
        ::_exit(0);
    }
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    bool bSignalled = false;
    while (!bSignalled) {
        pollfd fds[2] = {{watch, POLLIN, 0}, {exited, POLLIN, 0}};
        // The limit only keeps a broken test from hanging; it is never reached otherwise.
        if (::poll(fds, exited >= 0 ? 2 : 1, 120'000) <= 0 || (fds[1].revents & POLLIN))
            break;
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
