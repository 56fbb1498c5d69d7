#include "issue/TitleCorrection.h"

#include <cerrno>
#include <memory>

#include "framework/CArchive.h"
#include "framework/StringArray.h"
#include "issue/ContentsPage.h"
#include "issue/IssueFolder.h"
#include "platform/PageBuffer.h"
#include "platform/PageLock.h"
#include "platform/RecoveryCopy.h"
#include "platform/SafeFile.h"

namespace issue {

namespace {

struct FreeArray {
    void operator()(CString* pArray) const { FreeStringArray(pArray); }
};
using LineArray = std::unique_ptr<CString, FreeArray>;

AfxMessage ReadFailure(const CString& strPagePath, const AfxReason& reason)
{
    return AfxMessage(AfxMsg::CannotRead, {strPagePath}, reason);
}

}  // namespace

std::optional<EntryLine> MatchEntryLine(const CString& strLine, const CString& strKey)
{
    if (strLine.Find(strKey) < 0)
        return std::nullopt;
    return FindEntryPlaces(strLine);
}

std::optional<EntryLine> FindEntryPlaces(const CString& strLine)
{
    const int h = strLine.Find("href");
    if (h < 0)
        return std::nullopt;
    const int d = strLine.Find('>', h);
    if (d < 0)
        return std::nullopt;
    const int e = strLine.Find('<', d + 1);
    if (e < 0)
        return std::nullopt;
    return EntryLine{d, e};
}

void RetitleEntryLine(CString& strLine, const EntryLine& entry, const CString& strTitle)
{
    const CString strReplacement = ">" + strTitle;
    if (entry.e == entry.d + 1) {
        // No link text: ">" alone would match behind every tag of the line.
        strLine = strLine.Left(entry.d) + strReplacement + strLine.Mid(entry.e);
    } else {
        strLine.Replace(strLine.Mid(entry.d, entry.e - entry.d), strReplacement);
    }
}

CString BeginTitleCorrection(CString& strPath)
{
    const CString strName = LastComponent(strPath);
    ReplaceLastComponent(strPath, kContentsPageName);
    return EntryKey(ContentsHref(FolderOf(strPath), strName));
}

LinkTextLookup FindLinkText(const CString& strPagePath, const CString& strKey)
{
    LinkTextLookup result;
    CFile file;
    CFileException error;
    if (!platform::OpenPageToRead(strPagePath, file, &error)) {
        result.reason = error.Reason();
        return result;
    }
    try {
        CArchive ar(&file, CArchive::load, platform::kPageBuffer);
        CString strLine;
        while (ar.ReadString(strLine)) {
            if (const std::optional<EntryLine> entry = MatchEntryLine(strLine, strKey)) {
                result.strText = strLine.Mid(entry->d + 1, entry->e - entry->d - 1);
                result.bFound = true;
            }
        }
    } catch (const CFileException& e) {
        result.bFound = false;
        result.strText.Empty();
        result.reason = e.Reason();
        return result;
    }
    result.bRead = true;
    return result;
}

std::optional<AfxMessage> NothingToCorrect(const CString& strName, const CString& strPagePath,
                                           const LinkTextLookup& found)
{
    if (found.bFound)
        return std::nullopt;
    if (!found.bRead && found.reason.nErrno != ENOENT)
        return ReadFailure(strPagePath, found.reason);
    if (strName == kContentsPageName)
        return AfxMessage(AfxMsg::NoEntryForPage, {strName, strPagePath});
    return AfxMessage(AfxMsg::NoEntryForArticle, {strName, strPagePath});
}

RetitleResult RetitlePage(const CString& strPagePath, const CString& strKey, const CString& strTitle)
{
    RetitleResult result;
    // Read and written under the page's lock: another writer's correction is not lost.
    const platform::PageLock lock(strPagePath);
    if (!lock.IsHeld()) {
        result.status = RetitleStatus::WriteFailed;
        result.failure = lock.Failure();
        return result;
    }

    CFile file;
    CFileException error;
    if (!platform::OpenPageToRead(strPagePath, file, &error)) {
        result.failure = ReadFailure(strPagePath, error.Reason());
        return result;
    }
    LineArray lines;
    int n = 0;
    try {
        CArchive ar(&file, CArchive::load, platform::kPageBuffer);
        CString strLine;
        while (ar.ReadString(strLine)) {
            // The old block passes into GrowStringArrayByOne; it keeps it when it raises.
            CString* pGrown = GrowStringArrayByOne(lines.get(), n);
            (void)lines.release();
            lines.reset(pGrown);
            if (const std::optional<EntryLine> entry = MatchEntryLine(strLine, strKey)) {
                RetitleEntryLine(strLine, *entry, strTitle);
                ++result.nEntries;
            }
            lines.get()[n] = std::move(strLine);
            ++n;
        }
    } catch (const CFileException& e) {
        result.status = RetitleStatus::ReadFailed;
        result.failure = ReadFailure(strPagePath, e.Reason());
        return result;
    }
    file.Abort();
    result.nLines = n;
    if (n == 0)
        return result;

    const CString* pLines = lines.get();
    const BOOL bWritten = platform::WriteFileSafely(
        strPagePath,
        [pLines, n](CArchive& ar) {
            for (int i = 0; i < n; ++i) {
                ar.WriteString(pLines[i]);
                ar.WriteString("\n");
            }
        },
        result.failure);
    result.status = bWritten ? RetitleStatus::Written : RetitleStatus::WriteFailed;
    return result;
}

}  // namespace issue
