// SPDX-License-Identifier: MIT
#include "framework/CCmdTarget.h"

// Finds the handler of a command or window message in static tables, from the object's own class
// up to the root, and calls it through the row's thunk. Both dispatchers search with FindEntry().
// CCmdUI takes the command path too, passing itself as pExtra for the handler to set.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static constexpr AFX_MSGMAP kMap{nullptr, {}};
    return &kMap;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT nMessage, UINT nCode, UINT nID) const
{
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY& entry : pMap->entries) {
            if (entry.nMessage == nMessage && entry.nCode == nCode && entry.nID == nID)
                return &entry;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, UINT nCode, void* pExtra)
{
    const AFX_MSGMAP_ENTRY* pEntry = FindEntry(WM_COMMAND, nCode, nID);
    if (!pEntry)
        return FALSE;
    pEntry->pfn(this, 0, reinterpret_cast<LPARAM>(pExtra));
    return TRUE;
}

bool CCmdTarget::DispatchMessageToMap(UINT nMessage, WPARAM wParam, LPARAM lParam, LRESULT& rResult)
{
    // Code and ID are 0 to match the rows that afxmsg::Message() builds.
    const AFX_MSGMAP_ENTRY* pEntry = FindEntry(nMessage, 0, 0);
    if (!pEntry)
        return false;
    rResult = pEntry->pfn(this, wParam, lParam);
    return true;
}

void CCmdUI::Enable(BOOL bOn)
{
    m_bEnabled = bOn != FALSE;
    m_bEnableChanged = true;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget)
{
    // Resets what an earlier update left, as there may be no handler this time.
    m_bEnableChanged = false;
    m_bEnabled = true;
    return pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
}
