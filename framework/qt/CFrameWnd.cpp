#include "framework/qt/CFrameWnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusTipEvent>
#include <QToolBar>

#include "framework/qt/ActionCmdUI.h"
#include "framework/qt/AfxWidget.h"
#include "framework/qt/CControlBar.h"
#include "framework/qt/CMenu.h"
#include "framework/qt/CView.h"
#include "framework/qt/CWinApp.h"
#include "framework/qt/QtText.h"
#include "framework/ResourceTables.h"
#include "framework/qt/ResourceImages.h"
#include "framework/qt/XKeyboard.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

const AFX_MSGMAP* CFrameWnd::GetThisMessageMap()
{
    static constexpr AFX_MSGMAP_ENTRY kEntries[] = {
        afxmsg::Message<&CFrameWnd::OnCreate>(WM_CREATE),
    };
    static constexpr AFX_MSGMAP kMap{&CWnd::GetThisMessageMap, kEntries};
    return &kMap;
}

namespace {

UINT CommandOf(const QAction* pAction)
{
    return pAction->data().toUInt();
}

Qt::Key QtKeyOf(WORD vk)
{
    switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: break;
    }
    if (vk >= VK_F1 && vk < VK_F1 + 24)
        return static_cast<Qt::Key>(Qt::Key_F1 + (vk - VK_F1));
    // Letters and digits: Qt's key codes are their upper-case ASCII codes too.
    return static_cast<Qt::Key>(vk);
}

Qt::KeyboardModifiers QtModifiersOf(BYTE fVirt)
{
    Qt::KeyboardModifiers mods;
    if (fVirt & FCONTROL)
        mods |= Qt::ControlModifier;
    if (fVirt & FSHIFT)
        mods |= Qt::ShiftModifier;
    if (fVirt & FALT)
        mods |= Qt::AltModifier;
    return mods;
}

}  // namespace

void afx::UpdateActionEnabled(QAction* pAction, UINT nID, CCmdTarget* pTarget)
{
    CCmdUI ui(nID);
    ui.DoUpdate(pTarget);
    const bool enabled = !ui.m_bEnableChanged || ui.m_bEnabled;
    if (pAction->isEnabled() != enabled)
        pAction->setEnabled(enabled);
}

// The main window: status tips become the status bar's prompt.
class AfxFrameWidget : public AfxWidget<QMainWindow> {
public:
    using AfxWidget<QMainWindow>::AfxWidget;

protected:
    bool event(QEvent* pEvent) override
    {
        // Closing now would destroy the windows whose code waits for the menu to return:
        // the menu goes first, and the window closes after it.
        if (pEvent->type() == QEvent::Close && afx::IsTrackingPopupMenu()) {
            pEvent->ignore();
            if (QWidget* pPopup = QApplication::activePopupWidget())
                pPopup->close();
            afx::AfterPopupMenus([pWindow = QPointer<QWidget>(this)] {
                if (pWindow)
                    pWindow->close();
            });
            return true;
        }
        if (pEvent->type() == QEvent::StatusTip) {
            if (CWnd* pWnd = CWnd::FromHandle(this)) {
                const QString tip = static_cast<QStatusTipEvent*>(pEvent)->tip();
                // An item without a prompt leaves the pane empty while its menu is open;
                // the idle text comes back when nothing is highlighted.
                if (tip.isEmpty() && QApplication::activePopupWidget())
                    pWnd->AsFrameWnd()->ShowPrompt(CString());
                else
                    pWnd->AsFrameWnd()->SetMessageText(afx::FromQString(tip));
            }
            return true;
        }
        return AfxWidget<QMainWindow>::event(pEvent);
    }
};

// Sees every key and click of the application before the widget it is meant for.
class AfxFrameFilter : public QObject {
public:
    explicit AfxFrameFilter(CFrameWnd* pFrame) : m_pFrame(pFrame) {}

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        switch (pEvent->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            return m_pFrame->HandleAcceleratorKey(pWatched, pEvent);
        case QEvent::MouseButtonPress:
            if (auto* pWidget = qobject_cast<QWidget*>(pWatched))
                m_pFrame->ActivateViewOfWidget(pWidget);
            return false;
        default:
            return false;
        }
    }

