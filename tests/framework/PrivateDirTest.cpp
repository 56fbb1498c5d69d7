#include "framework/PrivateDir.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
};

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
        EXPECT_EQ(made.filename().string().rfind("korvalent-", 0), 0u) << made;
        EXPECT_FALSE(fs::exists(fs::symlink_status(made))) << "left behind at exit: " << made;
    }
    for (const char* base : {"xdg", "tmp", "✓"})
        EXPECT_TRUE(fs::is_empty(dir.path() / base)) << base;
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
