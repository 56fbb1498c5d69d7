// SPDX-License-Identifier: MIT
#include "framework/qt/CListBox.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QtMath>
#include <algorithm>
#include <map>

#include "framework/qt/AfxWidget.h"
#include "framework/qt/QtText.h"

IMPLEMENT_DYNAMIC(CListBox, CWnd)

namespace {

// Each item keeps the name's own bytes, so GetText gives back exactly what was added.
constexpr int kBytesRole = Qt::UserRole;

}  // namespace

// Gives every name the same size: the style's row height, and the width of the widest name
// listed. With sizes uniform the list lays out a hundred thousand names in a moment (it asks
// for one size instead of measuring every name on every change); the widths are counted
// here as names come and go instead, so that the horizontal scroll still reaches the end of
// the widest name.
class AfxNameDelegate : public QStyledItemDelegate {
public:
    explicit AfxNameDelegate(QWidget* pList)
        : QStyledItemDelegate(pList), m_metrics(pList->font())
    {
    }

    // A name is counted before the list holds it and uncounted before it goes (measured
    // again in the same font, to the same width), so that whenever the list lays its names
    // out, the counts match them.
    void Added(const QString& name) { ++m_countByWidth[TextWidth(name)]; }
    void Removed(const QString& name)
    {
        const auto it = m_countByWidth.find(TextWidth(name));
        if (it != m_countByWidth.end() && --it->second == 0)
            m_countByWidth.erase(it);
    }
    void Cleared() { m_countByWidth.clear(); }
    // The list's font has changed: every name is measured again in the new one.
    void FontChanged(const QListWidget& list)
    {
        m_metrics = QFontMetricsF(list.font());
        m_countByWidth.clear();
        for (int i = 0; i < list.count(); ++i)
            Added(list.item(i)->text());
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* pWidget = opt.widget;
        const QStyle* pStyle = pWidget ? pWidget->style() : QApplication::style();
        const QSize own = pStyle->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), pWidget);
        if (m_countByWidth.empty())
            return own;
        // What the style adds to a text's width (its margins), taken from a name of one letter,
        // since the sampled name may end in spaces, which the style leaves out of its width.
        const QString probe(QStringLiteral("W"));
        opt.text = probe;
        const int margins =
            pStyle->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), pWidget).width() - TextWidth(probe);
        return {std::max(own.width(), m_countByWidth.rbegin()->first + margins), own.height()};
    }

private:
    // The width of the name as the list draws it, in whole pixels.
    [[nodiscard]] int TextWidth(const QString& text) const { return qCeil(m_metrics.horizontalAdvance(text)); }

    QFontMetricsF m_metrics;
    // How many names need each width, in pixels: the widest is the last.
    std::map<int, int> m_countByWidth;
};

class AfxListWidget : public AfxScrollWidget<QListWidget> {
public:
    explicit AfxListWidget(QWidget* pParent)
        : AfxScrollWidget<QListWidget>(pParent), m_pNames(new AfxNameDelegate(this))
    {
        setItemDelegate(m_pNames);
    }

    [[nodiscard]] AfxNameDelegate& Names() const { return *m_pNames; }

protected:
    void changeEvent(QEvent* pEvent) override
    {
        // The list lays its names out again on its own; their widths must be known by then.
        if (pEvent->type() == QEvent::FontChange)
            m_pNames->FontChanged(*this);
        AfxScrollWidget<QListWidget>::changeEvent(pEvent);
    }

