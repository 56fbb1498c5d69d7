// SPDX-License-Identifier: MIT
#include "window/CLeftView.h"

#include <QApplication>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "framework/qt/CFrameWnd.h"
#include "framework/qt/CWinApp.h"
#include "framework/CodePage.h"
#include "issue/ContentsPage.h"
#include "issue/IssueFolder.h"
#include "framework/qt/Shell.h"
#include "framework/qt/WindowLanguage.h"
#include "issue/TitleCorrection.h"
#include "res/ResourceIds.h"

IMPLEMENT_DYNCREATE(CLeftView, CTreeView)

const AFX_MSGMAP* CLeftView::GetThisMessageMap()
{
    static constexpr auto kEntries = afxmsg::Rows<CLeftView>(
        afxmsg::Message<&CLeftView::OnCreate>(WM_CREATE),
        afxmsg::Message<&CLeftView::OnSize>(WM_SIZE),
        afxmsg::Notify<&CLeftView::OnDblclkFileList>(LBN_DBLCLK, IDC_FILE_LIST),
        afxmsg::Command<&CLeftView::OnFilePrint>(ID_FILE_PRINT),
        afxmsg::Command<&CLeftView::OnFilePrint>(ID_FILE_PRINT_DIRECT),
        afxmsg::Command<&CLeftView::OnFilePrintPreview>(ID_FILE_PRINT_PREVIEW));
    static constexpr AFX_MSGMAP kMap{&CTreeView::GetThisMessageMap, kEntries};
    return &kMap;
}

namespace {

// The pane lives only in the splitter of a frame that carries its pointer and flag.
CLeftViewFrame* MainFrameOf(const CWnd* pWnd)
{
    return dynamic_cast<CLeftViewFrame*>(pWnd->GetParentFrame());
}

}  // namespace

CLeftView::CLeftView() = default;

CLeftView::~CLeftView() = default;

BOOL CLeftView::PreCreateWindow(CREATESTRUCT& cs)
{
    return CTreeView::PreCreateWindow(cs);
}

int CLeftView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CTreeView::OnCreate(lpCreateStruct) == -1)
        return -1;
    CRect rect;
    GetClientRect(&rect);
    MainFrameOf(this)->m_pLeftView = this;
    // WS_HSCROLL: a name wider than the pane scrolls instead of being cut off.
    if (!m_wndList.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY, rect, this, IDC_FILE_LIST))
        MessageBox("Error");
    m_wndList.SetAccessibleName("Статьи выпуска"_w1251);
    QObject::connect(&m_folderWatch, &FolderWatch::Rescanned, &m_folderWatch, [this] { OnFolderRescanned(); });
    return 0;
}

void CLeftView::OnSize(UINT nType, int cx, int cy)
{
    CTreeView::OnSize(nType, cx, cy);
    m_wndList.MoveWindow(0, 0, cx, cy, TRUE);
}

void CLeftView::ScanFolder()
{
    CRect rect;
    GetClientRect(&rect);
    m_wndList.MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), TRUE);

    ListFolder(m_strPath);
    m_bFileSelected = false;
}

std::vector<std::string> CLeftView::ListFolder(CString& strPath)
{
    const CString strFolder = strPath;
    m_nFiles = 0;
    platform::FileFindResult found = issue::ScanFolder(strPath);
    m_strFiles = std::move(found.names);
    m_nFiles = static_cast<int>(m_strFiles.size());

    if (m_wndList.GetSafeHwnd()) {
        if (m_wndList.GetCount() != 0)
            m_wndList.ResetContent();
        for (int i = 0; i < m_nFiles; ++i) {
            if (m_wndList.AddString(m_strFiles[static_cast<std::size_t>(i)]) == LB_ERR)
                MessageBox("Ошибка LB_ERR"_w1251);
        }
        m_wndList.Invalidate(TRUE);
    }
    if (!found.bFolderRead)
        MessageBox(AfxWindowText(issue::UnreadableFolderMessage(strFolder, found.reason)), CString(), MB_ICONWARNING);
    if (found.nUnmappable > 0)
        MessageBox(AfxWindowText(issue::UnlistedNamesMessage(found)), CString(), MB_ICONWARNING);

    m_bFolderRead = found.bFolderRead;
    m_nUnlisted = found.nUnmappable;
    ShowArticleCount(issue::CountArticles(m_strFiles));
    m_folderWatch.Follow(strFolder, std::make_shared<const std::vector<CString>>(m_strFiles));
    return std::move(found.madeTemps);
}

