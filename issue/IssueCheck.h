#pragma once
// The check of an issue folder against its contents page: what an editor must fix.

#include <span>
#include <vector>

#include "framework/CString.h"
#include "framework/Messages.h"

namespace issue {

struct RepeatedArticle {
    CString strName;
    int nEntries = 0;
};

struct IssueFindings {
    // Links of the page to articles that the folder does not hold, in page order: the link
    // target of each entry line whose target is the name of a ".htm" file of this folder (no
    // "/", ":", "?" or "#" in it) that is not there.
    std::vector<CString> linksToMissing;
    // Articles (every scanned name but "index.htm") that no entry line holds the key of.
    std::vector<CString> unlinked;
    // Articles that more than one entry line holds the key of.
    std::vector<RepeatedArticle> repeated;
    // Articles with an entry line whose link text is still the one the page writer gives
    // the article's name (ContentsLinkText).
    std::vector<CString> untitled;
    // Articles with an entry whose file was modified after the page.
    std::vector<CString> changedAfterPage;

    // The first three groups are empty: every link reaches an article, and every article
    // has one link.
    [[nodiscard]] bool Sound() const { return linksToMissing.empty() && unlinked.empty() && repeated.empty(); }
};

struct IssueCheckResult {
    bool bPageRead = false;  // the page was read; with bPageMissing, there is none
    bool bPageMissing = false;
    AfxMessage failure;      // why the page could not be read
    IssueFindings findings;  // with the page missing, every article is unlinked
};

// Checks the folder strFolder (as the folder chooser gives it) with the names its scan gave
// against its page "index.htm". Entries are found by the correction's matching rule with
// each article's key (a double quote, its href as the page writer writes it, and a double
// quote).
[[nodiscard]] IssueCheckResult CheckIssue(const CString& strFolder, std::span<const CString> names);

}  // namespace issue
