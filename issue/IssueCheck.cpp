// SPDX-License-Identifier: MIT
#include "issue/IssueCheck.h"

#include <optional>
#include <string>
#include <sys/stat.h>

#include "framework/CFile.h"
#include "issue/ContentsPage.h"
#include "issue/IssueFolder.h"
#include "issue/LinkedFile.h"
#include "issue/PageEntries.h"

namespace issue {

namespace {

// Compares the scanned article names with the links of the folder's contents page and sorts the
// differences into groups. The page is read once, against keys built from the articles, so a link
// that is an entry carries its article's index. One pass over the links tallies entries and tests
// targets on disk; a second over the articles turns the tallies into findings, in the names'
// order. A page that exists but cannot be read ends the check early, with the failure set.
std::optional<struct timespec> ModifiedAt(const CString& strPath)
{
    struct stat st {};
    if (::stat(AfxNativePath(strPath).c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mtim;
}

// Strict, so equal times are not later; nanoseconds decide within one second: 10 s 5 ns is later
// than 10 s 4 ns.
[[nodiscard]] bool Later(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

}  // namespace

IssueCheckResult CheckIssue(const CString& strFolder, std::span<const CString> names,
                            std::span<const std::string> unlisted)
{
    IssueCheckResult result;
    IssueFindings& findings = result.findings;
    findings.unlistedNames.assign(unlisted.begin(), unlisted.end());

    std::vector<CString> articles;
    for (const CString& name : names) {
        if (!(name == kContentsPageName))
            articles.push_back(name);
    }
    // Both vectors run parallel to articles, the list the keys are built from, so link.article
    // indexes all three.
    std::vector<int> links(articles.size(), 0);
    std::vector<bool> untitled(articles.size(), false);
    const CString strPage = strFolder + kPathSeparator + kContentsPageName;

    const EntryPageRead read = ReadEntryPage(strPage, EntryKeys(strFolder, articles));
    if (!read.bRead && !read.bMissing) {
        result.failure = AfxMessage(AfxMsg::CannotRead, {strPage}, read.reason);
        return result;
    }
    result.bPageRead = true;
    result.bPageMissing = read.bMissing;

    const std::string folderNative = AfxNativePath(strFolder);
    for (const PageLink& link : read.page.links) {
        if (link.article) {
            ++links[*link.article];
            // One entry that still shows the name is enough, even if another entry of the article
            // has a title.
            if (link.text && IsNameText(articles[*link.article], read.page.LinkText(link).view()))
                untitled[*link.article] = true;
        }
        const LinkedFileResult target = LinkedFile(link.strHref.view(), folderNative);
        // stat follows symbolic links, so a dangling one counts as missing.
        struct stat st {};
        // An article's entry that a browser reads as another site ("colon:.htm" in a page
        // written before the safe form, read as a scheme) reaches no file of the issue either.
        if ((target.bLocal || link.article) && (!target.path || ::stat(target.path->c_str(), &st) != 0))
            findings.linksToMissing.push_back(link.strHref);
    }

    const std::optional<struct timespec> pageTime = result.bPageMissing ? std::nullopt : ModifiedAt(strPage);
    for (std::size_t i = 0; i < articles.size(); ++i) {
        if (links[i] == 0)
            findings.unlinked.push_back(articles[i]);
        if (links[i] > 1)
            findings.repeated.push_back({articles[i], links[i]});
        if (untitled[i])
            findings.untitled.push_back(articles[i]);
        // Without a page time, or when the article's own time cannot be read, the comparison is
        // skipped and nothing is reported.
        if (links[i] > 0 && pageTime) {
            const std::optional<struct timespec> articleTime = ModifiedAt(strFolder + kPathSeparator + articles[i]);
            if (articleTime && Later(*articleTime, *pageTime))
                findings.changedAfterPage.push_back(articles[i]);
        }
    }
    return result;
}

}  // namespace issue
