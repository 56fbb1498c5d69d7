// SPDX-License-Identifier: MIT
#pragma once
// The message box seam. Every message box of the program and of the framework goes through
// one replaceable handler: the window layer installs real message boxes, tests install a
// recorder, and the default (for the batch tool) writes the text to standard error.

#include <functional>

#include "framework/CString.h"
#include "framework/WinDefs.h"

struct MessageBoxRequest {
    CString text;
    CString caption;          // never empty: the application title when none was given
    UINT nType = MB_OK;       // MB_OK with an MB_ICON... flag
    const void* pOwner = nullptr;  // the owning window (a CWnd), or null
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Installs a handler and returns the previous one. An empty handler restores the default.
MessageBoxHandler AfxSetMessageBoxHandler(MessageBoxHandler handler);

// Shows a message box; returns the button pressed (IDOK). An empty caption means the
// application title (string AFX_IDS_APP_TITLE).
int AfxShowMessageBox(const CString& strText, const CString& strCaption, UINT nType, const void* pOwner);

// The framework's message box: the application title as caption, no owner.
int AfxMessageBox(const CString& strText, UINT nType = MB_OK);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK);
