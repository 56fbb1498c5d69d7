// SPDX-License-Identifier: MIT
#pragma once
// The articles' own titles written into the contents page in one rewrite, through the entry
// rule of the correction (PageEntries.h). An entry gets its article's title only while its
// link text is still the article's file name (it was never corrected), or whatever it holds
// when forced.

#include <span>
#include <string_view>
#include <vector>

#include "framework/CString.h"
#include "framework/Messages.h"

namespace issue {

// The page's form of a title taken from an article's HTML text (UTF-8): Windows-1251, a
// character without a Windows-1251 form as a numeric character reference ("&#26085;"), and
// "<", ">", "&" as "&lt;", "&gt;", "&amp;", so the page shows the text it came from.
// Malformed UTF-8 (never given by the parser) becomes U+FFFD's reference.
[[nodiscard]] CString PageFormOfTitle(std::string_view utf8);

struct ArticleTitleEntry {
    CString strName;   // the article's file name, as the scan gives it
    CString strTitle;  // its title in the page's form; an empty title changes nothing
};

struct TitleChange {
    CString strName;
    CString strOld;  // the entry's link text before
    CString strNew;  // and after
};

enum class ApplyTitlesStatus {
    Written,     // the page was rewritten with the changes
    Unchanged,   // no entry to change, or bWrite was false: the page is as it was
    ReadFailed,  // the page could not be read; failure says why; nothing written
    WriteFailed, // the old page is whole; failure names the file and the reason
};

struct ApplyTitlesResult {
    ApplyTitlesStatus status = ApplyTitlesStatus::Unchanged;
    std::vector<TitleChange> changes;  // one per changed entry, in page order
    AfxMessage failure;
};

// Reads the page at strPagePath whole, its entries by the entry rule with the articles of
// its folder named in titles. Each entry whose link text is still its article's name
// (IsNameText; any link text with bForce) and differs from the title gets the title, as the
// correction gives it. With bWrite and at least one change the page is written safely, every
// line ended by one LF; otherwise nothing is written.
[[nodiscard]] ApplyTitlesResult ApplyTitles(const CString& strPagePath, std::span<const ArticleTitleEntry> titles,
                                            bool bForce, bool bWrite);

}  // namespace issue
