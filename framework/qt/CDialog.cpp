// SPDX-License-Identifier: MIT
#include "framework/qt/CDialog.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "framework/qt/AfxWidget.h"
#include "framework/qt/CEdit.h"
#include "framework/qt/CWinApp.h"
#include "framework/qt/QtText.h"
#include "framework/ResourceTables.h"
#include "framework/qt/ResourceImages.h"

// Builds a modal dialog from a resource template and runs it. DoModal creates the QDialog, derives
// pixel sizes from the dialog font, has CreateControls make a CWnd and a widget for the template's
// entries, and calls OnInitDialog before it starts the event loop. Button clicks, Esc and the
// close box return as WM_COMMAND through the message map to OnOK or OnCancel, which finish in
// EndDialog; m_nResult and m_bEnded carry the outcome back to DoModal. UpdateData moves values
// between members and controls through DoDataExchange, and works on controls only while the dialog
// exists.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

const AFX_MSGMAP* CDialog::GetThisMessageMap()
{
    static constexpr auto kEntries = afxmsg::Rows<CDialog>(
        afxmsg::Command<&CDialog::OnOK>(IDOK),
        afxmsg::Command<&CDialog::OnCancel>(IDCANCEL));
    static constexpr AFX_MSGMAP kMap{&CWnd::GetThisMessageMap, kEntries};
    return &kMap;
}

namespace {

constexpr int kIconSize = 32;
// The low five bits of a static control's style are its type, a number and not flags, so they are
// masked out before the comparison with SS_ICON.
constexpr DWORD kStaticTypeMask = 0x1F;

// a * b / c, rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    // The product is taken in 64 bits so it cannot overflow. 7 * 6 / 4 is 10.5: (42 + 2) / 4 gives
    // 11, and for -42 (-42 - 2) / 4 gives -11. c must be positive; callers here pass 4 or 8.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// The template's face where it is installed, else the application font, at the
// template's point size.
QFont DialogFont(const DialogResource& dialog)
{
    QFont font = QApplication::font();
    // Without DS_SETFONT the template's face and size are both ignored. With it, the size applies
    // even when the face is not installed.
    if (!(dialog.style & DS_SETFONT))
        return font;
    const QString face = afx::ToQString(CString(dialog.fontName));
    if (!face.isEmpty() && QFontDatabase::families().contains(face, Qt::CaseInsensitive))
        font.setFamily(face);
    if (dialog.pointSize > 0)
        font.setPointSize(dialog.pointSize);
    return font;
}

// Escape and the close box go through reject(), which the dialog's map answers as
// IDCANCEL; OnCancel decides whether it closes.
class AfxDialogWidget : public AfxWidget<QDialog> {
public:
    AfxDialogWidget(QWidget* pParent, Qt::WindowFlags flags, CDialog* pDialog)
        : AfxWidget<QDialog>(pParent, flags), m_pDialog(pDialog)
    {
    }

    // Neither override calls QDialog's own version, which would close the dialog at once, past
    // OnOK and OnCancel. The real closing is done() in EndDialog, which does not come back through
    // these two.
    void accept() override { m_pDialog->SendMessage(WM_COMMAND, IDOK, 0); }
    void reject() override { m_pDialog->SendMessage(WM_COMMAND, IDCANCEL, 0); }

private:
    // Not owned: the CDialog destroys this widget at the end of DoModal.
    CDialog* m_pDialog;
};

// A push button or a static control of a dialog: its text is the widget's own.
class AfxDialogControl : public CWnd {
public:
    enum Kind { button, label, icon };
    explicit AfxDialogControl(Kind kind) : m_kind(kind) {}

