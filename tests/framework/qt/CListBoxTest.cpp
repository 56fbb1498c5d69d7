// SPDX-License-Identifier: MIT
#include "framework/qt/CListBox.h"

#include <QAccessible>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/framework/qt/QtTestSupport.h"
#include "tests/support/PrintTo.h"

namespace {

constexpr UINT kListId = 140;
constexpr UINT kOtherId = 141;

// A pane with two lists: it records the double-click notifications its map receives.
class CListParent : public CWnd {
public:
    std::string m_trace;

protected:
    void OnDblclkList() { m_trace += "dblclk 140;"; }
    void OnDblclkOther() { m_trace += "dblclk 141;"; }
    DECLARE_MESSAGE_MAP()
};

const AFX_MSGMAP* CListParent::GetThisMessageMap()
{
    static constexpr auto kEntries = afxmsg::Rows<CListParent>(
        afxmsg::Notify<&CListParent::OnDblclkList>(LBN_DBLCLK, kListId),
        afxmsg::Notify<&CListParent::OnDblclkOther>(LBN_DBLCLK, kOtherId));
    static constexpr AFX_MSGMAP kMap{&CWnd::GetThisMessageMap, kEntries};
    return &kMap;
}

class ListBoxTest : public ::testing::Test {
protected:
    void Create(DWORD dwStyle)
    {
        CreateTopLevel(m_parent, 300, 200);
        ASSERT_TRUE(m_list.Create(dwStyle, CRect(0, 0, 150, 200), &m_parent, kListId));
        ASSERT_TRUE(m_other.Create(dwStyle, CRect(150, 0, 300, 200), &m_parent, kOtherId));
        for (const char* name : {"b.htm", "a.htm", "index.htm"})
            m_list.AddString(name);
        m_other.AddString("other.htm");
    }

    // A point of item nIndex, in the window's coordinates.
    QPoint ItemPoint(CListBox& list, int nIndex)
    {
        auto* pList = static_cast<QListWidget*>(list.GetSafeHwnd());
        const QPoint inViewport = pList->visualItemRect(pList->item(nIndex)).center();
        return pList->viewport()->mapTo(m_parent.GetSafeHwnd(), inViewport);
    }
    QWindow* Window() { return m_parent.GetSafeHwnd()->windowHandle(); }

    CListParent m_parent;
    CListBox m_list;
    CListBox m_other;
};

TEST_F(ListBoxTest, NamesStandInTheOrderAdded)
{
    Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY);
    EXPECT_EQ(m_list.GetCount(), 3);
    EXPECT_EQ(m_list.AddString(W("Ёжик.htm")), 3);
    const char* expected[] = {"b.htm", "a.htm", "index.htm"};
    for (int i = 0; i < 3; ++i) {
        CString name;
        EXPECT_EQ(m_list.GetText(i, name), static_cast<int>(std::strlen(expected[i])));
        EXPECT_EQ(name, CString(expected[i]));
    }
    // Shown in Unicode, given back as the bytes that were added.
    auto* pList = static_cast<QListWidget*>(m_list.GetSafeHwnd());
    EXPECT_EQ(pList->item(3)->text(), Q("Ёжик.htm"));
    CString name("unchanged");
    EXPECT_EQ(m_list.GetText(3, name), 8);
    EXPECT_EQ(name, W("Ёжик.htm"));
    EXPECT_EQ(m_list.GetText(4, name), LB_ERR);
    EXPECT_EQ(m_list.GetText(-1, name), LB_ERR);
    EXPECT_EQ(name, W("Ёжик.htm"));

    m_list.ResetContent();
    EXPECT_EQ(m_list.GetCount(), 0);
    EXPECT_EQ(m_list.AddString("c.htm"), 0);
}

