// SPDX-License-Identifier: MIT
#pragma once
// The program's own messages, each written once, in both of its languages: Russian for the
// window, which speaks Russian whatever the locale, and English for korvalent-cli, whose
// standard error is read by a script's developer. A failure travels as data (an AfxMessage:
// what happened, the names it concerns and the reason) and is put into words only where it
// is shown, in the language of whoever shows it.
//
// Texts that the resources give ("Failed to open document.", "Error", "Ready") are not
// here: they stay as they stand, in every language.
//
// A new message: a row of AfxMsg here and one row of both texts in Messages.cpp. In the
// texts, %1, %2, ... stand for the message's names (quote them in the text), %r for its
// reason and %n for its count; %l for all of its names, each quoted, separated by commas and
// followed by "и ещё N" ("and N more") when the count is larger than the names given.

#include <initializer_list>
#include <utility>
#include <vector>

#include "framework/CString.h"

enum class AfxLanguage {
    Russian,  // the window
    English,  // korvalent-cli
};

enum class AfxMsg {
    None,

    // Reasons of the program's own, where the system has none to give.
    ReasonNotRegularFile,    // a folder, a FIFO or a device where a file is expected
    ReasonInvalidFileName,   // an empty name, or one with a NUL byte
    ReasonUnknown,           // a failure without a system reason
    ReasonOutOfMemory,
    ReasonNotParsed,         // the HTML parser gave no document
    ReasonTitleTooLong,      // an article's title is longer than the program reads
    ReasonReplacedWhileWriting,  // the page was replaced by another file during its rewrite
    ReasonNoPrivateDir,          // no private directory for the new contents of a page
    ReasonFolderNotOwned,        // a folder that must be this user's belongs to another
    ReasonFolderWritableByOthers,  // a folder that must be this user's alone is writable by others
    ReasonNotAFolder,            // a file or a link where a folder is expected
    ReasonCopyDamaged,           // a recovery copy that does not hold the old page whole

    // %1 the file, %r the reason.
    CannotWrite,
    // The page is neither written nor replaced. %1 the page; %2 where its link points.
    LinkNotFollowed,
    // %1 the page; %2 the folder where its copy could not be kept; %r why.
    RecoveryCopyNotKept,
    // %1 the page; %2 the extended attribute that the new page could not get; %r why.
    AttributeNotKept,
    // %1 the page, whose extended attributes could not be read; %r why.
    AttributesUnreadable,
    // A rewrite in place failed (%r) and could not be undone: %1 the page, %2 its old copy.
    PageTornCopyKept,
    CannotRead,
    CannotReadFolder,
    // The line under "Failed to open document.": %1 the article, %r the reason.
    LoadFailed,
    // %n the count of names without a Windows-1251 form, which the list leaves out; %l the
    // first of them.
    UnlistedNames,
    // %1 the folder as the folder chooser gave it.
    FolderUnmappable,
    // The contents page is made afresh, but its old page (%1) could not be read (%r): the
    // corrected titles are not carried over.
    OldPageUnreadable,
    // The correction found nothing to correct. %1 the article, %2 the page.
    NoEntryForPage,     // the working path names the page itself: no article chosen
    OpenShownAgain,     // the same while the window shows an article, %1: open it again
    NoEntryForArticle,  // the page has no link to the article
    EntryWithoutText,   // the page links the article, but no link has a link text
    NoContentsPage,     // there is no page
    // Another process writes the page %1 (its folder is locked): said once while waiting.
    PageBusy,
    // The page %1 is not written: another process writes it, and no waiting was asked for.
    PageBusyNoWait,
    // The page %1, torn by a rewrite in place that did not finish, got its old contents back
    // from the copy made before that rewrite, before the write asked for.
    PageRepaired,
    // The page %1 is torn and could not get its old contents back from the copy %2 (%r).
    PageNotRepaired,
    // A reader of the page %1 found the copy %2 that an unfinished rewrite left.
    PageCopyPending,
    // A reader of the page %1 found it torn and read its copy %2 instead.
    PageReadFromCopy,
    // korvalent-cli contents: %1 the folder holds no article.
    NoArticles,
    // An article whose declared set could not be read, so it is read as Windows-1251: %1 the
    // article; %2 the label it declares (or that was chosen), which names no set read here;
    CharsetUnknown,
    // or %2 the set in which its bytes are not valid, %3 the offset of the first bad byte.
    CharsetInvalid,
    // An article converted to Windows-1251 from the set %2: as its byte order mark says, as
    // it declares (%3 the label), as was chosen (korvalent-cli text --charset).
    CharsetFromMark,
    CharsetFromDeclaration,
    CharsetFromChoice,
    // The chosen folder %1 was removed or renamed while it was listed.
    FolderGone,
    // The status bar: %n, how many articles the folder holds.
    ArticleCount,

    // The end of a list of names (%l) that shows fewer names than it counts: %n the others.
    MoreNames,

    // Names of the window's parts for a screen reader, where nothing else names them.
    NameToolBarMoreButtons,  // the button that shows the toolbar's buttons that do not fit
};

// Why something failed: the system's reason (an errno value, said in the system's words) or
// one of the program's own reasons. A reason may concern another file than the message's (a
// file that a load writes): then it names it.
//
// The system's words: in the window's messages (Russian), those of the process's locale,
// taken in the locale's character set, so Russian under ru_RU.UTF-8 and English under
// C.UTF-8; the English words where the locale's have no Windows-1251 form. In korvalent-cli's
// messages (English), always the English words of the C locale, so that a line is in one
// language and a script finds "No space left on device" whatever the locale.
struct AfxReason {
    int nErrno = 0;             // the system's reason, when not 0
    AfxMsg own = AfxMsg::None;  // otherwise the program's own (ReasonUnknown when neither)
    CString strFile;            // the file the reason concerns, when not the message's own

    [[nodiscard]] static AfxReason System(int nErrno) { return {nErrno, AfxMsg::None, {}}; }
    [[nodiscard]] static AfxReason Own(AfxMsg own) { return {0, own, {}}; }
};

struct AfxMessage {
    AfxMsg id = AfxMsg::None;
    std::vector<CString> names;  // %1, %2, ...: names and paths in the program's form
    AfxReason reason;            // %r
    long long nCount = 0;        // %n; 1 takes the singular form where a language has one

    AfxMessage() = default;
    AfxMessage(AfxMsg msg, std::initializer_list<CString> listNames, AfxReason why = {}, long long count = 0)
        : id(msg), names(listNames), reason(std::move(why)), nCount(count)
    {
    }
    [[nodiscard]] bool IsEmpty() const { return id == AfxMsg::None; }
};

// The message in the language, as Windows-1251 text (no trailing line break). An empty
// message gives the empty string.
[[nodiscard]] CString AfxFormatMessage(const AfxMessage& message, AfxLanguage language);
// The reason alone: "No such file or directory", or "«FILE»: No space left on device"
// when it concerns another file, in the language's words (see AfxReason).
[[nodiscard]] CString AfxFormatReason(const AfxReason& reason, AfxLanguage language);
