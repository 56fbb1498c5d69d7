// SPDX-License-Identifier: MIT
#include "window/CKorvalentView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

#include "document/CKorvalentDoc.h"
#include "document/TextWrap.h"
#include "framework/CFile.h"
#include "framework/CodePage.h"
#include "framework/PrivateDir.h"
#include "res/ResourceIds.h"

// Shows the current article in a rich edit child that fills the view. Each initial update makes
// the control if it does not exist yet, then streams text into it from the hand-off file or,
// failing that, from the document's lines. Each source has its own callback, which finds its
// position through the cookie. The size and update handlers test m_bTextCreated first, since they
// may run before the control exists.
IMPLEMENT_DYNCREATE(CKorvalentView, CListView)

const AFX_MSGMAP* CKorvalentView::GetThisMessageMap()
{
    static constexpr auto kEntries = afxmsg::Rows<CKorvalentView>(
        afxmsg::Message<&CKorvalentView::OnCreate>(WM_CREATE),
        afxmsg::Message<&CKorvalentView::OnSize>(WM_SIZE));
    static constexpr AFX_MSGMAP kMap{&CListView::GetThisMessageMap, kEntries};
    return &kMap;
}

namespace {

// WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
// ES_AUTOHSCROLL | ES_READONLY: no border, both scroll bars, no word wrap, read-only.
constexpr DWORD kTextStyle = 0x503008C4;
// Ties the number to the named styles: a change to one alone stops the build.
static_assert(kTextStyle == (WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                             ES_AUTOHSCROLL | ES_READONLY));

}  // namespace

DWORD StreamInCallback(DWORD_PTR dwCookie, BYTE* pbBuff, LONG cb, LONG* pcb)
{
    // The descriptor's own offset is the stream position, so each call goes on where the last one
    // stopped. A failed read gives -1, which is turned into a count of 0 and never handed back as
    // a negative one.
    const ssize_t n = ::read(static_cast<int>(dwCookie), pbBuff, static_cast<std::size_t>(cb));
    *pcb = n > 0 ? static_cast<LONG>(n) : 0;
    return 0;
}

namespace {

// A read position over bytes owned elsewhere: the owner must outlive the streaming.
struct MemoryStream {
    std::string_view bytes;
    std::size_t nAt;
};

DWORD MemoryStreamCallback(DWORD_PTR dwCookie, BYTE* pbBuff, LONG cb, LONG* pcb)
{
    auto* pSource = reinterpret_cast<MemoryStream*>(dwCookie);
    // Capping at what is left keeps nAt from passing the size, so the subtraction cannot wrap.
    // With 10000 bytes and cb 4096 the calls give 4096, 4096, 1808 and then 0.
    const std::size_t n = std::min(static_cast<std::size_t>(cb), pSource->bytes.size() - pSource->nAt);
    std::memcpy(pbBuff, pSource->bytes.data() + pSource->nAt, n);
    pSource->nAt += n;
    *pcb = static_cast<LONG>(n);
    return 0;
}

}  // namespace

CKorvalentView::CKorvalentView() = default;

CKorvalentView::~CKorvalentView() = default;

BOOL CKorvalentView::PreCreateWindow(CREATESTRUCT& cs)
{
    return CListView::PreCreateWindow(cs);
}

int CKorvalentView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CListView::OnCreate(lpCreateStruct) == -1)
        return -1;
    return 0;
}

void CKorvalentView::OnInitialUpdate()
{
    CListView::OnInitialUpdate();
    CRect rect;
    GetClientRect(&rect);
    if (!m_bTextCreated) {
        if (!m_wndText.Create("RICHEDIT", nullptr, kTextStyle, rect, this, IDC_ARTICLE_TEXT)) {
            MessageBox("Error");
            std::exit(1);
        }
        m_wndText.SetAccessibleName("Текст статьи"_w1251);
    }
    m_bTextCreated = true;

    const CString strHandOff = AfxPrivateFilePath(kTempFileName);
    CFile file;
    if (!strHandOff.IsEmpty() && file.Open(strHandOff, CFile::modeRead | CFile::shareExclusive)) {
        EDITSTREAM es{};
        // The cookie is the bare descriptor, so the file has to stay open until StreamIn returns.
        es.dwCookie = static_cast<DWORD_PTR>(file.GetHandle());
        es.dwError = 0;
        es.pfnCallback = StreamInCallback;
        m_wndText.StreamIn(SF_TEXT, es, static_cast<std::size_t>(file.GetLength()));
        // One hand-off serves one article: left on disk, the file would be shown again under the
        // next article if that one's load could not write its own.
        file.Abort();
        ::unlink(AfxNativePath(strHandOff).c_str());
        return;
    }
    // No hand-off file (the private directory could not be made, or is gone): the pane must
    // not go on showing the article before under the new one's caption, so the text is made
    // from the document's lines as the file would have carried it.
    const auto* pDoc = dynamic_cast<const CKorvalentDoc*>(GetDocument());
    if (!pDoc || pDoc->GetPathName().IsEmpty())
        return;
    const std::string text = textwrap::WrappedText(pDoc->m_pLines, pDoc->m_nLines);
    // The stream only views text, and the cookie is the address of this local, so both must live
    // until StreamIn returns.
    MemoryStream source{text, 0};
    EDITSTREAM es{};
    es.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    es.dwError = 0;
    es.pfnCallback = MemoryStreamCallback;
    m_wndText.StreamIn(SF_TEXT, es, text.size());
}

void CKorvalentView::OnUpdate(CDocView* pSender, LPARAM lHint, CObject* pHint)
{
    CListView::OnUpdate(pSender, lHint, pHint);
    if (m_bTextCreated && GetDocument() && GetDocument()->GetPathName().IsEmpty())
        m_wndText.SetWindowText(CString());
}

void CKorvalentView::OnSize(UINT nType, int cx, int cy)
{
    CListView::OnSize(nType, cx, cy);
    CRect rect;
    GetClientRect(&rect);
    // A size message that comes before the control exists can be passed over, because the control
    // is created with the client rectangle of that moment.
    if (m_bTextCreated)
        m_wndText.MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
}
