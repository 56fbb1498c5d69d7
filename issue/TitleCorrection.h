#pragma once
// The title correction of the contents page: find an article's link entry, give it a new
// link text. The window's left pane drives it around its title dialog (CLeftView::
// CorrectTitle): BeginTitleCorrection, FindLinkText, NothingToCorrect in place of the dialog
// when there is no entry, the dialog, then RetitlePage. korvalent-cli's title and retitle
// commands take the same steps without the dialog.

#include <optional>

#include "framework/CString.h"
#include "framework/Messages.h"

namespace issue {

// Where a line's link is: d the first ">" at or after the line's first "href", e the first
// "<" after d. The link text is strictly between them.
struct EntryLine {
    int d = -1;
    int e = -1;
};

// The matching rule. A line is the entry of the article whose key is strKey when it contains
// strKey, contains "href" (lower case; the first one counts, wherever the key stands), holds
// a ">" at or after that "href" and a "<" after that ">". Byte-exact throughout.
[[nodiscard]] std::optional<EntryLine> MatchEntryLine(const CString& strLine, const CString& strKey);
// The rule without the key: where the line's link text is, if it has one.
[[nodiscard]] std::optional<EntryLine> FindEntryPlaces(const CString& strLine);

// Gives the entry line its new link text strTitle: every occurrence of ">" and the line's
// current link text becomes ">" and strTitle (one pass from left to right); where the link
// text is empty, the title goes between the entry's ">" and "<" only.
void RetitleEntryLine(CString& strLine, const EntryLine& entry, const CString& strTitle);

// The start of a correction on the working path: the article's name N is its last component,
// the path is switched to the folder's "index.htm", and the key of N's entry, N's href
// closed in double quotes (EntryKey of ContentsHref), is returned.
[[nodiscard]] CString BeginTitleCorrection(CString& strPath);

// The first pass.
struct LinkTextLookup {
    bool bRead = false;   // the page could be opened and read; otherwise keep the old text
    bool bFound = false;  // at least one entry line
    CString strText;      // the link text of the last entry line; empty when none
    AfxReason reason;     // why the page could not be read
};
[[nodiscard]] LinkTextLookup FindLinkText(const CString& strPagePath, const CString& strKey);

// Why the correction of the article strName has nothing to correct, after the first pass
// found no entry line; nothing when it has one. The name is the page's own ("index.htm":
// no article was opened since the page was made or corrected): AfxMsg::NoEntryForPage. The
// page has no entry for the article, or there is no page: AfxMsg::NoEntryForArticle. The
// page exists but cannot be read: AfxMsg::CannotRead with the reason. Nothing may then be
// written: the title typed would be lost without a word.
[[nodiscard]] std::optional<AfxMessage> NothingToCorrect(const CString& strName, const CString& strPagePath,
                                                         const LinkTextLookup& found);

enum class RetitleStatus {
    Written,        // the page was rewritten (also when no line matched)
    NothingRead,    // the page could not be opened, or held no line: nothing created or changed
    ReadFailed,     // an error while reading: nothing changed; failure says why
    WriteFailed,    // the old page is whole; failure names the file and the reason
};

struct RetitleResult {
    RetitleStatus status = RetitleStatus::NothingRead;
    int nLines = 0;      // the lines read
    int nEntries = 0;    // the entry lines that got the title
    AfxMessage failure;  // for ReadFailed and WriteFailed; for NothingRead the reason, if any
};

// The second pass and the rewrite. Reads the whole page first; in every entry line, every
// occurrence of ">" and the line's own current link text becomes ">" and strTitle (one pass
// from left to right). An entry whose link text is empty gets the title between its ">" and
// "<" only. Every line is written back with a single LF, so CR LF ends become LF and a last
// line without an end gets one. The page is rewritten safely (platform::WriteFileSafely) and only
// when a line was read.
RetitleResult RetitlePage(const CString& strPagePath, const CString& strKey, const CString& strTitle);

}  // namespace issue
