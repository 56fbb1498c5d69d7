// SPDX-License-Identifier: MIT
#pragma once
// CDocTemplate: ties a document class to the frame and view classes that show it, and to
// the resource number of the frame's menu, accelerators, icon and document string.

#include "framework/CCmdTarget.h"
#include "framework/CString.h"

class CDocument;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // nIDResource: the frame's menu, accelerators, icon and the document string.
    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);

    // The fields of the document string, in this order, split at "\n".
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    [[nodiscard]] CString GetDocString(DocStringIndex index) const;

    // Opens a file (a full path), or makes a new document when pPathName is null. Null when
    // nothing was opened.
    virtual CDocument* OpenDocumentFile(const CString* pPathName, BOOL bMakeVisible = TRUE) = 0;

protected:
    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
};
