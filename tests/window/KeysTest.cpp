// SPDX-License-Identifier: MIT
// The accelerator keys, pressed in the panes: the frame sees them before the focused
// control, and only the keys of commands that something handles do anything.

#include "tests/window/AppTestSupport.h"

namespace {

// Put on the clipboard before a key is pressed; reading it back afterwards shows that the key
// neither copied nor cut anything.
const QString kMarker = "clipboard before";

class KeysTest : public AppTest {
protected:
    // Writes two articles and starts the window but chooses no folder: a test that needs an open
    // article calls OpenFromList itself, and the Ctrl+O test starts with an empty choice.
    void SetUp() override
    {
        AppTest::SetUp();
        m_folder.Write("a.htm", Article("Alpha one", "Alpha two"));
        m_folder.Write("b.htm", Article("Beta text"));
        ASSERT_TRUE(Start());
    }

    TempDir m_folder;
};

TEST_F(KeysTest, CopyKeysCopyNothing)
{
    OpenFromList(m_folder, "a.htm");
    struct Row {
        const char* name;
        bool bInText;  // in the article text, else in the list
        Qt::Key key;
        // Rows that leave this out are pressed with Ctrl alone; only the keypad row gives its own
        // modifiers.
        Qt::KeyboardModifiers mods = Qt::ControlModifier;
    };
    const Row rows[] = {
        {"Ctrl+C in the text", true, Qt::Key_C},
        {"Ctrl+Insert in the text", true, Qt::Key_Insert},
        {"Ctrl+Insert on the keypad, in the text", true, Qt::Key_Insert, Qt::ControlModifier | Qt::KeypadModifier},
        {"Ctrl+C in the list", false, Qt::Key_C},
        {"Ctrl+Insert in the list", false, Qt::Key_Insert},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QGuiApplication::clipboard()->setText(kMarker);
        QWidget* pTarget = row.bInText ? static_cast<QWidget*>(Text()) : List();
        // Something is selected in the pane under test, "Alpha one" (positions 0 to 9) or the
        // first row, so an untouched clipboard cannot be explained by there being nothing to copy.
        if (row.bInText)
            SelectText(0, 9);
        else
            Left()->m_wndList.SetCurSel(0);
        pTarget->setFocus();
        QApplication::processEvents();
        // A key sent to a control without the focus would prove nothing about that pane, so the
        // test stops here if the focus did not arrive.
        ASSERT_TRUE(pTarget->hasFocus());

        Press(pTarget, row.key, row.mods);

        EXPECT_EQ(QGuiApplication::clipboard()->text(), kMarker);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(KeysTest, CtrlPPrintsFromTheLeftPaneOnly)
{
    ASSERT_EQ(Frame()->GetActiveView(), Left());
    Press(List(), Qt::Key_P, Qt::ControlModifier);
    // The message is the sign that the print command ran at all: exactly this one text is expected
    // from the left pane.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>({"Could not start print job."}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(U(messages[0].caption), "Korvalent");

    // Emptied so that the check after the second press speaks of that press alone.
    messages.clear();
    ClickText();
    ASSERT_EQ(Frame()->GetActiveView(), Right());
    Press(Text(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(messages.empty());

    // A click in the list makes the left pane active again.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    ASSERT_EQ(Frame()->GetActiveView(), Left());
    Press(List(), Qt::Key_P, Qt::ControlModifier);
    // One message, not two: the list was still empty after the press in the text, so this one
    // comes from the last press.
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(KeysTest, F6AndShiftF6MoveTheActivePane)
{
    ASSERT_EQ(Frame()->GetActiveView(), Left());
    struct Row {
        const char* name;
        Qt::KeyboardModifiers mods;
        bool bRightAfter;
    };
    // The rows depend on their order, each starting in the pane where the one before ended: left,
    // right, left, right, left. With two panes, F6 and Shift+F6 both lead to the other one.
    const Row rows[] = {
        {"F6 from the left pane", Qt::NoModifier, true},
        {"Shift+F6 back", Qt::ShiftModifier, false},
        {"Shift+F6 from the left pane", Qt::ShiftModifier, true},
        {"F6 from the right pane", Qt::NoModifier, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Falls back to the list when no widget has the focus, so that Press gets a widget in
        // every row.
        QWidget* pFocus = QApplication::focusWidget() ? QApplication::focusWidget() : List();
        Press(pFocus, Qt::Key_F6, row.mods);
        EXPECT_EQ(Frame()->GetActiveView(), row.bRightAfter ? static_cast<CView*>(Right()) : Left());
        // The keyboard follows: the active pane's control has the focus.
        EXPECT_EQ(QApplication::focusWidget(), row.bRightAfter ? static_cast<QWidget*>(Text()) : List());
    }
}

TEST_F(KeysTest, CtrlSWritesNothing)
{
    OpenFromList(m_folder, "a.htm");
    // The article's state and the folder's entries are both recorded, since a save could change
    // the file or leave a new one beside it.
    const FileState before = FileState::Of(m_folder / "a.htm");
    const std::vector<std::string> entries = ListFolder(m_folder.path());
    for (QWidget* pTarget : {static_cast<QWidget*>(List()), static_cast<QWidget*>(Text())}) {
        pTarget->setFocus();
        Press(pTarget, Qt::Key_S, Qt::ControlModifier);
    }
    EXPECT_EQ(FileState::Of(m_folder / "a.htm"), before);
    EXPECT_EQ(ListFolder(m_folder.path()), entries);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Caption(), QString("a.htm - Korvalent"));
}

TEST_F(KeysTest, CtrlORunsTheFolderChooser)
{
    // Set before the key is pressed, because the list is checked straight after the press, with no
    // further step to supply an answer.
    folderAnswer = m_folder.path().string();
    Press(List(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(chooserTitles.size(), 1u);
    EXPECT_EQ(chooserTitles[0], Q("Выберите главную папку с журналами"));
    EXPECT_EQ(ListTexts(), QStringList({"a.htm", "b.htm"}));
    EXPECT_TRUE(Frame()->m_bFolderChosen);

    // From the text as well.
    ClickText();
    Press(Text(), Qt::Key_O, Qt::ControlModifier);
    // The titles are not cleared in between, so two means one chooser from the list and one from
    // the text.
    EXPECT_EQ(chooserTitles.size(), 2u);
    EXPECT_TRUE(messages.empty());
}

// The keys of the commands that nothing in the window handles (new, the edit keys) and F1:
// no dialog, no message, no change to the text or the clipboard.
TEST_F(KeysTest, KeysOfCommandsThatNothingHandlesDoNothing)
{
    // A help file that F1 would find, were it the help command.
    TempDir help;
    help.Write("Korvalent.chm", "not really help");
    CurrentDirectory cwd(help.path().string());
    OpenFromList(m_folder, "a.htm");
    // Drops any titles noted while the article was being opened, so a title found later can only
    // come from one of the keys below.
    chooserTitles.clear();
    const QString text = Text()->toPlainText();
    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    const Row rows[] = {
        {"Ctrl+N", Qt::Key_N, Qt::ControlModifier},
        {"F1", Qt::Key_F1, Qt::NoModifier},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
        {"Alt+Backspace", Qt::Key_Backspace, Qt::AltModifier},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
        {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QGuiApplication::clipboard()->setText(kMarker);
        for (QWidget* pTarget : {static_cast<QWidget*>(List()), static_cast<QWidget*>(Text())}) {
            // A new guard for each press, so its count belongs to one key in one pane.
            NoModalGuard guard;
            // Selected again before every press, also when the list is the target: with nine
            // characters selected, a cut or a paste that did work would change the text, and a cut
            // would replace the marker too.
            SelectText(0, 9);
            Press(pTarget, row.key, row.mods);
            EXPECT_EQ(guard.closed(), 0);
        }
        // Checked after both panes have had the key, so a failure names the key but not the pane.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kMarker);
        EXPECT_TRUE(messages.empty());
        EXPECT_TRUE(chooserTitles.empty());
        EXPECT_TRUE(helpShown.empty());
        EXPECT_EQ(Caption(), QString("a.htm - Korvalent"));
        EXPECT_EQ(Text()->toPlainText(), text);
        // The caption and the document's path together show that Ctrl+N did not replace the open
        // article with an empty document.
        EXPECT_EQ(U(Doc()->GetPathName()), (m_folder / "a.htm").string());
    }
}

}  // namespace
