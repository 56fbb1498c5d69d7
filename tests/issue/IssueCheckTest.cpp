// SPDX-License-Identifier: MIT
#include "issue/IssueCheck.h"

#include <chrono>
#include <vector>

#include "tests/issue/IssueTestSupport.h"

namespace {

namespace fs = std::filesystem;

// These tests run issue::CheckIssue on real files in a temporary folder. Each one writes articles
// and an index.htm page, passes the folder and the list of article names, and compares the
// findings with expected values. The name list and the files on disk are separate inputs, so a
// test can make them differ. Findings hold CString names, which Strings turns into std::string so
// that whole lists can be compared, order included.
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
    // This loop gives index.htm a placeholder text too, and the next write replaces it with the
    // real page.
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
    // The times are set by hand because files written in quick succession can carry the same time.
    // This must come after the page's final write, since writing it again would move its time.
    // Five seconds is wide enough for file systems that store times coarsely.
    fs::last_write_time(dir / "stale.htm", later);
    fs::last_write_time(dir / "new.htm", later);

    const issue::IssueCheckResult result = issue::CheckIssue(dir.Program(), names);
    // ASSERT ends the test here if the page was not read, as the findings below would then mean
    // nothing.
    ASSERT_TRUE(result.bPageRead);
    EXPECT_FALSE(result.bPageMissing);
    const issue::IssueFindings& f = result.findings;
    // The links are expected in page order and with the href text as written, so other.htm#part
    // keeps its fragment and &#774; stays undecoded. The link to example.org and the one to the
    // page itself are not in the list.
    EXPECT_EQ(Strings(f.linksToMissing), (std::vector<std::string>{"gone.htm", "photo.jpg", "lost.htm", "other.htm#part",
                                                                    "\xE8&#774;.htm"}));
    // Although new.htm is also newer than the page, it is expected here alone and not among the
    // changed articles.
    EXPECT_EQ(Strings(f.unlinked), std::vector<std::string>{"new.htm"});
    ASSERT_EQ(f.repeated.size(), 1u);
    EXPECT_EQ(f.repeated[0].strName, "dup.htm");
    EXPECT_EQ(f.repeated[0].nEntries, 2);
    // The link text of fresh.htm is just its file name, which counts as having no title.
    EXPECT_EQ(Strings(f.untitled), std::vector<std::string>{"fresh.htm"});
    EXPECT_EQ(Strings(f.changedAfterPage), std::vector<std::string>{"stale.htm"});
    EXPECT_FALSE(f.Sound());
}

