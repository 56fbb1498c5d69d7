#include "framework/qt/CRichEditCtrl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "framework/qt/AfxWidget.h"
#include "framework/qt/CEdit.h"
#include "framework/qt/QtText.h"

IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

const AFX_MSGMAP* CRichEditCtrl::GetThisMessageMap()
{
    static constexpr AFX_MSGMAP kMap{&CWnd::GetThisMessageMap, {}};
    return &kMap;
}

namespace {

QPlainTextEdit* TextOf(const CWnd* pWnd)
{
    return qobject_cast<QPlainTextEdit*>(pWnd->GetSafeHwnd());
}

}  // namespace

BOOL CRichEditCtrl::Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("RICHEDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

QWidget* CRichEditCtrl::CreateWidget(const CREATESTRUCT&, QWidget* pParent)
{
    return new AfxScrollWidget<QPlainTextEdit>(pParent);
}

void CRichEditCtrl::ApplyStyle(const CREATESTRUCT& cs)
{
    CWnd::ApplyStyle(cs);
    QPlainTextEdit* pText = TextOf(this);
    const bool wraps = (cs.style & ES_MULTILINE) && !(cs.style & ES_AUTOHSCROLL);
    pText->setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    if (cs.style & ES_READONLY) {
        pText->setReadOnly(true);
        pText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    // The right button is the message map's (WM_RBUTTONDOWN); Qt's own menu never shows,
    // and the event is not handed on to the parent's menu either.
    pText->setContextMenuPolicy(Qt::PreventContextMenu);
}

LONG CRichEditCtrl::StreamIn(UINT, EDITSTREAM& es)
{
    QPlainTextEdit* pText = TextOf(this);
    if (!pText)
        return 0;
    std::string bytes;
    BYTE buffer[4096];
    for (;;) {
        LONG nRead = 0;
        const DWORD status = es.pfnCallback(es.dwCookie, buffer, static_cast<LONG>(sizeof buffer), &nRead);
        if (status != 0) {
            es.dwError = status;
            break;
        }
        if (nRead <= 0)
            break;
        bytes.append(reinterpret_cast<const char*>(buffer),
                     static_cast<std::size_t>(std::min<LONG>(nRead, static_cast<LONG>(sizeof buffer))));
    }
    const QString text = afx::MultiLineToQString(CString(std::move(bytes)));
    pText->setPlainText(text);
    return static_cast<LONG>(text.size());
}

WORD CRichEditCtrl::GetSelectionType() const
{
    const QPlainTextEdit* pText = TextOf(this);
    return pText && pText->textCursor().hasSelection() ? SEL_TEXT : SEL_EMPTY;
}

void CRichEditCtrl::Copy()
{
    const QPlainTextEdit* pText = TextOf(this);
    if (!pText || !pText->textCursor().hasSelection())
        return;
    // The selection's own characters: QTextCursor marks line breaks with U+2029, and Qt's
    // own copy would also turn no-break spaces into spaces.
    QString text;
    for (const QChar ch : pText->textCursor().selectedText()) {
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
            text += u'\n';
        else if (ch == QChar(0x240D))
            text += u'\r';
        else
            text += ch;
    }
    QGuiApplication::clipboard()->setText(text);
}

LRESULT CRichEditCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPY) {
        Copy();
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

CString CRichEditCtrl::GetWindowText() const
{
    // The raw text: toPlainText() would turn no-break spaces into spaces.
    const QPlainTextEdit* pText = TextOf(this);
    return pText ? afx::MultiLineFromQString(pText->document()->toRawText(), "\r\n", codepage::Unmappable::Fail)
                 : CString();
}

void CRichEditCtrl::SetWindowText(const CString& strText)
{
    if (QPlainTextEdit* pText = TextOf(this))
        pText->setPlainText(afx::MultiLineToQString(strText));
}
