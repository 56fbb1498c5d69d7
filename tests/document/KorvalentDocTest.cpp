// SPDX-License-Identifier: MIT
#include "document/CKorvalentDoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "tests/document/AllocationHook.h"
#include "framework/CFile.h"
#include "framework/PrivateDir.h"
#include "framework/StringArray.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

using docsupport::Show;
using docsupport::TempFileExists;
using docsupport::TempFilePath;

namespace {

// Tests a document class against real files: the fixture gives each test its own directory, a
// document and a recorder that answers message boxes, and removes the hand-off file before and
// after. The loading tests write an article, open it with AfxOpenDocumentFile and compare the
// outcome, the store of filtered lines and the bytes of the hand-off file. Opening the file that
// is already open loads nothing, so a test that wants another load takes another file, or a
// document that has become untitled.
std::vector<CString> StoreOf(const CKorvalentDoc& doc)
{
    // A null store and a store of no lines both come out as an empty vector; tests that care about
    // the difference check m_pLines themselves.
    return doc.m_pLines ? std::vector<CString>(doc.m_pLines, doc.m_pLines + doc.m_nLines) : std::vector<CString>();
}

class RecordingView : public CDocView {
public:
    struct Update {
        CDocView* pSender;
        LPARAM lHint;
        CObject* pHint;
    };
    void OnUpdate(CDocView* pSender, LPARAM lHint, CObject* pHint) override { updates.push_back({pSender, lHint, pHint}); }
    // Left empty so that updates holds just the calls to OnUpdate.
    void OnInitialUpdate() override {}
    std::vector<Update> updates;
};

class KorvalentDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hand-off file lies in the private directory, so without one the path used below
        // would mean nothing.
        ASSERT_FALSE(AfxGetPrivateDir().IsEmpty());
        // A file left by an earlier test would make a check for its existence pass without a load.
        docsupport::RemoveTempFile();
        m_doc.OnNewDocument();
    }
    void TearDown() override { docsupport::RemoveTempFile(); }

    CString Write(const std::string& name, std::string_view bytes) { return ProgramPath(m_dir.Write(name, bytes)); }

    TempDir m_dir;
    CKorvalentDoc m_doc;
    docsupport::MessageRecorder m_messages;
};

TEST_F(KorvalentDocTest, IsCreatedFromItsRuntimeClassWithAnEmptyStore)
{
    const CRuntimeClass* pClass = RUNTIME_CLASS(CKorvalentDoc);
    EXPECT_EQ(pClass->m_pBaseClass, RUNTIME_CLASS(CDocument));

    CObject* pObject = pClass->CreateObject();
    ASSERT_NE(pObject, nullptr);
    // Fatal on failure, because the static_cast after it relies on the type.
    ASSERT_TRUE(pObject->IsKindOf(RUNTIME_CLASS(CKorvalentDoc)));
    auto* pDoc = static_cast<CKorvalentDoc*>(pObject);
    EXPECT_EQ(pDoc->m_pLines, nullptr);
    EXPECT_EQ(pDoc->m_nLines, 0);

    // No rows of its own; the base's table (CDocument has none, so CCmdTarget's) follows.
    const AFX_MSGMAP* pMap = static_cast<const CCmdTarget*>(pDoc)->GetMessageMap();
    EXPECT_TRUE(pMap->entries.empty());
    EXPECT_EQ(pMap->pfnGetBaseMap, &CCmdTarget::GetThisMessageMap);
    delete pObject;
}

