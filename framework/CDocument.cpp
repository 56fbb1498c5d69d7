#include "framework/CDocument.h"

#include <algorithm>
#include <new>
#include <sys/stat.h>

#include "framework/MessageBox.h"
#include "framework/ResourceTables.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::CDocument() = default;

CDocument::~CDocument() = default;

void CDocument::SetPathName(const CString& strPathName)
{
    m_strPathName = strPathName;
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

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const CString& strPathName)
{
    CFile file;
    CFileException error;
    if (!file.Open(strPathName, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        ReportLoadFailure(strPathName, error.GetReason());
        return FALSE;
    }

    DeleteContents();
    SetModifiedFlag(TRUE);
    try {
        if (file.GetLength() != 0) {
            CArchive ar(&file, CArchive::load);
            Serialize(ar);
            ar.Close();
        }
        file.Close();
    } catch (const CFileException& e) {
        file.Abort();
        // The error may be of another file than the document (one the load writes).
        ReportLoadFailure(strPathName, e.m_strFileName == strPathName ? e.GetReason() : e.GetErrorMessage());
        return FALSE;
    } catch (const std::bad_alloc&) {
        file.Abort();
        ReportLoadFailure(strPathName, "Out of memory");
        return FALSE;
    } catch (const std::exception& e) {
        file.Abort();
        ReportLoadFailure(strPathName, CString(e.what()));
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::ReportLoadFailure(const CString& strPathName, const CString& strReason)
{
    AfxMessageBox(AfxLoadString(AFX_IDP_FAILED_TO_OPEN_DOC) + "\n\"" + strPathName + "\": " + strReason + ".",
                  MB_ICONWARNING);
}

void CDocument::UpdateAllViews(CDocView* pSender, LPARAM lHint, CObject* pHint)
{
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
            // untitled document.
            doc.SetTitle(AfxLoadString(AFX_IDS_UNTITLED));
            doc.OnNewDocument();
        }
        return OpenOutcome::Failed;
    }
    doc.SetPathName(strPathName);
    return OpenOutcome::Opened;
}
