// SPDX-License-Identifier: MIT
#include "framework/qt/CMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ModalHelpers.h"
#include "tests/framework/qt/QtTestSupport.h"

namespace {

// Exercises a popup menu against a live Qt menu and the window that owns it. The fixture gives the
// menu two commands with a separator between them, and an owner whose message map writes the
// commands it receives to a trace. TrackPopupMenu returns only once the menu has gone, so a test
// first sets up a ModalAnswer that acts on the open popup, then tracks the menu and compares the
// trace.
constexpr UINT kFirst = 1001;
constexpr UINT kSecond = 1002;

// Records the commands its map receives, and whether the menu had closed by then.
class CMenuOwner : public CWnd {
public:
    std::string m_trace;

protected:
    void Record(const char* name)
    {
        m_trace += name;
        // A command sent too early would read "first(menu open);" and fail the comparison with
        // "first;".
        m_trace += QApplication::activePopupWidget() ? "(menu open);" : ";";
    }
    void OnFirst() { Record("first"); }
    void OnSecond() { Record("second"); }
    DECLARE_MESSAGE_MAP()
};

const AFX_MSGMAP* CMenuOwner::GetThisMessageMap()
{
    static constexpr auto kEntries = afxmsg::Rows<CMenuOwner>(
        afxmsg::Command<&CMenuOwner::OnFirst>(kFirst),
        afxmsg::Command<&CMenuOwner::OnSecond>(kSecond));
    static constexpr AFX_MSGMAP kMap{&CWnd::GetThisMessageMap, kEntries};
    return &kMap;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateTopLevel(m_owner);
        ASSERT_TRUE(m_menu.CreatePopupMenu());
        ASSERT_TRUE(m_menu.AppendMenu(MF_STRING, kFirst, W("&Первый")));
        // The separator becomes an action of its own, so the second command sits at index 2, not
        // 1.
        ASSERT_TRUE(m_menu.AppendMenu(MF_SEPARATOR));
        ASSERT_TRUE(m_menu.AppendMenu(MF_STRING, kSecond, "Second && last"));
    }
    // Runs before the members are destroyed, so a popup left open by a failed test does not
    // outlive them.
    void TearDown() override { CloseModalWindows(); }

    CMenuOwner m_owner;
    CMenu m_menu;
};

TEST_F(MenuTest, ChosenItemReachesTheOwnerAfterTheMenuClosed)
{
    struct Row {
        const char* name;
        int item;  // the action's index in the menu
        const char* trace;
    };
    const Row rows[] = {
        {"the first item", 0, "first;"},
        {"the item after the separator", 2, "second;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_owner.m_trace.clear();
        QPoint shownAt;
        // Must exist before the call below, which blocks; the lambda runs while the menu is
        // showing and leaves its position in shownAt.
        ModalAnswer choose(ModalAnswer::popup, [&](QWidget* pWidget) {
            auto* pMenu = static_cast<QMenu*>(pWidget);
            shownAt = pMenu->pos();
            QAction* pItem = pMenu->actions().at(row.item);
            QTest::mouseClick(pMenu, Qt::LeftButton, {}, pMenu->actionGeometry(pItem).center());
        });
        EXPECT_TRUE(m_menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, 40, 30, &m_owner));
        EXPECT_TRUE(choose.answered());
        EXPECT_EQ(m_owner.m_trace, row.trace);
        // With left and top alignment the point given to TrackPopupMenu is the menu's top-left
        // corner.
        EXPECT_EQ(shownAt, QPoint(40, 30));
    }
}

TEST_F(MenuTest, ItemsKeepTheirOrderTextsAndMnemonics)
{
    const QList<QAction*> actions = m_menu.GetSafeHmenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), Q("&Первый"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QString("Second && last"));

    // The mnemonic chooses its item.
    ModalAnswer choose(ModalAnswer::popup, [](QWidget* pMenu) {
        // Only the text identifies this key: a lowercase letter has to match the uppercase
        // mnemonic of the first item.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, Q("п"));
        QApplication::sendEvent(pMenu, &key);
    });
    m_menu.TrackPopupMenu(0, 10, 10, &m_owner);
    EXPECT_TRUE(choose.answered());
    EXPECT_EQ(m_owner.m_trace, "first;");
}

TEST_F(MenuTest, DismissingSendsNothing)
{
    ModalAnswer dismiss(ModalAnswer::popup, [](QWidget* pMenu) { QTest::keyClick(pMenu, Qt::Key_Escape); });
    // The result is true even though nothing was chosen, so it does not tell a dismissal from a
    // choice.
    EXPECT_TRUE(m_menu.TrackPopupMenu(0, 10, 10, &m_owner));
    EXPECT_TRUE(dismiss.answered());
    EXPECT_EQ(m_owner.m_trace, "");
}

TEST_F(MenuTest, TheObjectOwnsItsMenu)
{
    // QPointer becomes null when the QMenu is deleted, which shows the deletion without touching
    // the freed object.
    QPointer<QMenu> pMenu;
    {
        CMenu menu;
        EXPECT_FALSE(menu.AppendMenu(MF_STRING, kFirst, "x"));
        EXPECT_FALSE(menu.TrackPopupMenu(0, 0, 0, nullptr));
        EXPECT_FALSE(menu.DestroyMenu());
        ASSERT_TRUE(menu.CreatePopupMenu());
        // A second create is refused while a menu exists.
        EXPECT_FALSE(menu.CreatePopupMenu());
        pMenu = menu.GetSafeHmenu();
        ASSERT_TRUE(menu.DestroyMenu());
        EXPECT_TRUE(pMenu.isNull());
        EXPECT_EQ(menu.GetSafeHmenu(), nullptr);
        // After DestroyMenu the object can be used again; this second menu is left for the
        // destructor to delete.
        ASSERT_TRUE(menu.CreatePopupMenu());
        pMenu = menu.GetSafeHmenu();
    }
    EXPECT_TRUE(pMenu.isNull());
}

}  // namespace
