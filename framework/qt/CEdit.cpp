// SPDX-License-Identifier: MIT
#include "framework/qt/CEdit.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "framework/qt/AfxWidget.h"
#include "framework/qt/QtText.h"

// Provides an edit control on a QLineEdit or QPlainTextEdit, and the text conversion between
// CString and widgets. CreateWidget chooses the widget by ES_MULTILINE, and ApplyStyle sets frame,
// wrapping and read-only state on it once it exists. Text passes through GetWidgetText and
// SetWidgetText, which take any widget, so dialog buttons and labels use them too. For multi-line
// text they call two converters that translate line breaks and carry a lone carriage return
// through the editor as a visible symbol.
IMPLEMENT_DYNAMIC(CEdit, CWnd)

namespace {

// Stands in for a CR without LF, which QPlainTextEdit would take for a line break and so lose.
constexpr char16_t kCarriageReturnSymbol = 0x240D;

// Enter without ES_WANTRETURN is not the edit's: ignored, it reaches the dialog, which
// presses its default button. Ctrl+Enter puts a line break into the text.
class AfxMultiLineEdit : public AfxScrollWidget<QPlainTextEdit> {
public:
    using AfxScrollWidget<QPlainTextEdit>::AfxScrollWidget;

    // Set by CreateWidget from ES_WANTRETURN.
    bool m_bWantReturn = false;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override
    {
        if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
            // The Enter key of the keypad carries KeypadModifier; with it removed, Ctrl and that
            // key compare equal to ControlModifier alone. Ctrl+Shift+Enter does not, and goes to
            // the dialog unless returns are wanted.
            const Qt::KeyboardModifiers modifiers = pEvent->modifiers() & ~Qt::KeypadModifier;
            if (!m_bWantReturn && modifiers != Qt::ControlModifier) {
                pEvent->ignore();
                return;
            }
            // A plain line break (Qt would make Shift+Enter a U+2028 line separator).
            if (!isReadOnly())
                insertPlainText(QStringLiteral("\n"));
            // Accepted in a read-only edit too, where nothing is inserted, so the key does not go
            // on to press the default button.
            pEvent->accept();
            return;
        }
        AfxScrollWidget<QPlainTextEdit>::keyPressEvent(pEvent);
    }
};

}  // namespace

namespace afx {

// CR LF becomes one LF, a lone CR the symbol, and a lone LF stays: "a\r\nb\rc" turns into a, LF,
// b, U+240D, c.
QString MultiLineToQString(const CString& strText)
{
    const QString text = ToQString(strText);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                out += u'\n';
                // Steps over the LF that belongs to this CR, which would otherwise give a second
                // line break.
                ++i;
            } else {
                out += QChar(kCarriageReturnSymbol);
            }
        } else {
            out += ch;
        }
    }
    return out;
}

// The way back: the symbol becomes CR again, and each kind of break becomes lineBreak. Raw
// document text separates paragraphs with U+2029, so that is tested beside LF. With "\n" as
// lineBreak, text that came in with CR LF goes out with LF.
CString MultiLineFromQString(const QString& text, const char* lineBreak, codepage::Unmappable policy)
{
    const QString qBreak = QString::fromLatin1(lineBreak);
    QString plain;
    plain.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == u'\n' || ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
            plain += qBreak;
        else if (ch == QChar(kCarriageReturnSymbol))
            plain += u'\r';
        else
            plain += ch;
    }
    return FromQString(plain, policy);
}

}  // namespace afx

BOOL CEdit::Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

QWidget* CEdit::CreateWidget(const CREATESTRUCT& cs, QWidget* pParent)
{
    if (!(cs.style & ES_MULTILINE))
        return new AfxWidget<QLineEdit>(pParent);
    auto* pEdit = new AfxMultiLineEdit(pParent);
    pEdit->m_bWantReturn = (cs.style & ES_WANTRETURN) != 0;
    // Tab moves on to the next control, as in a dialog.
    pEdit->setTabChangesFocus(true);
    pEdit->document()->setDocumentMargin(1);
    return pEdit;
}

void CEdit::ApplyStyle(const CREATESTRUCT& cs)
{
    // Runs after the widget exists, since the casts below look at the window itself.
    CWnd::ApplyStyle(cs);
    const bool readOnly = (cs.style & ES_READONLY) != 0;
    if (auto* pLine = qobject_cast<QLineEdit*>(GetSafeHwnd())) {
        // A plain border and either extended edge style all lead to the same Qt frame.
        pLine->setFrame((cs.style & WS_BORDER) || (cs.dwExStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)));
        pLine->setReadOnly(readOnly);
    } else if (auto* pText = qobject_cast<QPlainTextEdit*>(GetSafeHwnd())) {
        // With ES_AUTOHSCROLL long lines run on and scroll sideways; without it they wrap at the
        // widget's width.
        pText->setLineWrapMode((cs.style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        pText->setReadOnly(readOnly);
    }
}

CString CEdit::GetWindowText() const
{
    return GetWidgetText(GetSafeHwnd(), codepage::Unmappable::Fail);
}

CString CEdit::GetWindowText(codepage::Unmappable policy) const
{
    return GetWidgetText(GetSafeHwnd(), policy);
}

void CEdit::SetWindowText(const CString& strText)
{
    SetWidgetText(GetSafeHwnd(), strText);
}

CString CEdit::GetWidgetText(const QWidget* pWidget, codepage::Unmappable policy)
{
    // No window reads as empty text, so a control that is not bound can still be asked.
    if (!pWidget)
        return CString();
    // The raw text: toPlainText() would turn no-break spaces into spaces. Line breaks come
    // back as LF, the line end of the program's files on this platform.
    if (const auto* pText = qobject_cast<const QPlainTextEdit*>(pWidget))
        return afx::MultiLineFromQString(pText->document()->toRawText(), "\n", policy);
    if (const auto* pLine = qobject_cast<const QLineEdit*>(pWidget))
        return afx::FromQString(pLine->text(), policy);
    if (const auto* pButton = qobject_cast<const QAbstractButton*>(pWidget))
        return afx::FromQString(pButton->text(), policy);
    if (const auto* pLabel = qobject_cast<const QLabel*>(pWidget))
        return afx::FromQString(pLabel->text(), policy);
    // Any other widget, such as a dialog, answers with its window title.
    return afx::FromQString(pWidget->windowTitle(), policy);
}

void CEdit::SetWidgetText(QWidget* pWidget, const CString& strText)
{
    if (!pWidget)
        return;
    // The branches match those of GetWidgetText, so a text is read back from where it was put.
    // setPlainText replaces the whole content and clears the undo history.
    if (auto* pText = qobject_cast<QPlainTextEdit*>(pWidget))
        pText->setPlainText(afx::MultiLineToQString(strText));
    else if (auto* pLine = qobject_cast<QLineEdit*>(pWidget))
        pLine->setText(afx::ToQString(strText));
    else if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
        pButton->setText(afx::ToQString(strText));
    else if (auto* pLabel = qobject_cast<QLabel*>(pWidget))
        pLabel->setText(afx::ToQString(strText));
    else
        pWidget->setWindowTitle(afx::ToQString(strText));
}
