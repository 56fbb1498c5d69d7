// SPDX-License-Identifier: MIT
#include "framework/qt/CDocTemplate.h"

#include "framework/ResourceTables.h"

// Keeps a document type's resource number and runtime classes, and fetches document string fields;
// the enum value is the field number, so its order must match the string.
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
}

CString CDocTemplate::GetDocString(DocStringIndex index) const
{
    return AfxLoadStringField(m_nIDResource, index);
}
