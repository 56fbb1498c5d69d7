// SPDX-License-Identifier: MIT
#pragma once
// The About box, IDD_ABOUTBOX, shown by the About command. It exchanges no data and handles
// no messages of its own: "OK", Enter, Esc and the close box end it through CDialog.

#include "framework/qt/CDialog.h"

class CAboutDlg : public CDialog {
public:
    // Modal to the main window.
    CAboutDlg();
};
