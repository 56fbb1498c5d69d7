// SPDX-License-Identifier: MIT
// What a screen reader gets of the text view through Qt's accessibility, in this process:
// the role and the name, and the Text interface over the view's lines. The events that the
// view sends reach a reader only through the platform's bridge, which the offscreen platform
// does not have: the accessibility test under a virtual display checks them
// (tests/e2e/accessibility.sh).
#include "framework/qt/TextViewAccessible.h"

#include <QAccessible>
#include <QTest>
#include <string>

#include <gtest/gtest.h>

#include "framework/qt/TextView.h"
#include "tests/framework/qt/QtTestSupport.h"

namespace {

// Puts a real TextView on screen and reads it back the way a screen reader would, through the
// accessible interface that Qt gives for the widget. SetUp has to show and focus the view before
// it asks for the interface, and each test then loads its own text with SetText and queries
// m_pText. Offsets are the shared currency: the tests check them against strings, caret and
// selection, and screen rectangles, in both directions where the interface can also move things.
class TextViewAccessibleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_view.resize(300, 200);
        m_view.setAccessibleName(Q("Текст статьи"));
        m_view.show();
        m_view.setFocus();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // m_pInterface and m_pText without checking them for null.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        m_pInterface = QAccessible::queryAccessibleInterface(&m_view);
        ASSERT_TRUE(m_pInterface);
        m_pText = m_pInterface->textInterface();
        ASSERT_TRUE(m_pText);
    }

    TextView m_view;
    // Both pointers are borrowed: Qt's accessibility cache owns the interface, so the fixture must
    // not delete it, and neither may be used once m_view is gone.
    QAccessibleInterface* m_pInterface = nullptr;
    QAccessibleTextInterface* m_pText = nullptr;
};

TEST_F(TextViewAccessibleTest, IsAReadOnlyTextWithTheWidgetsName)
{
    // The role is EditableText even though the view cannot be edited; the state bits below carry
    // the difference, so role and state have to be read together.
    EXPECT_EQ(m_pInterface->role(), QAccessible::EditableText);
    EXPECT_EQ(m_pInterface->text(QAccessible::Name), Q("Текст статьи"));
    const QAccessible::State state = m_pInterface->state();
    EXPECT_TRUE(state.readOnly);
    EXPECT_FALSE(state.editable);
    EXPECT_TRUE(state.multiLine);
    EXPECT_TRUE(state.focusable);
    EXPECT_TRUE(state.focused);
    // The lines are no child objects: a reader gets at them only by offsets through the text
    // interface.
    EXPECT_EQ(m_pInterface->childCount(), 0);
}