// Every kind of link to a file that is not there, as an editor writes one by hand, is found,
// and shown as the page holds it; a link that reaches its file, or another site, is not.
TEST(CheckIssue, FindsEveryLocalLinkThatReachesNoFile)
{
    TempDir dir;
    // The last name is the single byte \xE9, while the file created below spells the same letter
    // in UTF-8 as a base letter and a combining breve. The two spellings must be matched for the
    // link to that article to be found.
    const std::vector<CString> names = {"Issue #5.htm", "Letters.HTM", "colon:.htm", "cut&copy.htm", "index.htm",
                                        "mailto:x.htm", "my_page.htm", "ok.htm", "x&lt;y.htm", "\xE9.htm"};
    for (const char* name : {"Issue #5.htm", "Letters.HTM", "colon:.htm", "cut&copy.htm", "mailto:x.htm", "my_page.htm",
                             "ok.htm", "x&lt;y.htm", "\xD0\xB8\xCC\x86.htm"})
        WriteBytes(dir / name, "<p>x</p>\n");
    // The empty folder serves two rows: old/gone.htm has no file in it, yet a link to old/ itself
    // reaches something.
    dir.MakeFolder("old");
    dir.MakeFolder("sub");
    // This file is not in the name list, so the row linking to sub/inner.htm passes only if links
    // are checked against the disk and not just the list.
    WriteBytes(dir / "sub" / "inner.htm", "<p>x</p>\n");
    struct Row {
        const char* name;
        std::string lines;
        // Expected hrefs in page order, spelled as in the page; an empty list means that no link
        // may be reported.
        std::vector<std::string> missing;
    };
    // Several rows fix the order of decoding. A raw # starts a fragment, so "Issue #5.htm" looks
    // for "Issue " and fails, while "Issue %235.htm" is split first and decoded later, and reaches
    // the file. Character references come before percent codes: x&lt;y.htm becomes x<y.htm, which
    // does not exist, but x%26lt;y.htm holds no reference and decodes to the file named
    // x&lt;y.htm. An escaped slash does not separate folders, so sub%2Finner.htm misses the file
    // that sub/inner.htm reaches.
    const Row rows[] = {
        // Links that reach no file.
        {"the page writer's entry", "<li><a href=\"gone.htm\">Gone</a></li>", {"gone.htm"}},
        {"HREF in capitals", "<LI><A HREF=\"gone.htm\">Gone</A>", {"gone.htm"}},
        {"a fragment", "<a href=\"gone.htm#p2\">Gone</a>", {"gone.htm#p2"}},
        {"a query", "<a href=\"gone.htm?page=2\">Gone</a>", {"gone.htm?page=2"}},
        {"./", "<a href=\"./gone.htm\">Gone</a>", {"./gone.htm"}},
        {"a sub-folder", "<a href=\"old/gone.htm\">Gone</a>", {"old/gone.htm"}},
        {"the folder above", "<a href=\"../gone.htm\">Gone</a>", {"../gone.htm"}},
        {"another extension", "<a href=\"gone.html\">Gone</a>", {"gone.html"}},
        {"a picture", "<a href=\"photo.jpg\">Photo</a>", {"photo.jpg"}},
        {"a line break after the href's value", "<a href=\"gone.htm\"\n>Gone</a>", {"gone.htm"}},
        {"a link text on two lines", "<a href=\"gone.htm\">Gone\nfor good</a>", {"gone.htm"}},
        {"the second link of a line", "<a href=\"ok.htm\">OK</a> <a href=\"gone.htm\">Gone</a>", {"gone.htm"}},
        {"on the line of an existing article, before it", "<a href=\"gone.htm\">Gone</a> <a href=\"ok.htm\">OK</a>",
         {"gone.htm"}},
        {"a link text holding an article's href in quotes", "<a href=\"gone.htm\">see \"ok.htm\"</a>", {"gone.htm"}},
        {"capitals in the name", "<a href=\"Lost.HTM\">Lost</a> <a href=\"OK.htm\">OK</a>", {"Lost.HTM", "OK.htm"}},
        {"a bare value", "<a href=gone.htm>Gone</a>", {"gone.htm"}},
        {"single quotes", "<a href='gone.htm'>Gone</a>", {"gone.htm"}},
        {"percent-encoded", "<a href=\"%67one.htm\">Gone</a>", {"%67one.htm"}},
        {"a character reference", "<a href=\"R&amp;D.htm\">R</a>", {"R&amp;D.htm"}},
        {"file: and a path", "<a href=\"file:gone.htm\">1</a><a href=\"file:///nowhere/gone.htm\">2</a>",
         {"file:gone.htm", "file:///nowhere/gone.htm"}},
        {"from the root", "<a href=\"/nowhere/gone.htm\">Gone</a>", {"/nowhere/gone.htm"}},
        {"white space round the href", "<a href=\"  gone.htm \">Gone</a>", {"  gone.htm "}},
        {"an escaped / , which a browser refuses", "<a href=\"sub%2Finner.htm\">In</a>", {"sub%2Finner.htm"}},
        {"an article's name before the safe form: a browser reads # as a fragment",
         "<a href=\"Issue #5.htm\">Fifth</a>", {"Issue #5.htm"}},
        {"and &copy as the sign, &lt; as <", "<a href=\"cut&copy.htm\">C</a><a href=\"x&lt;y.htm\">X</a>",
         {"cut&copy.htm", "x&lt;y.htm"}},
        {"and a colon as a scheme: the article's link leaves the machine's files",
         "<a href=\"colon:.htm\">C</a><a href=\"mailto:x.htm\">M</a>", {"colon:.htm", "mailto:x.htm"}},
        {"a decomposed name that is gone", "<a href=\"\xE5&#774;.htm\">Gone</a>", {"\xE5&#774;.htm"}},
        // Links that reach their file, or leave the machine's files.
        {"in a comment", "<!-- <a href=\"gone.htm\">Gone</a> -->", {}},
        {"written %5F", "<a href=\"my%5Fpage.htm\">Mine</a>", {}},
        {"written &#95;", "<a href=\"my&#95;page.htm\">Mine</a>", {}},
        {"./, a sub-folder, a fragment of an article", "<a href=\"./ok.htm\">1</a><a href=\"sub/inner.htm\">2</a>"
                                                       "<a href=\"ok.htm#p2\">3</a><a href=\"sub/../ok.htm?x\">4</a>",
         {}},
        {"the page itself", "<a href=\"\">1</a><a href=\"#top\">2</a><a href=\"index.htm\">3</a><a href=\"?x\">4</a>", {}},
        {"folders", "<a href=\"old/\">1</a><a href=\"..\">2</a>", {}},
        {"other sites", "<a href=\"http://example.org/gone.htm\">1</a><a href=\"mailto:ed@example.org\">2</a>"
                        "<a href=\"//example.org/gone.htm\">3</a><a href=\"javascript:void(0)\">4</a>"
                        "<a href=\"file://example.org/gone.htm\">5</a>",
         {}},
        {"the safe forms of the page writer", "<a href=\"Issue %235.htm\">1</a><a href=\"cut%26copy.htm\">2</a>"
                                              "<a href=\"x%26lt;y.htm\">3</a><a href=\"Letters.HTM\">4</a>"
                                              "<a href=\"colon%3A.htm\">5</a><a href=\"mailto%3Ax.htm\">6</a>",
         {}},
        {"a name written decomposed on disk", "<a href=\"\xE8&#774;.htm\">1</a>", {}},
        {"an anchor without an href", "<a name=\"gone.htm\">x</a>", {}},
    };
    for (const Row& row : rows) {
        // Adds the row's name to any failure message, since all rows share the same assertions.
        SCOPED_TRACE(row.name);
        // Each row replaces the whole page, so links from an earlier row cannot affect a later
        // one.
        WriteBytes(dir / "index.htm", "<ul>\n" + row.lines + "\n</ul>\n");
        const issue::IssueCheckResult result = issue::CheckIssue(dir.Program(), names);
        // A failed ASSERT leaves the whole test and skips the remaining rows, while a mismatch in
        // the EXPECT below lets them run.
        ASSERT_TRUE(result.bPageRead);
        // Only this finding is compared, because most rows leave many of the listed articles
        // without a link.
        EXPECT_EQ(Strings(result.findings.linksToMissing), row.missing);
    }
}

