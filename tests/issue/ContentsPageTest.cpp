#include "issue/ContentsPage.h"

#include <vector>

#include "framework/CodePage.h"
#include "IssueTestSupport.h"
#include "tests/support/EnglishText.h"

namespace {

namespace fs = std::filesystem;

// The head as the page shows it, line by line.
const std::string kHead = std::string("<html>\n"
                                      "<head>\n"
                                      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"\n"
                                      "><meta name=\"GENERATOR\" content=\"Microsoft FrontPage Express 2.0\">\n"
                                      "<title>KOR Valent</title>\n"
                                      "<base target=\"main\">\n"
                                      "</head>\n"
                                      "<p align=\"center\"><font color=\"#FF0000\">\n") +
                          std::string("<strong>Оглавление</strong></font></p><ul>\n"_w1251.view());
const std::string kClosing = "</ul>\n</html>\n";

std::string Entry(std::string_view name)
{
    return "<li><a href=\"" + std::string(name) + "\">" + std::string(name) + "</a></li>\n";
}

TEST(ContentsPage, TwoArticlesGiveTheHeadTwoEntriesAndTheClosing)
{
    TempDir dir;
    const std::vector<CString> names = {"a.htm", "b.htm"};
    AfxMessage failure;

    ASSERT_TRUE(issue::WriteContentsPage(dir.Program("index.htm"), names, failure)) << EnglishStr(failure);

    const std::string page = ReadBytes(dir / "index.htm");
    EXPECT_EQ(page, kHead + "<li><a href=\"a.htm\">a.htm</a></li>\n"
                            "<li><a href=\"b.htm\">b.htm</a></li>\n" +
                        kClosing);
    EXPECT_EQ(kHead.size(), 294u);
    EXPECT_EQ(page.size(), 378u);
}

TEST(ContentsPage, WhichNamesAreListedAndHowTheyAreWritten)
{
    const std::string kCyrillic = std::string("Новости спорта.htm"_w1251.view());
    struct Case {
        const char* name;
        std::vector<std::string> table;
        std::string entries;
    };
    const Case cases[] = {
        {"the page of an earlier run comes first", {"index.htm", "a.htm"}, Entry("a.htm")},
        {"the page alone gives an empty list", {"index.htm"}, ""},
        {"other letter case is an article", {"Index.htm", "INDEX.HTM"}, Entry("Index.htm") + Entry("INDEX.HTM")},
        {"markup characters are not escaped", {"A&B.htm", "a<b>.htm", "say \"hi\".htm"},
         Entry("A&B.htm") + Entry("a<b>.htm") + Entry("say \"hi\".htm")},
        {"spaces and Cyrillic letters are not encoded", {"two words.htm", kCyrillic},
         Entry("two words.htm") + Entry(kCyrillic)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<CString> names;
        for (const std::string& n : c.table)
            names.emplace_back(n);
        AfxMessage failure;

        ASSERT_TRUE(issue::WriteContentsPage(dir.Program("index.htm"), names, failure)) << EnglishStr(failure);

        EXPECT_EQ(ReadBytes(dir / "index.htm"), kHead + c.entries + kClosing);
    }
}

TEST(ContentsPage, LongerOldPageIsReplacedWhole)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", std::string(10000, 'z'));
    const std::vector<CString> names = {"a.htm"};
    AfxMessage failure;

    ASSERT_TRUE(issue::WriteContentsPage(dir.Program("index.htm"), names, failure));

    EXPECT_EQ(ReadBytes(dir / "index.htm"), kHead + Entry("a.htm") + kClosing);
}

TEST(GenerateContents, SwitchesTheWorkingPathToThePageAndWritesIt)
{
    struct Case {
        const char* name;
        const char* lastComponent;
    };
    const Case cases[] = {
        {"after the scan", "*.htm"},
        {"after a double-click", "b.htm"},
        {"after an earlier run", "index.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CString strPath = dir.Program(c.lastComponent);
        const std::vector<CString> names = {"a.htm", "b.htm"};
        AfxMessage failure;

        EXPECT_EQ(issue::GenerateContents(strPath, names, failure), issue::ContentsOutcome::Written);

        EXPECT_EQ(strPath, dir.Program("index.htm"));
        EXPECT_EQ(ReadBytes(dir / "index.htm"), kHead + Entry("a.htm") + Entry("b.htm") + kClosing);
    }
}

TEST(GenerateContents, EmptyTableWritesNothingAndKeepsThePath)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", "the old page\n");
    CString strPath = dir.Program("*.htm");
    AfxMessage failure;

    EXPECT_EQ(issue::GenerateContents(strPath, {}, failure), issue::ContentsOutcome::NoNames);

    EXPECT_EQ(strPath, dir.Program("*.htm"));
    EXPECT_EQ(ReadBytes(dir / "index.htm"), "the old page\n");
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

TEST(GenerateContents, PageThatCannotBeWrittenIsReportedAndThePathSwitchedAllTheSame)
{
    TempDir dir;
    fs::create_directory(dir / "index.htm");
    CString strPath = dir.Program("b.htm");
    const std::vector<CString> names = {"a.htm"};
    AfxMessage failure;

    EXPECT_EQ(issue::GenerateContents(strPath, names, failure), issue::ContentsOutcome::Failed);

    EXPECT_EQ(strPath, dir.Program("index.htm"));
    EXPECT_EQ(English(failure), "Cannot write \"" + dir.Program("index.htm") + "\": Is a directory.");
    EXPECT_TRUE(fs::is_directory(dir / "index.htm"));
}

}  // namespace
