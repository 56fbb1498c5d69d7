// SPDX-License-Identifier: MIT
// The rich edit's view as the user works it: selection by keys and by the mouse, select-all
// and scrolling, on a text as large as the largest articles.
#include "framework/qt/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <string>

#include <gtest/gtest.h>

#include "tests/framework/qt/QtTestSupport.h"

namespace {

class TextViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_view.resize(300, 200);
        m_view.show();
        m_view.setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }

    // Where column `column` of line `line` is drawn, in the viewport, for a mouse event.
    QPoint PointOf(std::size_t line, int xOffset) const
    {
        const int lineHeight = m_view.fontMetrics().lineSpacing();
        return QPoint(4 + xOffset, 4 + static_cast<int>(line) * lineHeight + lineHeight / 2);
    }

    TextView m_view;
};

TEST_F(TextViewTest, KeysMoveTheCursorAndShiftSelects)
{
    m_view.SetText("alpha beta\r\ngamma\r\n\xC0\xE1\r\xE2");
    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int anchor, position;  // after the key
        const char* selected;
    };
    // The rows run one after the other, from the start of the text.
    const Row rows[] = {
        {"Ctrl+Shift+Right selects to the next word", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 0, 6,
         "alpha "},
        {"Ctrl+Left back to the word's start", Qt::Key_Left, Qt::ControlModifier, 0, 0, ""},
        {"Shift+Right selects a character", Qt::Key_Right, Qt::ShiftModifier, 0, 1, "a"},
        {"Shift+End to the end of the line", Qt::Key_End, Qt::ShiftModifier, 0, 10, "alpha beta"},
        {"Shift+Right over the line break", Qt::Key_Right, Qt::ShiftModifier, 0, 11, "alpha beta\n"},
        {"Shift+Down keeps the column", Qt::Key_Down, Qt::ShiftModifier, 0, 17, "alpha beta\ngamma\n"},
        {"Right without Shift ends the selection at its end", Qt::Key_Right, {}, 17, 17, ""},
        {"Shift+End over a lone CR", Qt::Key_End, Qt::ShiftModifier, 17, 21, "\xD0\x90\xD0\xB1\r\xD0\xB2"},
        {"Ctrl+Shift+Home back to the start", Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 17, 0,
         "alpha beta\ngamma\n"},
        {"Ctrl+End to the end", Qt::Key_End, Qt::ControlModifier, 21, 21, ""},
        {"Home to the start of the line", Qt::Key_Home, {}, 17, 17, ""},
        {"Shift+Up one line up", Qt::Key_Up, Qt::ShiftModifier, 17, 11, "gamma\n"},
        {"Shift+Page Down to the last line", Qt::Key_PageDown, Qt::ShiftModifier, 17, 17, ""},
        {"Shift+Page Down on the last line to its end", Qt::Key_PageDown, Qt::ShiftModifier, 17, 21,
         "\xD0\x90\xD0\xB1\r\xD0\xB2"},
        {"Shift+Page Up to the first line", Qt::Key_PageUp, Qt::ShiftModifier, 17, 0, "alpha beta\ngamma\n"},
        {"Shift+End to the end of the first line", Qt::Key_End, Qt::ShiftModifier, 17, 10, "\ngamma\n"},
        {"Shift+Home back to its start", Qt::Key_Home, Qt::ShiftModifier, 17, 0, "alpha beta\ngamma\n"},
        {"Ctrl+A selects all", Qt::Key_A, Qt::ControlModifier, 0, 21,
         "alpha beta\ngamma\n\xD0\x90\xD0\xB1\r\xD0\xB2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTest::keyClick(&m_view, row.key, row.modifiers);
        EXPECT_EQ(m_view.textCursor().anchor, row.anchor);
        EXPECT_EQ(m_view.textCursor().position, row.position);
        EXPECT_EQ(m_view.SelectedText(), Q(row.selected));
    }
    // Ctrl+C copies what is selected.
    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(&m_view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Q("alpha beta\ngamma\n\xD0\x90\xD0\xB1\r\xD0\xB2"));
}

