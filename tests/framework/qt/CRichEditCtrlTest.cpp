// SPDX-License-Identifier: MIT
#include "framework/qt/CRichEditCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/qt/AfxWidget.h"
#include "framework/qt/CMenu.h"
#include "framework/qt/TextView.h"
#include "tests/support/ModalHelpers.h"
#include "tests/framework/qt/QtTestSupport.h"
#include "tests/support/PrintTo.h"

namespace {

// WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
// ES_AUTOHSCROLL | ES_READONLY, as the article pane creates its control.
constexpr DWORD kTextStyle = 0x503008C4;
constexpr UINT kTextId = 150;
constexpr UINT kCopyCommand = 160;

// A stream over bytes: each call delivers at most `step` bytes; the call numbered
// `failAtCall` (from 1) fails with status 7.
struct Source {
    std::string bytes;
    std::size_t step = 4096;
    int failAtCall = 0;
    std::size_t pos = 0;
    int calls = 0;
};

DWORD ReadSource(DWORD_PTR dwCookie, BYTE* pbBuff, LONG cb, LONG* pcb)
{
    auto* pSource = reinterpret_cast<Source*>(dwCookie);
    ++pSource->calls;
    *pcb = 0;
    if (pSource->calls == pSource->failAtCall)
        return 7;
    const std::size_t n =
        std::min({static_cast<std::size_t>(cb), pSource->step, pSource->bytes.size() - pSource->pos});
    std::memcpy(pbBuff, pSource->bytes.data() + pSource->pos, n);
    pSource->pos += n;
    *pcb = static_cast<LONG>(n);
    return 0;
}

LONG Stream(CRichEditCtrl& edit, Source& source)
{
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&source), 0, ReadSource};
    return edit.StreamIn(SF_TEXT, es);
}

LONG Stream(CRichEditCtrl& edit, const CString& bytes)
{
    Source source{std::string(bytes.view())};
    return Stream(edit, source);
}

TextView* TextWidget(const CRichEditCtrl& edit)
{
    return static_cast<TextView*>(edit.GetSafeHwnd());
}

std::vector<QString> Lines(const CRichEditCtrl& edit)
{
    std::vector<QString> lines;
    for (std::size_t i = 0; i < TextWidget(edit)->LineCount(); ++i)
        lines.push_back(TextWidget(edit)->LineText(i));
    return lines;
}

// Selects the first occurrence of `shown` (the text as the control holds it: "\n" between
// lines, U+240D for a lone CR).
void Select(CRichEditCtrl& edit, const QString& shown)
{
    TextView* pText = TextWidget(edit);
    const QString all = pText->toPlainText();
    const qsizetype start = all.indexOf(shown);
    ASSERT_GE(start, 0) << shown.toStdString();
    pText->setTextCursor({static_cast<int>(start), static_cast<int>(start + shown.size())});
}

class RichEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateTopLevel(m_parent);
        ASSERT_TRUE(m_edit.Create(kTextStyle, CRect(0, 0, 300, 200), &m_parent, kTextId));
    }

    CWnd m_parent;
    CRichEditCtrl m_edit;
};

