// SPDX-License-Identifier: MIT
// korvalent-cli titles and check, run as a script runs them.

#include <chrono>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/CodePage.h"
#include "tests/issue/IssueTestSupport.h"
#include "tests/support/ExpectedPage.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program to its end and hands back its exit status, standard output and standard
// error. No working folder is given, so each test names the folder it means in the arguments.
ProgramRun RunCli(const std::vector<std::string>& args)
{
    return RunProgram(KORVALENT_CLI, args);
}

// Writes an article as Windows-1251 bytes from a UTF-8 literal. The conversion's result is
// dereferenced unchecked, so the text must have a Windows-1251 form: a character outside it, such
// as 日, has to be given as a reference (&#26085;).
void WriteArticle(const fs::path& path, const char* utf8)
{
    WriteBytes(path, codepage::FromUtf8(utf8)->view());
}

// Gives each test a folder of four articles, one for each way a title comes out: from the title
// element, from a heading, not at all, and with a bare "<" in it. Tests that need other articles
// make a TempDir of their own and leave this one alone.
class TitlesCheckCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The line break inside the title must become one space, and both references must be
        // decoded: the title is printed as "Новости спорта & 日" on a single line.
        WriteArticle(m_dir / "a.htm", "<html><head><title>Новости\r\nспорта &amp; &#26085;</title></head></html>\r\n");
        // With no title element the heading serves, and the tags inside it are dropped.
        WriteArticle(m_dir / "b.htm", "<h2>Только <i>заголовок</i></h2>");
        WriteArticle(m_dir / "c.htm", "<p>Ни того ни другого</p>");
        // The "<" starts no tag here, so it belongs to the title. It is printed as it is by titles
        // but written as "&lt;" into the page.
        WriteArticle(m_dir / "Ёж.htm", "<title>A<B</title>");
    }
    [[nodiscard]] std::string Folder() const { return m_dir.path().string(); }

    TempDir m_dir;
};

