#include "issue/IssueFolder.h"

#include <string>

namespace issue {

CString LastComponent(const CString& strPath)
{
    return strPath.Mid(strPath.ReverseFind(kPathSeparator) + 1);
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

CString UnlistedNamesMessage(int nUnmappable)
{
    const CString count(std::to_string(nUnmappable));
    if (nUnmappable == 1)
        return "1 file name has no Windows-1251 form and is not listed.";
    return count + " file names have no Windows-1251 form and are not listed.";
}

CString UnreadableFolderMessage(const CString& strFolder, const CString& strReason)
{
    return "Cannot read the folder \"" + strFolder + "\": " + strReason + ".";
}

}  // namespace issue
