// SPDX-License-Identifier: MIT
#include "framework/qt/CListBox.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>

#include "framework/qt/AfxWidget.h"
#include "framework/qt/QtText.h"

IMPLEMENT_DYNAMIC(CListBox, CWnd)

namespace {

// Each item keeps the name's own bytes, so GetText gives back exactly what was added.
constexpr int kBytesRole = Qt::UserRole;

}  // namespace

class AfxListWidget : public AfxScrollWidget<QListWidget> {
public:
    using AfxScrollWidget<QListWidget>::AfxScrollWidget;

protected:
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
};

QWidget* CListBox::CreateWidget(const CREATESTRUCT&, QWidget* pParent)
{
    auto* pList = new AfxListWidget(pParent);
    pList->setSelectionMode(QAbstractItemView::SingleSelection);
    pList->setSortingEnabled(false);
    // Not uniform: the list would take every item's size, its width too, from the last one,
    // and cut off a longer name even at the end of the horizontal scroll.
    pList->setUniformItemSizes(false);
    // Each item's size is its own, so laying out a list of many names measures every one of
    // them: a name inserted into a hundred thousand held the window up for half a second. The
    // list is laid out a batch at a time, with the window's events between.
    pList->setLayoutMode(QListView::Batched);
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

QListWidget* ListOf(const CWnd* pWnd)
{
    return static_cast<QListWidget*>(pWnd->GetSafeHwnd());
}

}  // namespace

int CListBox::GetCount() const
{
    return GetSafeHwnd() ? ListOf(this)->count() : 0;
}

void CListBox::ResetContent()
{
    if (GetSafeHwnd())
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
    QListWidget* pList = ListOf(this);
    pList->addItem(ItemOf(strItem));
    return pList->count() - 1;
}

int CListBox::InsertString(int nIndex, const CString& strItem)
{
    if (!GetSafeHwnd())
        return LB_ERR;
    QListWidget* pList = ListOf(this);
    if (nIndex == -1)
        nIndex = pList->count();
    if (nIndex < 0 || nIndex > pList->count())
        return LB_ERR;
    pList->insertItem(nIndex, ItemOf(strItem));
    return nIndex;
}

int CListBox::DeleteString(int nIndex)
{
    if (!GetSafeHwnd() || nIndex < 0 || nIndex >= ListOf(this)->count())
        return LB_ERR;
    QListWidget* pList = ListOf(this);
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
