// SPDX-License-Identifier: MIT
#pragma once
// The main window: menu, toolbar, status bar, and the two panes of its splitter. Its
// handlers read as an outline of the window; the work is the left pane's.

#include "framework/qt/CControlBar.h"
#include "framework/qt/CFrameWnd.h"
#include "framework/qt/CSplitterWnd.h"
#include "window/CLeftView.h"

// m_pLeftView and m_bAutoRunning, the members that the left pane shares with the frame,
// come from CLeftViewFrame.
class CMainFrame : public CFrameWnd, public CLeftViewFrame {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // Only calls the base; kept as the place where the window's style would change.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The static splitter: the folder list at 100 pixels in column 0, the article text in
    // column 1.
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

    // The folder becomes the issue folder, as when the folder chooser gave it: it is
    // listed, the automatic command is enabled, and the keys go to the list, its first name
    // current. The command line's folder comes this way too.
    void OpenFolder(const CString& strFolder);

    CSplitterWnd m_wndSplitter;
    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    bool m_bFolderChosen = false;      // the last folder chooser ended with a folder
    CString m_strBeforeWait;           // the status bar's text before it said that a write waits

    DECLARE_MESSAGE_MAP()
protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnFileOpen();
    void OnModeAuto();
    void OnModeCorrect();
    void OnUpdateModeAuto(CCmdUI* pCmdUI);
    // Enables "Как HTML" as well as "Корректировать": both act on the article opened last
    // from the list.
    void OnUpdateModeCorrect(CCmdUI* pCmdUI);
    void OnViewAsHtml();
    void OnHelpIndex();
};
