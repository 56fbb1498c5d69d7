// SPDX-License-Identifier: MIT
#include "framework/qt/CSingleDocTemplate.h"

#include <QWidget>

#include "framework/MessageBox.h"
#include "framework/ResourceTables.h"
#include "framework/qt/CFrameWnd.h"
#include "framework/qt/CWinApp.h"
#include "framework/qt/WindowLanguage.h"

// Keeps at most one document and one frame, makes whichever is lacking, and puts a file or new
// contents into them. OpenDocumentFile works in a fixed order: document, frame, contents, main
// window, initial update. The document comes first because the creation context hands it to the
// views while the frame loads. Later calls reuse both objects, so a failed load takes down the
// frame only if the same call made it.
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

// The frame is not destroyed here: the template goes with the application object, at
// process exit, when the window system may be gone. AfxWinMain destroys a frame that is
// left while Qt still runs.
CSingleDocTemplate::~CSingleDocTemplate() = default;

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDoc)
{
    CString title = GetDocString(docName);
    if (title.IsEmpty())
        title = AfxLoadString(AFX_IDS_UNTITLED);
    pDoc->SetTitle(title);
}

CFrameWnd* CSingleDocTemplate::CreateNewFrame(CDocument* pDoc)
{
    auto* pFrame = dynamic_cast<CFrameWnd*>(m_pFrameClass->CreateObject());
    if (!pFrame)
        return nullptr;
    // The context is a local object, so whatever receives it must take what it needs before
    // LoadFrame returns.
    CCreateContext context;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW, nullptr, &context)) {
        delete pFrame;
        return nullptr;
    }
    return pFrame;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const CString* pPathName, BOOL bMakeVisible)
{
    bool bCreatedDoc = false;
    if (!m_pOnlyDoc) {
        auto* pDoc = dynamic_cast<CDocument*>(m_pDocClass->CreateObject());
        if (!pDoc) {
            AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC, MB_ICONWARNING);
            return nullptr;
        }
        m_pOnlyDoc.reset(pDoc);
        bCreatedDoc = true;
    }
    CDocument* pDoc = m_pOnlyDoc.get();

    bool bCreatedFrame = false;
    // A frame object without a window counts as no frame; the new frame is then given the document
    // that stayed.
    if (!m_pFrame || !m_pFrame->GetSafeHwnd()) {
        m_pFrame = CreateNewFrame(pDoc);
        if (!m_pFrame) {
            AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC, MB_ICONWARNING);
            // Only a document made by this call is dropped; an older one keeps its contents.
            if (bCreatedDoc)
                m_pOnlyDoc.reset();
            return nullptr;
        }
        bCreatedFrame = true;
        // The window can be destroyed from elsewhere. Clearing m_pFrame at that moment keeps the
        // tests in this class from reading a dead pointer.
        QObject::connect(m_pFrame->GetSafeHwnd(), &QObject::destroyed, m_pFrame->GetSafeHwnd(),
                         [this] { m_pFrame = nullptr; });
    }

    auto discardNewFrame = [&] {
        if (bCreatedFrame && m_pFrame) {
            m_pFrame->DestroyWindow();
            m_pFrame = nullptr;
        }
    };

    if (!pPathName) {
        // The default title goes in before OnNewDocument, so a title set by that handler stands.
        SetDefaultTitle(pDoc);
        if (!pDoc->OnNewDocument()) {
            discardNewFrame();
            return nullptr;
        }
    } else {
        switch (AfxOpenDocumentFile(*pDoc, *pPathName)) {
        case OpenOutcome::AlreadyOpen:
            m_pFrame->ActivateFrame();
            return pDoc;
        case OpenOutcome::Failed:
            AfxMessageBox(AfxLoadFailureText(pDoc->GetLoadFailure(), kWindowLanguage), MB_ICONWARNING);
            discardNewFrame();
            // Still set only when the frame existed before this call; that frame stays open and
            // its title is brought up to date.
            if (m_pFrame)
                m_pFrame->OnUpdateFrameTitle();
            return nullptr;
        case OpenOutcome::Opened:
            break;
        }
    }

    // Reached only once the contents are in place, so a failed call leaves the application's main
    // window as it was.
    if (bCreatedFrame) {
        if (CWinApp* pApp = AfxGetApp())
            pApp->m_pMainWnd = m_pFrame;
    }
    m_pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
    return pDoc;
}
