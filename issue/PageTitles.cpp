// SPDX-License-Identifier: MIT
#include "issue/PageTitles.h"

#include <string>

#include "framework/CodePage.h"
#include "issue/ContentsPage.h"
#include "issue/IssueFolder.h"
#include "issue/PageEntries.h"
#include "platform/PageLock.h"

namespace issue {

namespace {

// Puts article titles into the contents page as the link texts of its entries. ApplyTitles reads
// the page once, gathers a span replacement and a change record for each entry to alter, then
// writes the whole text in one call. It does no escaping of its own, so titles must already have
// the form PageFormOfTitle gives. When writing, the lock is taken before the read and held until
// return, so the gathered spans still fit the page being replaced.
AfxMessage ReadFailure(const CString& strPagePath, const AfxReason& reason)
{
    return AfxMessage(AfxMsg::CannotRead, {strPagePath}, reason);
}

}  // namespace

CString PageFormOfTitle(std::string_view utf8)
{
    std::string escaped;
    escaped.reserve(utf8.size() + 16);
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        // On success pos stands after the character; on failure it is set to one past start, so
        // the loop moves on and each malformed byte gives one U+FFFD.
        if (!codepage::DecodeUtf8(utf8, pos)) {
            escaped += "\xEF\xBF\xBD";  // U+FFFD for a malformed byte
            pos = start + 1;
            continue;
        }
        const std::string_view ch = utf8.substr(start, pos - start);
        if (ch == "<")
            escaped += "&lt;";
        else if (ch == ">")
            escaped += "&gt;";
        else if (ch == "&")
            escaped += "&amp;";
        else
            escaped += ch;
    }
    // Converted after the escaping: a reference such as "&#26085;" brings its own "&", which a
    // later escape would turn into "&amp;#26085;".
    return *codepage::FromUtf8(escaped, codepage::Unmappable::NumericReference);
}

ApplyTitlesResult ApplyTitles(const CString& strPagePath, std::span<const ArticleTitleEntry> titles, bool bForce,
                              bool bWrite)
{
    ApplyTitlesResult result;
    // Read and written under the page's lock: another writer's correction is not lost.
    std::optional<platform::PageLock> lock;
    if (bWrite) {
        lock.emplace(strPagePath);
        if (!lock->IsHeld()) {
            result.status = ApplyTitlesStatus::WriteFailed;
            result.failure = lock->Failure();
            return result;
        }
    }
    // Kept in the order of titles, because link.article is used below as an index into titles.
    std::vector<CString> names;
    names.reserve(titles.size());
    for (const ArticleTitleEntry& article : titles)
        names.push_back(article.strName);
    const EntryPageRead read = ReadEntryPage(strPagePath, EntryKeys(FolderOf(strPagePath), names));
    if (!read.bRead) {
        result.status = ApplyTitlesStatus::ReadFailed;
        result.failure = ReadFailure(strPagePath, read.reason);
        return result;
    }
    const EntryPage& page = read.page;
    std::vector<SpanReplacement> replacements;
    for (const PageLink& link : page.links) {
        if (!link.IsEntry())
            continue;
        const ArticleTitleEntry& article = titles[*link.article];
        if (article.strTitle.IsEmpty())
            continue;
        const CString strOld = page.LinkText(link);
        // Force lifts only the file name test; an entry that already holds the title still makes
        // no change.
        if ((bForce || IsNameText(article.strName, strOld.view())) && !(strOld == article.strTitle)) {
            replacements.push_back({*link.text, article.strTitle});
            result.changes.push_back({article.strName, strOld, article.strTitle});
        }
    }
    // Without bWrite the status stays Unchanged, yet changes lists what a write would alter.
    if (!bWrite || result.changes.empty())
        return result;
    const BOOL bWritten = WritePageText(strPagePath, page.Replaced(replacements), result.failure);
    result.status = bWritten ? ApplyTitlesStatus::Written : ApplyTitlesStatus::WriteFailed;
    return result;
}

}  // namespace issue
