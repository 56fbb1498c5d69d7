// SPDX-License-Identifier: MIT
#pragma once
// The accessible interface of TextView, as a screen reader finds it through Qt's
// accessibility (AT-SPI on Linux): a read-only, multi-line text with the widget's accessible
// name, and the Text interface over the view's lines. Each answer converts only the
// characters it gives, so a text of 50 MB is read piece by piece: by offset and range, by
// characters, words and lines (a sentence or a paragraph is a line here: each line of an
// article's text is a paragraph), with the caret, the selection and where each character is
// drawn. Offsets count characters as the view's positions do, each line break one; a lone
// CR is the symbol the view shows for it. The view tells the reader of every change of its
// text, caret and selection (TextView.cpp).
//
// The interface has no children: the view's viewport and scroll bars are its own parts.

namespace afx {

// Makes Qt build this interface for every TextView. The view calls it; calls after the
// first do nothing.
void InstallTextViewAccessible();

}  // namespace afx
