// SPDX-License-Identifier: MIT
#include "platform/FolderScan.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>

#include "framework/CFileFind.h"
#include "framework/CodePage.h"
#include "framework/PrivateDir.h"

namespace platform {

namespace {

// Appends the upper-case form as bytes whose order is the code points' order (two bytes a
// unit, high byte first), so that sorting compares with memcmp. Only names with a
// Windows-1251 form are ordered, so every unit is a code point of the first plane.
void AppendSortKey(std::string& rKeys, std::string_view w1251)
{
    for (const char c : w1251) {
        const char16_t unit = codepage::UpperCase(codepage::ToUnicode(static_cast<unsigned char>(c)));
        rKeys += static_cast<char>(unit >> 8);
        rKeys += static_cast<char>(unit & 0xFF);
    }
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

    // The names, and their sort keys and names on disk side by side in two strings, so that
    // a folder of many names costs few allocations and the sort moves only indexes.
    struct Found {
        CString name;
        std::size_t nKey = 0;     // where its key begins in keys (twice the name's length long)
        std::size_t nNative = 0;  // where its name on disk begins in natives
        std::size_t nNativeLength = 0;
    };
    std::vector<Found> found;
    std::string keys;
    std::string natives;
    FileFindResult result;
    finder.SetOtherNames([&result](std::string_view native) {
        if (AfxIsMadeTempName(native))
            result.madeTemps.emplace_back(native);
    });
    while (finder.FindNextFile()) {
        if (finder.HasProgramName()) {
            Found f{finder.TakeFileName(), keys.size(), natives.size(), finder.GetNativeName().size()};
            AppendSortKey(keys, f.name.view());
            natives += finder.GetNativeName();
            found.push_back(std::move(f));
        } else {
            result.unlisted.push_back(finder.GetNativeName());
        }
    }
    if (finder.GetLastError() != 0)
        return Unreadable(finder.GetLastError());

    const auto keyOf = [&keys](const Found& f) {
        return std::string_view(keys.data() + f.nKey, 2 * static_cast<std::size_t>(f.name.GetLength()));
    };
    const auto nativeOf = [&natives](const Found& f) {
        return std::string_view(natives.data() + f.nNative, f.nNativeLength);
    };
    std::vector<std::uint32_t> order(found.size());
    std::iota(order.begin(), order.end(), 0U);
    std::sort(order.begin(), order.end(), [&](std::uint32_t i, std::uint32_t j) {
        const Found& a = found[i];
        const Found& b = found[j];
        if (const int c = keyOf(a).compare(keyOf(b)); c != 0)
            return c < 0;
        if (a.name.str() != b.name.str())
            return a.name.str() < b.name.str();  // bytes compare unsigned
        // A name and its twin written decomposed on disk: the one written as it is listed
        // first, then by the bytes on disk.
        const bool aComposed = nativeOf(a) == codepage::ToUtf8(a.name);
        const bool bComposed = nativeOf(b) == codepage::ToUtf8(b.name);
        if (aComposed != bComposed)
            return aComposed;
        return nativeOf(a) < nativeOf(b);
    });
    result.names.reserve(found.size());
    for (const std::uint32_t i : order) {
        Found& f = found[i];
        // The twin is counted with the names that are not listed: the program opens the name
        // that it lists, which is the first of them.
        if (!result.names.empty() && result.names.back() == f.name) {
            result.unlisted.emplace_back(nativeOf(f));
            continue;
        }
        result.names.push_back(std::move(f.name));
    }
    std::sort(result.unlisted.begin(), result.unlisted.end());
    result.nUnmappable = static_cast<int>(result.unlisted.size());
    return result;
}

}  // namespace platform
