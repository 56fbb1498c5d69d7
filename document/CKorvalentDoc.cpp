// SPDX-License-Identifier: MIT
#include "document/CKorvalentDoc.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

    // The file is read in large blocks and filtered in one walk over the marks of its bytes
    // (markup::FilterStoreLines, the batch tool's walk): only what is left of a line is kept,
    // so the raw article is never held whole. A large article is read on a thread of its own
    // and filtered in parts on several, each part making its lines; the lines are the same.
    // The text of "Temp.tmp" (what WriteTempFile writes of the store) is made with the lines
    // and written while the rest is filtered. The bytes come through the article's set: a
    // Windows-1251 article as it is, one in another set converted (ArticleCharset.h).
    m_charset = {};
    const unsigned long long nFileBytes = ar.GetFile()->GetLength();
    charset::ArticleReader article(
        [&ar](char* p, std::size_t n) { return ar.Read(p, static_cast<unsigned>(std::min<std::size_t>(n, 1U << 30))); },
        {}, nFileBytes);
    const markup::ArticleFilter::Reader read = [&article](char* p, std::size_t n) { return article.Read(p, n); };
    // Room to begin with for a line in every 64 bytes of the file, about what articles hold,
    // so that the store is seldom moved while it grows. Room that no line takes is never
    // touched, and for a large block that costs address space, not memory.
    const int nRoom = static_cast<int>(std::min<unsigned long long>(nFileBytes / 64 + 1, 1U << 22));
    StringArrayPtr store(AllocStringArray(0, nRoom));
    int nStore = 0;
    CFile handOff;
    const bool bHandOff = OpenTempFile(handOff);
    bool bFilterFailed = false;
    try {
        bFilterFailed = markup::FilterStoreLines(
            read, static_cast<std::size_t>(nFileBytes), markup::ThreadsFor(nFileBytes),
            [&](std::vector<CString>& lines) {
                for (CString& line : lines) {
                    CString* pGrown = GrowByOne(store.get(), nStore);
                    (void)store.release();
                    store.reset(pGrown);
                    pGrown[nStore] = std::move(line);
                    ++nStore;
                }
            },
            bHandOff ? markup::TextWrite([&handOff](std::string_view bytes) {
                handOff.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
            })
                     : markup::TextWrite());
        if (bHandOff)
            handOff.Close();
    } catch (...) {
        // No text pane takes the text of a load that failed: what was written of it goes.
        if (bHandOff) {
            handOff.Abort();
            std::remove(AfxNativePath(AfxPrivateFilePath(kTempFileName)).c_str());
        }
        throw;
    }
    if (bFilterFailed)
        AfxShowMessageBox("Error", "Error", MB_OK, nullptr);
    m_pLines = store.release();
    m_nLines = nStore;
    m_charset = article.Charset();
}

void CKorvalentDoc::OnOpenEmptyFile()
{
    m_charset = {};
    m_nLines = 0;
    FreeStringArray(m_pLines);
    m_pLines = nullptr;
    m_pLines = AllocStringArray(0);
    WriteTempFile();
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
    // The window's document speaks as the window does.
    if (const AfxMessage problem = charset::ProblemMessage(strPathName, m_charset); !problem.IsEmpty())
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

bool CKorvalentDoc::OpenTempFile(CFile& file)
{
    const CString strPath = AfxPrivateFilePath(kTempFileName);
    if (strPath.IsEmpty())
        return false;
    // A file left by an earlier load goes first; the new one is then created exclusively, so
    // that nothing put in its place (a link, say) is followed.
    std::remove(AfxNativePath(strPath).c_str());
    return file.Open(strPath, CFile::modeCreateNew | CFile::modeWrite | CFile::shareExclusive) != FALSE;
}

void CKorvalentDoc::WriteTempFile()
{
    CFile file;
    if (!OpenTempFile(file))
        return;
    CArchive ar(&file, CArchive::store, 64 * 1024);
    textwrap::WriteWrappedLines(ar, m_pLines, m_nLines);
    ar.Close();
    file.Close();
}
