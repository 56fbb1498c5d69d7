// SPDX-License-Identifier: MIT
#pragma once
// The accessible interface of a view whose own window is a tree or a list control that the
// framework never fills (CTreeView, CListView) while a child window of the view covers it:
// a pane whose children are the view's child windows, so that a screen reader walking the
// window finds the list box or the text in it. The tree or the list itself, with no items,
// would hide them: its children are its items and headers only.

class QWidget;

namespace afx {

// Makes Qt build the pane's interface for pWidget, the view's own window.
void MakeAccessibleAsPane(QWidget* pWidget);

}  // namespace afx
