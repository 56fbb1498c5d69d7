// SPDX-License-Identifier: MIT
#include "framework/ResourceTables.h"

namespace {

// Looks up program resources by number in one registered ResourceSet, reached through this pointer
// that every lookup reads. String lookups go through FindString, which falls back to the built-in
// texts, so they work before AfxSetResources is called. The other lookups have no fallback and
// hand out pointers into the registered tables.
const ResourceSet* g_pResources = nullptr;

// The framework's own texts, for numbers that the program's table does not hold. The
// system-menu prompts (61184 to 61190, 61202, 61203) are left out: the window manager owns
// the system menu, and its items never reach the status bar.
constexpr StringResource kFrameworkStrings[] = {
    {AFX_IDS_APP_TITLE, "Application"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {AFX_IDS_UNTITLED, "Untitled"},
    {AFX_IDP_FAILED_TO_CREATE_DOC, "Failed to create empty document."},
    {AFX_IDP_FAILED_TO_OPEN_DOC, "Failed to open document."},
    {AFX_IDP_FAILED_TO_START_PRINT, "Could not start print job."},
    {AFX_IDP_FAILED_INVALID_PATH, "The file name is not valid."},
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},
};

// Linear scan: the first entry wins when a number occurs twice. The result points into the table
// behind the span, so it outlives the span passed by value.
template <class T>
const T* FindById(std::span<const T> items, UINT nID)
{
    for (const T& item : items) {
        if (item.nID == nID)
            return &item;
    }
    return nullptr;
}

const StringResource* FindString(UINT nID)
{
    // The program's entry hides the framework's of the same number, even when its text is empty.
    if (g_pResources) {
        if (const StringResource* p = FindById(g_pResources->strings, nID))
            return p;
    }
    return FindById(std::span<const StringResource>(kFrameworkStrings), nID);
}

}  // namespace

void AfxSetResources(const ResourceSet* pResources)
{
    g_pResources = pResources;
}

const ResourceSet* AfxGetResources()
{
    return g_pResources;
}

CString AfxLoadString(UINT nID)
{
    const StringResource* p = FindString(nID);
    // An absent number and an empty text look alike here; AfxHasString tells them apart.
    return p ? CString(p->text) : CString();
}

bool AfxHasString(UINT nID)
{
    return FindString(nID) != nullptr;
}

CString AfxLoadStringField(UINT nID, int nField)
{
    const StringResource* p = FindString(nID);
    std::string_view rest = p ? p->text : std::string_view();
    // With "Open a file\nOpen", field 1 drops everything through the newline and leaves "Open";
    // field 2 finds no further newline and is empty.
    for (int i = 0; i < nField; ++i) {
        const std::size_t nl = rest.find('\n');
        if (nl == std::string_view::npos)
            return CString();
        rest.remove_prefix(nl + 1);
    }
    // In the last field find gives npos, and substr then takes all that remains.
    return CString(rest.substr(0, rest.find('\n')));
}

const MenuResource* AfxFindMenu(UINT nID)
{
    return g_pResources ? FindById(g_pResources->menus, nID) : nullptr;
}

const AcceleratorResource* AfxFindAccelerators(UINT nID)
{
    return g_pResources ? FindById(g_pResources->accelerators, nID) : nullptr;
}

const ToolBarResource* AfxFindToolBar(UINT nID)
{
    return g_pResources ? FindById(g_pResources->toolbars, nID) : nullptr;
}

const DialogResource* AfxFindDialog(UINT nID)
{
    return g_pResources ? FindById(g_pResources->dialogs, nID) : nullptr;
}

const IconResource* AfxFindIcon(UINT nID)
{
    // Null means either no such icon or no registered set.
    return g_pResources ? FindById(g_pResources->icons, nID) : nullptr;
}
