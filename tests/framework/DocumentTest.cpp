// SPDX-License-Identifier: MIT
#include "framework/CDocument.h"

#include <cerrno>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/MessageBox.h"
#include "framework/ResourceTables.h"
#include "tests/support/PrintTo.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Records what the framework asks of it; its Serialize reads the lines or raises.
class CTestDoc : public CDocument {
public:
    // Selects what Serialize throws once it has read the lines; with none it returns normally.
    enum class Failure { none, fileError, otherFileError, outOfMemory };

    // Only counts the call and leaves m_lines alone, so a test can tell old lines that were kept
    // from lines read anew.
    void DeleteContents() override { ++m_nDeleteContents; }
    // Notes the modified flag first, then replaces the lines, and raises the chosen failure last.
    // An error therefore strikes when the old contents are already gone.
    void Serialize(CArchive& ar) override
    {
        ++m_nSerialize;
        m_bModifiedDuringLoad = IsModified() != FALSE;
        m_lines.clear();
        CString line;
        while (ar.ReadString(line))
            m_lines.emplace_back(line.view());
        switch (m_failure) {
        case Failure::none: break;
        // This error carries the path of the file being loaded, while the next one names a
        // different file; the message text depends on that difference.
        case Failure::fileError: throw CFileException(CFileException::hardIO, EIO, ar.GetFile()->GetFilePath());
        case Failure::otherFileError: throw CFileException(CFileException::diskFull, ENOSPC, "/run/Temp.tmp");
        case Failure::outOfMemory: throw std::bad_alloc();
        }
    }

    Failure m_failure = Failure::none;
    int m_nSerialize = 0;
    int m_nDeleteContents = 0;
    bool m_bModifiedDuringLoad = false;
    std::vector<std::string> m_lines;
};

// Views share one trace, held by reference, so the string must outlive them and shows the order of
// calls across views. An update writes the view's letter and the hint, such as a1; an initial
// update writes the letter as a capital.
class CTestView : public CDocView {
public:
    explicit CTestView(std::string& trace, char letter) : m_trace(trace), m_letter(letter) {}
    void OnUpdate(CDocView*, LPARAM lHint, CObject*) override { m_trace += m_letter + std::to_string(lHint); }
    void OnInitialUpdate() override { m_trace += static_cast<char>(m_letter - 'a' + 'A'); }

private:
    std::string& m_trace;
    char m_letter;
};

// Gives each test a temporary folder with three files and a new document. Message boxes are
// recorded and answered with IDOK, so a test can check that none was asked for.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = AfxSetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_messages.push_back(request);
            return IDOK;
        });
        // One file ends its lines with CR LF and the other with LF alone; the tests expect lines
        // without either.
        m_article = ProgramPath(m_dir.Write("article.htm", "one\r\ntwo\r\n"));
        m_other = ProgramPath(m_dir.Write("other.htm", "three\n"));
        m_empty = ProgramPath(m_dir.Write("empty.htm", ""));
        fs::create_directory(m_dir.path() / "sub");
    }
    // The handler captures this fixture, so the previous one must be put back before the fixture
    // is destroyed.
    void TearDown() override { AfxSetMessageBoxHandler(m_previous); }

    TempDir m_dir;
    CString m_article;
    CString m_other;
    CString m_empty;
    std::vector<MessageBoxRequest> m_messages;
    CTestDoc m_doc;

private:
    MessageBoxHandler m_previous;
};

TEST_F(DocumentTest, NewDocumentEmptiesThePathAndClearsTheFlag)
{
    m_doc.SetPathName(m_article);
    m_doc.SetModifiedFlag();
    EXPECT_TRUE(m_doc.OnNewDocument());
    EXPECT_TRUE(m_doc.GetPathName().IsEmpty());
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_EQ(m_doc.m_nDeleteContents, 1);
}

// The title is what follows the last slash, or the whole path when it has none. Neither path has
// to exist for this.
TEST_F(DocumentTest, SetPathNameMakesTheFileNameTheTitle)
{
    m_doc.SetPathName("/issue/2024/article.htm");
    EXPECT_EQ(m_doc.GetPathName(), "/issue/2024/article.htm");
    EXPECT_EQ(m_doc.GetTitle(), "article.htm");
    m_doc.SetPathName("bare.htm");
    EXPECT_EQ(m_doc.GetTitle(), "bare.htm");
}

struct SameFileCase {
    const char* name;
    CString a;
    CString b;
    bool same;
};

