// SPDX-License-Identifier: MIT
#include "framework/PrivateDir.h"

#include <csignal>
#include <sched.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "framework/CFile.h"
#include "framework/CodePage.h"
#include "tests/support/Files.h"
#include "tests/support/PrintTo.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct ProbeResult {
    int exitCode = -1;
    std::string dir;
    pid_t pid = -1;
};

std::string Host()
{
    char host[256] = {};
    EXPECT_EQ(::gethostname(host, sizeof host - 1), 0);
    return host;
}

// Runs the probe with XDG_RUNTIME_DIR and TMPDIR set as given (null: unset). The directory
// is made once per process, so each choice of base needs a process of its own.
ProbeResult RunProbe(const char* xdgRuntimeDir, const char* tmpDir)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        if (xdgRuntimeDir) ::setenv("XDG_RUNTIME_DIR", xdgRuntimeDir, 1); else ::unsetenv("XDG_RUNTIME_DIR");
        if (tmpDir) ::setenv("TMPDIR", tmpDir, 1); else ::unsetenv("TMPDIR");
        ::execl(PRIVATE_DIR_PROBE, PRIVATE_DIR_PROBE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    ProbeResult result;
    result.pid = pid;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.dir.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

struct BaseCase {
    const char* name;
    const char* xdg;      // relative to the test folder, or null for unset
    const char* tmp;
    const char* expected; // relative to the test folder; "/tmp" is absolute
};

TEST(PrivateDirTest, MadeUnderTheFirstUsableBaseAndRemovedAtExit)
{
    TempDir dir;
    fs::create_directory(dir.path() / "xdg");
    fs::create_directory(dir.path() / "tmp");
    fs::create_directory(dir.path() / "✓");
    const BaseCase cases[] = {
        {"XDG_RUNTIME_DIR first", "xdg", "tmp", "xdg"},
        {"TMPDIR when XDG_RUNTIME_DIR is unset", nullptr, "tmp", "tmp"},
        {"TMPDIR when XDG_RUNTIME_DIR is empty", "", "tmp", "tmp"},
        {"TMPDIR when XDG_RUNTIME_DIR is missing", "missing", "tmp", "tmp"},
        {"TMPDIR when XDG_RUNTIME_DIR has no Windows-1251 form", "✓", "tmp", "tmp"},
        {"/tmp when neither is set", nullptr, nullptr, "/tmp"},
    };
    const auto full = [&](const char* name) -> std::string {
        if (!name)
            return {};
        return *name == '/' || !*name ? std::string(name) : (dir / name).string();
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string xdg = full(c.xdg);
        const std::string tmp = full(c.tmp);
        const ProbeResult probe = RunProbe(c.xdg ? xdg.c_str() : nullptr, c.tmp ? tmp.c_str() : nullptr);
        ASSERT_EQ(probe.exitCode, 0);
        const fs::path made(probe.dir);
        EXPECT_EQ(made.parent_path(), fs::path(full(c.expected)));
        // Its name tells who made it: the host, the process and mkdtemp's six letters.
        const std::string prefix = "korvalent-" + Host() + "-" + std::to_string(probe.pid) + "-";
        EXPECT_EQ(made.filename().string().rfind(prefix, 0), 0u) << made;
        EXPECT_EQ(made.filename().string().size(), prefix.size() + 6) << made;
        EXPECT_FALSE(fs::exists(fs::symlink_status(made))) << "left behind at exit: " << made;
    }
    for (const char* base : {"xdg", "tmp", "✓"})
        EXPECT_TRUE(fs::is_empty(dir.path() / base)) << base;
}

// A killed process leaves its directory behind: the next one that makes its own in the same
// base empties it of what the program puts there and removes it, and nothing else. A
// directory goes only with exactly the name the program gives, of this user, not a link, that
// no process holds (a process holds its own for as long as it runs, whatever its PID
// namespace); of what is in it, only the program's files go.
TEST(PrivateDirTest, MakingItRemovesTheDirectoriesOfEndedProcesses)
{
    TempDir base;
    TempDir outside;
    outside.Write("keep.txt", "kept");
    const std::string host = AfxHostNamePart();
    const auto name = [&](const char* letters) { return "korvalent-" + host + "-12345-" + letters; };

    // What a killed rewrite leaves: the hand-off file, its rendered page and Qt's settings.
    const std::string stale = name("Ab12Cd");
    fs::create_directories(base / stale);
    WriteBytes(base / stale / "Temp.tmp", "hand-off");
    WriteBytes(base / stale / (".index.htm.korvalent-" + host + "-12345-abcdef.tmp"), "rendered page");
    WriteBytes(base / stale / "QtProject.conf", "[FileDialog]\n");

    // A folder of the user's that has the name: only the program's files in it would go, so
    // the photos and the folder stay.
    const std::string lookAlike = name("backup");
    fs::create_directories(base / lookAlike / "2024");
    WriteBytes(base / lookAlike / "2024/photo.jpg", "a photo");
    WriteBytes(base / lookAlike / "Temp.tmp", "hand-off");
    fs::create_symlink(outside / "keep.txt", base / lookAlike / "link");

    struct Kept {
        const char* name;
        std::string entry;
    };
    std::vector<Kept> kept = {
        {"a folder of the user's with the name", lookAlike},
        {"one that a running process holds", name("Ef34Gh")},
        {"another host's", "korvalent-another-host.example-12345-Mn78Op"},
        {"the older kind of name", "korvalent-Qr90St"},
        {"not six letters at the end", name("Uv12W")},
        {"a link with the pattern's name", name("Xy34Za")},
        {"a file with the pattern's name", name("Bc56De")},
    };
    for (const Kept& k : kept) {
        if (k.entry == name("Xy34Za"))
            fs::create_directory_symlink(outside.path(), base / k.entry);
        else if (k.entry == name("Bc56De"))
            WriteBytes(base / k.entry, "a file");
        else if (k.entry != lookAlike)
            fs::create_directory(base / k.entry);
    }
    if (::geteuid() == 0) {  // only root can give a directory to another user
        const Kept other = {"another user's", name("Fg78Hi")};
        fs::create_directory(base / other.entry);
        ASSERT_EQ(::chown((base / other.entry).c_str(), 65534, 65534), 0);
        kept.push_back(other);
    }
    const int held = ::open((base / name("Ef34Gh")).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const ProbeResult probe = RunProbe(base.path().c_str(), nullptr);
    ::close(held);

    ASSERT_EQ(probe.exitCode, 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(base / stale))) << "the ended process's directory stays";
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(fs::exists(fs::symlink_status(base / k.entry)));
    }
    EXPECT_EQ(ReadBytes(base / lookAlike / "2024/photo.jpg"), "a photo");
    EXPECT_TRUE(fs::is_symlink(base / lookAlike / "link"));
    EXPECT_EQ(ReadBytes(outside / "keep.txt"), "kept");
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(base.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left.size(), kept.size()) << "the probe's own directory is gone at its exit";
}

