#pragma once
// CWinApp: the application object, one global instance. AfxWinMain is the entry routine:
// it makes the Qt application, calls InitInstance, runs the event loop unless InitInstance
// returned FALSE, and returns the exit code (0 after the main window was closed, 1 when
// InitInstance failed: a start that did not happen must not look like success).
//
// The document template, the new-file operation and the command line live here too.

#include <memory>
#include <vector>

#include "framework/CCmdTarget.h"
#include "framework/CDocument.h"

class CFrameWnd;
class CWnd;
class CView;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // nIDResource: the frame's menu, accelerators, icon and the document string.
    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);

    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    [[nodiscard]] CString GetDocString(DocStringIndex index) const;

    // Opens a file (a full path), or makes a new document when pPathName is null. Null when
    // nothing was opened.
    virtual CDocument* OpenDocumentFile(const CString* pPathName, BOOL bMakeVisible = TRUE) = 0;

    [[nodiscard]] UINT GetResourceID() const { return m_nIDResource; }

protected:
    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
};

// The template of a program with one document and one frame at a time.
class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    using CDocTemplate::CDocTemplate;
    ~CSingleDocTemplate() override;

    // The same file as the open document: only activates the frame. Any other path: loads
    // it into the one document, then sends every view its initial update. A failure is
    // reported; a frame made for this call is destroyed unseen.
    CDocument* OpenDocumentFile(const CString* pPathName, BOOL bMakeVisible = TRUE) override;

    [[nodiscard]] CDocument* GetDocument() const { return m_pOnlyDoc.get(); }
    [[nodiscard]] CFrameWnd* GetFrame() const { return m_pFrame; }

private:
    CFrameWnd* CreateNewFrame(CDocument* pDoc);
    void SetDefaultTitle(CDocument* pDoc);

    std::unique_ptr<CDocument> m_pOnlyDoc;
    CFrameWnd* m_pFrame = nullptr;
};

class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FileNothing };
    virtual ~CCommandLineInfo() = default;
    // One argument: a switch (it began with "-", which is taken off) or a parameter.
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    int m_nShellCommand = FileNew;
    CString m_strFileName;
    bool m_bFileNameInvalid = false;  // the first parameter has no Windows-1251 form
};

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    // The one application object; the title comes from string AFX_IDS_APP_TITLE when no
    // name is given.
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Runs the event loop until the main window is gone; returns the exit code.
    virtual int Run();
    // Called when the event loop has nothing to do: updates the main frame's bars.
    virtual BOOL OnIdle(LONG lCount);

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

    [[nodiscard]] CString GetAppTitle() const;

    CWnd* m_pMainWnd = nullptr;
    int m_argc = 0;
    char** m_argv = nullptr;

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    const char* m_pszAppName;
};

[[nodiscard]] CWinApp* AfxGetApp();

// The framework's start-up helpers that the program calls; neither has anything to do here.
void AfxEnableControlContainer();
BOOL Enable3dControlsStatic();

// The entry routine: the program's main() returns AfxWinMain(argc, argv).
int AfxWinMain(int argc, char** argv);

// A full path: a relative path is taken against the current directory.
[[nodiscard]] CString AfxFullPath(const CString& strPath);
