// SPDX-License-Identifier: MIT
#pragma once
// CEdit: an edit control (window class "EDIT"). Single-line it is a QLineEdit; with
// ES_MULTILINE a QPlainTextEdit, which wraps long lines unless ES_AUTOHSCROLL is given. In a
// multi-line edit without ES_WANTRETURN, Enter is left to the dialog (it presses the
// dialog's default button) and Ctrl+Enter puts a line break into the text; with
// ES_WANTRETURN, Enter puts a line break. ES_READONLY makes it read-only.
//
// The text is Windows-1251. In a multi-line edit CR LF is a line break (a lone LF is taken
// as one too) and a lone CR is a character of its line, shown as the symbol for carriage
// return (U+240D); the text read back has LF line breaks.

#include "framework/CString.h"
#include "framework/qt/CWnd.h"
#include "framework/CodePage.h"

class QString;

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit() = default;

    using CWnd::Create;
    // Creates the control as an "EDIT" window.
    BOOL Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID);

    // The control's whole text. Characters without a Windows-1251 form become '?' here, or
    // follow the policy given.
    [[nodiscard]] CString GetWindowText() const override;
    [[nodiscard]] CString GetWindowText(codepage::Unmappable policy) const;
    void SetWindowText(const CString& strText) override;

    // The text of any control widget: an edit's text as above, a button's or a label's
    // text, else the window title. Empty for null. The framework's data exchange reads and
    // writes dialog controls through these, whatever object the control is bound to.
    [[nodiscard]] static CString GetWidgetText(const QWidget* pWidget, codepage::Unmappable policy);
    static void SetWidgetText(QWidget* pWidget, const CString& strText);

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override;
    void ApplyStyle(const CREATESTRUCT& cs) override;
};

namespace afx {

// Multi-line text between Windows-1251 and a Qt text control: CR LF and a lone LF become
// line breaks, a lone CR becomes U+240D.
QString MultiLineToQString(const CString& strText);
// And back: line breaks (LF, U+2029, U+2028) become lineBreak, U+240D a CR; other
// characters without a Windows-1251 form follow the policy.
CString MultiLineFromQString(const QString& text, const char* lineBreak, codepage::Unmappable policy);

}  // namespace afx
