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

// The bytes are the article's Windows-1251 ones: 0x98, which no letter takes, and a NUL
// byte keep their places, and no byte is read as UTF-8.
TEST(ArticleTitle, ReadsTheBytesAsWindows1251)
{
    const std::string bytes = std::string("<title>\xC0\xE1\xE2 \xB9") + '\0' + "1</title>";
    const issue::TitleLookup found = issue::FindArticleTitle(bytes);
    EXPECT_TRUE(found.bParsed);
    EXPECT_EQ(found.strTitle, "Абв №\uFFFD1");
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
