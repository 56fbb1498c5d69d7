// korvalent-cli check [--json] DIR: the folder against its contents page, what an editor must
// fix, as text or as one JSON document.

#include <nlohmann/json.hpp>

#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "framework/CodePage.h"
#include "issue/IssueCheck.h"
#include "issue/IssueFolder.h"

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

}  // namespace

int cli::RunCheck(const CheckOptions& options)
{
    const std::optional<ScannedFolder> scanned = ScanFolderArgument(options.strFolder);
    if (!scanned)
        return 1;
    const CString& folder = scanned->strFolder;
    const FileFindResult& scan = scanned->scan;
    if (scan.nUnmappable > 0)
        Complain(issue::UnlistedNamesMessage(scan));

    const issue::IssueCheckResult result = issue::CheckIssue(folder, scan.names);
    if (!result.bPageRead) {
        Complain(result.failure);
        return 1;
    }
    const CString strPage = folder + issue::kPathSeparator + issue::kContentsPageName;
    if (result.bPageMissing)
        Complain("there is no contents page " + Quoted(strPage) + ": no article has a link");
    const issue::IssueFindings& findings = result.findings;

    if (options.bJson) {
        nlohmann::ordered_json repeated = nlohmann::ordered_json::array();
        for (const issue::RepeatedArticle& article : findings.repeated)
            repeated.push_back({{"name", codepage::ToUtf8(article.strName)}, {"entries", article.nEntries}});
        const nlohmann::ordered_json document = {
            {"folder", codepage::ToUtf8(folder)},
            {"page", codepage::ToUtf8(strPage)},
            {"page_exists", !result.bPageMissing},
            {"links_to_missing_articles", Names(findings.linksToMissing)},
            {"articles_without_link", Names(findings.unlinked)},
            {"articles_with_several_entries", repeated},
            {"entries_titled_with_file_name", Names(findings.untitled)},
            {"articles_changed_after_page", Names(findings.changedAfterPage)},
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
    }
    const int nOutput = FinishOutput();
    return nOutput != 0 ? nOutput : (findings.Sound() ? 0 : 1);
}
