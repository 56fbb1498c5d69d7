// SPDX-License-Identifier: MIT
#include "framework/qt/CRichEditCtrl.h"

#include <algorithm>
#include <string>

#include "framework/qt/AfxWidget.h"
#include "framework/qt/TextView.h"

IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

const AFX_MSGMAP* CRichEditCtrl::GetThisMessageMap()
{
    static constexpr AFX_MSGMAP kMap{&CWnd::GetThisMessageMap, {}};
    return &kMap;
}

namespace {

TextView* TextOf(const CWnd* pWnd)
{
    return qobject_cast<TextView*>(pWnd->GetSafeHwnd());
}

}  // namespace

BOOL CRichEditCtrl::Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("RICHEDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

QWidget* CRichEditCtrl::CreateWidget(const CREATESTRUCT&, QWidget* pParent)
{
    return new AfxScrollWidget<TextView>(pParent);
}

void CRichEditCtrl::ApplyStyle(const CREATESTRUCT& cs)
{
    CWnd::ApplyStyle(cs);
    // The right button is the message map's (WM_RBUTTONDOWN); Qt's own menu never shows,
    // and the event is not handed on to the parent's menu either.
    TextOf(this)->setContextMenuPolicy(Qt::PreventContextMenu);
}

LONG CRichEditCtrl::StreamIn(UINT, EDITSTREAM& es, std::size_t nSizeHint)
{
    TextView* pText = TextOf(this);
    if (!pText)
        return 0;
    // The bytes go into the text as they come, in large pieces, and stay as they are: the
    // view converts only the lines it shows.
    constexpr LONG kPiece = 64 * 1024;
    std::string bytes;
    if (nSizeHint > 0)
        bytes.reserve(nSizeHint + static_cast<std::size_t>(kPiece));
    for (;;) {
        if (bytes.capacity() - bytes.size() < static_cast<std::size_t>(kPiece))
            bytes.reserve(std::max(2 * bytes.capacity(), bytes.size() + static_cast<std::size_t>(kPiece)));
        const std::size_t at = bytes.size();
        bytes.resize(at + static_cast<std::size_t>(kPiece));
        LONG nRead = 0;
        const DWORD status = es.pfnCallback(es.dwCookie, reinterpret_cast<BYTE*>(bytes.data() + at), kPiece, &nRead);
        bytes.resize(at + static_cast<std::size_t>(std::clamp<LONG>(status != 0 ? 0 : nRead, 0, kPiece)));
        if (status != 0) {
            es.dwError = status;
            break;
        }
        if (nRead <= 0)
            break;
    }
    pText->SetText(std::move(bytes));
    return pText->CharacterCount();
}

WORD CRichEditCtrl::GetSelectionType() const
{
    const TextView* pText = TextOf(this);
    return pText && pText->HasSelection() ? SEL_TEXT : SEL_EMPTY;
}

void CRichEditCtrl::Copy()
{
    if (TextView* pText = TextOf(this))
        pText->copy();
}

LRESULT CRichEditCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPY) {
        Copy();
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

CString CRichEditCtrl::GetWindowText() const
{
    const TextView* pText = TextOf(this);
    if (!pText)
        return CString();
    // The bytes, with every line break as CR LF.
    const std::string& bytes = pText->Bytes();
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            text += '\r';
        text += bytes[i];
    }
    return CString(std::move(text));
}

void CRichEditCtrl::SetWindowText(const CString& strText)
{
    if (TextView* pText = TextOf(this))
        pText->SetText(strText.str());
}
