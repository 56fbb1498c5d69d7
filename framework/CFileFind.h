// SPDX-License-Identifier: MIT
#pragma once
// CFileFind: the runtime's wildcard file search, one entry at a time: FindFile() begins it,
// then FindNextFile() moves to each matching entry until it says there is none.
//
// The pattern is a program path whose last component holds the wildcards, "DIR/*.htm": '*'
// stands for any run of characters, '?' for one. Names match without regard to letter case
// (codepage::UpperCase). Folders, hidden files and any other kind of entry are found when
// their names match; "." and ".." never are. Entries come in the order the file system
// gives them, which no one should rely on.
//
// Names on disk are UTF-8; the program holds them in Windows-1251, a letter written with a
// combining mark composed first (и and a breve is й). A matching name without a Windows-1251
// form is found all the same, so that whoever searches can count it: it has no program name.
// A byte of it that is not UTF-8 is one character that only a wildcard matches.

#include <dirent.h>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/CString.h"

class CFileFind {
public:
    CFileFind() = default;
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;
    ~CFileFind() { Close(); }

    // Begins a search of the folder of strPattern: everything before its last '/' ("/" when
    // that is empty, the current directory when there is no '/'). FALSE when the folder
    // cannot be read, with the reason in GetLastError().
    BOOL FindFile(const CString& strPattern);
    // Moves to the next matching entry. FALSE when there is none left, or when the folder
    // could not be read on (then GetLastError() is not 0).
    BOOL FindNextFile();
    // Ends the search; FindFile() may begin another.
    void Close();
    // Hands each name that the search passes by without a match to onOther, as the file
    // system holds it ("." and ".." excepted), so that a caller that looks for something else
    // in the folder as well reads it once. Holds for every later search of this object.
    void SetOtherNames(std::function<void(std::string_view)> onOther) { m_onOther = std::move(onOther); }

    // The current entry's name in the program's form; empty when it has none.
    [[nodiscard]] const CString& GetFileName() const { return m_strName; }
    // The same, handed over: GetFileName() is empty after it, until the next entry.
    [[nodiscard]] CString TakeFileName() { return std::move(m_strName); }
    [[nodiscard]] bool HasProgramName() const { return m_bProgramName; }
    // The current entry's name as the file system holds it.
    [[nodiscard]] const std::string& GetNativeName() const { return m_native; }
    // Why the folder could not be read (an errno value); 0 while it could.
    [[nodiscard]] int GetLastError() const { return m_nError; }

private:
    DIR* m_pDir = nullptr;
    std::u16string m_pattern;  // the last component, upper case
    CString m_strName;
    std::string m_native;
    bool m_bProgramName = false;
    int m_nError = 0;
    std::function<void(std::string_view)> m_onOther;
    std::u16string m_upper;  // the current name in upper case, room kept from name to name
};
