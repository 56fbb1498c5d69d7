// SPDX-License-Identifier: MIT
#include "framework/qt/CFrameWnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusTipEvent>
#include <QToolBar>

#include "framework/ResourceTables.h"
#include "framework/qt/AcceleratorKeys.h"
#include "framework/qt/ActionCmdUI.h"
#include "framework/qt/AfxWidget.h"
#include "framework/qt/CControlBar.h"
#include "framework/qt/CDocTemplate.h"
#include "framework/qt/CMenu.h"
#include "framework/qt/CView.h"
#include "framework/qt/CWinApp.h"
#include "framework/qt/DockAreas.h"
#include "framework/qt/QtText.h"
#include "framework/qt/ResourceImages.h"

// Runs a main window on top of QMainWindow: it builds menus from resources, makes the client area
// and turns menu items, keys and clicks into commands and view changes. LoadFrame leads through
// Create to OnCreate, which needs the resource number already stored. An application-wide event
// filter then hands keys and mouse presses to the frame before the target widget gets them. Menu
// items and accelerator keys meet in ExecuteCommand, and OnCmdMsg starts from the active view, so
// the view set by SetActiveView decides who is asked first. The frame borrows its views and
// control bars as plain pointers.
IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

const AFX_MSGMAP* CFrameWnd::GetThisMessageMap()
{
    // Creation is the one message with a row here; other messages are looked up in CWnd's map
    // through the link in kMap.
    static constexpr auto kEntries = afxmsg::Rows<CFrameWnd>(
        afxmsg::Message<&CFrameWnd::OnCreate>(WM_CREATE));
    static constexpr AFX_MSGMAP kMap{&CWnd::GetThisMessageMap, kEntries};
    return &kMap;
}

namespace {

// Reads back the command number that BuildMenu stored as the action's data. An action without data
// gives 0.
UINT CommandOf(const QAction* pAction)
{
    return pAction->data().toUInt();
}

}  // namespace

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
            // An ignored close event leaves the window open, so WA_DeleteOnClose does not take
            // effect yet.
            pEvent->ignore();
            if (QWidget* pPopup = QApplication::activePopupWidget())
                pPopup->close();
            // The window may be gone by the time the callback runs; the QPointer is null then and
            // the second close is skipped.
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
            // Stopping here keeps the tip from QMainWindow, which would show it in its own way on
            // a Qt status bar.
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
    // Returning true swallows the event; false lets it go on to its widget. The mouse cases return
    // false, so a click still does its normal work after the view is activated.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        switch (pEvent->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            return m_pFrame->HandleAcceleratorKey(pWatched, pEvent);
        // The mouse ends F10's walk along the menu bar: what it then highlights in the bar is
        // not the keys'.
        case QEvent::MouseMove:
            m_pFrame->m_bMenuBarWalk = false;
            return false;
        case QEvent::MouseButtonPress:
            m_pFrame->m_bMenuBarWalk = false;
            if (auto* pWidget = qobject_cast<QWidget*>(pWatched))
                m_pFrame->ActivateViewOfWidget(pWidget);
            return false;
        default:
            return false;
        }
    }

private:
    // Not owned: the frame owns this filter, and its destructor takes the filter off the
    // application.
    CFrameWnd* m_pFrame;
};

CFrameWnd::CFrameWnd()
{
    m_bAutoDelete = true;
}

CFrameWnd::~CFrameWnd()
{
    // The filter is null when the frame was destroyed without ever reaching OnCreate.
    if (m_pFilter)
        qApp->removeEventFilter(m_pFilter.get());
}

QWidget* CFrameWnd::CreateWidget(const CREATESTRUCT&, QWidget* pParent)
{
    auto* pWindow = new AfxFrameWidget(pParent);
    // An accepted close deletes the Qt window, so pointers to it must not be kept past that.
    pWindow->setAttribute(Qt::WA_DeleteOnClose);
    return pWindow;
}