// One line for each article, in UTF-8: name, tab, title. An article without a title keeps its line
// and its tab, so a script can split every line the same way.
TEST_F(TitlesCheckCommandsTest, PrintsNameTabTitleInScanOrder)
{
    const ProgramRun run = RunCli({"titles", Folder()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "a.htm\tНовости спорта & 日\n"
                       "b.htm\tТолько заголовок\n"
                       "c.htm\t\n"
                       "Ёж.htm\tA<B\n");
}

TEST_F(TitlesCheckCommandsTest, AnArticleThatCannotBeReadIsReportedAndTheOthersGoOn)
{
    // A folder with an article's name: the scan lists it by its extension, and reading it as a
    // file then fails.
    fs::create_directory(m_dir / "broken.htm");
    const ProgramRun run = RunCli({"titles", Folder()});
    EXPECT_EQ(run.status, 1);
    // Finding the text at position 0 means that the message starts with it. The reason that
    // follows is left open.
    EXPECT_EQ(run.err.rfind("korvalent-cli: broken.htm: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "a.htm\tНовости спорта & 日\n"
                       "b.htm\tТолько заголовок\n"
                       "c.htm\t\n"
                       "Ёж.htm\tA<B\n");
}

// Builds a page whose link texts are file names, corrects b.htm by hand, then applies the titles:
// first as a dry run, then for real, then with --force. The order matters, since each step checks
// the page that the one before it left.
TEST_F(TitlesCheckCommandsTest, ApplyWritesTheTitlesOfUncorrectedEntries)
{
    ASSERT_EQ(RunCli({"contents", Folder()}).status, 0);
    const ProgramRun retitle = RunCli({"retitle", Folder(), "b.htm", "Моё"});
    ASSERT_EQ(retitle.status, 0) << retitle.err;
    const std::string before = ReadBytes(m_dir / "index.htm");

    const ProgramRun dry = RunCli({"titles", "--apply", "--dry-run", Folder()});
    EXPECT_EQ(dry.status, 0) << dry.err;
    // Each change is name, old link text, new link text. The texts are in the page's own form, so
    // "&" and "<" are entities and 日 stays a numeric reference. b.htm is absent because its link
    // text "Моё" is no longer its file name, and c.htm because it has no title to give.
    const std::string changes = "a.htm\ta.htm\tНовости спорта &amp; &#26085;\n"
                                "Ёж.htm\tЁж.htm\tA&lt;B\n";
    EXPECT_EQ(dry.out, changes);
    EXPECT_EQ(ReadBytes(m_dir / "index.htm"), before);

    const ProgramRun apply = RunCli({"titles", "--apply", Folder()});
    EXPECT_EQ(apply.status, 0) << apply.err;
    EXPECT_EQ(apply.out, changes);
    // The expected page is the earlier one with just the two link texts exchanged, so a change to
    // any other byte of the page fails the comparison.
    std::string expected = before;
    // The "\">" in front and the "<" behind tie the search to the link text. The bare name would
    // be found in the href first.
    for (const auto& [from, to] : {std::pair{"\">a.htm<", "\">Новости спорта &amp; &#26085;<"},
                                   std::pair{"\">Ёж.htm<", "\">A&lt;B<"}}) {
        // The page is searched as Windows-1251 bytes, so the text is converted before its length
        // is used: "\">Ёж.htm<" is 9 bytes there but 11 in UTF-8.
        const std::string f(codepage::FromUtf8(from)->view());
        expected.replace(expected.find(f), f.size(), codepage::FromUtf8(to)->view());
    }
    EXPECT_EQ(ReadBytes(m_dir / "index.htm"), expected);
    // The title reads back through the correction as it was written.
    EXPECT_EQ(RunCli({"title", Folder(), "Ёж.htm"}).out, "A&lt;B\n");

    // With --force the corrected entry is overwritten too, and --quiet keeps the list of changes
    // from being printed. b.htm goes from "Моё" to the heading of its article.
    const ProgramRun forced = RunCli({"titles", "--apply", "--force", "--quiet", Folder()});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.out, "");
    EXPECT_EQ(RunCli({"title", Folder(), "b.htm"}).out, "Только заголовок\n");
}

// Applying titles needs a page that contents has written before. Without one the run fails with
// the system's reason and does not create a page.
TEST_F(TitlesCheckCommandsTest, ApplyWithoutAPageFails)
{
    const ProgramRun run = RunCli({"titles", "--apply", Folder()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "korvalent-cli: Cannot read \"" + (m_dir / "index.htm").string() +
                           "\": No such file or directory.\n");
    EXPECT_FALSE(fs::exists(m_dir / "index.htm"));
}

// From a fresh folder to one with nothing to fix: the sample issue's way.
TEST_F(TitlesCheckCommandsTest, ReportsWhatIsLeftToFixUntilNothingIs)
{
    // A folder of its own, where both articles have titles. The fixture's c.htm has none, so its
    // entry would stay in the report for good.
    TempDir dir;
    const std::string folder = dir.path().string();
    WriteArticle(dir / "a.htm", "<title>Первая</title>");
    WriteArticle(dir / "b.htm", "<title>Вторая</title>");

    // Without a page every article counts as one without a link. The findings go to standard
    // output, the note on the missing page to standard error.
    const ProgramRun none = RunCli({"check", folder});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "Articles without a link:\n  a.htm\n  b.htm\n");
    EXPECT_NE(none.err.find("no contents page"), std::string::npos);

    ASSERT_EQ(RunCli({"contents", folder}).status, 0);
    // An entry that still shows its file name is reported but does not make the check fail: the
    // exit status is 0 although the output is not empty.
    const ProgramRun untitled = RunCli({"check", folder});
    EXPECT_EQ(untitled.status, 0) << untitled.err;
    EXPECT_EQ(untitled.out, "Entries whose link text is still the file name:\n  a.htm\n  b.htm\n");

    ASSERT_EQ(RunCli({"titles", "--apply", "--quiet", folder}).status, 0);
    const ProgramRun done = RunCli({"check", folder});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out, "");
    EXPECT_EQ(done.err, "");
}

// Names that the page writes in their safe form (percent-encoded in the href, "<", ">" and "&"
// as entities in the link text) are found by their entries all the same, and their links
// reach their files.
TEST_F(TitlesCheckCommandsTest, NamesInTheirSafeFormAreFound)
{
    TempDir dir;
    const std::string folder = dir.path().string();
    // In the scan order.
    const std::vector<std::string> names = {" lead.htm",    "100%25.htm",   "a<b>.htm",        "a\\b.htm",
                                            "colon:.htm",   "Issue #5.htm", "R&amp;D.htm",     "say \"hi\".htm",
                                            "why?.htm"};
    // Some of these names look encoded already. "100%25.htm" and "R&amp;D.htm" must come back as
    // themselves, not as "100%.htm" and "R&D.htm", which holds only if their own "%" and "&" are
    // escaped on the page and decoded once.
    for (const std::string& name : names)
        WriteArticle(dir / name, "<title>T</title>");
    ASSERT_EQ(RunCli({"contents", folder}).status, 0);

    const ProgramRun before = RunCli({"check", folder});
    EXPECT_EQ(before.status, 0) << before.err;
    std::string untitled = "Entries whose link text is still the file name:\n";
    for (const std::string& name : names)
        untitled += "  " + name + "\n";
    // The page holds "a&lt;b&gt;.htm" as link text, yet it is recognized as the file name
    // a<b>.htm, and the report prints the real name.
    EXPECT_EQ(before.out, untitled);

    const ProgramRun apply = RunCli({"titles", "--apply", folder});
    EXPECT_EQ(apply.status, 0) << apply.err;
    // The first column is the file's real name, the second the old link text as the page writes
    // it.
    EXPECT_NE(apply.out.find("a<b>.htm\ta&lt;b&gt;.htm\tT\n"), std::string::npos) << apply.out;
    const ProgramRun after = RunCli({"check", folder});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, "");
}

