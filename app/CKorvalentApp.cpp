#include "app/CKorvalentApp.h"

#include "document/CKorvalentDoc.h"
#include "window/CMainFrame.h"
#include "framework/qt/CCommandLineInfo.h"
#include "framework/qt/CSingleDocTemplate.h"
#include "window/CLeftView.h"
#include "window/CAboutDlg.h"
#include "res/ResourceIds.h"

const AFX_MSGMAP* CKorvalentApp::GetThisMessageMap()
{
    static constexpr auto kEntries = afxmsg::Rows<CKorvalentApp>(
        afxmsg::Command<&CKorvalentApp::OnAppAbout>(ID_APP_ABOUT));
    static constexpr AFX_MSGMAP kMap{&CWinApp::GetThisMessageMap, kEntries};
    return &kMap;
}

CKorvalentApp::CKorvalentApp() = default;

BOOL CKorvalentApp::InitInstance()
{
    AfxEnableControlContainer();
    Enable3dControlsStatic();

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CKorvalentDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CLeftView)));

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;

    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}

CDocument* CKorvalentApp::OpenDocumentFile(const CString& strFileName)
{
    return CWinApp::OpenDocumentFile(strFileName);
}

void CKorvalentApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
