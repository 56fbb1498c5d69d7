#include "issue/TitleCorrection.h"

#include <vector>

#include "framework/CodePage.h"
#include "issue/ContentsPage.h"
#include "tests/issue/IssueTestSupport.h"
#include "tests/support/EnglishText.h"

namespace {

namespace fs = std::filesystem;

const CString kSport = "Новости спорта"_w1251;
const std::string kEntryA = "<li><a href=\"a.htm\">a.htm</a></li>\n";
const std::string kEntryB = "<li><a href=\"b.htm\">b.htm</a></li>\n";

// The generated page for a.htm and b.htm, as the worked example has it.
std::string GeneratedPage(const TempDir& dir)
{
    const std::vector<CString> names = {"a.htm", "b.htm"};
    AfxMessage failure;
    EXPECT_TRUE(issue::WriteContentsPage(dir.Program("index.htm"), names, failure)) << EnglishStr(failure);
    return ReadBytes(dir / "index.htm");
}

TEST(MatchEntryLine, FollowsTheRule)
{
    struct Case {
        const char* name;
        const char* line;
        const char* key;
        int d;  // -1: not an entry line
        int e;
    };
    const Case cases[] = {
        {"generated entry", "<li><a href=\"b.htm\">b.htm</a></li>", "\"b.htm", 19, 25},
        {"key missing", "<li><a href=\"a.htm\">a.htm</a></li>", "\"b.htm", -1, -1},
        {"HREF in capitals", "<li><a HREF=\"b.htm\">b.htm</a></li>", "\"b.htm", -1, -1},
        {"no > after href", "<a href=\"b.htm\"", "\"b.htm", -1, -1},
        {"no < after the >", "<a href=\"b.htm\">b.htm", "\"b.htm", -1, -1},
        {"empty link text", "<a href=\"b.htm\"></a>", "\"b.htm", 15, 16},
        {"key in the second link: the first href counts",
         "<a href=\"a.htm\">A</a> <a href=\"b.htm\">B</a>", "\"b.htm", 15, 17},
        {"key before the href", "\"b.htm <a href=x>T</a>", "\"b.htm", 16, 18},
        {"the > right behind href", "<a href>T</a>", "T", 7, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<issue::EntryLine> entry = issue::MatchEntryLine(c.line, c.key);
        if (c.d < 0) {
            EXPECT_FALSE(entry.has_value());
        } else {
            ASSERT_TRUE(entry.has_value());
            EXPECT_EQ(entry->d, c.d);
            EXPECT_EQ(entry->e, c.e);
        }
    }
}

TEST(BeginTitleCorrection, TakesTheNameAndSwitchesToThePage)
{
    struct Case {
        const char* name;
        const char* path;
        const char* key;
    };
    const Case cases[] = {
        {"after a double-click", "/issue12/b.htm", "\"b.htm\""},
        {"again without a double-click", "/issue12/index.htm", "\"index.htm\""},
        {"right after the scan", "/issue12/*.htm", "\"*.htm\""},
        {"a name with double quotes: its href's form", "/issue12/say \"hi\".htm", "\"say %22hi%22.htm\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString strPath = c.path;
        EXPECT_EQ(issue::BeginTitleCorrection(strPath), c.key);
        EXPECT_EQ(strPath, "/issue12/index.htm");
    }
}

TEST(TitleCorrection, WorkedExample)
{
    TempDir dir;
    const std::string page = GeneratedPage(dir);
    CString strPath = dir.Program("b.htm");

    const CString strKey = issue::BeginTitleCorrection(strPath);
    const issue::LinkTextLookup found = issue::FindLinkText(strPath, strKey);
    EXPECT_TRUE(found.bRead);
    EXPECT_EQ(found.strText, "b.htm");

    const issue::RetitleResult result = issue::RetitlePage(strPath, strKey, kSport);
    EXPECT_EQ(result.status, issue::RetitleStatus::Written) << EnglishStr(result.failure);

    std::string expected = page;
    expected.replace(expected.find(kEntryB), kEntryB.size(),
                     "<li><a href=\"b.htm\">" + kSport.str() + "</a></li>\n");
    EXPECT_EQ(ReadBytes(dir / "index.htm"), expected);

    // Double-clicking b.htm again: the dialog shows the new title.
    CString strAgain = dir.Program("b.htm");
    EXPECT_EQ(issue::FindLinkText(strPath, issue::BeginTitleCorrection(strAgain)).strText, kSport);
}

// The key is the whole href, closed by its double quote: a name finds its own entry and no
// entry of a longer name that begins with it, also on a page edited by hand.
TEST(TitleCorrection, ANameFindsOnlyTheEntryOfItsWholeHref)
{
    const std::string lines[] = {
        "<li><a href=\"a.htm.bak\">" + std::string("Старая версия"_w1251.view()) + "</a></li>",
        "<li><a href=\"news.htm\">news.htm</a></li>",
        "<li><a href=\"news.html\">" + std::string("Архив новостей"_w1251.view()) + "</a></li>",
        "<li><a href=\"%22a.htm%22\">" + std::string("В кавычках"_w1251.view()) + "</a></li>",
        "<li><a class=\"hand\" href=\"b.htm\" target=\"main\">" + std::string("Рукой"_w1251.view()) + "</a></li>",
        "<p>\"c.htm\" is not linked</p>",
    };
    std::string page;
    for (const std::string& line : lines)
        page += line + "\n";
    struct Row {
        const char* name;
        const char* article;
        int nLine;  // the entry line, -1 for none
    };
    const Row rows[] = {
        {"a.htm is no prefix of a.htm.bak", "a.htm", -1},
        {"a.htm.bak finds its own", "a.htm.bak", 0},
        {"news.htm is no prefix of news.html", "news.htm", 1},
        {"news.html finds its own", "news.html", 2},
        {"\"a.htm\" with its quotes finds the encoded href", "\"a.htm\"", 3},
        {"a line written by hand, the href among other attributes", "b.htm", 4},
        {"a name in quotes in a line without href", "c.htm", -1},
    };
    const CString strTitle = "Новый"_w1251;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        WriteBytes(dir / "index.htm", page);
        CString strPath = dir.Program(row.article);
        const CString strKey = issue::BeginTitleCorrection(strPath);

        const issue::LinkTextLookup found = issue::FindLinkText(strPath, strKey);
        EXPECT_TRUE(found.bRead);
        EXPECT_EQ(found.bFound, row.nLine >= 0);
        if (row.nLine < 0) {
            EXPECT_EQ(found.strText, "");
            EXPECT_TRUE(issue::NothingToCorrect(row.article, strPath, found).has_value());
            continue;
        }
        const std::string& line = lines[row.nLine];
        const std::size_t d = line.rfind("\">") + 1;
        EXPECT_EQ(found.strText.str(), line.substr(d + 1, line.find('<', d) - d - 1));

        const issue::RetitleResult result = issue::RetitlePage(strPath, strKey, strTitle);
        EXPECT_EQ(result.status, issue::RetitleStatus::Written) << EnglishStr(result.failure);
        EXPECT_EQ(result.nEntries, 1);
        std::string expected = page;
        const std::size_t at = expected.find(line);
        expected.replace(at + d + 1, line.find('<', d) - d - 1, strTitle.str());
        EXPECT_EQ(ReadBytes(dir / "index.htm"), expected);
    }
}

TEST(TitleCorrection, FirstPassTakesTheLastEntryLine)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", "<a href=\"b.htm\">first</a>\nplain line\n<a href=\"b.htm\">last</a>\n<p>\n");

