// SPDX-License-Identifier: MIT
#include "issue/ContentsPage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/CodePage.h"
#include "issue/PageEntries.h"
#include "issue/TitleCorrection.h"
#include "tests/issue/IssueTestSupport.h"
#include "tests/support/EnglishText.h"
#include "tests/support/ExpectedPage.h"

namespace {

namespace fs = std::filesystem;

// Checks how the contents page is made from a list of file names, and how link texts corrected on
// an earlier page survive when it is made again. GenerateContents is the whole path: it switches
// the given path to index.htm, takes the texts of the old page and writes the new one; other tests
// call the steps beneath it directly. The hrefs tie the two sides together, because an old entry
// is found again only by an href that ContentsHref writes now or that an earlier page had.
// Literals are UTF-8, while the page holds Windows-1251 bytes, so Cyrillic text is converted
// before it is compared.
TEST(ContentsPageTest, TwoArticlesGiveTheHeadTwoEntriesAndTheClosing)
{
    TempDir dir;
    const std::vector<CString> names = {"a.htm", "b.htm"};
    AfxMessage failure;

    ASSERT_TRUE(issue::WriteContentsPage(dir.Program("index.htm"), names, failure)) << EnglishStr(failure);

    const std::string page = ReadBytes(dir / "index.htm");
    EXPECT_EQ(page, PageHead() + "<li><a href=\"a.htm\">a.htm</a></li>\n"
                            "<li><a href=\"b.htm\">b.htm</a></li>\n" +
                        kPageClosing);
    // The size is written out as a number so that a change to the shared head or closing, which
    // the comparison above would follow, still shows here.
    EXPECT_EQ(page.size(), 378u);
}

TEST(ContentsPageTest, WhichNamesAreListedAndHowTheyAreWritten)
{
    const std::string kCyrillic = std::string("Новости спорта.htm"_w1251.view());
    struct Case {
        const char* name;
        // The names as the scan gives them, in order; entries is what must stand between the head
        // and the closing of the page.
        std::vector<std::string> table;
        std::string entries;
    };
    // The href and the link text are made safe differently. "A&B.htm" becomes A%26B.htm in the
    // href but A&amp;B.htm in the text, and a double quote becomes %22 in the href but stays as it
    // is in the text, where it ends nothing. The page's own name is left out by an exact
    // comparison, so "Index.htm" is listed.
    const Case cases[] = {
        {"the page of an earlier run comes first", {"index.htm", "a.htm"}, PageEntry("a.htm")},
        {"the page alone gives an empty list", {"index.htm"}, ""},
        {"other letter case is an article", {"Index.htm", "INDEX.HTM"}, PageEntry("Index.htm") + PageEntry("INDEX.HTM")},
        {"&, <, > and a double quote get their safe form", {"A&B.htm", "a<b>.htm", "say \"hi\".htm"},
         PageEntry("A%26B.htm", "A&amp;B.htm") + PageEntry("a%3Cb%3E.htm", "a&lt;b&gt;.htm") +
             PageEntry("say %22hi%22.htm", "say \"hi\".htm")},
        {"spaces and Cyrillic letters are not encoded", {"two words.htm", kCyrillic},
         PageEntry("two words.htm") + PageEntry(kCyrillic)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<CString> names;
        for (const std::string& n : c.table)
            names.emplace_back(n);
        AfxMessage failure;

        ASSERT_TRUE(issue::WriteContentsPage(dir.Program("index.htm"), names, failure)) << EnglishStr(failure);

        EXPECT_EQ(ReadBytes(dir / "index.htm"), PageHead() + c.entries + kPageClosing);
    }
}

TEST(ContentsPageTest, LongerOldPageIsReplacedWhole)
{
    TempDir dir;
    // Far longer than the new page: if the file were written over without being cut, a tail of "z"
    // would remain and the comparison would fail.
    WriteBytes(dir / "index.htm", std::string(10000, 'z'));
    const std::vector<CString> names = {"a.htm"};
    AfxMessage failure;

    ASSERT_TRUE(issue::WriteContentsPage(dir.Program("index.htm"), names, failure));

    EXPECT_EQ(ReadBytes(dir / "index.htm"), PageHead() + PageEntry("a.htm") + kPageClosing);
}

TEST(ContentsPageTest, SwitchesTheWorkingPathToThePageAndWritesIt)
{
    struct Case {
        const char* name;
        const char* lastComponent;
    };
    // Whatever the last component is, a pattern, an article or the page itself, only the folder
    // part counts, and the last component is replaced with index.htm.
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

        EXPECT_EQ(issue::GenerateContents(strPath, names).outcome, issue::ContentsOutcome::Written);

        // GenerateContents changes the path that is passed to it, so a caller that still needs the
        // old one has to keep a copy.
        EXPECT_EQ(strPath, dir.Program("index.htm"));
        EXPECT_EQ(ReadBytes(dir / "index.htm"), PageHead() + PageEntry("a.htm") + PageEntry("b.htm") + kPageClosing);
    }
}

TEST(ContentsPageTest, EmptyTableWritesNothingAndKeepsThePath)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", "the old page\n");
    CString strPath = dir.Program("*.htm");

