// SPDX-License-Identifier: MIT
#include "framework/CDocument.h"

#include <algorithm>
#include <new>
#include <sys/stat.h>

#include "framework/ResourceTables.h"

// Loads, resets and titles a document and passes changes on to its views. AfxOpenDocumentFile()
// drives an open: it skips a file that is already open, lets OnOpenDocument() load through a
// CArchive, and sets the path once that succeeds. File errors and standard exceptions during the
// load become a message in m_loadFailure and a FALSE result. DeleteContents(), Serialize() and
// OnOpenEmptyFile() do nothing in this class.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::CDocument() = default;

CDocument::~CDocument() = default;

void CDocument::SetPathName(const CString& strPathName)
{
    m_strPathName = strPathName;
    // For "/tmp/a.txt" the last slash is at 4, so the title starts at 5: "a.txt".
    SetTitle(strPathName.Mid(strPathName.ReverseFind('/') + 1));
}

void CDocument::SetTitle(const CString& strTitle)
{
    m_strTitle = strTitle;
}

BOOL CDocument::IsModified()
{
    return m_bModified;
}

void CDocument::SetModifiedFlag(BOOL bModified)
{
    m_bModified = bModified;
}

void CDocument::DeleteContents()
{
}

void CDocument::Serialize(CArchive&)
{
}

void CDocument::OnOpenEmptyFile()
{
}

// The title is left alone, so a caller that wants a new one sets it, as AfxOpenDocumentFile()
// does.
BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const CString& strPathName)
{
    // Cleared first, so that a successful open does not leave an older failure behind.
    m_loadFailure = AfxMessage();
    CFile file;
    CFileException error;
    if (!file.Open(strPathName, CFile::modeRead | CFile::shareDenyWrite, &error))
        return FailLoad(strPathName, error.Reason());

    DeleteContents();
    // Stays TRUE if the load fails part way, and AfxOpenDocumentFile() then replaces the
    // half-loaded document with an empty one. A finished load clears it below.
    SetModifiedFlag(TRUE);
    try {
        if (file.GetLength() != 0) {
            CArchive ar(&file, CArchive::load);
            Serialize(ar);
            ar.Close();
        } else {
            OnOpenEmptyFile();
        }
        file.Close();
    } catch (const CFileException& e) {
        file.Abort();
        AfxReason reason = e.Reason();
        // The error may be of another file than the document (one the load writes).
        if (!(e.m_strFileName == strPathName))
            reason.strFile = e.m_strFileName;
        return FailLoad(strPathName, reason);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is itself a std::exception, so its handler has to stand before the
        // general one.
        file.Abort();
        return FailLoad(strPathName, AfxReason::Own(AfxMsg::ReasonOutOfMemory));
    } catch (const std::exception&) {
        file.Abort();
        return FailLoad(strPathName, AfxReason::Own(AfxMsg::ReasonUnknown));
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::FailLoad(const CString& strPathName, AfxReason reason)
{
    m_loadFailure = AfxMessage(AfxMsg::LoadFailed, {strPathName}, std::move(reason));
    return FALSE;
}

void CDocument::UpdateAllViews(CDocView* pSender, LPARAM lHint, CObject* pHint)
{
    // OnUpdate() must not add or remove views, since that changes the list being walked. A null
    // pSender updates them all.
    for (CDocView* pView : m_views) {
        if (pView != pSender)
            pView->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::SendInitialUpdate()
{
    for (CDocView* pView : m_views)
        pView->OnInitialUpdate();
}

void CDocument::AddView(CDocView* pView)
{
    // A view added twice is kept once, so it gets each update once.
    if (std::find(m_views.begin(), m_views.end(), pView) == m_views.end())
        m_views.push_back(pView);
}

void CDocument::RemoveView(CDocView* pView)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), pView), m_views.end());
}

bool AfxIsSameFile(const CString& strPathA, const CString& strPathB)
{
    struct stat a {};
    struct stat b {};
    // Device and inode together identify a file, so two paths joined by a link count as the same.
    // If either file cannot be examined, the names are compared instead.
    if (::stat(AfxNativePath(strPathA).c_str(), &a) == 0 && ::stat(AfxNativePath(strPathB).c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return strPathA == strPathB;
}

OpenOutcome AfxOpenDocumentFile(CDocument& doc, const CString& strPathName)
{
    if (!doc.GetPathName().IsEmpty() && AfxIsSameFile(doc.GetPathName(), strPathName))
        return OpenOutcome::AlreadyOpen;

    if (!doc.OnOpenDocument(strPathName)) {
        if (doc.IsModified()) {
            // The load had begun: what the document held is gone, so it becomes a new,
            // untitled document, and the views show it so.
            doc.SetTitle(AfxLoadString(AFX_IDS_UNTITLED));
            // This also empties the path, so that a second try at the same file is not answered
            // with AlreadyOpen.
            doc.OnNewDocument();
            doc.UpdateAllViews(nullptr);
        }
        return OpenOutcome::Failed;
    }
    // Set after the load, so while Serialize() runs GetPathName() still gives the previous path.
    doc.SetPathName(strPathName);
    return OpenOutcome::Opened;
}

CString AfxLoadFailureText(const AfxMessage& failure, AfxLanguage language)
{
    return AfxLoadString(AFX_IDP_FAILED_TO_OPEN_DOC) + "\n" + AfxFormatMessage(failure, language);
}