// GrowByOne takes over the old array, so the test frees just the new one and lets the block count
// show whether the old one went too.
TEST_F(KorvalentDocTest, GrowByOneKeepsTheOldElementsAndFreesTheOldArray)
{
    struct GrowCase {
        const char* name;
        std::vector<std::string> old;  // empty: a null array
        int nCount;
    };
    // Strings long enough to live on the heap, so that a lost element shows as a lost block.
    const std::string a(40, 'a'), b(40, 'b'), c(40, 'c');
    const GrowCase cases[] = {
        {"a null array and count 0", {}, 0},
        {"an array of three, count 3", {a, b, c}, 3},
        {"an array of three, count 2: its last element goes", {a, b, c}, 2},
    };
    for (const GrowCase& gc : cases) {
        SCOPED_TRACE(gc.name);
        // Taken after the trace and before the old array, so that what the trace allocates is in
        // both counts and the difference is that of the arrays alone.
        const long blocksBefore = allochook::BlocksInUse();
        CString* pOld = nullptr;
        if (!gc.old.empty()) {
            pOld = AllocStringArray(static_cast<int>(gc.old.size()));
            for (std::size_t i = 0; i < gc.old.size(); ++i)
                pOld[i] = CString(gc.old[i]);
        }
        CString* pNew = CKorvalentDoc::GrowByOne(pOld, gc.nCount);

        const int nNew = GetStringArrayCount(pNew);
        // The new last element is read only if the length is right, and the loop below stops on
        // the same flag, so a wrong length fails the test without reading past the array. For
        // three elements and count 2 the expected result is a, b and an empty string.
        bool bSameElements = nNew == gc.nCount + 1 && pNew[gc.nCount].IsEmpty();
        for (int i = 0; bSameElements && i < gc.nCount; ++i)
            bSameElements = pNew[i].view() == gc.old[static_cast<std::size_t>(i)];
        // Freed before the checks, which work on saved values, so that the last one can compare
        // block counts.
        FreeStringArray(pNew);

        EXPECT_EQ(nNew, gc.nCount + 1);
        EXPECT_TRUE(bSameElements);
        // Freeing the new array frees everything: the old array went when it was grown.
        EXPECT_EQ(allochook::BlocksInUse(), blocksBefore);
    }
}

TEST_F(KorvalentDocTest, LoadsFiltersAndWritesTheHandOffFile)
{
    struct LoadCase {
        const char* name;
        std::string bytes;
        std::vector<CString> store;
        std::string tempFile;
    };
    // The filtered line has 75 characters. The store keeps it whole, while the file breaks it
    // after 60: 60 letters, then the other 10 with " tail".
    const std::string longText = "<p>" + std::string(70, 'x') + " tail</p>";
    // Lines left empty by the filter are dropped from the store, and each line in the file ends in
    // CR LF whatever the article used. In the last row &lt; and &gt; become characters and &nbsp;
    // disappears, but &amp; stays as it is.
    const LoadCase cases[] = {
        {"lines ended by CR LF and by LF", "<p>one</p>\r\ntwo\n", {"one", "two"}, "one\r\ntwo\r\n"},
        {"an empty line between two", "a\r\n\r\nb", {"a", "b"}, "a\r\nb\r\n"},
        {"a lone CR stays in its line", "a\rb\r\n", {"a\rb"}, "a\rb\r\n"},
        {"the last line needs no line end", "<b>abc</b>", {"abc"}, "abc\r\n"},
        {"nothing remains: no lines and an empty file", "<html>\r\n<body>\r\n</body>\r\n</html>\r\n", {}, ""},
        {"a long line is cut in the file, not in the store", longText,
         {CString((std::string(70, 'x') + " tail").c_str())}, std::string(60, 'x') + "\r\n" + std::string(10, 'x') + " tail\r\n"},
        {"entities are decoded", "&lt;&nbsp;&gt;&amp;\r\n", {"<>&amp;"}, "<>&amp;\r\n"},
    };
    int n = 0;
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each load, so the file found afterwards was written by this case.
        docsupport::RemoveTempFile();
        // A new name for each case: the document stays the same, and opening its current file
        // again would load nothing.
        const CString path = Write("article" + std::to_string(++n) + ".htm", c.bytes);
        ASSERT_EQ(AfxOpenDocumentFile(m_doc, path), OpenOutcome::Opened);
        EXPECT_EQ(m_doc.GetPathName(), path);
        EXPECT_EQ(m_doc.GetTitle(), CString(("article" + std::to_string(n) + ".htm").c_str()));
        EXPECT_FALSE(m_doc.IsModified());
        // Holds for the case without lines as well: a loaded document has an array, if only one of
        // length 0.
        ASSERT_NE(m_doc.m_pLines, nullptr);
        EXPECT_EQ(StoreOf(m_doc), c.store) << Show(StoreOf(m_doc));
        ASSERT_TRUE(TempFileExists());
        EXPECT_EQ(ReadBytes(TempFilePath()), c.tempFile) << Show(ReadBytes(TempFilePath()));
    }
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(KorvalentDocTest, UpdatesEveryViewOnceAfterALoad)
{
    RecordingView view;
    m_doc.AddView(&view);
    ASSERT_EQ(AfxOpenDocumentFile(m_doc, Write("a.htm", "text\r\n")), OpenOutcome::Opened);
    ASSERT_EQ(view.updates.size(), 1U);
    EXPECT_EQ(view.updates[0].pSender, nullptr);
    EXPECT_EQ(view.updates[0].lHint, 0);
    EXPECT_EQ(view.updates[0].pHint, nullptr);

    // A directory cannot be opened as an article, and a load that fails this way must not make the
    // views draw again.
    EXPECT_EQ(AfxOpenDocumentFile(m_doc, ProgramPath(m_dir.path())), OpenOutcome::Failed);
    EXPECT_EQ(view.updates.size(), 1U);
    // The view is a local and is destroyed before the fixture's document, which must not keep a
    // pointer to it.
    m_doc.RemoveView(&view);
}

