#include "framework/PrivateDir.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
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

// The number of a process that has ended.
pid_t EndedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// A killed process leaves its directory behind: the next one that makes its own in the same
// base removes it, and nothing else. Only a directory of this user, host and name pattern,
// whose process has ended, goes; links are not followed.
TEST(PrivateDirTest, MakingItRemovesTheDirectoriesOfEndedProcesses)
{
    TempDir base;
    TempDir outside;
    outside.Write("keep.txt", "kept");
    const std::string host = Host();
    const std::string ended = std::to_string(EndedProcess());
    const auto name = [&](const std::string& pid, const char* letters) {
        return "korvalent-" + host + "-" + pid + "-" + letters;
    };

    // What a killed rewrite leaves: its rendered page, with Qt's settings and a link besides.
    const std::string stale = name(ended, "Ab12Cd");
    fs::create_directories(base / stale / "cache/sub");
    WriteBytes(base / stale / ".index.htm.host.1.abcdef.tmp", "rendered page");
    WriteBytes(base / stale / "cache/sub/entry", "x");
    fs::create_symlink(outside / "keep.txt", base / stale / "link");
    fs::create_directory_symlink(outside.path(), base / stale / "cache/folder-link");

    struct Kept {
        const char* name;
        std::string entry;
    };
    std::vector<Kept> kept = {
        {"a process that runs (this one)", name(std::to_string(::getpid()), "Ef34Gh")},
        {"a process that runs (init)", name("1", "Ij56Kl")},
        {"another host's", "korvalent-another-host.example-" + ended + "-Mn78Op"},
        {"the older kind of name", "korvalent-Qr90St"},
        {"not six letters at the end", name(ended, "Uv12W")},
        {"a link with the pattern's name", name(ended, "Xy34Za")},
        {"a file with the pattern's name", name(ended, "Bc56De")},
    };
    for (const Kept& k : kept) {
        if (k.entry == name(ended, "Xy34Za"))
            fs::create_directory_symlink(outside.path(), base / k.entry);
        else if (k.entry == name(ended, "Bc56De"))
            WriteBytes(base / k.entry, "a file");
        else
            fs::create_directory(base / k.entry);
    }
    if (::geteuid() == 0) {  // only root can give a directory to another user
        const Kept other = {"another user's", name(ended, "Fg78Hi")};
        fs::create_directory(base / other.entry);
        ASSERT_EQ(::chown((base / other.entry).c_str(), 65534, 65534), 0);
        kept.push_back(other);
    }

    const ProbeResult probe = RunProbe(base.path().c_str(), nullptr);

    ASSERT_EQ(probe.exitCode, 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(base / stale))) << "the ended process's directory stays";
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(fs::exists(fs::symlink_status(base / k.entry)));
    }
    EXPECT_EQ(ReadBytes(outside / "keep.txt"), "kept");
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(base.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left.size(), kept.size()) << "the probe's own directory is gone at its exit";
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
