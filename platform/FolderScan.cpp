// SPDX-License-Identifier: MIT
#include "platform/FolderScan.h"

#include <algorithm>
#include <string>

#include "framework/CFileFind.h"
#include "framework/CodePage.h"
#include "framework/PrivateDir.h"

namespace platform {

namespace {

// The upper-case form as bytes whose order is the code points' order (two bytes a unit,
// high byte first), so that sorting compares with memcmp. Only names with a Windows-1251
// form are ordered, so every unit is a code point of the first plane.
std::string SortKey(std::string_view w1251)
{
    std::string key(w1251.size() * 2, '\0');
    for (std::size_t i = 0; i < w1251.size(); ++i) {
        const char16_t unit = codepage::UpperCase(codepage::ToUnicode(static_cast<unsigned char>(w1251[i])));
        key[2 * i] = static_cast<char>(unit >> 8);
        key[2 * i + 1] = static_cast<char>(unit & 0xFF);
    }
    return key;
}

FileFindResult Unreadable(int nErrno)
{
    FileFindResult result;
    result.bFolderRead = false;
    result.reason = AfxReason::System(nErrno);
    return result;
}

}  // namespace

FileFindResult FindFiles(const CString& strPattern)
{
    CFileFind finder;
    if (!finder.FindFile(strPattern))
        return Unreadable(finder.GetLastError());

    struct Found {
        CString name;
        std::string key;
        std::string native;  // the name on disk
    };
    std::vector<Found> found;
    FileFindResult result;
    finder.SetOtherNames([&result](std::string_view native) {
        if (AfxIsMadeTempName(native))
            result.madeTemps.emplace_back(native);
    });
    while (finder.FindNextFile()) {
        if (finder.HasProgramName())
            found.push_back({finder.GetFileName(), SortKey(finder.GetFileName().view()), finder.GetNativeName()});
        else
            result.unlisted.push_back(finder.GetNativeName());
    }
    if (finder.GetLastError() != 0)
        return Unreadable(finder.GetLastError());

    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (const int c = a.key.compare(b.key); c != 0)
            return c < 0;
        if (a.name.str() != b.name.str())
            return a.name.str() < b.name.str();  // bytes compare unsigned
        // A name and its twin written decomposed on disk: the one written as it is listed
        // first, then by the bytes on disk.
        const bool aComposed = a.native == codepage::ToUtf8(a.name);
        const bool bComposed = b.native == codepage::ToUtf8(b.name);
        if (aComposed != bComposed)
            return aComposed;
        return a.native < b.native;
    });
    result.names.reserve(found.size());
    for (Found& f : found) {
        // The twin is counted with the names that are not listed: the program opens the name
        // that it lists, which is the first of them.
        if (!result.names.empty() && result.names.back() == f.name) {
            result.unlisted.push_back(std::move(f.native));
            continue;
        }
        result.names.push_back(std::move(f.name));
    }
    std::sort(result.unlisted.begin(), result.unlisted.end());
    result.nUnmappable = static_cast<int>(result.unlisted.size());
    return result;
}

}  // namespace platform
