// SPDX-License-Identifier: MIT
#pragma once
// The framework's widgets: Qt widget classes that hand their events to their CWnd, so that
// the events reach the CWnd's message map before (and instead of) the widget's own
// handling. A widget finds its CWnd through CWnd::FromHandle, so a widget whose CWnd has
// gone simply behaves as a plain Qt widget.

#include <QAbstractScrollArea>
#include <QEvent>
#include <QKeyEvent>

#include "framework/qt/CWnd.h"

namespace afx {

inline bool IsWindowMessageEvent(QEvent::Type type)
{
    return type == QEvent::Resize || type == QEvent::MouseButtonPress || type == QEvent::KeyPress;
}

// The keys that open a context menu from the keyboard: the Menu key, and Shift+F10.
inline bool IsContextMenuKey(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
           (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

}  // namespace afx

template <class W>
class AfxWidget : public W {
public:
    using W::W;

protected:
    bool event(QEvent* pEvent) override
    {
        if (afx::IsWindowMessageEvent(pEvent->type())) {
            if (CWnd* pWnd = CWnd::FromHandle(this))
                return pWnd->DispatchWidgetEvent(pEvent, [&] { return W::event(pEvent); });
        }
        return W::event(pEvent);
    }
};

// A scroll area: its mouse events arrive at its viewport.
template <class W>
class AfxScrollWidget : public AfxWidget<W> {
public:
    using AfxWidget<W>::AfxWidget;

protected:
    bool viewportEvent(QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::MouseButtonPress) {
            if (CWnd* pWnd = CWnd::FromHandle(this))
                return pWnd->DispatchWidgetEvent(pEvent, [&] { return W::viewportEvent(pEvent); });
        }
        return W::viewportEvent(pEvent);
    }
};
