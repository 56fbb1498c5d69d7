// The key locks, from the X keyboard extension. Xlib's headers come last and stay in this
// file: their macros (KeyPress, None, Bool) clash with Qt's names.

#include <QGuiApplication>

#include "CControlBar.h"

#include <X11/XKBlib.h>

unsigned AfxGetKeyLockState()
{
    auto* pX11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* pDisplay = pX11 ? pX11->display() : nullptr;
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
