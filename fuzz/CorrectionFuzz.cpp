// SPDX-License-Identifier: MIT
// The correction: any page, name and title. The page keeps every anchor and every link text
// but those of the name's entries, which read back as the title, and each line ends in LF.
//
// The input is the name, a NUL, the title, a NUL and the page. A name with "/" is passed
// over: it is no article of the folder. Where the title or a link text it replaces holds
// markup ("<"), or the title a line end or a quote (which may close a quoted value that an
// anchor left open, so that its tag ends elsewhere), the page's anchors may read otherwise
// afterwards, as they would if the editor had written them so: the reading back is then not
// checked; nor where a line ends in CR, which the next reading takes for part of a CR LF line
// end. A page in a declared character set reads the title back as that set holds it (a
// character it has no form for as its reference). A correction that takes out the only bytes
// not valid in the page's declared set makes the page valid in it, and it reads in that set
// afterwards, as a browser reads it: its link texts are then not compared either.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/ArticleCharset.h"
#include "framework/CFile.h"
#include "fuzz/FuzzSupport.h"
#include "issue/TitleCorrection.h"

namespace {

// The page's anchors, with what their link texts hold.
struct Seen {
    std::string href;
    bool bText = false;
    std::string text;
    bool bEntry = false;
};

std::vector<Seen> SeenOf(const issue::EntryPage& page)
{
    std::vector<Seen> seen;
    for (const issue::PageLink& link : page.links)
        seen.push_back({link.strHref.str(), link.text.has_value(), page.LinkText(link).str(), link.IsEntry()});
    return seen;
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
    if (strName.IsEmpty() || strName.Find('/') >= 0)
        return 0;

    static const CString strFolder = fuzz::FreshFolder("issue");
    CString strPath = strFolder + "/" + strName;
    const issue::TitleCorrection correction = issue::BeginTitleCorrection(strPath);
    fuzz::WriteFile(AfxNativePath(strPath), page);
    const issue::LinkTextLookup before = issue::FindLinkText(correction);
    FUZZ_CHECK(before.bRead);

    const issue::RetitleResult result = issue::RetitlePage(correction, strTitle);

    if (before.page.nLines == 0) {
        FUZZ_CHECK(result.status == issue::RetitleStatus::NothingRead);
        FUZZ_CHECK(fuzz::ReadFile(AfxNativePath(strPath)) == page);
        return 0;
    }
    FUZZ_CHECK(result.status == issue::RetitleStatus::Written);
    const std::string after = fuzz::ReadFile(AfxNativePath(strPath));
    FUZZ_CHECK(!after.empty() && after.back() == '\n');
    const std::vector<Seen> old = SeenOf(before.page);
    int nEntries = 0;
    for (const Seen& link : old)
        nEntries += link.bEntry ? 1 : 0;
    FUZZ_CHECK(result.nEntries == nEntries);
    if (nEntries == 0)
        FUZZ_CHECK(after == before.page.text);

    bool bOnlyText = strTitle.Find('<') < 0 && strTitle.Find('\r') < 0 && strTitle.Find('\n') < 0 &&
                     strTitle.Find('"') < 0 && strTitle.Find('\'') < 0 &&
                     before.page.text.find("\r\n") == std::string::npos;
    for (const Seen& link : old)
        bOnlyText = bOnlyText && !(link.bEntry && link.text.find('<') != std::string::npos);
    if (!bOnlyText)
        return 0;
    const issue::LinkTextLookup now = issue::FindLinkText(correction);
    if (now.page.strSet != before.page.strSet)
        return 0;
    std::string title = charset::FromWindows1251(strTitle.view(), now.page.strSet);
    if (now.page.strSet != charset::kWindows1251)
        (void)charset::ToWindows1251(title, now.page.strSet);
    const std::vector<Seen> read = SeenOf(now.page);
    FUZZ_CHECK(read.size() == old.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
        FUZZ_CHECK(read[i].href == old[i].href);
        FUZZ_CHECK(read[i].bText == old[i].bText);
        FUZZ_CHECK(read[i].bEntry == old[i].bEntry);
        FUZZ_CHECK(read[i].text == (old[i].bEntry ? title : old[i].text));
    }
    FUZZ_CHECK(now.bFound == before.bFound);
    return 0;
}
