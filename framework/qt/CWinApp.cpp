// SPDX-License-Identifier: MIT
#include "framework/qt/CWinApp.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QSettings>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/CodePage.h"
#include "framework/MessageBox.h"
#include "framework/PrivateDir.h"
#include "framework/ResourceTables.h"
#include "framework/qt/CCommandLineInfo.h"
#include "framework/qt/CDocTemplate.h"
#include "framework/qt/CFrameWnd.h"
#include "framework/qt/MessageBoxQt.h"
#include "framework/qt/QtText.h"
#include "framework/qt/WindowLanguage.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {

CWinApp* g_pApp = nullptr;

// While the QApplication is made: Qt's messages are held back, since a start without a
// display ends in Qt's fatal error (a hint to reinstall the program, and abort()).
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage>* g_pHeldMessages = nullptr;
const char* g_pszProgram = "korvalent";

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        if (g_pHeldMessages)
            g_pHeldMessages->push_back({type, QByteArray(context.category ? context.category : "default"), text});
        return;
    }
    // No platform could be made: no display to open (or none that Qt can reach). One line
    // that says so and what to do, the private directory removed, and exit status 1, as for
    // any start that fails; what is held back was Qt's account of the same.
    std::fprintf(stderr,
                 "%s: no display to show the window on (DISPLAY or WAYLAND_DISPLAY names none that can be "
                 "opened); run it in a desktop session, or under a virtual display: xvfb-run -a %s\n",
                 g_pszProgram, g_pszProgram);
    std::fflush(stderr);
    AfxRemovePrivateDir();
    std::_Exit(1);
}

// Qt's messages from the making of the QApplication, now that it is made: as Qt would have
// written them.
void ReleaseStartMessages(QtMessageHandler previous, const std::vector<HeldMessage>& held)
{
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (previous)
            previous(message.type, context, message.text);
    }
}

}  // namespace

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

void AfxEnableControlContainer()
{
}

BOOL Enable3dControlsStatic()
{
    return TRUE;
}

void AfxPumpWaitingMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

CString AfxFullPath(const CString& strPath)
{
    if (strPath.IsEmpty() || strPath[0] == '/')
        return strPath;
    std::string cwd(4096, '\0');
    if (!::getcwd(cwd.data(), cwd.size()))
        return strPath;
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    std::optional<CString> dir = codepage::FromUtf8(cwd);
    if (!dir)
        return strPath;
    return *dir + (dir->view().ends_with('/') ? "" : "/") + strPath;
}

CWinApp::CWinApp()
{
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

BOOL CWinApp::OnIdle(LONG)
{
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd()) {
        if (CFrameWnd* pFrame = m_pMainWnd->AsFrameWnd())
            pFrame->OnIdleUpdateCmdUI();
    }
    return FALSE;
}

int CWinApp::Run()
{
    // "Idle" is when the event loop is about to wait for the next event.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, qApp,
                     [this] { OnIdle(0); });
    OnIdle(0);
    QApplication::exec();
    return ExitInstance();
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    m_templates.emplace_back(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(const CString& strFileName)
{
    CDocTemplate* pTemplate = GetDocTemplate();
    if (!pTemplate)
        return nullptr;
    const CString full = AfxFullPath(strFileName);
    return pTemplate->OpenDocumentFile(&full);
}

void CWinApp::OnFileNew()
{
    if (CDocTemplate* pTemplate = GetDocTemplate())
        pTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    for (int i = 1; i < m_argc; ++i) {
        const char* pszParam = m_argv[i];
        const bool bFlag = pszParam[0] == '-';
        rCmdInfo.ParseParam(bFlag ? pszParam + 1 : pszParam, bFlag, i + 1 == m_argc);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    if (rCmdInfo.m_bFileNameInvalid) {
        AfxMessageBox(AfxLoadString(AFX_IDP_FAILED_INVALID_PATH) + "\n" + rCmdInfo.m_strFileName, MB_ICONWARNING);
        return FALSE;
    }
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr))
            OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    default:
        return TRUE;
    }
}

int AfxWinMain(int argc, char** argv)
{
    AfxInitProcess();
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return 1;

    // Qt's own dialogs keep a history of folders in the user's settings: keep them in the
    // private directory, which goes at exit.
    const CString privateDir = AfxGetPrivateDir();
    if (!privateDir.IsEmpty()) {
        const QString dir = afx::ToQString(privateDir);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
    }

    // Qt would take options of its own ("-style", "-display", ...) off the command line;
    // the program's command line is its own, so Qt sees only the program's name.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    if (argc > 0 && argv[0]) {
        const char* pszSlash = std::strrchr(argv[0], '/');
        g_pszProgram = pszSlash ? pszSlash + 1 : argv[0];
    }
    std::vector<HeldMessage> held;
    g_pHeldMessages = &held;
    const QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
    QApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(previous);
    g_pHeldMessages = nullptr;
    ReleaseStartMessages(previous, held);
    AfxLoadQtTranslations();
    afx::InstallMessageBoxes();
    pApp->m_argc = argc;
    pApp->m_argv = argv;

    int code = 0;
    if (pApp->InitInstance()) {
        code = pApp->Run();
    } else {
        if (pApp->m_pMainWnd && pApp->m_pMainWnd->GetSafeHwnd())
            pApp->m_pMainWnd->DestroyWindow();
        pApp->ExitInstance();
        code = 1;
    }
    pApp->m_pMainWnd = nullptr;
    return code;
}
