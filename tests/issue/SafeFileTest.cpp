#include "framework/SafeFile.h"

#include <stdexcept>
#include <sys/stat.h>

#include "IssueTestSupport.h"
#include "tests/support/EnglishText.h"

namespace {

namespace fs = std::filesystem;

// A writer that stores the bytes in pieces, as the page writers do.
std::function<void(CArchive&)> Writer(const std::string& bytes)
{
    return [bytes](CArchive& ar) {
        for (std::size_t i = 0; i < bytes.size(); i += 1000)
            ar.WriteString(std::string_view(bytes).substr(i, 1000));
    };
}

struct WriteOutcome {
    BOOL bWritten = FALSE;
    AfxMessage failure;
};

WriteOutcome Write(const CString& path, const std::string& bytes)
{
    WriteOutcome outcome;
    outcome.bWritten = AfxWriteFileSafely(path, Writer(bytes), outcome.failure);
    return outcome;
}

// The outcome of a write in the unprivileged child, brought back as text.
std::string WriteAsNobody(const CString& path, const std::string& bytes)
{
    return RunUnprivileged([&] {
        const WriteOutcome outcome = Write(path, bytes);
        return outcome.bWritten ? std::string("written") : std::string(EnglishStr(outcome.failure));
    });
}

ino_t InodeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
}

mode_t ModeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

const std::string kOldPage = "<html>\nthe old page, longer than the new one\n</html>\n";

TEST(SafeFile, ReplacesTheWholeFileAndKeepsItsPermissionBits)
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

TEST(SafeFile, NewFileGetsTheUsualModeLessTheUmask)
{
    TempDir dir;
    const mode_t previous = ::umask(027);
    const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");
    ::umask(previous);

    EXPECT_TRUE(outcome.bWritten) << EnglishStr(outcome.failure);
    EXPECT_EQ(ModeOf(dir / "index.htm"), 0640u);
}

TEST(SafeFile, LinkIsFollowedAndItsTargetReplaced)
{
    struct Case {
        const char* name;
        bool targetExists;
    };
    const Case cases[] = {
        {"link to an existing page", true},
        {"dangling link", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir / "pages");
        if (c.targetExists)
            WriteBytes(dir / "pages" / "real.htm", kOldPage);
        fs::create_symlink("pages/real.htm", dir / "index.htm");

        const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");

        EXPECT_TRUE(outcome.bWritten) << EnglishStr(outcome.failure);
        EXPECT_TRUE(fs::is_symlink(dir / "index.htm"));
        EXPECT_EQ(ReadBytes(dir / "pages" / "real.htm"), "new\n");
        EXPECT_EQ(ListFolder(dir / "pages"), std::vector<std::string>{"real.htm"});
        EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"index.htm", "pages"}));
    }
}

TEST(SafeFile, RefusesWhatIsNotARegularFile)
{
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        const char* reason;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "Not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir / "index.htm");

        const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");

        EXPECT_FALSE(outcome.bWritten);
        EXPECT_EQ(English(outcome.failure), "Cannot write \"" + dir.Program("index.htm") + "\": " + c.reason + ".");
        EXPECT_FALSE(fs::is_regular_file(dir / "index.htm"));
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
    }
}

TEST(SafeFile, ErrorRaisedByTheWriterLeavesTheOldFileAndNoNewOne)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    const CString path = dir.Program("index.htm");
    AfxMessage failure;

    const BOOL bWritten = AfxWriteFileSafely(
        path,
        [](CArchive& ar) {
            ar.WriteString("half a page");
            throw CFileException(CFileException::hardIO, EIO, "elsewhere");
        },
        failure);
    EXPECT_FALSE(bWritten);
    EXPECT_EQ(English(failure), "Cannot write \"" + path + "\": Input/output error.");

    EXPECT_THROW(AfxWriteFileSafely(
                     path, [](CArchive&) { throw std::runtime_error("not a file error"); }, failure),
                 std::runtime_error);

    EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

TEST(SafeFile, FullDiskLeavesTheOldPageWhole)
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

TEST(SafeFile, FileSizeLimitLeavesTheOldPageWhole)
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
        [&] { return EnglishStr(Write(path, std::string(200000, 'x')).failure); });

    EXPECT_EQ(outcome, "Cannot write \"" + path.str() + "\": File too large.");
    EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

TEST(SafeFile, ReadOnlyFolderRewritesThePageInPlace)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    GiveToNobody(dir.path());
    ::chmod(dir.path().c_str(), 0555);
    const ino_t inode = InodeOf(dir / "index.htm");

    EXPECT_EQ(WriteAsNobody(dir.Program("index.htm"), "new\n"), "written");

    EXPECT_EQ(ReadBytes(dir / "index.htm"), "new\n");
    EXPECT_EQ(InodeOf(dir / "index.htm"), inode);
}

TEST(SafeFile, WriteProtectedPageIsRefusedWithAMessage)
{
    struct Case {
        const char* name;
        mode_t folderMode;
    };
    const Case cases[] = {
        {"read-only page in a read-only folder", 0555},
        {"read-only page in a writable folder", 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteBytes(dir / "index.htm", kOldPage);
        GiveToNobody(dir.path());
        ::chmod((dir / "index.htm").c_str(), 0444);
        ::chmod(dir.path().c_str(), c.folderMode);

        EXPECT_EQ(WriteAsNobody(dir.Program("index.htm"), "new\n"),
                  "Cannot write \"" + dir.Program("index.htm").str() + "\": Permission denied.");

        EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
    }
}

TEST(SafeFile, APageNobodyMayWriteStaysProtectedFromTheSuperuserToo)
{
    // Ordinary users are stopped by the system itself; the check matters for the superuser.
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    ::chmod((dir / "index.htm").c_str(), 0444);

    const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");

    EXPECT_FALSE(outcome.bWritten);
    EXPECT_EQ(std::string(EnglishStr(outcome.failure)),
              "Cannot write \"" + dir.Program("index.htm").str() + "\": Permission denied.");
    EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

TEST(SafeFile, InPlaceRewriteOnAFullDiskFailsBeforeAnOldByteChanges)
{
    TempDir dir;
    SmallTmpfs disk(dir / "disk", "size=64k,mode=0755");
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    WriteBytes(dir / "disk" / "index.htm", kOldPage);
    GiveToNobody(dir.path());
    ::chmod((dir / "disk").c_str(), 0555);

    EXPECT_EQ(WriteAsNobody(dir.Program("disk/index.htm"), std::string(200000, 'x')),
              "Cannot write \"" + dir.Program("disk/index.htm").str() + "\": No space left on device.");

    EXPECT_EQ(ReadBytes(dir / "disk" / "index.htm"), kOldPage);
}

}  // namespace