void CLeftView::OnDblclkFileList()
{
    if (MainFrameOf(this)->m_bAutoRunning)
        return;
    const int nIndex = m_wndList.GetCurSel();
    if (nIndex < 0)
        return;
    CString strName;
    m_wndList.GetText(nIndex, strName);
    const CString strPathBefore = m_strPath;
    const bool bSelectedBefore = m_bFileSelected;
    issue::ReplaceLastComponent(m_strPath, strName);
    if (AfxGetApp()->OpenDocumentFile(m_strPath)) {
        m_bFileSelected = true;
        return;
    }
    // The open failed: the correction and "Как HTML" must act on what the window shows, not
    // on the clicked name. An open that failed before the load began leaves the article shown
    // before as the document, and with it the path and the flag. A load that failed after it
    // began left the document untitled, though the text pane still shows the earlier
    // article: with no document's file to act on, the flag is cleared until the next article
    // opens.
    m_strPath = strPathBefore;
    const CDocument* pDoc = GetDocument();
    m_bFileSelected = bSelectedBefore && pDoc && !pDoc->GetPathName().IsEmpty();
}

void CLeftView::GenerateContents()
{
    // The frame's flag is cleared however the generation ends, so that double-clicks in
    // the list are not ignored from then on.
    struct ClearAutoRunning {
        CLeftViewFrame* pFrame;
        ~ClearAutoRunning() { pFrame->m_bAutoRunning = false; }
    } clear{MainFrameOf(this)};

    // The page is made from the folder as it is now, not as it was at the last scan: the
    // list and the table are refreshed first. The working path, the flag and the selected
    // name stay, so that the commands go on acting on what they acted on.
    CString strSelected;
    if (const int nSelected = m_wndList.GetCurSel(); nSelected >= 0)
        m_wndList.GetText(nSelected, strSelected);
    CString strScan = issue::FolderOf(m_strPath);
    const std::vector<std::string> madeTemps = ListFolder(strScan);
    for (int i = 0; i < m_nFiles && !strSelected.IsEmpty(); ++i) {
        if (m_strFiles[static_cast<std::size_t>(i)] == strSelected) {
            m_wndList.SetCurSel(i);
            break;
        }
    }

    const std::span<const CString> names(m_strFiles.data(), static_cast<std::size_t>(m_nFiles));
    const issue::ContentsResult result = issue::GenerateContents(m_strPath, names, issue::ContentsTitles::CarriedOver,
                                                                 issue::ContentsOrder::Scan, &madeTemps);
    if (result.outcome == issue::ContentsOutcome::Failed)
        MessageBox(AfxWindowText(result.failure), CString(), MB_ICONERROR);
    else if (!result.notice.IsEmpty())
        MessageBox(AfxWindowText(result.notice), CString(), MB_ICONWARNING);
}

void CLeftView::CorrectTitle()
{
    const issue::TitleCorrection correction = issue::BeginTitleCorrection(m_strPath);
    const issue::LinkTextLookup found = issue::FindLinkText(correction);
    // With no entry to correct, the dialog would take a title and write nothing: say so, and
    // name the article that the window still shows where there is one to open again.
    const CDocument* pDoc = GetDocument();
    const CString strShown = pDoc ? issue::LastComponent(pDoc->GetPathName()) : CString();
    std::optional<AfxMessage> nothing = issue::NothingToCorrect(correction, found, strShown);
    // A page the writer would refuse is refused before a title is typed.
    if (!nothing)
        nothing = issue::WriteRefusal(correction);
    if (nothing) {
        MessageBox(AfxWindowText(*nothing), CString(), MB_ICONWARNING);
        return;
    }
    m_dlgTitle.m_strTitle = found.strText;
    if (m_dlgTitle.DoModal() != IDOK)
        return;
    const issue::RetitleResult result = issue::RetitlePage(correction, m_dlgTitle.m_strTitle, &found);
    // A page gone while the dialog ran (NothingRead with its reason) would lose the title
    // without a word.
    if (!result.failure.IsEmpty())
        MessageBox(AfxWindowText(result.failure), CString(), MB_ICONERROR);
}