// One folder shows all five findings at once, so each list also proves that the other entries stay
// out of it. Ёж.htm has one entry, a title and an older date, and must appear in no list.
TEST_F(TitlesCheckCommandsTest, EveryKindOfFindingAsTextAndAsJson)
{
    TempDir dir;
    const std::string folder = dir.path().string();
    for (const char* name : {"dup.htm", "fresh.htm", "new.htm", "stale.htm", "Ёж.htm"})
        WriteBytes(dir / name, "");
    // The link to old.htm stands in a comment and must not count. The last link has its tag in
    // capitals, a "./" and a fragment, and is reported just as the page writes it. new.htm has no
    // entry at all.
    WriteArticle(dir / "index.htm", "<ul>\n"
                                    "<li><a href=\"Ёж.htm\">Ёж</a></li>\n"
                                    "<li><a href=\"gone.htm\">Ушла</a></li>\n"
                                    "<li><a href=\"dup.htm\">Раз</a></li>\n"
                                    "<li><a href=\"dup.htm\">Два</a></li>\n"
                                    "<li><a href=\"fresh.htm\">fresh.htm</a></li>\n"
                                    "<li><a href=\"stale.htm\">Старая</a></li>\n"
                                    "<!-- <li><a href=\"old.htm\">Старая</a></li> -->\n"
                                    "<li><A HREF=\"./Gone.htm#p2\">Ушла</A></li>\n"
                                    "</ul>\n");
    // The time is set outright, five seconds after the page's, so the result does not hang on how
    // fast the files were written. The other articles were written before the page.
    fs::last_write_time(dir / "stale.htm", fs::last_write_time(dir / "index.htm") + std::chrono::seconds(5));

    const ProgramRun text = RunCli({"check", folder});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.out, "Links whose article is missing from the folder:\n  gone.htm\n  ./Gone.htm#p2\n"
                        "Articles without a link:\n  new.htm\n"
                        "Articles with more than one entry:\n  dup.htm (2 entries)\n"
                        "Entries whose link text is still the file name:\n  fresh.htm\n"
                        "Articles changed after the page was written:\n  stale.htm\n");

    // The same findings under fixed keys. The exit status is 1 here as well, so a script can rely
    // on it in either form.
    const ProgramRun json = RunCli({"check", "--json", folder});
    EXPECT_EQ(json.status, 1);
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["folder"], folder);
    EXPECT_EQ(document["page"], (dir / "index.htm").string());
    EXPECT_EQ(document["page_exists"], true);
    EXPECT_EQ(document["links_to_missing_articles"], nlohmann::json({"gone.htm", "./Gone.htm#p2"}));
    EXPECT_EQ(document["articles_without_link"], nlohmann::json({"new.htm"}));
    EXPECT_EQ(document["articles_with_several_entries"],
              nlohmann::json::parse(R"([{"name": "dup.htm", "entries": 2}])"));
    EXPECT_EQ(document["entries_titled_with_file_name"], nlohmann::json({"fresh.htm"}));
    EXPECT_EQ(document["articles_changed_after_page"], nlohmann::json({"stale.htm"}));
    EXPECT_EQ(document["sound"], false);
}

