// SPDX-License-Identifier: MIT
#pragma once
// The folder scan: every name of a folder that matches a pattern (CFileFind), in the order
// an NTFS folder lists them, so that the order does not depend on the file system: compared
// code point by code point in their upper-case Unicode form ("10.htm" before "2.htm",
// "Zeta.htm" before "_x.htm", "Ёж" before "Мир"); names equal in that form by their bytes.
//
// A matching name without a Windows-1251 form (after composing a letter written with a
// combining mark) cannot be held by the program: it is left out and counted. So is a name
// whose composed form is another name of the folder (й.htm beside и and a breve .htm): the
// composed one is listed, its twin counted.

#include <string>
#include <vector>

#include "framework/CString.h"
#include "framework/Messages.h"

namespace platform {

struct FileFindResult {
    std::vector<CString> names;  // the matching names, in order
    int nUnmappable = 0;         // matching names left out: no Windows-1251 form, or the twin
                                 // of a listed name written with decomposed letters on disk
    std::vector<std::string> unlisted;  // those names as the file system holds them, in the
                                        // order of their bytes
    // The names of the folder that have the form of a page writer's new file (a dot, the
    // page's name, the maker's tag, ".tmp": AfxIsMadeTempName), as the file system holds
    // them: what a killed writer may have left. The same read of the folder finds them, so
    // that a page written next does not read the folder again for them.
    std::vector<std::string> madeTemps;
    bool bFolderRead = true;     // false when the folder could not be read: then no names
    AfxReason reason;            // the system's reason when the folder could not be read
};

// Searches the folder of strPattern (as CFileFind::FindFile takes it). Any number of names.
[[nodiscard]] FileFindResult FindFiles(const CString& strPattern);

}  // namespace platform
