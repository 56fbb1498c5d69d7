// SPDX-License-Identifier: MIT
#include "app/CKorvalentApp.h"

#include <string_view>
#include <sys/stat.h>

#include "document/CKorvalentDoc.h"
#include "framework/CFile.h"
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

namespace {

// The folder that the command line names, as the folder chooser would give it: absolute,
// without "." components or doubled and trailing separators ("korvalent ." gives the
// current folder); empty when the command line names no folder.
CString CommandLineFolder(const CCommandLineInfo& cmdInfo)
{
    if (cmdInfo.m_nShellCommand != CCommandLineInfo::FileOpen)
        return CString();
    const CString strFull = AfxFullPath(cmdInfo.m_strFileName);
    struct stat st {};
    if (::stat(AfxNativePath(strFull).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return CString();
    std::string folder;
    const std::string_view path = strFull.view();
    for (std::size_t begin = 0; begin <= path.size();) {
        std::size_t end = path.find('/', begin);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(begin, end - begin);
        if (!part.empty() && part != ".") {
            folder += '/';
            folder += part;
        }
        begin = end + 1;
    }
    return folder.empty() ? CString("/") : CString(std::move(folder));
}

}  // namespace

CKorvalentApp::CKorvalentApp() = default;

BOOL CKorvalentApp::InitInstance()
{
    AfxEnableControlContainer();
    Enable3dControlsStatic();

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CKorvalentDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CLeftView)));

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    // A folder is the issue folder, as if chosen with Ctrl+O, in a new document's window.
    const CString strFolder = CommandLineFolder(cmdInfo);
    if (!strFolder.IsEmpty()) {
        cmdInfo.m_nShellCommand = CCommandLineInfo::FileNew;
        cmdInfo.m_strFileName.Empty();
    }
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;

    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    if (!strFolder.IsEmpty())
        static_cast<CMainFrame*>(m_pMainWnd)->OpenFolder(strFolder);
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