QMainWindow* CFrameWnd::GetMainWindow() const
{
    // The cast relies on CreateWidget having made a QMainWindow. Before creation the result is
    // null, so methods that use it directly need a created frame.
    return static_cast<QMainWindow*>(GetSafeHwnd());
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    // Must come before Create: OnCreate runs inside that call and picks the menu and icon by this
    // number.
    m_nIDResource = nIDResource;
    m_pCreateContext = pContext;
    const CString title = AfxLoadStringField(nIDResource, CDocTemplate::windowTitle);
    const BOOL ok = Create(nullptr, title.GetString(), dwDefaultStyle, CRect(0, 0, 640, 480), pParentWnd, 0, pContext);
    // The context belongs to the caller, so the pointer is dropped as soon as creation is over.
    m_pCreateContext = nullptr;
    return ok;
}

// The menu, icon and filter are in place before the client area is made. If that last step fails,
// -1 is returned with the filter still installed, and the destructor removes it.
int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    BuildMenu();
    const QIcon icon = afx::LoadIcon(m_nIDResource);
    if (!icon.isNull())
        GetSafeHwnd()->setWindowIcon(icon);
    m_pFilter = std::make_unique<AfxFrameFilter>(this);
    // Installed on the application, it sees events of other windows too, so the handlers it calls
    // check that the widget lies in this frame.
    qApp->installEventFilter(m_pFilter.get());
    if (!OnCreateClient(lpcs, static_cast<CCreateContext*>(lpcs->lpCreateParams)))
        return -1;
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // A frame without a view class is valid: creation succeeds with no client area.
    if (!pContext || !pContext->m_pNewViewClass)
        return TRUE;
    // The class is known only at run time; an object that is not a CWnd gives null here and makes
    // the creation fail.
    auto* pView = dynamic_cast<CWnd*>(pContext->m_pNewViewClass->CreateObject());
    if (!pView)
        return FALSE;
    // The view gets the pane number that InitialUpdateFrame looks for first.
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
    // The frame does not own the view; the pointer is cleared before the base class finishes the
    // destruction.
    m_pActiveView = nullptr;
    CWnd::PostNcDestroy();
}

void CFrameWnd::SetClientWindow(QWidget* pWidget)
{
    // QMainWindow takes ownership of the widget and deletes a different central widget set
    // earlier.
    GetMainWindow()->setCentralWidget(pWidget);
}

void CFrameWnd::BuildMenu()
{
    // Looked up before menuBar() is called, since that call creates a bar when there is none.
    const MenuResource* pMenu = AfxFindMenu(m_nIDResource);
    if (!pMenu)
        return;
    QMenuBar* pBar = GetMainWindow()->menuBar();
    auto makeAction = [this](const MenuItemResource& item, QObject* pParent) {
        auto* pAction = new QAction(afx::ToQString(CString(item.text)), pParent);
        pAction->setData(item.nID);
        pAction->setStatusTip(afx::ToQString(AfxLoadStringField(item.nID, 0)));
        // With the action as context object, the connection ends when the action is destroyed.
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
        // The enabling handlers are asked at each opening, so the items show the state of that
        // moment. Separators carry no command and are skipped.
        QObject::connect(pPopup, &QMenu::aboutToShow, pPopup, [this, pPopup] {
            for (QAction* pAction : pPopup->actions()) {
                if (!pAction->isSeparator())
                    afx::UpdateActionEnabled(pAction, CommandOf(pAction), this);
            }
        });
        QObject::connect(pPopup, &QMenu::aboutToHide, pPopup, [this] { SetMessageText(CString()); });
    }
}

