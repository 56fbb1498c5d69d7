// SPDX-License-Identifier: MIT
#pragma once
// CWinApp: the application object, one global instance. AfxWinMain is the entry routine:
// it makes the Qt application, calls InitInstance, runs the event loop unless InitInstance
// returned FALSE, and returns the exit code (0 after the main window was closed, 1 when
// InitInstance failed: a start that did not happen must not look like success).
//
// The document template is in CDocTemplate.h and CSingleDocTemplate.h, the command line in
// CCommandLineInfo.h.

#include <memory>
#include <vector>

#include "framework/CCmdTarget.h"
#include "framework/CString.h"

class CCommandLineInfo;
class CDocTemplate;
class CDocument;
class CWnd;

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    // The one application object; its title is string AFX_IDS_APP_TITLE.
    CWinApp();
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Runs the event loop until the main window is gone; returns the exit code.
    virtual int Run();
    // Called when the event loop has nothing to do: updates the main frame's bars.
    virtual BOOL OnIdle(LONG lCount);

    // The application takes the template over.
    void AddDocTemplate(CDocTemplate* pTemplate);
    [[nodiscard]] CDocTemplate* GetDocTemplate() const { return m_templates.empty() ? nullptr : m_templates.front().get(); }
    // Opens the file (made a full path first) into the document of the first template.
    virtual CDocument* OpenDocumentFile(const CString& strFileName);
    // The framework's new-file operation: a new, untitled document in the template.
    void OnFileNew();

    // Arguments after the program's name: only "-" starts a switch ("/" starts a path).
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // FileNew: ID_FILE_NEW is offered to the application's map, then the framework makes a
    // new document; success when a main window exists. FileOpen: OpenDocumentFile; success
    // when a document is returned.
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // The main window: the frame that the document template made. A window that
    // goes clears it (CWnd), so it never points at a window that is gone.
    CWnd* m_pMainWnd = nullptr;
    int m_argc = 0;
    char** m_argv = nullptr;

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};

[[nodiscard]] CWinApp* AfxGetApp();
// The application's main window (m_pMainWnd); null without an application or a window.
[[nodiscard]] CWnd* AfxGetMainWnd();

// The framework's start-up helpers that the program calls; neither has anything to do here.
void AfxEnableControlContainer();
BOOL Enable3dControlsStatic();

// While the program waits for something that another process holds: lets the windows
// repaint and timers run, without taking the user's input.
void AfxPumpWaitingMessages();

// The entry routine: the program's main() returns AfxWinMain(argc, argv).
int AfxWinMain(int argc, char** argv);

// A full path: a relative path is taken against the current directory.
[[nodiscard]] CString AfxFullPath(const CString& strPath);
