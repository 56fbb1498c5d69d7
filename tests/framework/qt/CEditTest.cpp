// SPDX-License-Identifier: MIT
#include "framework/qt/CEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include "tests/framework/qt/QtTestSupport.h"
#include "tests/support/PrintTo.h"

namespace {

// Checks how an edit control maps onto Qt widgets: which widget and wrapping its styles choose,
// how text passes between Windows-1251 bytes and the Unicode shown, and which Enter keys it keeps
// for itself. Each test creates the one shared edit under a fresh top-level parent, acts on the Qt
// widget behind it and reads the result back through the window object. Tests that need several
// styles destroy the window before creating the next.
constexpr UINT kEditId = 1000;

class EditTest : public ::testing::Test {
protected:
    void SetUp() override { CreateTopLevel(m_parent); }

    // Reuses the single m_edit, so a window made earlier must be destroyed before the next call.
    // The reference returned is to that same member.
    CEdit& Make(DWORD dwStyle)
    {
        EXPECT_TRUE(m_edit.Create(WS_CHILD | WS_VISIBLE | dwStyle, CRect(0, 0, 200, 60), &m_parent, kEditId));
        return m_edit;
    }

    // Declared before the edit, so it is destroyed after it: members go in reverse order.
    CWnd m_parent;
    CEdit m_edit;
};

TEST_F(EditTest, SingleLineOrMultiLineByStyle)
{
    EXPECT_NE(qobject_cast<QLineEdit*>(Make(ES_AUTOHSCROLL).GetSafeHwnd()), nullptr);
    m_edit.DestroyWindow();
    auto* pWrapping = qobject_cast<QPlainTextEdit*>(Make(ES_MULTILINE).GetSafeHwnd());
    ASSERT_NE(pWrapping, nullptr);
    EXPECT_EQ(pWrapping->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    m_edit.DestroyWindow();
    // ES_AUTOHSCROLL is what turns wrapping off: a line that may scroll sideways has no need to
    // break at the widget's edge.
    auto* pScrolling = qobject_cast<QPlainTextEdit*>(Make(ES_MULTILINE | ES_AUTOHSCROLL).GetSafeHwnd());
    ASSERT_NE(pScrolling, nullptr);
    EXPECT_EQ(pScrolling->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(EditTest, TextGoesInAndComesBackThroughTheCodePage)
{
    struct Row {
        const char* name;
        DWORD style;
        const char* text;                 // UTF-8 of the Windows-1251 text set
        std::vector<const char*> lines;   // what the control shows
        const char* readBack;             // UTF-8 of what GetWindowText gives
    };
    const Row rows[] = {
        {"single line", 0, "Заголовок «номер» №5", {"Заголовок «номер» №5"}, "Заголовок «номер» №5"},
        {"CR LF breaks a multi-line text, read back as LF", ES_MULTILINE, "один\r\nдва", {"один", "два"}, "один\nдва"},
        {"a lone CR stays in its line", ES_MULTILINE, "a\rb", {"a\u240Db"}, "a\rb"},
        {"a lone LF is a line break", ES_MULTILINE, "a\nb", {"a", "b"}, "a\nb"},
        {"a no-break space stays one", ES_MULTILINE, "a\u00A0b", {"a\u00A0b"}, "a\u00A0b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Make(row.style).SetWindowText(W(row.text));
        std::vector<QString> shown;
        // The widget's type tells the two kinds apart. A multi-line text is compared block by
        // block, so a lone CR that wrongly split a line would show up as an extra entry.
        if (auto* pText = qobject_cast<QPlainTextEdit*>(m_edit.GetSafeHwnd())) {
            for (QTextBlock block = pText->document()->begin(); block.isValid(); block = block.next())
                shown.push_back(block.text());
        } else {
            shown.push_back(static_cast<QLineEdit*>(m_edit.GetSafeHwnd())->text());
        }
        std::vector<QString> expected;
        for (const char* line : row.lines)
            expected.push_back(Q(line));
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(m_edit.GetWindowText(), W(row.readBack));
        m_edit.DestroyWindow();
    }
}

TEST_F(EditTest, CharactersWithoutWindows1251FormFollowThePolicy)
{
    Make(ES_MULTILINE);
    TypeText(m_edit.GetSafeHwnd(), Q("≠ 😀 ё"));
    // The emoji is a surrogate pair, yet gives one question mark, not two. The plain call
    // replaces; numeric references have to be asked for.
    EXPECT_EQ(m_edit.GetWindowText(), W("? ? ё"));
    EXPECT_EQ(m_edit.GetWindowText(codepage::Unmappable::NumericReference), W("&#8800; &#128512; ё"));
}

TEST_F(EditTest, EnterBelongsToTheDialogUnlessTheEditWantsIt)
{
    struct Row {
        const char* name;
        DWORD style;
        Qt::KeyboardModifiers modifiers;
        bool accepted;     // the edit took the key
        const char* text;  // afterwards, from "ab" with the caret between
    };
    const Row rows[] = {
        {"Enter is left to the dialog", ES_MULTILINE, Qt::NoModifier, false, "ab"},
        {"Shift+Enter too", ES_MULTILINE, Qt::ShiftModifier, false, "ab"},
        {"Ctrl+Enter breaks the line", ES_MULTILINE, Qt::ControlModifier, true, "a\nb"},
        {"with ES_WANTRETURN Enter breaks the line", ES_MULTILINE | ES_WANTRETURN, Qt::NoModifier, true, "a\nb"},
        {"with ES_WANTRETURN Shift+Enter is a plain break", ES_MULTILINE | ES_WANTRETURN, Qt::ShiftModifier, true,
         "a\nb"},
        {"a read-only edit takes no break", ES_MULTILINE | ES_READONLY, Qt::ControlModifier, true, "ab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Make(row.style).SetWindowText("ab");
        auto* pText = static_cast<QPlainTextEdit*>(m_edit.GetSafeHwnd());
        QTextCursor cursor = pText->textCursor();
        cursor.setPosition(1);
        // textCursor returns a copy, so the moved caret takes effect only when it is set back.
        pText->setTextCursor(cursor);
        // The event is built by hand and sent synchronously, so its accepted flag can be read
        // afterwards; QTest::keyClick would not give it back. The read-only row shows that the
        // flag and the text are separate: the key is taken, yet nothing changes.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, row.modifiers);
        QApplication::sendEvent(pText, &key);
        EXPECT_EQ(key.isAccepted(), row.accepted);
        EXPECT_EQ(m_edit.GetWindowText(), CString(row.text));
        m_edit.DestroyWindow();
    }
}

}  // namespace
