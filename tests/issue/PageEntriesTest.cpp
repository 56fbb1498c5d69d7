// SPDX-License-Identifier: MIT
#include "issue/PageEntries.h"

#include <optional>
#include <string>
#include <vector>

#include "framework/CodePage.h"
#include "issue/ContentsPage.h"
#include "tests/issue/IssueTestSupport.h"

namespace {

// Checks how the links of a contents page are read and changed. ReadLinks finds the anchors and
// gives their link texts as byte ranges of the page, EntryKeys turns an href into the index of an
// article in the list of names, ReplaceSpans rewrites byte ranges, and ReadEntryPage does the
// reading from a file. LinksOf brings the reader's result into plain Link values, so that a table
// row needs only a text and the links expected from it. The page's bytes are Windows-1251, so
// Cyrillic test text passes through W first, which takes only text that converts.
std::string W(const char* utf8)
{
    return std::string(codepage::FromUtf8(utf8)->view());
}

// What the reader gives for one anchor with an href.
struct Link {
    // The value as it stands in the page, with its references and percent codes not decoded:
    // "R&amp;D.htm" stays so even when it leads to the article R&D.htm.
    std::string href;
    std::optional<std::string> text;  // none: the anchor is no entry
    // The index in the names given to EntryKeys; none when the href leads to no article. It does
    // not depend on text: an anchor can name an article and still be no entry.
    std::optional<std::size_t> article;