    [[nodiscard]] CString GetWindowText() const override
    {
        return CEdit::GetWidgetText(GetSafeHwnd(), codepage::Unmappable::Fail);
    }
    void SetWindowText(const CString& strText) override { CEdit::SetWidgetText(GetSafeHwnd(), strText); }

protected:
    QWidget* CreateWidget(const CREATESTRUCT&, QWidget* pParent) override
    {
        // Labels and icons are both a QLabel; CreateControls gives it a text or a picture.
        if (m_kind == button)
            return new AfxWidget<QPushButton>(pParent);
        return new AfxWidget<QLabel>(pParent);
    }

private:
    Kind m_kind;
};

}  // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // DoDataExchange runs on every UpdateData, so an rControl bound by the first pass is left
    // alone by later ones.
    if (rControl.GetSafeHwnd())
        return;
    if (CWnd* pControl = pDX->m_pDlgWnd->GetDlgItem(nIDC))
        rControl.Attach(pControl->GetSafeHwnd(), pControl->GetDlgCtrlID());
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    // Without such a control the member keeps its value.
    CWnd* pControl = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    if (!pControl)
        return;
    // The text the user types ends up in an HTML page: what has no Windows-1251 form is
    // written as a character reference, so the page still shows it.
    if (pDX->m_bSaveAndValidate)
        value = CEdit::GetWidgetText(pControl->GetSafeHwnd(), codepage::Unmappable::NumericReference);
    else
        CEdit::SetWidgetText(pControl->GetSafeHwnd(), value);
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog() = default;