// Files that exist are the same when they are one file on disk, whatever path leads there. A
// missing file has no identity to compare, so only an equal spelling counts, and a missing file
// never equals a present one.
TEST_F(DocumentTest, SameFileComparesIdentity)
{
    // The link's target is relative and is resolved from the folder that holds the link, so it
    // leads to the article there.
    fs::create_symlink("article.htm", m_dir.path() / "link.htm");
    fs::create_hard_link(m_dir.path() / "article.htm", m_dir.path() / "hard.htm");
    const SameFileCase cases[] = {
        {"same path", m_article, m_article, true},
        {"through a symlink", m_article, m_dir.Program("link.htm"), true},
        {"through a hard link", m_article, m_dir.Program("hard.htm"), true},
        {"through dir/../dir", m_article, m_dir.Program("sub/../article.htm"), true},
        {"doubled slash", m_article, m_dir.Program("sub") + "//../article.htm", true},
        {"different files", m_article, m_other, false},
        {"letter case names another file", m_article, m_dir.Program("ARTICLE.htm"), false},
        {"missing file, same path", m_dir.Program("gone.htm"), m_dir.Program("gone.htm"), true},
        {"missing file, other spelling", m_dir.Program("gone.htm"), m_dir.Program("sub/../gone.htm"), false},
        {"missing and present", m_dir.Program("gone.htm"), m_article, false},
    };
    for (const SameFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AfxIsSameFile(c.a, c.b), c.same);
        // Swapping the arguments must not change the answer, which matters most where just one of
        // the files exists.
        EXPECT_EQ(AfxIsSameFile(c.b, c.a), c.same);
    }
}

