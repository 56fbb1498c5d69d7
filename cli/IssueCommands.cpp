// SPDX-License-Identifier: MIT
// contents, title and retitle: the issue commands of the window, from a script. They call the
// same scan, page writer and correction as the window's left pane, so the pages are the same.

#include <optional>
#include <string>

#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "framework/CodePage.h"
#include "framework/Messages.h"
#include "issue/ContentsPage.h"
#include "issue/IssueFolder.h"
#include "issue/TitleCorrection.h"
#include "platform/PageLock.h"
#include "platform/RecoveryCopy.h"

namespace {

using cli::Complain;
using cli::FolderArgument;
using cli::ScanFolderArgument;
using cli::ScannedFolder;
using cli::Quoted;

// An article name as the list shows it: one path component.
std::optional<CString> NameArgument(std::string_view utf8)
{
    std::optional<CString> name = codepage::FromUtf8(utf8);
    if (!name) {
        Complain("the file name " + Quoted(utf8) + " has no Windows-1251 form");
        return std::nullopt;
    }
    // An empty name names no article; its key would find every link to an empty href.
    if (name->IsEmpty() || *name == "." || *name == "..") {
        Complain(Quoted(utf8) + " is not the name of an article");
        return std::nullopt;
    }
    if (name->Find(issue::kPathSeparator) >= 0) {
        Complain(Quoted(utf8) + " is a path; give the name of a file in the folder");
        return std::nullopt;
    }
    return name;
}

// The entry of the article strName of the folder, read once, as the correction's first pass
// finds it; with nothing to correct, the reason said and nothing. title prints its text,
// retitle writes the page it read.
struct FoundEntry {
    issue::TitleCorrection correction;
    issue::LinkTextLookup found;
};
std::optional<FoundEntry> FindEntry(const CString& strFolder, const CString& strName)
{
    // The working path after a double-click on the name in the folder's list.
    CString strPath = strFolder + issue::kPathSeparator + strName;
    FoundEntry entry{issue::BeginTitleCorrection(strPath), {}};
    entry.found = issue::FindLinkText(entry.correction);
    // A name without an entry has no link text to print or replace: a failure, not an empty one.
    if (const std::optional<AfxMessage> nothing = issue::NothingToCorrect(entry.correction, entry.found)) {
        Complain(*nothing);
        return std::nullopt;
    }
    return entry;
}

}  // namespace

int cli::RunContents(const ContentsOptions& options)
{
    const issue::ContentsTitles titles =
        options.bFresh ? issue::ContentsTitles::Fresh : issue::ContentsTitles::CarriedOver;
    const issue::ContentsOrder order = options.bKeepOrder ? issue::ContentsOrder::KeepOld : issue::ContentsOrder::Scan;
    cli::SetPageWriting(options.bNoWait, options.bQuiet);
    const std::optional<ScannedFolder> scanned = ScanFolderArgument(options.strFolder);
    if (!scanned)
        return 1;
    const CString& folder = scanned->strFolder;
    CString strPath = scanned->strPath;
    const platform::FileFindResult& scan = scanned->scan;
    if (scan.nUnmappable > 0 && !options.bQuiet)
        Complain(issue::UnlistedNamesMessage(scan));

    const issue::ContentsResult result = issue::GenerateContents(strPath, scan.names, titles, order, &scan.madeTemps);
    switch (result.outcome) {
    case issue::ContentsOutcome::NoNames:
        if (!options.bQuiet)
            Complain(AfxMessage(AfxMsg::NoArticles, {folder}));
        return 0;
    case issue::ContentsOutcome::Written:
        if (!result.notice.IsEmpty() && !options.bQuiet)
            Complain(result.notice);
        return 0;
    case issue::ContentsOutcome::Failed:
        break;
    }
    Complain(result.failure);
    return 1;
}

int cli::RunTitle(const TitleOptions& options)
{
    const std::optional<CString> folder = FolderArgument(options.strFolder);
    const std::optional<CString> name = folder ? NameArgument(options.strName) : std::nullopt;
    if (!name)
        return 1;
    const std::optional<FoundEntry> entry = FindEntry(*folder, *name);
    if (!entry)
        return 1;
    if (const std::optional<AfxMessage> notice =
            platform::PageCopyNotice(*folder + issue::kPathSeparator + issue::kContentsPageName))
        Complain(*notice);
    if (options.bRaw)
        cli::Print(entry->found.strText.view());
    else
        cli::Print(codepage::ToUtf8(entry->found.strText) + "\n");
    return cli::FinishOutput();
}

int cli::RunRetitle(const RetitleOptions& options)
{
    const std::optional<CString> folder = FolderArgument(options.strFolder);
    const std::optional<CString> name = folder ? NameArgument(options.strName) : std::nullopt;
    if (!name)
        return 1;
    // As the title dialog takes what is typed: what has no Windows-1251 form becomes a
    // numeric character reference, and each line break (CR LF, CR) an LF, so that the page
    // keeps its LF line ends.
    std::string strTitle;
    strTitle.reserve(options.strTitle.size());
    for (std::size_t i = 0; i < options.strTitle.size(); ++i) {
        const char c = options.strTitle[i];
        if (c == '\r' && i + 1 < options.strTitle.size() && options.strTitle[i + 1] == '\n')
            continue;
        strTitle += c == '\r' ? '\n' : c;
    }
    const std::optional<CString> title = codepage::FromUtf8(strTitle, codepage::Unmappable::NumericReference);
    if (!title) {
        Complain(std::string_view("the title is not valid UTF-8"));
        return 1;
    }
    cli::SetPageWriting(options.bNoWait, options.bQuiet);
    // The page is read and rewritten under its lock: another writer's correction is not lost.
    const platform::PageLock lock(*folder + issue::kPathSeparator + issue::kContentsPageName);
    if (!lock.IsHeld()) {
        Complain(lock.Failure());
        return 1;
    }
    // As in the window: no entry, nothing written, and a failure, not a silent success.
    const std::optional<FoundEntry> entry = FindEntry(*folder, *name);
    if (!entry)
        return 1;
    const issue::RetitleResult result = issue::RetitleRead(entry->correction, entry->found.page, *title);
    switch (result.status) {
    case issue::RetitleStatus::Written:
        return 0;
    case issue::RetitleStatus::NothingRead:
        // An empty page has nothing to correct.
        if (result.failure.IsEmpty())
            return 0;
        break;
    case issue::RetitleStatus::ReadFailed:
    case issue::RetitleStatus::WriteFailed:
        break;
    }
    Complain(result.failure);
    return 1;
}
