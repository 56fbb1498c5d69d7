// SPDX-License-Identifier: MIT
// The About box, run offscreen: built from IDD_ABOUTBOX, ended by "OK", Enter, Esc and the
// close box, and able to run again afterwards.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "window/CAboutDlg.h"
#include "framework/ResourceTables.h"
#include "res/ProgramResources.h"

namespace {

// The text must match exactly, including any mnemonic ampersand; nullptr when no button has it.
QPushButton* FindButton(QDialog* pDialog, const QString& text)
{
    for (QPushButton* pButton : pDialog->findChildren<QPushButton*>()) {
        if (pButton->text() == text)
            return pButton;
    }
    return nullptr;
}

// Runs the dialog and, once it shows, lets answer() look at it and end it.
int RunAnswered(CAboutDlg& dlg, const std::function<void(QDialog*)>& answer)
{
    QTimer timer;
    timer.setInterval(10);
    // DoModal blocks, so the answer has to come from a timer that fires inside the dialog's own
    // event loop. Ticks before the dialog is the active modal widget do nothing, and the next one
    // tries again.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopped before the answer runs, so that events handled during the answer cannot
            // start it a second time.
            timer.stop();
            answer(pDialog);
        }
    });
    timer.start();
    return dlg.DoModal();
}

class AboutDlgTest : public ::testing::Test {
protected:
    // The resources are set before each test builds its dialog and taken away after it, so no test
    // relies on what another left.
    void SetUp() override { AfxSetResources(&res::ProgramResources()); }
    void TearDown() override { AfxSetResources(nullptr); }
};

TEST_F(AboutDlgTest, ShowsTheTemplate)
{
    CAboutDlg dlg;
    QString title;
    QPushButton* pOk = nullptr;
    bool bOkIsDefault = false;
    QStringList labels;
    bool bHasIcon = false;
    // Everything is read from the widgets while the dialog is open and checked after DoModal
    // returns. pOk is then only compared with nullptr, never followed.
    const int result = RunAnswered(dlg, [&](QDialog* pDialog) {
        title = pDialog->windowTitle();
        pOk = FindButton(pDialog, "OK");
        bOkIsDefault = pOk && pOk->isDefault();
        for (QLabel* pLabel : pDialog->findChildren<QLabel*>()) {
            // A label with a pixmap counts as the icon; the texts of the others are collected.
            if (!pLabel->pixmap().isNull())
                bHasIcon = true;
            else
                labels << pLabel->text();
        }
        pDialog->reject();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(title, QString::fromUtf8("О программе"));
    EXPECT_NE(pOk, nullptr);
    EXPECT_TRUE(bOkIsDefault);
    // Comparing whole lists also fails the test when there is an extra text label, not just when
    // this one is missing.
    EXPECT_EQ(labels, QStringList{QString::fromUtf8("Korvalent версия 1.0")});
    EXPECT_TRUE(bHasIcon);
}

TEST_F(AboutDlgTest, EveryWayOutEndsItAndItRunsAgain)
{
    struct Row {
        const char* name;
        std::function<void(QDialog*)> answer;
        int expected;
    };
    // Each row pairs a way of ending the dialog with the result DoModal must return: Enter counts
    // as OK, while Esc and the close box both count as cancelling.
    const Row kRows[] = {
        {"the OK button", [](QDialog* p) { FindButton(p, "OK")->click(); }, IDOK},
        {"Enter", [](QDialog* p) { QTest::keyClick(p, Qt::Key_Return); }, IDOK},
        {"Esc", [](QDialog* p) { QTest::keyClick(p, Qt::Key_Escape); }, IDCANCEL},
        {"the close box", [](QDialog* p) { p->close(); }, IDCANCEL},
    };
    CAboutDlg dlg;  // one object for every run
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RunAnswered(dlg, row.answer), row.expected);
        // Each run must leave no window handle and no modal widget behind, or the next row would
        // start from a stale state.
        EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

}  // namespace