void CLeftView::ViewAsHtml()
{
    AfxShellOpen(m_strPath);
}

void CLeftView::OnFolderRescanned()
{
    // While a modal window is open (a message box, the title dialog, the folder chooser) the
    // list does not change under it, nor while a rescan is being taken (its own message
    // boxes): the folder is scanned again later.
    if (m_bTakingRescan || QApplication::activeModalWidget()) {
        m_folderWatch.ScanLater();
        return;
    }
    std::optional<FolderWatch::Rescan> rescan = m_folderWatch.TakeRescan();
    if (!rescan)
        return;
    m_bTakingRescan = true;
    struct Done {
        bool& bTaking;
        ~Done() { bTaking = false; }
    } done{m_bTakingRescan};

    const CString strFolder = issue::FolderOf(m_strPath);
    if (rescan->bGone) {
        m_strFiles.clear();
        m_nFiles = 0;
        if (m_wndList.GetSafeHwnd())
            m_wndList.ResetContent();
        const CString strGone = AfxWindowText(issue::FolderGoneMessage(strFolder));
        if (CFrameWnd* pFrame = GetParentFrame())
            pFrame->SetMessageText(strGone);
        MessageBox(strGone, CString(), MB_ICONWARNING);
        return;
    }

    platform::FileFindResult& found = rescan->found;
    const issue::NameListEdits& edits = rescan->edits;
    if (edits.IsEmpty() && found.bFolderRead == m_bFolderRead && found.nUnmappable == m_nUnlisted)
        return;
    CString strSelected;
    if (const int nSelected = m_wndList.GetCurSel(); nSelected >= 0)
        m_wndList.GetText(nSelected, strSelected);
    if (m_wndList.GetSafeHwnd()) {
        const auto add = [this, &found](std::size_t row) {
            if (m_wndList.InsertString(static_cast<int>(row), found.names[row]) == LB_ERR)
                MessageBox("Ошибка LB_ERR"_w1251);
        };
        // A few names change in place; where most of the list changes, it is filled again.
        if (edits.removed.size() + edits.inserted.size() > found.names.size() / 2 + 16) {
            m_wndList.ResetContent();
            for (std::size_t row = 0; row < found.names.size(); ++row)
                add(row);
        } else {
            for (const std::size_t row : edits.removed)
                m_wndList.DeleteString(static_cast<int>(row));
            for (const std::size_t row : edits.inserted)
                add(row);
        }
    }
    std::vector<CString> oldTable = std::exchange(m_strFiles, std::move(found.names));
    m_nFiles = static_cast<int>(m_strFiles.size());
    m_folderWatch.SetListed(rescan->pNames, std::move(oldTable), std::move(rescan->pBase));
    const auto selected = strSelected.IsEmpty() ? m_strFiles.end() : std::find(m_strFiles.begin(), m_strFiles.end(), strSelected);
    // The list keeps the selected item's selection while others come and go: set again, it
    // would have the list lay out every name to find where it stands.
    if (const int nSelect = selected == m_strFiles.end() ? -1 : static_cast<int>(selected - m_strFiles.begin());
        m_wndList.GetCurSel() != nSelect)
        m_wndList.SetCurSel(nSelect);
    ShowArticleCount(rescan->nArticles);

    const bool bReadBefore = m_bFolderRead;
    const int nUnlistedBefore = m_nUnlisted;
    m_bFolderRead = found.bFolderRead;
    m_nUnlisted = found.nUnmappable;
    if (!found.bFolderRead && bReadBefore)
        MessageBox(AfxWindowText(issue::UnreadableFolderMessage(strFolder, found.reason)), CString(), MB_ICONWARNING);
    if (found.nUnmappable > 0 && found.nUnmappable != nUnlistedBefore)
        MessageBox(AfxWindowText(issue::UnlistedNamesMessage(found)), CString(), MB_ICONWARNING);
}

void CLeftView::ShowArticleCount(int nArticles)
{
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->SetMessageText(AfxWindowText(issue::ArticleCountMessage(nArticles)));
}