    const issue::LinkTextLookup found = issue::FindLinkText(dir.Program("index.htm"), "\"b.htm");

    EXPECT_TRUE(found.bRead);
    EXPECT_TRUE(found.bFound);
    EXPECT_EQ(found.strText, "last");
}

TEST(TitleCorrection, FirstPassOnAMissingPageReadsNothing)
{
    TempDir dir;
    const issue::LinkTextLookup found = issue::FindLinkText(dir.Program("index.htm"), "\"b.htm");
    EXPECT_FALSE(found.bRead);
    EXPECT_EQ(AfxFormatReason(found.reason, AfxLanguage::English), "No such file or directory");
}

TEST(TitleCorrection, SecondPassAndRewrite)
{
    struct Case {
        const char* name;
        std::string page;
        const char* article;
        CString title;
        std::string expected;
    };
    const Case cases[] = {
        {"no line matches: rewritten unchanged", kEntryA + kEntryB, "index.htm", "X", kEntryA + kEntryB},
        {"a title with <", kEntryB, "b.htm", "A<B", "<li><a href=\"b.htm\">A<B</a></li>\n"},
        {"a later correction after A<B replaces only A", "<li><a href=\"b.htm\">A<B</a></li>\n", "b.htm", "C",
         "<li><a href=\"b.htm\">C<B</a></li>\n"},
        {"a later correction after A>B replaces all of it", "<li><a href=\"b.htm\">A>B</a></li>\n", "b.htm", "C",
         "<li><a href=\"b.htm\">C</a></li>\n"},
        {"a line break in the title", kEntryB, "b.htm", "one\ntwo", "<li><a href=\"b.htm\">one\ntwo</a></li>\n"},
        {"two entries for one article", kEntryB + kEntryA + "<p><a href=\"b.htm\">old</a>\n", "b.htm", "T",
         "<li><a href=\"b.htm\">T</a></li>\n" + kEntryA + "<p><a href=\"b.htm\">T</a>\n"},
        {"two links on a line: the first link's text, every occurrence",
         "<a href=\"a.htm\">x</a> <a href=\"b.htm\">x</a> <i>x</i>\n", "b.htm", "T",
         "<a href=\"a.htm\">T</a> <a href=\"b.htm\">T</a> <i>T</i>\n"},
        {"HREF in capitals is not found", "<li><a HREF=\"b.htm\">b.htm</a></li>\n", "b.htm", "T",
         "<li><a HREF=\"b.htm\">b.htm</a></li>\n"},
        {"CR LF becomes LF, a last line gets its end", "<ul>\r\n" + kEntryB.substr(0, kEntryB.size() - 1) + "\r\n</ul>",
         "b.htm", "T", "<ul>\n<li><a href=\"b.htm\">T</a></li>\n</ul>\n"},
        {"empty link text: the title goes between that > and < only",
         "<li><a href=\"b.htm\"></a><b>bold</b></li>\n", "b.htm", "T",
         "<li><a href=\"b.htm\">T</a><b>bold</b></li>\n"},
        {"an empty title", kEntryB, "b.htm", "", "<li><a href=\"b.htm\"></a></li>\n"},
        {"a lone CR stays in its line", "<a href=\"b.htm\">b</a>\rx\n", "b.htm", "T", "<a href=\"b.htm\">T</a>\rx\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteBytes(dir / "index.htm", c.page);
        CString strPath = dir.Program(c.article);
        const CString strKey = issue::BeginTitleCorrection(strPath);

        const issue::RetitleResult result = issue::RetitlePage(strPath, strKey, c.title);

        EXPECT_EQ(result.status, issue::RetitleStatus::Written) << EnglishStr(result.failure);
        EXPECT_EQ(ReadBytes(dir / "index.htm"), c.expected);
    }
}

TEST(TitleCorrection, MegabyteLine)
{
    TempDir dir;
    const std::string filler(1 << 20, 'f');
    WriteBytes(dir / "index.htm", filler + "<a href=\"b.htm\">old</a>" + filler + "\n" + kEntryA);

    const issue::RetitleResult result = issue::RetitlePage(dir.Program("index.htm"), "\"b.htm", "new");

    EXPECT_EQ(result.status, issue::RetitleStatus::Written);
    EXPECT_EQ(ReadBytes(dir / "index.htm"), filler + "<a href=\"b.htm\">new</a>" + filler + "\n" + kEntryA);
}

TEST(TitleCorrection, PageThatVanishedBeforeTheSecondPassIsNotCreated)
{
    TempDir dir;
    GeneratedPage(dir);
    CString strPath = dir.Program("b.htm");
    const CString strKey = issue::BeginTitleCorrection(strPath);
    ASSERT_TRUE(issue::FindLinkText(strPath, strKey).bRead);
    fs::remove(dir / "index.htm");

    const issue::RetitleResult result = issue::RetitlePage(strPath, strKey, kSport);

    EXPECT_EQ(result.status, issue::RetitleStatus::NothingRead);
    EXPECT_EQ(result.nLines, 0);
    EXPECT_FALSE(fs::exists(dir / "index.htm"));
}

TEST(TitleCorrection, EmptyPageIsNotRewritten)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", "");

    const issue::RetitleResult result = issue::RetitlePage(dir.Program("index.htm"), "\"b.htm", "T");

    EXPECT_EQ(result.status, issue::RetitleStatus::NothingRead);
    EXPECT_TRUE(result.failure.IsEmpty());
}

