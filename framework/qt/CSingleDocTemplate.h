// SPDX-License-Identifier: MIT
#pragma once
// CSingleDocTemplate: the template of a program with one document and one frame at a time.

#include <memory>

#include "framework/CDocument.h"
#include "framework/qt/CDocTemplate.h"

class CFrameWnd;

class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    using CDocTemplate::CDocTemplate;
    ~CSingleDocTemplate() override;

    // The same file as the open document: only activates the frame. Any other path: loads
    // it into the one document, then sends every view its initial update. A failure is
    // reported; a frame made for this call is destroyed unseen. The frame made by the first
    // successful call becomes the application's main window.
    CDocument* OpenDocumentFile(const CString* pPathName, BOOL bMakeVisible = TRUE) override;

    [[nodiscard]] CDocument* GetDocument() const { return m_pOnlyDoc.get(); }
    [[nodiscard]] CFrameWnd* GetFrame() const { return m_pFrame; }

private:
    CFrameWnd* CreateNewFrame(CDocument* pDoc);
    void SetDefaultTitle(CDocument* pDoc);

    std::unique_ptr<CDocument> m_pOnlyDoc;
    CFrameWnd* m_pFrame = nullptr;
};