// The process that holds a private directory may be one that the process cleaning up cannot
// see (another PID namespace: a container, a sandbox), where its number names no process or
// another one: its directory stays while it runs, since it holds it locked, and goes once it
// has ended.
TEST(PrivateDirTest, ADirectoryOfARunningProcessOfAnotherPidNamespaceStays)
{
    TempDir base;
    // The holder: a process of this namespace that makes its directory and waits.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        AfxForgetPrivateDir();
        ::setenv("XDG_RUNTIME_DIR", base.path().c_str(), 1);
        const bool bMade = !AfxGetPrivateDir().IsEmpty();
        (void)::write(ready[1], bMade ? "y" : "n", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char made = 0;
    ASSERT_EQ(::read(ready[0], &made, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(made, 'y');
    const std::vector<std::string> held = ListFolder(base.path());
    ASSERT_EQ(held.size(), 1u);

    // The cleaner: the probe, run as the first process of a new PID namespace, where the
    // holder's number is no process at all.
    const auto probeInNewNamespace = [&]() -> int {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::unshare(CLONE_NEWPID) != 0)
                ::_exit(77);
            const pid_t inner = ::fork();
            if (inner == 0) {
                ::setenv("XDG_RUNTIME_DIR", base.path().c_str(), 1);
                const int devNull = ::open("/dev/null", O_WRONLY);
                ::dup2(devNull, STDOUT_FILENO);
                ::execl(PRIVATE_DIR_PROBE, PRIVATE_DIR_PROBE, static_cast<char*>(nullptr));
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(inner, &status, 0);
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const int first = probeInNewNamespace();
    if (first == 77) {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        GTEST_SKIP() << "this process may not make a PID namespace (it takes root)";
    }
    EXPECT_EQ(first, 0);
    EXPECT_EQ(ListFolder(base.path()), held) << "a running process's directory was removed";

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(probeInNewNamespace(), 0);
    EXPECT_EQ(ListFolder(base.path()), std::vector<std::string>{}) << "an ended process's directory stays";
}

// Processes that start at the same moment (the window and a batch run, or tests run side by
// side) each clean the base up as they make their directory: none may take another's new
// directory, not yet locked, for a killed one's. Each probe writes into its directory as soon
// as it has it, and fails if the directory went.
TEST(PrivateDirTest, ProcessesStartingAtOnceKeepTheirOwnDirectories)
{
    TempDir base;
    constexpr int kRounds = 40;
    constexpr int kAtOnce = 40;
    int failed = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<pid_t> probes;
        for (int i = 0; i < kAtOnce; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::setenv("XDG_RUNTIME_DIR", base.path().c_str(), 1);
                const int devNull = ::open("/dev/null", O_WRONLY);
                ::dup2(devNull, STDOUT_FILENO);
                ::dup2(devNull, STDERR_FILENO);
                ::execl(PRIVATE_DIR_PROBE, PRIVATE_DIR_PROBE, static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ASSERT_GT(pid, 0);
            probes.push_back(pid);
        }
        for (const pid_t pid : probes) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    EXPECT_EQ(failed, 0) << "of " << kRounds * kAtOnce << " processes";
    EXPECT_EQ(ListFolder(base.path()), std::vector<std::string>{});
}

TEST(PrivateDirTest, PrivateToTheUserAndRemovedWithWhatItHolds)
{
    const CString privateDir = AfxGetPrivateDir();
    ASSERT_FALSE(privateDir.IsEmpty());
    const fs::path native(codepage::ToUtf8(privateDir));
    struct stat st {};
    ASSERT_EQ(::stat(native.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(AfxPrivateFilePath("Temp.tmp"), privateDir + "/Temp.tmp");

    // Files, a folder with a file, and links to a file and a folder outside: the links go,
    // what they point to stays.
    TempDir outside;
    outside.Write("keep.txt", "kept");
    WriteBytes(native / "Temp.tmp", "x");
    fs::create_directories(native / "sub/deeper");
    WriteBytes(native / "sub/deeper/file", "y");
    fs::create_symlink(outside.path() / "keep.txt", native / "link");
    fs::create_directory_symlink(outside.path(), native / "sub/folder-link");

    AfxRemovePrivateDir();
    EXPECT_FALSE(fs::exists(fs::symlink_status(native)));
    EXPECT_EQ(ReadBytes(outside / "keep.txt"), "kept");
    EXPECT_TRUE(AfxPrivateFilePath("Temp.tmp").IsEmpty()) << "no path into a removed directory";
}

}  // namespace

namespace {

TEST(PrivateDirTest, ASignalThatEndsTheProcessRemovesRegisteredFilesAndTheDirectory)
{
    for (const int nSignal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(nSignal);
        TempDir dir;
        const std::string page = (dir.path() / ".index.htm.partial.tmp").string();
        WriteBytes(page, "half a page");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const std::string signal = std::to_string(nSignal);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl(PRIVATE_DIR_PROBE, PRIVATE_DIR_PROBE, page.c_str(), signal.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string privateDir;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            privateDir.append(buffer, static_cast<std::size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == nSignal) << "ended by the signal, not caught for good";
        EXPECT_FALSE(fs::exists(page));
        ASSERT_FALSE(privateDir.empty());
        EXPECT_FALSE(fs::exists(privateDir));
    }
}

}  // namespace