    // An empty list returns before anything is changed: the path is not switched, the old page
    // keeps its bytes and no further file appears in the folder.
    EXPECT_EQ(issue::GenerateContents(strPath, {}).outcome, issue::ContentsOutcome::NoNames);

    EXPECT_EQ(strPath, dir.Program("*.htm"));
    EXPECT_EQ(ReadBytes(dir / "index.htm"), "the old page\n");
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

TEST(ContentsPageTest, PageThatCannotBeWrittenIsReportedAndThePathSwitchedAllTheSame)
{
    TempDir dir;
    // A folder in the page's place makes the write fail whoever runs the test; permission bits
    // would not stop root.
    fs::create_directory(dir / "index.htm");
    CString strPath = dir.Program("b.htm");
    const std::vector<CString> names = {"a.htm"};

    const issue::ContentsResult result = issue::GenerateContents(strPath, names);

    EXPECT_EQ(result.outcome, issue::ContentsOutcome::Failed);
    // The path is switched even though the write fails, unlike with an empty list, so callers must
    // go by the outcome and not by the path.
    EXPECT_EQ(strPath, dir.Program("index.htm"));
    EXPECT_EQ(English(result.failure), "Cannot write \"" + dir.Program("index.htm") + "\": Is a directory.");
    EXPECT_TRUE(result.notice.IsEmpty()) << "nothing was written, so nothing is said of the titles";
    EXPECT_TRUE(fs::is_directory(dir / "index.htm"));
}

// An entry line as a page may hold it: the href and the link text.
std::string Linked(std::string_view href, std::string_view text, std::string_view end = "\n")
{
    // Nothing is escaped here, so that a row can hold markup, line breaks or an href that the
    // writer itself would not produce.
    return "<li><a href=\"" + std::string(href) + "\">" + std::string(text) + "</a></li>" + std::string(end);
}

std::string W(std::string_view utf8)
{
    // Takes only text that has a Windows-1251 form, as the result of the conversion is used
    // without a check.
    return std::string(codepage::FromUtf8(utf8)->view());
}

TEST(ContentsPageTest, MadeAgainThePageKeepsTheCorrectedLinkTexts)
{
    const std::string kSport = W("Новости спорта");
    struct Case {
        const char* name;
        // Holds the bytes of the whole page, so that a row can also give one with CR LF ends or
        // one that breaks off early.
        std::optional<std::string> oldPage;  // none: there is no old page
        std::vector<CString> names;
        std::string entries;                 // of the new page
    };
    // The new list decides which entries there are and their order; the old page gives only the
    // texts. With "gone", "b" and "a" on the old page and a, b in the folder, the result is Alpha,
    // then Beta. A text runs to its </a, over line breaks if need be, and CR LF inside it becomes
    // LF; when another entry begins first, the text ends at the "<" on its own line. Where no
    // usable text is found, the file name is written.
    const Case cases[] = {
        {"no old page: the file names", std::nullopt, {"a.htm", "b.htm"}, PageEntry("a.htm") + PageEntry("b.htm")},
        {"a page never corrected gives the bytes of a fresh page", PageHead() + PageEntry("a.htm") + PageEntry("b.htm") + kPageClosing,
         {"a.htm", "b.htm"}, PageEntry("a.htm") + PageEntry("b.htm")},
        {"a corrected title stays, an uncorrected name stays, a new article gets its name",
         PageHead() + PageEntry("a.htm") + Linked("b.htm", kSport) + kPageClosing, {"a.htm", "b.htm", "c.htm"},
         PageEntry("a.htm") + Linked("b.htm", kSport) + PageEntry("c.htm")},
        {"an article no longer in the folder drops out, the order is the scan's",
         PageHead() + Linked("gone.htm", "Gone") + Linked("b.htm", "Beta") + Linked("a.htm", "Alpha") + kPageClosing,
         {"a.htm", "b.htm"}, Linked("a.htm", "Alpha") + Linked("b.htm", "Beta")},
        {"of two entries for one name the last wins",
         PageHead() + Linked("a.htm", "First") + Linked("a.htm", "Second") + kPageClosing, {"a.htm"},
         Linked("a.htm", "Second")},
        {"a page with CR LF ends gives the text without the CR",
         PageHead() + Linked("a.htm", kSport, "\r\n") + "</ul>\r\n</html>\r\n", {"a.htm"}, Linked("a.htm", kSport)},
        {"an empty link text gives the name: the page has no invisible link",
         PageHead() + Linked("a.htm", "") + Linked("b.htm", " \n ") + kPageClosing, {"a.htm", "b.htm"},
         PageEntry("a.htm") + PageEntry("b.htm")},
        {"the href must be the name itself: a.htm does not take the title of a.htm.bak",
         PageHead() + Linked("a.htm.bak", "Backup") + Linked("x/a.htm", "Elsewhere") + Linked("a.htm#top", "Top") +
             kPageClosing,
         {"a.htm"}, PageEntry("a.htm")},
        {"two links on a line: each its own text",
         PageHead() + "<li><a href=\"b.htm\">B</a> and <a href=\"a.htm\">A</a></li>\n" + kPageClosing, {"a.htm", "b.htm"},
         Linked("a.htm", "A") + Linked("b.htm", "B")},
        {"a name in quotes in another link text takes nothing",
         PageHead() + Linked("a.htm", "Alpha") + Linked("c.htm", W("см. \"a.htm\"")) + kPageClosing, {"a.htm", "c.htm"},
         Linked("a.htm", "Alpha") + Linked("c.htm", W("см. \"a.htm\""))},
        {"a name with double quotes of its own", PageHead() + Linked("say %22hi%22.htm", "Hello") + kPageClosing,
         {"say \"hi\".htm"}, Linked("say %22hi%22.htm", "Hello")},
        {"HREF in capitals is an entry", PageHead() + "<li><A HREF=\"a.htm\">Alpha</A></li>\n" + kPageClosing, {"a.htm"},
         Linked("a.htm", "Alpha")},
        {"a title is carried byte for byte, markup and all",
         PageHead() + Linked("a.htm", "<b>A</b> &amp; B's \"x\"") + kPageClosing, {"a.htm"},
         Linked("a.htm", "<b>A</b> &amp; B's \"x\"")},
        {"a title with \"<\" is carried whole", PageHead() + Linked("a.htm", "A<B") + kPageClosing, {"a.htm"},
         Linked("a.htm", "A<B")},
        {"the old page's own entry is not listed", PageHead() + Linked("index.htm", "Index") + kPageClosing,
         {"index.htm", "a.htm"}, PageEntry("a.htm")},
        {"a title with a line break is carried over whole", PageHead() + Linked("a.htm", kSport + "\n" + "B") + kPageClosing,
         {"a.htm", "b.htm"}, Linked("a.htm", kSport + "\n" + "B") + PageEntry("b.htm")},
        {"a title over three lines of a CR LF page: each break an LF",
         PageHead() + Linked("a.htm", "A\r\n\r\nC", "\r\n") + "</ul>\r\n</html>\r\n", {"a.htm"}, Linked("a.htm", "A\n\nC")},
        {"a title that starts on the next line", PageHead() + Linked("a.htm", "\nA") + kPageClosing, {"a.htm"},
         Linked("a.htm", "\nA")},
        {"an entry without </a before the next: its line's text", PageHead() + "<li><a href=\"a.htm\">A</li>\n" +
             Linked("b.htm", "Beta") + kPageClosing, {"a.htm", "b.htm"},
         Linked("a.htm", "A") + Linked("b.htm", "Beta")},
        {"a link text that neither </a nor a < of its line ends is no entry",
         PageHead() + "<li><a href=\"a.htm\">A\nB\n", {"a.htm"}, PageEntry("a.htm")},
        {"an entry in a comment is none",
         PageHead() + "<!-- " + Linked("a.htm", "Old", "") + " -->\n" + PageEntry("a.htm") + kPageClosing, {"a.htm"},
         PageEntry("a.htm")},
        {"the href before the safe form, a name now written otherwise: found, the text stays",
         PageHead() + Linked("A&B.htm", "A&B.htm") + Linked("Issue #5.htm", "Fifth") + kPageClosing,
         {"A&B.htm", "Issue #5.htm"}, Linked("A%26B.htm", "A&B.htm") + Linked("Issue %235.htm", "Fifth")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.oldPage)
            WriteBytes(dir / "index.htm", *c.oldPage);
        CString strPath = dir.Program("*.htm");

        const issue::ContentsResult result = issue::GenerateContents(strPath, c.names);

        EXPECT_EQ(result.outcome, issue::ContentsOutcome::Written) << EnglishStr(result.failure);
        // Holds for the row without an old page as well: a page that does not exist is normal and
        // gives no notice, while one that exists but cannot be read does.
        EXPECT_TRUE(result.notice.IsEmpty()) << EnglishStr(result.notice);
        EXPECT_EQ(ReadBytes(dir / "index.htm"), PageHead() + c.entries + kPageClosing);
    }
}

TEST(ContentsPageTest, FreshWritesTheFileNamesOverCorrectedTitles)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", PageHead() + Linked("a.htm", "Alpha") + kPageClosing);
    CString strPath = dir.Program("a.htm");

