// SPDX-License-Identifier: MIT
#pragma once
// Helpers of the window tests: Windows-1251 text from readable UTF-8, readable output of
// QStrings, a shown top-level window for controls to live in, and typing.

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <ostream>
#include <string_view>

#include "framework/CString.h"
#include "framework/qt/CWnd.h"
#include "framework/CodePage.h"

// The Windows-1251 bytes of a UTF-8 text that has a Windows-1251 form.
inline CString W(std::string_view utf8)
{
    return *codepage::FromUtf8(utf8);
}

inline QString Q(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

// A shown top-level window of the given client size.
inline void CreateTopLevel(CWnd& wnd, int cx = 300, int cy = 200)
{
    wnd.Create(nullptr, "test", WS_OVERLAPPED, CRect(0, 0, cx, cy), nullptr, 0);
    wnd.ShowWindow(SW_SHOW);
}

// Types text into a widget as key presses carrying the characters, one code point each,
// as a keyboard or an input method delivers them.
inline void TypeText(QWidget* pWidget, const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i].isHighSurrogate() ? 2 : 1;
        const QString character = text.mid(i, n);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(pWidget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(pWidget, &release);
        i += n;
    }
}
