// SPDX-License-Identifier: MIT
#pragma once
// CMenu: a popup menu built at run time, drawn by a QMenu.
//
// TrackPopupMenu shows the menu modally and returns when it closes; the chosen item's
// command reaches the owner window afterwards as WM_COMMAND. "&" before a letter marks its
// mnemonic ("&&" is an ampersand). The object owns its menu: the destructor destroys it.

#include <functional>

#include "framework/CString.h"
#include "framework/WinDefs.h"

class CWnd;
class QMenu;

class CMenu {
public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    ~CMenu();

    // Makes an empty popup menu; FALSE when this object already holds one.
    BOOL CreatePopupMenu();
    // Appends a string item with command nIDNewItem (MF_STRING) or a separator
    // (MF_SEPARATOR; nIDNewItem and the text are then unused). FALSE without a menu.
    BOOL AppendMenu(UINT nFlags, UINT nIDNewItem = 0, const CString& strNewItem = CString());
    // Shows the menu modally with its top-left corner at the screen point (x, y); returns
    // when it closes. A chosen item is then sent to pWnd as SendMessage(WM_COMMAND, id, 0);
    // dismissing the menu sends nothing. nFlags (TPM_LEFTALIGN | TPM_TOPALIGN |
    // TPM_LEFTBUTTON, all 0) and the exclusion rectangle are not used. TRUE when the menu
    // was shown; FALSE without a menu.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, const CRect* lpRect = nullptr);
    // Destroys the menu; FALSE when there was none.
    BOOL DestroyMenu();

    // The menu, or null.
    [[nodiscard]] QMenu* GetSafeHmenu() const { return m_pMenu; }

private:
    QMenu* m_pMenu = nullptr;
};

namespace afx {

// Whether a popup menu's modal loop runs. While it does, the windows whose code waits for
// the menu to return must not be destroyed.
[[nodiscard]] bool IsTrackingPopupMenu();
// Runs fn from the event loop once no popup menu is tracked any more (soon, when none is).
void AfterPopupMenus(std::function<void()> fn);

}  // namespace afx
