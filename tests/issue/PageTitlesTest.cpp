// SPDX-License-Identifier: MIT
#include "issue/PageTitles.h"

#include <vector>

#include "framework/CodePage.h"
#include "issue/ContentsPage.h"
#include "tests/issue/IssueTestSupport.h"
#include "tests/support/ExpectedPage.h"

namespace {

// Checks how article titles get into a contents page. PageFormOfTitle turns a UTF-8 title into the
// bytes the page holds, and ApplyTitles finds the entries by their href and replaces their link
// texts; its two flags say whether a text corrected by hand is replaced too, and whether the page
// is written at all. The tests put an index.htm into the folder of the fixture, apply titles and
// compare the whole page, so a change outside the link texts would show as well. Page makes a page
// with the real writer, and Replace then edits it.
class PageTitlesTest : public ::testing::Test {
protected:
    // A page as the contents command writes it, then changed by hand as the case needs.
    std::string Page(const std::vector<CString>& names)
    {
        // A failed write does not stop the test here; its reason is printed in English.
        AfxMessage failure;
        EXPECT_TRUE(issue::WriteContentsPage(m_dir.Program("index.htm"), names, failure))
            << AfxFormatMessage(failure, AfxLanguage::English).str();
        return ReadBytes(m_dir / "index.htm");
    }
    // Changes the first match only. The ASSERT leaves just this helper, so after a missing text
    // the test goes on with the page unchanged.
    static void Replace(std::string& page, const std::string& from, const std::string& to)
    {
        const std::size_t at = page.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        page.replace(at, from.size(), to);
    }

