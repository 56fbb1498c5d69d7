// SPDX-License-Identifier: MIT
#pragma once
// CListBox: a list of names (window class "LISTBOX"), drawn by a QListWidget.
//
// Names stand in the order in which they were added; the list does not sort. One name at a
// time can be selected, with a click or the arrow keys. With the style LBS_NOTIFY a
// double-click in the list sends the parent WM_COMMAND with (LBN_DBLCLK << 16) | the
// control's number, and so do Enter and the keypad's Enter on the current name, which they
// select first: the name is opened from the keyboard exactly as with the mouse (Windows'
// list box leaves Enter to the dialog). A click or another key only selects. Every name is
// its item's tooltip, so a name wider than the list can be read whole; with WS_HSCROLL the
// list scrolls sideways as far as its widest name needs. A screen reader finds the list and
// every name in it, each an item named by its text.

#include "framework/qt/CWnd.h"

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    CListBox() = default;

    using CWnd::Create;
    // Creates the list as a "LISTBOX" window.
    BOOL Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID);

    // The number of names; 0 without a window.
    [[nodiscard]] int GetCount() const;
    // Removes every name.
    void ResetContent();
    // Appends a name (Windows-1251) and answers its index. Qt never refuses a name, so
    // LB_ERRSPACE does not occur; a list box without a window answers LB_ERR.
    int AddString(const CString& strItem);
    // Inserts a name before the one at nIndex (-1: after the last) and answers its index;
    // LB_ERR for an index past the end, and without a window.
    int InsertString(int nIndex, const CString& strItem);
    // Removes the name at nIndex and answers how many are left; LB_ERR for an index out of
    // range, and without a window. The names after it move up by one.
    int DeleteString(int nIndex);
    // The index of the selected name, or LB_ERR (-1) when none is selected.
    [[nodiscard]] int GetCurSel() const;
    // Selects the name at nSelect (-1 clears the selection). Answers nSelect, or LB_ERR for
    // an index out of range and for -1.
    int SetCurSel(int nSelect);
    // Copies the name at nIndex, exactly as added, into rString and answers its length;
    // LB_ERR (rString unchanged) for an index out of range.
    int GetText(int nIndex, CString& rString) const;
    // The current name, where the keys work and the focus frame shows, which need not be
    // selected: its index, or LB_ERR when there is none. Setting it selects nothing; LB_ERR
    // for an index out of range.
    [[nodiscard]] int GetCaretIndex() const;
    int SetCaretIndex(int nIndex);

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override;

private:
    // A double-click in the list: the notification to the parent.
    void OnWidgetDoubleClick();

    friend class AfxListWidget;
};
