// SPDX-License-Identifier: MIT
#pragma once
// The entries of a contents page, read as HTML reads its anchors. Every command that reads
// entries (the page made again, the correction and its dialog, korvalent-cli title, retitle,
// titles --apply, check, --keep-order) reads them here, and those that change a page only
// replace the link texts found here.
//
// The page is taken as its lines (a line ends at LF or CR LF), each ended by one LF: every
// position below is one in that text, and a page written back from it has LF line ends.
//
// 1. An anchor is a start tag "<a" (any letter case) followed by white space, up to the ">"
//    that ends it (not one inside a quoted attribute value); it may span lines. One inside a
//    comment ("<!--" to "-->") or inside another tag is none. Its href is the value of its first attribute href (any letter case; "=" with
//    optional white space; the value in double quotes, in single quotes, or bare up to white
//    space).
// 2. An anchor is an entry of an article when its href is, byte for byte, one of the
//    article's entry hrefs (EntryHrefs: the href the page writer writes now, the forms pages
//    written before hold, the name's own bytes), or gives one with its character references
//    decoded as HTML decodes them ("R&amp;D.htm", as an HTML editor saves R&D.htm's). Nothing
//    else: not a longer name that begins with the name, not the name in a link text, not
//    "name#top".
// 3. Its link text is the bytes from after the start tag's ">" up to the first "</a" (any
//    letter case, an end tag's name: followed by white space, "/" or ">"; not one inside a
//    comment) after it, markup and line breaks included. An anchor whose "</a" does not come before the next anchor's
//    "<a" (or not at all) has the text up to the next "<" of its own line; with none there
//    it is no entry.
//
// A page that an HTML editor saved in another character set says so (a byte order mark, or
// the declaration that an article's set is read from: ArticleCharset.h). Its hrefs and link
// texts are then read in that set, as Windows-1251 like everything the program holds, and a
// link text written into it is written in that set (charset::FromWindows1251: a character
// the set has no form for as its numeric character reference).
// A declaration that cannot be read, or bytes not valid in the declared set, leave the page
// Windows-1251, as they leave an article.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/ArticleCharset.h"
#include "framework/CString.h"
#include "framework/Messages.h"
#include "platform/FileStamp.h"

namespace issue {

// The bytes [nBegin, nEnd) of a page's text.
struct TextSpan {
    std::size_t nBegin = 0;
    std::size_t nEnd = 0;
};

// An anchor of the page that has an href.
struct PageLink {
    std::size_t nAt = 0;                 // where its "<a" stands
    CString strHref;                     // the href's value, byte for byte as the page holds it
                                         // (in Windows-1251 where the page is in another set)
    std::optional<TextSpan> text;        // its link text (rule 3); none: the anchor is no entry
    std::optional<std::size_t> article;  // its key: the article whose entry href it holds (rule 2)

    [[nodiscard]] bool IsEntry() const { return article.has_value() && text.has_value(); }
};

// The articles whose entries a page is read for, each found by its entry hrefs. "index.htm"
// is never an article here: the page writer lists no entry for the page itself.
class EntryKeys {
public:
    EntryKeys() = default;
    // strFolder is the folder's program path, names the articles in the scan's order; an
    // article's index is its index in names.
    EntryKeys(const CString& strFolder, std::span<const CString> names);

    [[nodiscard]] std::size_t size() const { return m_nArticles; }
    // The article whose entry href is href, or href with its character references decoded
    // when it is none's as it stands. Where two articles share one (the raw name of one
    // is the safe form of another: "a%22b.htm" and a"b.htm), the form the page writer writes
    // now wins, then the scan's order.
    [[nodiscard]] std::optional<std::size_t> ArticleOf(std::string_view href) const;

private:
    struct Owner {
        std::size_t nForm = 0;  // the place of the href among the article's EntryHrefs
        std::size_t nArticle = 0;
    };
    // An href: its bytes in m_bytes, their hash, and the article it is an entry of.
    struct Key {
        std::size_t nBegin = 0;
        std::size_t nLength = 0;
        std::size_t nHash = 0;
        Owner owner;
    };
    [[nodiscard]] std::string_view BytesOf(const Key& key) const
    {
        return std::string_view(m_bytes).substr(key.nBegin, key.nLength);
    }
    // The slot of m_slots that holds the key of href (whose hash is nHash), or the empty one
    // where it would go.
    [[nodiscard]] std::size_t SlotOf(std::string_view href, std::size_t nHash) const;
    [[nodiscard]] const Key* Find(std::string_view href) const;

    std::size_t m_nArticles = 0;
    // The hrefs of every article side by side, a key for each, and an open-addressed table of
    // the keys found by their hrefs (linear probing, at most half full; 0 is an empty slot,
    // else the key's index + 1). A folder's keys so take a few allocations instead of two an
    // href, and a copy of them points into nothing of the original's.
    std::string m_bytes;
    std::vector<Key> m_keys;
    std::vector<std::size_t> m_slots;
};

// The anchors of a page's text (lines ended by LF) that have an href, in page order; strSet
// is the set the page is in (a name that charset::EncodingForLabel gives).
[[nodiscard]] std::vector<PageLink> ReadLinks(std::string_view text, const EntryKeys& keys,
                                              std::string_view strSet = charset::kWindows1251);

// The set a page's text is in: its byte order mark's or its declared set, where that can be
// read and the text is valid in it; Windows-1251 otherwise.
[[nodiscard]] std::string_view PageSet(std::string_view text);

// A new link text for a span of a page's text.
struct SpanReplacement {
    TextSpan span;
    CString strText;
};

// A page read for its entries.
struct EntryPage {
    std::string text;               // its lines, each ended by one LF
    std::size_t nLines = 0;
    std::vector<PageLink> links;    // in page order
    platform::FileStamp stamp;      // the file it was read from, as the read began
    std::string_view strSet = charset::kWindows1251;  // the set it is in (PageSet)

    // The link's text, in Windows-1251; empty when it has none.
    [[nodiscard]] CString LinkText(const PageLink& link) const;
    // The text with each span replaced by its text (Windows-1251) as this page's set writes it.
    [[nodiscard]] std::string Replaced(std::span<const SpanReplacement> replacements) const;
    // The link text of the article's last entry (rule 4); none when it has no entry.
    [[nodiscard]] std::optional<CString> LastText(std::size_t nArticle) const;
    // Whether some anchor holds one of the article's entry hrefs, entry or not.
    [[nodiscard]] bool HasLink(std::size_t nArticle) const;
};

struct EntryPageRead {
    bool bRead = false;     // the page was read whole
    bool bMissing = false;  // there is no page (not read, the reason ENOENT)
    AfxReason reason;       // why it was not read
    EntryPage page;
};
// Reads the page at strPagePath whole and its links.
[[nodiscard]] EntryPageRead ReadEntryPage(const CString& strPagePath, const EntryKeys& keys);

// The text with each span replaced by its text; the spans are in page order and do not
// overlap (the link texts of one page never do).
[[nodiscard]] std::string ReplaceSpans(std::string_view text, std::span<const SpanReplacement> replacements);

// Writes the page's text (lines ended by LF) safely (platform::WriteFileSafely). TRUE when written.
BOOL WritePageText(const CString& strPagePath, const std::string& text, AfxMessage& rFailure);

}  // namespace issue
