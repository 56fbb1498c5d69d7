// SPDX-License-Identifier: MIT
#include "issue/TitleCorrection.h"

#include <random>
#include <vector>

#include "framework/CodePage.h"
#include "issue/ContentsPage.h"
#include "tests/issue/IssueTestSupport.h"
#include "tests/support/EnglishText.h"
#include "tests/support/ExpectedPage.h"

namespace {

namespace fs = std::filesystem;

// Fourteen characters, one byte each in Windows-1251 but 27 bytes as UTF-8; the size check in
// WorkedExample relies on the 14.
const CString kSport = "Новости спорта"_w1251;
// An entry as the contents page writes it, line end included, with the file name as its link text.
// Tests append these directly to each other, so dropping the final line feed would join two
// entries into one line.
const std::string kEntryA = "<li><a href=\"a.htm\">a.htm</a></li>\n";
const std::string kEntryB = "<li><a href=\"b.htm\">b.htm</a></li>\n";

// Expected bytes must be in the page's code page, while the literals here are UTF-8. The copy into
// a std::string is made before the temporary from FromUtf8 dies, so the result doesn't depend on
// the temporary's storage.
std::string W(const char* utf8)
{
    return std::string(codepage::FromUtf8(utf8)->view());
}

// The generated page for a.htm and b.htm, as the worked example has it.
std::string GeneratedPage(const TempDir& dir)
{
    const std::vector<CString> names = {"a.htm", "b.htm"};
    AfxMessage failure;
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value and
    // so can't be used in a function that returns a string.
    EXPECT_TRUE(issue::WriteContentsPage(dir.Program("index.htm"), names, failure)) << EnglishStr(failure);
    return ReadBytes(dir / "index.htm");
}

// The correction of the article in the folder's page, as korvalent-cli retitle makes it:
// the first pass, then the page it read rewritten.
issue::RetitleResult Retitle(const TempDir& dir, const char* article, const CString& strTitle)
{
    // A named variable is needed: BeginTitleCorrection changes its argument from the article's
    // path to the page's. The article's name lives on in the correction only.
    CString strPath = dir.Program(article);
    const issue::TitleCorrection correction = issue::BeginTitleCorrection(strPath);
    return issue::RetitlePage(correction, strTitle);
}

// Only the last part of the path is exchanged: "/issue12/b.htm" gives the name "b.htm" and the
// path "/issue12/index.htm". The name is taken as it stands, even when it is a pattern or the
// page's own name; NothingToCorrect deals with the latter afterwards.
TEST(TitleCorrectionTest, TakesTheNameAndSwitchesToThePage)
{
    struct Case {
        const char* name;
        const char* path;
        const char* article;
    };
    const Case cases[] = {
        {"after a double-click", "/issue12/b.htm", "b.htm"},
        {"again without a double-click", "/issue12/index.htm", "index.htm"},
        {"right after the scan", "/issue12/*.htm", "*.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case, since the call below overwrites it.
        CString strPath = c.path;
        const issue::TitleCorrection correction = issue::BeginTitleCorrection(strPath);
        EXPECT_EQ(correction.strName, c.article);
        EXPECT_EQ(correction.strPagePath, "/issue12/index.htm");
        EXPECT_EQ(strPath, "/issue12/index.htm");
    }
}

TEST(TitleCorrectionTest, WorkedExample)
{
    TempDir dir;
    // Fatal, because every later expectation, the byte count included, starts from exactly this
    // page.
    ASSERT_EQ(GeneratedPage(dir), PageHead() + kEntryA + kEntryB + kPageClosing);
    CString strPath = dir.Program("b.htm");

    const issue::TitleCorrection correction = issue::BeginTitleCorrection(strPath);
    EXPECT_EQ(strPath, dir.Program("index.htm"));
    // The correction is passed on, not strPath, which by now names the page and no longer says
    // which article is meant.
    const issue::LinkTextLookup found = issue::FindLinkText(correction);
    EXPECT_TRUE(found.bRead);
    EXPECT_TRUE(found.bFound);
    EXPECT_EQ(found.strText, "b.htm");

    // The same correction serves both passes; RetitlePage takes no lookup, so it has to get at the
    // page by itself.
    const issue::RetitleResult result = issue::RetitlePage(correction, kSport);
    EXPECT_EQ(result.status, issue::RetitleStatus::Written) << EnglishStr(result.failure);
    EXPECT_EQ(result.nEntries, 1);

    // The five bytes of b.htm's link text replaced by the fourteen of the title.
    EXPECT_EQ(ReadBytes(dir / "index.htm"),
              PageHead() + kEntryA + "<li><a href=\"b.htm\">" + W("Новости спорта") + "</a></li>\n" + kPageClosing);
    // 378 is the size of the generated page, so the corrected one has 378 + 14 - 5 = 387 bytes. A
    // title written as UTF-8 would add 27 instead of 14 and fail here.
    EXPECT_EQ(ReadBytes(dir / "index.htm").size(), 378u + 14 - 5);

    // Double-clicking b.htm again: the dialog shows the new title.
    CString strAgain = dir.Program("b.htm");
    // Starts again from the article's path, as strPath was switched to the page above. The text
    // now comes from the file just written, which shows that the title survives being written and
    // read back.
    EXPECT_EQ(issue::FindLinkText(issue::BeginTitleCorrection(strAgain)).strText, kSport);
}

// An entry is an anchor whose href is the article's own (the entry rule): a name finds its
// own entry and no entry of a longer name that begins with it, nor its name in quotes
// anywhere else, also on a page edited by hand.
TEST(TitleCorrectionTest, ANameFindsOnlyItsOwnEntries)
{
    // Each line is a near miss for another one: a longer name with the same beginning, a name
    // whose own quotes are encoded as %22 in the href, an href between other attributes, and
    // "c.htm" in quotes where it is plain text.
    const std::string page = "<li><a href=\"a.htm.bak\">" + W("Старая версия") + "</a></li>\n"
                             "<li><a href=\"news.htm\">news.htm</a></li>\n"
                             "<li><a href=\"news.html\">" + W("Архив новостей") + "</a></li>\n"
                             "<li><a href=\"%22a.htm%22\">" + W("В кавычках") + "</a></li>\n"
                             "<li><a class=\"hand\" href=\"b.htm\" target=\"main\">" + W("Рукой") + "</a></li>\n"
                             "<p>\"c.htm\" is not linked</p>\n"
                             "<li><a href=\"d.htm\">" + W("см. \"c.htm\"") + "</a></li>\n";
    struct Row {
        const char* name;
        const char* article;
        std::string text;      // the link text found; none: no entry
        std::string expected;  // the page after the correction to "Новый"
    };
    const std::string kNew = W("Новый");
    // Each expected page is written out in full, so a change to any neighbouring entry fails the
    // row as surely as a missed correction. An empty expected page marks a row where no entry may
    // be found.
    const Row rows[] = {
        {"a.htm is no prefix of a.htm.bak", "a.htm", "", ""},
        {"a.htm.bak finds its own", "a.htm.bak", W("Старая версия"),
         "<li><a href=\"a.htm.bak\">" + kNew + "</a></li>\n"
         "<li><a href=\"news.htm\">news.htm</a></li>\n"
         "<li><a href=\"news.html\">" + W("Архив новостей") + "</a></li>\n"
         "<li><a href=\"%22a.htm%22\">" + W("В кавычках") + "</a></li>\n"
         "<li><a class=\"hand\" href=\"b.htm\" target=\"main\">" + W("Рукой") + "</a></li>\n"
         "<p>\"c.htm\" is not linked</p>\n"
         "<li><a href=\"d.htm\">" + W("см. \"c.htm\"") + "</a></li>\n"},
        {"news.htm is no prefix of news.html", "news.htm", "news.htm",
         "<li><a href=\"a.htm.bak\">" + W("Старая версия") + "</a></li>\n"
         "<li><a href=\"news.htm\">" + kNew + "</a></li>\n"
         "<li><a href=\"news.html\">" + W("Архив новостей") + "</a></li>\n"
         "<li><a href=\"%22a.htm%22\">" + W("В кавычках") + "</a></li>\n"
         "<li><a class=\"hand\" href=\"b.htm\" target=\"main\">" + W("Рукой") + "</a></li>\n"
         "<p>\"c.htm\" is not linked</p>\n"
         "<li><a href=\"d.htm\">" + W("см. \"c.htm\"") + "</a></li>\n"},
        {"\"a.htm\" with its quotes finds the encoded href", "\"a.htm\"", W("В кавычках"),
         "<li><a href=\"a.htm.bak\">" + W("Старая версия") + "</a></li>\n"
         "<li><a href=\"news.htm\">news.htm</a></li>\n"
         "<li><a href=\"news.html\">" + W("Архив новостей") + "</a></li>\n"
         "<li><a href=\"%22a.htm%22\">" + kNew + "</a></li>\n"
         "<li><a class=\"hand\" href=\"b.htm\" target=\"main\">" + W("Рукой") + "</a></li>\n"
         "<p>\"c.htm\" is not linked</p>\n"
         "<li><a href=\"d.htm\">" + W("см. \"c.htm\"") + "</a></li>\n"},
        {"the href among other attributes", "b.htm", W("Рукой"),
         "<li><a href=\"a.htm.bak\">" + W("Старая версия") + "</a></li>\n"
         "<li><a href=\"news.htm\">news.htm</a></li>\n"
         "<li><a href=\"news.html\">" + W("Архив новостей") + "</a></li>\n"
         "<li><a href=\"%22a.htm%22\">" + W("В кавычках") + "</a></li>\n"
         "<li><a class=\"hand\" href=\"b.htm\" target=\"main\">" + kNew + "</a></li>\n"
         "<p>\"c.htm\" is not linked</p>\n"
         "<li><a href=\"d.htm\">" + W("см. \"c.htm\"") + "</a></li>\n"},
        {"a name in quotes, in a paragraph and in another entry's link text", "c.htm", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for every row, so that each correction starts from the same page and not
        // from the result of the row before.
        TempDir dir;
        WriteBytes(dir / "index.htm", page);
        // For the row with quotes, the quotes belong to the file name itself. The lookup has to
        // match them with the %22 of the href, and must not take the name for a.htm.
        CString strPath = dir.Program(row.article);
        const issue::TitleCorrection correction = issue::BeginTitleCorrection(strPath);

        const issue::LinkTextLookup found = issue::FindLinkText(correction);
        EXPECT_TRUE(found.bRead);
        // The page was read in every row, so bFound alone tells "no entry" from an entry. It must
        // be true exactly where the row has an expected page.
        EXPECT_EQ(found.bFound, !row.expected.empty());
        EXPECT_EQ(found.strText.str(), row.text);
        if (row.expected.empty()) {
            // Without an entry there must be a message for the user, and the rewriting is not
            // tried.
            EXPECT_TRUE(issue::NothingToCorrect(correction, found).has_value());
            continue;
        }
        // Works on the page text that the lookup returned, whereas RetitlePage is given the
        // correction alone.
        const issue::RetitleResult result = issue::RetitleRead(correction, found.page, kNew.c_str());
        EXPECT_EQ(result.status, issue::RetitleStatus::Written) << EnglishStr(result.failure);
        EXPECT_EQ(result.nEntries, 1);
        EXPECT_EQ(ReadBytes(dir / "index.htm"), row.expected);
    }
}

TEST(TitleCorrectionTest, FirstPassTakesTheLastEntry)
{
    TempDir dir;
    // Two entries for one article with an unrelated line between them. The lookup reports a single
    // text, and it must be that of the later entry; the rewriting, by contrast, changes both, as a
    // case of SecondPassAndRewrite shows.
    WriteBytes(dir / "index.htm", "<a href=\"b.htm\">first</a>\nplain line\n<a href=\"b.htm\">last</a>\n<p>\n");
    CString strPath = dir.Program("b.htm");
    const issue::LinkTextLookup found = issue::FindLinkText(issue::BeginTitleCorrection(strPath));
    EXPECT_TRUE(found.bRead);
    EXPECT_TRUE(found.bFound);
    EXPECT_EQ(found.strText, "last");
}

TEST(TitleCorrectionTest, FirstPassOnAMissingPageReadsNothing)
{
    // The folder stays empty, so opening index.htm fails with ENOENT.
    TempDir dir;
    CString strPath = dir.Program("b.htm");
    const issue::LinkTextLookup found = issue::FindLinkText(issue::BeginTitleCorrection(strPath));
    // bRead keeps "the page could not be read" apart from "the page has no entry", which would
    // otherwise both look like an unsuccessful search.
    EXPECT_FALSE(found.bRead);
    // The reason is the bare system text; the page's path and the sentence around it are added
    // only where a full message is made.
    EXPECT_EQ(AfxFormatReason(found.reason, AfxLanguage::English), "No such file or directory");
}

// Pins down where a link text begins and ends and which bytes outside it may change. The text runs
// up to the entry's "</a>", so "<", ">", markup and line breaks within it all go when a new title
// comes.
TEST(TitleCorrectionTest, SecondPassAndRewrite)
{
    struct Case {
        const char* name;
        std::string page;
        const char* article;
        CString title;
        std::string expected;
    };
    // The titles go in as given, without escaping: "A<B" is stored with its "<". Line ends are the
    // one thing changed outside the link text. In the CR LF case, substr drops the line feed of
    // kEntryB so that "\r\n" can follow, and the three lines come out with "\n" each, the last one
    // too, which had no end before.
    const Case cases[] = {
        {"no entry: rewritten unchanged", kEntryA + kEntryB, "index.htm", "X", kEntryA + kEntryB},
        {"a title with <", kEntryB, "b.htm", "A<B", "<li><a href=\"b.htm\">A<B</a></li>\n"},
        {"a later correction after A<B replaces all of it", "<li><a href=\"b.htm\">A<B</a></li>\n", "b.htm", "C",
         "<li><a href=\"b.htm\">C</a></li>\n"},
        {"a later correction after A>B replaces all of it", "<li><a href=\"b.htm\">A>B</a></li>\n", "b.htm", "C",
         "<li><a href=\"b.htm\">C</a></li>\n"},
        {"a line break in the title", kEntryB, "b.htm", "one\ntwo", "<li><a href=\"b.htm\">one\ntwo</a></li>\n"},
        {"a title over two lines is corrected again", "<li><a href=\"b.htm\">one\ntwo</a></li>\n", "b.htm", "T",
         "<li><a href=\"b.htm\">T</a></li>\n"},
        {"two entries for one article: each gets the title", kEntryB + kEntryA + "<p><a href=\"b.htm\">old</a>\n",
         "b.htm", "T", "<li><a href=\"b.htm\">T</a></li>\n" + kEntryA + "<p><a href=\"b.htm\">T</a>\n"},
        {"two links on a line: only the article's own, the same text elsewhere stays",
         "<a href=\"a.htm\">x</a> <a href=\"b.htm\">x</a> <i>x</i>\n", "b.htm", "T",
         "<a href=\"a.htm\">x</a> <a href=\"b.htm\">T</a> <i>x</i>\n"},
        {"HREF in capitals is an entry", "<li><A HREF=\"b.htm\">b.htm</A></li>\n", "b.htm", "T",
         "<li><A HREF=\"b.htm\">T</A></li>\n"},
        {"markup in the link text is replaced with it", "<li><a href=\"b.htm\"><b>Old</b> one</a></li>\n", "b.htm",
         "T", "<li><a href=\"b.htm\">T</a></li>\n"},
        {"CR LF becomes LF, a last line gets its end", "<ul>\r\n" + kEntryB.substr(0, kEntryB.size() - 1) + "\r\n</ul>",
         "b.htm", "T", "<ul>\n<li><a href=\"b.htm\">T</a></li>\n</ul>\n"},
        {"an empty link text: the title goes between that > and </a> only",
         "<li><a href=\"b.htm\"></a><b>bold</b></li>\n", "b.htm", "T",
         "<li><a href=\"b.htm\">T</a><b>bold</b></li>\n"},
        {"an empty title", kEntryB, "b.htm", "", "<li><a href=\"b.htm\"></a></li>\n"},
        {"a lone CR stays in its line", "<a href=\"b.htm\">b</a>\rx\n", "b.htm", "T", "<a href=\"b.htm\">T</a>\rx\n"},
        {"an entry in a comment is none", "<!-- <a href=\"b.htm\">old</a> -->\n" + kEntryB, "b.htm", "T",
         "<!-- <a href=\"b.htm\">old</a> -->\n<li><a href=\"b.htm\">T</a></li>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteBytes(dir / "index.htm", c.page);

        const issue::RetitleResult result = Retitle(dir, c.article, c.title);

        // Written is expected in the case without an entry too: the status says that the page was
        // written, not that a title was changed.
        EXPECT_EQ(result.status, issue::RetitleStatus::Written) << EnglishStr(result.failure);
        EXPECT_EQ(ReadBytes(dir / "index.htm"), c.expected);
    }
}

TEST(TitleCorrectionTest, MegabyteLine)
{
    TempDir dir;
    // 1,048,576 bytes before the entry and as many after it on the same line, so the entry lies
    // far beyond any small line buffer, and a line cut into pieces would show up as changed bytes.
    const std::string filler(1 << 20, 'f');
    WriteBytes(dir / "index.htm", filler + "<a href=\"b.htm\">old</a>" + filler + "\n" + kEntryA);

    const issue::RetitleResult result = Retitle(dir, "b.htm", "new");

    EXPECT_EQ(result.status, issue::RetitleStatus::Written);
    // The next line is compared as well: after the long line, reading has to go on exactly at its
    // end.
    EXPECT_EQ(ReadBytes(dir / "index.htm"), filler + "<a href=\"b.htm\">new</a>" + filler + "\n" + kEntryA);
}

TEST(TitleCorrectionTest, PageThatVanishedBeforeTheSecondPassIsNotCreated)
{
    TempDir dir;
    GeneratedPage(dir);
    CString strPath = dir.Program("b.htm");
    const issue::TitleCorrection correction = issue::BeginTitleCorrection(strPath);
    // Proves that the first pass saw the entry, so the failure below can come only from the
    // removal that follows.
    ASSERT_TRUE(issue::FindLinkText(correction).bFound);
    // Removed between the two passes, which is the time when the user would be typing the title.
    fs::remove(dir / "index.htm");

    const issue::RetitleResult result = issue::RetitlePage(correction, kSport);

    // The second pass must notice the loss and stop. Writing the result of an empty read would
    // leave a new page without any entries.
    EXPECT_EQ(result.status, issue::RetitleStatus::NothingRead);
    EXPECT_EQ(EnglishStr(result.failure), "Cannot read \"" + dir.Program("index.htm").str() +
                                              "\": No such file or directory.")
        << "the window says so: the title typed is not written";
    EXPECT_EQ(result.nLines, 0);
    EXPECT_FALSE(fs::exists(dir / "index.htm"));
}

TEST(TitleCorrectionTest, EmptyPageIsNotRewritten)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", "");

    const issue::RetitleResult result = Retitle(dir, "b.htm", "T");

    EXPECT_EQ(result.status, issue::RetitleStatus::NothingRead);
    // An empty page and a vanished one share the status NothingRead. The failure text tells them
    // apart: it is empty here because reading succeeded and merely yielded nothing.
    EXPECT_TRUE(result.failure.IsEmpty());
    EXPECT_EQ(ReadBytes(dir / "index.htm"), "");
}

TEST(TitleCorrectionTest, PageThatCannotBeWrittenGetsTheWritersMessage)
{
    TempDir dir;
    // Made while the folder can still be written, and kept for the comparison at the end.
    const std::string page = GeneratedPage(dir);
    // The page stays readable (0444), so the first pass succeeds and the failure comes from the
    // writing. The folder is made read-only too (0555), since otherwise a new file could be put in
    // the page's place despite the mode of the page.
    GiveToNobody(dir.path());
    ::chmod((dir / "index.htm").c_str(), 0444);
    ::chmod(dir.path().c_str(), 0555);

    // Permission bits do not hold back root, so without the unprivileged run the write would
    // succeed when the tests run as root. Status and message are joined into one string, which is
    // all that has to come out of the run.
    const std::string outcome = RunUnprivileged([&] {
        const issue::RetitleResult result = Retitle(dir, "b.htm", "T");
        return (result.status == issue::RetitleStatus::WriteFailed ? "failed: " : "other: ") +
               EnglishStr(result.failure);
    });

    EXPECT_EQ(outcome, "failed: Cannot write \"" + dir.Program("index.htm").str() + "\": Permission denied.");
    // A refused write must leave the old page whole, neither cut short nor emptied.
    EXPECT_EQ(ReadBytes(dir / "index.htm"), page);
}

// A page that the writer refuses is refused before the dialog: the reason is the writer's.
TEST(TitleCorrectionTest, WriteRefusalGivesTheWritersReasonBeforeAnythingIsTyped)
{
    TempDir dir;
    const std::string page = GeneratedPage(dir);
    CString strPath = dir.Program("b.htm");
    const issue::TitleCorrection correction = issue::BeginTitleCorrection(strPath);
    EXPECT_EQ(issue::WriteRefusal(correction), std::nullopt) << "a page the writer writes";

    // The correction made before the exchange is used again below. It holds a path, so the check
    // has to look at what lies there at the time of each call.
    fs::rename(dir / "index.htm", dir / "real.htm");
    fs::create_symlink("real.htm", dir / "index.htm");
    const std::optional<AfxMessage> refusal = issue::WriteRefusal(correction);
    // Fatal, as the next line dereferences the optional.
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(EnglishStr(*refusal), "Cannot write \"" + dir.Program("index.htm").str() +
                                        "\": it is a symbolic link to \"real.htm\", and a link is neither followed "
                                        "nor replaced; nothing was written.");
    // Reading follows the link and writing does not. A lookup that succeeds is therefore no sign
    // that the page can be written, and WriteRefusal has to be asked separately.
    EXPECT_TRUE(issue::FindLinkText(correction).bFound) << "the link is read all the same";
    EXPECT_EQ(ReadBytes(dir / "real.htm"), page);
}

// The lookup is filled in by hand, so each cause can be set up without files. The cause is picked
// from the article's name, bRead, the error number and bLinked: with bRead false, ENOENT asks for
// the page to be made first, while EACCES is reported as a read failure.
TEST(TitleCorrectionTest, NothingToCorrectNamesTheRealCause)
{
    struct Row {
        const char* name;
        const char* article;
        const char* shown;  // the article the window still shows
        bool bRead;
        int nErrno;
        bool bLinked;
        std::string english;
    };
    // The two rows for "index.htm" differ only in the article still shown: with "b.htm" shown, the
    // message can name the article to open again; with nothing shown, it can only explain how to
    // choose one.
    const Row rows[] = {
        {"the page has no link to the article", "b.htm", "", true, 0, false,
         "\"/issue/index.htm\" has no entry for \"b.htm\": make the contents page again (korvalent-cli contents), "
         "which keeps the corrected titles."},
        {"there is no page", "b.htm", "", false, ENOENT, false,
         "There is no contents page \"/issue/index.htm\" yet: make it first (korvalent-cli contents)."},
        {"the page's own name, nothing shown", "index.htm", "", true, 0, false,
         "\"index.htm\" is the contents page itself, not an article: open an article from the list with a "
         "double-click, then correct its title."},
        {"the page's own name while an article is shown: which one to open again", "index.htm", "b.htm", true, 0,
         false,
         "No article is chosen since the contents page was made or corrected: open \"b.htm\" again with a "
         "double-click in the list, then correct its title."},
        {"a page that cannot be read", "b.htm", "", false, EACCES, false,
         "Cannot read \"/issue/index.htm\": Permission denied."},
        {"a link without a link text", "b.htm", "", true, 0, true,
         "The link to \"b.htm\" in \"/issue/index.htm\" has no link text to correct: no \"</a>\" before the next "
         "link, nor a \"<\" on its line. Add the \"</a>\" after the title in the page itself."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString strPath = CString("/issue/") + row.article;
        const issue::TitleCorrection correction = issue::BeginTitleCorrection(strPath);
        // bFound is not set here and has to be false by default, since every row expects a message
        // for this lookup.
        issue::LinkTextLookup none;
        none.bRead = row.bRead;
        none.bLinked = row.bLinked;
        // Where the page counts as read, the error number is 0 and must not find its way into the
        // message.
        none.reason = AfxReason::System(row.nErrno);
        const std::optional<AfxMessage> nothing = issue::NothingToCorrect(correction, none, row.shown);
        ASSERT_TRUE(nothing.has_value());
        EXPECT_EQ(EnglishStr(*nothing), row.english);

        // The same lookup with only bFound turned on. Four of the six rows must then give no
        // message, even the two with bRead false; the two for "index.htm" still must, because the
        // page is never an article of its own.
        issue::LinkTextLookup found = none;
        found.bFound = true;
        EXPECT_EQ(issue::NothingToCorrect(correction, found, row.shown).has_value(),
                  std::string_view(row.article) == "index.htm")
            << "an entry: the dialog runs, unless the name is the page's own";
    }
}

// The correction's first version read a page line by line: an entry line held the article's
// href closed in double quotes and "href", its link text ran from the first ">" after the
// line's first "href" to the next "<", and every occurrence of ">" and that text in the line
// became ">" and the title (between that ">" and "<" only, for an empty text). On every page
// the program writes, one entry a line, the entry rule gives the same bytes. Here it is again,
// plainly, to compare with.
struct LineRule {
    // The link text of the line's entry, if the line is one.
    static std::optional<std::string> Text(const std::string& line, const std::string& key)
    {
        // The key carries its double quotes, so "a.htm" does not match within "a.htm.bak". It is
        // looked for in the whole line, though, and a link text that holds it counts as well.
        if (line.find(key) == std::string::npos)
            return std::nullopt;
        // The first "href" of the line, whether or not it is the one that holds the key.
        const std::size_t h = line.find("href");
        // A failed search hands npos on to the next step, so the single check of e below covers
        // all three.
        const std::size_t d = h == std::string::npos ? h : line.find('>', h);
        const std::size_t e = d == std::string::npos ? d : line.find('<', d + 1);
        if (e == std::string::npos)
            return std::nullopt;
        // In kEntryB the ">" is at 19 and the next "<" at 25, which gives substr(20, 5), "b.htm".
        // An empty link text gives an empty string and not nullopt: the line is still an entry.
        return line.substr(d + 1, e - d - 1);
    }
    static std::vector<std::string> Lines(const std::string& page)
    {
        std::vector<std::string> lines;
        std::size_t at = 0;
        // A page that ends in a line feed gets no extra empty line, because at then equals the
        // size. For "a\r\nb" the lines are "a" and "b": at goes from 0 to 3 and then to 5, past
        // the size of 4.
        while (at < page.size()) {
            std::size_t lf = page.find('\n', at);
            if (lf == std::string::npos)
                lf = page.size();
            std::string line = page.substr(at, lf - at);
            // Drops just the one CR before the line end; a CR elsewhere stays in the line.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            at = lf + 1;
        }
        return lines;
    }
    static std::optional<std::string> LastText(const std::string& page, const std::string& key)
    {
        std::optional<std::string> text;
        for (const std::string& line : Lines(page)) {
            // Tests whether there is a value, not whether the text is empty, so a later entry with
            // an empty link text still replaces an earlier text.
            if (const std::optional<std::string> t = Text(line, key))
                text = t;
        }
        return text;
    }
    // Works on text alone and returns the new page, with every line ended by "\n" whether or not
    // it had an end before.
    static std::string Corrected(const std::string& page, const std::string& key, const std::string& title)
    {
        std::string out;
        for (std::string line : Lines(page)) {
            if (const std::optional<std::string> t = Text(line, key)) {
                // Neither search can fail here, as Text has already found both places in this
                // line.
                const std::size_t d = line.find('>', line.find("href"));
                const std::string old = ">" + *t;
                // For an empty text, old would be a bare ">", and the loop below would put the
                // title after every tag of the line.
                if (t->empty()) {
                    line.insert(d + 1, title);
                } else {
                    std::string replaced;
                    std::size_t at = 0;
                    // Each search goes on behind the previous match in the original line, so a
                    // title that itself contains ">" and the old text is not replaced again. With
                    // old ">A" and the title "C", ">A</a><b>A</b>" becomes ">C</a><b>C</b>".
                    for (std::size_t f = line.find(old); f != std::string::npos; f = line.find(old, at)) {
                        replaced += line.substr(at, f - at) + ">" + title;
                        at = f + old.size();
                    }
                    line = replaced + line.substr(at);
                }
            }
            out += line + "\n";
        }
        return out;
    }
};

// Random pages of random names, as the contents command writes them, corrected one article
// after another with random titles: the entry rule and the line rule agree byte for byte. The
// titles hold what a title typed on one line may hold (">", "&", quotes, Cyrillic, references)
// but no "<"; where the page holds a name whose link text has another entry's href in double
// quotes (a file named `x"a.htm".htm` beside a.htm), the line rule took that line for the other
// entry too, and the two differ: such pages are left out here (the table of differences below
// shows one).
TEST(TitleCorrectionTest, OnPagesTheProgramWritesTheEntryRuleGivesTheLineRulesBytes)
{
    // A fixed seed makes a failure repeatable with the same standard library. The standard fixes
    // the numbers of mt19937 but not how uniform_int_distribution maps them, so another library
    // may draw other pages.
    std::mt19937 random(20261223);
    // Some pieces can never reach a page in one of the two roles: "</a>" has a slash and is thrown
    // out of names, and both "<" and "</a>" are thrown out of titles.
    const std::vector<std::string> pieces = {"a", "b", "Z", "1", " ", ".", "-", "_", "&", ">", "\"", "'", "#",
                                             "?", "%", "%41", "\\", ":", ";", "=", "(", "!", "~", W("ж"), W("Ё"),
                                             "&amp;", "&#774;", "href", "<", "</a>", "\"b.htm\"", "\t"};
    // Gives 0 to n - 1, so n must be at least 1; for 0 the subtraction would wrap round.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    int nCompared = 0;
    for (int round = 0; round < 100; ++round) {
        TempDir dir;
        std::vector<CString> names;
        const std::size_t nNames = 1 + pick(6);
        while (names.size() < nNames) {
            std::string name;
            // Up to three pieces. With none, the name is just ".htm", which is allowed.
            for (std::size_t k = pick(4); k > 0; --k)
                name += pieces[pick(pieces.size())];
            name += ".htm";
            if (name.find('/') != std::string::npos)
                continue;  // no file's name
            // Two files in a folder can't share a name, and index.htm is the page itself. The loop
            // runs on until nNames different names are found.
            if (std::find(names.begin(), names.end(), CString(name)) == names.end() && name != "index.htm")
                names.emplace_back(name);
        }
        AfxMessage failure;
        ASSERT_TRUE(issue::WriteContentsPage(dir.Program("index.htm"), names, failure)) << EnglishStr(failure);
        std::string page = ReadBytes(dir / "index.htm");
        // Runs parallel to names: keys[i] is the quoted href of names[i]. It comes from
        // ContentsHref, because the page holds the encoded form and the plain name would not be
        // found in it.
        std::vector<std::string> keys;
        for (const CString& name : names)
            keys.push_back("\"" + issue::ContentsHref(dir.Program(), name).str() + "\"");
        const auto keyInLinkText = [&](const std::string& text) {
            return std::any_of(keys.begin(), keys.end(),
                               [&](const std::string& key) { return text.find(key) != std::string::npos; });
        };
        // Skips the whole round before anything is corrected; such a round adds nothing to
        // nCompared.
        if (std::any_of(names.begin(), names.end(),
                        [&](const CString& n) { return keyInLinkText(issue::ContentsLinkText(n).str()); }))
            continue;
        for (int step = 0; step < 6; ++step) {
            const std::size_t i = pick(names.size());
            std::string title;
            // Up to four pieces. An empty title is possible, and a later step on the same article
            // then starts from an empty link text.
            for (std::size_t k = pick(5); k > 0; --k)
                title += pieces[pick(pieces.size())];
            // The title becomes link text for the steps that follow, so it has to meet the same
            // condition as the names above.
            if (title.find('<') != std::string::npos || keyInLinkText(title))
                continue;
            SCOPED_TRACE("round " + std::to_string(round) + ", " + names[i].str() + " as " + title);
            CString strPath = dir.Program() + "/" + names[i];
            const issue::TitleCorrection correction = issue::BeginTitleCorrection(strPath);

            const issue::LinkTextLookup found = issue::FindLinkText(correction);
            // An entry with an empty text and no entry at all must not be equal, so bFound is
            // turned into an optional before the comparison.
            EXPECT_EQ(found.bFound ? std::optional<std::string>(found.strText.str()) : std::nullopt,
                      LineRule::LastText(page, keys[i]));
            // Worked out from the page before this step, so it must come before page is
            // overwritten below.
            const std::string expected = LineRule::Corrected(page, keys[i], title);
            // The page written once a round, the rest in memory: the bytes are the same.
            if (step == 0) {
                const issue::RetitleResult result = issue::RetitleRead(correction, found.page, CString(title));
                ASSERT_EQ(result.status, issue::RetitleStatus::Written) << EnglishStr(result.failure);
                page = ReadBytes(dir / "index.htm");
            } else {
                page = issue::RetitledText(found.page, CString(title));
                // The next step looks its entry up in the file, so the text made in memory has to
                // be put there first.
                WriteBytes(dir / "index.htm", page);
            }
            // Fatal, because the next step builds on this page and one difference would bring on a
            // string of others.
            ASSERT_EQ(page, expected);
            ++nCompared;
        }
    }
    // At most 100 rounds of 6 steps, 600 comparisons, are possible, and skipped rounds and titles
    // lower that. The bound keeps the test from passing with hardly anything compared.
    EXPECT_GT(nCompared, 250) << "too few pages to compare";
}

// Where the two rules differ, each with the page after the line rule and after the entry
// rule: the entry rule mends what the line rule got wrong.
TEST(TitleCorrectionTest, WhereTheEntryRuleAndTheLineRuleDiffer)
{
    struct Row {
        const char* name;
        std::string page;
        const char* article;
        const char* title;
        std::string byLineRule;
        std::string byEntryRule;
    };
    // In the line break row, the first line has the key but no "<" after its ">", and the second
    // has the "</a>" but no key, so neither is an entry by the line rule. In the third row the key
    // stands inside the link text of the other file, which is enough for LineRule::Text.
    const Row rows[] = {
        {"a title with \"<\": the line rule cut it at its \"<\" and left the rest",
         "<li><a href=\"b.htm\">A<B</a></li>\n", "b.htm", "C", "<li><a href=\"b.htm\">C<B</a></li>\n",
         "<li><a href=\"b.htm\">C</a></li>\n"},
        {"a title with a line break: the line rule found no entry",
         "<li><a href=\"b.htm\">one\ntwo</a></li>\n", "b.htm", "C", "<li><a href=\"b.htm\">one\ntwo</a></li>\n",
         "<li><a href=\"b.htm\">C</a></li>\n"},
        {"another entry's link text holds the href in quotes: the line rule took that entry too",
         "<li><a href=\"x%22a.htm%22.htm\">x\"a.htm\".htm</a></li>\n<li><a href=\"a.htm\">a.htm</a></li>\n", "a.htm", "C",
         "<li><a href=\"x%22a.htm%22.htm\">C</a></li>\n<li><a href=\"a.htm\">C</a></li>\n",
         "<li><a href=\"x%22a.htm%22.htm\">x\"a.htm\".htm</a></li>\n<li><a href=\"a.htm\">C</a></li>\n"},
        {"a title of markup whose text repeats: the line rule replaced every repetition",
         "<li><a href=\"b.htm\">A</a><b>A</b></li>\n", "b.htm", "C", "<li><a href=\"b.htm\">C</a><b>C</b></li>\n",
         "<li><a href=\"b.htm\">C</a><b>A</b></li>\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The plain name serves as the key, since a.htm and b.htm have nothing that an href would
        // encode.
        const std::string key = std::string("\"") + row.article + "\"";
        // Checks the old result as well, so that a row can't claim a difference that the line rule
        // does not really show.
        EXPECT_EQ(LineRule::Corrected(row.page, key, row.title), row.byLineRule);
        TempDir dir;
        WriteBytes(dir / "index.htm", row.page);
        ASSERT_EQ(Retitle(dir, row.article, row.title).status, issue::RetitleStatus::Written);
        EXPECT_EQ(ReadBytes(dir / "index.htm"), row.byEntryRule);
    }
}

}  // namespace
