#include "issue/IssueFolder.h"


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

FileFindResult ScanFolder(CString& strPath)
{
    strPath += kScanPattern;
    return AfxFindFiles(strPath);
}

AfxMessage UnlistedNamesMessage(int nUnmappable)
{
    return AfxMessage(AfxMsg::UnlistedNames, {}, {}, nUnmappable);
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