    // With the third argument left out, as in the tests before, "Alpha" would be carried over;
    // Fresh makes the link text from the file name although the old page is readable.
    EXPECT_EQ(issue::GenerateContents(strPath, std::vector<CString>{"a.htm"}, issue::ContentsTitles::Fresh).outcome,
              issue::ContentsOutcome::Written);

    EXPECT_EQ(ReadBytes(dir / "index.htm"), PageHead() + PageEntry("a.htm") + kPageClosing);
}

TEST(ContentsPageTest, AnOldPageThatCannotBeReadIsNamedAndThePageIsWrittenFromTheNames)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", PageHead() + Linked("a.htm", "Alpha") + kPageClosing);
    GiveToNobody(dir.path());
    ::chmod((dir / "index.htm").c_str(), 0200);  // writable, not readable

    // Root reads a file whatever its mode, so the call has to run without privileges for the read
    // to fail. The body hands its outcome and notice back as one string, which is compared
    // outside.
    const std::string outcome = RunUnprivileged([&] {
        CString strPath = dir.Program("a.htm");
        const issue::ContentsResult result = issue::GenerateContents(strPath, std::vector<CString>{"a.htm"});
        return std::to_string(static_cast<int>(result.outcome)) + " " + EnglishStr(result.notice);
    });

    // The outcome is still Written: losing the old texts is told in the notice and does not stop
    // the page from being made.
    EXPECT_EQ(outcome, std::to_string(static_cast<int>(issue::ContentsOutcome::Written)) +
                           " Cannot read the old contents page \"" + dir.Program("index.htm").str() +
                           "\": Permission denied. The corrected titles are not carried over: the page is made "
                           "from the file names.");
    ::chmod((dir / "index.htm").c_str(), 0600);
    // The mode was set back to 0600 just above so that the page can be read here. "Alpha" is gone
    // and the file name stands in its place.
    EXPECT_EQ(ReadBytes(dir / "index.htm"), PageHead() + PageEntry("a.htm") + kPageClosing);
}

