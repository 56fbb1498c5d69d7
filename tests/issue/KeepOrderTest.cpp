// SPDX-License-Identifier: MIT
// The contents page made again in the order of the old page's entries.

#include <optional>
#include <string>
#include <vector>

#include "framework/CodePage.h"
#include "issue/ContentsPage.h"
#include "tests/issue/IssueTestSupport.h"
#include "tests/support/ExpectedPage.h"
#include "tests/support/RunProgram.h"

namespace {

// The page of the names in this order, each with its link text or else its name.
std::string PageOf(const std::vector<CString>& names, const std::vector<std::optional<CString>>& texts)
{
    // The page is built byte for byte as the writer should leave it, so the tests can compare
    // whole files instead of searching for single links.
    std::string page = PageHead();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // texts may be shorter than names. An empty list gives every entry its file name, and a
        // nullopt does the same for one entry in the middle.
        const bool bTitled = i < texts.size() && texts[i].has_value();
        page += PageEntry(names[i].view(), bTitled ? texts[i]->view() : names[i].view());
    }
    return page + kPageClosing;
}

// Each case writes an old page, makes the contents again with KeepOld and compares the whole new
// page, so a wrong order, a lost text and a stray entry all show.
TEST(KeepOrder, TheOldPagesOrderThenTheNewArticles)
{
    struct Case {
        const char* name;
        std::string oldEntries;  // between a head and a closing of the editor's own
        std::vector<CString> order;
        std::vector<std::optional<CString>> texts;
    };
    const CString kTitle = "Глина помнит руки"_w1251;
    // In the page edited by hand, a.htm.bak is no name of the folder, so its link gives no entry,
    // and b.htm, which the old page lacks, goes to the end. In the commented case d.htm occurs
    // only in a comment and inside a link text, so it counts as new and comes last.
    const Case cases[] = {
        {"reordered by hand: kept, the new article after them",
         PageEntry("c.htm", "c.htm") + PageEntry("a.htm", kTitle.view()) + PageEntry("b.htm", "b.htm"),
         {"c.htm", "a.htm", "b.htm", "d.htm"},
         {std::nullopt, kTitle, std::nullopt, std::nullopt}},
        {"an article that is gone drops out",
         PageEntry("b.htm", "B") + PageEntry("gone.htm", "Ушла"_w1251.view()) + PageEntry("a.htm", "A"),
         {"b.htm", "a.htm", "c.htm", "d.htm"},
         {"B", "A", std::nullopt, std::nullopt}},
        {"two entries for one article: its first place, the last one's text",
         PageEntry("d.htm", "first") + PageEntry("a.htm", "A") + PageEntry("d.htm", "second"),
         {"d.htm", "a.htm", "b.htm", "c.htm"},
         {"second", "A", std::nullopt, std::nullopt}},
        {"a page edited by hand, CR LF and all",
         "<p>Содержание</p>\r\n<li><A HREF=\"a.htm\">upper case</A>\r\n<li><b><a href=\"d.htm\">D</a></b>\r\n"
         "<li><a href=\"a.htm.bak\">the old one</a>\r\n<li><a href=\"c.htm\">C</a></li>",
         {"a.htm", "d.htm", "c.htm", "b.htm"},
         {"upper case", "D", "C", std::nullopt}},
        {"two links on a line, one in a comment, one in another's link text",
         "<li><a href=\"c.htm\">C</a> <a href=\"b.htm\">B</a>\n<!-- <a href=\"d.htm\">old</a> -->\n"
         "<li><a href=\"a.htm\">see \"d.htm\"</a>\n",
         {"c.htm", "b.htm", "a.htm", "d.htm"},
         {"C", "B", "see \"d.htm\"", std::nullopt}},
        {"no entries: the folder's order", "<p>empty</p>\n", {"a.htm", "b.htm", "c.htm", "d.htm"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case keeps the page written by one case from being the old
        // page of the next.
        TempDir dir;
        for (const char* name : {"a.htm", "b.htm", "c.htm", "d.htm"})
            WriteBytes(dir / name, "");
        WriteBytes(dir / "index.htm", "<html><ul>\n" + c.oldEntries + "</ul></html>\n");
        // The scan holds index.htm too, yet no expected order does: the contents page never lists
        // itself.
        const std::vector<CString> scan = {"a.htm", "b.htm", "c.htm", "d.htm", "index.htm"};

        // The path names an article, not the contents page; the page read and written is index.htm
        // in that article's folder.
        CString strPath = dir.Program("d.htm");
        const issue::ContentsResult result = issue::GenerateContents(
            strPath, scan, issue::ContentsTitles::CarriedOver, issue::ContentsOrder::KeepOld);
        // An ASSERT leaves the whole test function, so a failure here also skips the cases that
        // follow.
        ASSERT_EQ(result.outcome, issue::ContentsOutcome::Written);
        EXPECT_EQ(ReadBytes(dir / "index.htm"), PageOf(c.order, c.texts));
    }
}

// KeepOld with nothing to keep is no error: the page is written and the notice stays empty. The
// articles are not created on disk, so the entries come from the scan alone.
TEST(KeepOrder, WithoutAnOldPageTheFolderOrder)
{
    TempDir dir;
    const std::vector<CString> scan = {"a.htm", "b.htm"};
    CString strPath = dir.Program("a.htm");
    const issue::ContentsResult result =
        issue::GenerateContents(strPath, scan, issue::ContentsTitles::CarriedOver, issue::ContentsOrder::KeepOld);
    ASSERT_EQ(result.outcome, issue::ContentsOutcome::Written);
    EXPECT_TRUE(result.notice.IsEmpty());
    EXPECT_EQ(ReadBytes(dir / "index.htm"), PageOf(scan, {}));
}

// The command: the order kept with --keep-order, the folder's order without it, and the
// file names everywhere with --fresh as well.
TEST(KeepOrder, TheCommand)
{
    TempDir dir;
    const std::string folder = dir.path().string();
    for (const char* name : {"a.htm", "b.htm", "c.htm"})
        WriteBytes(dir / name, "");
    // The old page puts c.htm before a.htm and has no b.htm. Kept, that gives c, a, then b as the
    // new one; in the folder's order the text "C" moves with c.htm to the third place.
    const std::string reordered = "<html><ul>\n" + PageEntry("c.htm", "C") + PageEntry("a.htm", "a.htm") + "</ul></html>\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<CString> order;
        std::vector<std::optional<CString>> texts;
    };
    const Case cases[] = {
        {"--keep-order", {"contents", "--keep-order", folder}, {"c.htm", "a.htm", "b.htm"}, {"C", "a.htm", std::nullopt}},
        {"the folder's order", {"contents", folder}, {"a.htm", "b.htm", "c.htm"}, {"a.htm", std::nullopt, "C"}},
        {"--fresh --keep-order", {"contents", "--fresh", "--keep-order", folder}, {"c.htm", "a.htm", "b.htm"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every run overwrites index.htm, so the old page is put back first. Without this the last
        // case would start from the folder's order that the second one left, and could not give c,
        // a, b.
        WriteBytes(dir / "index.htm", reordered);
        const ProgramRun run = RunProgram(KORVALENT_CLI, c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(ReadBytes(dir / "index.htm"), PageOf(c.order, c.texts));
    }
}

}  // namespace