    void keyPressEvent(QKeyEvent* pEvent) override
    {
        auto* pList = dynamic_cast<CListBox*>(CWnd::FromHandle(this));
        const bool bEnter = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter;
        if (!bEnter || (pEvent->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !pList ||
            !(pList->GetStyle() & LBS_NOTIFY)) {
            AfxScrollWidget<QListWidget>::keyPressEvent(pEvent);
            return;
        }
        // As a double-click on the name: it is selected, then the parent is told.
        pEvent->accept();
        if (currentRow() < 0)
            return;
        if (!currentItem()->isSelected())
            setCurrentRow(currentRow(), QItemSelectionModel::ClearAndSelect);
        pList->OnWidgetDoubleClick();
    }

    bool viewportEvent(QEvent* pEvent) override
    {
        if (pEvent->type() != QEvent::MouseButtonDblClick
            || static_cast<QMouseEvent*>(pEvent)->button() != Qt::LeftButton)
            return AfxScrollWidget<QListWidget>::viewportEvent(pEvent);
        // The list's own handling first, so that the name under the pointer is selected
        // when the parent asks for the selection.
        const QPointer<QWidget> self(this);
        const bool result = AfxScrollWidget<QListWidget>::viewportEvent(pEvent);
        if (self) {
            if (auto* pList = dynamic_cast<CListBox*>(CWnd::FromHandle(this)))
                pList->OnWidgetDoubleClick();
        }
        return result;
    }

private:
    AfxNameDelegate* m_pNames;  // owned by the list, as its child
};

QWidget* CListBox::CreateWidget(const CREATESTRUCT&, QWidget* pParent)
{
    auto* pList = new AfxListWidget(pParent);
    pList->setSelectionMode(QAbstractItemView::SingleSelection);
    pList->setSortingEnabled(false);
    // Every item takes the size its delegate gives the one Qt samples: the width of the widest
    // name, so a longer name is not cut off at the end of the horizontal scroll. The list is
    // then laid out in one pass, quickly even for a hundred thousand names; laid out a batch
    // at a time, it painted nothing until the last batch.
    pList->setUniformItemSizes(true);
    pList->setLayoutMode(QListView::SinglePass);
    return pList;
}

BOOL CListBox::Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create("LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CListBox::OnWidgetDoubleClick()
{
    if (!(GetStyle() & LBS_NOTIFY))
        return;
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_COMMAND, (static_cast<WPARAM>(LBN_DBLCLK) << 16) | (GetDlgCtrlID() & 0xFFFF), 0);
}

namespace {

AfxListWidget* ListOf(const CWnd* pWnd)
{
    return static_cast<AfxListWidget*>(pWnd->GetSafeHwnd());
}

}  // namespace

int CListBox::GetCount() const
{
    return GetSafeHwnd() ? ListOf(this)->count() : 0;
}

void CListBox::ResetContent()
{
    if (!GetSafeHwnd())
        return;
    ListOf(this)->Names().Cleared();
    ListOf(this)->clear();
}

namespace {

QListWidgetItem* ItemOf(const CString& strItem)
{
    const QString text = afx::ToQString(strItem);
    auto* pItem = new QListWidgetItem(text);
    // The whole name, also where the pane is too narrow to show it.
    pItem->setToolTip(text);
    pItem->setData(kBytesRole, QByteArray(strItem.view().data(), strItem.GetLength()));
    return pItem;
}

}  // namespace

int CListBox::AddString(const CString& strItem)
{
    if (!GetSafeHwnd())
        return LB_ERR;
    AfxListWidget* pList = ListOf(this);
    QListWidgetItem* pItem = ItemOf(strItem);
    pList->Names().Added(pItem->text());
    pList->addItem(pItem);
    return pList->count() - 1;
}

int CListBox::InsertString(int nIndex, const CString& strItem)
{
    if (!GetSafeHwnd())
        return LB_ERR;
    AfxListWidget* pList = ListOf(this);
    if (nIndex == -1)
        nIndex = pList->count();
    if (nIndex < 0 || nIndex > pList->count())
        return LB_ERR;
    QListWidgetItem* pItem = ItemOf(strItem);
    pList->Names().Added(pItem->text());
    pList->insertItem(nIndex, pItem);
    return nIndex;
}

int CListBox::DeleteString(int nIndex)
{
    if (!GetSafeHwnd() || nIndex < 0 || nIndex >= ListOf(this)->count())
        return LB_ERR;
    AfxListWidget* pList = ListOf(this);
    pList->Names().Removed(pList->item(nIndex)->text());
    delete pList->takeItem(nIndex);
    return pList->count();
}

int CListBox::GetCurSel() const
{
    if (!GetSafeHwnd())
        return LB_ERR;
    const QModelIndexList selected = ListOf(this)->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? LB_ERR : selected.first().row();
}

int CListBox::SetCurSel(int nSelect)
{
    if (!GetSafeHwnd())
        return LB_ERR;
    QListWidget* pList = ListOf(this);
    if (nSelect < 0 || nSelect >= pList->count()) {
        pList->clearSelection();
        return LB_ERR;
    }
    pList->setCurrentRow(nSelect, QItemSelectionModel::ClearAndSelect);
    return nSelect;
}

int CListBox::GetCaretIndex() const
{
    return GetSafeHwnd() && ListOf(this)->currentRow() >= 0 ? ListOf(this)->currentRow() : LB_ERR;
}

int CListBox::SetCaretIndex(int nIndex)
{
    if (!GetSafeHwnd() || nIndex < 0 || nIndex >= ListOf(this)->count())
        return LB_ERR;
    QListWidget* pList = ListOf(this);
    pList->selectionModel()->setCurrentIndex(pList->model()->index(nIndex, 0), QItemSelectionModel::NoUpdate);
    return nIndex;
}

int CListBox::GetText(int nIndex, CString& rString) const
{
    if (!GetSafeHwnd() || nIndex < 0 || nIndex >= ListOf(this)->count())
        return LB_ERR;
    const QByteArray bytes = ListOf(this)->item(nIndex)->data(kBytesRole).toByteArray();
    rString = CString(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return rString.GetLength();
}
