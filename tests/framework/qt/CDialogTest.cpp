// SPDX-License-Identifier: MIT
#include "framework/qt/CDialog.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "framework/qt/CEdit.h"
#include "framework/qt/CWinApp.h"
#include "tests/support/ModalHelpers.h"
#include "tests/framework/qt/QtTestSupport.h"
#include "framework/qt/ResourceImages.h"
#include "tests/framework/qt/TestResources.h"
#include "tests/support/PrintTo.h"

namespace {

// The title dialog in small: the edit bound to a member, its text exchanged with another.
class CTitleTestDlg : public CDialog {
public:
    explicit CTitleTestDlg(UINT nIDTemplate = kTitleDialog, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}

    // The edit control's window object. It is bound to a window only while the dialog runs, and
    // its handle is null again once DoModal has returned.
    CEdit m_editTitle;
    // Set before the run to choose the text shown at open. After IDOK it holds the edited text;
    // after IDCANCEL it still holds what was set.
    CString m_strTitle;
    // While the dialog runs: the member is the dialog's edit.
    bool m_bBoundWhileRunning = false;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        // The same two calls serve both directions, with pDX carrying which one is under way:
        // member to control when the dialog opens, control to member when it is accepted.
        DDX_Control(pDX, kTitleEdit, m_editTitle);
        DDX_Text(pDX, kTitleEdit, m_strTitle);
    }
    BOOL OnInitDialog() override
    {
        // The base call has to come first, because it runs the exchange that attaches m_editTitle.
        // Before it, the check below would find the member without a window.
        const BOOL result = CDialog::OnInitDialog();
        // Comparing addresses shows that the lookup gives back the member itself and not some
        // other wrapper for the same control. The outcome is kept in a flag because the binding is
        // gone by the time the test can look.
        m_bBoundWhileRunning = GetDlgItem(kTitleEdit) == &m_editTitle && m_editTitle.GetSafeHwnd() != nullptr;
        return result;
    }
};

