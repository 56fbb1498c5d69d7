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
    // The page's local links that reach no file, in page order, each href as the page holds
    // it: every anchor's href (the entries' too) as a browser resolves it (LinkedFile), links
    // to other sites left out.
    std::vector<CString> linksToMissing;
    // Articles (every scanned name but "index.htm") that no anchor of the page links by one
    // of their entry hrefs (the entry rule, PageEntries.h).
    std::vector<CString> unlinked;
    // Articles that more than one anchor links so.
    std::vector<RepeatedArticle> repeated;
    // Articles with an entry whose link text is still the article's name (IsNameText).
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
// against its page "index.htm", read by the entry rule (anchors in comments are none).
[[nodiscard]] IssueCheckResult CheckIssue(const CString& strFolder, std::span<const CString> names);

}  // namespace issue
