// SPDX-License-Identifier: MIT
#include "framework/qt/CMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <vector>

#include "framework/qt/CWnd.h"
#include "framework/qt/QtText.h"

namespace {

int g_nTracking = 0;
std::vector<std::function<void()>> g_afterMenus;

void RunAfterMenus()
{
    std::vector<std::function<void()>> pending;
    pending.swap(g_afterMenus);
    for (std::function<void()>& fn : pending)
        QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

}  // namespace

bool afx::IsTrackingPopupMenu()
{
    return g_nTracking > 0;
}

void afx::AfterPopupMenus(std::function<void()> fn)
{
    g_afterMenus.push_back(std::move(fn));
    if (g_nTracking == 0)
        RunAfterMenus();
}

CMenu::~CMenu()
{
    DestroyMenu();
}

BOOL CMenu::CreatePopupMenu()
{
    if (m_pMenu)
        return FALSE;
    m_pMenu = new QMenu;
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT nIDNewItem, const CString& strNewItem)
{
    if (!m_pMenu)
        return FALSE;
    if (nFlags & MF_SEPARATOR) {
        m_pMenu->addSeparator();
    } else {
        QAction* pAction = m_pMenu->addAction(afx::ToQString(strNewItem));
        pAction->setData(nIDNewItem);
    }
    return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT, int x, int y, CWnd* pWnd, const CRect*)
{
    if (!m_pMenu)
        return FALSE;
    // The menu may be destroyed while it is open (its owner going away): keep a guard.
    const QPointer<QMenu> pMenu(m_pMenu);
    const QPointer<QWidget> pOwner(pWnd ? pWnd->GetSafeHwnd() : nullptr);
    ++g_nTracking;
    QAction* pChosen = pMenu->exec(QPoint(x, y));
    --g_nTracking;
    // What waited for the menu (a main window to close) comes after the callers return.
    if (g_nTracking == 0)
        RunAfterMenus();
    if (!pMenu || !pChosen)
        return TRUE;
    const UINT nID = pChosen->data().toUInt();
    // The command goes out after the menu has closed, as the last thing: its handler may
    // destroy this menu.
    if (pWnd && pOwner)
        pWnd->SendMessage(WM_COMMAND, nID, 0);
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_pMenu)
        return FALSE;
    QMenu* pMenu = m_pMenu;
    m_pMenu = nullptr;
    // Deleting a menu that is still open (from a handler it started) would pull it from
    // under its own event loop.
    if (pMenu->isVisible()) {
        pMenu->close();
        pMenu->deleteLater();
    } else {
        delete pMenu;
    }
    return TRUE;
}
