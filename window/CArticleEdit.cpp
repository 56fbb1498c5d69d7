// SPDX-License-Identifier: MIT
#include "window/CArticleEdit.h"

#include "framework/CodePage.h"
#include "res/ResourceIds.h"

// Adds a copy menu to the rich edit control. The right-click and context-menu handlers both check
// for a selection and then share one routine, which builds a popup owned by this window. Choosing
// its item sends ID_COPY_SELECTION back here, and the map routes it to the handler that makes the
// control copy.
const AFX_MSGMAP* CArticleEdit::GetThisMessageMap()
{
    static constexpr auto kEntries = afxmsg::Rows<CArticleEdit>(
        afxmsg::Message<&CArticleEdit::OnCreate>(WM_CREATE),
        afxmsg::Message<&CArticleEdit::OnRButtonDown>(WM_RBUTTONDOWN),
        afxmsg::Message<&CArticleEdit::OnContextMenu>(WM_CONTEXTMENU),
        afxmsg::Command<&CArticleEdit::OnCopySelection>(ID_COPY_SELECTION));
    static constexpr AFX_MSGMAP kMap{&CRichEditCtrl::GetThisMessageMap, kEntries};
    return &kMap;
}

CArticleEdit::CArticleEdit() = default;

CArticleEdit::~CArticleEdit() = default;

int CArticleEdit::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CRichEditCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    return 0;
}

void CArticleEdit::OnRButtonDown(UINT nFlags, CPoint point)
{
    if (LOWORD(GetSelectionType()) != SEL_EMPTY) {
        // The click comes in client coordinates and the menu needs screen ones; a copy is
        // converted, so the base below still gets the client point.
        CPoint screen = point;
        ClientToScreen(&screen);
        TrackContextMenu(screen);
    }
    CRichEditCtrl::OnRButtonDown(nFlags, point);
}

void CArticleEdit::OnContextMenu(CWnd*, CPoint point)
{
    // WM_CONTEXTMENU already carries screen coordinates, so the point goes on unconverted.
    if (LOWORD(GetSelectionType()) != SEL_EMPTY)
        TrackContextMenu(point);
}

void CArticleEdit::TrackContextMenu(CPoint screen)
{
    // The old menu goes before the new one is made: one at a time.
    m_pContextMenu.reset();
    m_pContextMenu = std::make_unique<CMenu>();
    m_pContextMenu->CreatePopupMenu();
    m_pContextMenu->AppendMenu(MF_STRING, ID_COPY_SELECTION, "Занести выделенное в Clipboard"_w1251);
    m_pContextMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, screen.x, screen.y, this);
}

void CArticleEdit::OnCopySelection()
{
    SendMessage(WM_COPY);
}