TEST(TitleCorrection, PageThatCannotBeWrittenGetsTheWritersMessage)
{
    TempDir dir;
    const std::string page = GeneratedPage(dir);
    GiveToNobody(dir.path());
    ::chmod((dir / "index.htm").c_str(), 0444);
    ::chmod(dir.path().c_str(), 0555);

    const std::string outcome = RunUnprivileged([&] {
        const issue::RetitleResult result = issue::RetitlePage(dir.Program("index.htm"), "\"b.htm", "T");
        return (result.status == issue::RetitleStatus::WriteFailed ? "failed: " : "other: ") +
               EnglishStr(result.failure);
    });

    EXPECT_EQ(outcome, "failed: Cannot write \"" + dir.Program("index.htm").str() + "\": Permission denied.");
    EXPECT_EQ(ReadBytes(dir / "index.htm"), page);
}

}  // namespace

namespace {

TEST(TitleCorrection, NothingToCorrectSaysWhyAfterTheFirstPass)
{
    const CString page("/issue/index.htm");
    issue::LinkTextLookup found;
    found.bRead = true;
    found.bFound = true;
    EXPECT_EQ(issue::NothingToCorrect("b.htm", page, found), std::nullopt) << "an entry: the dialog runs";

    struct Row {
        const char* name;
        const char* article;
        bool bRead;
        int nErrno;
        std::string english;
    };
    const Row rows[] = {
        {"the page has no entry for the article", "b.htm", true, 0,
         "\"/issue/index.htm\" has no entry for \"b.htm\": make the contents page first (korvalent-cli contents)."},
        {"there is no page", "b.htm", false, ENOENT,
         "\"/issue/index.htm\" has no entry for \"b.htm\": make the contents page first (korvalent-cli contents)."},
        {"the page's own name", "index.htm", true, 0,
         "\"index.htm\" is the contents page itself, not an article: open an article from the list with a "
         "double-click, then correct its title."},
        {"a page that cannot be read", "b.htm", false, EACCES, "Cannot read \"/issue/index.htm\": Permission denied."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        issue::LinkTextLookup none;
        none.bRead = row.bRead;
        none.reason = AfxReason::System(row.nErrno);
        const std::optional<AfxMessage> nothing = issue::NothingToCorrect(row.article, page, none);
        ASSERT_TRUE(nothing.has_value());
        EXPECT_EQ(EnglishStr(*nothing), row.english);
    }
}

}  // namespace
