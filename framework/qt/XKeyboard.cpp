// SPDX-License-Identifier: MIT
// The key locks and the keys' Latin letters, from the X keyboard extension. Xlib's headers
// come last and stay in this file: their macros (KeyPress, None, Bool) clash with Qt's names.

#include "framework/qt/XKeyboard.h"

#include <QGuiApplication>
#include <string>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

Display* XDisplay()
{
    auto* pX11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return pX11 ? pX11->display() : nullptr;
}

}  // namespace

int AfxLatinKeyOfScanCode(unsigned nScanCode)
{
    Display* pDisplay = XDisplay();
    if (!pDisplay || nScanCode < 8 || nScanCode > 255)
        return 0;
    // The Latin letter of the key in the first layout that has one (us in "us,ru").
    for (int group = 0; group < 4; ++group) {
        const KeySym sym = XkbKeycodeToKeysym(pDisplay, static_cast<KeyCode>(nScanCode), group, 0);
        if (sym >= XK_a && sym <= XK_z)
            return static_cast<int>('A' + (sym - XK_a));  // Qt::Key_A ... Qt::Key_Z
        if (sym >= XK_0 && sym <= XK_9)
            return static_cast<int>('0' + (sym - XK_0));
    }
    // No layout has one (a Cyrillic layout alone): the letter of the key's place on the
    // standard keyboard, as the other platform does for such layouts. X key codes of the
    // evdev driver: 24 to 33 "QWERTYUIOP", 38 to 46 "ASDFGHJKL", 52 to 58 "ZXCVBNM".
    constexpr struct {
        unsigned first;
        const char* letters;
    } kRows[] = {{24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};
    for (const auto& row : kRows) {
        const unsigned n = static_cast<unsigned>(std::char_traits<char>::length(row.letters));
        if (nScanCode >= row.first && nScanCode < row.first + n)
            return row.letters[nScanCode - row.first];
    }
    return 0;
}

unsigned AfxGetKeyLockState()
{
    Display* pDisplay = XDisplay();
    if (!pDisplay)
        return 0;
    unsigned leds = 0;
    if (XkbGetIndicatorState(pDisplay, XkbUseCoreKbd, &leds) != Success)
        return 0;
    unsigned locks = 0;
    if (leds & 1)
        locks |= 1;  // Caps Lock
    if (leds & 2)
        locks |= 2;  // Num Lock
    // Scroll Lock is the third indicator of the usual keymaps.
    if (leds & 4)
        locks |= 4;
    return locks;
}
