#pragma once
// The article text control: read-only, selectable, with a one-item context menu that copies
// the selection to the clipboard.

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
    void OnCopySelection();
};
