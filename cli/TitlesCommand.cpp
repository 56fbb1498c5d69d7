// SPDX-License-Identifier: MIT
// korvalent-cli titles [--apply [--force] [--dry-run]] DIR: the articles' own titles, printed
// or written into the contents page through the same entry rule and safe write as the
// correction.

#include <vector>

#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "framework/CodePage.h"
#include "issue/ArticleTitle.h"
#include "issue/IssueFolder.h"
#include "issue/PageTitles.h"

int cli::RunTitles(const TitlesOptions& options)
{
    cli::SetPageWriting(options.bNoWait, options.bQuiet);
    const std::optional<ScannedFolder> scanned = ScanFolderArgument(options.strFolder);
    if (!scanned)
        return 1;
    const CString& folder = scanned->strFolder;
    const platform::FileFindResult& scan = scanned->scan;
    const bool bReport = !options.bQuiet || !options.bApply || options.bDryRun;
    if (scan.nUnmappable > 0 && bReport)
        Complain(issue::UnlistedNamesMessage(scan));

    // Each article on its own: one that cannot be read is reported and the others go on.
    bool bFailed = false;
    std::vector<issue::ArticleTitleEntry> titles;
    for (const CString& name : scan.names) {
        if (name == issue::kContentsPageName)
            continue;
        const issue::ArticleTitleResult found = issue::ReadArticleTitle(folder + issue::kPathSeparator + name);
        if (!found.bRead) {
            Complain(codepage::ToUtf8(name) + ": " + codepage::ToUtf8(AfxFormatReason(found.reason, AfxLanguage::English)));
            bFailed = true;
            continue;
        }
        // An article whose set could not be read has its title in the wrong characters: it is
        // printed as read, but never written over the entry's link text.
        if (!found.charsetProblem.IsEmpty()) {
            Complain(found.charsetProblem);
            bFailed = true;
            if (options.bApply)
                continue;
        }
        if (options.bApply) {
            titles.push_back({name, issue::PageFormOfTitle(found.strTitle)});
            continue;
        }
        std::string line = codepage::ToUtf8(name);
        line += '\t';
        line += found.strTitle;
        line += '\n';
        Print(line);
    }

    if (options.bApply) {
        const CString strPage = folder + issue::kPathSeparator + issue::kContentsPageName;
        const issue::ApplyTitlesResult result =
            issue::ApplyTitles(strPage, titles, options.bForce, !options.bDryRun);
        if (result.status == issue::ApplyTitlesStatus::ReadFailed
            || result.status == issue::ApplyTitlesStatus::WriteFailed) {
            Complain(result.failure);
            return 1;
        }
        if (bReport) {
            for (const issue::TitleChange& change : result.changes) {
                std::string line = codepage::ToUtf8(change.strName);
                line += '\t';
                line += codepage::ToUtf8(change.strOld);
                line += '\t';
                line += codepage::ToUtf8(change.strNew);
                line += '\n';
                Print(line);
            }
        }
    }
    const int nOutput = FinishOutput();
    return bFailed ? 1 : nOutput;
}