    TempDir m_dir;
};

TEST_F(PageTitlesTest, Windows1251WithReferencesAndEntities)
{
    struct Case {
        const char* name;
        const char* utf8;
        CString page;
    };
    // The references are decimal code points: 日 is U+65E5, which is 26085, and U+1F600 gives the
    // single reference 128512, not one for each half of a surrogate pair. A double quote stays as
    // it is in link text. The literal with \xFF is split because the b after it would be read as
    // another hex digit.
    const Case cases[] = {
        {"Cyrillic and the euro sign have Windows-1251 bytes", "Ёж и €", "Ёж и €"_w1251},
        {"what has none becomes a numeric reference", "日本 \U0001F600", "&#26085;&#26412; &#128512;"},
        {"markup characters become entities", "A<B> & \"C\"", "A&lt;B&gt; &amp; \"C\""},
        {"a decomposed letter is composed first", "и\u0306", "й"_w1251},
        {"a malformed byte becomes U+FFFD's reference", "a\xFF" "b", "a&#65533;b"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(issue::PageFormOfTitle(c.utf8), c.page);
    }
}

TEST_F(PageTitlesTest, GivesUncorrectedEntriesTheirTitleAndLeavesCorrectedOnes)
{
    const CString kSport = "Новости спорта"_w1251;
    const CString kMine = "Мой заголовок"_w1251;
    // a.htm.bak is there because its name begins with a.htm: a search for the bare name would
    // change it as well.
    std::string page = Page({"a.htm", "a.htm.bak", "b.htm", "c.htm", "d.htm"});
    Replace(page, PageEntry("b.htm", "b.htm"), PageEntry("b.htm", kMine.view()));
    // A second entry for d.htm, with a tag inside its line.
    Replace(page, PageEntry("d.htm", "d.htm"), PageEntry("d.htm", "d.htm") + "<li><b><a href=\"d.htm\">d.htm</a></b></li>\n");
    WriteBytes(m_dir / "index.htm", page);

    // The titles are already in page form, so "D &amp; E" goes into the page as it stands and is
    // not escaped again.
    const std::vector<issue::ArticleTitleEntry> titles = {
        {"a.htm", kSport},
        {"b.htm", "Другое"_w1251},
        {"c.htm", ""},  // no title of its own: never emptied
        {"d.htm", "D &amp; E"},
    };
    struct Case {
        const char* name;
        bool bForce;
        // One name for each changed entry, in the page's order, so d.htm with its two entries
        // stands twice.
        std::vector<std::string> changed;  // names
    };
    const Case cases[] = {
        {"uncorrected entries only", false, {"a.htm", "d.htm", "d.htm"}},
        {"forced: the corrected one too", true, {"a.htm", "b.htm", "d.htm", "d.htm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has written its titles into the page, so each case starts again from the
        // uncorrected one.
        WriteBytes(m_dir / "index.htm", page);

        // With the last flag false the changes are only worked out: they are listed, but the
        // status is Unchanged and the file keeps its bytes.
        const issue::ApplyTitlesResult dry = issue::ApplyTitles(m_dir.Program("index.htm"), titles, c.bForce, false);
        EXPECT_EQ(dry.status, issue::ApplyTitlesStatus::Unchanged);
        EXPECT_EQ(ReadBytes(m_dir / "index.htm"), page);

        const issue::ApplyTitlesResult result = issue::ApplyTitles(m_dir.Program("index.htm"), titles, c.bForce, true);
        ASSERT_EQ(result.status, issue::ApplyTitlesStatus::Written);
        std::vector<std::string> changed;
        for (const issue::TitleChange& change : result.changes)
            changed.push_back(change.strName.str());
        EXPECT_EQ(changed, c.changed);
        ASSERT_EQ(dry.changes.size(), result.changes.size());

        std::string expected = page;
        Replace(expected, PageEntry("a.htm", "a.htm"), PageEntry("a.htm", kSport.view()));
        Replace(expected, PageEntry("d.htm", "d.htm"), PageEntry("d.htm", "D &amp; E"));
        Replace(expected, "<b><a href=\"d.htm\">d.htm</a>", "<b><a href=\"d.htm\">D &amp; E</a>");
        if (c.bForce) {
            Replace(expected, PageEntry("b.htm", kMine.view()), PageEntry("b.htm", "Другое"_w1251.view()));
            // Only the forced run has b.htm as its second change; without force, index 1 is the
            // first d.htm.
            EXPECT_EQ(result.changes[1].strOld, kMine);
        }
        // The key is closed by its double quote: a.htm.bak keeps its text.
        EXPECT_EQ(ReadBytes(m_dir / "index.htm"), expected);
        EXPECT_EQ(result.changes[0].strOld, "a.htm");
        EXPECT_EQ(result.changes[0].strNew, kSport);
    }

    // Once applied, there is nothing left to do, and the page is not written again.
    const std::string applied = ReadBytes(m_dir / "index.htm");
    // The page now comes from the forced case, so even with force every text already equals its
    // title.
    const issue::ApplyTitlesResult again = issue::ApplyTitles(m_dir.Program("index.htm"), titles, true, true);
    EXPECT_EQ(again.status, issue::ApplyTitlesStatus::Unchanged);
    EXPECT_TRUE(again.changes.empty());
    EXPECT_EQ(ReadBytes(m_dir / "index.htm"), applied);
}

TEST_F(PageTitlesTest, APageWithCrLfIsRewrittenWithLfOnlyWhenSomethingChanges)
{
    const std::string crlf = "<ul>\r\n<li><a href=\"a.htm\">a.htm</a></li>\r\n</ul>\r\n";
    WriteBytes(m_dir / "index.htm", crlf);
    // The page has no entry for b.htm, so nothing changes and the CR LF endings stay. A single
    // change below writes the whole page anew, with LF throughout.
    const std::vector<issue::ArticleTitleEntry> none = {{"b.htm", "B"}};
    EXPECT_EQ(issue::ApplyTitles(m_dir.Program("index.htm"), none, false, true).status,
              issue::ApplyTitlesStatus::Unchanged);
    EXPECT_EQ(ReadBytes(m_dir / "index.htm"), crlf);

    const std::vector<issue::ArticleTitleEntry> titles = {{"a.htm", "A"}};
    EXPECT_EQ(issue::ApplyTitles(m_dir.Program("index.htm"), titles, false, true).status,
              issue::ApplyTitlesStatus::Written);
    EXPECT_EQ(ReadBytes(m_dir / "index.htm"), "<ul>\n<li><a href=\"a.htm\">A</a></li>\n</ul>\n");
}

// An entry is found by the href the page writer wrote (a letter written decomposed on disk
// has its mark as a reference there), and its link text is still the name, composed.
TEST_F(PageTitlesTest, FindsTheEntryByItsHref)
{
    const CString kName = "й.htm"_w1251;
    // 774 is U+0306, the breve as a character of its own. It has no byte in Windows-1251 and so
    // stands as a reference, while the composed й of kName is one byte.
    const CString kHref = "и&#774;.htm"_w1251;
    WriteBytes(m_dir / "и\u0306.htm", "x");
    WriteBytes(m_dir / "index.htm", "<ul>\n<li><a href=\"" + kHref.str() + "\">" + kName.str() + "</a></li>\n</ul>\n");
    const std::vector<issue::ArticleTitleEntry> titles = {{kName, "Краткий"_w1251}};
    const issue::ApplyTitlesResult result = issue::ApplyTitles(m_dir.Program("index.htm"), titles, false, true);
    EXPECT_EQ(result.status, issue::ApplyTitlesStatus::Written);
    EXPECT_EQ(ReadBytes(m_dir / "index.htm"),
              "<ul>\n<li><a href=\"" + kHref.str() + "\">" + std::string("Краткий"_w1251.view()) + "</a></li>\n</ul>\n");
}

// Untitled is the name as the page writer writes it, as it wrote it before "&" became &amp;,
// and as it is: each gets the title; a title typed by hand does not.
TEST_F(PageTitlesTest, AnEntryIsUntitledWhileItsTextIsTheNameInAnyOfItsForms)
{
    // %26 is & and %3C is <, so all four hrefs lead to R&D<.htm. The first three texts are forms
    // of that name; "R and D" is none, and counts as corrected.
    WriteBytes(m_dir / "index.htm", "<ul>\n"
                                    "<li><a href=\"R%26D%3C.htm\">R&amp;D&lt;.htm</a></li>\n"
                                    "<li><a href=\"R%26D%3C.htm\">R&D&lt;.htm</a></li>\n"
                                    "<li><a href=\"R&D<.htm\">R&D<.htm</a></li>\n"
                                    "<li><a href=\"R&D<.htm\">R and D</a></li>\n"
                                    "</ul>\n");
    const std::vector<issue::ArticleTitleEntry> titles = {{"R&D<.htm", "T"}};
    const issue::ApplyTitlesResult result = issue::ApplyTitles(m_dir.Program("index.htm"), titles, false, true);
    EXPECT_EQ(result.status, issue::ApplyTitlesStatus::Written);
    // Force is off, so the fourth entry is left alone although it has the same article as the
    // others.
    EXPECT_EQ(result.changes.size(), 3u);
    EXPECT_EQ(ReadBytes(m_dir / "index.htm"), "<ul>\n"
                                              "<li><a href=\"R%26D%3C.htm\">T</a></li>\n"
                                              "<li><a href=\"R%26D%3C.htm\">T</a></li>\n"
                                              "<li><a href=\"R&D<.htm\">T</a></li>\n"
                                              "<li><a href=\"R&D<.htm\">R and D</a></li>\n"
                                              "</ul>\n");
}

TEST_F(PageTitlesTest, AMissingPageIsAFailureAndIsNotCreated)
{
    const std::vector<issue::ArticleTitleEntry> titles = {{"a.htm", "A"}};
    const issue::ApplyTitlesResult result = issue::ApplyTitles(m_dir.Program("index.htm"), titles, false, true);
    // A page that cannot be read has a status apart from Unchanged, and the failure carries the
    // path and the system's reason.
    EXPECT_EQ(result.status, issue::ApplyTitlesStatus::ReadFailed);
    EXPECT_EQ(AfxFormatMessage(result.failure, AfxLanguage::English).str(),
              "Cannot read \"" + (m_dir / "index.htm").string() + "\": No such file or directory.");
    // Even with writing asked for, no page is made just to hold titles.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "index.htm"));
}

}  // namespace