TEST(ContentsPageTest, APageThatIsAFolderGivesNoTextsAndTheReason)
{
    TempDir dir;
    fs::create_directory(dir / "index.htm");
    std::optional<AfxReason> unreadable;
    const std::vector<CString> names = {"a.htm"};

    // The keys are built from the folder and the names together, since the href of a name may
    // depend on how it is written on disk.
    const issue::OldEntries old =
        issue::ReadOldEntries(dir.Program("index.htm"), issue::EntryKeys(dir.Program(), names), unreadable);

    // There is one slot for each name asked for, in the same order, and an empty slot means that
    // no text was found. A failed read keeps that shape, so the result can still be indexed by
    // name.
    EXPECT_EQ(old.texts, std::vector<std::optional<CString>>(1));
    EXPECT_TRUE(old.order.empty());
    ASSERT_TRUE(unreadable.has_value());
    EXPECT_EQ(AfxFormatReason(*unreadable, AfxLanguage::English), "Is a directory");
}

}  // namespace

namespace {

TEST(ContentsPageTest, ANameWrittenDecomposedOnDiskGetsItsMarksAsReferences)
{
    struct Row {
        const char* name;
        // An empty string means that no file is created, and the href then follows the listed name
        // alone.
        std::string onDisk;  // UTF-8
        std::string listed;  // UTF-8, composed
        std::string href;    // UTF-8 of the Windows-1251 bytes
    };
    const Row rows[] = {
        {"a plain name", "a.htm", "a.htm", "a.htm"},
        {"й composed on disk", "Мой.htm", "Мой.htm", "Мой.htm"},
        {"й decomposed", "Мои\u0306.htm", "Мой.htm", "Мои&#774;.htm"},
        {"only the decomposed letter of two", "ёжи\u0306.htm", "ёжй.htm", "ёжи&#774;.htm"},
        {"ё decomposed", "е\u0308ж.htm", "ёж.htm", "е&#776;ж.htm"},
        {"a name not on disk is written as listed", "", "Чай.htm", "Чай.htm"},
        {"a \"#\" before a decomposed letter is encoded, the reference is not", "#и\u0306.htm", "#й.htm",
         "%23и&#774;.htm"},
        {"a \"%\" before a letter and a reference stays", "%Fи\u0306.htm", "%Fй.htm", "%Fи&#774;.htm"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        if (!row.onDisk.empty())
            WriteBytes(dir / row.onDisk, "x");
        // The lookup goes by the folder's real entries: the listed name is composed, and the file
        // just written shows which of its letters are decomposed.
        const CString href = issue::ContentsHref(dir.Program(), *codepage::FromUtf8(row.listed));
        EXPECT_EQ(codepage::ToUtf8(href), row.href);
    }
}

}  // namespace

namespace {

// Each letter that Unicode also writes as a letter and a combining mark, capital and small,
// is found written so on disk: none is taken for a letter that cannot be.
TEST(ContentsPageTest, EveryLetterWithADecomposedFormIsLookedUpOnDisk)
{
    struct Row {
        std::string composed;  // UTF-8
        std::string onDisk;    // UTF-8: the letter and the mark
        std::string href;      // UTF-8 of the Windows-1251 bytes
    };
    // Three marks occur: the breve (U+0306, 774), the diaeresis (U+0308, 776) and the acute
    // (U+0301, 769). A letter missing from the lookup would give a link to the composed name,
    // which on disk is a different file name.
    const Row rows[] = {
        {"Й", "И\u0306", "И&#774;"}, {"й", "и\u0306", "и&#774;"}, {"Ё", "Е\u0308", "Е&#776;"},
        {"ё", "е\u0308", "е&#776;"}, {"Ї", "І\u0308", "І&#776;"}, {"ї", "і\u0308", "і&#776;"},
        {"Ў", "У\u0306", "У&#774;"}, {"ў", "у\u0306", "у&#774;"}, {"Ѓ", "Г\u0301", "Г&#769;"},
        {"ѓ", "г\u0301", "г&#769;"}, {"Ќ", "К\u0301", "К&#769;"}, {"ќ", "к\u0301", "к&#769;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.composed);
        TempDir dir;
        // The letter stands between "x" and "y", so the name has to be matched in its middle, with
        // the text on both sides kept.
        WriteBytes(dir / ("x" + row.onDisk + "y.htm"), "x");
        const CString name = *codepage::FromUtf8("x" + row.composed + "y.htm");
        EXPECT_EQ(codepage::ToUtf8(issue::ContentsHref(dir.Program(), name)), "x" + row.href + "y.htm");
        // The last form is the listed name with its own bytes, so entries of pages written that
        // way are still found.
        EXPECT_EQ(issue::EntryHrefs(dir.Program(), name).back(), name);
    }
}

// Every byte in a name's middle, one at a time: exactly those that would break the link are
// percent-encoded, and the forms of earlier pages end with the name's own bytes.
TEST(ContentsPageTest, EachByteOfANameIsEncodedOrKept)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string_view encoded = "\"<>#?&\\:";
    TempDir dir;
    // Starts at 1 because no file name can hold a NUL byte. The counter is an int, so the shifts
    // below do not depend on whether char is signed.
    for (int u = 1; u < 256; ++u) {
        const char c = static_cast<char>(u);
        SCOPED_TRACE(u);
        const CString name(std::string("x") + c + "y.htm");
        // "%" is not in the set because the "y" after it is no hexadecimal digit, so here it
        // cannot be read as an escape. The space is kept too, as it does not begin the name.
        const bool bEncoded = u < 0x20 || encoded.find(c) != std::string_view::npos;
        // The high half of the byte gives the first digit and the low half the second: ":" is
        // 0x3A, so the href is "x%3Ay.htm".
        const std::string href = bEncoded ? std::string{'x', '%', kHex[u >> 4], kHex[u & 0x0F]} + "y.htm"
                                          : std::string(name.view());
        EXPECT_EQ(issue::ContentsHref(dir.Program(), name).str(), href);
        const std::vector<CString> hrefs = issue::EntryHrefs(dir.Program(), name);
        EXPECT_EQ(hrefs.front().str(), href);
        EXPECT_EQ(hrefs.back(), name);
        // Equal forms are listed once. An encoded byte gives the safe form and the name itself;
        // for a kept byte the two are the same, and one remains.
        EXPECT_EQ(hrefs.size(), bEncoded ? 2U : 1U);
    }
}

// Names that Linux allows and that would break the page or its link get the standard safe
// form for exactly those bytes; every other name keeps its bytes.
TEST(ContentsPageTest, BytesThatWouldBreakTheLinkArePercentEncoded)
{
    struct Row {
        const char* name;
        std::string listed;  // UTF-8
        std::string href;    // UTF-8 of the Windows-1251 bytes
        std::string text;    // the link text, the same way
    };
    // The href and the text follow separate rules. The text replaces only "&", "<" and ">", so
    // "a?.htm" differs in the href alone. A "%" is encoded only when two hexadecimal digits
    // follow: "a%41.htm" would otherwise open "aA.htm", while "50%.htm" and "%4g.htm" keep theirs.
    // A space is encoded only at the very start of the name, so " lead one.htm" becomes "%20lead
    // one.htm".
    const Row rows[] = {
        {"a double quote would end the href", "a\"b.htm", "a%22b.htm", "a\"b.htm"},
        {"a tag", "<b>x.htm", "%3Cb%3Ex.htm", "&lt;b&gt;x.htm"},
        {"a fragment", "Issue #5.htm", "Issue %235.htm", "Issue #5.htm"},
        {"a query", "a?.htm", "a%3F.htm", "a?.htm"},
        {"tab, CR and LF", "a\tb\rc\nd.htm", "a%09b%0Dc%0Ad.htm", "a\tb\rc\nd.htm"},
        {"the first and last control bytes", std::string("\x01\x1F.htm"), "%01%1F.htm", std::string("\x01\x1F.htm")},
        {"% before two hexadecimal digits would be read as an escape", "a%41.htm", "a%2541.htm", "a%41.htm"},
        {"% before lower-case hexadecimal digits", "a%e9.htm", "a%25e9.htm", "a%e9.htm"},
        {"% before anything else stays", "50%.htm", "50%.htm", "50%.htm"},
        {"% before one hexadecimal digit stays", "%4g.htm", "%4g.htm", "%4g.htm"},
        {"& would start a character reference", "R&amp;D.htm", "R%26amp;D.htm", "R&amp;amp;D.htm"},
        {"& before a name of no reference too", "cut&copy.htm", "cut%26copy.htm", "cut&amp;copy.htm"},
        {"\\ would be read as /", "a\\b.htm", "a%5Cb.htm", "a\\b.htm"},
        {": would make the start a scheme", "mailto:x.htm", "mailto%3Ax.htm", "mailto:x.htm"},
        {"a space that begins the name would be dropped", " lead one.htm", "%20lead one.htm", " lead one.htm"},
        {"what else Windows allows stays byte for byte", "A (2) [x] {y} ;,=+!$'~`@^.htm",
         "A (2) [x] {y} ;,=+!$'~`@^.htm", "A (2) [x] {y} ;,=+!$'~`@^.htm"},
        {"Cyrillic and the euro sign", "Новости €.htm", "Новости €.htm", "Новости €.htm"},
    };
    // Stays empty, so no name is found decomposed on disk and each href follows from the listed
    // name alone.
    TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CString name = *codepage::FromUtf8(row.listed);
        EXPECT_EQ(codepage::ToUtf8(issue::ContentsHref(dir.Program(), name)), row.href);
        EXPECT_EQ(codepage::ToUtf8(issue::ContentsLinkText(name)), row.text);
    }
}

// The hrefs an entry of the name may have: the one written now first, then those of pages
// written before, each once.
TEST(ContentsPageTest, TheSafeFormThenTheFormsOfEarlierPages)
{
    struct Row {
        const char* name;
        std::string onDisk;  // UTF-8; empty: not on disk
        std::string listed;  // UTF-8, composed
        // The order matters: the front is the form that the page writer uses now, and the back is
        // the plain name.
        std::vector<std::string> hrefs;
    };
    // A name can have three forms when "#" and "&" meet: "%23%26.htm" is written now, "%23&.htm"
    // comes from pages that encoded "#" but not "&", and "#&.htm" from those that encoded neither.
    // With only one of the two characters, two of these forms are equal and are merged. References
    // for decomposed letters stay in the earlier encoded form too and are missing only from the
    // plain name.
    const Row rows[] = {
        {"a plain name has one", "", "a.htm", {"a.htm"}},
        {"a name encoded now and before the same way", "", "Issue #5.htm", {"Issue %235.htm", "Issue #5.htm"}},
        {"a name encoded now only", "", "R&D.htm", {"R%26D.htm", "R&D.htm"}},
        {"both", "", "#&.htm", {"%23%26.htm", "%23&.htm", "#&.htm"}},
        {"a name written decomposed on disk", "Мои\u0306 #.htm", "Мой #.htm",
         {"Мои&#774; %23.htm", "Мои&#774; #.htm", "Мой #.htm"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        if (!row.onDisk.empty())
            WriteBytes(dir / row.onDisk, "x");
        std::vector<std::string> hrefs;
        for (const CString& href : issue::EntryHrefs(dir.Program(), *codepage::FromUtf8(row.listed)))
            hrefs.push_back(codepage::ToUtf8(href));
        EXPECT_EQ(hrefs, row.hrefs);
    }
}

// The correction finds the entry of an encoded name by the href the page writer wrote.
TEST(ContentsPageTest, TheCorrectionFindsTheEntryOfANameThatIsEncoded)
{
    TempDir dir;
    const std::vector<std::string> names = {"<b>x.htm", "Issue #5.htm", "a\"b.htm", "a%41.htm", "a?.htm",
                                            "R&amp;D.htm", "a\\b.htm", "colon:.htm", " lead.htm"};
    std::vector<CString> table;
    for (const std::string& name : names) {
        WriteBytes(dir / name, "x");
        table.push_back(*codepage::FromUtf8(name));
    }
    // There is no such article here: only the folder of the path counts when the page is made.
    CString strPath = dir.Program("a.htm");
    ASSERT_EQ(issue::GenerateContents(strPath, table).outcome, issue::ContentsOutcome::Written);

    int n = 0;
    for (const CString& name : table) {
        SCOPED_TRACE(codepage::ToUtf8(name));
        // Each name gets a title of its own, "Title 1" to "Title 9", so a title written to the
        // wrong entry would be noticed.
        const CString strTitle = CString("Title ") + CString(std::to_string(++n));
        CString strArticle = dir.Program() + "/" + name;
        const issue::TitleCorrection correction = issue::BeginTitleCorrection(strArticle);
        const issue::LinkTextLookup found = issue::FindLinkText(correction);
        EXPECT_TRUE(found.bFound);
        // The entry still has the text made from the file name. From the second round on, this
        // also shows that the earlier corrections left the later entries alone.
        EXPECT_EQ(found.strText, issue::ContentsLinkText(name));

        // Works on the page that the lookup has read, so FindLinkText has to come first and its
        // page is passed on.
        const issue::RetitleResult result = issue::RetitleRead(correction, found.page, strTitle);
        EXPECT_EQ(result.status, issue::RetitleStatus::Written);
        EXPECT_EQ(result.nEntries, 1);
        // Looks the entry up afresh after the write: the correction must leave the href as it was,
        // or the entry could not be found a second time.
        EXPECT_EQ(issue::FindLinkText(correction).strText, strTitle);
    }
}

}  // namespace
