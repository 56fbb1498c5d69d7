#pragma once
// The runtime's wildcard file search: every entry of a folder whose name matches a pattern.
//
// The pattern is a program path whose last component holds the wildcards, "DIR/*.htm": '*'
// stands for any run of characters, '?' for one. Names match without regard to letter case
// (ASCII and the Cyrillic letters of Windows-1251). Folders, hidden files and any other kind
// of entry are taken when their names match; "." and ".." never are.
//
// Names come back in the order an NTFS folder lists them, so that the order does not depend
// on the file system: compared code point by code point in their upper-case Unicode form
// ("10.htm" before "2.htm", "Zeta.htm" before "_x.htm", "Ёж" before "Мир"); names equal in
// that form by their bytes.
//
// A matching name without a Windows-1251 form (after composing a letter written with a
// combining mark) cannot be held by the program: it is left out and counted. So is a name
// whose composed form is another name of the folder (й.htm beside и and a breve .htm): the
// composed one is listed, its twin counted.

#include <vector>

#include "framework/CString.h"
#include "framework/Messages.h"

struct FileFindResult {
    std::vector<CString> names;  // the matching names, in order
    int nUnmappable = 0;         // matching names left out: no Windows-1251 form, or the twin
                                 // of a listed name written with decomposed letters on disk
    std::vector<std::string> unlisted;  // those names as they are on disk, ordered by their bytes
    bool bFolderRead = true;     // false when the folder could not be read: then no names
    AfxReason reason;            // the system's reason when the folder could not be read
};

// Searches the folder of strPattern (everything before its last '/'; "/" when that is empty,
// the current directory when there is no '/'). Any number of names.
[[nodiscard]] FileFindResult AfxFindFiles(const CString& strPattern);
