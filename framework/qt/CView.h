// SPDX-License-Identifier: MIT
#pragma once
// Views: windows attached to a document. CView is the plain view; CTreeView and CListView
// are views whose own window is a tree or a list control.
//
// A view attaches itself to the document of its creation context in OnCreate and detaches
// in its destructor. It becomes the frame's active view by a mouse click in it or in any of
// its children, and by ID_NEXT_PANE / ID_PREV_PANE (F6, Shift+F6), which activate the other
// pane of the splitter. Commands reach the active view first, then its document.
//
// Printing: OnFilePrint and OnFilePrintPreview are the framework's default printing, which
// a class's map may route ID_FILE_PRINT, ID_FILE_PRINT_DIRECT and ID_FILE_PRINT_PREVIEW to.
// A view that does not prepare printing (OnPreparePrinting returns FALSE, the default)
// cannot start a print job: the framework says "Could not start print job." and nothing is
// printed.

#include "framework/CDocument.h"
#include "framework/qt/CWnd.h"

struct CPrintInfo {
    BOOL m_bPreview = FALSE;
    BOOL m_bDirect = FALSE;
};

class CView : public CWnd, public CDocView {
    DECLARE_DYNAMIC(CView)
    DECLARE_MESSAGE_MAP()
public:
    CView();
    ~CView() override;

    [[nodiscard]] CDocument* GetDocument() const { return m_pDocument; }

    // The default initial update: OnUpdate with no sender and no hint.
    void OnInitialUpdate() override;
    // The default update: repaint the view.
    void OnUpdate(CDocView* pSender, LPARAM lHint, CObject* pHint) override;
    // Called by the frame when the view becomes active or stops being active.
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);

    // The view's own map, then its document's.
    BOOL OnCmdMsg(UINT nID, UINT nCode, void* pExtra) override;

    // Whether to go on printing; the default prepares nothing and gives FALSE.
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnNextPane();
    void OnPrevPane();

    CDocument* m_pDocument = nullptr;

private:
    void ActivateOtherPane(bool bPrevious);
};

// A view whose window is a tree control (never filled by the framework). The tree takes no
// focus, and a screen reader finds the view's child windows in it (ViewAccessible.h).
class CTreeView : public CView {
    DECLARE_DYNAMIC(CTreeView)
protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override;
};

// A view whose window is a list control (never filled by the framework); as CTreeView, it
// takes no focus and shows a screen reader its child windows.
class CListView : public CView {
    DECLARE_DYNAMIC(CListView)
protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override;
};
