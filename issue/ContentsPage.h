// SPDX-License-Identifier: MIT
#pragma once
// The contents page "index.htm": a fixed head, one link entry per article, a closing. LF line
// ends, Windows-1251, names written as they are except for the few bytes that would break the
// page or its link (ContentsHref, ContentsLinkText). The window's left pane and
// korvalent-cli write it through these functions only, so both give the same bytes.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/CString.h"
#include "framework/Messages.h"

namespace issue {

// The href of an article's entry: the name as the table holds it, except that a letter
// written on disk as a letter and a combining mark (й as и and a breve) is written so, the
// mark as a numeric character reference ("и&#774;"), so that a browser reaches the bytes
// on disk; and that the bytes a browser would read otherwise are percent-encoded ("%" and two
// upper-case hexadecimal digits): the double quote, "<", ">", "#", "?", "&", "\", ":", the
// bytes below 0x20, a space that begins the name and "%" before two hexadecimal digits
// ("Issue #5.htm" gives "Issue %235.htm", "R&D.htm" "R%26D.htm"). Every other byte stays as
// it is. Every href of the page is written through this function. strFolder is the folder's
// program path.
[[nodiscard]] CString ContentsHref(const CString& strFolder, const CString& strName);
// The hrefs that are an entry of the article (the entry rule, PageEntries.h): ContentsHref
// first, then the forms that pages written earlier hold: the safe form before "&", "\", ":"
// and a leading space were encoded, the name with its marks as references but nothing
// percent-encoded, and the name's own bytes (before the safe form; for a name written
// decomposed on disk, its composed form). Each once.
[[nodiscard]] std::vector<CString> EntryHrefs(const CString& strFolder, const CString& strName);
// The link text of an entry that has no title of its own: the name, with "<", ">" and "&"
// written as &lt;, &gt; and &amp; so that it can put neither a tag nor a reference into the
// page. Every such link text of the page is written through this function.
[[nodiscard]] CString ContentsLinkText(const CString& strName);
// Whether an entry's link text is still the article's name, so that it was never corrected:
// ContentsLinkText, the form before "&" became &amp;, or the name's own bytes.
[[nodiscard]] bool IsNameText(const CString& strName, std::string_view text);

class EntryKeys;

// What the old page gives the articles of keys: the link text of each one's last entry (the
// entry rule, PageEntries.h), byte for byte, none where it has no entry or the text is empty
// or only white space (the page then gets the name: it never has an invisible link); and the
// order of their entries: the index of each article that has one, once, at its first entry.
// A page that is missing gives none, silently; one that exists but cannot be read (a folder,
// no permission, a read error) gives none and the reason in rUnreadable.
struct OldEntries {
    std::vector<std::optional<CString>> texts;
    std::vector<std::size_t> order;
};
[[nodiscard]] OldEntries ReadOldEntries(const CString& strPagePath, const EntryKeys& keys,
                                        std::optional<AfxReason>& rUnreadable);

// Writes the whole page at strPagePath for the names, in order, leaving out every name that
// is "index.htm" byte for byte (so "Index.htm" is listed). Each entry's link text is the
// name's title in titles (parallel to names) where it has one, else the name. The page is
// written safely (platform::WriteFileSafely): on failure the old page is whole and rFailure names
// the file and the reason. TRUE when written.
BOOL WriteContentsPage(const CString& strPagePath, std::span<const CString> names, AfxMessage& rFailure,
                       std::span<const std::optional<CString>> titles = {});

enum class ContentsOutcome {
    NoNames,  // nothing written, the working path unchanged
    Written,
    Failed,   // failure says why; the old page is whole
};

// Where the link texts of a page made again come from.
enum class ContentsTitles {
    CarriedOver,  // the old page's link text of each name that it has an entry for
    Fresh,        // the file names alone
};

struct ContentsResult {
    ContentsOutcome outcome = ContentsOutcome::NoNames;
    AfxMessage failure;  // Failed: why the page was not written
    AfxMessage notice;   // Written, but the old page could not be read: no title carried over
};

// The order of the entries of a page made again.
enum class ContentsOrder {
    Scan,     // the names' order, as the window writes it
    KeepOld,  // the old page's entries first, in its order; names it has none for after them,
              // in the names' order; names that are gone drop out
};

// The automatic command on the working path: with no names nothing happens; otherwise the
// path's last component becomes "index.htm" (also when writing fails) and the page is
// written there, carrying over the titles that the old page gives (ReadOldEntries) unless
// told to start afresh. A folder whose page was never corrected gets the same bytes either
// way. pScannedTemps: the writers' new files that the scan which gave names found
// (platform::WriteFileSafely), so that the folder is read once.
[[nodiscard]] ContentsResult GenerateContents(CString& strPath, std::span<const CString> names,
                                              ContentsTitles titles = ContentsTitles::CarriedOver,
                                              ContentsOrder order = ContentsOrder::Scan,
                                              const std::vector<std::string>* pScannedTemps = nullptr);

}  // namespace issue
