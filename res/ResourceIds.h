// SPDX-License-Identifier: MIT
#pragma once
// The program's resource and command numbers. The framework's standard numbers (ID_FILE_OPEN,
// ID_APP_ABOUT, ID_HELP_INDEX, AFX_IDS_..., IDOK, ...) come from WinDefs.h.

#include "framework/WinDefs.h"

inline constexpr UINT IDR_MAINFRAME = 128;   // menu, toolbar, accelerators, icon, document string
inline constexpr UINT IDI_DOCUMENT = 129;    // the document icon; no code loads it
inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDD_TITLE = 130;       // the article title dialog
inline constexpr UINT IDC_TITLE = 1000;      // its edit control
inline constexpr UINT IDC_FILE_LIST = 140;   // the left pane's list box
inline constexpr UINT IDC_ARTICLE_TEXT = 150;  // the right pane's text control
inline constexpr UINT ID_COPY_SELECTION = 160;  // the text pane's context menu item

inline constexpr UINT ID_MODE_AUTO = 32773;     // generate the contents page
inline constexpr UINT ID_MODE_CORRECT = 32774;  // correct an article's title in it
inline constexpr UINT ID_VIEW_AS_HTML = 32776;  // show the working path in the browser
