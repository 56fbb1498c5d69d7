// SPDX-License-Identifier: MIT
#pragma once
// CCommandLineInfo: what the command line asks the application to do at start-up, filled
// by CWinApp::ParseCommandLine one argument at a time.

#include "framework/CString.h"
#include "framework/WinTypes.h"

class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FileNothing };
    virtual ~CCommandLineInfo() = default;
    // One argument: a switch (it began with "-", which is taken off) or a parameter. The
    // first parameter is the file to open; switches and further parameters are ignored.
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    int m_nShellCommand = FileNew;
    CString m_strFileName;
    bool m_bFileNameInvalid = false;  // the first parameter has no Windows-1251 form
};
