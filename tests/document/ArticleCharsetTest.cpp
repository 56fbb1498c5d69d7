// SPDX-License-Identifier: MIT
#include "document/ArticleCharset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "framework/CodePage.h"
#include "tests/document/DocumentTestSupport.h"

using docsupport::Show;

namespace {

// The Windows-1251 bytes of a UTF-8 literal of the test.
std::string W(std::string_view utf8)
{
    // The result is dereferenced without a check, so a literal given to W must have a Windows-1251
    // form for each of its characters. Expected texts spell the others as references, as in
    // W("Ж€") + "&#26085;".
    return codepage::FromUtf8(utf8)->str();
}

// Two separate questions are asked: which set a label stands for, and whether a set, given by its
// exact name, can be decoded. A label may well name a set that cannot be read.
TEST(ArticleCharsetTest, LabelsAreReadAsTheEncodingStandardReadsThem)
{
    struct LabelCase {
        const char* label;
        std::optional<std::string_view> encoding;
    };
    // Case and the white space around a label do not count, but a space or a semicolon inside it
    // does: "utf 8" and "utf-8;" find nothing. Several labels give a wider set than the one they
    // spell: latin1 and us-ascii give windows-1252, gb2312 gives GBK.
    const LabelCase cases[] = {
        {"utf-8", "UTF-8"},
        {"UTF8", "UTF-8"},
        {" \t\n\f\rutf-8 \t", "UTF-8"},
        {"unicode-1-1-utf-8", "UTF-8"},
        {"cp1251", "windows-1251"},
        {"Windows-1251", "windows-1251"},
        {"x-cp1251", "windows-1251"},
        {"koi8-r", "KOI8-R"},
        {"koi", "KOI8-R"},
        {"koi8-ru", "KOI8-U"},
        {"iso-8859-5", "ISO-8859-5"},
        {"cyrillic", "ISO-8859-5"},
        {"latin1", "windows-1252"},
        {"us-ascii", "windows-1252"},
        {"iso-8859-9", "windows-1254"},
        {"sjis", "Shift_JIS"},
        {"gb2312", "GBK"},
        {"utf-16", "UTF-16LE"},
        {"iso-2022-kr", "replacement"},
        {"utf-7", std::nullopt},
        {"utf-8;", std::nullopt},
        {"utf 8", std::nullopt},
        {"", std::nullopt},
        {"\xD0\xA4", std::nullopt},
    };
    for (const LabelCase& c : cases) {
        // Labels in the table hold tabs, line ends and bytes above 0x7F, so the trace shows them
        // escaped.
        SCOPED_TRACE(Show(c.label));
        EXPECT_EQ(charset::EncodingForLabel(c.label), c.encoding);
    }
    // Every set is read but the standard's replacement for sets that are never to be decoded.
    for (const char* pszSet : {"UTF-8", "UTF-16LE", "UTF-16BE", "windows-1251", "KOI8-R", "KOI8-U", "ISO-8859-5",
                               "IBM866", "x-mac-cyrillic", "windows-1252", "GBK", "gb18030", "Big5", "EUC-JP",
                               "ISO-2022-JP", "Shift_JIS", "EUC-KR", "x-user-defined"}) {
        SCOPED_TRACE(pszSet);
        EXPECT_TRUE(charset::CanRead(pszSet));
    }
    // The label iso-2022-kr above does lead to this name, so a caller that has found an encoding
    // must still ask CanRead before it decodes.
    EXPECT_FALSE(charset::CanRead("replacement"));
    EXPECT_FALSE(charset::CanRead("utf-8"));  // a name, not a label
}

// What the prescan of HTML finds, and what it passes over.
TEST(ArticleCharsetTest, ThePrescanFindsTheDeclarationAsBrowsersDo)
{
    struct PrescanCase {
        const char* name;
        std::string bytes;
        std::optional<std::string_view> encoding;
        std::string label;    // with an encoding
        // "-" stands for no unknown label because the empty string is itself an expected value:
        // <meta charset=""> reports an unknown label of no characters.
        std::string unknown;  // without one: the unknown label it tells of ("-": none)
    };
    // With 1100 bytes in front, the declaration of the last case starts beyond the part of the
    // article that the prescan is given.
    const std::string filler(1100, 'x');
    // A label comes back in lower case but otherwise as written: KOI8-R is reported as koi8-r, and
    // ' utf-8 ' keeps its spaces although it names UTF-8. A declared UTF-16 is taken as UTF-8
    // because a tag that can be read byte by byte cannot stand in UTF-16 text. An unknown label
    // does not end the search: with utf-7 first and koi8-r after it, koi8-r is found and utf-7 is
    // not reported.
    const std::vector<PrescanCase> cases = {
        {"meta charset", "<meta charset=\"utf-8\">", "UTF-8", "utf-8", "-"},
        {"unquoted, in capitals", "<META CHARSET=KOI8-R>", "KOI8-R", "koi8-r", "-"},
        {"single quotes, white space around the label", "<meta charset=' utf-8 '>", "UTF-8", " utf-8 ", "-"},
        {"meta followed by a slash", "<meta/charset=utf-8>", "UTF-8", "utf-8", "-"},
        {"http-equiv before content",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">", "windows-1251",
         "windows-1251", "-"},
        {"content before http-equiv", "<meta content='text/html;charset=koi8-r' http-equiv=content-type>", "KOI8-R",
         "koi8-r", "-"},
        {"charset quoted in content", "<meta http-equiv=content-type content=\"text/html; charset='iso-8859-5'\">",
         "ISO-8859-5", "iso-8859-5", "-"},
        {"content without http-equiv counts for nothing", "<meta content=\"text/html; charset=koi8-r\">", std::nullopt,
         "", "-"},
        {"http-equiv of another kind", "<meta http-equiv=refresh content=\"5; charset=koi8-r\">", std::nullopt, "",
         "-"},
        {"the first of a repeated attribute counts", "<meta charset=koi8-r charset=utf-8>", "KOI8-R", "koi8-r", "-"},
        {"charset wins over content in the same element",
         "<meta http-equiv=content-type content=\"charset=koi8-r\" charset=utf-8>", "UTF-8", "utf-8", "-"},
        {"the first declaration counts", "<meta charset=koi8-r><meta charset=utf-8>", "KOI8-R", "koi8-r", "-"},
        {"UTF-16 declared is UTF-8", "<meta charset=utf-16le>", "UTF-8", "utf-16le", "-"},
        {"x-user-defined declared is windows-1252", "<meta charset=x-user-defined>", "windows-1252",
         "x-user-defined", "-"},
        {"in a comment", "<!-- <meta charset=utf-8> -->", std::nullopt, "", "-"},
        {"after a comment that ends at once", "<!--><meta charset=utf-8>", "UTF-8", "utf-8", "-"},
        {"in another tag's quoted value", "<a title='<meta charset=utf-8>'>", std::nullopt, "", "-"},
        {"after another tag", "<html lang=ru><head><meta charset=utf-8>", "UTF-8", "utf-8", "-"},
        {"in a processing instruction", "<?xml <meta charset=utf-8> ?>", std::nullopt, "", "-"},
        {"<metal> is no meta", "<metal charset=utf-8>", std::nullopt, "", "-"},
        {"an unknown label, nothing else", "<meta charset=utf-7>", std::nullopt, "", "utf-7"},
        {"an empty label", "<meta charset=\"\">", std::nullopt, "", ""},
        {"an unknown label, then a known one", "<meta charset=utf-7><meta charset=koi8-r>", "KOI8-R", "koi8-r", "-"},
        {"an unknown label in content with the pragma",
         "<meta http-equiv=Content-Type content=\"text/html; charset=x-bogus\">", std::nullopt, "", "x-bogus"},
        {"a meta cut off by the end", "<meta charset=\"utf-8", std::nullopt, "", "-"},
        {"past the first 1024 bytes", filler + "<meta charset=utf-8>", std::nullopt, "", "-"},
    };
    for (const PrescanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cut to kPrescanBytes is made here, by the caller, as the prescan looks at whatever
        // it is handed. substr stops at the end of a shorter text, so short cases pass whole.
        const std::string_view bytes = std::string_view(c.bytes).substr(0, charset::kPrescanBytes);
        const charset::Declaration found = charset::PrescanDeclaration(bytes);
        EXPECT_EQ(found.encoding, c.encoding);
        // Rows without an encoding leave the label column empty, and what the prescan puts in
        // strLabel then is not checked.
        if (c.encoding) {
            EXPECT_EQ(found.strLabel, c.label);
        }
        // Turns "-" back into an empty optional; an empty string in the table stays a value and
        // must be matched by a reported label of length 0.
        EXPECT_EQ(found.unknownLabel, c.unknown == "-" ? std::nullopt : std::optional<std::string>(c.unknown));
    }
}

// Whole articles into Windows-1251: what each becomes, and how it was read.
TEST(ArticleCharsetTest, ArticlesBecomeWindows1251)
{
    using charset::Problem;
    using charset::Source;
    // A row in which problem is not None expects the bytes unchanged, set windows-1251 and
    // bConverted false, while source still tells where the set that failed was named.
    struct ConvertCase {
        const char* name;
        std::string bytes;
        std::string chosen;
        std::string result;  // the bytes after
        std::string_view set;
        Source source;
        bool bConverted;
        Problem problem;
        // Counted from the start of the article with its mark or declaration: after the three
        // bytes of a UTF-8 mark and "ok", the cut-off 0xD0 is at 5. It is 0 in rows without
        // invalid bytes.
        unsigned long long nBadByte;
    };
    // The declaration followed by the 256 byte values in order. It is built in a std::string
    // because the value 0 among them would end a C literal early.
    const std::string all1251 = [] {
        std::string bytes = "<meta charset=cp1251>";
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
        return bytes;
    }();
    // References carry the decimal code point: 日 is U+65E5, so &#26085;, and the UTF-16 pair D83D
    // DE00 joins to U+1F600, so &#128512;. A letter with a combining mark is composed first where
    // Windows-1251 has the result: и with U+0306 becomes й, but a with U+0306 stays a, followed by
    // &#774;. The UTF-16 texts are given with their length, since they contain zero bytes. A
    // declaration stays in the converted text as it was, so afterwards it may name a set the bytes
    // are no longer in.
    const std::vector<ConvertCase> cases = {
        {"undeclared: the bytes as they are", "\xD0\xA4\x98 <p>", "", "\xD0\xA4\x98 <p>", "windows-1251",
         Source::Default, false, Problem::None, 0},
        {"declared Windows-1251: every byte as it is, 0x98 too", all1251, "", all1251, "windows-1251",
         Source::Declaration, false, Problem::None, 0},
        {"UTF-8: a character without a form as its reference", "<meta charset=utf-8>Ж€日😀", "",
         "<meta charset=utf-8>" + W("Ж€") + "&#26085;&#128512;", "UTF-8", Source::Declaration, true, Problem::None,
         0},
        {"UTF-8: a letter and a combining mark composed", "\xEF\xBB\xBFи\xCC\x86 е\xCC\x88 a\xCC\x86", "",
         W("й ё a") + "&#774;", "UTF-8", Source::ByteOrderMark, true, Problem::None, 0},
        {"UTF-8: a sequence cut off by the end", "\xEF\xBB\xBFok\xD0", "", "\xEF\xBB\xBFok\xD0", "windows-1251",
         Source::ByteOrderMark, false, Problem::InvalidBytes, 5},
        {"UTF-8: an overlong form", "<meta charset=utf-8>\xC0\xAF", "", "<meta charset=utf-8>\xC0\xAF",
         "windows-1251", Source::Declaration, false, Problem::InvalidBytes, 20},
        {"UTF-16BE: a surrogate pair", std::string("\xFE\xFF\x04\x16\xD8\x3D\xDE\x00", 8), "", W("Ж") + "&#128512;",
         "UTF-16BE", Source::ByteOrderMark, true, Problem::None, 0},
        {"UTF-16LE: a lone low surrogate", std::string("\xFF\xFE\x41\x00\x00\xDC", 6), "",
         std::string("\xFF\xFE\x41\x00\x00\xDC", 6), "windows-1251", Source::ByteOrderMark, false,
         Problem::InvalidBytes, 4},
        {"UTF-16LE: an odd last byte", std::string("\xFF\xFE\x41\x00\x42", 5), "",
         std::string("\xFF\xFE\x41\x00\x42", 5), "windows-1251", Source::ByteOrderMark, false, Problem::InvalidBytes,
         4},
        {"KOI8-R through iconv", "<meta charset=koi8-r>\xF0\xD2\xC9\xD7\xC5\xD4 \xA0", "",
         "<meta charset=koi8-r>" + W("Привет") + " &#9552;", "KOI8-R", Source::Declaration, true, Problem::None, 0},
        {"Shift_JIS: a byte the set lacks", "<meta charset=shift_jis>\x82\xA0\xFF", "",
         "<meta charset=shift_jis>\x82\xA0\xFF", "windows-1251", Source::Declaration, false, Problem::InvalidBytes,
         26},
        {"ISO-2022-JP: escapes that switch sets", "<meta charset=iso-2022-jp>\x1B$B$\"\x1B(Ba", "",
         "<meta charset=iso-2022-jp>&#12354;a", "ISO-2022-JP", Source::Declaration, true, Problem::None, 0},
        {"x-user-defined, chosen", "a\x80\xFF", "x-user-defined", "a&#63360;&#63487;", "x-user-defined",
         Source::Choice, true, Problem::None, 0},
        {"a declared replacement set cannot be read", "<meta charset=iso-2022-kr>\x0E", "",
         "<meta charset=iso-2022-kr>\x0E", "windows-1251", Source::Declaration, false, Problem::UnknownSet, 0},
        {"an unknown label", "<meta charset=utf-7>+BBQ-", "", "<meta charset=utf-7>+BBQ-", "windows-1251",
         Source::Declaration, false, Problem::UnknownSet, 0},
        {"chosen over the declaration", "<meta charset=utf-8>\xF0\xD2", "KOI8-R", "<meta charset=utf-8>" + W("Пр"),
         "KOI8-R", Source::Choice, true, Problem::None, 0},
        {"chosen UTF-8 leaves its mark out", "\xEF\xBB\xBFok", "utf-8", "ok", "UTF-8", Source::Choice, true,
         Problem::None, 0},
        {"chosen Windows-1251 keeps another set's mark", "\xEF\xBB\xBFok", "cp1251", "\xEF\xBB\xBFok",
         "windows-1251", Source::Choice, false, Problem::None, 0},
        {"chosen UTF-16LE does not take UTF-16BE's mark", std::string("\xFE\xFF\x41\x00", 4), "utf-16le",
         "&#65534;A", "UTF-16LE", Source::Choice, true, Problem::None, 0},
        {"a mark wins over the declaration", "\xEF\xBB\xBF<meta charset=koi8-r>Ж", "",
         "<meta charset=koi8-r>" + W("Ж"), "UTF-8", Source::ByteOrderMark, true, Problem::None, 0},
        {"nothing but a mark", "\xEF\xBB\xBF", "", "", "UTF-8", Source::ByteOrderMark, true, Problem::None, 0},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        // ToWindows1251 rewrites the string it is given, so it works on a copy and the table keeps
        // its input.
        std::string bytes = c.bytes;
        // An empty choice leaves the set to the mark, then the declaration, then the default. A
        // choice goes before all of these: KOI8-R chosen for a text that declares utf-8 reads F0
        // D2 as "Пр".
        const charset::ArticleCharset read = charset::ToWindows1251(bytes, c.chosen);
        // Compared as a condition so that a failure prints the escaped forms; the raw bytes are
        // often not valid text and may hold zeros.
        EXPECT_TRUE(bytes == c.result) << Show(bytes) << " vs " << Show(c.result);
        EXPECT_EQ(read.strSet, c.set);
        EXPECT_EQ(read.source, c.source);
        EXPECT_EQ(read.bConverted, c.bConverted);
        // The two kinds of failure differ: UnknownSet means that decoding could not begin,
        // InvalidBytes that it met a byte the set does not allow, whose offset is checked next.
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_EQ(read.nBadByte, c.nBadByte);
    }
}

// A reader that hands out its text a few bytes at a time, as a file may.
class PieceReader {
public:
    PieceReader(std::string text, unsigned seed) : m_text(std::move(text)), m_random(seed) {}
    // Follows the usual contract of a read call: fewer bytes than asked for are no sign of the
    // end, and 0 for a request above 0 means the text is used up.
    std::size_t operator()(char* p, std::size_t n)
    {
        const std::size_t nLeft = m_text.size() - m_pos;
        // The third bound lies between 1 and 700, so a call with room makes progress while text
        // remains. With 10 bytes left and 5000 asked for, at most 10 are handed out, and the call
        // after the last byte gives 0.
        const std::size_t nTaken = std::min({n, nLeft, std::size_t{1} + m_random() % 700});
        std::copy_n(m_text.data() + m_pos, nTaken, p);
        m_pos += nTaken;
        return nTaken;
    }

private:
    std::string m_text;
    std::size_t m_pos = 0;
    // Seeded by the test, so that a failing division into pieces comes back on the next run.
    std::mt19937 m_random;
};

std::string ReadAll(charset::ArticleReader& reader, unsigned seed)
{
    std::mt19937 random(seed);
    std::string out;
    char block[5000];
    for (;;) {
        // Asks for 1 to 5000 bytes. A request for 0 must not occur here, since its answer of 0
        // would be taken for the end of the article.
        const std::size_t n = reader.Read(block, 1 + random() % sizeof block);
        // The reader's 0 is the sole end condition; a short block just goes round again.
        if (n == 0)
            return out;
        out.append(block, n);
    }
}

// An article that declares no other set comes out of the reader exactly as it went in, in
// whatever pieces it is read; this is what keeps every Windows-1251 article as it always was.
// The way back, for a title written into a page in another set: what the set has a form for
// in that form, the rest as references.
TEST(ArticleCharsetTest, Windows1251TextIsWrittenInAnotherSet)
{
    struct Case {
        std::string_view set;
        std::string text;      // Windows-1251
        std::string written;
    };
    // The reference in this text is plain ASCII and stays a reference in the UTF-8 row too: it is
    // not turned into the character it names, and its ampersand is not escaped again.
    const std::string text = W("Мир € &#26085; x");
    // The euro sign shows the rule: windows-1252 has it at 0x80, KOI8-R lacks it and gets &#8364;.
    // The Cyrillic letters go the other way, ED C9 D2 in KOI8-R and &#1052;&#1080;&#1088; in
    // windows-1252. For UTF-16LE the expected text is ASCII in single bytes, with references for
    // the rest, and no two-byte units.
    const Case cases[] = {
        {"windows-1251", text, text},
        {"UTF-8", text, "Мир € &#26085; x"},
        {"KOI8-R", text, "\xED\xC9\xD2 &#8364; &#26085; x"},
        {"windows-1252", text, "&#1052;&#1080;&#1088; \x80 &#26085; x"},
        {"UTF-16LE", text, "&#1052;&#1080;&#1088; &#8364; &#26085; x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set));
        const std::string written = charset::FromWindows1251(c.text, c.set);
        // Comparing the shown forms is as strict as comparing the bytes, because Show escapes the
        // backslash and the quote as well, so different texts do not look alike.
        EXPECT_EQ(Show(written), Show(c.written));
    }
}

// Puts together random articles and reads them in pieces of random size on both sides of the
// reader. Rounds whose article turns out to declare something else are skipped, so fewer than 200
// may be compared.
TEST(ArticleCharsetTest, TheReaderPassesWindows1251ArticlesByteForByte)
{
    // A fixed seed gives the same articles in each run, and the traced round number is enough to
    // find one again.
    std::mt19937 random(1251);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::string article;
        // From 0 to 4999, so an empty article is possible, and lengths fall on both sides of the
        // prescan's limit.
        const std::size_t n = random() % 5000;
        // Markup-like bytes, so that the prescan has tags to walk through; no declaration,
        // or one of Windows-1251.
        static constexpr std::string_view kPieces[] = {
            "<", ">", "<meta ", "<!--", "-->", "charset", "=", "\"", "'", " ", "\r\n", "<p>", "</p>",
            "<meta charset=cp1251>", "\xD0", "\xFF", "\x98", "x", "http-equiv=content-type ", "content=\"",
        };
        // Whole pieces are added until the length is reached, so an article may run a little past
        // n but does not end inside a piece.
        while (article.size() < n)
            article += kPieces[random() % std::size(kPieces)];
        // A byte order mark decides the set ahead of a declaration, so an article that opens with
        // one is no case for this test.
        if (article.starts_with("\xEF\xBB\xBF") || article.starts_with("\xFF\xFE") || article.starts_with("\xFE\xFF"))
            continue;
        // Loose pieces can join into a declaration by chance: "<meta ", "charset", "=", "x" and
        // ">" declare the unknown label x. The prescan itself is asked, on the same first bytes,
        // what the article ended up declaring.
        const charset::Declaration declared = charset::PrescanDeclaration(
            std::string_view(article).substr(0, charset::kPrescanBytes));
        // No declaration counts as Windows-1251. An unknown label has to be skipped too: its bytes
        // would pass unchanged, but the reader would report a problem, and the last check below
        // expects none.
        if (declared.encoding.value_or("windows-1251") != "windows-1251" || declared.unknownLabel)
            continue;
        // The source and the caller get different seeds, so that the pieces handed in and the
        // blocks asked for break at different places.
        charset::ArticleReader reader(PieceReader(article, static_cast<unsigned>(round)));
        EXPECT_TRUE(ReadAll(reader, static_cast<unsigned>(round) + 7) == article);
        // Asked for after the whole article has been read, when the reader has seen the last byte
        // that could change the answer.
        EXPECT_FALSE(reader.Charset().bConverted);
        EXPECT_EQ(reader.Charset().problem, charset::Problem::None);
    }
}

// An article in another set comes out of the reader as ToWindows1251 makes it, and one whose
// bytes turn out bad only at its end is Windows-1251 from its start.
TEST(ArticleCharsetTest, TheReaderGivesWhatTheWholeConversionGives)
{
    // The 3000 letters put the first character outside ASCII beyond the prescan's part and beyond
    // the largest piece of 700 bytes, so a reader that judged by the beginning alone would go
    // wrong.
    const std::string body = std::string(3000, 'a') + "Ж€日";
    // In the second article the bad byte is the last, at offset 20 + 3000 + 8 = 3028. The Ж before
    // it must then come out as its two UTF-8 bytes unchanged, so the reader cannot hand out
    // converted text before it knows the end.
    for (const std::string& article : {"<meta charset=utf-8>" + body, "<meta charset=utf-8>" + body + "\xFF",
                                       std::string("<p>short</p>"), std::string()}) {
        SCOPED_TRACE(Show(article.substr(0, 30)));
        // Starts as the article and is converted in place by the next line, which makes it the
        // text the reader has to give.
        std::string expected = article;
        const charset::ArticleCharset whole = charset::ToWindows1251(expected);
        charset::ArticleReader reader(PieceReader(article, 3));
        EXPECT_TRUE(ReadAll(reader, 5) == expected);
        EXPECT_EQ(reader.Charset().bConverted, whole.bConverted);
        EXPECT_EQ(reader.Charset().problem, whole.problem);
        // Once the end is reached, a request for no bytes may come with a null pointer and gives
        // 0.
        EXPECT_EQ(reader.Read(nullptr, 0), 0U);
    }
}

TEST(ArticleCharsetTest, MessagesNameTheArticleAndTheSet)
{
    // The declaration is 20 bytes long, which puts the bad byte at offset 20, the number both
    // messages must show.
    std::string bytes = "<meta charset=utf-8>\xFF";
    const AfxMessage invalid = charset::ProblemMessage("a.htm", charset::ToWindows1251(bytes));
    EXPECT_EQ(AfxFormatMessage(invalid, AfxLanguage::English),
              "\"a.htm\" is not valid UTF-8 (the first bad byte is at offset 20): it is read as Windows-1251.");
    // The formatted text is in the program's code page and the literal is UTF-8, so it is
    // converted before the comparison. The same message object serves both languages: the language
    // is chosen when it is formatted.
    EXPECT_EQ(codepage::ToUtf8(AfxFormatMessage(invalid, AfxLanguage::Russian)),
              "«a.htm»: статья объявлена в кодировке UTF-8, но её байты в этой кодировке недопустимы (первый "
              "неверный байт на позиции 20), статья прочитана как Windows-1251.");
    // A default ArticleCharset describes an article that was not converted, and an empty message
    // means there is nothing to tell.
    EXPECT_TRUE(charset::ConversionNotice("a.htm", charset::ArticleCharset{}).IsEmpty());

    // The label is written "Utf-7" here but quoted as "utf-7" in the message, as the prescan gives
    // labels in lower case.
    bytes = "<meta charset=\"Utf-7\">";
    const AfxMessage unknown = charset::ProblemMessage("a.htm", charset::ToWindows1251(bytes));
    EXPECT_EQ(AfxFormatMessage(unknown, AfxLanguage::English),
              "\"a.htm\" declares the character set \"utf-7\", which is not known here: it is read as Windows-1251.");

    // The article is pure ASCII, so conversion changes no byte, yet it counts as converted because
    // its set is not Windows-1251. The notice names both the set and the label that led to it, as
    // latin1 alone would not explain windows-1252.
    bytes = "<meta charset=\"latin1\">";
    const charset::ArticleCharset latin = charset::ToWindows1251(bytes);
    EXPECT_TRUE(charset::ProblemMessage("a.htm", latin).IsEmpty());
    EXPECT_EQ(AfxFormatMessage(charset::ConversionNotice("a.htm", latin), AfxLanguage::English),
              "\"a.htm\" is in windows-1252, as it declares (\"latin1\"): converted to Windows-1251.");
}

}  // namespace
