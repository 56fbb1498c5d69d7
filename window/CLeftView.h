// SPDX-License-Identifier: MIT
#pragma once
// The left pane: the issue folder's articles in a list box, and the working data,
// which the frame's commands work on: the working path, the table of scanned names and the
// title dialog.
//
// The working path m_strPath moves through these states:
//   the folder chooser    the folder ("/" for the root)
//   ScanFolder            the folder followed by "/*.htm"
//   a double-click        the folder, "/" and the clicked name; unchanged when the article
//                         cannot be opened
//   GenerateContents      the folder, "/" and "index.htm" (unchanged with no names)
//   CorrectTitle          the folder, "/" and "index.htm"
//   ViewAsHtml            unchanged
//
// The class derives from CTreeView, the view the two panes were laid out with, yet the tree
// stays empty: the articles are a flat list of names, so the pane shows a list box that
// covers the whole view (OnSize keeps it so) and reports the double-click, LBN_DBLCLK.

#include <string>
#include <vector>

#include "framework/qt/CListBox.h"
#include "window/CTitleDlg.h"
#include "window/FolderWatch.h"
#include "framework/qt/CView.h"

class CLeftView;

// What the pane needs of the frame it is created in: the pointer through which the frame's
// commands reach the pane, which the pane sets as it is created, and the frame's flag that a
// contents generation is running, which the pane reads and clears. CMainFrame derives from
// it, and the pane finds it through GetParentFrame, so the pane never includes the frame's
// header.
struct CLeftViewFrame {
    CLeftView* m_pLeftView = nullptr;  // set by the left pane as it is created
    bool m_bAutoRunning = false;       // true only while the contents page is generated
protected:
    CLeftViewFrame() = default;
    ~CLeftViewFrame() = default;
};

class CLeftView : public CTreeView {
    DECLARE_DYNCREATE(CLeftView)
public:
    CLeftView();
    ~CLeftView() override;

    // Only calls the base; kept as the place where the pane's window style would change.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // Lists the articles of the folder that m_strPath names (the frame has just set it).
    void ScanFolder();
    // Lists the folder again, then writes the folder's "index.htm" from the table.
    void GenerateContents();
    // Corrects the link text of the last opened article in "index.htm".
    void CorrectTitle();
    // Hands the working path to the shell's "open".
    void ViewAsHtml();

    CListBox m_wndList;
    CTitleDlg m_dlgTitle;
    CString m_strPath;
    std::vector<CString> m_strFiles;  // the names of the last scan, in order; any number
    int m_nFiles = 0;
    // An article was opened from the list since the scan and is still the document: a failed
    // open leaves the flag as it was, or clears it when the failed load left the document
    // untitled.
    bool m_bFileSelected = false;
    // The folder listed, watched from its scan on: the list follows its names as they come,
    // go or are renamed (FolderWatch.h), and the status bar says how many articles it holds.
    FolderWatch m_folderWatch;

    DECLARE_MESSAGE_MAP()
protected:
    // The scan of the folder strPath names (kScanPattern is appended to it), into the table
    // and the list, with its messages.
    // Answers what the scan found of the page writers' new files (FileFindResult::madeTemps).
    std::vector<std::string> ListFolder(CString& strPath);
    // A rescan of the watched folder, taken into the table and the list: the selected name
    // stays selected where it is still listed, the working path and m_bFileSelected stay,
    // and the scan's messages are said where they are new. A folder that is gone empties
    // the list and is said.
    void OnFolderRescanned();
    void ShowArticleCount(int nArticles);
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
    void OnDblclkFileList();

private:
    // What the last scan said, so that a rescan says only what changed.
    int m_nUnlisted = 0;
    bool m_bFolderRead = true;
    bool m_bTakingRescan = false;
};
