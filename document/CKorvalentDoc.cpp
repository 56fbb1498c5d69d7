#include "document/CKorvalentDoc.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "framework/CFile.h"
#include "document/MarkupFilter.h"
#include "framework/MessageBox.h"
#include "framework/PrivateDir.h"
#include "framework/StringArray.h"
#include "document/TextWrap.h"

IMPLEMENT_DYNCREATE(CKorvalentDoc, CDocument)

const AFX_MSGMAP* CKorvalentDoc::GetThisMessageMap()
{
    // CDocument keeps no table of its own.
    static constexpr AFX_MSGMAP kMap{&CCmdTarget::GetThisMessageMap, {}};
    return &kMap;
}

namespace {

// From this size on, an article whose text goes to a reader of bytes is filtered on several
// threads; below it the threads' start costs about what they save.
constexpr unsigned long long kParallelFrom = 8ULL << 20;

struct StringArrayDeleter {
    void operator()(CString* pArray) const { FreeStringArray(pArray); }
};
using StringArrayPtr = std::unique_ptr<CString, StringArrayDeleter>;

}  // namespace

CKorvalentDoc::CKorvalentDoc() = default;

CKorvalentDoc::~CKorvalentDoc()
{
    FreeStringArray(m_pLines);
}

CString* CKorvalentDoc::GrowByOne(CString* pOld, int nCount)
{
    // The framework's grow reuses the block when it has room, so that reading an article
    // one line at a time stays linear in its number of lines.
    return GrowStringArrayByOne(pOld, nCount);
}

void CKorvalentDoc::Serialize(CArchive& ar)
{
    m_nLines = 0;
    FreeStringArray(m_pLines);
    m_pLines = nullptr;

    if (ar.IsStoring())
        return;

    // The file is read in large blocks into the filter's one buffer and filtered in one pass
    // over its bytes: each line that the filter leaves unchanged, or only cut at its ends,
    // goes on as a slice of that buffer. Only what is left of a line is kept, so the raw
    // article is never held whole. The bytes come through the article's set: a Windows-1251
    // article as it is, one in another set converted (ArticleCharset.h).
    m_charset = {};
    const unsigned long long nFileBytes = ar.GetFile()->GetLength();
    charset::ArticleReader article(
        [&ar](char* p, std::size_t n) { return ar.Read(p, static_cast<unsigned>(std::min<std::size_t>(n, 1U << 30))); },
        m_strCharsetChoice, nFileBytes);
    const markup::ArticleFilter::Reader read = [&article](char* p, std::size_t n) { return article.Read(p, n); };
    bool bFilterFailed = false;
    int nStore = 0;
    StringArrayPtr store;
    if (m_textWrite) {
        // Text for a reader of bytes: filtered on several threads where the article is large
        // enough to gain from it; the lines are the same.
        const unsigned nThreads = nFileBytes >= kParallelFrom ? std::min(4U, std::thread::hardware_concurrency()) : 1U;
        store.reset(AllocStringArray(0));
        if (nThreads > 1) {
            bFilterFailed =
                markup::FilterInParallel(read, static_cast<std::size_t>(nFileBytes), nThreads, m_format, m_textWrite);
        } else {
            markup::ArticleFilter filter(read);
            std::string out;
            std::string_view line;
            while (filter.Next(line)) {
                m_format(line, out);
                if (out.size() >= 64 * 1024) {
                    m_textWrite(out);
                    out.clear();
                }
            }
            m_textWrite(out);
            bFilterFailed = filter.FilterFailed();
        }
    } else if (m_lineSink) {
        store.reset(AllocStringArray(0));
        markup::ArticleFilter filter(read);
        std::string_view line;
        while (filter.Next(line))
            m_lineSink(line);
        bFilterFailed = filter.FilterFailed();
    } else {
        // Room to begin with for a line in every 64 bytes of the file, about what articles
        // hold, so that the store is seldom moved while it grows. Room that no line takes is
        // never touched, and for a large block that costs address space, not memory.
        const int nRoom = static_cast<int>(std::min<unsigned long long>(nFileBytes / 64 + 1, 1U << 22));
        store.reset(AllocStringArray(0, nRoom));
        markup::ArticleFilter filter(read);
        std::string_view line;
        while (filter.Next(line)) {
            CString strKept(line);
            CString* pGrown = GrowByOne(store.get(), nStore);
            (void)store.release();
            store.reset(pGrown);
            pGrown[nStore] = std::move(strKept);
            ++nStore;
        }
        bFilterFailed = filter.FilterFailed();
    }
    if (bFilterFailed)
        AfxShowMessageBox("Error", "Error", MB_OK, nullptr);
    m_pLines = store.release();
    m_nLines = nStore;
    m_charset = article.Charset();

    // What went to a sink has no text pane waiting for it.
    if (!HasSink())
        WriteTempFile();
}

