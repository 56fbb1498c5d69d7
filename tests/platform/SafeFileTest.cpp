// SPDX-License-Identifier: MIT
#include "platform/SafeFile.h"

#include <stdexcept>
#include <vector>

#include "tests/platform/PageWriteSupport.h"

namespace {

using namespace pagewrite;

// A link in the page's place would let whoever may put one into the folder choose which file
// is overwritten: it is refused, whatever it points to.
TEST(SafeFile, ALinkIsNeitherFollowedNorReplaced)
{
    // target is the text stored in the link and stays relative, so the one string serves to create
    // the file, to make the link and to check the path quoted in the message.
    struct Case {
        const char* name;
        const char* target;
        bool targetExists;
    };
    const Case cases[] = {
        {"link to a page in a sub-folder", "pages/real.htm", true},
        {"dangling link", "pages/real.htm", false},
        {"link to a file outside the folder", "../outside.htm", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir top;
        fs::create_directories(top / "issue" / "pages");
        // The same path the system would reach from the link, as relative link text is resolved
        // from the folder that holds the link: "../outside.htm" gives issue/../outside.htm, a file
        // beside the issue folder rather than in it.
        const fs::path target = top / "issue" / c.target;
        if (c.targetExists)
            WriteBytes(target, kOldPage);
        fs::create_symlink(c.target, top / "issue" / "index.htm");
        // Taken once the link is there, so the comparison at the end fails both when the link goes
        // and when the write leaves a new file beside it.
        const std::vector<std::string> before = ListFolder(top / "issue");

        const WriteOutcome outcome = Write(top.Program("issue/index.htm"), "new\n");

        EXPECT_FALSE(outcome.bWritten);
        EXPECT_EQ(English(outcome.failure), "Cannot write \"" + top.Program("issue/index.htm") +
                                          "\": it is a symbolic link to \"" + c.target +
                                          "\", and a link is neither followed nor replaced; nothing was written.");
        // is_symlink looks at the link itself, so this holds for the dangling row too, where
        // fs::exists on the same path would be false.
        EXPECT_TRUE(fs::is_symlink(top / "issue" / "index.htm"));
        EXPECT_EQ(fs::read_symlink(top / "issue" / "index.htm"), c.target);
        EXPECT_EQ(c.targetExists ? ReadBytes(target) : std::string("<none>"),
                  fs::exists(target) ? kOldPage : std::string("<none>"));
        EXPECT_EQ(ListFolder(top / "issue"), before);
    }
}

TEST(SafeFile, RefusesWhatIsNotARegularFile)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. They
        // return void, which ASSERT_EQ needs; a failed one leaves only the lambda, and the row
        // goes on.
        void (*make)(const fs::path&);
        const char* reason;
    };
    // Opening a FIFO for writing normally waits for a reader, and there is none here, so a write
    // that opened it without looking at its type first could hang the test instead of failing it.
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

// Two kinds of error leave the writer differently: a CFileException is turned into a FALSE result
// and a message, while an exception of another type passes through to the caller. The page must
// survive both.
TEST(SafeFile, ErrorRaisedByTheWriterLeavesTheOldFileAndNoNewOne)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    const CString path = dir.Program("index.htm");
    AfxMessage failure;

    const BOOL bWritten = platform::WriteFileSafely(
        path,
        [](CArchive& ar) {
            // Some output is produced before the throw, so there is a partial page that must not
            // reach index.htm.
            ar.WriteString("half a page");
            // The exception names "elsewhere", yet the message expected below names the page: the
            // path comes from the call to WriteFileSafely, and only the reason, EIO, comes from
            // the exception.
            throw CFileException(CFileException::hardIO, EIO, "elsewhere");
        },
        failure);
    EXPECT_FALSE(bWritten);
    EXPECT_EQ(English(failure), "Cannot write \"" + path + "\": Input/output error.");

    EXPECT_THROW(platform::WriteFileSafely(
                     path, [](CArchive&) { throw std::runtime_error("not a file error"); }, failure),
                 std::runtime_error);

    // Checked after both failed calls, so one look covers the file error and the foreign exception
    // alike.
    EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

TEST(SafeFile, WriteProtectedPageIsRefusedWithAMessage)
{
    struct Case {
        const char* name;
        mode_t folderMode;
    };
    // Renaming over a file needs write permission on the folder, not on the file. With mode 0755
    // the folder's owner could therefore replace a 0444 page, so in the second row the refusal has
    // to come from the page's own mode.
    const Case cases[] = {
        {"read-only page in a read-only folder", 0555},
        {"read-only page in a writable folder", 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The page is made while the folder still has its first mode; after the chmod to 0555 an
        // ordinary user could no longer create it.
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

    // Write takes the test's own rights, unlike WriteAsNobody. For the superuser mode 0444 does
    // not stop an open for writing, so the refusal depends on the mode being looked at explicitly.
    const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");

    EXPECT_FALSE(outcome.bWritten);
    EXPECT_EQ(EnglishStr(outcome.failure),
              "Cannot write \"" + dir.Program("index.htm").str() + "\": Permission denied.");
    EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

// What the writer refuses is said before anything is written, in its own words: the page's
// states that the write refuses give the same message beforehand, the others none. A copy
// left by a rewrite that did not finish refuses nothing: the write puts the page right.
TEST(SafeFile, AWriteRefusalSaysBeforehandWhatTheWriteWouldSay)
{
    // Declared before the table because the last row's lambda holds a reference to it, and shared
    // by all the rows, whereas each row has its own page folder.
    const StateHome state;
    struct Case {
        const char* name;
        // std::function rather than a function pointer, since the last row's lambda captures
        // state.
        std::function<void(const fs::path&)> make;
        bool bRefused;
    };
    const Case cases[] = {
        {"no page", [](const fs::path&) {}, false},
        {"a page", [](const fs::path& p) { WriteBytes(p, kOldPage); }, false},
        {"a symbolic link", [](const fs::path& p) { fs::create_symlink("elsewhere.htm", p); }, true},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, true},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, true},
        {"a copy left by a rewrite in place that did not finish",
         [&state](const fs::path& p) {
             // Page and copy both hold the old bytes. The copy's name is derived from the page's
             // path, the old bytes and the new ones, so the "new\n" here matches what Write is
             // given below.
             WriteBytes(p, kOldPage);
             WriteBytes(state.Folder() / RecoveryCopyName(p, kOldPage, "new\n"), kOldPage);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir / "index.htm");

        // Asked before the write, because a successful write changes the state in question: in the
        // "no page" row the page exists afterwards.
        const std::optional<AfxMessage> refusal = platform::WriteRefusal(dir.Program("index.htm"));
        const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");

        EXPECT_EQ(refusal.has_value(), c.bRefused);
        EXPECT_EQ(outcome.bWritten, !c.bRefused);
        // Only a refused row has two messages to compare; for the others the checks above already
        // require no refusal and a finished write.
        if (refusal) {
            EXPECT_EQ(English(*refusal), English(outcome.failure));
        }
    }
}

}  // namespace