// Offsets count characters as the view shows them: each line break one, whether LF or
// CR LF, and a lone CR as its symbol.
TEST_F(TextViewAccessibleTest, GivesTheTextByRangeCharacterWordAndLine)
{
    // A \x escape takes in as many hexadecimal digits as follow it, so the space and the comma
    // after the Cyrillic bytes also end the escapes.
    m_view.SetText("\xCF\xE5\xF0\xE2\xE0\xFF \xF1\xF2\xF0\xEE\xEA\xE0, and more\r\nsecond\nthird\rend");
    // "Первая строка, and more" / "second" / "third\u240Dend"
    EXPECT_EQ(m_pText->characterCount(), 23 + 1 + 6 + 1 + 9);
    // Ranges are half open. "ore\nsec" is 20 to 27 because the first line fills 0 to 22, its break
    // is 23 and "second" starts at 24.
    EXPECT_EQ(m_pText->text(0, 6), Q("Первая"));
    EXPECT_EQ(m_pText->text(20, 27), Q("ore\nsec"));
    EXPECT_EQ(m_pText->text(31, -1), Q("third\u240Dend"));
    // An end beyond the text is cut to its length: from 35 to 99 gives the five characters 35 to
    // 39.
    EXPECT_EQ(m_pText->text(35, 99), Q("d\u240Dend"));

    struct Row {
        const char* name;
        int offset;
        QAccessible::TextBoundaryType type;
        const char* at;
        // The range of the unit at the offset, with the end exclusive. For the units before and
        // after only the text is compared, not the range.
        int start, end;
        const char* before;
        const char* after;
    };
    // What lies between two words is a unit of its own. At offset 13 the unit is ", " (13 to 15),
    // with "строка" before it and "and" after it, so stepping from unit to unit skips no
    // character.
    const Row rows[] = {
        {"the first line, with its break", 3, QAccessible::LineBoundary, "Первая строка, and more\n", 0, 24, "",
         "second\n"},
        {"a line in the middle", 27, QAccessible::LineBoundary, "second\n", 24, 31, "Первая строка, and more\n",
         "third\u240Dend"},
        {"the last line, at the end of the text", 40, QAccessible::LineBoundary, "third\u240Dend", 31, 40, "second\n",
         ""},
        {"a paragraph is a line", 25, QAccessible::ParagraphBoundary, "second\n", 24, 31, "Первая строка, and more\n",
         "third\u240Dend"},
        {"a Cyrillic word", 8, QAccessible::WordBoundary, "строка", 7, 13, " ", ", "},
        {"the characters between words", 13, QAccessible::WordBoundary, ", ", 13, 15, "строка", "and"},
        {"the last word of a line, then its break", 20, QAccessible::WordBoundary, "more", 19, 23, " ", "\n"},
        {"a lone CR is no word", 36, QAccessible::WordBoundary, "\u240D", 36, 37, "third", "end"},
        {"a character", 1, QAccessible::CharBoundary, "е", 1, 2, "П", "р"},
        {"a line break as a character", 23, QAccessible::CharBoundary, "\n", 23, 24, "e", "s"},
        {"the end of the text has no character", 40, QAccessible::CharBoundary, "", 40, 40, "d", ""},
        {"no boundary is the whole text", 31, QAccessible::NoBoundary,
         "Первая строка, and more\nsecond\nthird\u240Dend", 0, 40, "Первая строка, and more\nsecond\n",
         "third\u240Dend"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A value that no range can have, so that a call which leaves start or end unset fails the
        // comparison.
        int start = -9;
        int end = -9;
        EXPECT_EQ(m_pText->textAtOffset(row.offset, row.type, &start, &end), Q(row.at));
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(end, row.end);
        EXPECT_EQ(m_pText->textBeforeOffset(row.offset, row.type, &start, &end), Q(row.before));
        EXPECT_EQ(m_pText->textAfterOffset(row.offset, row.type, &start, &end), Q(row.after));
    }
    int start = 0;
    int end = 0;
    // The text has 40 characters, so 40 is still a valid offset (the end) and 41 is the first that
    // gives nothing, with -1 as the start.
    EXPECT_EQ(m_pText->textAtOffset(41, QAccessible::LineBoundary, &start, &end), QString());
    EXPECT_EQ(start, -1);
    EXPECT_EQ(m_pText->textAtOffset(-1, QAccessible::LineBoundary, &start, &end), Q("third\u240Dend")) << "-1: the end";
}

TEST_F(TextViewAccessibleTest, FollowsAndMovesTheCaretAndTheSelection)
{
    m_view.SetText("alpha beta\r\ngamma");
    QTest::keyClick(&m_view, Qt::Key_End);
    EXPECT_EQ(m_pText->cursorPosition(), 10);
    EXPECT_EQ(m_pText->selectionCount(), 0);
    // Selecting backwards leaves the caret at the front: "beta" is reported as 6 to 10 in rising
    // order, while the cursor position is 6.
    QTest::keyClick(&m_view, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_pText->selectionCount(), 1);
    int start = 0;
    int end = 0;
    m_pText->selection(0, &start, &end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 10);
    EXPECT_EQ(m_pText->cursorPosition(), 6);

    // A screen reader may move them too.
    m_pText->setSelection(0, 11, 14);
    // The CR LF counts as one character at offset 10, so "gamma" begins at 11 and 11 to 14 is
    // "gam".
    EXPECT_EQ(m_view.SelectedText(), QString("gam"));
    m_pText->removeSelection(0);
    EXPECT_FALSE(m_view.HasSelection());
    m_pText->setCursorPosition(2);
    EXPECT_EQ(m_view.textCursor().position, 2);
}

TEST_F(TextViewAccessibleTest, KnowsWhereEachCharacterIsDrawn)
{
    m_view.SetText("first\r\nsecond line");
    const QRect first = m_pText->characterRect(0);
    // Rectangles are in screen coordinates, hence the mapping from the viewport; the text starts 4
    // pixels in from its left and top edges.
    EXPECT_EQ(first.topLeft(), m_view.viewport()->mapToGlobal(QPoint(4, 4)));
    const QRect second = m_pText->characterRect(7);  // "e" of "second"
    EXPECT_EQ(second.top(), first.top() + m_view.fontMetrics().lineSpacing());
    EXPECT_EQ(second.left(), first.left() + m_view.fontMetrics().horizontalAdvance("s"));
    EXPECT_EQ(second.width(), m_view.fontMetrics().horizontalAdvance("e"));
    // The point lies a quarter of the width left of the centre, inside the left half of the "e",
    // so it gives 7 whether a point is taken to the character under it or to the nearest gap
    // between characters.
    EXPECT_EQ(m_pText->offsetAtPoint(second.center() - QPoint(second.width() / 4, 0)), 7);
    EXPECT_EQ(m_pText->offsetAtPoint(m_view.viewport()->mapToGlobal(QPoint(-5, -5))), -1);
}

// Half a million lines: the reader gets a line near the end, and a character's place,
// through the line index, as it would on the largest articles.
TEST_F(TextViewAccessibleTest, ReadsALargeTextPieceByPiece)
{
    std::string bytes;
    for (int i = 0; i < 500'000; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    bytes += "the end";
    m_view.SetText(bytes);
    const int count = m_pText->characterCount();
    // Each CR LF is two bytes but one character, so the count is the byte size less one for each
    // of the 500,000 breaks.
    EXPECT_EQ(count, static_cast<int>(bytes.size()) - 500'000);
    int start = 0;
    int end = 0;
    EXPECT_EQ(m_pText->textAtOffset(count - 3, QAccessible::LineBoundary, &start, &end), QString("the end"));
    EXPECT_EQ(m_pText->textBeforeOffset(count - 3, QAccessible::LineBoundary, &start, &end), QString("line 499999\n"));
    m_pText->scrollToSubstring(start, end);
    const QRect rect = m_pText->characterRect(start);
    EXPECT_TRUE(m_view.viewport()->rect().contains(m_view.viewport()->mapFromGlobal(rect.center())));
}

}  // namespace
