// SPDX-License-Identifier: MIT
#include "issue/ArticleTitle.h"

#include <iterator>
#include <random>
#include <string>

#include "framework/CodePage.h"
#include "tests/issue/IssueTestSupport.h"

namespace {

// Articles in Windows-1251 (written here in UTF-8 and converted), and the title each gives.
// Every row is also parsed whole, so the short way (a parse of the beginning) must agree
// with the whole parse in every case, the tricky ones included.
TEST(ArticleTitle, TitleElseFirstHeadingElseNone)
{
    struct Case {
        const char* name;
        const char* article;  // UTF-8, every character with a Windows-1251 form
        const char* title;    // UTF-8
    };
    const Case cases[] = {
        {"a title", "<html><head><title>От редакции</title></head><body><h1>Другое</h1></body></html>",
         "От редакции"},
        {"only a heading", "<html><body><p>Вступление</p><h2>Глина помнит руки</h2></body></html>",
         "Глина помнит руки"},
        {"the first of h1, h2, h3 in the article's order", "<h3>Третий</h3><h1>Первый</h1>", "Третий"},
        {"h4 is no heading here", "<h4>Мелкий</h4><p>текст</p>", ""},
        {"neither", "<html><body><p>Только текст</p></body></html>", ""},
        {"an empty file", "", ""},
        {"entities, line breaks and runs of white space",
         "<title>\r\n  Вести\t&laquo;Берега&raquo;\r\n &amp;&nbsp;ярмарка &#8470;&#x35; &hellip;  </title>",
         "Вести «Берега» &\u00A0ярмарка №5 …"},
        {"entities that only HTML5 names, and a reference without its semicolon",
         "<title>&check; &notin; &amp &copy</title>", "✓ ∉ & ©"},
        {"characters outside Windows-1251 by reference", "<title>&#26085;&#26412; &euro; &#x1F600;</title>",
         "日本 € \U0001F600"},
        {"tags split over lines", "<html><head><title\n>Письма\nчитателей</title\n></head></html>",
         "Письма читателей"},
        {"tags in capitals", "<HTML><HEAD><TITLE>Крупно</TITLE></HEAD></HTML>", "Крупно"},
        {"an empty title gives way to the heading", "<title> \n </title><body><h1>Заголовок</h1>", "Заголовок"},
        {"an empty heading gives way to the next", "<h1> </h1><h2><img src=x></h2><h3>Третий</h3>", "Третий"},
        {"markup in the heading; a line break is a space",
         "<h1><a name=top></a>Огни<br>северных <b>мысов</b><script>var x='не то';</script></h1>",
         "Огни северных мысов"},
        {"a title after the heading still comes first", "<body><h1>Заголовок</h1><title>Название</title>",
         "Название"},
        {"a heading in a comment is no heading", "<!-- <h1>Не то</h1> --><p>Текст</p>", ""},
        {"a heading at the very end", "<p>Текст</p><h3>В конце</h3>", "В конце"},
        {"a title in a comment is no title", "<!-- <title>Не то</title> --><title>То</title>", "То"},
        {"a title in a script is no title",
         "<script>document.write('<title>Не то</title>')</script><title>То</title>", "То"},
        {"an SVG title is no title", "<body><svg><title>Рисунок</title></svg><h1>Текст</h1>", "Текст"},
        {"a title in a template is no title", "<template><title>Шаблон</title></template><h2>Текст</h2>",
         "Текст"},
        {"a later title foster-parented before its table comes first",
         "<table><tr><td><title>Ячейка</title></td></tr><title>Перед таблицей</title></table>", "Перед таблицей"},
        {"a later heading foster-parented before its table comes first",
         "<table><tr><td><h1>Ячейка</h1></td></tr><h1>Перед таблицей</h1></table>", "Перед таблицей"},
        {"a title without its end tag", "<html><head><title>Без конца", "Без конца"},
        {"an end tag of another heading closes the heading", "<h1>Первый</h2><h1>Второй</h1>", "Первый"},
        {"a <title> in the rest after an empty one does not count",
         "<head><title></title></head><body><h1>Заголовок</h1><p>&lt;title&gt; <title>Поздно</title>",
         "Заголовок"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CString> bytes = codepage::FromUtf8(c.article);
        ASSERT_TRUE(bytes.has_value());
        for (const bool bWholeOnly : {false, true}) {
            SCOPED_TRACE(bWholeOnly ? "parsed whole" : "parsed as far as needed");
            const issue::TitleLookup found = issue::FindArticleTitle(bytes->view(), bWholeOnly);
            EXPECT_TRUE(found.bParsed);
            EXPECT_EQ(found.strTitle, c.title);
        }
        // The tags alone (what an article beyond the parse's bounds gets) give the same,
        // but where the tree moves a title or heading before its table.
        if (std::string_view(c.name).find("foster-parented") == std::string_view::npos) {
            SCOPED_TRACE("by the tags alone");
            const issue::TitleLookup found = issue::FindArticleTitleByTags(bytes->view());
            EXPECT_TRUE(found.bParsed);
            EXPECT_EQ(found.strTitle, c.title);
        }
    }
}

// Articles strung together from pieces of markup that move content around (tables, foreign
// content, templates, comments, scripts, end tags missing or misplaced): the short way must
// give what the whole parse gives, every time.
TEST(ArticleTitle, TheShortWayAgreesWithTheWholeParseOnGeneratedArticles)
{
    const char* const pieces[] = {
        "<title>", "</title>", "<TITLE>", "</title ", ">", "<h1>", "</h1>", "<h2>", "</H2>", "<h3>", "</h3>",
        "<table>", "<tr>", "<td>", "</td>", "</table>", "<b>", "</b>", "<p>", "</p>", "<!--", "-->", "<script>",
        "</script>", "<svg>", "</svg>", "<template>", "</template>", "<head>", "</head>", "<body>", "<br>", "&amp;",
        "&lt;title&gt;", " ", "\n", "x", "y z", "<style>", "</style>", "<textarea>", "</textarea>", "<select>",
        "<a>", "</a>", "<math>", "</math>", "<xmp>", "</xmp>", "<title>T</title>", "<h1>H</h1>", "\"", "<", "</",
        "<frameset>", "<noframes>", "</noframes>", "<li>", "<ul>",
    };
    std::mt19937 random(2026);
    for (int i = 0; i < 5000; ++i) {
        std::string article;
        const unsigned nPieces = 1 + random() % 30;
        for (unsigned k = 0; k < nPieces; ++k)
            article += pieces[random() % std::size(pieces)];
        const issue::TitleLookup shortWay = issue::FindArticleTitle(article);
        const issue::TitleLookup whole = issue::FindArticleTitle(article, true);
        ASSERT_EQ(shortWay.strTitle, whole.strTitle) << article;
        ASSERT_TRUE(shortWay.bParsed && whole.bParsed) << article;
    }
}

// The bytes are the article's Windows-1251 ones, and no byte is read as UTF-8; 0x98, which
// no character takes, control bytes and references to no character are left out, so that no
// title (and no page made from it) holds U+FFFD or a control character.
TEST(ArticleTitle, ReadsTheBytesAsWindows1251AndLeavesOutWhatIsNoCharacter)
{
    struct Case {
        const char* name;
        std::string article;
        const char* title;
    };
    const Case cases[] = {
        {"letters and No.", "<title>\xC0\xE1\xE2 \xB9" "1</title>", "Абв №1"},
        {"0x98 and NUL", std::string("<title>\xC0\x98\xE1 \xB9") + '\0' + "1</title>", "Аб №1"},
        {"control bytes", "<title>\x01\x02Vesti\x1B[31m \x7F\x0B\x08news</title>", "Vesti[31m news"},
        {"a control byte between spaces leaves one space", "<title>a \x01 b</title>", "a b"},
        // (&#x9F; is Ÿ, as a browser reads it; &#x81; stays a control character.)
        {"references to no character or to controls", "<title>&#0;a&#65533;b&#x1;&#x81;c&#127;&#x9F;</title>", "abcŸ"},
        {"in a heading as well", "<h1>\x98\x01\xCF\xF0\xE8\xE2\xE5\xF2</h1>", "Привет"},
        {"nothing but such bytes gives way to the heading", "<title>\x98\x01</title><h2>H</h2>", "H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool bWholeOnly : {false, true}) {
            const issue::TitleLookup found = issue::FindArticleTitle(c.article, bWholeOnly);
            EXPECT_TRUE(found.bParsed);
            EXPECT_EQ(found.strTitle, c.title);
        }
        const issue::TitleLookup byTags = issue::FindArticleTitleByTags(c.article);
        EXPECT_TRUE(byTags.bParsed);
        EXPECT_EQ(byTags.strTitle, c.title);
    }
}

std::string Repeated(std::string_view piece, std::size_t nTimes)
{
    std::string text;
    text.reserve(piece.size() * nTimes);
    for (std::size_t i = 0; i < nTimes; ++i)
        text += piece;
    return text;
}

// Articles that no parse into a tree reads in bounds (the parser overflowed its stack on
// deep ones, took time in the square of the depth and memory many times the bytes): the
// title is found all the same, by the tags, with no crash whatever the depth or size.
TEST(ArticleTitle, DeepAndLargeArticlesGiveTheirTitle)
{
    struct Case {
        const char* name;
        std::string article;
        const char* title;
    };
    const Case cases[] = {
        {"300,000 unknown tags before the heading", Repeated("<x>", 300000) + "<h1>T</h1>", "T"},
        {"262,144 nested spans", "<title>Deep</title>" + Repeated("<span>", 262144) + "x", "Deep"},
        {"262,144 nested spans before the heading", Repeated("<span>", 262144) + "<h2>In spans</h2>",
         "In spans"},
        {"a million nested divs, the title last", Repeated("<div>", 1000000) + "<title>Last</title>", "Last"},
        {"nested tables", Repeated("<table><tr><td>", 100000) + "<h3>Cell</h3>", "Cell"},
        {"20 MB of paragraphs, the heading last",
         Repeated("<p>x</p>", 20u << 17) + "<h1>After <b>the</b><br>text</h1>", "After the text"},
        {"a title in a comment or script among many tags",
         Repeated("<i>", 20000) + "<!-- <title>No</title> --><script><title>No</title></script><title>Yes</title>",
         "Yes"},
        {"an SVG title among many tags", Repeated("<b>", 20000) + "<svg><title>No</title></svg><h1>Yes</h1>",
         "Yes"},
        {"deep, without a title or heading", Repeated("<div>", 300000), ""},
        {"half a megabyte of title text", Repeated("<x>", 20000) + "<title>" + Repeated("x", 1u << 19) + "</title>",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool bWholeOnly : {false, true}) {
            const issue::TitleLookup found = issue::FindArticleTitle(c.article, bWholeOnly);
            EXPECT_TRUE(found.bParsed);
            if (c.title)
                EXPECT_EQ(found.strTitle, c.title);
            else
                EXPECT_EQ(found.strTitle, Repeated("x", 1u << 19));
        }
    }
    // A title's text beyond a megabyte is not read, and says so.
    const std::string tooLong = Repeated("<x>", 20000) + "<title>" + Repeated("x", (1u << 20) + 1) + "</title>";
    const issue::TitleLookup found = issue::FindArticleTitle(tooLong);
    EXPECT_FALSE(found.bParsed);
    EXPECT_TRUE(found.bTooLong);
}

TEST(ArticleTitle, ReadsTheArticleFile)
{
    TempDir dir;
    WriteBytes(dir / "a.htm", "<title>Новости</title>"_w1251.view());
    std::filesystem::create_directory(dir / "folder.htm");

    const issue::ArticleTitleResult found = issue::ReadArticleTitle(dir.Program("a.htm"));
    EXPECT_TRUE(found.bRead);
    EXPECT_EQ(found.strTitle, "Новости");

    for (const char* name : {"missing.htm", "folder.htm"}) {
        SCOPED_TRACE(name);
        const issue::ArticleTitleResult failed = issue::ReadArticleTitle(dir.Program(name));
        EXPECT_FALSE(failed.bRead);
        EXPECT_FALSE(AfxFormatReason(failed.reason, AfxLanguage::English).IsEmpty());
    }
}

}  // namespace
