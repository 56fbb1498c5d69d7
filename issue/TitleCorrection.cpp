// SPDX-License-Identifier: MIT
#include "issue/TitleCorrection.h"

#include <cerrno>
#include <span>
#include <vector>

#include "framework/CFile.h"
#include "platform/SafeFile.h"
#include "issue/ContentsPage.h"
#include "issue/IssueFolder.h"
#include "platform/FileStamp.h"
#include "platform/PageLock.h"

namespace issue {

namespace {

// Corrects the title of one article on the contents page in two passes. BeginTitleCorrection fixes
// the article, the page path and the entry keys, which the later steps take unchanged.
// FindLinkText reads the page and fills a lookup that NothingToCorrect turns into a message, and
// that RetitlePage may take back to save a second read. Both ways through RetitlePage end in
// RetitleRead, which must run under the page's lock when the page can have other writers.
AfxMessage ReadFailure(const CString& strPagePath, const AfxReason& reason)
{
    return AfxMessage(AfxMsg::CannotRead, {strPagePath}, reason);
}

}  // namespace

TitleCorrection BeginTitleCorrection(CString& strPath)
{
    TitleCorrection correction;
    // Taken before the next line overwrites the last component in the caller's own strPath.
    correction.strName = LastComponent(strPath);
    ReplaceLastComponent(strPath, kContentsPageName);
    correction.strPagePath = strPath;
    // A span over the single name, so the article's index is 0, the number FindLinkText passes to
    // HasLink and LastText.
    correction.keys = EntryKeys(FolderOf(strPath), std::span<const CString>(&correction.strName, 1));
    return correction;
}

LinkTextLookup FindLinkText(const TitleCorrection& correction)
{
    LinkTextLookup result;
    EntryPageRead read = ReadEntryPage(correction.strPagePath, correction.keys);
    if (!read.bRead) {
        result.reason = read.reason;
        return result;
    }
    result.bRead = true;
    result.page = std::move(read.page);
    result.bLinked = result.page.HasLink(0);
    // An empty link text still counts as found; only the absence of a value leaves bFound false.
    if (const std::optional<CString> text = result.page.LastText(0)) {
        result.bFound = true;
        result.strText = *text;
    }
    return result;
}

std::optional<AfxMessage> NothingToCorrect(const TitleCorrection& correction, const LinkTextLookup& found,
                                           const CString& strShown)
{
    const CString& strName = correction.strName;
    const CString& strPage = correction.strPagePath;
    // Tested before bFound, so the contents page is turned away even if it holds a link to itself.
    if (strName == kContentsPageName) {
        if (!strShown.IsEmpty() && !(strShown == kContentsPageName))
            return AfxMessage(AfxMsg::OpenShownAgain, {strShown, strPage});
        return AfxMessage(AfxMsg::NoEntryForPage, {strName, strPage});
    }
    if (found.bFound)
        return std::nullopt;
    if (!found.bRead) {
        // A missing page gets its own message; any other errno is reported as a read failure with
        // its reason.
        if (found.reason.nErrno == ENOENT)
            return AfxMessage(AfxMsg::NoContentsPage, {strName, strPage});
        return ReadFailure(strPage, found.reason);
    }
    if (found.bLinked)
        return AfxMessage(AfxMsg::EntryWithoutText, {strName, strPage});
    return AfxMessage(AfxMsg::NoEntryForArticle, {strName, strPage});
}

std::optional<AfxMessage> WriteRefusal(const TitleCorrection& correction)
{
    return platform::WriteRefusal(correction.strPagePath);
}

RetitleResult RetitlePage(const TitleCorrection& correction, const CString& strTitle, const LinkTextLookup* pFirst)
{
    // Read and written under the page's lock: another writer's correction is not lost.
    const platform::PageLock lock(correction.strPagePath);
    if (!lock.IsHeld()) {
        RetitleResult result;
        result.status = RetitleStatus::WriteFailed;
        result.failure = lock.Failure();
        return result;
    }
    // The stamp is compared only once the lock is held; compared earlier, a writer that keeps to
    // the lock could still change the page between the check and the rewrite.
    if (pFirst && pFirst->bRead && platform::UnchangedSince(AfxNativePath(correction.strPagePath), pFirst->page.stamp))
        return RetitleRead(correction, pFirst->page, strTitle);
    const EntryPageRead read = ReadEntryPage(correction.strPagePath, correction.keys);
    if (!read.bRead) {
        RetitleResult result;
        // A page that has gone is NothingRead rather than ReadFailed, but failure carries the
        // reason in both cases.
        result.status = read.bMissing ? RetitleStatus::NothingRead : RetitleStatus::ReadFailed;
        result.failure = ReadFailure(correction.strPagePath, read.reason);
        return result;
    }
    return RetitleRead(correction, read.page, strTitle);
}

RetitleResult RetitleRead(const TitleCorrection& correction, const EntryPage& page, const CString& strTitle)
{
    RetitleResult result;
    result.nLines = static_cast<int>(page.nLines);
    // The status keeps its default, NothingRead, so a page without lines is not written.
    if (page.nLines == 0)
        return result;
    const std::string text = RetitledText(page, strTitle, &result.nEntries);
    const BOOL bWritten = WritePageText(correction.strPagePath, text, result.failure);
    result.status = bWritten ? RetitleStatus::Written : RetitleStatus::WriteFailed;
    return result;
}

std::string RetitledText(const EntryPage& page, const CString& strTitle, int* pnEntries)
{
    std::vector<SpanReplacement> replacements;
    for (const PageLink& link : page.links) {
        if (link.IsEntry())
            replacements.push_back({*link.text, strTitle});
    }
    // Counts the entries replaced, including those that already had this title: three entries give
    // 3 even if one read the same before. With no entry the count is 0 and RetitleRead still
    // writes the page.
    if (pnEntries)
        *pnEntries = static_cast<int>(replacements.size());
    return page.Replaced(replacements);
}

}  // namespace issue
