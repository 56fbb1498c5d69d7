#pragma once
// The contents page "index.htm": a fixed head, one link entry per article, a closing. LF line
// ends, Windows-1251, names written as they are except for the few bytes that would break the
// page or its link (ContentsHref, ContentsLinkText). The window's left pane and
// korvalent-cli write it through these functions only, so both give the same bytes.

#include <optional>
#include <span>
#include <vector>

#include "framework/CString.h"
#include "framework/Messages.h"

namespace issue {

// The href of an article's entry: the name as the table holds it, except that a letter
// written on disk as a letter and a combining mark (й as и and a breve) is written so, the
// mark as a numeric character reference ("и&#774;"), so that a browser reaches the bytes
// on disk; and that the bytes that would break the link are percent-encoded ("%" and two
// upper-case hexadecimal digits): the double quote, "<", ">", "#", "?", the bytes below 0x20
// and "%" before two hexadecimal digits ("Issue #5.htm" gives "Issue %235.htm"). Every other
// byte stays as it is. Every href of the page, and the correction's key, is written through
// this function. strFolder is the folder's program path.
[[nodiscard]] CString ContentsHref(const CString& strFolder, const CString& strName);
// The key of an article's entry: its href closed in double quotes, as the page writer writes
// it after "href=", so that "a.htm" does not find the entry of "a.htm.bak" or "a.html".
// Whatever looks for an article's entry line (the correction, the titles carried over, the
// articles' own titles, the check) looks for this key.
[[nodiscard]] CString EntryKey(const CString& strHref);
// The link text of an entry that has no title of its own: the name, with "<" and ">" written
// as &lt; and &gt; so that it cannot put a tag into the page. Every such link text of the
// page is written through this function, and an entry whose link text is still this was
// never corrected.
[[nodiscard]] CString ContentsLinkText(const CString& strName);

// The link texts that the page at strPagePath gives the hrefs: for each href, the link text
// of the page's last entry line (the correction's matching rule) that holds its EntryKey,
// byte for byte; none where no line does. An entry line without a "<"
// after its ">" (a title with a line break) takes the text up to the first "<" of the lines
// after it, each line break as one LF; none when no "<" follows. A page that is missing gives
// none, silently; one that exists but cannot be read (a folder, no permission, a read error)
// gives none and the reason in rUnreadable.
[[nodiscard]] std::vector<std::optional<CString>> ReadLinkTexts(const CString& strPagePath,
                                                                std::span<const CString> hrefs,
                                                                std::optional<AfxReason>& rUnreadable);

// What the old page gives the hrefs: their link texts, as ReadLinkTexts, and the order of
// their entries: the index of each href that an entry line holds, once, at its first entry.
struct OldEntries {
    std::vector<std::optional<CString>> texts;
    std::vector<std::size_t> order;
};
[[nodiscard]] OldEntries ReadOldEntries(const CString& strPagePath, std::span<const CString> hrefs,
                                        std::optional<AfxReason>& rUnreadable);

// Writes the whole page at strPagePath for the names, in order, leaving out every name that
// is "index.htm" byte for byte (so "Index.htm" is listed). Each entry's link text is the
// name's title in titles (parallel to names) where it has one, else the name. The page is
// written safely (AfxWriteFileSafely): on failure the old page is whole and rFailure names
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
// written there, carrying over the titles that the old page gives (ReadLinkTexts) unless
// told to start afresh. A folder whose page was never corrected gets the same bytes either
// way.
[[nodiscard]] ContentsResult GenerateContents(CString& strPath, std::span<const CString> names,
                                              ContentsTitles titles = ContentsTitles::CarriedOver,
                                              ContentsOrder order = ContentsOrder::Scan);

}  // namespace issue
