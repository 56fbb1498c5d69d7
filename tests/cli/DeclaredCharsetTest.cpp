// SPDX-License-Identifier: MIT
// Articles that declare another character set than Windows-1251, through the window's
// document, korvalent-cli text and korvalent-cli titles: each gives its text and title in
// its own characters, or says why it was read as Windows-1251.

#include <gtest/gtest.h>

#include <cerrno>
#include <iconv.h>
#include <string>
#include <string_view>
#include <vector>

#include "document/CKorvalentDoc.h"
#include "framework/CodePage.h"
#include "framework/PrivateDir.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using docsupport::Show;

namespace {

// The UTF-8 text in another set, by the C library's converter: the bytes an editor in that
// set would have saved.
std::string InSet(std::string_view utf8, const char* pszSet)
{
    const iconv_t cd = ::iconv_open(pszSet, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no converter to " << pszSet;
        return {};
    }
    std::string out(utf8.size() * 4 + 16, '\0');
    char* pIn = const_cast<char*>(utf8.data());
    std::size_t nIn = utf8.size();
    char* pOut = out.data();
    std::size_t nOut = out.size();
    if (::iconv(cd, &pIn, &nIn, &pOut, &nOut) == static_cast<std::size_t>(-1))
        ADD_FAILURE() << "the text has no form in " << pszSet;
    ::iconv_close(cd);
    out.resize(out.size() - nOut);
    return out;
}

std::vector<std::string> StoreInUtf8(const CKorvalentDoc& doc)
{
    std::vector<std::string> lines;
    for (int i = 0; i < doc.m_nLines; ++i)
        lines.push_back(codepage::ToUtf8(doc.m_pLines[i]));
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

struct ArticleCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // the line store in UTF-8
    std::vector<std::string> cut;    // the lines that text prints, where the 60-column cut changes them
    std::string title;               // what titles gives
    // What the reader is told, with PATH for the article's path: the English line of
    // korvalent-cli; empty: nothing, and exit status 0.
    std::string notice;
    bool bProblem;  // the set could not be read: a message box in the window, exit status 1
};

// The table of the issue: one article of each kind. The sentence of the long row is cut at
// the last space before the 60th character, counted in characters, not in UTF-8's bytes.
TEST(DeclaredCharsetTest, EachArticleReadsInItsOwnSetThroughTheDocumentTextAndTitles)
{
    const std::string longLine =
        "Мастерская открыта каждый день, кроме понедельника, с десяти утра и до позднего вечера.";
    const std::vector<ArticleCase> cases = {
        {"UTF-8 declared with <meta charset>",
         "<html><head><meta charset=\"utf-8\"><title>Глина помнит руки</title></head>\n"
         "<body><p>Мастер — о глине, € и 日本.</p></body></html>\n",
         {"Глина помнит руки", "Мастер — о глине, € и &#26085;&#26412;."},
         {},
         "Глина помнит руки",
         "\"PATH\" is in UTF-8, as it declares (\"utf-8\"): converted to Windows-1251.",
         false},
        {"UTF-8 with a byte order mark only", "\xEF\xBB\xBF<title>Письма</title>\n<p>Ёлка и ёж</p>\n",
         {"Письма", "Ёлка и ёж"}, {}, "Письма",
         "\"PATH\" is in UTF-8, as its byte order mark says: converted to Windows-1251.", false},
        {"KOI8-R declared with http-equiv",
         InSet("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">\n"
               "<title>Заголовок</title>\n<p>Рамка ═ и текст</p>\n",
               "KOI8-R"),
         {"Заголовок", "Рамка &#9552; и текст"}, {}, "Заголовок",
         "\"PATH\" is in KOI8-R, as it declares (\"koi8-r\"): converted to Windows-1251.", false},
        {"ISO-8859-5", InSet("<META CHARSET=ISO-8859-5>\n<h1>Мир</h1>\n<p>Номер № 5</p>\n", "ISO-8859-5"),
         {"Мир", "Номер № 5"}, {}, "Мир",
         "\"PATH\" is in ISO-8859-5, as it declares (\"iso-8859-5\"): converted to Windows-1251.", false},
        {"an unknown label", "<meta charset=\"x-no-such-set\">\n<title>" + codepage::FromUtf8("Статья")->str()
                                 + "</title>\n",
         {"Статья"}, {}, "Статья",
         "\"PATH\" declares the character set \"x-no-such-set\", which is not known here: it is read as "
         "Windows-1251.",
         true},
        {"invalid bytes in UTF-8", "<meta charset=\"utf-8\">\n<title>Ошибка</title>\n<p>байт \xFF</p>\n",
         {"РћС€РёР±РєР°", "Р±Р°Р№С‚ я"}, {}, "РћС€РёР±РєР°",
         "\"PATH\" is not valid UTF-8 (the first bad byte is at offset 63): it is read as Windows-1251.", true},
        {"UTF-16LE with a byte order mark",
         "\xFF\xFE" + InSet("<title>Юникод</title>\r\n<p>Текст 😀</p>\r\n", "UTF-16LE"),
         {"Юникод", "Текст &#128512;"}, {}, "Юникод",
         "\"PATH\" is in UTF-16LE, as its byte order mark says: converted to Windows-1251.", false},
        {"UTF-16BE with a byte order mark", "\xFE\xFF" + InSet("<h2>Юг</h2>\n", "UTF-16BE"), {"Юг"}, {}, "Юг",
         "\"PATH\" is in UTF-16BE, as its byte order mark says: converted to Windows-1251.", false},
        {"undeclared UTF-8 bytes are Windows-1251", "<title>Статья</title>\n<p>Текст</p>\n",
         {"РЎС‚Р°С‚СЊСЏ", "РўРµРєСЃС‚"}, {}, "РЎС‚Р°С‚СЊСЏ", "", false},
        {"a long UTF-8 line is cut at characters", "<meta charset=utf8>\n<p>" + longLine + "</p>\n",
         {longLine},
         {"Мастерская открыта каждый день, кроме понедельника, с десяти", "утра и до позднего вечера."},
         "",
         "\"PATH\" is in UTF-8, as it declares (\"utf8\"): converted to Windows-1251.", false},
    };
    ASSERT_FALSE(AfxGetPrivateDir().IsEmpty());
    for (const ArticleCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Write("a.htm", c.bytes).string();
        const auto withPath = [&path](std::string text) {
            if (const std::size_t at = text.find("PATH"); at != std::string::npos)
                text.replace(at, 4, path);
            return text;
        };

        // The window's document: the store, and a message box for a set it could not read.
        {
            docsupport::MessageRecorder recorder;
            docsupport::RemoveTempFile();
            CKorvalentDoc doc;
            doc.OnNewDocument();
            ASSERT_EQ(AfxOpenDocumentFile(doc, ProgramPath(path)), OpenOutcome::Opened);
            EXPECT_EQ(StoreInUtf8(doc), c.lines);
            docsupport::RemoveTempFile();
            ASSERT_EQ(recorder.messages.size(), c.bProblem ? 1U : 0U);
            if (c.bProblem) {
                const std::string text = codepage::ToUtf8(recorder.messages[0].text);
                EXPECT_NE(text.find(path), std::string::npos) << text;
                EXPECT_NE(text.find("Windows-1251"), std::string::npos) << text;
            }
        }

        // korvalent-cli text: the same lines; the notice or the message on standard error.
        const std::string expectedErr = c.notice.empty() ? "" : "korvalent-cli: " + withPath(c.notice) + "\n";
        const ProgramRun text = RunProgram(KORVALENT_CLI, {"text", path}, dir.path());
        EXPECT_EQ(text.out, Joined(c.cut.empty() ? c.lines : c.cut));
        EXPECT_EQ(text.err, expectedErr);
        EXPECT_EQ(text.status, c.bProblem ? 1 : 0);

        // korvalent-cli titles: the title in its own characters.
        const ProgramRun titles = RunProgram(KORVALENT_CLI, {"titles", dir.path().string()});
        EXPECT_EQ(titles.out, "a.htm\t" + c.title + "\n");
        EXPECT_EQ(titles.err, c.bProblem ? expectedErr : "");
        EXPECT_EQ(titles.status, c.bProblem ? 1 : 0);
    }
}

// --quiet leaves out the notice of a conversion, not the message of a set that could not be
// read; --charset reads the article in the set chosen, whatever it declares.
TEST(DeclaredCharsetTest, TextTakesQuietAndAChosenSet)
{
    TempDir dir;
    const std::string utf8 = dir.Write("utf8.htm", "<meta charset=\"utf-8\">\n<p>Текст</p>\n").string();
    const std::string koi8 = dir.Write("koi8.htm", InSet("<p>Старый текст</p>\n", "KOI8-R")).string();
    const std::string wrong = dir.Write("wrong.htm", "<meta charset=\"windows-1251\">\n<p>Текст</p>\n").string();
    const std::string marked = dir.Write("marked.htm", "\xEF\xBB\xBF<p>Текст</p>\n").string();
    const std::string unknown = dir.Write("unknown.htm", "<meta charset=\"x-none\">\n<p>abc</p>\n").string();
    struct ChoiceCase {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    const std::vector<ChoiceCase> cases = {
        {"--quiet: no notice", {"text", "--quiet", utf8}, 0, "Текст\n", ""},
        {"--quiet keeps the message", {"text", "--quiet", unknown}, 1, "abc\n",
         "korvalent-cli: \"" + unknown + "\" declares the character set \"x-none\", which is not known here: it is "
                                         "read as Windows-1251.\n"},
        {"--charset for an article that declares nothing", {"text", "--charset=koi8-r", koi8}, 0, "Старый текст\n",
         "korvalent-cli: \"" + koi8 + "\" is read as KOI8-R, as chosen: converted to Windows-1251.\n"},
        {"--charset as a second argument, with --quiet", {"text", "--quiet", "--charset", "KOI8-R", koi8}, 0,
         "Старый текст\n", ""},
        {"--charset over a wrong declaration", {"text", "--quiet", "--charset=utf-8", wrong}, 0, "Текст\n", ""},
        {"--charset=windows-1251 takes the bytes as they are, the mark too",
         {"text", "--raw", "--charset=cp1251", marked}, 0, "\xEF\xBB\xBFТекст\r\n", ""},
        {"--charset with a label that names no set", {"text", "--charset=x-none", utf8}, 2, "",
         "korvalent-cli: --charset: \"x-none\" is no character set that can be read here\n"},
        {"--charset=replacement cannot be read", {"text", "--charset=iso-2022-kr", utf8}, 2, "",
         "korvalent-cli: --charset: \"iso-2022-kr\" is no character set that can be read here\n"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = RunProgram(KORVALENT_CLI, c.args, dir.path());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out) << Show(r.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// titles --apply never writes a title read in the wrong characters over an entry: the page
// keeps that entry's link text, and gets the other articles' titles.
TEST(DeclaredCharsetTest, TitlesApplySkipsAnArticleWhoseSetCouldNotBeRead)
{
    TempDir dir;
    dir.Write("good.htm", "<meta charset=\"utf-8\"><title>Хорошая</title>\n");
    dir.Write("bad.htm", "<meta charset=\"utf-8\"><title>Плохая \xFF</title>\n");
    ASSERT_EQ(RunProgram(KORVALENT_CLI, {"contents", "--quiet", dir.path().string()}).status, 0);

    const ProgramRun r = RunProgram(KORVALENT_CLI, {"titles", "--apply", dir.path().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "good.htm\tgood.htm\tХорошая\n");
    EXPECT_NE(r.err.find("bad.htm\" is not valid UTF-8"), std::string::npos) << r.err;
    const std::string page = codepage::ToUtf8(ReadBytes(dir.path() / "index.htm"));
    EXPECT_NE(page.find(">bad.htm</a>"), std::string::npos) << page;
    EXPECT_NE(page.find(">Хорошая</a>"), std::string::npos) << page;
}

}  // namespace
