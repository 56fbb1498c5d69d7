// SPDX-License-Identifier: MIT
#include "platform/RecoveryCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/PageLock.h"
#include "tests/platform/PageWriteSupport.h"

namespace {

using namespace pagewrite;

// A page of some blocks that is rewritten in place (it has a second hard link), with the
// folder of copies of its own, and what is in that folder.
class RecoveryCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; m_old.size() < 300000; ++i) {
            m_old += "<li><a href=\"old" + std::to_string(i) + ".htm\">old</a></li>\n";
            m_new += "<li><a href=\"new" + std::to_string(i) + ".htm\">NEW</a></li>\n";
        }
        WriteBytes(m_dir / "index.htm", m_old);
        fs::create_hard_link(m_dir / "index.htm", m_dir / "link.htm");
        // What a rewrite that was killed halfway leaves: the new bytes over the start.
        m_torn = m_new.substr(0, 100000) + m_old.substr(100000);
    }

    // Plants the copy of the old page, named as a rewrite from it to the new page names it.
    fs::path PlantCopy(std::string_view bytes, long long generationDelta = 0) const
    {
        const fs::path copy = m_state.Folder() / RecoveryCopyName(m_dir / "index.htm", m_old, m_new, generationDelta);
        WriteBytes(copy, bytes);
        return copy;
    }

    // Writes the page with a writer that fails, so that what is left is what the write did
    // before it wrote anything: the message of a repair, or its failure.
    [[nodiscard]] std::string WriteThatFails() const
    {
        std::string said;
        platform::PageWriting settings;
        settings.onRepaired = [&said](const AfxMessage& notice) { said = EnglishStr(notice); };
        platform::SetPageWriting(settings);
        AfxMessage failure;
        (void)platform::WriteFileSafely(
            m_dir.Program("index.htm"), [](CArchive&) { throw CFileException(CFileException::hardIO, EIO, "x"); },
            failure);
        platform::SetPageWriting({});
        return said.empty() ? EnglishStr(failure) : said;
    }

    [[nodiscard]] std::string Page() const { return ReadBytes(m_dir / "index.htm"); }

    StateHome m_state;
    TempDir m_dir;
    std::string m_old;
    std::string m_new;
    std::string m_torn;
};

