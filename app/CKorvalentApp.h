// SPDX-License-Identifier: MIT
#pragma once
// The application: registers the one document template (the article document, the main
// frame and the left pane), processes the command line and answers the About command. The
// command line names an article to open, or a folder to take as the issue folder.

#include "framework/qt/CWinApp.h"

class CKorvalentApp : public CWinApp {
public:
    CKorvalentApp();

    BOOL InitInstance() override;
    // Only calls the base; kept so that every way of opening an article (the command line,
    // the left pane's double-click) passes through the program's own application class.
    CDocument* OpenDocumentFile(const CString& strFileName) override;

    DECLARE_MESSAGE_MAP()
protected:
    void OnAppAbout();
};
