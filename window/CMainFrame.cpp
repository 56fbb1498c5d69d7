// SPDX-License-Identifier: MIT
#include "window/CMainFrame.h"

#include "window/CKorvalentView.h"
#include "window/CLeftView.h"
#include "framework/CodePage.h"
#include "framework/qt/CWinApp.h"
#include "framework/qt/Shell.h"
#include "framework/qt/WindowLanguage.h"
#include "platform/PageLock.h"
#include "issue/IssueFolder.h"
#include "res/ResourceIds.h"

// Builds the main window and turns its commands into calls on the left pane. The client area is a
// splitter with the article list on the left and the text on the right; the left pane stores its
// own pointer in m_pLeftView as it is created, and the handlers use that pointer unchecked.
// m_bFolderChosen enables contents generation, while the pane's m_bFileSelected enables title
// correction and the HTML view. The frame also lends its status bar and message boxes to the page
// writer through callbacks.
IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

const AFX_MSGMAP* CMainFrame::GetThisMessageMap()
{
    static constexpr auto kEntries = afxmsg::Rows<CMainFrame>(
        afxmsg::Message<&CMainFrame::OnCreate>(WM_CREATE),
        afxmsg::Command<&CMainFrame::OnFileOpen>(ID_FILE_OPEN),
        afxmsg::Command<&CMainFrame::OnModeAuto>(ID_MODE_AUTO),
        afxmsg::Command<&CMainFrame::OnModeCorrect>(ID_MODE_CORRECT),
        afxmsg::UpdateCommand<&CMainFrame::OnUpdateModeAuto>(ID_MODE_AUTO),
        afxmsg::UpdateCommand<&CMainFrame::OnUpdateModeCorrect>(ID_MODE_CORRECT),
        afxmsg::Command<&CMainFrame::OnViewAsHtml>(ID_VIEW_AS_HTML),
        afxmsg::UpdateCommand<&CMainFrame::OnUpdateModeCorrect>(ID_VIEW_AS_HTML),
        afxmsg::Command<&CMainFrame::OnHelpIndex>(ID_HELP_INDEX));
    static constexpr AFX_MSGMAP kMap{&CFrameWnd::GetThisMessageMap, kEntries};
    return &kMap;
}

namespace {

// The prompt has to stay first: the waiting callback in OnCreate saves its text as pane 0.
constexpr UINT kIndicators[] = {
    ID_SEPARATOR,  // the prompt
    ID_INDICATOR_CAPS,
    ID_INDICATOR_NUM,
    ID_INDICATOR_SCRL,
};

}  // namespace

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    // The installed callbacks hold this frame's pointer; emptying them keeps a later page write
    // from calling into a destroyed window.
    platform::SetPageWriting({});
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                   CBRS_SIZE_DYNAMIC,
                               CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR))
        return -1;
    if (!m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR))
        return -1;
    if (!m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return -1;
    // Both the bar and the frame must allow docking before the bar is docked.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);

    // While another Korvalent writes the page, a write waits: the status bar says so, and
    // the window keeps painting meanwhile. A page put right first is said in a message box.
    platform::PageWriting writing;
    // The prompt is saved before the notice covers it, and onWaited puts it back. This relies on
    // one onWaiting for each wait: a second would save the notice itself as the text to restore.
    writing.onWaiting = [this](const AfxMessage& notice) {
        m_strBeforeWait = m_wndStatusBar.GetPaneText(0);
        SetMessageText(AfxWindowText(notice));
    };
    writing.onWaited = [this] { SetMessageText(m_strBeforeWait); };
    writing.whileWaiting = [] { AfxPumpWaitingMessages(); };
    writing.onRepaired = [this](const AfxMessage& notice) {
        MessageBox(AfxWindowText(notice), CString(), MB_ICONWARNING);
    };
    platform::SetPageWriting(std::move(writing));
    return 0;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (!m_wndSplitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    // The second pane is tried only if the first was made. On a failure of either, the splitter is
    // destroyed with whatever it already holds.
    if (!m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CLeftView), CSize(100, 100), pContext) ||
        !m_wndSplitter.CreateView(0, 1, RUNTIME_CLASS(CKorvalentView), CSize(100, 100), pContext)) {
        m_wndSplitter.DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CMainFrame::OnFileOpen()
{
    // Cleared before the chooser opens, so after a cancel contents generation stays disabled until
    // a folder is chosen, while the path and the list are left as they were.
    m_bFolderChosen = false;
    // The chooser opens at the folder chosen last, else at the current folder.
    const CString strLast = m_pLeftView->m_strPath.IsEmpty() ? CString() : issue::FolderOf(m_pLeftView->m_strPath);
    const std::optional<CString> folder = AfxBrowseForFolder(this, "Выберите главную папку с журналами"_w1251, strLast);
    if (!folder)
        return;
    OpenFolder(*folder);
}

void CMainFrame::OpenFolder(const CString& strFolder)
{
    m_pLeftView->m_strPath = strFolder;
    m_pLeftView->ScanFolder();
    m_bFolderChosen = true;
    // The next step is choosing an article: from the keyboard, in the list.
    SetActiveView(m_pLeftView);
    m_pLeftView->m_wndList.SetFocus();
    m_pLeftView->m_wndList.SetCaretIndex(0);
}

void CMainFrame::OnModeAuto()
{
    // Set before the call, so that double-clicks in the list are ignored while the page is made.
    // GenerateContents clears it itself on every way out, which is why nothing resets it here.
    m_bAutoRunning = true;
    m_pLeftView->GenerateContents();
}

void CMainFrame::OnModeCorrect()
{
    m_bAutoRunning = false;
    m_pLeftView->CorrectTitle();
}

void CMainFrame::OnUpdateModeAuto(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bFolderChosen);
}

void CMainFrame::OnUpdateModeCorrect(CCmdUI* pCmdUI)
{
    // Serves two commands, title correction and the HTML view, since the map names it for both; a
    // change to the condition affects both.
    pCmdUI->Enable(m_pLeftView->m_bFileSelected);
}

void CMainFrame::OnViewAsHtml()
{
    // What opens is the working path of the moment: the article after a double-click, but
    // "index.htm" once a title has been corrected.
    m_pLeftView->ViewAsHtml();
}

void CMainFrame::OnHelpIndex()
{
    // The compiled guide where the desktop has a viewer for it, else its pages in the browser.
    AfxHtmlHelp("Korvalent.chm", "help/index.html");
}