    bool operator==(const Link&) const = default;
};

// GoogleTest finds this overload through the type's namespace and uses it in failure messages,
// where it would otherwise show raw bytes.
void PrintTo(const Link& link, std::ostream* os)
{
    *os << "{href \"" << link.href << "\", text " << (link.text ? "\"" + *link.text + "\"" : "none") << ", article "
        << (link.article ? std::to_string(*link.article) : "none") << "}";
}

std::vector<Link> LinksOf(const std::string& text, const issue::EntryKeys& keys)
{
    std::vector<Link> links;
    // ReadLinks returns only positions, and LinkText cuts the text out of page.text, so both have
    // to come from the same string.
    issue::EntryPage page;
    page.text = text;
    page.links = issue::ReadLinks(text, keys);
    for (const issue::PageLink& link : page.links) {
        links.push_back({link.strHref.str(),
                         link.text ? std::optional<std::string>(page.LinkText(link).str()) : std::nullopt,
                         link.article});
        // The range is half open, from nBegin up to but not including nEnd. Cutting it out by hand
        // must give what LinkText gave.
        if (link.text) {
            EXPECT_EQ(text.substr(link.text->nBegin, link.text->nEnd - link.text->nBegin), *links.back().text);
        }
    }
    return links;
}

// Rules 1 to 3, one row a way an editor or a tool writes a link.
TEST(PageEntriesTest, ReadLinksReadsAnchorsAsHtmlDoes)
{
    // The order sets the article numbers in the rows: a.htm is 0, b.htm 1, "Issue #5.htm" 2 and
    // R&D.htm 3. index.htm is in the list as well, but a link to it is expected to have no
    // article.
    const std::vector<CString> names = {"a.htm", "b.htm", "Issue #5.htm", "R&D.htm", "index.htm"};
    const issue::EntryKeys keys("/issue", names);
    const std::string kBold = W("<b>Жирный</b>");
    struct Row {
        const char* name;
        std::string text;
        std::vector<Link> links;
    };
    // Where the next anchor comes before any </a, the text stops at the first < on the same line:
    // "A <i>x</i> <a" gives "A ". With no < before the line break there is no text, but the link
    // is still reported. In href="a.htm>A</a> the quote reaches a < before it closes, so the tag
    // ends at the first > and the href is a.htm.
    const Row rows[] = {
        {"the page writer's entry", "<li><a href=\"a.htm\">a.htm</a></li>\n", {{"a.htm", "a.htm", 0}}},
        {"letters in capitals", "<LI><A HREF=\"a.htm\">T</A></LI>\n", {{"a.htm", "T", 0}}},
        {"a start tag over three lines", "<a\nhref=\"a.htm\"\n>T</a>\n", {{"a.htm", "T", 0}}},
        {"single quotes, white space round =", "<a class=x href = 'a.htm'>T</a>\n", {{"a.htm", "T", 0}}},
        {"a bare value", "<a href=a.htm>T</a>\n", {{"a.htm", "T", 0}}},
        {"a bare value before another attribute", "<a href=a.htm target=main>T</a>\n", {{"a.htm", "T", 0}}},
        {"the first of two hrefs counts", "<a href=\"b.htm\" href=\"a.htm\">T</a>\n", {{"b.htm", "T", 1}}},
        {"an href without a value is empty", "<a href>T</a>\n", {{"", "T", std::nullopt}}},
        {"no white space after <a: no anchor", "<a>T</a><abbr href=\"a.htm\">T</abbr>\n", {}},
        {"an anchor without an href is no link", "<a name=\"top\">T</a>\n", {}},
        {"markup in the link text", "<li><a href=\"a.htm\">" + kBold + "</a></li>\n", {{"a.htm", kBold, 0}}},
        {"a link text over two lines", "<a href=\"a.htm\">A\nB</a>\n", {{"a.htm", "A\nB", 0}}},
        {"two links on a line, each its own text", "<li><a href=\"a.htm\">A</a> <a href=\"b.htm\">B</a></li>\n",
         {{"a.htm", "A", 0}, {"b.htm", "B", 1}}},
        {"</abbr> does not end the link text", "<a href=\"a.htm\">x</abbr>y</a>\n", {{"a.htm", "x</abbr>y", 0}}},
        {"</a > and </a/> end it", "<a href=\"a.htm\">x</a ><a href=\"b.htm\">y</A/>\n",
         {{"a.htm", "x", 0}, {"b.htm", "y", 1}}},
        {"no </a before the next anchor: the text up to the line's next <",
         "<a href=\"a.htm\">A <i>x</i> <a href=\"b.htm\">B</a>\n", {{"a.htm", "A ", 0}, {"b.htm", "B", 1}}},
        {"the same, none on its line: no entry", "<a href=\"a.htm\">A\n<a href=\"b.htm\">B</a>\n",
         {{"a.htm", std::nullopt, 0}, {"b.htm", "B", 1}}},
        {"an anchor without an href is a next anchor too", "<a href=\"a.htm\">A<a name=\"n\">N</a>\n",
         {{"a.htm", "A", 0}}},
        {"no </a at all: the line rule", "<a href=\"a.htm\">A</li>\n", {{"a.htm", "A", 0}}},
        {"no </a and no < on the line: no entry", "<a href=\"a.htm\">A\n", {{"a.htm", std::nullopt, 0}}},
        {"an empty link text", "<a href=\"a.htm\"></a>\n", {{"a.htm", "", 0}}},
        {"an anchor in a comment is none", "<!-- <a href=\"a.htm\">old</a> --><a href=\"b.htm\">B</a>\n",
         {{"b.htm", "B", 1}}},
        {"a comment over lines", "<!--\n<a href=\"a.htm\">old</a>\n-->\n", {}},
        {"<!--> is a whole comment", "<!--><a href=\"a.htm\">A</a>\n", {{"a.htm", "A", 0}}},
        {"a comment that is not closed runs to the end", "<!-- <a href=\"a.htm\">A</a>\n", {}},
        {"an anchor in another tag's attribute is none", "<img alt=\"<a href=a.htm>\"><a href=\"b.htm\">B</a>\n",
         {{"b.htm", "B", 1}}},
        {"a > in a quoted value does not end the tag",
         "<a title=\"x > y\" href=\"a.htm\">A</a><a href='b.htm' title='>'>B</a>\n",
         {{"a.htm", "A", 0}, {"b.htm", "B", 1}}},
        {"nor in another tag's", "<a href=\"a.htm\"><img alt=\"1 > 0\">A</a>\n",
         {{"a.htm", "<img alt=\"1 > 0\">A", 0}}},
        {"a quote that meets a < before it closes: the tag ends at its first >",
         "<a href=\"a.htm>A</a>\n<a href=\"b.htm\">B</a>\n", {{"a.htm", "A", 0}, {"b.htm", "B", 1}}},
        {"an </a in a comment does not end the link text", "<a href=\"a.htm\">A<!-- </a> --></a>\n",
         {{"a.htm", "A<!-- </a> -->", 0}}},
        {"a start tag that never ends is none", "<a href=\"a.htm\"\n", {}},
        {"the href written before the safe form", "<a href=\"Issue #5.htm\">V</a><a href=\"R&D.htm\">R</a>\n",
         {{"Issue #5.htm", "V", 2}, {"R&D.htm", "R", 3}}},
        {"the safe form", "<a href=\"Issue %235.htm\">V</a><a href=\"R%26D.htm\">R</a>\n",
         {{"Issue %235.htm", "V", 2}, {"R%26D.htm", "R", 3}}},
        {"character references that a browser decodes to the name, as an HTML editor writes an &",
         "<a href=\"R&amp;D.htm\">R</a><a href=\"Issue &#35;5.htm\">V</a><a href=\"a&period;htm\">A</a>\n",
         {{"R&amp;D.htm", "R", 3}, {"Issue &#35;5.htm", "V", 2}, {"a&period;htm", "A", 0}}},
        {"but not to another name", "<a href=\"a.htm&amp;\">1</a><a href=\"a.htm&#35;top\">2</a>\n",
         {{"a.htm&amp;", "1", std::nullopt}, {"a.htm&#35;top", "2", std::nullopt}}},
        {"a fragment, a folder, another spelling, the page itself: no article",
         "<a href=\"a.htm#top\">1</a><a href=\"./a.htm\">2</a><a href=\"A.htm\">3</a><a href=\"index.htm\">4</a>\n",
         {{"a.htm#top", "1", std::nullopt}, {"./a.htm", "2", std::nullopt}, {"A.htm", "3", std::nullopt},
          {"index.htm", "4", std::nullopt}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LinksOf(row.text, keys), row.links);
    }
}

// A page of 20,000 anchors none of which is closed reads in one pass: each search for "</a"
// starts where the last one ended.
TEST(PageEntriesTest, AnchorsWithoutEndTagsAreReadInOnePass)
{
    // Each anchor takes 18 bytes, 360,000 in all, and the only </a> stands at the very end. A
    // search for it that began anew at each anchor would go over some 3.6 billion bytes.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "<a href=\"a.htm\">A\n";
    text += "</a>\n";
    const std::vector<CString> names = {"a.htm"};
    const std::vector<issue::PageLink> links = issue::ReadLinks(text, issue::EntryKeys("/issue", names));
    // An anchor without a link text still counts as a link, so all 20,000 come back.
    ASSERT_EQ(links.size(), 20000u);
    EXPECT_FALSE(links[0].text.has_value());
    // Only the last anchor reaches the </a> with no other anchor between, so it alone has a text,
    // and that text runs over the line break.
    ASSERT_TRUE(links.back().text.has_value());
    EXPECT_EQ(links.back().text->nEnd - links.back().text->nBegin, 2u) << "A and its line break";
}

// An href that is the raw name of one article and the safe form of another belongs to the
// other: what the page writer writes now wins.
TEST(PageEntriesTest, OfTwoArticlesWithOneHrefTheFormWrittenNowWinsThenTheScansOrder)
{
    const std::vector<CString> names = {"a%22b.htm", "a\"b.htm", "c.htm", "c.htm"};
    const issue::EntryKeys keys("/issue", names);
    struct Row {
        const char* name;
        const char* href;
        std::optional<std::size_t> article;
    };
    // %22 is the percent code of the double quote and %25 that of the percent sign. So the href
    // a%22b.htm is the raw name of article 0 and the safe form of article 1, and 1 wins; article 0
    // is reached by a%2522b.htm.
    const Row rows[] = {
        {"the safe form of a\"b.htm, the raw name of a%22b.htm", "a%22b.htm", 1},
        {"the safe form of a%22b.htm", "a%2522b.htm", 0},
        {"the raw name of a\"b.htm", "a\"b.htm", 1},
        {"two equal names: the first", "c.htm", 2},
        {"no article", "d.htm", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keys.ArticleOf(row.href), row.article);
    }
}

TEST(PageEntriesTest, ReplaceSpansReplacesEachSpanAndNothingElse)
{
    const std::string text = "<a href=x>one</a><a href=y></a><a href=z>three</a>\n";
    // The offsets count in the original text, although the first replacement makes the result two
    // bytes shorter. "one" is bytes 10 to 13 and "three" 41 to 46. The empty range at 27 inserts,
    // and the empty replacement at the end deletes.
    const std::vector<issue::SpanReplacement> replacements = {
        {{10, 13}, "1"}, {{27, 27}, "2"}, {{41, 46}, ""}};
    EXPECT_EQ(issue::ReplaceSpans(text, replacements), "<a href=x>1</a><a href=y>2</a><a href=z></a>\n");
    EXPECT_EQ(issue::ReplaceSpans(text, {}), text);
}

TEST(PageEntriesTest, ReadEntryPageTakesTheLinesEachEndedByOneLf)
{
    TempDir dir;
    // CR LF endings, a link text over two lines, an empty line and a last line without an end:
    // five lines once read.
    WriteBytes(dir / "index.htm", "<ul>\r\n<a href=\"a.htm\">A\r\nB</a>\r\n\r\n</ul>");
    const std::vector<CString> names = {"a.htm"};
    const issue::EntryPageRead read = issue::ReadEntryPage(dir.Program("index.htm"), issue::EntryKeys(dir.Program(), names));
    ASSERT_TRUE(read.bRead);
    // Each CR LF has become LF and the last line has gained one, so offsets into this text are not
    // offsets into the file.
    EXPECT_EQ(read.page.text, "<ul>\n<a href=\"a.htm\">A\nB</a>\n\n</ul>\n");
    EXPECT_EQ(read.page.nLines, 5u);
    EXPECT_EQ(read.page.LastText(0), CString("A\nB"));

    // A page that does not exist is told by the flags of the result, not by an exception.
    const issue::EntryPageRead missing =
        issue::ReadEntryPage(dir.Program("none.htm"), issue::EntryKeys(dir.Program(), names));
    EXPECT_FALSE(missing.bRead);
    EXPECT_TRUE(missing.bMissing);
}

}  // namespace
