#include "issue/ContentsPage.h"

#include "framework/CodePage.h"
#include "issue/IssueFolder.h"
#include "framework/SafeFile.h"

namespace issue {

void WriteContentsHead(CArchive& ar)
{
    static constexpr auto kHeading = "Оглавление</strong></font></p>"_w1251;
    ar.WriteString("<html>\n");
    ar.WriteString("<head>\n");
    // The line break stands before the tag's ">", which so opens the next line.
    ar.WriteString("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"\n>");
    ar.WriteString("<meta name=\"GENERATOR\" content=\"Microsoft FrontPage Express 2.0\">\n");
    ar.WriteString("<title>KOR Valent</title>\n");
    ar.WriteString("<base target=\"main\">\n");
    ar.WriteString("</head>\n");
    ar.WriteString("<p align=\"center\"><font color=\"#FF0000\">\n<strong>");
    ar.WriteString(kHeading.view());
    ar.WriteString("<ul>\n");
}

void WriteContentsEntry(CArchive& ar, const CString& strTarget, CString strText)
{
    ar.WriteString("<li><a href=\"");
    ar.WriteString(strTarget);
    ar.WriteString("\">");
    ar.WriteString(strText);
    ar.WriteString("</a></li>\n");
}

void WriteContentsClosing(CArchive& ar)
{
    ar.WriteString("</ul>\n</html>\n");
}

BOOL WriteContentsPage(const CString& strPagePath, std::span<const CString> names, AfxMessage& rFailure)
{
    return AfxWriteFileSafely(
        strPagePath,
        [names](CArchive& ar) {
            WriteContentsHead(ar);
            for (const CString& name : names) {
                if (!(name == kContentsPageName))
                    WriteContentsEntry(ar, name, name);
            }
            WriteContentsClosing(ar);
        },
        rFailure);
}

ContentsOutcome GenerateContents(CString& strPath, std::span<const CString> names, AfxMessage& rFailure)
{
    rFailure = AfxMessage();
    if (names.empty())
        return ContentsOutcome::NoNames;
    ReplaceLastComponent(strPath, kContentsPageName);
    return WriteContentsPage(strPath, names, rFailure) ? ContentsOutcome::Written : ContentsOutcome::Failed;
}

}  // namespace issue