TEST_F(RichEditTest, StyleMakesReadOnlySelectableControlWithoutWrapOrFrame)
{
    TextView* pText = TextWidget(m_edit);
    EXPECT_EQ(pText->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(pText->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(pText->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(pText->contextMenuPolicy(), Qt::PreventContextMenu);

    // A line far wider than the control scrolls sideways instead of wrapping.
    Stream(m_edit, CString(std::string(500, 'x')));
    EXPECT_EQ(Lines(m_edit).size(), 1U);
    EXPECT_GT(pText->horizontalScrollBar()->maximum(), 0);

    // The keys select the text; those that edit a text widget change nothing, and cutting
    // leaves the clipboard alone.
    const CString text("first line\r\nsecond line");
    Stream(m_edit, text);
    QTest::keyClick(pText, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(m_edit.GetSelectionType(), SEL_TEXT);
    struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {
        {"a letter", Qt::Key_Z, Qt::NoModifier},    {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"Tab", Qt::Key_Tab, Qt::NoModifier},       {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
        {"Delete", Qt::Key_Delete, Qt::NoModifier}, {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
        {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier}, {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier}, {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(key.name);
        pText->selectAll();
        QGuiApplication::clipboard()->setText("before");
        QTest::keyClick(pText, key.key, key.modifiers);
        EXPECT_EQ(m_edit.GetWindowText(), text);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("before"));
    }
}

TEST_F(RichEditTest, StreamInReplacesTheWholeContents)
{
    struct Row {
        const char* name;
        const char* first;   // UTF-8, streamed first
        const char* second;  // UTF-8, streamed next
        std::vector<QString> lines;
    };
    const Row rows[] = {
        {"a second stream replaces the first", "first\r\nsecond\r\n", "third", {"third"}},
        {"an empty stream empties the control", "text\r\nmore", "", {""}},
        {"CR LF is a line break", "x", "one\r\ntwo\r\n", {"one", "two", ""}},
        {"a lone CR stays a character of its line", "x", "a\rb\r\nc", {Q("a\u240Db"), "c"}},
        {"Windows-1251 bytes are decoded", "x", "Мир\r\nЁж — «да»", {Q("Мир"), Q("Ёж — «да»")}},
        {"a no-break space and byte 0x98 keep their characters", "x", "a\u00A0b\u0098", {Q("a\u00A0b\u0098")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stream(m_edit, W(row.first));
        const CString second = W(row.second);
        Stream(m_edit, second);
        EXPECT_EQ(Lines(m_edit), row.lines);
        // Read back, the control's text is the bytes streamed in.
        EXPECT_EQ(m_edit.GetWindowText(), second);
    }
}

TEST_F(RichEditTest, StreamInAsksUntilTheCallbackDeliversNothing)
{
    // 10000 bytes in pieces of 7: far more than one buffer, and never a full one.
    std::string bytes;
    for (int i = 0; bytes.size() < 10000; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    Source source{bytes, 7};
    const LONG nChars = Stream(m_edit, source);
    EXPECT_EQ(m_edit.GetWindowText(), CString(bytes));
    EXPECT_EQ(source.calls, static_cast<int>((bytes.size() + 6) / 7) + 1);
    // Characters of the new contents, a line break counting one.
    const auto nBreaks = static_cast<LONG>(std::count(bytes.begin(), bytes.end(), '\n'));
    EXPECT_EQ(nChars, static_cast<LONG>(bytes.size()) - nBreaks);
}

// A size given for the stream only makes the room: a stream that gives more or fewer bytes,
// or none, gives its own text and lines.
TEST_F(RichEditTest, StreamInGivesTheStreamsTextWhateverSizeItWasTold)
{
    std::string bytes;
    for (int i = 0; bytes.size() < 200'000; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    for (const std::size_t hint : {std::size_t{0}, std::size_t{1}, bytes.size() / 2, bytes.size(), 4 * bytes.size()}) {
        SCOPED_TRACE(hint);
        Source source{bytes, 65536};
        EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&source), 0, ReadSource};
        m_edit.StreamIn(SF_TEXT, es, hint);
        EXPECT_EQ(m_edit.GetWindowText(), CString(bytes));
        ASSERT_EQ(TextWidget(m_edit)->LineCount(), static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
        EXPECT_EQ(Lines(m_edit)[1], "line 1");
    }
    Source empty{""};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&empty), 0, ReadSource};
    m_edit.StreamIn(SF_TEXT, es, 4096);
    EXPECT_EQ(m_edit.GetWindowText(), CString(""));
}

TEST_F(RichEditTest, StreamInEndsAtAFailingCallbackAndKeepsWhatWasRead)
{
    Stream(m_edit, CString("old text"));
    Source source{"abcdefghij", 4, 3};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&source), 0, ReadSource};
    m_edit.StreamIn(SF_TEXT, es);
    EXPECT_EQ(es.dwError, 7U);
    EXPECT_EQ(source.calls, 3);
    EXPECT_EQ(m_edit.GetWindowText(), CString("abcdefgh"));
}

TEST(RichEditWithoutWindow, AnswersNothing)
{
    CRichEditCtrl edit;
    EXPECT_EQ(Stream(edit, CString("abc")), 0);
    EXPECT_EQ(edit.GetSelectionType(), SEL_EMPTY);
    EXPECT_EQ(edit.GetWindowText(), CString());
}

TEST_F(RichEditTest, CopyPutsExactlyTheSelectionOnTheClipboard)
{
    Stream(m_edit, W("Первая строка\r\nвторая\u00A0строка\r\nтретья\rконец"));
    struct Row {
        const char* name;
        const char* selected;  // as the control shows it
        const char* copied;
    };
    const Row rows[] = {
        {"part of one line", "строка", "строка"},
        {"across a line break", "строка\nвтор", "строка\nвтор"},
        {"a no-break space stays one", "вторая\u00A0строка", "вторая\u00A0строка"},
        {"a lone CR is copied as CR", "третья\u240Dконец", "третья\rконец"},
        {"the whole text", "Первая строка\nвторая\u00A0строка\nтретья\u240Dконец",
         "Первая строка\nвторая\u00A0строка\nтретья\rконец"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Select(m_edit, Q(row.selected));
        EXPECT_EQ(m_edit.GetSelectionType(), SEL_TEXT);
        QGuiApplication::clipboard()->setText("before");
        m_edit.SendMessage(WM_COPY);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), Q(row.copied));
    }
}

TEST_F(RichEditTest, CopyWithoutSelectionLeavesTheClipboardAlone)
{
    Stream(m_edit, CString("some text"));
    const int end = TextWidget(m_edit)->CharacterCount();
    TextWidget(m_edit)->setTextCursor({end, end});
    EXPECT_EQ(m_edit.GetSelectionType(), SEL_EMPTY);
    QGuiApplication::clipboard()->setText("before");
    m_edit.Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("before"));
}

// The widget's own press handling, recorded: the default handling of WM_RBUTTONDOWN.
class RecordingTextWidget : public AfxScrollWidget<TextView> {
public:
    RecordingTextWidget(QWidget* pParent, std::string* pTrace) : AfxScrollWidget(pParent), m_pTrace(pTrace) {}

protected:
    void mousePressEvent(QMouseEvent* pEvent) override
    {
        *m_pTrace += "qt;";
        AfxScrollWidget::mousePressEvent(pEvent);
    }

private:
    std::string* m_pTrace;
};

// The article pane's control in small: a right button press with a selection tracks a
// one-item menu owned by the control, whose command copies the selection; every press
// then gets the default handling.
class CMenuEdit : public CRichEditCtrl {
public:
    std::string m_trace;
    std::unique_ptr<CMenu> m_pMenu;
    bool m_bRecordQt = false;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override
    {
        if (m_bRecordQt)
            return new RecordingTextWidget(pParent, &m_trace);
        return CRichEditCtrl::CreateWidget(cs, pParent);
    }

    void OnRButtonDown(UINT, CPoint point)
    {
        m_trace += "down(" + std::to_string(GetSelectionType()) + ");";
        if (GetSelectionType() != SEL_EMPTY) {
            m_pMenu = std::make_unique<CMenu>();
            m_pMenu->CreatePopupMenu();
            m_pMenu->AppendMenu(MF_STRING, kCopyCommand, W("Занести выделенное в Clipboard"));
            CPoint screen = point;
            ClientToScreen(&screen);
            m_trace += "menu;";
            m_pMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, screen.x, screen.y, this);
            m_trace += "closed;";
        }
        Default();
        m_trace += "default;";
    }
    void OnCopySelection()
    {
        m_trace += "copy;";
        SendMessage(WM_COPY);
    }
    DECLARE_MESSAGE_MAP()
};

const AFX_MSGMAP* CMenuEdit::GetThisMessageMap()
{
    static constexpr auto kEntries = afxmsg::Rows<CMenuEdit>(
        afxmsg::Message<&CMenuEdit::OnRButtonDown>(WM_RBUTTONDOWN),
        afxmsg::Command<&CMenuEdit::OnCopySelection>(kCopyCommand));
    static constexpr AFX_MSGMAP kMap{&CRichEditCtrl::GetThisMessageMap, kEntries};
    return &kMap;
}

class RightClickTest : public ::testing::Test {
protected:
    // A menu that a broken control left open must not reach the next test.
    void TearDown() override { CloseModalWindows(); }

    void Create(bool bRecordQt)
    {
        CreateTopLevel(m_parent);
        m_edit.m_bRecordQt = bRecordQt;
        ASSERT_TRUE(m_edit.Create(kTextStyle, CRect(0, 0, 300, 200), &m_parent, kTextId));
        Stream(m_edit, CString("alpha beta gamma\r\ndelta epsilon\r\n"));
    }

    // A right click as the window system delivers it, at a point of the text's viewport.
    void RightClick(QPoint viewportPoint)
    {
        QWidget* pViewport = TextWidget(m_edit)->viewport();
        const QPoint inWindow = pViewport->mapTo(m_parent.GetSafeHwnd(), viewportPoint);
        QWindow* pWindow = m_parent.GetSafeHwnd()->windowHandle();
        QTest::mousePress(pWindow, Qt::RightButton, {}, inWindow);
        QTest::mouseRelease(pWindow, Qt::RightButton, {}, inWindow);
    }

    CWnd m_parent;
    CMenuEdit m_edit;
};

TEST_F(RightClickTest, ReachesTheMapBeforeTheWidgetsOwnHandlingAndShowsNoQtMenu)
{
    Create(true);
    {
        NoModalGuard guard;  // closes (and counts) any menu that Qt would show
        RightClick(QPoint(30, 5));
        EXPECT_EQ(guard.closed(), 0);
    }
    EXPECT_EQ(m_edit.m_trace, "down(0);qt;default;");

    // With a selection the handler's own menu comes first; the answer's guard would close a
    // second, Qt's, and fail.
    Select(m_edit, "beta");
    m_edit.m_trace.clear();
    ModalAnswer dismiss(ModalAnswer::popup, [](QWidget* pMenu) { pMenu->close(); });
    RightClick(QPoint(30, 5));
    EXPECT_TRUE(dismiss.answered());
    EXPECT_EQ(m_edit.m_trace, "down(1);menu;closed;qt;default;");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(RightClickTest, MenuItemCopiesTheSelectionWhereverTheClickFalls)
{
    Create(false);
    Select(m_edit, "delta eps");
    QGuiApplication::clipboard()->setText("before");
    QPoint menuPos;
    ModalAnswer choose(ModalAnswer::popup, [&](QWidget* pWidget) {
        auto* pMenu = qobject_cast<QMenu*>(pWidget);
        ASSERT_NE(pMenu, nullptr);
        ASSERT_EQ(pMenu->actions().size(), 1);
        menuPos = pMenu->pos();
        QAction* pItem = pMenu->actions().front();
        EXPECT_EQ(pItem->text(), Q("Занести выделенное в Clipboard"));
        QTest::mouseClick(pMenu, Qt::LeftButton, {}, pMenu->actionGeometry(pItem).center());
    });
    // The click falls on the first line, outside the selection.
    const QPoint click(40, 6);
    RightClick(click);
    EXPECT_TRUE(choose.answered());
    EXPECT_EQ(m_edit.m_trace, "down(1);menu;copy;closed;default;");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("delta eps"));
    // The menu's top-left corner stood at the pointer.
    EXPECT_EQ(menuPos, TextWidget(m_edit)->viewport()->mapToGlobal(click));
}

TEST_F(RightClickTest, DismissingTheMenuCopiesNothing)
{
    Create(false);
    Select(m_edit, "gamma");
    QGuiApplication::clipboard()->setText("before");
    ModalAnswer dismiss(ModalAnswer::popup, [](QWidget* pMenu) { QTest::keyClick(pMenu, Qt::Key_Escape); });
    RightClick(QPoint(10, 5));
    EXPECT_TRUE(dismiss.answered());
    EXPECT_EQ(m_edit.m_trace, "down(1);menu;closed;default;");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("before"));
}

}  // namespace
