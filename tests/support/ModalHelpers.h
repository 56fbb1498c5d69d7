// SPDX-License-Identifier: MIT
#pragma once
// Answering modal windows from the event loop. A modal dialog or popup menu runs an event
// loop of its own; ModalAnswer polls from a timer until one is open and answers it, and its
// guard closes whatever is still open after a few seconds, so a broken test fails instead
// of hanging.

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <functional>

#include <gtest/gtest.h>

// Closes every popup and modal window that is open, innermost first. Returns whether
// anything was open.
inline bool CloseModalWindows()
{
    bool any = false;
    for (int i = 0; i < 20; ++i) {
        if (QWidget* pPopup = QApplication::activePopupWidget()) {
            pPopup->close();
        } else if (QWidget* pModal = QApplication::activeModalWidget()) {
            // hide() ends a dialog's loop whatever its own close handling says.
            pModal->hide();
        } else {
            break;
        }
        any = true;
    }
    return any;
}

class ModalAnswer {
public:
    enum Kind { dialog, popup };

    ModalAnswer(Kind kind, std::function<void(QWidget*)> answer, int guardMs = 5000)
        : m_kind(kind), m_answer(std::move(answer))
    {
        m_poll.setInterval(1);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start();
        m_guard.setSingleShot(true);
        QObject::connect(&m_guard, &QTimer::timeout, [this] {
            m_poll.stop();
            const bool leftOpen = CloseModalWindows();
            m_nLeftOpen += leftOpen ? 1 : 0;
            if (leftOpen || !m_bAnswered) {
                m_bGuardFired = true;
                ADD_FAILURE() << "a modal window was left open, or none appeared";
            }
        });
        m_guard.start(guardMs);
    }
    ~ModalAnswer()
    {
        // A window that the answer did not end must not reach the next test.
        if (CloseModalWindows())
            ++m_nLeftOpen;
    }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    [[nodiscard]] bool answered() const { return m_bAnswered; }
    // The windows that were still open when the guard or the destructor closed them.
    [[nodiscard]] int leftOpen() const { return m_nLeftOpen; }

private:
    void Poll()
    {
        QWidget* pTarget = m_kind == popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        if (!pTarget || !pTarget->isVisible())
            return;
        m_poll.stop();
        m_bAnswered = true;
        m_answer(pTarget);
    }

    Kind m_kind;
    std::function<void(QWidget*)> m_answer;
    QTimer m_poll;
    QTimer m_guard;
    bool m_bAnswered = false;
    bool m_bGuardFired = false;
    int m_nLeftOpen = 0;
};

// A guard for code that must not open anything modal: whatever opens is closed at once
// and counted.
class NoModalGuard {
public:
    NoModalGuard()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (CloseModalWindows())
                ++m_nClosed;
        });
        m_timer.start();
    }
    NoModalGuard(const NoModalGuard&) = delete;
    NoModalGuard& operator=(const NoModalGuard&) = delete;

    // What opened and was closed; a window that is opening just now included.
    [[nodiscard]] int closed()
    {
        QApplication::processEvents();
        if (CloseModalWindows())
            ++m_nClosed;
        return m_nClosed;
    }

private:
    QTimer m_timer;
    int m_nClosed = 0;
};
