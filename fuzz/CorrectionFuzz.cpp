// The correction: any page, name and title. Every line that is not an entry line of the name
// stays as it was, and reading the page back gives the new title wherever the line leaves no
// doubt which text is the link's.
//
// The input is the name, a NUL, the title, a NUL and the page. A name with "/" or a title
// with a line break is passed over: the one is no article of the folder, and the other puts
// the entry on two lines, after which its link text is no longer found (as intended).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/CFile.h"
#include "fuzz/FuzzSupport.h"
#include "issue/TitleCorrection.h"

namespace {

// How often needle occurs in text, overlapping occurrences included.
int Occurrences(std::string_view text, std::string_view needle)
{
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// Whether the link text of the entry line is sure to be replaced alone: the text is empty
// (the title then goes between ">" and "<" only) or ">" and the text occur once in the line,
// and the key occurs outside them, so that the line stays an entry line.
bool OnlyTheLinkTextChanges(const CString& strLine, const CString& strKey, const issue::EntryLine& entry)
{
    const std::string_view line = strLine.view();
    const std::string_view old = line.substr(static_cast<std::size_t>(entry.d),
                                             static_cast<std::size_t>(entry.e - entry.d));
    if (old.size() > 1 && Occurrences(line, old) != 1)
        return false;
    for (std::size_t at = line.find(strKey.view()); at != std::string_view::npos;
         at = line.find(strKey.view(), at + 1)) {
        const std::size_t end = at + static_cast<std::size_t>(strKey.GetLength());
        if (end <= static_cast<std::size_t>(entry.d) || at >= static_cast<std::size_t>(entry.e))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string_view input(reinterpret_cast<const char*>(pData), nSize);
    const std::size_t nameEnd = input.find('\0');
    if (nameEnd == std::string_view::npos)
        return 0;
    const std::size_t titleEnd = input.find('\0', nameEnd + 1);
    if (titleEnd == std::string_view::npos)
        return 0;
    const CString strName(input.substr(0, nameEnd));
    const CString strTitle(input.substr(nameEnd + 1, titleEnd - nameEnd - 1));
    const std::string_view page = input.substr(titleEnd + 1);
    if (strName.IsEmpty() || strName.Find('/') >= 0 || strTitle.Find('\n') >= 0)
        return 0;

    static const CString strFolder = fuzz::FreshFolder("issue");
    CString strPath = strFolder + "/" + strName;
    const CString strKey = issue::BeginTitleCorrection(strPath);
    fuzz::WriteFile(AfxNativePath(strPath), page);
    const std::vector<CString> before = fuzz::ReadLines(strPath);

    const issue::RetitleResult result = issue::RetitlePage(strPath, strKey, strTitle);

    if (before.empty()) {
        FUZZ_CHECK(result.status == issue::RetitleStatus::NothingRead);
        FUZZ_CHECK(fuzz::ReadFile(AfxNativePath(strPath)) == page);
        return 0;
    }
    FUZZ_CHECK(result.status == issue::RetitleStatus::Written);
    const std::string after = fuzz::ReadFile(AfxNativePath(strPath));
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < after.size();) {
        const std::size_t lf = after.find('\n', at);
        FUZZ_CHECK(lf != std::string::npos);
        lines.push_back(std::string_view(after).substr(at, lf - at));
        at = lf + 1;
    }
    FUZZ_CHECK(lines.size() == before.size());
    const bool bTitleIsText = strTitle.Find('<') < 0 && strTitle.Find('\r') < 0;
    int nEntries = 0;
    std::optional<bool> lastEntrySure;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const std::optional<issue::EntryLine> entry = issue::MatchEntryLine(before[i], strKey);
        if (!entry) {
            FUZZ_CHECK(lines[i] == before[i].view());
            continue;
        }
        ++nEntries;
        const bool bSure = bTitleIsText && OnlyTheLinkTextChanges(before[i], strKey, *entry);
        lastEntrySure = bSure;
        if (!bSure)
            continue;
        const CString strAfter(lines[i]);
        const std::optional<issue::EntryLine> now = issue::MatchEntryLine(strAfter, strKey);
        FUZZ_CHECK(now.has_value());
        FUZZ_CHECK(strAfter.Mid(now->d + 1, now->e - now->d - 1) == strTitle);
    }
    FUZZ_CHECK(result.nEntries == nEntries);
    if (lastEntrySure.value_or(false)) {
        const issue::LinkTextLookup found = issue::FindLinkText(strPath, strKey);
        FUZZ_CHECK(found.bFound && found.strText == strTitle);
    }
    return 0;
}