// A zero-byte article has no text: the store is emptied and an empty "Temp.tmp" empties the
// pane, instead of the previous article's text staying under the new article's name.
TEST_F(KorvalentDocTest, ZeroByteFileEmptiesTheStoreAndTheHandOff)
{
    ASSERT_EQ(AfxOpenDocumentFile(m_doc, Write("a.htm", "earlier text\r\n")), OpenOutcome::Opened);
    // Without this the earlier article's file would still be there, and its existence would prove
    // nothing.
    docsupport::RemoveTempFile();

    const CString empty = Write("empty.htm", "");
    ASSERT_EQ(AfxOpenDocumentFile(m_doc, empty), OpenOutcome::Opened);
    EXPECT_EQ(m_doc.GetPathName(), empty);
    EXPECT_EQ(StoreOf(m_doc), std::vector<CString>{});
    ASSERT_NE(m_doc.m_pLines, nullptr) << "an array of no lines";
    ASSERT_TRUE(TempFileExists());
    EXPECT_EQ(ReadBytes(TempFilePath()), "");
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(KorvalentDocTest, SameFileAgainLoadsNothing)
{
    const CString path = Write("a.htm", "first\r\n");
    ASSERT_EQ(AfxOpenDocumentFile(m_doc, path), OpenOutcome::Opened);
    docsupport::RemoveTempFile();
    // The file changes, but it is the open document's file, by its path or by another.
    WriteBytes(m_dir.path() / "a.htm", "second\r\n");
    // The link and the path with "." in it are different strings for one file, so the document has
    // to compare files and not names.
    std::filesystem::create_symlink(m_dir.path() / "a.htm", m_dir.path() / "link.htm");

    EXPECT_EQ(AfxOpenDocumentFile(m_doc, path), OpenOutcome::AlreadyOpen);
    EXPECT_EQ(AfxOpenDocumentFile(m_doc, ProgramPath(m_dir.path() / "link.htm")), OpenOutcome::AlreadyOpen);
    EXPECT_EQ(AfxOpenDocumentFile(m_doc, ProgramPath(m_dir.path() / "." / "a.htm")), OpenOutcome::AlreadyOpen);
    // The disk now says "second"; the old line in the store shows that the file was not read
    // again.
    EXPECT_EQ(StoreOf(m_doc), std::vector<CString>{"first"});
    EXPECT_FALSE(TempFileExists());
}

TEST_F(KorvalentDocTest, FileThatCannotBeOpenedLeavesTheDocumentAsItWas)
{
    const CString path = Write("a.htm", "text\r\n");
    ASSERT_EQ(AfxOpenDocumentFile(m_doc, path), OpenOutcome::Opened);
    docsupport::RemoveTempFile();

    // One path exists but is a directory, the other does not exist. Both must fail before anything
    // of the open document is changed.
    for (const std::filesystem::path& bad : {m_dir.path(), m_dir.path() / "missing.htm"}) {
        SCOPED_TRACE(bad.string());
        m_messages.messages.clear();
        EXPECT_EQ(AfxOpenDocumentFile(m_doc, ProgramPath(bad)), OpenOutcome::Failed);
        const CString failure = AfxFormatMessage(m_doc.GetLoadFailure(), AfxLanguage::English);
        // Find gives -1 when the text is absent, so 0 or more means that the message names the
        // path.
        EXPECT_GE(failure.Find(ProgramPath(bad)), 0) << failure.str();
        EXPECT_EQ(m_doc.GetPathName(), path);
        EXPECT_EQ(m_doc.GetTitle(), "a.htm");
        EXPECT_EQ(StoreOf(m_doc), std::vector<CString>{"text"});
        EXPECT_FALSE(TempFileExists());
    }
}

// A file size limit makes writing the hand-off file fail inside the load: the failure is
// reported, naming that file, the part of it written is removed, and the document becomes
// untitled.
TEST_F(KorvalentDocTest, FailureInsideTheLoadMakesTheDocumentUntitled)
{
    ASSERT_EQ(AfxOpenDocumentFile(m_doc, Write("a.htm", "first\r\n")), OpenOutcome::Opened);
    // Written before the limit is set, as its 302 bytes would not fit under it either.
    const CString path = Write("b.htm", std::string(300, 'w') + "\r\n");

    AfxInitProcess();
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Just the soft limit is lowered. An unprivileged process cannot raise its hard limit again,
    // so lowering that would make the restoring call below fail. 16 bytes are less than the first
    // output line of 60, so the write fails partway.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const OpenOutcome outcome = AfxOpenDocumentFile(m_doc, path);
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // may go to a file.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);

    EXPECT_EQ(outcome, OpenOutcome::Failed);
    // Unlike a file that cannot be opened, a failure once loading has begun costs the document its
    // name, so it no longer passes for the earlier article.
    EXPECT_TRUE(m_doc.GetPathName().IsEmpty());
    EXPECT_EQ(m_doc.GetTitle(), "Untitled");
    EXPECT_FALSE(m_doc.IsModified());
    const CString failure = AfxFormatMessage(m_doc.GetLoadFailure(), AfxLanguage::English);
    EXPECT_GE(failure.Find(kTempFileName), 0) << failure.str();
    EXPECT_FALSE(TempFileExists()) << "what was written of the hand-off file goes with the failed load";

    // The next load works again and writes the whole file.
    ASSERT_EQ(AfxOpenDocumentFile(m_doc, path), OpenOutcome::Opened);
    // The 300 letters are cut into five lines of 60, and each line adds CR LF: 5 × 2 = 10 bytes.
    EXPECT_EQ(ReadBytes(TempFilePath()).size(), 300U + 10U);
}

TEST_F(KorvalentDocTest, NewDocumentKeepsTheStore)
{
    ASSERT_EQ(AfxOpenDocumentFile(m_doc, Write("a.htm", "text\r\n")), OpenOutcome::Opened);
    EXPECT_EQ(m_doc.OnNewDocument(), TRUE);
    EXPECT_TRUE(m_doc.GetPathName().IsEmpty());
    // A new document loses its path, but the lines of the last article remain until the next load
    // replaces them.
    EXPECT_EQ(StoreOf(m_doc), std::vector<CString>{"text"});
}

TEST_F(KorvalentDocTest, StoringWritesNothing)
{
    ASSERT_EQ(AfxOpenDocumentFile(m_doc, Write("a.htm", "text\r\n")), OpenOutcome::Opened);
    const std::filesystem::path out = m_dir.path() / "out.htm";
    {
        // modeCreate makes the file at once, so it exists with no bytes even though Serialize
        // stores nothing.
        CFile file(ProgramPath(out), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        m_doc.Serialize(ar);
        // The archive works through the file, so it is closed first.
        ar.Close();
        file.Close();
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(out));
    EXPECT_EQ(ReadBytes(out), "");
    // The article itself must be untouched too, as storing has no text to write back.
    EXPECT_EQ(ReadBytes(m_dir.path() / "a.htm"), "text\r\n");
}

}  // namespace
