// SPDX-License-Identifier: MIT
#pragma once
// CDocument: the document of the document/view model, without windows. It keeps the path
// name, the title and the modified flag, knows the views attached to it, and opens a file
// through Serialize. The window layer's views implement CDocView.

#include <vector>

#include "framework/CArchive.h"
#include "framework/CCmdTarget.h"
#include "framework/Messages.h"

class CDocument;

// What a document knows of an attached view.
class CDocView {
public:
    virtual ~CDocView() = default;
    // Called by UpdateAllViews for every view but the sender.
    virtual void OnUpdate(CDocView* pSender, LPARAM lHint, CObject* pHint) = 0;
    // Called once the document has been made new or loaded.
    virtual void OnInitialUpdate() = 0;
};

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    [[nodiscard]] const CString& GetPathName() const { return m_strPathName; }
    // Records the path and makes its file name (after the last '/') the title.
    virtual void SetPathName(const CString& strPathName);
    [[nodiscard]] const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const CString& strTitle);

    [[nodiscard]] virtual BOOL IsModified();
    virtual void SetModifiedFlag(BOOL bModified = TRUE);

    // Called before a new document is made and before a file is loaded; does nothing here.
    virtual void DeleteContents();
    // Loads (or would store) the document; does nothing here.
    virtual void Serialize(CArchive& ar);
    // Called by OnOpenDocument in place of Serialize for a file of zero bytes, under the same
    // error handling; does nothing here, so the document keeps what it held.
    virtual void OnOpenEmptyFile();

    // Calls DeleteContents, empties the path name and clears the modified flag. TRUE.
    virtual BOOL OnNewDocument();
    // Opens the file for reading, calls DeleteContents, sets the modified flag and, only if
    // the file is not empty, calls Serialize with a loading archive (OnOpenEmptyFile
    // otherwise); then clears the flag.
    // A file that cannot be opened, or an error raised out of Serialize, gives FALSE and
    // leaves the failure in GetLoadFailure(): the window shows it in its message box, the
    // batch tool in its line (AfxLoadFailureText). After an error out of Serialize the
    // modified flag stays set: the contents were touched (see AfxOpenDocumentFile).
    virtual BOOL OnOpenDocument(const CString& strPathName);
    // Why the last OnOpenDocument failed (AfxMsg::LoadFailed: the file and the reason);
    // empty after a load that succeeded.
    [[nodiscard]] const AfxMessage& GetLoadFailure() const { return m_loadFailure; }

    // OnUpdate for every attached view except pSender.
    void UpdateAllViews(CDocView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
    // OnInitialUpdate for every attached view, in the order they were attached.
    void SendInitialUpdate();

    void AddView(CDocView* pView);
    void RemoveView(CDocView* pView);
    [[nodiscard]] const std::vector<CDocView*>& GetViews() const { return m_views; }

private:
    BOOL FailLoad(const CString& strPathName, AfxReason reason);

    AfxMessage m_loadFailure;
    CString m_strPathName;
    CString m_strTitle;
    BOOL m_bModified = FALSE;
    std::vector<CDocView*> m_views;
};

// Whether two paths name the same file: the same device and inode; where either cannot be
// examined, the same path exactly.
[[nodiscard]] bool AfxIsSameFile(const CString& strPathA, const CString& strPathB);

// The opening sequence of the one document, as the document template drives it, without
// the views' initial update (the caller sends it on Opened).
enum class OpenOutcome {
    AlreadyOpen,  // the path is the open document's file: nothing was loaded
    Opened,       // loaded; the path name and the title are the file's
    Failed,       // reported; a document whose contents were touched is made untitled, and
                  // its views get an update (no sender, hint 0) so that they show it empty
};
OpenOutcome AfxOpenDocumentFile(CDocument& doc, const CString& strPathName);

// The framework's message for a failed load: "Failed to open document." and, on a second
// line, the file and the reason in the language.
[[nodiscard]] CString AfxLoadFailureText(const AfxMessage& failure, AfxLanguage language);
