// SPDX-License-Identifier: MIT
#include "framework/qt/ViewAccessible.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

#include "framework/qt/CWnd.h"

namespace {

// Marks chosen widgets with a dynamic property and gives Qt's accessibility a factory that answers
// only for marked ones, with a pane over the view's child windows. The pane's count, child and
// index methods each build the same filtered list afresh, so their indexes agree only while the
// widget's children stay the same.
constexpr const char* kPaneProperty = "afxAccessibleAsPane";

class AfxViewAccessible : public QAccessibleWidget {
public:
    explicit AfxViewAccessible(QWidget* pWidget) : QAccessibleWidget(pWidget, QAccessible::Pane) {}

    [[nodiscard]] int childCount() const override { return static_cast<int>(Children().size()); }
    [[nodiscard]] QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = Children();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index])
                                                     : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* pChild) const override
    {
        // An object that is no widget casts to null, which the list never holds, so the answer is
        // -1.
        return pChild ? static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(pChild->object()))) : -1;
    }

private:
    // The view's child windows (not the tree's or the list's own viewport, header and
    // scroll bars), in the order they were made.
    [[nodiscard]] QList<QWidget*> Children() const
    {
        QList<QWidget*> children;
        for (QObject* pObject : widget()->children()) {
            auto* pChild = qobject_cast<QWidget*>(pObject);
            if (pChild && !pChild->isWindow() && CWnd::FromHandle(pChild))
                children.push_back(pChild);
        }
        return children;
    }
};

QAccessibleInterface* ViewFactory(const QString&, QObject* pObject)
{
    auto* pWidget = qobject_cast<QWidget*>(pObject);
    // Null leaves the object to Qt's other factories, so unmarked widgets keep their usual
    // interface.
    if (!pWidget || !pWidget->property(kPaneProperty).toBool())
        return nullptr;
    return new AfxViewAccessible(pWidget);
}

}  // namespace

namespace afx {

void MakeAccessibleAsPane(QWidget* pWidget)
{
    static const bool bInstalled = (QAccessible::installFactory(ViewFactory), true);
    (void)bInstalled;
    // Qt caches an object's interface, so the mark must be set before the first query for it.
    pWidget->setProperty(kPaneProperty, true);
}

}  // namespace afx
