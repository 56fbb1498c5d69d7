// SPDX-License-Identifier: MIT
#pragma once
// The issue folder: the working path's last component, and the scan of the folder's
// articles. The window's left pane and korvalent-cli both go through these.

#include <span>
#include <vector>

#include "framework/CString.h"
#include "platform/FolderScan.h"

namespace issue {

inline constexpr char kPathSeparator = '/';
// Appended to the chosen folder by the scan: the separator and the articles' wildcard.
inline constexpr const char* kScanPattern = "/*.htm";
inline constexpr const char* kContentsPageName = "index.htm";

// Everything after the path's last separator; the whole path when it has none.
[[nodiscard]] CString LastComponent(const CString& strPath);
// Everything before the path's last separator: "/" for a name in the root, "." for a path
// without a separator.
[[nodiscard]] CString FolderOf(const CString& strPath);
// Replaces everything after the last separator by strName (the whole path when it has none).
void ReplaceLastComponent(CString& strPath, const CString& strName);

// The folder scan: appends kScanPattern to strPath (the folder, as the folder chooser gives
// it) and searches for the articles. The result's names are the table, in order; names
// without a Windows-1251 form are counted, not listed; a folder that cannot be read gives
// no names and the system's reason.
[[nodiscard]] platform::FileFindResult ScanFolder(CString& strPath);

// The one notice for names that could not be listed (found.nUnmappable > 0): how many, and
// the first kShownUnlistedNames of them, each as it is on disk with "?" for every character
// (or byte that is not UTF-8) without a Windows-1251 form.
inline constexpr std::size_t kShownUnlistedNames = 5;
[[nodiscard]] AfxMessage UnlistedNamesMessage(const platform::FileFindResult& found);
// One such name as the notice shows it.
[[nodiscard]] CString ShownUnlistedName(std::string_view native);
// The notice for a folder that could not be read: its path (without the pattern) and reason.
[[nodiscard]] AfxMessage UnreadableFolderMessage(const CString& strFolder, const AfxReason& reason);
// The notice for a chosen folder that was removed or renamed while it was listed.
[[nodiscard]] AfxMessage FolderGoneMessage(const CString& strFolder);

// The articles among a scan's names: every name but the contents page's.
[[nodiscard]] int CountArticles(std::span<const CString> names);
// How many articles the folder holds, as the window's status bar says it.
[[nodiscard]] AfxMessage ArticleCountMessage(int nArticles);

}  // namespace issue