// A folder whose page links every listed article is still not sound while an article's name
// cannot be listed: no entry can be written or checked for it. It is a finding of its own,
// in JSON with its exact bytes (the name need not be UTF-8).
TEST_F(TitlesCheckCommandsTest, NamesThatCannotBeListedMakeTheFolderUnsound)
{
    TempDir dir;
    const std::string folder = dir.path().string();
    WriteArticle(dir / "a.htm", "<title>Первая</title>");
    ASSERT_EQ(RunCli({"contents", folder}).status, 0);
    ASSERT_EQ(RunCli({"titles", "--apply", "--quiet", folder}).status, 0);
    // The folder is sound before the two names are added, so whatever the next check reports comes
    // from them.
    ASSERT_EQ(RunCli({"check", folder}).status, 0);

    // The first name is valid UTF-8, but its é has no Windows-1251 form. The second is not UTF-8
    // at all.
    WriteBytes(dir / "caf\xC3\xA9.htm", "<title>Кафе</title>");
    WriteBytes(dir / "\xFF.htm", "");
    const ProgramRun text = RunCli({"check", folder});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "");
    // Each character that cannot be shown becomes one "?": é is two bytes and still gives a single
    // mark.
    EXPECT_EQ(text.out, "Articles whose names have no Windows-1251 form and cannot be listed:\n"
                        "  caf?.htm\n"
                        "  ?.htm\n");

    const ProgramRun json = RunCli({"check", "--json", folder});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.err, "");
    const nlohmann::json document = nlohmann::json::parse(json.out);
    // The readable name may have lost something, as U+FFFD stands for the byte FF. The hexadecimal
    // bytes still identify the file: 63 61 66 is "caf", c3 a9 is é, 2e 68 74 6d is ".htm".
    EXPECT_EQ(document["articles_with_unlisted_names"],
              nlohmann::json::parse(R"([{"name": "café.htm", "bytes": "636166c3a92e68746d"},
                                        {"name": "\ufffd.htm", "bytes": "ff2e68746d"}])"));
    // An article that cannot be listed is reported once, under its own key, and not again as one
    // without a link.
    EXPECT_EQ(document["articles_without_link"], nlohmann::json::array());
    EXPECT_EQ(document["sound"], false);
}

