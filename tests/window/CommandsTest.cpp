// SPDX-License-Identifier: MIT
// The frame's commands as the menu, the toolbar and the status bar show them: the bar item
// "Как HTML", the About box, help, prompts and tooltips. (Which are enabled when is
// ContentsCommandsTest's.)

#include <QToolBar>

#include "tests/window/AppTestSupport.h"

namespace {

// Runs the frame's commands through menu actions, toolbar buttons and mouse moves, then checks
// what the fixture's seams recorded and what the window shows. SetUp starts the application with
// one article on disk but chooses no folder, so a test begins with nothing listed or selected, and
// the one that needs the article opens it itself. The button states are refreshed by idle
// processing, which the tests run by hand where a state matters.
class CommandsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_folder.Write("a.htm", Article("Alpha text"));
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so the tests may use
        // Frame() without a null check.
        ASSERT_TRUE(Start());
    }

    // A toolbar button as the program shows it after an idle update.
    [[nodiscard]] bool ButtonEnabled(UINT nID) const
    {
        // Without this call isEnabled() could still give the state from before the test's last
        // step.
        app->OnIdle(0);
        QAction* pButton = Frame()->m_wndToolBar.GetButtonAction(nID);
        EXPECT_NE(pButton, nullptr) << nID;
        // EXPECT_NE does not leave the function, so a missing button has to be caught again before
        // it is used.
        return pButton && pButton->isEnabled();
    }

    // TearDown closes the window before the fixture's members are destroyed, so the folder
    // outlives the application that reads it.
    TempDir m_folder;
};

TEST_F(CommandsTest, AsHtmlRunsOnlyWhileAnArticleIsSelected)
{
    QAction* pBarItem = MenuAction("Как HTML");
    ASSERT_NE(pBarItem, nullptr);
    // An item of the bar itself stays enabled without an article, so the trigger does reach the
    // program, and it is the command that must do nothing.
    pBarItem->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(opened.empty());

    OpenFromList(m_folder, "a.htm");
    pBarItem->trigger();
    QApplication::processEvents();
    // Exactly one path also proves that the first trigger left nothing behind.
    EXPECT_EQ(opened, std::vector<QString>({QString::fromStdString((m_folder / "a.htm").string())}));

    // The toolbar's button does the same.
    ASSERT_TRUE(ButtonEnabled(ID_VIEW_AS_HTML));
    Frame()->m_wndToolBar.GetButtonAction(ID_VIEW_AS_HTML)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CommandsTest, TheAboutBoxRunsWhicheverPaneIsActive)
{
    struct Row {
        const char* name;
        bool bRightPane;
        const char* route;
    };
    const Row rows[] = {
        {"the command, left pane", false, "command"},
        {"the command, right pane", true, "command"},
        {"the menu item, right pane", true, "menu"},
        {"the toolbar button, right pane", true, "toolbar"},
        {"the toolbar button, left pane", false, "toolbar"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.bRightPane)
            ClickText();
        else
            Frame()->SetActiveView(Left());
        // The two views are different classes, so one branch is cast to CView* to give the
        // conditional a common type.
        ASSERT_EQ(Frame()->GetActiveView(), row.bRightPane ? static_cast<CView*>(Right()) : Left());
        app->OnIdle(0);

        QString title;
        // Set up before the command runs, because the modal dialog holds the call until this
        // callback, run from the event loop, rejects it.
        ModalAnswer close(ModalAnswer::dialog, [&](QWidget* pWidget) {
            title = pWidget->windowTitle();
            if (auto* pDialog = qobject_cast<QDialog*>(pWidget))
                pDialog->reject();
        });
        // As a std::string the route is compared by its text; two const char* would compare
        // addresses.
        const std::string route = row.route;
        if (route == "command") {
            EXPECT_TRUE(Frame()->ExecuteCommand(ID_APP_ABOUT));
        } else if (route == "menu") {
            ASSERT_NE(MenuAction("О программе"), nullptr);
            MenuAction("О программе")->trigger();
        } else {
            Frame()->m_wndToolBar.GetButtonAction(ID_APP_ABOUT)->trigger();
        }
        QApplication::processEvents();
        EXPECT_TRUE(close.answered());
        EXPECT_EQ(title, Q("О программе"));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(CommandsTest, HelpShowsTheHelpFileWhereItIsFound)
{
    TempDir withHelp;
    withHelp.Write("Korvalent.chm", "help");
    TempDir withoutHelp;
    struct Row {
        const char* name;
        std::string cwd;
        std::vector<QString> shown;
    };
    const Row rows[] = {
        {"in the current directory", withHelp.path().string(), {QString::fromStdString((withHelp / "Korvalent.chm").string())}},
        {"nowhere: nothing is said", withoutHelp.path().string(), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Lives for one row: the previous directory is back before the next row starts and before
        // the temporary folders go.
        CurrentDirectory cwd(row.cwd);
        helpShown.clear();
        ASSERT_NE(MenuAction("Инструкция"), nullptr);
        MenuAction("Инструкция")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(helpShown, row.shown);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(CommandsTest, TheStatusBarIsReadyAndTheButtonsHaveTheirTooltips)
{
    EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(0), CString("Ready"));
    struct Row {
        UINT nID;
        const char* tooltip;
    };
    const Row rows[] = {
        {ID_FILE_OPEN, "Выбрать папку"}, {ID_MODE_AUTO, "Автоматически"}, {ID_MODE_CORRECT, "Коррекция"},
        {ID_VIEW_AS_HTML, "HTML"},       {ID_APP_ABOUT, "О программе"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tooltip);
        QAction* pButton = Frame()->m_wndToolBar.GetButtonAction(row.nID);
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->toolTip(), Q(row.tooltip));
    }
    // The pointer over a button shows its prompt; away from the buttons the idle text again.
    QToolBar* pToolBar = Frame()->GetMainWindow()->findChild<QToolBar*>();
    ASSERT_NE(pToolBar, nullptr);
    // The pointer needs a widget to move over, and an action is none, so the toolbar is asked for
    // the button it made.
    QWidget* pButton = pToolBar->widgetForAction(Frame()->m_wndToolBar.GetButtonAction(ID_FILE_OPEN));
    ASSERT_NE(pButton, nullptr);
    // From inside the window, wherever an earlier test left the pointer.
    QTest::mouseMove(Text()->viewport(), QPoint(20, 20));
    QApplication::processEvents();
    QTest::mouseMove(pButton, pButton->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(U(Frame()->m_wndStatusBar.GetPaneText(0)), "Выбрать папку с номером журнала");
    QTest::mouseMove(Text()->viewport(), QPoint(20, 20));
    QApplication::processEvents();
    EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(0), CString("Ready"));

    // The five buttons, in their order, with separators between the groups.
    QStringList order;
    // Flattens the bar into one list, five tooltips and three bars making eight entries, so a
    // swapped button or a lost separator fails the comparison.
    for (QAction* pAction : Frame()->GetMainWindow()->findChild<QToolBar*>()->actions())
        order << (pAction->isSeparator() ? QString("|") : pAction->toolTip());
    EXPECT_EQ(order, QStringList({Q("Выбрать папку"), "|", Q("Автоматически"), Q("Коррекция"), "|", "HTML", "|",
                                  Q("О программе")}));
}

}  // namespace
