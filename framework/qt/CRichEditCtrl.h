// SPDX-License-Identifier: MIT
#pragma once
// CRichEditCtrl: a multi-line, read-only text control (window class "RICHEDIT"), drawn by
// TextView (TextView.h), which keeps the text in its Windows-1251 bytes and lays out only
// the lines on the screen, so that a text of any size shows at once.
//
// Styles: the text is selectable (with the mouse and the keyboard) and never edited; long
// lines are never wrapped, they scroll sideways; WS_VSCROLL and WS_HSCROLL show the scroll
// bars as needed; WS_BORDER or a client edge draws a frame, otherwise there is none. The
// control shows no context menu of its own: a right button press reaches the message map as
// WM_RBUTTONDOWN, and the default handling of it leaves the selection as it is.
//
// The text is Windows-1251: CR LF (or LF) is a line break; a lone CR is a character of its
// line (shown as the symbol for carriage return, U+240D).

#include <cstddef>
#include <cstdint>

#include "framework/qt/CWnd.h"

using DWORD_PTR = std::uintptr_t;

// A source of text for StreamIn: the control calls pfnCallback(dwCookie, buffer, cb, &n)
// until it delivers no bytes (n == 0) or returns nonzero, which ends the stream and is kept
// in dwError.
struct EDITSTREAM {
    DWORD_PTR dwCookie;
    DWORD dwError;
    DWORD (*pfnCallback)(DWORD_PTR dwCookie, BYTE* pbBuff, LONG cb, LONG* pcb);
};

class CRichEditCtrl : public CWnd {
    DECLARE_DYNAMIC(CRichEditCtrl)
public:
    CRichEditCtrl() = default;

    using CWnd::Create;
    // Creates the control as a "RICHEDIT" window.
    BOOL Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID);

    // Reads the stream to its end and replaces the whole contents by its text (nFormat
    // SF_TEXT: Windows-1251 plain text). Bytes read before a callback failed are kept.
    // Answers the number of characters of the new contents, a line break counting one;
    // 0 without a window. nSizeHint, where the caller knows how many bytes the stream gives
    // (a file's length), lets the text's room be made once, so that a large text is neither
    // copied nor held twice while it grows; the stream may give more or fewer.
    LONG StreamIn(UINT nFormat, EDITSTREAM& es, std::size_t nSizeHint = 0);

    // SEL_EMPTY when nothing is selected, else SEL_TEXT.
    [[nodiscard]] WORD GetSelectionType() const;
    // Puts exactly the selected text on the clipboard, lines separated by "\n"; with
    // nothing selected the clipboard is left alone. The same as sending WM_COPY.
    void Copy();

    // The whole text: Windows-1251, line breaks as CR LF. Setting it replaces the whole
    // contents.
    [[nodiscard]] CString GetWindowText() const override;
    void SetWindowText(const CString& strText) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override;
    void ApplyStyle(const CREATESTRUCT& cs) override;
    // WM_COPY copies the selection.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DECLARE_MESSAGE_MAP()
};