CDialog::BaseUnits CDialog::TemplateBaseUnits() const
{
    const DialogResource* pTemplate = AfxFindDialog(m_nIDTemplate);
    // Fonts can't be measured without an application object; the units are then zero, and
    // rectangles mapped with them collapse to zero.
    if (!pTemplate || !QCoreApplication::instance())
        return {};
    // As the dialog manager measures a font: the average width of the 52 Latin letters,
    // rounded, and the character height.
    const QFontMetrics metrics(DialogFont(*pTemplate));
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Rounds the average in whole numbers: 390 pixels for the 52 letters give 390 / 26 = 15, then
    // (15 + 1) / 2 = 8, which is 7.5 rounded up.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

void CDialog::MapDialogRect(CRect* pRect) const
{
    // A running dialog uses the units fixed at its start, so its later mappings agree with the
    // layout. Each edge is rounded by itself, so a width can come out a pixel off.
    const BaseUnits units = GetSafeHwnd() ? m_baseUnits : TemplateBaseUnits();
    pRect->left = MulDiv(pRect->left, units.x, 4);
    pRect->right = MulDiv(pRect->right, units.x, 4);
    pRect->top = MulDiv(pRect->top, units.y, 8);
    pRect->bottom = MulDiv(pRect->bottom, units.y, 8);
}

int CDialog::DoModal()
{
    const DialogResource* pTemplate = AfxFindDialog(m_nIDTemplate);
    if (!pTemplate || GetSafeHwnd() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;

    CWnd* pOwner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    QWidget* pOwnerWindow = pOwner && pOwner->GetSafeHwnd() ? pOwner->GetSafeHwnd()->window() : nullptr;
    // CustomizeWindowHint drops Qt's default title bar hints, so the window gets just those that
    // the template's style asks for below.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (pTemplate->style & WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (pTemplate->style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    auto* pDialog = new AfxDialogWidget(pOwnerWindow, flags, this);
    // The controls are created as children of this object, so its window has to be attached before
    // CreateControls.
    Attach(pDialog, 0);
    pDialog->setWindowTitle(afx::ToQString(CString(pTemplate->caption)));
    pDialog->setFont(DialogFont(*pTemplate));
    // Must precede the first MapDialogRect: with a window attached, that call reads m_baseUnits,
    // which would still be zero or left from an earlier run.
    m_baseUnits = TemplateBaseUnits();
    CRect client(0, 0, pTemplate->cx, pTemplate->cy);
    MapDialogRect(&client);
    // With units of 7 by 16, a template of 200 x 100 becomes 350 x 200 pixels.
    pDialog->setFixedSize(client.Width(), client.Height());

    // Reset for each run, and before OnInitDialog, which may already call EndDialog.
    m_nResult = IDCANCEL;
    m_bEnded = false;
    CreateControls();
    // FALSE means that OnInitDialog has placed the focus itself, so it is not moved here.
    if (OnInitDialog()) {
        // The controls in template order, whichever objects they are bound to now.
        for (QWidget* pWidget : pDialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // A widget without the property yields style 0 and is passed over.
            if (!(pWidget->property("afxStyle").toUInt() & WS_TABSTOP) || !pWidget->isEnabled())
                continue;
            pWidget->setFocus(Qt::TabFocusReason);
            if (auto* pLine = qobject_cast<QLineEdit*>(pWidget))
                pLine->selectAll();
            else if (auto* pText = qobject_cast<QPlainTextEdit*>(pWidget))
                pText->selectAll();
            break;
        }
    }
    // If OnInitDialog has ended the dialog, exec() would show it again and wait, so it is skipped.
    if (!m_bEnded && GetSafeHwnd())
        pDialog->exec();
    const int result = m_bEnded ? m_nResult : IDCANCEL;

    // The controls go with the dialog's widget; members bound to them are left without a
    // window.
    DestroyWindow();
    m_controls.clear();
    return result;
}

void CDialog::CreateControls()
{
    // Not tested for null, because DoModal has already found this template.
    const DialogResource* pTemplate = AfxFindDialog(m_nIDTemplate);
    QLabel* pPendingBuddy = nullptr;  // a label whose "&" names the next control
    for (const DialogControlResource& control : pTemplate->controls) {
        CRect rect(control.x, control.y, control.x + control.cx, control.y + control.cy);
        MapDialogRect(&rect);
        // The size is mapped by itself so that equal controls stay equal wherever they stand. With
        // 7 pixels per 4 units, x = 1 and cx = 50 map to edges 2 and 89, a width of 87, while cx
        // alone gives 88.
        rect.right = rect.left + MulDiv(control.cx, m_baseUnits.x, 4);
        rect.bottom = rect.top + MulDiv(control.cy, m_baseUnits.y, 8);
        const UINT nID = static_cast<UINT>(control.nID);
        std::unique_ptr<CWnd> pWnd;
        const char* pszClass = "STATIC";
        switch (control.kind) {
        case DialogControlResource::edit:
            pWnd = std::make_unique<CEdit>();
            pszClass = "EDIT";
            break;
        case DialogControlResource::button:
            pWnd = std::make_unique<AfxDialogControl>(AfxDialogControl::button);
            pszClass = "BUTTON";
            break;
        case DialogControlResource::label:
            pWnd = std::make_unique<AfxDialogControl>(AfxDialogControl::label);
            break;
        case DialogControlResource::icon:
            pWnd = std::make_unique<AfxDialogControl>(AfxDialogControl::icon);
            // An icon control takes the icon's own size.
            rect.right = rect.left + kIconSize;
            rect.bottom = rect.top + kIconSize;
            break;
        }
        // A control that can't be created is dropped and its object freed; the rest of the dialog
        // is still built.
        if (!pWnd->CreateEx(control.exStyle, pszClass, nullptr, control.style, rect, this, nID))
            continue;
        QWidget* pWidget = pWnd->GetSafeHwnd();
        // Without WS_TABSTOP the control is left out of the Tab order but still takes the focus by
        // mouse.
        if (!(control.style & WS_TABSTOP) && pWidget->focusPolicy() != Qt::NoFocus)
            pWidget->setFocusPolicy(Qt::ClickFocus);
        // Widgets that take no focus, such as further labels, are passed over, so the mnemonic
        // leads to the next control that can use it.
        if (pPendingBuddy && pWidget->focusPolicy() != Qt::NoFocus) {
            pPendingBuddy->setBuddy(pWidget);
            pPendingBuddy = nullptr;
        }

        if (auto* pButton = qobject_cast<QPushButton*>(pWidget)) {
            pButton->setText(afx::ToQString(CString(control.text)));
            pButton->setDefault((control.style & BS_DEFPUSHBUTTON) != 0);
            QObject::connect(pButton, &QPushButton::clicked, pButton, [this, nID] {
                // The low word carries the number and the high word stays zero, as for a click. A
                // control number of -1 is thus sent as 65535.
                SendMessage(WM_COMMAND, nID & 0xFFFF, 0);
            });
        } else if (auto* pLabel = qobject_cast<QLabel*>(pWidget)) {
            if (control.kind == DialogControlResource::icon || (control.style & kStaticTypeMask) == SS_ICON) {
                pLabel->setPixmap(afx::LoadIconPixmap(control.nIconID, kIconSize));
                // A screen reader names a picture by what it shows: the program's icon.
                pLabel->setAccessibleName(afx::ToQString(AfxLoadString(AFX_IDS_APP_TITLE)));
            } else {
                const QString text = afx::ToQString(CString(control.text));
                pLabel->setTextFormat(Qt::PlainText);
                pLabel->setText(text);
                pLabel->setWordWrap(true);
                pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                if (!(control.style & SS_NOPREFIX) && text.contains(u'&'))
                    pPendingBuddy = pLabel;
            }
        } else {
            CEdit::SetWidgetText(pWidget, CString(control.text));
        }
        // Keeps the objects in template order until DoModal clears them.
        m_controls.push_back(std::move(pWnd));
    }
    // Comes last, since it needs the final geometry and must see which labels already have a
    // buddy.
    NameControlsByTheirLabels();
}

void CDialog::NameControlsByTheirLabels()
{
    // A control that shows no text of its own, an edit, takes its name from the label that
    // stands nearest above it (overlapping it sideways) or to its left (overlapping it
    // vertically), as a reader of the dialog sees it: the label becomes its buddy, which is
    // how Qt's accessibility names a control.
    std::vector<QLabel*> labels;
    for (const std::unique_ptr<CWnd>& pWnd : m_controls) {
        auto* pLabel = qobject_cast<QLabel*>(pWnd->GetSafeHwnd());
        if (pLabel && pLabel->pixmap().isNull() && !pLabel->text().isEmpty())
            labels.push_back(pLabel);
    }
    for (const std::unique_ptr<CWnd>& pWnd : m_controls) {
        QWidget* pControl = pWnd->GetSafeHwnd();
        if (!qobject_cast<QLineEdit*>(pControl) && !qobject_cast<QPlainTextEdit*>(pControl))
            continue;
        // A buddy set through "&" or an explicit accessible name takes precedence over the search
        // by position.
        const bool bNamed = std::any_of(labels.begin(), labels.end(), [pControl](QLabel* p) { return p->buddy() == pControl; });
        if (bNamed || !pControl->accessibleName().isEmpty())
            continue;
        const QRect control = pControl->geometry();
        QLabel* pBest = nullptr;
        int best = 0;
        for (QLabel* pLabel : labels) {
            const QRect label = pLabel->geometry();
            const bool bAbove = label.bottom() <= control.top() && label.left() < control.right() &&
                                label.right() > control.left();
            const bool bLeft = label.right() <= control.left() && label.top() < control.bottom() &&
                               label.bottom() > control.top();
            if (!bAbove && !bLeft)
                continue;
            // The two cases exclude each other, so one gap is measured: a label whose bottom is 25
            // above an edit whose top is 30 is 5 away. On a tie the label earlier in the template
            // stays.
            const int distance = bAbove ? control.top() - label.bottom() : control.left() - label.right();
            if (!pBest || distance < best) {
                pBest = pLabel;
                best = distance;
            }
        }
        // A label that already belongs to another control keeps it.
        if (pBest && !pBest->buddy())
            pBest->setBuddy(pControl);
    }
}

void CDialog::EndDialog(int nResult)
{
    // Both are set before done(), which makes exec() return to DoModal, where they are read.
    // Called from OnInitDialog, they keep the loop from starting.
    m_nResult = nResult;
    m_bEnded = true;
    if (auto* pDialog = qobject_cast<QDialog*>(GetSafeHwnd()))
        pDialog->done(nResult);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    // This is also the first pass that binds DDX_Control members, so an override has to call this
    // version before it uses them.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

void CDialog::OnOK()
{
    // The values are fetched before closing, because DoModal destroys the controls before its
    // caller sees the result.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}
