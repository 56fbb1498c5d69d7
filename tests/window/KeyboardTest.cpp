// SPDX-License-Identifier: MIT
// The whole job from the keyboard: after a folder is chosen the keys are in the list, Enter
// opens the current name as a double-click does, the Menu key and Shift+F10 open the text's
// menu at the caret, and F10 opens the menu bar's first menu, from which every command runs.

#include "tests/window/AppTestSupport.h"

namespace {

const QString kMenuItem = QString::fromUtf8("Занести выделенное в Clipboard");

class KeyboardTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_folder.Write("a.htm", Article("Alpha one", "Alpha two"));
        m_folder.Write("b.htm", Article("Beta text"));
        ASSERT_TRUE(Start());
        ChooseFolder(m_folder.path().string());
    }

    // The widget that has the keys now.
    [[nodiscard]] static QWidget* Focus()
    {
        QApplication::processEvents();
        return QApplication::focusWidget();
    }

    TempDir m_folder;
};

TEST_F(KeyboardTest, AfterAFolderIsChosenTheListHasTheKeysWithItsFirstNameCurrent)
{
    EXPECT_EQ(Focus(), List());
    EXPECT_EQ(Frame()->GetActiveView(), Left());
    EXPECT_EQ(Left()->m_wndList.GetCaretIndex(), 0);
    EXPECT_EQ(Left()->m_wndList.GetCurSel(), LB_ERR) << "current, not yet selected";

    // So also after the text pane had the keys.
    DoubleClickRow(1);
    Text()->setFocus();
    ASSERT_EQ(Focus(), Text());
    ChooseFolder(m_folder.path().string());
    EXPECT_EQ(Focus(), List());
    EXPECT_EQ(Left()->m_wndList.GetCaretIndex(), 0);
}

// The three ways open the same article with the same working path and flag.
TEST_F(KeyboardTest, EnterOpensTheCurrentNameAsADoubleClickDoes)
{
    struct Row {
        const char* name;
        std::function<void()> open;
    };
    const Row rows[] = {
        {"a double-click", [this] { DoubleClickRow(1); }},
        {"Down and Enter", [this] {
             Press(List(), Qt::Key_Down);
             Press(List(), Qt::Key_Return);
         }},
        {"Down and the keypad's Enter", [this] {
             Press(List(), Qt::Key_Down);
             Press(List(), Qt::Key_Enter, Qt::KeypadModifier);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChooseFolder(m_folder.path().string());
        ASSERT_FALSE(Left()->m_bFileSelected);
        row.open();
        EXPECT_EQ(Caption(), QString("b.htm - Korvalent"));
        EXPECT_EQ(Text()->toPlainText().left(9), QString("Beta text"));
        EXPECT_EQ(WorkingPath(), (m_folder / "b.htm").string());
        EXPECT_TRUE(Left()->m_bFileSelected);
        EXPECT_EQ(Left()->m_wndList.GetCurSel(), 1);
        EXPECT_TRUE(Frame()->IsCommandEnabled(ID_MODE_CORRECT));
        // Enter on the first name, current but not selected, opens it too.
        ChooseFolder(m_folder.path().string());
        Press(List(), Qt::Key_Return);
        EXPECT_EQ(Caption(), QString("a.htm - Korvalent"));
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(KeyboardTest, TheMenuKeyAndShiftF10OpenTheTextsMenuAtTheCaret)
{
    DoubleClickRow(0);
    Press(List(), Qt::Key_F6);
    ASSERT_EQ(Focus(), Text());
    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Row rows[] = {
        {"the Menu key", Qt::Key_Menu, {}},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QGuiApplication::clipboard()->setText("before");
        // "Alpha" selected from the keyboard, the caret after it.
        Press(Text(), Qt::Key_Home, Qt::ControlModifier);
        Press(Text(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        const QRect caret = Text()->CaretRect();
        const QPoint below = Text()->viewport()->mapToGlobal(QPoint(caret.left(), caret.bottom() + 1));
        QStringList items;
        QPoint shownAt;
        ModalAnswer choose(ModalAnswer::popup, [&](QWidget* pWidget) {
            auto* pMenu = qobject_cast<QMenu*>(pWidget);
            ASSERT_NE(pMenu, nullptr);
            shownAt = pMenu->geometry().topLeft();
            for (QAction* pAction : pMenu->actions())
                items << pAction->text();
            // Chosen from the keyboard as well.
            QTest::keyClick(pMenu, Qt::Key_Down);
            QTest::keyClick(pMenu, Qt::Key_Return);
        });
        Press(Text(), row.key, row.modifiers);
        EXPECT_TRUE(choose.answered());
        EXPECT_EQ(items, QStringList{kMenuItem});
        EXPECT_LE((shownAt - below).manhattanLength(), 4) << "at the caret";
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("Alpha "));
    }

    // Without a selection there is nothing to copy, and no menu, as for the right button.
    Press(Text(), Qt::Key_Home);
    NoModalGuard none;
    Press(Text(), Qt::Key_Menu);
    Press(Text(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(none.closed(), 0);
    // In the list, the keys open nothing either.
    Press(Text(), Qt::Key_F6);
    Press(List(), Qt::Key_Menu);
    EXPECT_EQ(none.closed(), 0);
}

// F10 opens "Режим работы" with its first enabled item highlighted; Enter runs it, so the
// contents page is made without the mouse. The menu bar's menus do not run a loop of their
// own: the menu is open when the key has been handled.
TEST_F(KeyboardTest, F10OpensTheFirstMenuAndItsCommandsRunFromTheKeys)
{
    Press(List(), Qt::Key_F10);
    auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(pMenu->title(), Q("Режим работы"));
    ASSERT_NE(pMenu->activeAction(), nullptr);
    EXPECT_EQ(pMenu->activeAction()->text(), Q("Автоматически"));
    Press(pMenu, Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "index.htm"));

    // From the text too; Esc closes the menu, and nothing runs.
    DoubleClickRow(0);
    Text()->setFocus();
    Press(Text(), Qt::Key_F10);
    pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(pMenu->title(), Q("Режим работы"));
    Press(pMenu, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(messages.empty());
}

// Right goes from the open menu on along the bar, to the command item "Как HTML", which Enter
// runs: the bar's every command is reached from the keys.
TEST_F(KeyboardTest, F10ThenRightReachesTheBarsCommandItem)
{
    DoubleClickRow(0);
    Press(List(), Qt::Key_F10);
    auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(pMenu, nullptr);
    QMenuBar* pBar = Frame()->GetMainWindow()->menuBar();
    Press(pMenu, Qt::Key_Right);
    ASSERT_NE(pBar->activeAction(), nullptr);
    EXPECT_EQ(pBar->activeAction()->text(), Q("Как HTML"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    Press(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toStdString(), (m_folder / "a.htm").string());
    // And on to "Помощь", whose menu opens.
    Press(List(), Qt::Key_F10);
    Press(QApplication::activePopupWidget(), Qt::Key_Right);
    Press(QApplication::focusWidget(), Qt::Key_Right);
    pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(pMenu->title(), Q("&Помощь"));
    Press(pMenu, Qt::Key_Escape);
}

}  // namespace
