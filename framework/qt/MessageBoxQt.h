// SPDX-License-Identifier: MIT
#pragma once
// Real message boxes for the window program.

#include "framework/MessageBox.h"

namespace afx {

// Installs the message box handler that shows a QMessageBox: the request's text and
// caption, an OK button and the icon of its MB_ICON... flag (none without one), modal to
// the top-level window of its owner (a CWnd), or of the main window when it has none.
// Without a QApplication the previous handler answers. Returns the previous handler.
MessageBoxHandler InstallMessageBoxes();

}  // namespace afx
