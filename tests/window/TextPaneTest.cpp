// SPDX-License-Identifier: MIT
// The article text pane: its context menu, which copies exactly the selection, and only
// with a selection.

#include <QPointer>

#include "framework/PrivateDir.h"
#include "tests/window/AppTestSupport.h"

namespace {

// MenusWithTheItem also tells the pane's menu from other menus by this text, so it must match the
// item's text exactly.
const QString kMenuItem = QString::fromUtf8("Занести выделенное в Clipboard");
const QString kMarker = "clipboard before";

class TextPaneTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(Start());
        m_folder.Write("a.htm", Article("Alpha one", "Alpha two"));
        OpenFromList(m_folder, "a.htm");
        // The positions used by the tests count from this text: "Alpha one" is 0 to 8, its break
        // is 9, "Alpha two" is 10 to 18, which makes 19 characters. If the layout differed, the
        // selections below would mean something else.
        ASSERT_EQ(Text()->toPlainText().left(19), QString("Alpha one\nAlpha two"));
        // Set last, so that nothing done while opening the article can replace it.
        QGuiApplication::clipboard()->setText(kMarker);
    }

    [[nodiscard]] CArticleEdit& Edit() const { return Right()->m_wndText; }

    // The popups that hold the pane's item, closed ones included.
    [[nodiscard]] static int MenusWithTheItem()
    {
        // Menus waiting for deleteLater are still listed among the widgets; running their deletion
        // first keeps them out of the count.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int n = 0;
        // allWidgets lists hidden widgets too, which is how a menu that was closed but kept is
        // counted.
        for (QWidget* pWidget : QApplication::allWidgets()) {
            if (auto* pMenu = qobject_cast<QMenu*>(pWidget)) {
                for (QAction* pAction : pMenu->actions())
                    n += pAction->text() == kMenuItem ? 1 : 0;
            }
        }
        return n;
    }

    TempDir m_folder;
};

TEST_F(TextPaneTest, TheMenuItemCopiesExactlyTheSelection)
{
    struct Row {
        const char* name;
        // The end is exclusive: 2 to 7 takes positions 2 to 6 of "Alpha one", which is "pha o"; 6
        // to 15 takes "one", the break at 9 and "Alpha".
        int from, to;  // the selection
        QPoint click;  // where the right button is pressed, in the viewport
        QString copied;
    };
    const Row rows[] = {
        {"part of a line, the click on it", 2, 7, QPoint(3, 3), "pha o"},
        {"across a line break, the click far from it", 6, 15, QPoint(200, 150), "one\nAlpha"},
        {"a whole line with its break", 10, 20, QPoint(3, 3), "Alpha two\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QGuiApplication::clipboard()->setText(kMarker);
        SelectText(row.from, row.to);
        QStringList items;
        // Must exist before the right click, since the answer is given while the menu is open,
        // inside RightClickText.
        ModalAnswer choose(ModalAnswer::popup, [&](QWidget* pWidget) {
            auto* pMenu = qobject_cast<QMenu*>(pWidget);
            // A failed ASSERT leaves only this lambda, not the test; the checks after the click
            // still run.
            ASSERT_NE(pMenu, nullptr);
            for (QAction* pAction : pMenu->actions())
                items << pAction->text();
            QAction* pItem = pMenu->actions().value(0);
            ASSERT_NE(pItem, nullptr);
            QTest::mouseClick(pMenu, Qt::LeftButton, {}, pMenu->actionGeometry(pItem).center());
        });
        RightClickText(row.click);
        EXPECT_TRUE(choose.answered());
        EXPECT_EQ(items, QStringList{kMenuItem});
        // The break must arrive as a plain line feed; QTextCursor::selectedText would give U+2029
        // in its place.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), row.copied);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // The click makes the text's pane the active one; the selection stays.
        EXPECT_EQ(Frame()->GetActiveView(), Right());
        EXPECT_EQ(Text()->textCursor().selectionStart(), row.from);
        EXPECT_EQ(Text()->textCursor().selectionEnd(), row.to);
        EXPECT_EQ(choose.leftOpen(), 0);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(TextPaneTest, DismissingTheMenuCopiesNothing)
{
    SelectText(0, 5);
    ModalAnswer dismiss(ModalAnswer::popup, [](QWidget* pMenu) { QTest::keyClick(pMenu, Qt::Key_Escape); });
    RightClickText();
    EXPECT_TRUE(dismiss.answered());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kMarker);
}

TEST_F(TextPaneTest, ClosingTheWindowWhileTheMenuIsOpenClosesItAfterTheMenu)
{
    SelectText(0, 5);
    // A QPointer becomes null when its widget is destroyed, so the window can be asked about after
    // it has gone.
    QPointer<QWidget> pWindow = Frame()->GetSafeHwnd();
    // Starts as true, so the check below also fails if the menu never opened and the lambda never
    // ran.
    bool bClosedDuringMenu = true;
    ModalAnswer close(ModalAnswer::popup, [&](QWidget*) {
        pWindow->close();  // as the window manager's close button does
        bClosedDuringMenu = pWindow.isNull();
    });
    RightClickText();
    EXPECT_TRUE(close.answered());
    EXPECT_FALSE(bClosedDuringMenu) << "the window went while the menu's code was still running";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kMarker);
    // Allows a few rounds of events for the closing, and stops early once the window is gone.
    for (int i = 0; i < 5 && pWindow; ++i)
        QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pWindow.isNull()) << "the window closes once the menu has returned";
}