// Finds a button by its exact caption; the first match wins. A fatal ASSERT cannot be used in a
// function that returns a value, so a missing button is recorded with ADD_FAILURE and null is
// returned.
QPushButton* Button(QWidget* pDialog, const QString& text)
{
    for (QPushButton* pButton : pDialog->findChildren<QPushButton*>()) {
        if (pButton->text() == text)
            return pButton;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

class DialogTest : public ResourceFixture {
protected:
    void TearDown() override
    {
        // Modal windows still open are closed first, while what the base fixture set up is still
        // in place.
        CloseModalWindows();
        ResourceFixture::TearDown();
    }

    // Runs the dialog, answering it with `answer`; remembers what the edit showed at open.
    int Run(CDialog& dialog, const std::function<void(QDialog*)>& answer)
    {
        // The answer has to be in place before DoModal, which does not return until the dialog has
        // ended. The ASSERT inside leaves only this lambda, not the test.
        ModalAnswer modal(ModalAnswer::dialog, [&](QWidget* pWidget) {
            auto* pDialog = qobject_cast<QDialog*>(pWidget);
            ASSERT_NE(pDialog, nullptr);
            // Raw text keeps U+2029 between paragraphs and no-break spaces as they are, where
            // toPlainText would give LF and ordinary spaces. A dialog without a multi-line edit
            // leaves the remembered text untouched.
            if (auto* pEdit = pDialog->findChild<QPlainTextEdit*>())
                m_shownAtOpen = pEdit->document()->toRawText();
            answer(pDialog);
        });
        const int result = dialog.DoModal();
        // A result code alone does not show that the dialog ever appeared, so the run also has to
        // have reached the answer.
        EXPECT_TRUE(modal.answered());
        return result;
    }

    QString m_shownAtOpen;
};

TEST_F(DialogTest, ExchangesTheTitleBothWays)
{
    using Answer = std::function<void(QDialog*)>;
    auto edit = [](QDialog* pDialog) { return pDialog->findChild<QPlainTextEdit*>(); };
    // Selecting everything first makes the typed text replace the old title instead of joining it.
    // Only the pointer to the text is captured, so callers pass string literals.
    auto retype = [edit](const char* text) {
        return [edit, text](QDialog* pDialog) {
            edit(pDialog)->selectAll();
            TypeText(edit(pDialog), Q(text));
        };
    };
    struct Row {
        const char* name;
        Answer answer;
        int result;
        const char* title;  // UTF-8 of the Windows-1251 text expected afterwards
    };
    const Row rows[] = {
        {"OK takes the edited text",
         [=](QDialog* p) {
             retype("Новое название")(p);
             Button(p, Q("Ввести"))->click();
         },
         IDOK, "Новое название"},
        {"Enter presses the default button",
         [=](QDialog* p) {
             retype("Через Enter")(p);
             // The key goes to the edit, not to the dialog: the row passes only if the edit lets
             // Enter through to the default button.
             QTest::keyClick(edit(p), Qt::Key_Return);
         },
         IDOK, "Через Enter"},
        {"the keypad's Enter too",
         [=](QDialog* p) {
             retype("keypad")(p);
             // Qt reports the keypad's key as Key_Enter with a modifier, distinct from Key_Return,
             // so it needs its own row.
             QTest::keyClick(edit(p), Qt::Key_Enter, Qt::KeypadModifier);
         },
         IDOK, "keypad"},
        {"Ctrl+Enter puts a line break into the text",
         [=](QDialog* p) {
             retype("первая")(p);
             QTest::keyClick(edit(p), Qt::Key_Return, Qt::ControlModifier);
             TypeText(edit(p), Q("вторая"));
             // Still visible here means that Ctrl+Enter did not press the default button. The
             // plain Enter that follows is what ends the run.
             EXPECT_TRUE(p->isVisible());
             QTest::keyClick(edit(p), Qt::Key_Return);
         },
         IDOK, "первая\nвторая"},
        {"characters without a Windows-1251 form become references",
         [=](QDialog* p) {
             // U+2260 is 8800 and U+1F600 is 128512, each written in decimal. The emoji is two
             // UTF-16 units but must give one reference. The euro sign, ё and the no-break space
             // exist in Windows-1251 and stay characters.
             retype("a≠b 😀 €ё\u00A0")(p);
             Button(p, Q("Ввести"))->click();
         },
         IDOK, "a&#8800;b &#128512; €ё\u00A0"},
        {"Esc leaves the text as it was",
         [=](QDialog* p) {
             retype("thrown away")(p);
             QTest::keyClick(edit(p), Qt::Key_Escape);
         },
         IDCANCEL, "Старое"},
        {"the Cancel button leaves the text as it was",
         [=](QDialog* p) {
             retype("thrown away")(p);
             Button(p, Q("Отменить"))->click();
         },
         IDCANCEL, "Старое"},
        {"the close box leaves the text as it was",
         [=](QDialog* p) {
             retype("thrown away")(p);
             p->close();
         },
         IDCANCEL, "Старое"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTitleTestDlg dialog;
        dialog.m_strTitle = W("Старое");
        EXPECT_EQ(Run(dialog, row.answer), row.result);
        EXPECT_EQ(m_shownAtOpen, Q("Старое"));
        EXPECT_EQ(dialog.m_strTitle, W(row.title));
        EXPECT_TRUE(dialog.m_bBoundWhileRunning);
        // Both objects outlive the window and must have let go of it, while the title stays
        // readable in the member.
        EXPECT_EQ(dialog.m_editTitle.GetSafeHwnd(), nullptr);
        EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    }
}

TEST_F(DialogTest, OneObjectRunsManyTimesAndKeepsItsText)
{
    CTitleTestDlg dialog;
    dialog.m_strTitle = W("первый\r\nвторой\rконец");
    EXPECT_EQ(Run(dialog, [](QDialog* p) { Button(p, Q("Ввести"))->click(); }), IDOK);
    // A line break comes back as LF, a lone CR as it went in.
    EXPECT_EQ(m_shownAtOpen, Q("первый\u2029второй\u240Dконец"));
    EXPECT_EQ(dialog.m_strTitle, W("первый\nвторой\rконец"));

    // The second run starts from what the first one left, now with LF where CR LF was. It must
    // open looking just the same, so the text settles after one trip.
    EXPECT_EQ(Run(dialog,
                  [](QDialog* p) {
                      auto* pEdit = p->findChild<QPlainTextEdit*>();
                      // The dialog opens with the whole text selected; moving the caret to the end
                      // drops the selection, so the mark is appended and replaces nothing.
                      pEdit->moveCursor(QTextCursor::End);
                      TypeText(pEdit, Q("!"));
                      Button(p, Q("Ввести"))->click();
                  }),
              IDOK);
    EXPECT_EQ(m_shownAtOpen, Q("первый\u2029второй\u240Dконец"));
    EXPECT_EQ(dialog.m_strTitle, W("первый\nвторой\rконец!"));

    EXPECT_EQ(Run(dialog, [](QDialog* p) { QTest::keyClick(p, Qt::Key_Escape); }), IDCANCEL);
    EXPECT_EQ(dialog.m_strTitle, W("первый\nвторой\rконец!"));
}

TEST_F(DialogTest, BuildsTheTemplatesWindow)
{
    CWnd owner;
    CreateTopLevel(owner);
    CTitleTestDlg dialog(kTitleDialog, &owner);
    dialog.m_strTitle = "old";
    Run(dialog, [&](QDialog* p) {
        EXPECT_EQ(p->windowTitle(), Q("Название статьи"));
        EXPECT_EQ(p->parentWidget(), owner.GetSafeHwnd());
        EXPECT_TRUE(p->isModal());
        EXPECT_EQ(p->font().pointSize(), 11);
        EXPECT_TRUE(p->windowFlags() & Qt::WindowCloseButtonHint);
        QPushButton* pOk = Button(p, Q("Ввести"));
        QPushButton* pCancel = Button(p, Q("Отменить"));
        EXPECT_TRUE(pOk->isDefault());
        EXPECT_FALSE(pCancel->isDefault());
        auto* pLabel = p->findChild<QLabel*>();
        ASSERT_NE(pLabel, nullptr);
        EXPECT_EQ(pLabel->text(), Q("Введите новое название статьи:"));
        // Each control is found by its number, bound to a window object.
        ASSERT_NE(dialog.GetDlgItem(IDOK), nullptr);
        EXPECT_EQ(dialog.GetDlgItem(IDOK)->GetSafeHwnd(), pOk);
        EXPECT_EQ(dialog.GetDlgItem(IDOK)->GetWindowText(), W("Ввести"));
        EXPECT_EQ(dialog.GetDlgItem(IDCANCEL)->GetSafeHwnd(), pCancel);
        // The first tab stop, the edit, has the focus with its whole text selected.
        auto* pEdit = p->findChild<QPlainTextEdit*>();
        EXPECT_EQ(p->focusWidget(), pEdit);
        EXPECT_EQ(pEdit->textCursor().selectedText(), QString("old"));
        EXPECT_EQ(pEdit->lineWrapMode(), QPlainTextEdit::NoWrap);
        // Each answer has to end the dialog itself, or DoModal would keep running.
        pCancel->click();
    });
}

TEST_F(DialogTest, WithoutAParentTheMainWindowOwnsTheDialog)
{
    CWnd mainWnd;
    CreateTopLevel(mainWnd);
    CWinApp app;
    // The dialog below is given no parent, so the application object's main window is where it can
    // find its owner.
    app.m_pMainWnd = &mainWnd;
    CTitleTestDlg dialog;
    Run(dialog, [&](QDialog* p) {
        EXPECT_EQ(p->parentWidget(), mainWnd.GetSafeHwnd());
        p->reject();
    });
}

TEST_F(DialogTest, IconAndLabelWithoutPrefix)
{
    CDialog dialog(kAboutDialog);
    EXPECT_EQ(Run(dialog,
                  [](QDialog* p) {
                      QLabel* pIcon = nullptr;
                      QLabel* pText = nullptr;
                      // A label with a pixmap is the icon and one without is the text. The loop
                      // relies on one of each; with more, the last found would win.
                      for (QLabel* pLabel : p->findChildren<QLabel*>())
                          (pLabel->pixmap().isNull() ? pText : pIcon) = pLabel;
                      ASSERT_NE(pIcon, nullptr);
                      ASSERT_NE(pText, nullptr);
                      // The icon's own 32 x 32 image, at the icon's size.
                      EXPECT_EQ(pIcon->size(), QSize(32, 32));
                      // Both images are brought to one format, so that the comparison is about
                      // pixels and not about how each image is stored.
                      EXPECT_EQ(pIcon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                                afx::LoadIconPixmap(kTestIcon, 32).toImage().convertToFormat(QImage::Format_ARGB32));
                      // Two neighbouring pixels of different colours, white then red, would blend
                      // if the image had been scaled or smoothed.
                      EXPECT_EQ(pIcon->pixmap().toImage().pixel(0, 0), 0xFFFFFFFFU);
                      EXPECT_EQ(pIcon->pixmap().toImage().pixel(1, 0), 0xFFFF0000U);
                      // SS_NOPREFIX: the ampersand is shown, no mnemonic.
                      EXPECT_EQ(pText->text(), Q("Korvalent & Co версия 1.0"));
                      EXPECT_EQ(pText->buddy(), nullptr);
                      QTest::keyClick(p, Qt::Key_Return);
                  }),
              IDOK);
}

TEST_F(DialogTest, LabelMnemonicNamesTheNextControl)
{
    CDialog dialog(kMnemonicDialog);
    Run(dialog, [](QDialog* p) {
        auto* pLabel = p->findChild<QLabel*>();
        ASSERT_NE(pLabel, nullptr);
        // The ampersand stays in the label's text; with a buddy set, Qt shows it as an underlined
        // mnemonic that moves the focus to that buddy.
        EXPECT_EQ(pLabel->text(), Q("&Заголовок:"));
        EXPECT_EQ(pLabel->buddy(), p->findChild<QLineEdit*>());
        p->reject();
    });
}

TEST_F(DialogTest, SingleLineEditLeavesEnterToTheDefaultButton)
{
    // The exchange looks the edit up as kTitleEdit, so the same class works with this template
    // although its edit is a QLineEdit.
    CTitleTestDlg dialog(kLineDialog);
    dialog.m_strTitle = "line";
    EXPECT_EQ(Run(dialog,
                  [](QDialog* p) {
                      auto* pEdit = p->findChild<QLineEdit*>();
                      ASSERT_NE(pEdit, nullptr);
                      EXPECT_EQ(pEdit->text(), QString("line"));
                      // Moves the caret to the end without selecting, so that the typed characters
                      // follow "line".
                      pEdit->end(false);
                      TypeText(pEdit, Q(" ≠"));
                      QTest::keyClick(pEdit, Qt::Key_Return);
                  }),
              IDOK);
    EXPECT_EQ(dialog.m_strTitle, CString("line &#8800;"));
}

TEST_F(DialogTest, GeometryInDialogUnitsScalesWithTheFont)
{
    struct Measured {
        QSize client;
        QRect ok;
        QRect edit;
        int avgCharWidth = 0;
        int charHeight = 0;
    };
    // Sizes are read inside the answer, because the widgets exist only while the dialog runs; the
    // copy in m outlives them.
    auto measure = [this](UINT nIDTemplate) {
        Measured m;
        CTitleTestDlg dialog(nIDTemplate);
        Run(dialog, [&](QDialog* p) {
            const QFontMetrics metrics(p->font());
            // Average width of the 52 letters, rounded to the nearest pixel in whole numbers. An
            // advance of 390 gives 390 / 26 = 15, then (15 + 1) / 2 = 8 for an average of 7.5.
            m.avgCharWidth = (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
            m.charHeight = metrics.height();
            m.client = p->size();
            m.ok = Button(p, Q("Ввести"))->geometry();
            m.edit = p->findChild<QPlainTextEdit*>()->geometry();
            p->reject();
        });
        return m;
    };
    // Dialog units to pixels, rounded to nearest: horizontal units are quarters of the average
    // character width, vertical ones eighths of the character height. With a width of 7, 186 units
    // give (1302 + 2) / 4 = 326.
    auto px = [](int du, int units, int per) { return (du * units + per / 2) / per; };
    const Measured small = measure(kSmallTitleDialog);
    const Measured large = measure(kLargeTitleDialog);
    for (const Measured* m : {&small, &large}) {
        SCOPED_TRACE(m == &small ? "8 points" : "16 points");
        EXPECT_EQ(m->client, QSize(px(186, m->avgCharWidth, 4), px(58, m->charHeight, 8)));
        EXPECT_EQ(m->ok, QRect(px(36, m->avgCharWidth, 4), px(37, m->charHeight, 8), px(50, m->avgCharWidth, 4),
                               px(14, m->charHeight, 8)));
        EXPECT_EQ(m->edit.topLeft(), QPoint(px(7, m->avgCharWidth, 4), px(18, m->charHeight, 8)));
    }
    // The checks above would also pass if both templates came up in the same font; these show that
    // the font, and the layout with it, really grew.
    EXPECT_GT(large.avgCharWidth, small.avgCharWidth);
    EXPECT_GT(large.charHeight, small.charHeight);
    EXPECT_GT(large.client.width(), small.client.width());
    EXPECT_GT(large.ok.height(), small.ok.height());
}

TEST_F(DialogTest, UnknownTemplateGivesMinusOne)
{
    CDialog dialog(999);
    // Counts the modal windows it had to close. Zero shows that DoModal failed before any window
    // came up.
    NoModalGuard guard;
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(guard.closed(), 0);
}

}  // namespace
