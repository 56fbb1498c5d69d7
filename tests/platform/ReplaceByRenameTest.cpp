// SPDX-License-Identifier: MIT
#include "platform/SafeFile.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <vector>

#include "framework/PrivateDir.h"
#include "platform/FolderScan.h"
#include "tests/platform/PageWriteSupport.h"

namespace {

using namespace pagewrite;

void RemovesANewFileThatAKilledWriteLeft(bool bScanned);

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

// A killed write leaves its new file beside the page; the next write removes it, and only
// it: what only looks like it stays. So also when the write takes the names from the scan of
// the folder that its command made, instead of reading the folder again.
TEST(ReplaceByRename, TheNextWriteRemovesANewFileThatAKilledWriteLeft)
{
    for (const bool bScanned : {false, true}) {
        SCOPED_TRACE(bScanned ? "the names from the command's scan" : "the folder read by the write");
        RemovesANewFileThatAKilledWriteLeft(bScanned);
    }
}

void RemovesANewFileThatAKilledWriteLeft(bool bScanned)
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

    const std::string host = AfxHostNamePart();
    // What the clean-up must keep: whatever is not exactly such a file of this user that no
    // process holds. A writer that still runs holds its file, whatever PID namespace it is in:
    // the test holds one, as such a writer would.
    struct Kept {
        const char* name;
        std::string entry;
    };
    std::vector<Kept> kept = {
        {"a backup of the user's own", ".index.htm.vm.2024.backup.tmp"},
        {"a copy of the user's own", ".index.htm.vm.31337.MYCOPY.tmp"},
        {"another host's", ".index.htm.korvalent-another-host.example-12345-abcdef.tmp"},
        {"a writer's that still runs", ".index.htm.korvalent-" + host + "-12345-Held01.tmp"},
        {"another page's", ".other.htm.korvalent-" + host + "-12345-abcdef.tmp"},
        {"not six letters", ".index.htm.korvalent-" + host + "-12345-abcde.tmp"},
        {"a link of the form", ".index.htm.korvalent-" + host + "-12345-Link01.tmp"},
        {"a folder of the form", ".index.htm.korvalent-" + host + "-12345-Fold01.tmp"},
        {"the older kind", ".index.htm." + host + ".1.abcdef.tmp"},
    };
    for (const Kept& k : kept) {
        if (k.entry.find("Link01") != std::string::npos)
            fs::create_symlink("index.htm", dir / k.entry);
        else if (k.entry.find("Fold01") != std::string::npos)
            fs::create_directory(dir / k.entry);
        else
            WriteBytes(dir / k.entry, "kept");
    }
    if (::geteuid() == 0) {  // only root can give a file to another user
        const Kept other = {"another user's", ".index.htm.korvalent-" + host + "-12345-Other1.tmp"};
        WriteBytes(dir / other.entry, "kept");
        ASSERT_EQ(::chown((dir / other.entry).c_str(), kNobody, kNobody), 0);
        kept.push_back(other);
    }
    const int held = ::open((dir / kept[3].entry).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    WriteOutcome outcome;
    if (bScanned) {
        const platform::FileFindResult scan = platform::FindFiles(dir.Program("*.htm"));
        const std::string killed = left[0] == "index.htm" ? left[1] : left[0];
        ASSERT_NE(std::find(scan.madeTemps.begin(), scan.madeTemps.end(), killed), scan.madeTemps.end());
        outcome.bWritten = platform::WriteFileSafely(dir.Program("index.htm"), Writer("new\n"), outcome.failure,
                                                     &scan.madeTemps);
    } else {
        outcome = Write(dir.Program("index.htm"), "new\n");
    }
    ::close(held);

    EXPECT_TRUE(outcome.bWritten) << EnglishStr(outcome.failure);
    EXPECT_EQ(ReadBytes(dir / "index.htm"), "new\n");
    std::vector<std::string> expected = {"index.htm"};
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.name);
        expected.push_back(k.entry);
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir / k.entry)));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFolder(dir.path()), expected);
}

}  // namespace
