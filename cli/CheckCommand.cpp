// SPDX-License-Identifier: MIT
// korvalent-cli check [--json] DIR: the folder against its contents page, what an editor must
// fix, as text or as one JSON document.

#include <nlohmann/json.hpp>

#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "framework/CodePage.h"
#include "issue/IssueCheck.h"
#include "issue/IssueFolder.h"
#include "platform/RecoveryCopy.h"

namespace {

nlohmann::ordered_json Names(const std::vector<CString>& names)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const CString& name : names)
        array.push_back(codepage::ToUtf8(name));
    return array;
}

// The groups as text: a heading for each group that has findings, then one finding a line.
void PrintGroup(const char* pszHeading, const std::vector<CString>& names)
{
    if (names.empty())
        return;
    std::string text = pszHeading;
    text += ":\n";
    for (const CString& name : names) {
        text += "  ";
        text += codepage::ToUtf8(name);
        text += '\n';
    }
    cli::Print(text);
}

// A name on disk, which need not be UTF-8, in JSON: "name" its text with U+FFFD for each byte
// that is not UTF-8 (for people), "bytes" every byte in hexadecimal (for scripts).
nlohmann::ordered_json NativeName(std::string_view native)
{
    std::string text;
    for (std::size_t pos = 0; pos < native.size();) {
        const std::size_t at = pos;
        if (codepage::DecodeUtf8(native, pos)) {
            text.append(native.substr(at, pos - at));
        } else {
            pos = at + 1;
            text += "\xEF\xBF\xBD";
        }
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const char c : native) {
        hex += kHex[static_cast<unsigned char>(c) >> 4];
        hex += kHex[static_cast<unsigned char>(c) & 0xF];
    }
    return {{"name", text}, {"bytes", hex}};
}

}  // namespace

int cli::RunCheck(const CheckOptions& options)
{
    const std::optional<ScannedFolder> scanned = ScanFolderArgument(options.strFolder);
    if (!scanned)
        return 1;
    const CString& folder = scanned->strFolder;
    const platform::FileFindResult& scan = scanned->scan;
    // The names that cannot be listed are a finding of the check, not only a notice.
    const issue::IssueCheckResult result = issue::CheckIssue(folder, scan.names, scan.unlisted);
    if (!result.bPageRead) {
        Complain(result.failure);
        return 1;
    }
    const CString strPage = folder + issue::kPathSeparator + issue::kContentsPageName;
    // A copy that an unfinished rewrite left: the page was read whole all the same.
    const std::optional<AfxMessage> copyNotice = platform::PageCopyNotice(strPage);
    if (copyNotice)
        Complain(*copyNotice);
    if (result.bPageMissing)
        Complain("there is no contents page " + Quoted(strPage) + ": no article has a link");
    const issue::IssueFindings& findings = result.findings;

    if (options.bJson) {
        nlohmann::ordered_json repeated = nlohmann::ordered_json::array();
        for (const issue::RepeatedArticle& article : findings.repeated)
            repeated.push_back({{"name", codepage::ToUtf8(article.strName)}, {"entries", article.nEntries}});
        nlohmann::ordered_json unlisted = nlohmann::ordered_json::array();
        for (const std::string& native : findings.unlistedNames)
            unlisted.push_back(NativeName(native));
        const nlohmann::ordered_json document = {
            {"folder", codepage::ToUtf8(folder)},
            {"page", codepage::ToUtf8(strPage)},
            {"page_exists", !result.bPageMissing},
            // The copy of its old bytes that a rewrite in place which did not finish left, and
            // whether the page was torn and so read from it; null when there is none.
            {"unfinished_rewrite",
             copyNotice ? nlohmann::ordered_json{{"copy", codepage::ToUtf8(copyNotice->names.at(1))},
                                                 {"page_read_from_copy", copyNotice->id == AfxMsg::PageReadFromCopy}}
                        : nlohmann::ordered_json(nullptr)},
            {"links_to_missing_articles", Names(findings.linksToMissing)},
            {"articles_without_link", Names(findings.unlinked)},
            {"articles_with_several_entries", repeated},
            {"entries_titled_with_file_name", Names(findings.untitled)},
            {"articles_changed_after_page", Names(findings.changedAfterPage)},
            {"articles_with_unlisted_names", unlisted},
            {"sound", findings.Sound()},
        };
        Print(document.dump(2) + "\n");
    } else {
        PrintGroup("Links whose article is missing from the folder", findings.linksToMissing);
        PrintGroup("Articles without a link", findings.unlinked);
        std::vector<CString> repeated;
        for (const issue::RepeatedArticle& article : findings.repeated)
            repeated.push_back(article.strName + " (" + CString(std::to_string(article.nEntries)) + " entries)");
        PrintGroup("Articles with more than one entry", repeated);
        PrintGroup("Entries whose link text is still the file name", findings.untitled);
        PrintGroup("Articles changed after the page was written", findings.changedAfterPage);
        std::vector<CString> unlisted;
        for (const std::string& native : findings.unlistedNames)
            unlisted.push_back(issue::ShownUnlistedName(native));
        PrintGroup("Articles whose names have no Windows-1251 form and cannot be listed", unlisted);
    }
    const int nOutput = FinishOutput();
    return nOutput != 0 ? nOutput : (findings.Sound() ? 0 : 1);
}