TEST_F(TextPaneTest, WithoutASelectionNoMenuOpens)
{
    // Equal ends only place the caret, here inside "Alpha": there is text under it, but no
    // selection.
    SelectText(4, 4);
    ASSERT_FALSE(Text()->textCursor().hasSelection());
    NoModalGuard guard;
    RightClickText();
    EXPECT_EQ(guard.closed(), 0);
    // Stronger than no popup being seen: no menu was even made. It holds because this window has
    // had no earlier right click.
    EXPECT_EQ(Edit().m_pContextMenu, nullptr);
    EXPECT_EQ(MenusWithTheItem(), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kMarker);
}

TEST_F(TextPaneTest, RepeatedRightClicksHoldOneMenu)
{
    SelectText(0, 5);
    QPointer<QMenu> pFirst;
    {
        // The braces end this ModalAnswer before the loop makes its own.
        ModalAnswer dismiss(ModalAnswer::popup, [](QWidget* pMenu) { pMenu->close(); });
        RightClickText();
        ASSERT_TRUE(dismiss.answered());
    }
    ASSERT_NE(Edit().m_pContextMenu, nullptr);
    // Held weakly, so it can show later that the first menu was really destroyed and not merely
    // hidden.
    pFirst = Edit().m_pContextMenu->GetSafeHmenu();
    EXPECT_EQ(MenusWithTheItem(), 1);

    for (int i = 0; i < 3; ++i) {
        ModalAnswer dismiss(ModalAnswer::popup, [](QWidget* pMenu) { pMenu->close(); });
        RightClickText();
        ASSERT_TRUE(dismiss.answered());
        // Checked in every round: menus that piled up would give 2, 3 and 4 here.
        EXPECT_EQ(MenusWithTheItem(), 1);
    }
    // The first menu went when the second was made.
    EXPECT_TRUE(pFirst.isNull());
    ASSERT_NE(Edit().m_pContextMenu, nullptr);
    EXPECT_NE(Edit().m_pContextMenu->GetSafeHmenu(), nullptr);
}

// Without the hand-off file (no private directory could be made, or a cleaner removed it)
// the pane shows the opened article all the same, as the file would have carried it, never
// the article shown before under the new one's caption.
TEST_F(TextPaneTest, WithoutTheHandOffFileThePaneStillShowsTheOpenedArticle)
{
    m_folder.Write("b.htm", Article("Beta, a line long enough to be cut into pieces where its spaces fall, and more"));
    OpenFromList(m_folder, "b.htm");
    // Both texts are read while the hand-off file can still be used; they are what the pane must
    // show without it.
    const QString beta = Text()->toPlainText();
    OpenFromList(m_folder, "a.htm");
    const QString alpha = Text()->toPlainText();
    // If the two were equal, an article left over from before could not be told from the right
    // one.
    ASSERT_NE(alpha, beta);

    AfxRemovePrivateDir();
    // An empty path confirms that no private file can be named any more, so the openings below
    // really go without it.
    ASSERT_TRUE(AfxPrivateFilePath("Temp.tmp").IsEmpty());
    // The pane shows a.htm at this point, so a pane that failed to refresh would still hold alpha;
    // opening a.htm afterwards tests the same the other way round.
    OpenFromList(m_folder, "b.htm");
    EXPECT_EQ(Caption(), QString("b.htm - Korvalent"));
    EXPECT_EQ(Text()->toPlainText(), beta);
    OpenFromList(m_folder, "a.htm");
    EXPECT_EQ(Text()->toPlainText(), alpha);
    EXPECT_TRUE(messages.empty());
    AfxForgetPrivateDir();
}

}  // namespace
