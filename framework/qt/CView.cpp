// SPDX-License-Identifier: MIT
#include "framework/qt/CView.h"

#include <QListWidget>
#include <QTreeWidget>

#include "framework/qt/AfxWidget.h"
#include "framework/qt/CFrameWnd.h"
#include "framework/qt/CSplitterWnd.h"
#include "framework/qt/ViewAccessible.h"
#include "framework/MessageBox.h"
#include "framework/ResourceTables.h"

// Ties a window to a document and passes updates and commands between them. OnCreate attaches the
// view to the document named in the creation context, and the destructor detaches it. Commands go
// through the view's own handling first and then to the document. The pane commands move the
// active view along the enclosing splitter. The tree and list views supply only the widget that
// frames a pane.
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CTreeView, CView)
IMPLEMENT_DYNAMIC(CListView, CView)

const AFX_MSGMAP* CView::GetThisMessageMap()
{
    static constexpr auto kEntries = afxmsg::Rows<CView>(
        afxmsg::Message<&CView::OnCreate>(WM_CREATE),
        afxmsg::Command<&CView::OnNextPane>(ID_NEXT_PANE),
        afxmsg::Command<&CView::OnPrevPane>(ID_PREV_PANE));
    static constexpr AFX_MSGMAP kMap{&CWnd::GetThisMessageMap, kEntries};
    return &kMap;
}

CView::CView()
{
    m_bAutoDelete = true;
}

CView::~CView()
{
    // The frame and the document both refer to this view, so both must let go of it before the
    // object is gone.
    if (CFrameWnd* pFrame = GetParentFrame(); pFrame && pFrame->GetActiveView() == this)
        pFrame->SetActiveView(nullptr);
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The context arrives as the creation parameter, which CSplitterWnd::CreateView passes on from
    // its caller. Without a context or a document the view is still created, and m_pDocument is
    // not set here.
    if (auto* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams); pContext && pContext->m_pCurrentDoc) {
        m_pDocument = pContext->m_pCurrentDoc;
        m_pDocument->AddView(this);
    }
    return 0;
}

void CView::OnInitialUpdate()
{
    // The null sender and zero hint name no particular change, so an override of OnUpdate must
    // take them as a call to show everything.
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CDocView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL, CView*, CView*)
{
}

BOOL CView::OnCmdMsg(UINT nID, UINT nCode, void* pExtra)
{
    // The order matters: a command handled by the view does not reach the document, so a view can
    // override what its document does.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra);
}

BOOL CView::OnPreparePrinting(CPrintInfo*)
{
    // Refuses by default; a derived view overrides this to prepare printing.
    return FALSE;
}

void CView::OnFilePrint()
{
    CPrintInfo info;
    // A view that does not prepare printing gets no print job. The framework has no printer
    // support at all, so one that does prepare it gets no further.
    OnPreparePrinting(&info);
    AfxMessageBox(AFX_IDP_FAILED_TO_START_PRINT, MB_ICONWARNING);
}

void CView::OnFilePrintPreview()
{
    // Preview takes the same path as printing and so ends in the same message.
    OnFilePrint();
}

void CView::OnNextPane()
{
    ActivateOtherPane(false);
}

void CView::OnPrevPane()
{
    ActivateOtherPane(true);
}

void CView::ActivateOtherPane(bool bPrevious)
{
    // Only the direct parent is looked at: a view nested deeper inside a pane, or outside a
    // splitter, ignores the command.
    auto* pSplitter = dynamic_cast<CSplitterWnd*>(GetParent());
    CFrameWnd* pFrame = GetParentFrame();
    if (!pSplitter || !pFrame)
        return;
    // A column still empty, or one holding a window that is not a CView, gives null here and the
    // active view stays. In a splitter with one column the next pane is this view itself.
    if (auto* pNext = dynamic_cast<CView*>(pSplitter->GetNextPane(this, bPrevious)))
        pFrame->SetActiveView(pNext);
}

namespace {

// The control that the framework never fills is only the pane's frame: the keyboard and a
// screen reader go to the child windows that cover it.
QWidget* AsPane(QWidget* pWidget)
{
    // Keeps both clicks and the Tab key from giving this widget the focus.
    pWidget->setFocusPolicy(Qt::NoFocus);
    afx::MakeAccessibleAsPane(pWidget);
    return pWidget;
}

}  // namespace

QWidget* CTreeView::CreateWidget(const CREATESTRUCT&, QWidget* pParent)
{
    auto* pTree = new AfxScrollWidget<QTreeWidget>(pParent);
    pTree->setHeaderHidden(true);
    return AsPane(pTree);
}

QWidget* CListView::CreateWidget(const CREATESTRUCT&, QWidget* pParent)
{
    return AsPane(new AfxScrollWidget<QListWidget>(pParent));
}
