// SPDX-License-Identifier: MIT
// The scan and the page writer: any set of names on disk (not UTF-8, 255 bytes, decomposed,
// with wildcards, markup or control bytes) lists each name that has a Windows-1251 form once,
// in an order that does not depend on the order the folder returns them, counts the others,
// the page holds one entry for each listed name, and made again it is the same page.
//
// The input is the names, separated by NUL bytes; "/" becomes "_", and a name is cut to 255
// bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/CFile.h"
#include "framework/CodePage.h"
#include "platform/FolderScan.h"
#include "framework/PrivateDir.h"
#include "fuzz/FuzzSupport.h"
#include "issue/ContentsPage.h"
#include "issue/PageEntries.h"

namespace {

constexpr std::size_t kMaxNames = 24;

bool EndsWithHtm(std::string_view name)
{
    if (name.size() < 4)
        return false;
    const std::string_view end = name.substr(name.size() - 4);
    return end[0] == '.' && (end[1] | 0x20) == 'h' && (end[2] | 0x20) == 't' && (end[3] | 0x20) == 'm';
}

platform::FileFindResult ScanWith(const char* pszFolder, const std::vector<std::string>& names)
{
    const CString strFolder = fuzz::FreshFolder(pszFolder);
    const std::string native = AfxNativePath(strFolder);
    for (const std::string& name : names)
        fuzz::WriteFile(native + "/" + name, "");
    return platform::FindFiles(strFolder + "/*.htm");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string_view input(reinterpret_cast<const char*>(pData), nSize);
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (std::size_t at = 0; at <= input.size() && names.size() < kMaxNames;) {
        std::size_t end = input.find('\0', at);
        if (end == std::string_view::npos)
            end = input.size();
        std::string name(input.substr(at, std::min<std::size_t>(end - at, 255)));
        std::replace(name.begin(), name.end(), '/', '_');
        if (!name.empty() && name != "." && name != ".." && seen.insert(name).second)
            names.push_back(name);
        at = end + 1;
    }

    // What the folder must list: the names of "*.htm" with a Windows-1251 form, one for each
    // form (a decomposed twin gives the same one).
    std::set<std::string> listable;
    int nMatching = 0;
    for (const std::string& name : names) {
        if (!EndsWithHtm(name))
            continue;
        ++nMatching;
        if (const std::optional<CString> form = codepage::FromUtf8(name))
            listable.insert(form->str());
    }

    const platform::FileFindResult found = ScanWith("scan-a", names);
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    const platform::FileFindResult again = ScanWith("scan-b", reversed);

    FUZZ_CHECK(found.bFolderRead && again.bFolderRead);
    FUZZ_CHECK(found.names == again.names);
    std::set<std::string> listed;
    for (const CString& name : found.names)
        FUZZ_CHECK(listed.insert(name.str()).second);
    FUZZ_CHECK(listed == listable);
    FUZZ_CHECK(found.nUnmappable == nMatching - static_cast<int>(found.names.size()));

    // The page, in the folder of the names: one entry for each listed name but the page
    // itself, each found again by the entry rule with the name as its text; and the page made
    // again from it is the same bytes (a name with CR LF excepted: its link text spans lines,
    // and is read back with LF).
    const CString strFolder = AfxPrivateFilePath("scan-a");
    CString strPage = strFolder + "/index.htm";
    AfxMessage failure;
    FUZZ_CHECK(issue::WriteContentsPage(strPage, found.names, failure));
    const std::string page = fuzz::ReadFile(AfxNativePath(strPage));
    std::size_t nEntries = 0;
    for (std::size_t at = page.find("<li><a href=\""); at != std::string::npos; at = page.find("<li><a href=\"", at + 1))
        ++nEntries;
    const auto nPage = static_cast<std::size_t>(std::count(found.names.begin(), found.names.end(), CString("index.htm")));
    FUZZ_CHECK(nEntries == found.names.size() - nPage);
    std::optional<AfxReason> unreadable;
    const issue::OldEntries entries = issue::ReadOldEntries(strPage, issue::EntryKeys(strFolder, found.names), unreadable);
    FUZZ_CHECK(!unreadable.has_value());
    bool bCrLf = false;
    for (std::size_t i = 0; i < found.names.size(); ++i) {
        const CString& name = found.names[i];
        if (name.Find("\r\n") >= 0) {
            bCrLf = true;
            continue;
        }
        if (name == "index.htm")
            continue;
        FUZZ_CHECK(entries.texts[i].has_value() && *entries.texts[i] == issue::ContentsLinkText(name));
    }
    if (!bCrLf && !found.names.empty()) {
        FUZZ_CHECK(issue::GenerateContents(strPage, found.names).outcome == issue::ContentsOutcome::Written);
        FUZZ_CHECK(fuzz::ReadFile(AfxNativePath(strPage)) == page);
    }
    return 0;
}
