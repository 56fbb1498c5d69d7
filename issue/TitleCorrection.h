// SPDX-License-Identifier: MIT
#pragma once
// The title correction of the contents page: find an article's entries, give them a new link
// text. The window's left pane drives it around its title dialog (CLeftView::CorrectTitle):
// BeginTitleCorrection, FindLinkText, NothingToCorrect and WriteRefusal in place of the
// dialog when there is nothing to correct or the page would not be written, the dialog, then
// RetitlePage. korvalent-cli's title and retitle take the same steps without the dialog, on
// the page read once.
//
// Entries are read by the entry rule (PageEntries.h). The correction writes the new title
// into the link text of every entry of the article, and changes nothing else of the page but
// its line ends, which become LF.

#include <optional>
#include <string>

#include "framework/CString.h"
#include "framework/Messages.h"
#include "issue/PageEntries.h"

namespace issue {

// What a correction works on.
struct TitleCorrection {
    CString strName;      // the article N: the working path's last component
    CString strPagePath;  // the folder's "index.htm"
    EntryKeys keys;       // N alone, article 0
};

// The start of a correction on the working path: N is its last component, the path is
// switched to the folder's "index.htm". "index.htm" itself is no article: it has no entry.
[[nodiscard]] TitleCorrection BeginTitleCorrection(CString& strPath);

// The first pass.
struct LinkTextLookup {
    bool bRead = false;    // the page could be opened and read; otherwise keep the old text
    bool bFound = false;   // N has at least one entry
    bool bLinked = false;  // some anchor holds N's href, an entry or one without a link text
    CString strText;       // the link text of N's last entry; empty when none
    AfxReason reason;      // why the page could not be read
    EntryPage page;        // the page as read
};
[[nodiscard]] LinkTextLookup FindLinkText(const TitleCorrection& correction);

// Why the correction has nothing to correct, after the first pass found no entry; nothing
// when it has one. The name is the page's own, so no article was opened since the page was
// made or corrected: AfxMsg::NoEntryForPage, or AfxMsg::OpenShownAgain with strShown, the
// article the window still shows, when there is one. There is no page: AfxMsg::NoContentsPage.
// The page exists but cannot be read: AfxMsg::CannotRead with the reason. The page links the
// article, but no link of it has a link text: AfxMsg::EntryWithoutText. The page has no link
// to it: AfxMsg::NoEntryForArticle. Nothing may then be written: the title typed would be
// lost without a word.
[[nodiscard]] std::optional<AfxMessage> NothingToCorrect(const TitleCorrection& correction,
                                                         const LinkTextLookup& found, const CString& strShown = {});

// Why the page writer would refuse the page (a symbolic link, a copy left by a rewrite that
// did not finish, a page nobody may write), so that it is said before a title is typed.
[[nodiscard]] std::optional<AfxMessage> WriteRefusal(const TitleCorrection& correction);

enum class RetitleStatus {
    Written,        // the page was rewritten (also when it held no entry)
    NothingRead,    // the page could not be opened, or held no line: nothing created or changed
    ReadFailed,     // an error while reading: nothing changed; failure says why
    WriteFailed,    // the old page is whole; failure names the file and the reason
};

struct RetitleResult {
    RetitleStatus status = RetitleStatus::NothingRead;
    int nLines = 0;      // the lines read
    int nEntries = 0;    // the entries that got the title
    AfxMessage failure;  // for ReadFailed and WriteFailed; for NothingRead the reason, if any
};

// The second pass and the rewrite, under the page's lock: gives every entry of N the link
// text strTitle, and writes the page safely (platform::WriteFileSafely) with every line ended
// by one LF, only when a line was read. The page may have changed while the dialog ran: the
// first pass's read (pFirst) serves only where the page is still the file it read, unchanged
// since (platform::UnchangedSince); otherwise, and without pFirst, it is read whole again.
RetitleResult RetitlePage(const TitleCorrection& correction, const CString& strTitle,
                          const LinkTextLookup* pFirst = nullptr);
// The same on the page as the first pass read it.
RetitleResult RetitleRead(const TitleCorrection& correction, const EntryPage& page, const CString& strTitle);
// The page's text with strTitle as the link text of every entry of its article: what
// RetitleRead writes.
[[nodiscard]] std::string RetitledText(const EntryPage& page, const CString& strTitle, int* pnEntries = nullptr);

}  // namespace issue