private:
    CFrameWnd* m_pFrame;
};

CFrameWnd::CFrameWnd()
{
    m_bAutoDelete = true;
}

CFrameWnd::~CFrameWnd()
{
    if (m_pFilter)
        qApp->removeEventFilter(m_pFilter.get());
    if (AfxGetMainWnd() == this)
        AfxSetMainWnd(nullptr);
    if (CWinApp* pApp = AfxGetApp(); pApp && pApp->m_pMainWnd == this)
        pApp->m_pMainWnd = nullptr;
}

QWidget* CFrameWnd::CreateWidget(const CREATESTRUCT&, QWidget* pParent)
{
    auto* pWindow = new AfxFrameWidget(pParent);
    pWindow->setAttribute(Qt::WA_DeleteOnClose);
    return pWindow;
}

QMainWindow* CFrameWnd::GetMainWindow() const
{
    return static_cast<QMainWindow*>(GetSafeHwnd());
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDResource = nIDResource;
    m_pCreateContext = pContext;
    const CString docString = AfxLoadString(nIDResource);
    const int nl = docString.Find('\n');
    const CString title = nl < 0 ? docString : docString.Left(nl);
    const BOOL ok = Create(nullptr, title.GetString(), dwDefaultStyle, CRect(0, 0, 640, 480), pParentWnd, 0, pContext);
    m_pCreateContext = nullptr;
    return ok;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    BuildMenu();
    const QIcon icon = afx::LoadIcon(m_nIDResource);
    if (!icon.isNull())
        GetSafeHwnd()->setWindowIcon(icon);
    m_pFilter = std::make_unique<AfxFrameFilter>(this);
    qApp->installEventFilter(m_pFilter.get());
    if (!OnCreateClient(lpcs, static_cast<CCreateContext*>(lpcs->lpCreateParams)))
        return -1;
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return TRUE;
    auto* pView = dynamic_cast<CWnd*>(pContext->m_pNewViewClass->CreateObject());
    if (!pView)
        return FALSE;
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), this, AFX_IDW_PANE_FIRST,
                       pContext)) {
        delete pView;
        return FALSE;
    }
    SetClientWindow(pView->GetSafeHwnd());
    return TRUE;
}

void CFrameWnd::PostNcDestroy()
{
    m_pActiveView = nullptr;
    CWnd::PostNcDestroy();
}

void CFrameWnd::SetClientWindow(QWidget* pWidget)
{
    GetMainWindow()->setCentralWidget(pWidget);
}

void CFrameWnd::BuildMenu()
{
    const MenuResource* pMenu = AfxFindMenu(m_nIDResource);
    if (!pMenu)
        return;
    QMenuBar* pBar = GetMainWindow()->menuBar();
    auto makeAction = [this](const MenuItemResource& item, QObject* pParent) {
        auto* pAction = new QAction(afx::ToQString(CString(item.text)), pParent);
        pAction->setData(item.nID);
        pAction->setStatusTip(afx::ToQString(GetPrompt(item.nID)));
        QObject::connect(pAction, &QAction::triggered, pAction, [this, pAction] { ExecuteCommand(CommandOf(pAction)); });
        return pAction;
    };
    for (const MenuItemResource& top : pMenu->bar) {
        if (top.kind != MenuItemResource::popup) {
            // A command item in the bar itself: never greyed; ExecuteCommand still asks.
            pBar->addAction(makeAction(top, pBar));
            continue;
        }
        QMenu* pPopup = pBar->addMenu(afx::ToQString(CString(top.text)));
        for (const MenuItemResource& item : top.items) {
            if (item.kind == MenuItemResource::separator)
                pPopup->addSeparator();
            else
                pPopup->addAction(makeAction(item, pPopup));
        }
        QObject::connect(pPopup, &QMenu::aboutToShow, pPopup, [this, pPopup] {
            for (QAction* pAction : pPopup->actions()) {
                if (!pAction->isSeparator())
                    afx::UpdateActionEnabled(pAction, CommandOf(pAction), this);
            }
        });
        QObject::connect(pPopup, &QMenu::aboutToHide, pPopup, [this] { SetMessageText(CString()); });
    }
}

