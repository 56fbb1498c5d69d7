// SPDX-License-Identifier: MIT
#include "window/CAboutDlg.h"

#include "res/ResourceIds.h"

// Only hands the resource ID to CDialog, which does the rest.
CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX)
{
}