// Names inserted and removed in the middle: the others keep their order, and each boundary
// of the index answers as written.
TEST_F(ListBoxTest, NamesAreInsertedAndRemovedInPlace)
{
    Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY);
    const auto names = [this] {
        std::string all;
        for (int i = 0; i < m_list.GetCount(); ++i) {
            CString name;
            m_list.GetText(i, name);
            all += name.str() + " ";
        }
        return all;
    };
    struct EditCase {
        const char* name;
        bool bInsert;
        int nIndex;
        int answer;
        std::string after;
    };
    const EditCase cases[] = {
        {"insert before the first", true, 0, 0, "0.htm b.htm a.htm index.htm "},
        {"insert in the middle", true, 2, 2, "0.htm b.htm 2.htm a.htm index.htm "},
        {"insert at the end by its index", true, 5, 5, "0.htm b.htm 2.htm a.htm index.htm 5.htm "},
        {"insert at the end by -1", true, -1, 6, "0.htm b.htm 2.htm a.htm index.htm 5.htm -1.htm "},
        {"insert past the end", true, 8, LB_ERR, "0.htm b.htm 2.htm a.htm index.htm 5.htm -1.htm "},
        {"insert before -1", true, -2, LB_ERR, "0.htm b.htm 2.htm a.htm index.htm 5.htm -1.htm "},
        {"delete the first", false, 0, 6, "b.htm 2.htm a.htm index.htm 5.htm -1.htm "},
        {"delete in the middle", false, 1, 5, "b.htm a.htm index.htm 5.htm -1.htm "},
        {"delete the last", false, 4, 4, "b.htm a.htm index.htm 5.htm "},
        {"delete past the end", false, 4, LB_ERR, "b.htm a.htm index.htm 5.htm "},
        {"delete at -1", false, -1, LB_ERR, "b.htm a.htm index.htm 5.htm "},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CString name((std::to_string(c.nIndex) + ".htm").c_str());
        EXPECT_EQ(c.bInsert ? m_list.InsertString(c.nIndex, name) : m_list.DeleteString(c.nIndex), c.answer);
        EXPECT_EQ(names(), c.after);
    }
    // The selected name stays selected while others come and go before it.
    m_list.SetCurSel(1);
    m_list.InsertString(0, "first.htm");
    m_list.DeleteString(1);
    CString selected;
    m_list.GetText(m_list.GetCurSel(), selected);
    EXPECT_EQ(selected, "a.htm");
}

TEST_F(ListBoxTest, SelectionIsTheCurrentName)
{
    Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY);
    EXPECT_EQ(m_list.GetCurSel(), LB_ERR);
    EXPECT_EQ(m_list.SetCurSel(2), 2);
    EXPECT_EQ(m_list.GetCurSel(), 2);
    EXPECT_EQ(m_list.SetCurSel(3), LB_ERR);
    EXPECT_EQ(m_list.GetCurSel(), LB_ERR);
    m_list.SetCurSel(1);
    EXPECT_EQ(m_list.SetCurSel(-1), LB_ERR);
    EXPECT_EQ(m_list.GetCurSel(), LB_ERR);
    m_list.SetCurSel(0);
    m_list.ResetContent();
    EXPECT_EQ(m_list.GetCurSel(), LB_ERR);
}

TEST_F(ListBoxTest, DoubleClickNotifiesTheParentWithTheControlsNumber)
{
    Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY);
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, ItemPoint(m_list, 1));
    EXPECT_EQ(m_parent.m_trace, "dblclk 140;");
    // The name under the pointer is selected by the time the parent asks.
    EXPECT_EQ(m_list.GetCurSel(), 1);

    m_parent.m_trace.clear();
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, ItemPoint(m_other, 0));
    EXPECT_EQ(m_parent.m_trace, "dblclk 141;");
}

TEST_F(ListBoxTest, ClickAndArrowKeysOnlySelect)
{
    Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY);
    QTest::mouseClick(Window(), Qt::LeftButton, {}, ItemPoint(m_list, 0));
    EXPECT_EQ(m_list.GetCurSel(), 0);
    QTest::keyClick(m_list.GetSafeHwnd(), Qt::Key_Down);
    EXPECT_EQ(m_list.GetCurSel(), 1);
    QTest::keyClick(m_list.GetSafeHwnd(), Qt::Key_Down);
    QTest::keyClick(m_list.GetSafeHwnd(), Qt::Key_Space);
    EXPECT_EQ(m_list.GetCurSel(), 2);
    QTest::mouseClick(Window(), Qt::RightButton, {}, ItemPoint(m_list, 2));
    EXPECT_EQ(m_parent.m_trace, "");
}