TEST_F(DocumentTest, OpenLoadsTheLinesAndTakesThePath)
{
    EXPECT_EQ(AfxOpenDocumentFile(m_doc, m_article), OpenOutcome::Opened);
    EXPECT_EQ(m_doc.m_nSerialize, 1);
    EXPECT_EQ(m_doc.m_lines, (std::vector<std::string>{"one", "two"}));
    // Serialize recorded the flag during the load; the next check shows that it is cleared once
    // loading has succeeded.
    EXPECT_TRUE(m_doc.m_bModifiedDuringLoad) << "the flag is set while loading";
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_EQ(m_doc.GetPathName(), m_article);
    EXPECT_EQ(m_doc.GetTitle(), "article.htm");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(DocumentTest, TheOpenFileIsNotLoadedAgain)
{
    fs::create_symlink("article.htm", m_dir.path() / "link.htm");
    ASSERT_EQ(AfxOpenDocumentFile(m_doc, m_article), OpenOutcome::Opened);
    EXPECT_EQ(AfxOpenDocumentFile(m_doc, m_article), OpenOutcome::AlreadyOpen);
    // The link leads to the file already open, so nothing is reloaded and the document keeps the
    // path it was first opened with.
    EXPECT_EQ(AfxOpenDocumentFile(m_doc, m_dir.Program("link.htm")), OpenOutcome::AlreadyOpen);
    EXPECT_EQ(m_doc.m_nSerialize, 1);
    EXPECT_EQ(m_doc.m_nDeleteContents, 1);
    EXPECT_EQ(m_doc.GetPathName(), m_article);

    EXPECT_EQ(AfxOpenDocumentFile(m_doc, m_other), OpenOutcome::Opened);
    EXPECT_EQ(m_doc.m_nSerialize, 2);
    EXPECT_EQ(m_doc.m_lines, (std::vector<std::string>{"three"}));
}

// An empty file still counts as opened and its path is taken, but Serialize is not called. In this
// document only Serialize clears the lines, so those of the article remain.
TEST_F(DocumentTest, ZeroByteFileOpensWithoutSerialize)
{
    ASSERT_EQ(AfxOpenDocumentFile(m_doc, m_article), OpenOutcome::Opened);
    EXPECT_EQ(AfxOpenDocumentFile(m_doc, m_empty), OpenOutcome::Opened);
    EXPECT_EQ(m_doc.m_nSerialize, 1);
    EXPECT_EQ(m_doc.m_lines, (std::vector<std::string>{"one", "two"})) << "the loaded lines stay";
    EXPECT_EQ(m_doc.GetPathName(), m_empty);
    EXPECT_FALSE(m_doc.IsModified());
}

struct OpenFailureCase {
    const char* name;
    CString path;
    const char* reason;  // ends the message after the path
};

TEST_F(DocumentTest, FileThatCannotBeOpenedLeavesTheDocumentAlone)
{
    const OpenFailureCase cases[] = {
        {"missing file", m_dir.Program("gone.htm"), "No such file or directory."},
        {"folder", m_dir.Program("sub"), "Is a directory."},
    };
    // A document is loaded first so that there is a path, a title and contents for the failed
    // attempts to leave unchanged.
    ASSERT_EQ(AfxOpenDocumentFile(m_doc, m_article), OpenOutcome::Opened);
    for (const OpenFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        EXPECT_EQ(AfxOpenDocumentFile(m_doc, c.path), OpenOutcome::Failed);
        EXPECT_EQ(m_doc.GetPathName(), m_article);
        EXPECT_EQ(m_doc.GetTitle(), "article.htm");
        EXPECT_FALSE(m_doc.IsModified());
        EXPECT_EQ(m_doc.m_nDeleteContents, 1) << "the contents were not touched";
        // The failure is data; whoever opened the file shows it.
        EXPECT_TRUE(m_messages.empty());
        EXPECT_EQ(m_doc.GetLoadFailure().id, AfxMsg::LoadFailed);
        // The text is a fixed first line, then the quoted path, a colon and the system's reason,
        // for example "Is a directory." for the folder.
        EXPECT_EQ(AfxLoadFailureText(m_doc.GetLoadFailure(), AfxLanguage::English),
                  "Failed to open document.\n\"" + c.path + "\": " + c.reason);
    }
    // Calls the document directly, without AfxOpenDocumentFile, to show that the refusal does not
    // depend on a check made there.
    EXPECT_FALSE(m_doc.OnOpenDocument(m_dir.Program("sub"))) << "a folder is refused by OnOpenDocument itself";
    EXPECT_FALSE(m_doc.GetLoadFailure().IsEmpty());
    ASSERT_TRUE(m_doc.OnOpenDocument(m_article));
    EXPECT_TRUE(m_doc.GetLoadFailure().IsEmpty()) << "a load that succeeds leaves no failure";
}

struct SerializeFailureCase {
    const char* name;
    CTestDoc::Failure failure;
    const char* reason;
};

// Unlike a file that cannot be opened, an error raised while reading costs the document its path
// and title, because by then its contents have been replaced. The document must not go on claiming
// the earlier file.
TEST_F(DocumentTest, ErrorOutOfSerializeMakesTheDocumentUntitled)
{
    // When the error concerns another file, the reason brings its own quoted path, so the message
    // names the article first and then /run/Temp.tmp.
    const SerializeFailureCase cases[] = {
        {"read error of the file", CTestDoc::Failure::fileError, "Input/output error."},
        {"error of another file names it", CTestDoc::Failure::otherFileError,
         "\"/run/Temp.tmp\": No space left on device."},
        {"out of memory", CTestDoc::Failure::outOfMemory, "Out of memory."},
    };
    for (const SerializeFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTestDoc doc;
        // This load must succeed, so the failure is set only afterwards; the failing load is then
        // the second call of Serialize, as the count below expects.
        ASSERT_EQ(AfxOpenDocumentFile(doc, m_other), OpenOutcome::Opened);
        m_messages.clear();
        doc.m_failure = c.failure;
        EXPECT_EQ(AfxOpenDocumentFile(doc, m_article), OpenOutcome::Failed);
        EXPECT_EQ(doc.m_nSerialize, 2);
        EXPECT_TRUE(doc.GetPathName().IsEmpty());
        EXPECT_EQ(doc.GetTitle(), AfxLoadString(AFX_IDS_UNTITLED));
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(m_messages.empty());
        EXPECT_EQ(AfxLoadFailureText(doc.GetLoadFailure(), AfxLanguage::English),
                  "Failed to open document.\n\"" + m_article + "\": " + c.reason);
    }
}

TEST_F(DocumentTest, UpdateAllViewsSkipsTheSender)
{
    std::string trace;
    CTestView a(trace, 'a');
    CTestView b(trace, 'b');
    m_doc.AddView(&a);
    m_doc.AddView(&b);
    m_doc.AddView(&a);  // attached once only
    m_doc.UpdateAllViews(nullptr, 1);
    m_doc.UpdateAllViews(&a, 2);
    m_doc.SendInitialUpdate();
    m_doc.RemoveView(&a);
    m_doc.UpdateAllViews(nullptr, 3);
    // Read in steps: a1b1 reaches both views, b2 leaves out the sender a, AB is the initial
    // update, and b3 comes after a was removed. Had the repeated AddView counted, a second a1
    // would follow b1.
    EXPECT_EQ(trace, "a1b1b2ABb3");
}

}  // namespace