// Accepts null, which just deactivates the old view. Setting the view that is already active
// returns at once, with no notification and no change of focus.
void CFrameWnd::SetActiveView(CView* pViewNew)
{
    CView* pViewOld = m_pActiveView;
    if (pViewNew == pViewOld)
        return;
    // Stored before either view is notified, so a handler that asks for the active view gets the
    // new one.
    m_pActiveView = pViewNew;
    if (pViewOld)
        pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
    if (pViewNew) {
        pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
        // Keyboard input goes to the active pane, as its window's child does on a click.
        QWidget* pWidget = pViewNew->GetSafeHwnd();
        // Focus already on a widget inside the view stays there, so a click into a child does not
        // lose its place.
        if (pWidget && !pWidget->isAncestorOf(QApplication::focusWidget())) {
            QWidget* pTarget = pWidget;
            // The first visible direct child that accepts focus gets it; without one, the view's
            // own widget does.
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
    CString title = AfxLoadStringField(m_nIDResource, CDocTemplate::windowTitle);
    // The application's title stands in when the resource has none. With window title "Editor" and
    // document "a.txt" the caption becomes "a.txt - Editor".
    if (title.IsEmpty())
        title = AfxLoadString(AFX_IDS_APP_TITLE);
    if (CDocument* pDoc = GetActiveDocument())
        title = pDoc->GetTitle() + " - " + title;
    SetWindowText(title);
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    // A view activated earlier, for instance by the client area's code, is kept.
    if (!m_pActiveView) {
        // The pane numbered AFX_IDW_PANE_FIRST, else the first view of the frame.
        CView* pFirst = nullptr;
        for (CDocView* pDocView : pDoc->GetViews()) {
            auto* pView = dynamic_cast<CView*>(pDocView);
            // A document can have views in several frames; those of other frames are passed over.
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
    // Sent after the activation, so views already find the active view set. The title follows,
    // since it is read through the active document.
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
    // SW_HIDE is the one value told apart; the default -1 and other values show the window.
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
    GetMainWindow()->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    // The permitted edges are kept as an int property on the Qt window, apart from the dock
    // options above.
    GetSafeHwnd()->setProperty("afxDockAreas", static_cast<int>(afx::ToolBarAreasOf(dwDockStyle)));
}

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    // Not owned: a bar must be taken out with RemoveControlBar before it dies, because idle
    // updates and prompts call through these pointers.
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
    // A new CCmdUI for each question, so the answer reflects the present state and is not cached.
    CCmdUI ui(nID);
    ui.DoUpdate(this);
    return ui.IsEnabled();
}

bool CFrameWnd::ExecuteCommand(UINT nID)
{
    if (!IsCommandEnabled(nID))
        return false;
    // The routing result is dropped: true means the command was enabled and offered, even if no
    // map held it.
    OnCmdMsg(nID, CN_COMMAND, nullptr);
    return true;
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    // The handlers run inside this loop over the vector, so they must not add or remove control
    // bars.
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
        // A status bar that has no panes yet is skipped, as there is no pane 0 to write to.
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
    // Qt delivers a key to the window object as well as to the widget; accepting widgets of this
    // frame alone keeps one key from acting twice.
    if (!pWidget || !pWindow || pWidget->window() != pWindow)
        return false;

    const auto& key = *static_cast<QKeyEvent*>(pEvent);
    if (key.key() == Qt::Key_F10 && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // F10 arrives as ShortcutOverride and then as KeyPress. Both are claimed, but the menu
        // opens on the press, so it opens once.
        if (pEvent->type() == QEvent::KeyPress)
            OpenFirstMenu();
        pEvent->accept();
        return true;
    }
    // A false result may also have ended the walk; the key then goes on to the accelerator table.
    if (m_bMenuBarWalk && WalkMenuBar(key)) {
        pEvent->accept();
        return true;
    }

    const UINT nCmd = afx::TranslateAccelerator(m_nIDResource, key);
    if (!nCmd)
        return false;

    if (pEvent->type() == QEvent::ShortcutOverride) {
        // Claim the key so that no shortcut of the focused control takes it.
        pEvent->accept();
        return true;
    }
    // The result is ignored on purpose of the table: a key whose command is disabled is still
    // consumed and does not reach the focused control.
    ExecuteCommand(nCmd);
    return true;
}

void CFrameWnd::OpenFirstMenu()
{
    QMenuBar* pBar = GetMainWindow()->menuBar();
    // Command items of the bar, which have no menu, are passed over along with hidden and disabled
    // ones. If nothing qualifies, no walk starts.
    for (QAction* pAction : pBar->actions()) {
        if (!pAction->menu() || !pAction->isVisible() || !pAction->isEnabled())
            continue;
        // Opening the menu asks the items' enabling handlers (aboutToShow) first.
        m_bMenuBarWalk = true;
        pBar->setActiveAction(pAction);
        for (QAction* pItem : pAction->menu()->actions()) {
            if (!pItem->isSeparator() && pItem->isVisible() && pItem->isEnabled()) {
                pAction->menu()->setActiveAction(pItem);
                break;
            }
        }
        return;
    }
}

// Called for both ShortcutOverride and KeyPress. The first only reports whether the key belongs to
// the walk; changes to the highlight and commands wait for the press.
bool CFrameWnd::WalkMenuBar(const QKeyEvent& key)
{
    // Qt's menus go along the bar with Left and Right; on a command item of the bar itself,
    // which opens no menu, the walk goes on here.
    QMenuBar* pBar = GetMainWindow()->menuBar();
    QAction* pCurrent = pBar->activeAction();
    if (!pCurrent || pCurrent->menu()) {
        // On an entry with a menu the walk stays on and Qt handles the key; with nothing
        // highlighted the walk is over.
        m_bMenuBarWalk = pCurrent != nullptr;
        return false;
    }
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const bool bPress = key.type() == QEvent::KeyPress;
    if (modifiers == Qt::NoModifier && (key.key() == Qt::Key_Left || key.key() == Qt::Key_Right)) {
        if (bPress) {
            const QList<QAction*> actions = pBar->actions();
            const qsizetype n = actions.size();
            // Left is a step of n - 1 modulo n, which avoids negative indexes. With 4 entries the
            // step is 3: from 0 it goes to 3, and from 3 to (3 + 3) % 4 = 2.
            const qsizetype step = key.key() == Qt::Key_Right ? 1 : n - 1;
            qsizetype i = actions.indexOf(pCurrent);
            // Hidden entries and separators are stepped over. If no other entry qualifies, the
            // loop comes round to the current one.
            do
                i = (i + step) % n;
            while (!actions[i]->isVisible() || actions[i]->isSeparator());
            pBar->setActiveAction(actions[i]);
        }
        return true;
    }
    if (modifiers == Qt::NoModifier && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)) {
        if (bPress) {
            // The walk and highlight are cleared before the command runs, because the command may
            // open a dialog or close the frame.
            m_bMenuBarWalk = false;
            pBar->setActiveAction(nullptr);
            ExecuteCommand(CommandOf(pCurrent));
        }
        return true;
    }
    // Esc, or any other key: the walk ends, and the key goes where it goes.
    if (bPress) {
        m_bMenuBarWalk = false;
        pBar->setActiveAction(nullptr);
    }
    // Esc is consumed here; other keys return false and may still match the accelerator table.
    return key.key() == Qt::Key_Escape;
}

void CFrameWnd::ActivateViewOfWidget(QWidget* pWidget)
{
    if (!GetSafeHwnd() || pWidget->window() != GetSafeHwnd())
        return;
    // Climbs from the clicked widget through the parent windows to the nearest view, so a click on
    // a view's child control activates that view.
    for (CWnd* pWnd = CWnd::FromWidget(pWidget); pWnd; pWnd = pWnd->GetParent()) {
        if (auto* pView = dynamic_cast<CView*>(pWnd)) {
            if (pView->GetParentFrame() == this)
                SetActiveView(pView);
            // The search ends at the nearest view even when it belongs to another frame.
            return;
        }
    }
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT, const CRect*)
{
    // Just toolbars are placed here; another kind of bar, or a toolbar without a window, is left
    // as it is.
    auto* pToolBar = dynamic_cast<CToolBar*>(pBar);
    if (!pToolBar || !pToolBar->GetSafeHwnd())
        return;
    // The edge comes from the bar's style, so the style must be set before docking.
    GetMainWindow()->addToolBar(afx::ToolBarAreaOf(pToolBar->GetStyle()),
                                static_cast<QToolBar*>(pToolBar->GetSafeHwnd()));
}