// Articles that no parse into a tree reads in bounds (deep, wide, large, or with bytes that
// are no character) beside ordinary ones: every title is found, none holds U+FFFD or a
// control character, and the page gets them all.
TEST_F(TitlesCheckCommandsTest, DeepAndLargeArticlesBesideOrdinaryOnes)
{
    const auto repeated = [](std::string_view piece, std::size_t nTimes) {
        std::string text;
        for (std::size_t i = 0; i < nTimes; ++i)
            text += piece;
        return text;
    };
    // The spans are never closed, so a tree would be 262144 levels deep before the heading is
    // reached.
    WriteBytes(m_dir / "deep.htm", repeated("<span>", 262144) + "<h1>Deep</h1>");
    WriteBytes(m_dir / "wide.htm", repeated("<x>", 300000) + "<h1>T</h1>");
    WriteBytes(m_dir / "divs.htm", repeated("<div>", 1000000) + "<title>Divs</title>");
    // 4194304 pieces of 8 bytes, so the heading comes after 32 MB of paragraphs.
    WriteBytes(m_dir / "large.htm", repeated("<p>x</p>", 4u << 20) + "<h2>Large</h2>");
    // In Windows-1251 C0 is "А" and E1 is "б", while 98 is no character and 01 is a control
    // character. The two in the middle are dropped, which leaves "Аб".
    WriteBytes(m_dir / "undefined.htm", std::string("<title>\xC0\x98\x01\xE1</title>"));
    const std::string expected = "a.htm\tНовости спорта & 日\n"
                                 "b.htm\tТолько заголовок\n"
                                 "c.htm\t\n"
                                 "deep.htm\tDeep\n"
                                 "divs.htm\tDivs\n"
                                 "large.htm\tLarge\n"
                                 "undefined.htm\tАб\n"
                                 "wide.htm\tT\n"
                                 "Ёж.htm\tA<B\n";
    const ProgramRun run = RunCli({"titles", Folder()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expected);

    ASSERT_EQ(RunCli({"contents", Folder()}).status, 0);
    const ProgramRun apply = RunCli({"titles", "--apply", "--quiet", Folder()});
    EXPECT_EQ(apply.status, 0) << apply.err;
    // contents wrote the file name as link text, so an answer that differs from the name shows
    // that the title reached the page.
    for (const char* name : {"deep.htm", "wide.htm", "divs.htm", "large.htm", "undefined.htm"})
        EXPECT_NE(RunCli({"title", Folder(), name}).out, std::string(name) + "\n") << name;
    EXPECT_EQ(RunCli({"title", Folder(), "undefined.htm"}).out, "Аб\n");
    const ProgramRun check = RunCli({"check", Folder()});
    EXPECT_EQ(check.status, 0) << check.err;
    // c.htm has no title, so its entry keeps the file name, and that alone does not fail the
    // check.
    EXPECT_EQ(check.out, "Entries whose link text is still the file name:\n  c.htm\n");
}

// A title too long to be read is one clear line, and the other articles go on.
TEST_F(TitlesCheckCommandsTest, ATitleTooLongToReadIsOneLine)
{
    // The title is never closed and has 1048577 characters, one more than a megabyte. The 20000
    // "<" before it start no tag and must not keep the title from being found.
    WriteBytes(m_dir / "long.htm", std::string(20000, '<') + "<title>" + std::string((1u << 20) + 1, 'x'));
    const ProgramRun run = RunCli({"titles", Folder()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "korvalent-cli: long.htm: the article's title is longer than a megabyte and was not read\n");
    // long.htm gets no line here at all, unlike c.htm, whose title was read and is empty.
    EXPECT_EQ(run.out, "a.htm\tНовости спорта & 日\n"
                       "b.htm\tТолько заголовок\n"
                       "c.htm\t\n"
                       "Ёж.htm\tA<B\n");
}

// A page that an unfinished rewrite left torn: title and check read it from its copy and say
// that the next write repairs it.
TEST_F(TitlesCheckCommandsTest, APageLeftTornIsReadFromItsCopyAndSaidSo)
{
    TempDir dir;  // a folder of its own: the fixture's articles are not wanted here
    // Its folder is where the program looks for recovery copies, so it has to be in place before
    // the first run and last until the final one.
    const StateHome state;
    const std::string folder = dir.path().string();
    WriteBytes(dir / "a.htm", "");
    const std::string old = PageHead() + PageEntry("a.htm", "Old title") + kPageClosing;
    const std::string now = PageHead() + PageEntry("a.htm", "New title") + kPageClosing;
    const std::size_t cut = now.find("New title") + 2;  // killed after "Ne": "Ned title"
    // Both titles are 9 characters long, so the same offset falls at the same place in both pages,
    // and the torn page keeps the length of a whole one.
    WriteBytes(dir / "index.htm", now.substr(0, cut) + old.substr(cut));
    // The copy's name is made from the page's path and both texts. It must be given the same old
    // and new page that the torn one was joined from.
    const fs::path copy = state.Folder() / RecoveryCopyName(dir / "index.htm", old, now);
    WriteBytes(copy, old);
    const std::string notice = "korvalent-cli: \"" + (dir / "index.htm").string() +
                               "\" was left damaged by a write that did not finish: it is read from its copy \"" +
                               copy.string() + "\", and the next write of the page repairs it\n";

    const ProgramRun title = RunCli({"title", folder, "a.htm"});
    EXPECT_EQ(title.status, 0);
    EXPECT_EQ(title.out, "Old title\n");
    EXPECT_EQ(title.err, notice);

    // The notice comes a second time: title only read the page and repaired nothing, so it is
    // still torn.
    const ProgramRun check = RunCli({"check", folder});
    EXPECT_EQ(check.err, notice);
    // In JSON the copy is named, and whether the page was read from it: a whole page beside
    // its copy is read as it is.
    for (const bool bTorn : {true, false}) {
        // The torn page goes first, because the second round overwrites it with the whole old
        // page. The copy stays in place through both rounds, so only the state of the page changes
        // page_read_from_copy.
        SCOPED_TRACE(bTorn ? "torn" : "whole");
        if (!bTorn)
            WriteBytes(dir / "index.htm", old);
        const ProgramRun json = RunCli({"check", "--json", folder});
        // With exceptions turned off, output that is not JSON gives a discarded value, and the
        // next line can then show what was printed instead.
        const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << json.out;
        EXPECT_EQ(document["unfinished_rewrite"],
                  nlohmann::json({{"copy", copy.string()}, {"page_read_from_copy", bTorn}}));
    }
    // With the new page whole and its copy gone, no rewrite is left unfinished and the field is
    // null.
    WriteBytes(dir / "index.htm", now);
    fs::remove(copy);
    EXPECT_TRUE(nlohmann::json::parse(RunCli({"check", "--json", folder}).out)["unfinished_rewrite"].is_null());
}

// A missing folder is an error and not a finding: the message goes to standard error and standard
// output stays empty, whereas a folder that only lacks its page still gets a report.
TEST_F(TitlesCheckCommandsTest, AFolderThatCannotBeReadFails)
{
    TempDir dir;
    const ProgramRun run = RunCli({"check", (dir / "missing").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err, "");
    EXPECT_EQ(run.out, "");
}

}  // namespace
