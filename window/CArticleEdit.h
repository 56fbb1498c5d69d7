// SPDX-License-Identifier: MIT
#pragma once
// The article text control: read-only, selectable, with a one-item context menu that copies
// the selection to the clipboard. The menu opens at a right-click, and from the keyboard
// (the Menu key, Shift+F10) at the caret; only while something is selected.

#include <memory>

#include "framework/qt/CMenu.h"
#include "framework/qt/CRichEditCtrl.h"

class CArticleEdit : public CRichEditCtrl {
public:
    CArticleEdit();
    ~CArticleEdit() override;

    // The popup built at the last right-click on a selection; replaced at the next one, so
    // at most one exists.
    std::unique_ptr<CMenu> m_pContextMenu;

    DECLARE_MESSAGE_MAP()
protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    // With a selection (wherever the click falls): the context menu, then the control's
    // own handling of the click.
    void OnRButtonDown(UINT nFlags, CPoint point);
    // The Menu key or Shift+F10: with a selection, the same menu at point, below the caret.
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnCopySelection();

private:
    // Builds the menu afresh (the old one goes first) and tracks it at the screen point.
    void TrackContextMenu(CPoint screen);
};
