#pragma once
// The articles' own titles written into the contents page in one rewrite, through the same
// matching rule and line rewrite as the title correction. An entry gets its article's title
// only while its link text is still the article's file name (it was never corrected), or
// whatever it holds when forced.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/CString.h"
#include "framework/Messages.h"
#include "issue/TitleCorrection.h"

namespace issue {

// The articles of a folder by their keys (EntryKey of their hrefs); an empty href is no key.
struct ArticleKeys {
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> byKey;
    std::size_t nLongest = 0;  // the longest key's length
};
[[nodiscard]] ArticleKeys MakeArticleKeys(std::span<const CString> hrefs);

// The articles whose keys the line holds, whatever the line is, in the order their keys stand
// in it, each once, into rArticles.
void FindKeysOfLine(const CString& strLine, const ArticleKeys& keys, std::vector<std::size_t>& rArticles);

// The articles whose entry line strLine is: those whose key (EntryKey: a double quote, the
// href, a double quote) it holds, by the correction's matching rule, in the order their keys
// stand in the line, into rArticles. Returns where the line's link text is, or nothing (rArticles empty)
// when the line is no entry line.
[[nodiscard]] std::optional<EntryLine> FindArticlesOfLine(const CString& strLine, const ArticleKeys& keys,
                                                          std::vector<std::size_t>& rArticles);

// The page's form of a title taken from an article's HTML text (UTF-8): Windows-1251, a
// character without a Windows-1251 form as a numeric character reference ("&#26085;"), and
// "<", ">", "&" as "&lt;", "&gt;", "&amp;", so the page shows the text it came from.
// Malformed UTF-8 (never given by the parser) becomes U+FFFD's reference.
[[nodiscard]] CString PageFormOfTitle(std::string_view utf8);

struct ArticleTitleEntry {
    CString strName;   // the article's file name, as the scan gives it
    CString strHref;   // its href in the page (ContentsHref), which its key holds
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
    std::vector<TitleChange> changes;  // one per changed entry line, in page order
    AfxMessage failure;
};

// Reads the page at strPagePath whole. A line is the entry of the article whose key (a
// double quote, its href and a double quote) it holds, by the correction's matching rule;
// where a line holds the keys of several articles, the key that stands first counts. Each
// entry line whose link text is still its article's name as the page writer gives it
// (ContentsLinkText; any link text with bForce) and differs
// from the title gets the title, as the correction gives it. With bWrite and at least one
// change the page is written safely, every line ended by one LF; otherwise nothing is written.
[[nodiscard]] ApplyTitlesResult ApplyTitles(const CString& strPagePath, std::span<const ArticleTitleEntry> titles,
                                            bool bForce, bool bWrite);

}  // namespace issue