TEST_F(TextViewTest, TheMouseSelectsByDraggingAndWordsByDoubleClicking)
{
    m_view.SetText("first line of text\r\nsecond line\r\n");
    QWidget* pViewport = m_view.viewport();
    const int wordEnd = m_view.fontMetrics().horizontalAdvance("second");

    QTest::mousePress(pViewport, Qt::LeftButton, {}, PointOf(0, 0));
    QMouseEvent move(QEvent::MouseMove, PointOf(1, wordEnd), pViewport->mapToGlobal(PointOf(1, wordEnd)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pViewport, &move);
    QTest::mouseRelease(pViewport, Qt::LeftButton, {}, PointOf(1, wordEnd));
    EXPECT_EQ(m_view.SelectedText(), QString("first line of text\nsecond"));

    // Shift+click moves the end of the selection; a click alone ends it.
    QTest::mouseClick(pViewport, Qt::LeftButton, Qt::ShiftModifier, PointOf(0, m_view.fontMetrics().horizontalAdvance("first")));
    EXPECT_EQ(m_view.SelectedText(), QString("first"));
    QTest::mouseClick(pViewport, Qt::LeftButton, {}, PointOf(1, 0));
    EXPECT_FALSE(m_view.HasSelection());

    // A double-click takes the word under the pointer.
    QTest::mouseDClick(pViewport, Qt::LeftButton, {}, PointOf(1, m_view.fontMetrics().horizontalAdvance("second li")));
    EXPECT_EQ(m_view.SelectedText(), QString("line"));

    // A third click soon after, where the double-click was, takes the line without its break.
    QTest::mousePress(pViewport, Qt::LeftButton, {}, PointOf(1, m_view.fontMetrics().horizontalAdvance("second li")));
    QTest::mouseRelease(pViewport, Qt::LeftButton, {}, PointOf(1, m_view.fontMetrics().horizontalAdvance("second li")));
    EXPECT_EQ(m_view.SelectedText(), QString("second line"));
    // A fourth is a click of its own.
    QTest::mouseClick(pViewport, Qt::LeftButton, {}, PointOf(1, 0));
    EXPECT_FALSE(m_view.HasSelection());
    QTest::mouseDClick(pViewport, Qt::LeftButton, {}, PointOf(1, m_view.fontMetrics().horizontalAdvance("second li")));

    // The right button leaves the selection as it is.
    QTest::mouseClick(pViewport, Qt::RightButton, {}, PointOf(0, 0));
    EXPECT_EQ(m_view.SelectedText(), QString("line"));
}

// Held below the view, the pointer goes on selecting: the view scrolls line after line
// without the mouse moving, and stops when the pointer comes back or the button goes up.
TEST_F(TextViewTest, ADragHeldOutsideTheViewKeepsScrollingAndSelecting)
{
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    m_view.SetText(bytes);
    QWidget* pViewport = m_view.viewport();
    QScrollBar* pBar = m_view.verticalScrollBar();
    auto move = [pViewport](QPoint to) {
        QMouseEvent event(QEvent::MouseMove, to, pViewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(pViewport, &event);
    };

    QTest::mousePress(pViewport, Qt::LeftButton, {}, PointOf(0, 0));
    move(QPoint(20, pViewport->height() + 5));
    const int first = pBar->value();
    EXPECT_GT(first, 0) << "the move itself scrolls to the line under the pointer";
    QTRY_VERIFY_WITH_TIMEOUT(pBar->value() >= first + 10, 10000);
    EXPECT_EQ(m_view.textCursor().anchor, 0);
    EXPECT_GT(m_view.textCursor().position, 10 * 7);

    // Back inside: the scrolling stops.
    move(QPoint(20, pViewport->height() / 2));
    const int inside = pBar->value();
    QTest::qWait(200);
    EXPECT_EQ(pBar->value(), inside);

    // Above the view, it scrolls back up; the release ends it.
    move(QPoint(20, -5));
    QTRY_VERIFY_WITH_TIMEOUT(pBar->value() < inside - 5, 10000);
    QTest::mouseRelease(pViewport, Qt::LeftButton, {}, QPoint(20, -5));
    const int released = pBar->value();
    QTest::qWait(200);
    EXPECT_EQ(pBar->value(), released);
    EXPECT_TRUE(m_view.HasSelection());
}

// Half a million lines: the bars reach every line, the keys go to the end and back, and the
// whole text is selected and copied, all without a layout of the text.
TEST_F(TextViewTest, ALargeTextScrollsToItsEndAndIsSelectedWhole)
{
    std::string bytes;
    for (int i = 0; i < 500'000; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    bytes += "the end";
    m_view.SetText(bytes);
    EXPECT_EQ(m_view.LineCount(), 500'001U);
    QScrollBar* pBar = m_view.verticalScrollBar();
    EXPECT_EQ(pBar->value(), 0);

    QTest::keyClick(&m_view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(pBar->value(), pBar->maximum());
    EXPECT_GT(pBar->maximum(), 499'000);
    QTest::keyClick(&m_view, Qt::Key_PageUp);
    EXPECT_LT(pBar->value(), pBar->maximum());
    QTest::keyClick(&m_view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(pBar->value(), 0);

    // The wheel scrolls by lines.
    QWheelEvent wheel(QPointF(10, 10), m_view.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view.viewport(), &wheel);
    EXPECT_EQ(pBar->value(), QApplication::wheelScrollLines());

    QTest::keyClick(&m_view, Qt::Key_A, Qt::ControlModifier);
    const QString all = m_view.SelectedText();
    EXPECT_TRUE(all.startsWith("line 0\nline 1\n"));
    EXPECT_TRUE(all.endsWith("line 499999\nthe end"));
    EXPECT_EQ(m_view.textCursor().position, m_view.CharacterCount());
}

}  // namespace
