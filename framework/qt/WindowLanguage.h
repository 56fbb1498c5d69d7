// SPDX-License-Identifier: MIT
#pragma once
// The window speaks Russian whatever the locale: the program's own messages (Messages.h) in
// Russian, and Qt's own dialogs (the folder chooser, the message boxes' buttons) with Qt's
// Russian translations.

#include "framework/CString.h"
#include "framework/Messages.h"

inline constexpr AfxLanguage kWindowLanguage = AfxLanguage::Russian;

// A message of the program as the window shows it.
[[nodiscard]] inline CString AfxWindowText(const AfxMessage& message)
{
    return AfxFormatMessage(message, kWindowLanguage);
}

// Installs Qt's Russian translations ("qtbase_ru.qm", from Qt's translations folder) in the
// running QApplication, once. FALSE when they are not installed: Qt's dialogs then speak
// English, and the program works all the same.
BOOL AfxLoadQtTranslations();