// Enter and the keypad's Enter open the current name as a double-click does: selected first,
// then the same notification. With other modifiers, or with no current name, nothing.
TEST_F(ListBoxTest, EnterOnTheCurrentNameNotifiesAsADoubleClick)
{
    Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY);
    QWidget* pList = m_list.GetSafeHwnd();
    pList->setFocus();
    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int selected;  // after the key
        const char* trace;
    };
    const Row rows[] = {
        {"no current name yet", Qt::Key_Return, {}, LB_ERR, ""},
        {"Down makes the first name current and selects it", Qt::Key_Down, {}, 0, ""},
        {"Enter opens it", Qt::Key_Return, {}, 0, "dblclk 140;"},
        {"the keypad's Enter selects the current name and opens it", Qt::Key_Enter, Qt::KeypadModifier, 1,
         "dblclk 140;"},
        {"Shift+Enter does not", Qt::Key_Return, Qt::ShiftModifier, 1, ""},
        {"Ctrl+Enter does not", Qt::Key_Return, Qt::ControlModifier, 1, ""},
    };
    auto* pListWidget = static_cast<QListWidget*>(pList);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_parent.m_trace.clear();
        // Before the keypad's Enter, the second name becomes current without being selected.
        if (row.key == Qt::Key_Enter)
            pListWidget->selectionModel()->setCurrentIndex(pListWidget->model()->index(1, 0), QItemSelectionModel::NoUpdate);
        QTest::keyClick(pList, row.key, row.modifiers);
        EXPECT_EQ(m_list.GetCurSel(), row.selected);
        EXPECT_EQ(m_parent.m_trace, row.trace);
    }
}

TEST_F(ListBoxTest, WithoutNotifyStyleEnterSaysNothing)
{
    Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL);
    m_list.SetCurSel(1);
    QTest::keyClick(m_list.GetSafeHwnd(), Qt::Key_Return);
    EXPECT_EQ(m_parent.m_trace, "");
}

// The horizontal scroll reaches the end of the widest name of the names listed now, however
// wide the names listed before were.
TEST_F(ListBoxTest, TheHorizontalRangeFollowsTheWidestNameListed)
{
    Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY);
    auto* pList = static_cast<QListWidget*>(m_list.GetSafeHwnd());
    QScrollBar* pBar = pList->horizontalScrollBar();
    auto reach = [&] {
        QApplication::processEvents();
        return pBar->maximum() + pList->viewport()->width();
    };
    const QString wide = QString("a long name of an article, wider than the list, ").repeated(3) + ".htm";
    const int wideWidth = pList->fontMetrics().horizontalAdvance(wide);
    ASSERT_GT(wideWidth, pList->viewport()->width());

    EXPECT_EQ(reach(), pList->viewport()->width()) << "short names: nothing to scroll";
    // A wide name among short ones, as a rescan finds it.
    m_list.ResetContent();
    m_list.AddString("a.htm");
    m_list.AddString(*codepage::FromUtf8(wide.toStdString()));
    m_list.AddString("z.htm");
    EXPECT_GE(reach(), wideWidth);
    pBar->setValue(pBar->maximum());
    EXPECT_GE(pList->visualItemRect(pList->item(1)).right() + 1, pList->viewport()->width() - 8)
        << "the end of the wide name shows at the end of the scroll";
    // Short names again: the range goes back.
    m_list.ResetContent();
    m_list.AddString("b.htm");
    EXPECT_EQ(reach(), pList->viewport()->width());
}

// The size of a row that shows the name whole, as the style measures the item of a list with
// that font and that name alone.
QSize WholeRow(const QFont& font, const QString& name)
{
    QListWidget alone;
    alone.setFont(font);
    alone.addItem(name);
    return alone.sizeHintForIndex(alone.model()->index(0, 0));
}

