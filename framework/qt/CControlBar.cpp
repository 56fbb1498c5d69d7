// SPDX-License-Identifier: MIT
#include "framework/qt/CControlBar.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>

#include "framework/ResourceTables.h"
#include "framework/qt/ActionCmdUI.h"
#include "framework/qt/AfxWidget.h"
#include "framework/qt/CFrameWnd.h"
#include "framework/qt/DockAreas.h"
#include "framework/qt/QtText.h"
#include "framework/qt/ResourceImages.h"
#include "framework/qt/WindowLanguage.h"
#include "framework/qt/XKeyboard.h"

// Puts a toolbar and a status bar into a frame's main window, fills them from the resource tables
// and keeps them current. CreateEx and Create build the Qt widget, hand it to the main window,
// remember the frame in m_pDockSite and register the bar with it. They have to succeed first,
// because LoadToolBar and SetIndicators work on that widget and frame. Afterwards OnUpdateCmdUI
// refreshes button states and lock texts, and a click goes to the frame's ExecuteCommand.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

CControlBar::~CControlBar()
{
    // Undoes the AddControlBar of CreateEx or Create. The pointer is set after creation has
    // succeeded, so a bar without a window skips this. The frame must still exist here.
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
}

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    // The cast gives null for a status bar or before creation, and the call then does nothing.
    if (auto* pToolBar = qobject_cast<QToolBar*>(GetSafeHwnd())) {
        pToolBar->setAllowedAreas(afx::ToolBarAreasOf(dwDockStyle));
    }
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*)
{
}

QWidget* CToolBar::CreateWidget(const CREATESTRUCT& cs, QWidget* pParent)
{
    auto* pToolBar = new AfxWidget<QToolBar>(pParent);
    pToolBar->setObjectName(QStringLiteral("toolbar%1").arg(cs.x));
    return pToolBar;
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, CRect, UINT nID)
{
    // A null parent or one that is not a frame fails before any widget is made, and m_pDockSite
    // stays null.
    CFrameWnd* pFrame = pParentWnd ? pParentWnd->AsFrameWnd() : nullptr;
    if (!pFrame || !Create(nullptr, nullptr, dwStyle, CRect(), pParentWnd, nID))
        return FALSE;
    auto* pToolBar = static_cast<QToolBar*>(GetSafeHwnd());
    // The user floats a bar by dragging it, so without the gripper setFloatable below gives no way
    // to do so.
    pToolBar->setMovable((dwStyle & CBRS_GRIPPER) != 0);
    pToolBar->setFloatable(true);
    // The bar stays where the user leaves it until the program ends; nothing shows it
    // again once its floating window is closed.
    pToolBar->toggleViewAction()->setVisible(false);
    // QMainWindow would otherwise offer its own right-click menu for showing and hiding bars.
    pFrame->GetMainWindow()->setContextMenuPolicy(Qt::PreventContextMenu);
    pFrame->GetMainWindow()->addToolBar(Qt::TopToolBarArea, pToolBar);
    // LoadToolBar copies this pointer into the buttons' click handlers, so CreateEx must run
    // before it.
    m_pDockSite = pFrame;
    pFrame->AddControlBar(this);
    return TRUE;
}

// Adds to the buttons already there, so it is meant to run once per bar, after CreateEx.
BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    const ToolBarResource* pRes = AfxFindToolBar(nIDResource);
    auto* pToolBar = static_cast<QToolBar*>(GetSafeHwnd());
    if (!pRes || !pToolBar)
        return FALSE;
    const std::vector<QIcon> images = afx::ToolBarImages(*pRes);
    pToolBar->setIconSize(QSize(pRes->buttonWidth, pRes->buttonHeight));
    // Qt's button for the buttons that do not fit has no name of its own.
    if (auto* pMore = pToolBar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button")))
        pMore->setAccessibleName(afx::ToQString(AfxWindowText(AfxMessage(AfxMsg::NameToolBarMoreButtons, {}))));
    // Counts pictures, not entries, since a separator has none: for button, separator, button the
    // images used are 0 and 1. A button beyond the last image gets an empty icon.
    std::size_t nImage = 0;
    const bool tooltips = (GetStyle() & CBRS_TOOLTIPS) != 0;
    const bool flyby = (GetStyle() & CBRS_FLYBY) != 0;
    for (const UINT nID : pRes->buttons) {
        if (nID == ID_SEPARATOR) {
            m_actions.push_back(pToolBar->addSeparator());
            continue;
        }
        QAction* pAction = pToolBar->addAction(nImage < images.size() ? images[nImage] : QIcon(), QString());
        ++nImage;
        // The command number travels with the action; OnUpdateCmdUI and GetButtonAction read it
        // back from here.
        pAction->setData(nID);
        const QString tip = afx::ToQString(AfxLoadStringField(nID, 1));
        const QString prompt = afx::ToQString(AfxLoadStringField(nID, 0));
        pAction->setToolTip(tooltips ? tip : QString());
        pAction->setText(tip);
        if (flyby)
            pAction->setStatusTip(prompt);
        // A screen reader names the button by its tooltip's text, and reads the prompt after.
        if (QWidget* pButton = pToolBar->widgetForAction(pAction))
            pButton->setAccessibleDescription(prompt);
        // The handler captures the frame by value and not the bar. The action is also the
        // connection's context, so the handler goes when the action does.
        CFrameWnd* pFrame = m_pDockSite;
        QObject::connect(pAction, &QAction::triggered, pAction, [pFrame, nID] { pFrame->ExecuteCommand(nID); });
        m_actions.push_back(pAction);
    }
    return TRUE;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget)
{
    // Separators are kept in the list too, but carry no command number, so they are passed over.
    for (QAction* pAction : m_actions) {
        if (!pAction->isSeparator())
            afx::UpdateActionEnabled(pAction, pAction->data().toUInt(), pTarget);
    }
}

