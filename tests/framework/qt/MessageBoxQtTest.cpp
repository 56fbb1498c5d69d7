// SPDX-License-Identifier: MIT
#include "framework/qt/MessageBoxQt.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/ModalHelpers.h"
#include "tests/framework/qt/QtTestSupport.h"
#include "framework/qt/CWinApp.h"
#include "framework/qt/QtText.h"
#include "framework/ResourceTables.h"
#include "tests/support/PrintTo.h"

namespace {

// Drives the Qt message box from the call that raises it to the answer it returns. A ModalAnswer
// callback inspects and dismisses the box while the raising call is still blocked. Show holds the
// common path: it copies the box's properties into a Shown before clicking OK, because the box
// need not outlive the call. SetUp keeps the handler it replaces and TearDown puts it back, so one
// test's handler does not reach the next.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = afx::InstallMessageBoxes(); }
    void TearDown() override
    {
        CloseModalWindows();
        AfxSetMessageBoxHandler(m_previous);
    }

    struct Shown {
        QString text;
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QWidget* pParent = nullptr;
        int nButtons = 0;
        Qt::TextFormat format = Qt::AutoText;
    };

    // Shows the message box and presses its OK button.
    Shown Show(const CString& text, const CString& caption, UINT nType, const CWnd* pOwner, int* pResult)
    {
        Shown shown;
        // Has to exist before the call below, which blocks until the box is closed. A failed
        // ASSERT inside the lambda leaves only the lambda, not Show.
        ModalAnswer ok(ModalAnswer::dialog, [&](QWidget* pWidget) {
            auto* pBox = qobject_cast<QMessageBox*>(pWidget);
            ASSERT_NE(pBox, nullptr);
            shown = {pBox->text(),         pBox->windowTitle(),           pBox->icon(),
                     pBox->parentWidget(), int(pBox->buttons().size()), pBox->textFormat()};
            ASSERT_NE(pBox->button(QMessageBox::Ok), nullptr);
            pBox->button(QMessageBox::Ok)->click();
        });
        *pResult = AfxShowMessageBox(text, caption, nType, pOwner);
        // EXPECT and not ASSERT, since a fatal assertion needs a function returning void and Show
        // returns a value.
        EXPECT_TRUE(ok.answered());
        return shown;
    }

    MessageBoxHandler m_previous;
};

TEST_F(MessageBoxTest, ShowsTextCaptionAndTheIconOfItsFlag)
{
    struct Row {
        const char* name;
        UINT nType;
        QMessageBox::Icon icon;
    };
    const Row rows[] = {
        {"no icon flag", MB_OK, QMessageBox::NoIcon},
        {"error", MB_OK | MB_ICONERROR, QMessageBox::Critical},
        {"warning", MB_OK | MB_ICONWARNING, QMessageBox::Warning},
        {"information", MB_OK | MB_ICONINFORMATION, QMessageBox::Information},
        {"question", MB_OK | MB_ICONQUESTION, QMessageBox::Question},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int result = 0;
        const Shown shown = Show(W("Ошибка LB_ERR <b>"), W("Корвалент"), row.nType, nullptr, &result);
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(shown.text, Q("Ошибка LB_ERR <b>"));
        // With plain text the bracketed letter stays visible as typed; under AutoText Qt could
        // take it for a tag.
        EXPECT_EQ(shown.format, Qt::PlainText);
        EXPECT_EQ(shown.caption, Q("Корвалент"));
        EXPECT_EQ(shown.icon, row.icon);
        EXPECT_EQ(shown.nButtons, 1);
    }
}

TEST_F(MessageBoxTest, ModalToTheOwnersWindowOrTheMainWindow)
{
    CWnd frame;
    CreateTopLevel(frame);
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &frame, 1));
    CWnd other;
    CreateTopLevel(other);

    int result = 0;
    // The owner is a child, yet the parent is its top-level window, frame.
    EXPECT_EQ(Show("Error", CString(), MB_OK, &child, &result).pParent, frame.GetSafeHwnd());
    // With neither an owner nor a main window the box has no parent.
    EXPECT_EQ(Show("Error", CString(), MB_OK, nullptr, &result).pParent, nullptr);

    // From here on there is a main window to fall back on. It serves only the call without an
    // owner; child still leads to frame.
    CWinApp app;
    app.m_pMainWnd = &other;
    EXPECT_EQ(Show("Error", CString(), MB_OK, nullptr, &result).pParent, other.GetSafeHwnd());
    EXPECT_EQ(Show("Error", CString(), MB_OK, &child, &result).pParent, frame.GetSafeHwnd());
}

TEST_F(MessageBoxTest, AWindowsMessageBoxGoesThroughTheHandler)
{
    CWnd frame;
    CreateTopLevel(frame);
    ModalAnswer ok(ModalAnswer::dialog, [&](QWidget* pWidget) {
        auto* pBox = qobject_cast<QMessageBox*>(pWidget);
        ASSERT_NE(pBox, nullptr);
        EXPECT_EQ(pBox->text(), QString("Error"));
        // No caption given: the application title.
        EXPECT_EQ(pBox->windowTitle(), afx::ToQString(AfxLoadString(AFX_IDS_APP_TITLE)));
        EXPECT_EQ(pBox->parentWidget(), frame.GetSafeHwnd());
        // Return presses the default button, which is how the call below comes to give IDOK.
        QTest::keyClick(pBox, Qt::Key_Return);
    });
    EXPECT_EQ(frame.MessageBox("Error"), IDOK);
    EXPECT_TRUE(ok.answered());
}

}  // namespace
