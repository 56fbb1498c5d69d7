#include "issue/IssueCheck.h"

#include <chrono>
#include <vector>

#include "tests/issue/IssueTestSupport.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Strings(const std::vector<CString>& names)
{
    std::vector<std::string> out;
    for (const CString& name : names)
        out.push_back(name.str());
    return out;
}

// A folder with one case of every finding, and a page written by hand.
TEST(CheckIssue, FindsEachKindOfFinding)
{
    TempDir dir;
    const std::vector<CString> names = {"dup.htm", "fresh.htm", "index.htm", "new.htm", "ok.htm", "stale.htm"};
    for (const CString& name : names)
        WriteBytes(dir / name.str(), "<p>x</p>\n");
    WriteBytes(dir / "index.htm",
               "<html><ul>\n"
               "<li><a href=\"ok.htm\">Готово</a></li>\n"
               "<li><a href=\"gone.htm\">Ушла</a></li>\n"
               "<li><a href=\"dup.htm\">Дважды</a></li>\n"
               "<li><a href=\"dup.htm\">Снова</a></li>\n"
               "<li><a href=\"fresh.htm\">fresh.htm</a></li>\n"
               "<li><a href=\"stale.htm\">Старая</a></li>\n"
               "<li><a href=\"http://example.org/other.htm\">outside</a></li>\n"
               "<li><a href=\"index.htm\">to the top</a></li>\n"
               "<li><a href=\"photo.jpg\">a picture</a></li>\n"
               "<li><a href='lost.htm'>single quotes</a></li>\n"
               "<li><a href=\"other.htm#part\">a fragment</a></li>\n"
               "<li><a href=\"\xE8&#774;.htm\">\xE9.htm, decomposed on disk and gone</a></li>\n"
               "</ul></html>\n");
    // stale.htm was changed after the page; new.htm too, but it has no link to be stale.
    const auto later = fs::last_write_time(dir / "index.htm") + std::chrono::seconds(5);
    fs::last_write_time(dir / "stale.htm", later);
    fs::last_write_time(dir / "new.htm", later);

    const issue::IssueCheckResult result = issue::CheckIssue(dir.Program(), names);
    ASSERT_TRUE(result.bPageRead);
    EXPECT_FALSE(result.bPageMissing);
    const issue::IssueFindings& f = result.findings;
    EXPECT_EQ(Strings(f.linksToMissing), (std::vector<std::string>{"gone.htm", "lost.htm", "\xE8&#774;.htm"}));
    EXPECT_EQ(Strings(f.unlinked), std::vector<std::string>{"new.htm"});
    ASSERT_EQ(f.repeated.size(), 1u);
    EXPECT_EQ(f.repeated[0].strName, "dup.htm");
    EXPECT_EQ(f.repeated[0].nEntries, 2);
    EXPECT_EQ(Strings(f.untitled), std::vector<std::string>{"fresh.htm"});
    EXPECT_EQ(Strings(f.changedAfterPage), std::vector<std::string>{"stale.htm"});
    EXPECT_FALSE(f.Sound());
}

TEST(CheckIssue, WithoutAPageEveryArticleIsUnlinked)
{
    TempDir dir;
    const std::vector<CString> names = {"a.htm", "b.htm"};
    const issue::IssueCheckResult result = issue::CheckIssue(dir.Program(), names);
    EXPECT_TRUE(result.bPageRead);
    EXPECT_TRUE(result.bPageMissing);
    EXPECT_EQ(Strings(result.findings.unlinked), (std::vector<std::string>{"a.htm", "b.htm"}));
    EXPECT_FALSE(result.findings.Sound());
}

TEST(CheckIssue, APageThatCannotBeReadIsAFailure)
{
    TempDir dir;
    fs::create_directory(dir / "index.htm");
    const std::vector<CString> names = {"a.htm", "index.htm"};
    const issue::IssueCheckResult result = issue::CheckIssue(dir.Program(), names);
    EXPECT_FALSE(result.bPageRead);
    EXPECT_EQ(result.failure.id, AfxMsg::CannotRead);
    ASSERT_EQ(result.failure.names.size(), 1u);
    EXPECT_EQ(result.failure.names[0], dir.Program("index.htm"));
}

}  // namespace