// Gives the first match if a command has two buttons, and null if it has none.
QAction* CToolBar::GetButtonAction(UINT nID) const
{
    for (QAction* pAction : m_actions) {
        if (!pAction->isSeparator() && pAction->data().toUInt() == nID)
            return pAction;
    }
    return nullptr;
}

QWidget* CStatusBar::CreateWidget(const CREATESTRUCT&, QWidget* pParent)
{
    return new AfxWidget<QStatusBar>(pParent);
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    CFrameWnd* pFrame = pParentWnd ? pParentWnd->AsFrameWnd() : nullptr;
    if (!pFrame || !CWnd::Create(nullptr, nullptr, dwStyle, CRect(), pParentWnd, nID))
        return FALSE;
    auto* pStatus = static_cast<QStatusBar*>(GetSafeHwnd());
    pStatus->setSizeGripEnabled(true);
    pFrame->GetMainWindow()->setStatusBar(pStatus);
    m_pDockSite = pFrame;
    pFrame->AddControlBar(this);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    auto* pStatus = static_cast<QStatusBar*>(GetSafeHwnd());
    if (!pStatus)
        return FALSE;
    // The old labels go before new ones are made, so a second call replaces the panes. m_ids and
    // m_panes are refilled in step: index i means the same pane in both, which OnUpdateCmdUI
    // relies on.
    for (QLabel* pLabel : m_panes)
        delete pLabel;
    m_panes.clear();
    m_ids.assign(lpIDArray, lpIDArray + nIDCount);
    for (int i = 0; i < nIDCount; ++i) {
        auto* pLabel = new QLabel(pStatus);
        pLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (lpIDArray[i] == ID_SEPARATOR) {
            pLabel->setText(afx::ToQString(AfxLoadString(AFX_IDS_IDLEMESSAGE)));
            // The stretch factor 1 gives this pane the spare width. Indicators are added as
            // permanent widgets, which Qt keeps at the right and does not cover with temporary
            // messages.
            pStatus->addWidget(pLabel, 1);
        } else {
            // Wide enough for the indicator's text, which shows only while its lock is on.
            const QString text = afx::ToQString(AfxLoadString(lpIDArray[i]));
            pLabel->setMinimumWidth(pLabel->fontMetrics().horizontalAdvance(text) + 8);
            pLabel->setAlignment(Qt::AlignCenter);
            pStatus->addPermanentWidget(pLabel);
        }
        m_panes.push_back(pLabel);
    }
    // Indicator labels are still empty here; this shows the present lock state without waiting for
    // the next idle update.
    OnUpdateCmdUI(m_pDockSite);
    return TRUE;
}

void CStatusBar::SetPaneText(int nIndex, const CString& strText)
{
    // An index out of range is ignored. Text set on a lock indicator lasts until the next
    // OnUpdateCmdUI, which puts its own there.
    if (nIndex >= 0 && nIndex < GetCount())
        m_panes[static_cast<std::size_t>(nIndex)]->setText(afx::ToQString(strText));
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    // An index out of range reads like an empty pane.
    if (nIndex < 0 || nIndex >= GetCount())
        return CString();
    return afx::FromQString(m_panes[static_cast<std::size_t>(nIndex)]->text());
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd*)
{
    // One bit per lock: 1 caps, 2 num, 4 scroll. A value of 3 fills the caps and num panes and
    // empties the scroll pane.
    const unsigned locks = AfxGetKeyLockState();
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        unsigned bit = 0;
        switch (m_ids[i]) {
        case ID_INDICATOR_CAPS: bit = 1; break;
        case ID_INDICATOR_NUM: bit = 2; break;
        case ID_INDICATOR_SCRL: bit = 4; break;
        // This continues the for loop, so the message pane and other panes keep their text.
        default: continue;
        }
        const CString text = (locks & bit) ? AfxLoadString(m_ids[i]) : CString();
        // Idle updates come again and again, so the label is touched only when its text changes.
        if (afx::FromQString(m_panes[i]->text()) != text)
            m_panes[i]->setText(afx::ToQString(text));
    }
}