// The next write puts a page right before it writes: torn, it gets its old bytes back, cut
// to the old length, and says so; whole in either version, it only loses the copy.
TEST_F(RecoveryCopyTest, TheNextWritePutsThePageRightFromItsCopy)
{
    struct Row {
        const char* name;
        std::string page;
        std::string after;
        bool bSaid;
    };
    const Row rows[] = {
        {"a torn page", m_torn, m_old, true},
        {"a torn page longer than the old one", m_new + "and more", m_old, true},
        {"the old page whole", m_old, m_old, false},
        {"the new page whole", m_new, m_new, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteBytes(m_dir / "index.htm", row.page);  // same inode: the link stays
        PlantCopy(m_old);

        const std::string said = WriteThatFails();

        EXPECT_TRUE(Page() == row.after);
        EXPECT_EQ(said, row.bSaid ? "\"" + m_dir.Program("index.htm").str() +
                                        "\" was left damaged by a write that did not finish; it was repaired from "
                                        "the copy made before that write"
                                  : "Cannot write \"" + m_dir.Program("index.htm").str() + "\": Input/output error.");
        EXPECT_EQ(ListFolder(m_state.Folder()), std::vector<std::string>{});
    }
    // And then the page is written as asked.
    WriteBytes(m_dir / "index.htm", m_torn);
    PlantCopy(m_old);
    EXPECT_TRUE(Write(m_dir.Program("index.htm"), "new page\n").bWritten);
    EXPECT_EQ(Page(), "new page\n");
    EXPECT_EQ(ReadBytes(m_dir / "link.htm"), "new page\n");
}

// A copy is taken only for the page it was made of: a page made since in a reused inode (its
// generation and birth time differ) is written as if there were none, and the copy stays.
TEST_F(RecoveryCopyTest, ACopyOfAnotherFileInTheSameInodeIsNotTaken)
{
    WriteBytes(m_dir / "index.htm", m_torn);
    const fs::path copy = PlantCopy(m_old, 7);

    EXPECT_TRUE(Write(m_dir.Program("index.htm"), "new page\n").bWritten);

    EXPECT_EQ(Page(), "new page\n");
    EXPECT_TRUE(ReadBytes(copy) == m_old);
}

// A copy that does not hold the old page whole is not put over the page: the write stops
// with a message that names the page and the copy, and both stay.
TEST_F(RecoveryCopyTest, ADamagedCopyIsNotPutBack)
{
    WriteBytes(m_dir / "index.htm", m_torn);
    const fs::path copy = PlantCopy(m_old.substr(0, 1000));

    EXPECT_EQ(WriteThatFails(), "Cannot write \"" + m_dir.Program("index.htm").str() +
                                    "\": it was left damaged by a write that did not finish, and its old contents "
                                    "could not be put back from its copy \"" + copy.string() +
                                    "\" (the copy does not hold the old page whole); nothing was written.");
    EXPECT_TRUE(Page() == m_torn);
    EXPECT_EQ(ReadBytes(copy), m_old.substr(0, 1000));
}

// The folder of copies is used only when it is this user's alone: another user who could
// write in it could remove a copy or plant one. Otherwise a rewrite in place writes nothing
// and says which folder, and a copy in it is not taken.
TEST_F(RecoveryCopyTest, AFolderOfCopiesThatIsNotTheUsersAloneIsNotUsed)
{
    struct Row {
        const char* name;
        std::function<void(const fs::path& folder)> prepare;
        const char* reason;
        bool bRootOnly;
    };
    const Row rows[] = {
        {"writable by others", [](const fs::path& f) { ::chmod(f.c_str(), 0777); }, "other users may write in the folder",
         false},
        {"writable by its group", [](const fs::path& f) { ::chmod(f.c_str(), 0770); },
         "other users may write in the folder", false},
        {"another user's", [](const fs::path& f) { ASSERT_EQ(::chown(f.c_str(), kNobody, kNobody), 0); },
         "the folder belongs to another user", true},
        {"a link to a folder", [](const fs::path& f) {
             fs::rename(f, f.parent_path() / "real");
             fs::create_directory_symlink("real", f);
         }, "it is not a folder", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.bRootOnly && ::geteuid() != 0) {
            std::cout << "skipped, only root can give the folder away: " << row.name << "\n";
            continue;
        }
        const StateHome state;
        WriteBytes(m_dir / "index.htm", m_torn);
        WriteBytes(state.Folder() / RecoveryCopyName(m_dir / "index.htm", m_old, m_new), m_old);
        row.prepare(state.Folder());

        const WriteOutcome outcome = Write(m_dir.Program("index.htm"), "new page\n");

        EXPECT_FALSE(outcome.bWritten);
        EXPECT_EQ(EnglishStr(outcome.failure),
                  "Cannot write \"" + m_dir.Program("index.htm").str() + "\": no copy of the old page could be kept in \"" +
                      state.Folder().string() + "\" before rewriting it in place (" + row.reason +
                      "); nothing was written.");
        EXPECT_TRUE(Page() == m_torn);
    }
}

// A reader never sees a torn page: a page left torn is read from its copy, and says so; a
// whole page beside a copy that was left is read as it is, and says that the copy waits.
TEST_F(RecoveryCopyTest, AReaderReadsAWholePage)
{
    struct Row {
        const char* name;
        std::string page;
        std::string read;
        const char* notice;
    };
    const Row rows[] = {
        {"a torn page", m_torn, m_old, "\"%p\" was left damaged by a write that did not finish: it is read from its "
                                       "copy \"%c\", and the next write of the page repairs it"},
        {"the new page whole", m_new, m_new, "\"%p\": a write that did not finish left a copy of the page in \"%c\"; "
                                             "the next write of the page puts it right"},
        {"no copy", m_torn, m_torn, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteBytes(m_dir / "index.htm", row.page);
        const fs::path copy = *row.notice ? PlantCopy(m_old) : fs::path();
        CFile file;
        std::optional<AfxMessage> notice;
        ASSERT_TRUE(platform::OpenPageToRead(m_dir.Program("index.htm"), file, nullptr, &notice));
        std::string read(m_old.size() * 2, '\0');
        read.resize(file.Read(read.data(), static_cast<unsigned>(read.size())));

        EXPECT_TRUE(read == row.read);
        std::string expected = row.notice;
        if (const std::size_t p = expected.find("%p"); p != std::string::npos)
            expected.replace(p, 2, m_dir.Program("index.htm").str());
        if (const std::size_t c = expected.find("%c"); c != std::string::npos)
            expected.replace(c, 2, copy.string());
        EXPECT_EQ(notice ? EnglishStr(*notice) : std::string(), expected);
        file.Close();
        for (const std::string& name : ListFolder(m_state.Folder()))
            fs::remove(m_state.Folder() / name);
    }
}

// While a rewrite in place runs in another process, readers read the page whole: before it
// begins, the page; while its bytes change, the copy; after, the new page.
TEST_F(RecoveryCopyTest, ReadersBesideARewriteInPlaceNeverSeeATornPage)
{
    const pid_t writer = ::fork();
    if (writer == 0) {
        AfxForgetPrivateDir();
        for (int i = 0; i < 40; ++i) {
            AfxMessage failure;
            if (!platform::WriteFileSafely(m_dir.Program("index.htm"),
                                           [&](CArchive& ar) { ar.WriteString(i % 2 == 0 ? m_new : m_old); }, failure))
                ::_exit(1);
        }
        AfxRemovePrivateDir();
        ::_exit(0);
    }
    int nReads = 0;
    int nTorn = 0;
    for (int status = 0; ::waitpid(writer, &status, WNOHANG) == 0; ++nReads) {
        CFile file;
        ASSERT_TRUE(platform::OpenPageToRead(m_dir.Program("index.htm"), file, nullptr));
        std::string read(m_old.size() * 2, '\0');
        std::size_t n = 0;
        while (const unsigned got = file.Read(read.data() + n, static_cast<unsigned>(read.size() - n)))
            n += got;
        read.resize(n);
        nTorn += read == m_old || read == m_new ? 0 : 1;
    }
    EXPECT_EQ(nTorn, 0) << "of " << nReads << " reads";
    EXPECT_TRUE(Page() == m_old || Page() == m_new);
}

}  // namespace