void CKorvalentDoc::OnOpenEmptyFile()
{
    m_charset = {};
    m_nLines = 0;
    FreeStringArray(m_pLines);
    m_pLines = nullptr;
    m_pLines = AllocStringArray(0);
    if (!HasSink())
        WriteTempFile();
}

void CKorvalentDoc::SetLineSink(LineSink sink)
{
    m_lineSink = std::move(sink);
}

void CKorvalentDoc::SetTextSink(LineFormat format, TextWrite write)
{
    m_format = std::move(format);
    m_textWrite = std::move(write);
}

BOOL CKorvalentDoc::OnNewDocument()
{
    return CDocument::OnNewDocument() ? TRUE : FALSE;
}

BOOL CKorvalentDoc::OnOpenDocument(const CString& strPathName)
{
    if (!CDocument::OnOpenDocument(strPathName))
        return FALSE;
    SetModifiedFlag(FALSE);
    UpdateAllViews(nullptr, 0, nullptr);
    // The window's document speaks as the window does; a reader with a sink has the outcome
    // as data and says it in its own words.
    if (const AfxMessage problem = charset::ProblemMessage(strPathName, m_charset); !problem.IsEmpty() && !HasSink())
        AfxShowMessageBox(AfxFormatMessage(problem, AfxLanguage::Russian), CString(), MB_ICONWARNING, nullptr);
    return TRUE;
}

BOOL CKorvalentDoc::IsModified()
{
    return CDocument::IsModified();
}

void CKorvalentDoc::SetModifiedFlag(BOOL bModified)
{
    CDocument::SetModifiedFlag(bModified);
}

void CKorvalentDoc::StripMarkup(CString* pRaw, int nRaw)
{
    markup::FilterState state;
    try {
        for (int i = 0; i < nRaw; ++i)
            markup::FilterLine(pRaw[i], state);
    } catch (const std::exception&) {
        // Exhausted memory: the lines not yet filtered go into the store as they were read.
        AfxShowMessageBox("Error", "Error", MB_OK, nullptr);
    }

    int nKept = 0;
    for (int i = 0; i < nRaw; ++i) {
        if (!pRaw[i].IsEmpty())
            ++nKept;
    }
    StringArrayPtr store(AllocStringArray(nKept));
    CString* pStore = store.get();
    for (int i = 0; i < nRaw; ++i) {
        if (pRaw[i].IsEmpty())
            continue;
        // The raw lines are freed right after this; moving keeps one copy of the text.
        *pStore = std::move(pRaw[i]);
        markup::DecodeEntities(*pStore);
        ++pStore;
    }
    m_pLines = store.release();
    m_nLines = nKept;
}

void CKorvalentDoc::WriteTempFile()
{
    const CString strPath = AfxPrivateFilePath(kTempFileName);
    if (strPath.IsEmpty())
        return;

    // A file left by an earlier load goes first; the new one is then created exclusively, so
    // that nothing put in its place (a link, say) is followed.
    std::remove(AfxNativePath(strPath).c_str());
    CFile file;
    if (!file.Open(strPath, CFile::modeCreateNew | CFile::modeWrite | CFile::shareExclusive))
        return;

    CArchive ar(&file, CArchive::store, 64 * 1024);
    textwrap::WriteWrappedLines(ar, m_pLines, m_nLines);
    ar.Close();
    file.Close();
}
