// SPDX-License-Identifier: MIT
#pragma once
// The check of an issue folder against its contents page: what an editor must fix.

#include <span>
#include <string>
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

    // Articles whose names the scan could not list (no Windows-1251 form, or the twin of a
    // listed name written with decomposed letters), each as it is on disk, ordered by its
    // bytes: no entry of the page can be checked against them, nor written for them.
    std::vector<std::string> unlistedNames;

    // The first three groups and the unlisted names are empty: every link reaches an
    // article, and every article has one link.
    [[nodiscard]] bool Sound() const
    {
        return linksToMissing.empty() && unlinked.empty() && repeated.empty() && unlistedNames.empty();
    }
};

struct IssueCheckResult {
    bool bPageRead = false;  // the page was read; with bPageMissing, there is none
    bool bPageMissing = false;
    AfxMessage failure;      // why the page could not be read
    IssueFindings findings;  // with the page missing, every article is unlinked
};

// Checks the folder strFolder (as the folder chooser gives it) with the names its scan gave
// against its page "index.htm", read by the entry rule (anchors in comments are none);
// unlisted are the names on disk that the scan could not list (platform::FileFindResult::unlisted).
[[nodiscard]] IssueCheckResult CheckIssue(const CString& strFolder, std::span<const CString> names,
                                          std::span<const std::string> unlisted = {});

}  // namespace issue