// Names that come and go one at a time, as a folder's rescan applies its edits: after each
// change the horizontal scroll reaches the end of the widest name listed then, and no further.
TEST_F(ListBoxTest, TheHorizontalRangeFollowsNamesInsertedAndDeleted)
{
    Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY);
    auto* pList = static_cast<QListWidget*>(m_list.GetSafeHwnd());
    QScrollBar* pBar = pList->horizontalScrollBar();
    const QString wider = QString("a name wider than the list, ").repeated(2) + ".htm";
    const QString widest = QString("a longer name of an article, wider than the list, ").repeated(3) + ".htm";
    const CString strWider = W(wider.toStdString());
    const CString strWidest = W(widest.toStdString());
    ASSERT_GT(WholeRow(pList->font(), wider).width(), pList->viewport()->width());
    ASSERT_GT(WholeRow(pList->font(), widest).width(), WholeRow(pList->font(), wider).width());

    struct Step {
        const char* what;
        std::function<void()> change;
        QString widest;  // empty: nothing to scroll
    };
    const Step steps[] = {
        {"the wider name inserted in the middle", [&] { m_list.InsertString(1, strWider); }, wider},
        {"the widest inserted first", [&] { m_list.InsertString(0, strWidest); }, widest},
        // Not last: the list samples the last name's size, which would hide a miscount.
        {"a second widest inserted, not last", [&] { m_list.InsertString(3, strWidest); }, widest},
        {"the first widest deleted: the second still needs the range", [&] { m_list.DeleteString(0); }, widest},
        {"the second widest deleted: back to the wider", [&] { m_list.DeleteString(2); }, wider},
        {"the wider deleted: short names only", [&] { m_list.DeleteString(1); }, {}},
        {"all names replaced by short ones and the widest",
         [&] {
             m_list.ResetContent();
             m_list.AddString("a.htm");
             m_list.AddString(strWidest);
             m_list.AddString("z.htm");
         },
         widest},
        {"the list's font grows", [&] { pList->setFont(QFont(pList->font().family(), pList->font().pointSize() * 2)); },
         widest},
        {"the widest deleted in the larger font", [&] { m_list.DeleteString(1); }, {}},
        {"the content reset", [&] { m_list.ResetContent(); }, {}},
        {"the wider name added alone", [&] { m_list.AddString(strWider); }, wider},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        QApplication::processEvents();
        const int reach = pBar->maximum() + pList->viewport()->width();
        if (step.widest.isEmpty()) {
            EXPECT_EQ(reach, pList->viewport()->width()) << "nothing to scroll";
            continue;
        }
        // Within a pixel: the list measures a name by its advance, the style by its layout.
        const int whole = WholeRow(pList->font(), step.widest).width();
        EXPECT_GE(reach, whole) << "the end of the widest name can be scrolled to";
        EXPECT_LE(reach, whole + 1) << "no further than the widest name needs";
        // Every row as high as the row of its name alone, however wide the widest.
        EXPECT_EQ(pList->visualItemRect(pList->item(0)).height(),
                  WholeRow(pList->font(), pList->item(0)->text()).height());
    }
}

// A screen reader walking the window finds the list and every name in it.
TEST_F(ListBoxTest, AScreenReaderFindsEveryNameAsAnItemOfTheList)
{
    Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY);
    m_list.AddString(W("Ёжик.htm"));
    m_list.SetAccessibleName(W("Статьи выпуска"));
    QAccessibleInterface* pList = QAccessible::queryAccessibleInterface(m_list.GetSafeHwnd());
    ASSERT_TRUE(pList);
    EXPECT_EQ(pList->role(), QAccessible::List);
    EXPECT_EQ(pList->text(QAccessible::Name), Q("Статьи выпуска"));
    const char* expected[] = {"b.htm", "a.htm", "index.htm", "Ёжик.htm"};
    ASSERT_EQ(pList->childCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i]);
        QAccessibleInterface* pItem = pList->child(i);
        ASSERT_TRUE(pItem);
        EXPECT_EQ(pItem->role(), QAccessible::ListItem);
        EXPECT_EQ(pItem->text(QAccessible::Name), Q(expected[i]));
        EXPECT_EQ(pList->indexOfChild(pItem), i);
    }
}

TEST_F(ListBoxTest, WithoutNotifyStyleADoubleClickSaysNothing)
{
    Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL);
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, ItemPoint(m_list, 1));
    EXPECT_EQ(m_list.GetCurSel(), 1);
    EXPECT_EQ(m_parent.m_trace, "");
}

TEST(ListBoxWithoutWindow, RefusesNames)
{
    CListBox list;
    EXPECT_EQ(list.AddString("a.htm"), LB_ERR);
    EXPECT_EQ(list.InsertString(0, "a.htm"), LB_ERR);
    EXPECT_EQ(list.DeleteString(0), LB_ERR);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    CString name;
    EXPECT_EQ(list.GetText(0, name), LB_ERR);
}

}  // namespace
