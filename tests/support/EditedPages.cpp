// SPDX-License-Identifier: MIT
#include "tests/support/EditedPages.h"

#include "framework/CodePage.h"

namespace edited_pages {

namespace {

// Builds the table of hand-edited contents pages that tests run commands on. Each row joins the
// articles on disk, the old page's entries, a command with its arguments, and the entries expected
// afterwards. Everything is written in UTF-8 and stays so in the rows; W1251 is there for turning
// a text into the page's bytes. The helpers add no escaping, so what a row spells out is exactly
// what the page holds. This text is the body given to articles whose content does not matter: it
// has no title element, so any title in the result must come from the old page or the file name.
const std::string kText = "<p>x</p>\n";

// One entry in the form the program writes, line feed included, used for old pages and for results
// alike. Rows about other forms, such as capitals or two links on a line, spell out their markup
// instead.
std::string Li(const std::string& href, const std::string& text)
{
    return "<li><a href=\"" + href + "\">" + text + "</a></li>\n";
}

}  // namespace

// A failed conversion gives an empty string and no error, so a row with a character outside the
// code page shows up only as a page that differs.
std::string W1251(const std::string& utf8)
{
    const std::optional<CString> bytes = codepage::FromUtf8(utf8);
    return bytes ? bytes->str() : std::string();
}

// Builds a fresh list on each call, so a caller may change or move its rows freely. A new row
// takes part as soon as it is added here.
std::vector<Case> Cases()
{
    // Turns a list of names into articles that all have the same body; only the row for
    // TitlesApply needs bodies of its own.
    const auto plain = [](std::initializer_list<const char*> names) {
        std::vector<std::pair<std::string, std::string>> articles;
        for (const char* name : names)
            articles.emplace_back(name, kText);
        return articles;
    };
    // The values follow the order of the fields in Case. The three texts after the command belong
    // to Retitle and are empty for the others. Contents writes its entries anew: "Issue #5.htm"
    // gets the href "Issue %235.htm", as a bare # would start a fragment, and the combining mark
    // U+0306 becomes &#774; because 0x306 is 774. Retitle replaces only the link text, so
    // capitals, old hrefs and other attributes must come back unchanged. KeepOrder leaves b before
    // a and puts the new c last.
    return {
        {"a title in bold is carried over, markup and all", plain({"a.htm"}),
         "<li><a href=\"a.htm\"><b>Жирный</b></a></li>\n", Command::Contents, "", "", "",
         Li("a.htm", "<b>Жирный</b>")},
        {"two links on a line: each article its own text", plain({"a.htm", "b.htm"}),
         "<li><a href=\"a.htm\">Статья А</a> <a href=\"b.htm\">Статья Б</a></li>\n", Command::Contents, "", "", "",
         Li("a.htm", "Статья А") + Li("b.htm", "Статья Б")},
        {"two links on a line, their order kept", plain({"a.htm", "b.htm", "c.htm"}),
         "<li><a href=\"b.htm\">Статья Б</a> <a href=\"a.htm\">Статья А</a></li>\n", Command::KeepOrder, "", "", "",
         Li("b.htm", "Статья Б") + Li("a.htm", "Статья А") + Li("c.htm", "c.htm")},
        {"a link text that names another article in quotes takes nothing of it", plain({"a.htm", "c.htm"}),
         Li("a.htm", "Про А") + Li("c.htm", "см. \"a.htm\""), Command::Contents, "", "", "",
         Li("a.htm", "Про А") + Li("c.htm", "см. \"a.htm\"")},
        {"the same, corrected", plain({"a.htm", "c.htm"}), Li("a.htm", "Про А") + Li("c.htm", "см. \"a.htm\""),
         Command::Retitle, "a.htm", "Об А", "Про А", Li("a.htm", "Об А") + Li("c.htm", "см. \"a.htm\"")},
        {"a title typed with < is carried over whole", plain({"a.htm"}), Li("a.htm", "A<B"), Command::Contents, "", "",
         "", Li("a.htm", "A<B")},
        {"a title typed with < is shown and corrected whole", plain({"a.htm"}), Li("a.htm", "A<B"), Command::Retitle,
         "a.htm", "C", "A<B", Li("a.htm", "C")},
        {"an empty link text gives the name: no invisible link", plain({"a.htm", "b.htm"}),
         Li("a.htm", "") + Li("b.htm", "  "), Command::Contents, "", "", "", Li("a.htm", "a.htm") + Li("b.htm", "b.htm")},
        {"HREF in capitals is an entry", plain({"a.htm"}), "<LI><A HREF=\"a.htm\">Заглавие</A></LI>\n",
         Command::Contents, "", "", "", Li("a.htm", "Заглавие")},
        {"HREF in capitals is corrected in place", plain({"a.htm"}), "<LI><A HREF=\"a.htm\">Заглавие</A></LI>\n",
         Command::Retitle, "a.htm", "Другое", "Заглавие", "<LI><A HREF=\"a.htm\">Другое</A></LI>\n"},
        {"an href written before the safe form is found, the new page has the safe one", plain({"Issue #5.htm"}),
         Li("Issue #5.htm", "Пятый выпуск"), Command::Contents, "", "", "", Li("Issue %235.htm", "Пятый выпуск")},
        {"an href written before the safe form is corrected, the href left as it is", plain({"Issue #5.htm"}),
         Li("Issue #5.htm", "Пятый выпуск"), Command::Retitle, "Issue #5.htm", "Шестой", "Пятый выпуск",
         Li("Issue #5.htm", "Шестой")},
        {"the composed href of a name written decomposed on disk is found", plain({"Мои\u0306.htm"}),
         Li("Мой.htm", "Мой заголовок"), Command::Contents, "", "", "", Li("Мои&#774;.htm", "Мой заголовок")},
        {"names a browser would read as other files get hrefs that reach them",
         plain({"R&amp;D.htm", "cut&copy.htm", "x&lt;y.htm", "a\\b.htm", "colon:.htm"}), "", Command::Contents, "",
         "", "",
         Li("a%5Cb.htm", "a\\b.htm") + Li("colon%3A.htm", "colon:.htm") + Li("cut%26copy.htm", "cut&amp;copy.htm") +
             Li("R%26amp;D.htm", "R&amp;amp;D.htm") + Li("x%26lt;y.htm", "x&amp;lt;y.htm")},
        {"an & written &amp; in the href, as an HTML editor saves the page, is found",
         plain({"R&D.htm", "x&lt;y.htm"}), Li("R&amp;D.htm", "Наука") + Li("x&amp;lt;y.htm", "Меньше"),
         Command::Contents, "", "", "", Li("R%26D.htm", "Наука") + Li("x%26lt;y.htm", "Меньше")},
        {"and corrected, its href left as it is", plain({"x&lt;y.htm"}), Li("x&amp;lt;y.htm", "Меньше"),
         Command::Retitle, "x&lt;y.htm", "Меньше и больше", "Меньше", Li("x&amp;lt;y.htm", "Меньше и больше")},
        {"a title with a line break is corrected again", plain({"a.htm"}), Li("a.htm", "Глина\nпомнит"),
         Command::Retitle, "a.htm", "Глина помнит руки", "Глина\nпомнит", Li("a.htm", "Глина помнит руки")},
        {"a link in a comment is none", plain({"a.htm"}),
         "<!-- <li><a href=\"a.htm\">Старое</a></li> -->\n" + Li("a.htm", "Новое"), Command::Contents, "", "", "",
         Li("a.htm", "Новое")},
        {"a \">\" in a quoted attribute value does not end the anchor", plain({"a.htm", "b.htm"}),
         "<li><a title=\"a > b\" href=\"a.htm\">Заглавие А</a></li>\n"
         "<li><a href=\"b.htm\" title='x>y'>Заглавие Б</a></li>\n",
         Command::Contents, "", "", "", Li("a.htm", "Заглавие А") + Li("b.htm", "Заглавие Б")},
        {"the same, corrected: the attribute stays whole", plain({"b.htm"}),
         "<li><a href=\"b.htm\" title='x>y'>Заглавие Б</a></li>\n", Command::Retitle, "b.htm", "Новое",
         "Заглавие Б", "<li><a href=\"b.htm\" title='x>y'>Новое</a></li>\n"},
        {"an </a> in a comment of the link text does not end it", plain({"a.htm"}),
         Li("a.htm", "Заглавие<!-- </a> старое -->"), Command::Retitle, "a.htm", "Новое",
         "Заглавие<!-- </a> старое -->", Li("a.htm", "Новое")},
        {"two entries of one article: the last one's text, both corrected", plain({"a.htm", "b.htm"}),
         Li("a.htm", "Первое") + Li("b.htm", "b.htm") + Li("a.htm", "Второе"), Command::Retitle, "a.htm", "Третье",
         "Второе", Li("a.htm", "Третье") + Li("b.htm", "b.htm") + Li("a.htm", "Третье")},
        {"the articles' titles go into entries in capitals and on one line",
         {{"a.htm", "<title>Первая</title>"}, {"b.htm", "<title>Вторая</title>"}, {"c.htm", "<title>Третья</title>"}},
         "<LI><A HREF=\"a.htm\">a.htm</A></LI>\n<li><a href=\"b.htm\">b.htm</a> <a href=\"c.htm\">Моя</a></li>\n",
         Command::TitlesApply, "", "", "",
         "<LI><A HREF=\"a.htm\">Первая</A></LI>\n<li><a href=\"b.htm\">Вторая</a> <a href=\"c.htm\">Моя</a></li>\n"},
    };
}

}  // namespace edited_pages