// Entries are read by the entry rule: a link in a comment is none, two on a line are two, and
// an entry's text is untitled while it is the name as the page writer writes it or as it is.
TEST(CheckIssue, CountsEntriesByTheEntryRule)
{
    TempDir dir;
    const std::vector<CString> names = {"a.htm", "b.htm", "c&d.htm", "e.htm"};
    for (const CString& name : names)
        WriteBytes(dir / name.str(), "<p>x</p>\n");
    // Counted by hand: a.htm has entries on the second and last lines, b.htm on the second and
    // third, and c&d.htm has one. The name e.htm appears only inside a comment and inside another
    // link's text, so it has none.
    WriteBytes(dir / "index.htm", "<ul>\n"
                                  "<!-- <li><a href=\"e.htm\">E</a></li> -->\n"
                                  "<li><a href=\"a.htm\">A</a> <a href=\"b.htm\">b.htm</a></li>\n"
                                  "<li><A HREF=\"b.htm\">B</A></li>\n"
                                  "<li><a href=\"c%26d.htm\">c&amp;d.htm</a></li>\n"
                                  "<li><a href=\"a.htm\">see \"e.htm\"</a></li>\n"
                                  "</ul>\n");
    const issue::IssueCheckResult result = issue::CheckIssue(dir.Program(), names);
    ASSERT_TRUE(result.bPageRead);
    const issue::IssueFindings& f = result.findings;
    // The link c%26d.htm must decode to c&d.htm, or it would be listed here.
    EXPECT_TRUE(f.linksToMissing.empty());
    EXPECT_EQ(Strings(f.unlinked), std::vector<std::string>{"e.htm"});
    ASSERT_EQ(f.repeated.size(), 2u);
    EXPECT_EQ(f.repeated[0].strName, "a.htm");
    EXPECT_EQ(f.repeated[1].strName, "b.htm");
    // One entry with the bare name is enough: b.htm is listed although its other entry has the
    // title B. The text c&amp;d.htm counts as the name c&d.htm once its reference is decoded.
    EXPECT_EQ(Strings(f.untitled), (std::vector<std::string>{"b.htm", "c&d.htm"}));
}

// A missing page is a normal state and not a failure, so bPageRead stays true and bPageMissing
// tells the two apart. The articles are never created on disk, so the unlinked list here comes
// from the names passed in.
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

// A page that links every listed article is not sound while a name could not be listed.
TEST(CheckIssue, AnUnlistedNameMakesTheFolderUnsound)
{
    TempDir dir;
    WriteBytes(dir / "a.htm", "");
    WriteBytes(dir / "index.htm", "<a href=\"a.htm\">A</a>");
    // The page is in the list and nothing links to it, yet the result below is sound: index.htm
    // does not count as an unlinked article.
    const std::vector<CString> names = {"a.htm", "index.htm"};
    EXPECT_TRUE(issue::CheckIssue(dir.Program(), names).findings.Sound());
    // Names are given as raw bytes; the second is not valid UTF-8, so it has to pass through
    // without conversion.
    const std::vector<std::string> unlisted = {"caf\xC3\xA9.htm", "\xFF.htm"};
    const issue::IssueCheckResult result = issue::CheckIssue(dir.Program(), names, unlisted);
    EXPECT_TRUE(result.bPageRead);
    // The names come back unchanged and in the order given. With no unlinked article, they are
    // what turns the result from sound to unsound.
    EXPECT_EQ(result.findings.unlistedNames, unlisted);
    EXPECT_TRUE(result.findings.unlinked.empty());
    EXPECT_FALSE(result.findings.Sound());
}

// In contrast to a missing page, one that exists but cannot be read clears bPageRead and fills in
// the failure.
TEST(CheckIssue, APageThatCannotBeReadIsAFailure)
{
    TempDir dir;
    // A folder with the page's name exists but cannot be read as a file, which forces the error
    // without relying on file permissions.
    fs::create_directory(dir / "index.htm");
    const std::vector<CString> names = {"a.htm", "index.htm"};
    const issue::IssueCheckResult result = issue::CheckIssue(dir.Program(), names);
    EXPECT_FALSE(result.bPageRead);
    EXPECT_EQ(result.failure.id, AfxMsg::CannotRead);
    // The size is asserted first because indexing an empty vector would be undefined behaviour.
    ASSERT_EQ(result.failure.names.size(), 1u);
    EXPECT_EQ(result.failure.names[0], dir.Program("index.htm"));
}

}  // namespace
