#include "platform/SafeFile.h"

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <vector>

#include "tests/platform/PageWriteSupport.h"

namespace {

using namespace pagewrite;

TEST(ReplaceByRename, ReplacesTheWholeFileAndKeepsItsPermissionBits)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    ::chmod((dir / "index.htm").c_str(), 0640);

    const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");

    EXPECT_TRUE(outcome.bWritten) << EnglishStr(outcome.failure);
    EXPECT_EQ(ReadBytes(dir / "index.htm"), "new\n");
    EXPECT_EQ(ModeOf(dir / "index.htm"), 0640u);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

TEST(ReplaceByRename, NewFileGetsTheUsualModeLessTheUmask)
{
    TempDir dir;
    const mode_t previous = ::umask(027);
    const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");
    ::umask(previous);

    EXPECT_TRUE(outcome.bWritten) << EnglishStr(outcome.failure);
    EXPECT_EQ(ModeOf(dir / "index.htm"), 0640u);
}

TEST(ReplaceByRename, FullDiskLeavesTheOldPageWhole)
{
    TempDir dir;
    SmallTmpfs disk(dir / "disk", "size=64k");
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    WriteBytes(dir / "disk" / "index.htm", kOldPage);

    const WriteOutcome outcome = Write(dir.Program("disk/index.htm"), std::string(200000, 'x'));

    EXPECT_FALSE(outcome.bWritten);
    EXPECT_EQ(English(outcome.failure), "Cannot write \"" + dir.Program("disk/index.htm") + "\": No space left on device.");
    EXPECT_EQ(ReadBytes(dir / "disk" / "index.htm"), kOldPage);
    EXPECT_EQ(ListFolder(dir / "disk"), std::vector<std::string>{"index.htm"});
}

TEST(ReplaceByRename, FileSizeLimitLeavesTheOldPageWhole)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    const CString path = dir.Program("index.htm");

    // The program ignores SIGXFSZ, so the limit is a write error.
    const std::string outcome = RunInChild(
        [] {
            const rlimit limit{10000, 10000};
            return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&] { return std::string(EnglishStr(Write(path, std::string(200000, 'x')).failure)); });

    EXPECT_EQ(outcome, "Cannot write \"" + path.str() + "\": File too large.");
    EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

// A killed write leaves its new file beside the page; the next write removes it. New files of
// a process that still runs, of another host, or of an older kind of name stay.
TEST(ReplaceByRename, TheNextWriteRemovesANewFileThatAKilledWriteLeft)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    // Killed while it writes its new file: the writer stops halfway and waits for the signal.
    const int status = SignalChildAtFileEvent(dir.path(), IN_CREATE, ".index.htm.", SIGKILL, [&] {
        AfxMessage failure;
        platform::WriteFileSafely(
            dir.Program("index.htm"),
            [](CArchive& ar) {
                ar.WriteString(std::string(100000, 'x'));
                ar.Flush();
                for (;;)
                    ::pause();
            },
            failure);
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const std::vector<std::string> left = ListFolder(dir.path());
    ASSERT_EQ(left.size(), 2u) << "the killed write left no new file";
    EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);

    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const std::vector<std::string> kept = {
        ".index.htm." + std::string(host) + ".1.abcdef.tmp",             // pid 1 runs
        ".index.htm.another-host.example.12345.abcdef.tmp",               // another host's
        ".index.htm.Ab12Cd.tmp",                                          // the older kind
    };
    for (const std::string& name : kept)
        WriteBytes(dir / name, "kept");

    const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");

    EXPECT_TRUE(outcome.bWritten) << EnglishStr(outcome.failure);
    EXPECT_EQ(ReadBytes(dir / "index.htm"), "new\n");
    std::vector<std::string> expected = kept;
    expected.push_back("index.htm");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFolder(dir.path()), expected);
}

}  // namespace