CString CFrameWnd::GetPrompt(UINT nID)
{
    const CString text = AfxLoadString(nID);
    const int nl = text.Find('\n');
    return nl < 0 ? text : text.Left(nl);
}

void CFrameWnd::SetActiveView(CView* pViewNew)
{
    CView* pViewOld = m_pActiveView;
    if (pViewNew == pViewOld)
        return;
    m_pActiveView = pViewNew;
    if (pViewOld)
        pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
    if (pViewNew) {
        pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
        // Keyboard input goes to the active pane, as its window's child does on a click.
        QWidget* pWidget = pViewNew->GetSafeHwnd();
        if (pWidget && !pWidget->isAncestorOf(QApplication::focusWidget())) {
            QWidget* pTarget = pWidget;
            for (QWidget* pChild : pWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (pChild->focusPolicy() != Qt::NoFocus && pChild->isVisible()) {
                    pTarget = pChild;
                    break;
                }
            }
            pTarget->setFocus(Qt::OtherFocusReason);
        }
    }
}

CDocument* CFrameWnd::GetActiveDocument() const
{
    return m_pActiveView ? m_pActiveView->GetDocument() : nullptr;
}

void CFrameWnd::OnUpdateFrameTitle()
{
    const CString docString = AfxLoadString(m_nIDResource);
    const int nl = docString.Find('\n');
    CString title = nl < 0 ? docString : docString.Left(nl);
    if (title.IsEmpty())
        title = AfxLoadString(AFX_IDS_APP_TITLE);
    if (CDocument* pDoc = GetActiveDocument())
        title = pDoc->GetTitle() + " - " + title;
    SetWindowText(title);
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    if (!m_pActiveView) {
        // The pane numbered AFX_IDW_PANE_FIRST, else the first view of the frame.
        CView* pFirst = nullptr;
        for (CDocView* pDocView : pDoc->GetViews()) {
            auto* pView = dynamic_cast<CView*>(pDocView);
            if (!pView || pView->GetParentFrame() != this)
                continue;
            if (pView->GetDlgCtrlID() == AFX_IDW_PANE_FIRST) {
                pFirst = pView;
                break;
            }
            if (!pFirst)
                pFirst = pView;
        }
        SetActiveView(pFirst);
    }
    pDoc->SendInitialUpdate();
    OnUpdateFrameTitle();
    if (bMakeVisible)
        ActivateFrame();
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    QWidget* pWidget = GetSafeHwnd();
    if (!pWidget)
        return;
    if (nCmdShow == SW_HIDE) {
        pWidget->hide();
        return;
    }
    pWidget->show();
    pWidget->raise();
    pWidget->activateWindow();
    if (m_pActiveView)
        SetActiveView(m_pActiveView);
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    Qt::DockWidgetAreas areas;
    if (dwDockStyle & CBRS_ALIGN_TOP)
        areas |= Qt::TopDockWidgetArea;
    if (dwDockStyle & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomDockWidgetArea;
    if (dwDockStyle & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftDockWidgetArea;
    if (dwDockStyle & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightDockWidgetArea;
    GetMainWindow()->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    GetSafeHwnd()->setProperty("afxDockAreas", static_cast<int>(areas));
}

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    m_controlBars.push_back(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    std::erase(m_controlBars, pBar);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, UINT nCode, void* pExtra)
{
    if (m_pActiveView && m_pActiveView->OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    if (CWinApp* pApp = AfxGetApp(); pApp && pApp->OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    return FALSE;
}

bool CFrameWnd::IsCommandEnabled(UINT nID)
{
    CCmdUI ui(nID);
    ui.DoUpdate(this);
    return !ui.m_bEnableChanged || ui.m_bEnabled;
}

bool CFrameWnd::ExecuteCommand(UINT nID)
{
    if (!IsCommandEnabled(nID))
        return false;
    OnCmdMsg(nID, CN_COMMAND, nullptr);
    return true;
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    for (CControlBar* pBar : m_controlBars)
        pBar->OnUpdateCmdUI(this);
}

void CFrameWnd::SetMessageText(const CString& strText)
{
    ShowPrompt(strText.IsEmpty() ? AfxLoadString(AFX_IDS_IDLEMESSAGE) : strText);
}

void CFrameWnd::ShowPrompt(const CString& strText)
{
    for (CControlBar* pBar : m_controlBars) {
        if (auto* pStatus = dynamic_cast<CStatusBar*>(pBar); pStatus && pStatus->GetCount() > 0)
            pStatus->SetPaneText(0, strText);
    }
}

bool CFrameWnd::HandleAcceleratorKey(QObject* pTarget, QEvent* pEvent)
{
    // Keys of a modal dialog or an open menu are theirs.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    auto* pWidget = qobject_cast<QWidget*>(pTarget);
    QWidget* pWindow = GetSafeHwnd();
    if (!pWidget || !pWindow || pWidget->window() != pWindow)
        return false;

    auto* pKey = static_cast<QKeyEvent*>(pEvent);
    const Qt::KeyboardModifiers mods =
        pKey->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = pKey->key() == Qt::Key_Backtab ? Qt::Key_Tab : pKey->key();

    auto find = [&](int nKey) -> UINT {
        if (const AcceleratorResource* pTable = AfxFindAccelerators(m_nIDResource)) {
            for (const AcceleratorEntry& entry : pTable->entries) {
                if (QtKeyOf(entry.key) == nKey && QtModifiersOf(entry.fVirt) == mods)
                    return entry.cmd;
            }
        }
        return 0;
    };
    UINT nCmd = find(key);
    // With another layout active (Cyrillic), the same key reports another letter.
    if (!nCmd && (mods & (Qt::ControlModifier | Qt::AltModifier)) && pKey->nativeScanCode() != 0) {
        if (const int latin = AfxLatinKeyOfScanCode(pKey->nativeScanCode()); latin && latin != key)
            nCmd = find(latin);
    }
    // F1 asks for help, whether or not the table has it.
    if (!nCmd && key == Qt::Key_F1 && mods == Qt::NoModifier)
        nCmd = ID_HELP;
    if (!nCmd)
        return false;

    if (pEvent->type() == QEvent::ShortcutOverride) {
        // Claim the key so that no shortcut of the focused control takes it.
        pEvent->accept();
        return true;
    }
    ExecuteCommand(nCmd);
    return true;
}

void CFrameWnd::ActivateViewOfWidget(QWidget* pWidget)
{
    if (!GetSafeHwnd() || pWidget->window() != GetSafeHwnd())
        return;
    for (CWnd* pWnd = CWnd::FromWidget(pWidget); pWnd; pWnd = pWnd->GetParent()) {
        if (auto* pView = dynamic_cast<CView*>(pWnd)) {
            if (pView->GetParentFrame() == this)
                SetActiveView(pView);
            return;
        }
    }
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT, const CRect*)
{
    auto* pToolBar = dynamic_cast<CToolBar*>(pBar);
    if (!pToolBar || !pToolBar->GetSafeHwnd())
        return;
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    const DWORD style = pToolBar->GetStyle();
    if (style & CBRS_ALIGN_BOTTOM)
        area = Qt::BottomToolBarArea;
    else if (style & CBRS_ALIGN_LEFT)
        area = Qt::LeftToolBarArea;
    else if (style & CBRS_ALIGN_RIGHT)
        area = Qt::RightToolBarArea;
    GetMainWindow()->addToolBar(area, static_cast<QToolBar*>(pToolBar->GetSafeHwnd()));
}
