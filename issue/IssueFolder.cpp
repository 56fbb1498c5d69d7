// SPDX-License-Identifier: MIT
#include "issue/IssueFolder.h"

#include "framework/CodePage.h"

namespace issue {

CString LastComponent(const CString& strPath)
{
    return strPath.Mid(strPath.ReverseFind(kPathSeparator) + 1);
}

CString FolderOf(const CString& strPath)
{
    const int slash = strPath.ReverseFind(kPathSeparator);
    return slash < 0 ? CString(".") : (slash == 0 ? CString("/") : strPath.Left(slash));
}

void ReplaceLastComponent(CString& strPath, const CString& strName)
{
    strPath = strPath.Left(strPath.ReverseFind(kPathSeparator) + 1) + strName;
}

platform::FileFindResult ScanFolder(CString& strPath)
{
    strPath += kScanPattern;
    return platform::FindFiles(strPath);
}

// A name on disk as a message can show it: each character without a Windows-1251 form, and
// each byte that is not UTF-8, as "?". Combining marks stay apart, so a twin written with
// decomposed letters shows as such.
CString ShownUnlistedName(std::string_view native)
{
    CString shown;
    for (std::size_t pos = 0; pos < native.size();) {
        const std::size_t at = pos;
        const std::optional<char32_t> cp = codepage::DecodeUtf8(native, pos);
        if (!cp)
            pos = at + 1;
        const std::optional<unsigned char> byte = cp ? codepage::FromUnicode(*cp) : std::nullopt;
        shown += byte ? static_cast<char>(*byte) : '?';
    }
    return shown;
}

AfxMessage UnlistedNamesMessage(const platform::FileFindResult& found)
{
    AfxMessage message(AfxMsg::UnlistedNames, {}, {}, found.nUnmappable);
    for (std::size_t i = 0; i < found.unlisted.size() && i < kShownUnlistedNames; ++i)
        message.names.push_back(ShownUnlistedName(found.unlisted[i]));
    return message;
}

AfxMessage UnreadableFolderMessage(const CString& strFolder, const AfxReason& reason)
{
    return AfxMessage(AfxMsg::CannotReadFolder, {strFolder}, reason);
}

AfxMessage FolderGoneMessage(const CString& strFolder)
{
    return AfxMessage(AfxMsg::FolderGone, {strFolder});
}

int CountArticles(std::span<const CString> names)
{
    int nArticles = 0;
    for (const CString& name : names)
        nArticles += name == kContentsPageName ? 0 : 1;
    return nArticles;
}

AfxMessage ArticleCountMessage(int nArticles)
{
    return AfxMessage(AfxMsg::ArticleCount, {}, {}, nArticles);
}

}  // namespace issue
