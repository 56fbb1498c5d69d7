// SPDX-License-Identifier: MIT
#include "framework/CodePage.h"

#include <optional>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/PrintTo.h"

using namespace std::string_view_literals;
using codepage::FromUtf8;
using codepage::ToUtf8;
using codepage::Unmappable;

namespace {

// Converts each byte on its own and then all 256 in one text, so a byte that is only misread next
// to others shows up too. No byte may be left without a UTF-8 form.
TEST(CodePageTest, EveryByteRoundTrips)
{
    std::string all;
    // The counter is an int because an 8-bit one could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = ToUtf8(byte);
        const std::optional<CString> back = FromUtf8(utf8);
        ASSERT_TRUE(back) << "byte " << b;
        EXPECT_EQ(back->view(), byte) << "byte " << b;
        all += byte;
    }
    const std::optional<CString> back = FromUtf8(ToUtf8(all));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->view(), all);
}

// Pairs a UTF-8 text with the single byte it must become. The text is a string_view so that a NUL
// counts as a character, and the byte is unsigned so that values from 0x80 up stay positive.
struct CharCase {
    const char* name;
    std::string_view utf8;
    unsigned char byte;
};

// A few entries of the WHATWG windows-1251 table, written as characters.
TEST(CodePageTest, TableEntries)
{
    // The sv suffix on the NUL entry keeps its length of one; a plain literal would be measured up
    // to its first NUL and come out empty.
    const CharCase cases[] = {
        {"ASCII", "A", 0x41},
        {"NUL", "\0"sv, 0x00},
        {"Ђ", "Ђ", 0x80},
        {"€", "€", 0x88},
        {"U+0098 has a byte of its own", "\u0098", 0x98},
        {"—", "—", 0x97},
        {"no-break space", "\u00A0", 0xA0},
        {"Ё", "Ё", 0xA8},
        {"«", "«", 0xAB},
        {"ё", "ё", 0xB8},
        {"№", "№", 0xB9},
        {"ї", "ї", 0xBF},
        {"А", "А", 0xC0},
        {"я", "я", 0xFF},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(ToUtf8(byte), c.utf8);
        const std::optional<CString> back = FromUtf8(c.utf8);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->view(), byte);
    }
}

TEST(CodePageTest, CyrillicWordAtRunTimeAndAtCompileTime)
{
    constexpr std::string_view kBytes = "\xCE\xE3\xEB\xE0\xE2\xEB\xE5\xED\xE8\xE5";
    const std::optional<CString> converted = FromUtf8("Оглавление");
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->view(), kBytes);

    // Being constexpr, the literal is converted by the compiler. Its ten letters take twenty bytes
    // in UTF-8 but ten in the code page, and the size checked next counts no terminator.
    constexpr auto literal = "Оглавление"_w1251;
    static_assert(literal.view().size() == 10);
    EXPECT_EQ(literal.view(), kBytes);
    EXPECT_EQ(CString(literal).view(), kBytes);
    EXPECT_EQ(ToUtf8(CString(literal)), "Оглавление");
}

// The expected result is in code page bytes, not UTF-8: in "a✓б" the check mark turns into a
// reference while б becomes the byte 0xE1.
struct UnmappableCase {
    const char* name;
    std::string_view utf8;
    std::string_view referenced;  // the result with numeric references
};

TEST(CodePageTest, UnmappableCharacterFailsOrBecomesAReference)
{
    // The number in a reference is the decimal code point, so U+2713 gives 10003. A character
    // outside the BMP gives one reference, 128512 for U+1F600, not one for each surrogate half. A
    // mark that cannot be composed leaves its letter mapped and becomes a reference by itself.
    const UnmappableCase cases[] = {
        {"check mark", "✓", "&#10003;"},
        {"CJK", "漢", "&#28450;"},
        {"outside the BMP", "😀", "&#128512;"},
        {"between mappable text", "a✓б", "a&#10003;\xE1"},
        {"combining mark without a composed letter", "а\u0301", "\xE0&#769;"},
        {"combining mark alone", "\u0306", "&#774;"},
    };
    for (const UnmappableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One unmappable character fails the whole text, even where its neighbours could be
        // converted; no partial result is returned.
        EXPECT_FALSE(FromUtf8(c.utf8, Unmappable::Fail));
        const std::optional<CString> referenced = FromUtf8(c.utf8, Unmappable::NumericReference);
        ASSERT_TRUE(referenced);
        EXPECT_EQ(referenced->view(), c.referenced);
    }
}

struct MalformedCase {
    const char* name;
    std::string_view utf8;
};

TEST(CodePageTest, MalformedUtf8Fails)
{
    // The two string_view cases cut a valid sequence short while its remaining bytes still lie in
    // memory, so a decoder that reads past the view would wrongly accept them. The literal for the
    // lead byte before ASCII is split in two because A is a hex digit and would otherwise join the
    // escape.
    const MalformedCase cases[] = {
        {"truncated two-byte sequence", "a\xD0"},
        {"truncated three-byte sequence", "\xE2\x82"},
        {"truncated four-byte sequence", "\xF0\x9F\x98"},
        {"truncated at the end of the text, though memory goes on", std::string_view("\xD0\x9E", 1)},
        {"three-byte sequence cut by the end of the text", std::string_view("\xE2\x82\xAC", 2)},
        {"lead byte before ASCII", "\xD0" "A"},
        {"stray continuation byte", "a\x80"},
        {"overlong NUL", "\xC0\x80"},
        {"overlong slash", "\xE0\x80\xAF"},
        {"overlong four-byte", "\xF0\x80\x80\x80"},
        {"surrogate", "\xED\xA0\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
        {"invalid lead byte", "\xFF"},
        {"Windows-1251 bytes taken for UTF-8", "\xCE\xE3\xEB"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(FromUtf8(c.utf8, Unmappable::Fail));
        EXPECT_FALSE(FromUtf8(c.utf8, Unmappable::NumericReference)) << "malformed is not unmappable";
    }
}

// The code page has bytes for letters such as й but none for the combining marks, so letter and
// mark must be joined before the lookup. Two code points therefore yield one byte.
TEST(CodePageTest, DecomposedLettersAreComposed)
{
    const CharCase cases[] = {
        {"и + breve is й", "\u0438\u0306", 0xE9},
        {"И + breve is Й", "\u0418\u0306", 0xC9},
        {"е + diaeresis is ё", "\u0435\u0308", 0xB8},
        {"Е + diaeresis is Ё", "\u0415\u0308", 0xA8},
        {"і + diaeresis is ї", "\u0456\u0308", 0xBF},
        {"у + breve is ў", "\u0443\u0306", 0xA2},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CString> composed = FromUtf8(c.utf8);
        ASSERT_TRUE(composed);
        EXPECT_EQ(composed->view(), std::string(1, static_cast<char>(c.byte)));
    }
    // Mixes composed and decomposed letters in one text: the Й at the start and the И plus breve
    // near the end must both give 0xC9.
    const std::optional<CString> word = FromUtf8("Йошкар-Ола, ёлка: \u0418\u0306\u0435\u0308!");
    ASSERT_TRUE(word);
    EXPECT_EQ(word->view(), "\xC9\xEE\xF8\xEA\xE0\xF0-\xCE\xEB\xE0, \xB8\xEB\xEA\xE0: \xC9\xB8!");
}

// The capital of every letter with a Windows-1251 form; anything else is its own, and past
// the first plane one unit stands for any character.
TEST(CodePageTest, UpperCaseOfTheLettersOfTheCodePage)
{
    struct Row {
        const char* name;
        char32_t cp;
        char16_t upper;
    };
    // The result is a UTF-16 unit rather than a byte because a capital may lie outside the code
    // page, as U+039C for the micro sign does. The last row shows that a code point beyond 16 bits
    // comes back as 0xFFFD.
    const Row rows[] = {
        {"ASCII letter", U'q', u'Q'},
        {"ASCII capital", U'Q', u'Q'},
        {"ASCII punctuation", U'_', u'_'},
        {"Cyrillic a..ya", 0x044F, 0x042F},
        {"yo", 0x0451, 0x0401},
        {"short u", 0x045E, 0x040E},
        {"ghe with upturn", 0x0491, 0x0490},
        {"micro sign", 0x00B5, 0x039C},
        {"Cyrillic capital", 0x0416, 0x0416},
        {"a symbol of the code page", 0x2116, 0x2116},
        {"past the first plane", 0x1F600, 0xFFFD},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(codepage::UpperCase(row.cp), row.upper);
    }
}

TEST(CodePageTest, ToUtf8KeepsNulAndEmpty)
{
    // The length comes from the view, so an empty text stays empty and a NUL in the middle does
    // not end the conversion: the й after it must still appear.
    EXPECT_EQ(ToUtf8(""sv), "");
    EXPECT_EQ(ToUtf8("a\0\xE9"sv), "a\0й"sv);
}

}  // namespace

// The table-driven conversion into a buffer gives what the string one gives, for every byte in
// every position of the eight-byte runs.
TEST(CodePageTest, ToUtf8IntoABufferMatchesTheStringForm)
{
    // Each byte is followed by ten ASCII characters, so the bytes under test stand eleven apart.
    // Since 11 leaves 3 when divided by 8, they fall on different offsets within the eight-byte
    // runs, and the sixteen starting points below move each of them through all offsets.
    std::string text;
    for (int b = 0; b < 256; ++b) {
        text += static_cast<char>(b);
        text += "ascii run ";
    }
    for (std::size_t start = 0; start < 16; ++start) {
        SCOPED_TRACE(start);
        const std::string_view part = std::string_view(text).substr(start);
        // Three bytes per input byte is the most that is needed, as for €, which is one byte in
        // the code page and three in UTF-8. The function is given no buffer size, so the caller
        // must reserve the worst case.
        std::string out(3 * part.size(), '\0');
        const char* pEnd = codepage::ToUtf8(part, out.data());
        // The returned pointer is one past the last byte written; cutting the string there removes
        // the unused zeros before the comparison.
        out.resize(static_cast<std::size_t>(pEnd - out.data()));
        EXPECT_EQ(out, codepage::ToUtf8(part));
    }
}

// The same for random texts of ASCII, letters (0xC0 to 0xFF, which SIMD converts eight at a
// time when no other byte is among them) and the other bytes of the high half, mixed in any
// proportion, of every length around the eight-byte runs.
TEST(CodePageTest, ToUtf8IntoABufferMatchesTheStringFormOnRandomMixes)
{
    // The fixed seed repeats the same texts on each run with the same standard library, so the
    // round number in a failure is enough to find the text again.
    std::mt19937 rng(20261225);
    // Covers the empty text as well as texts of more than eight full runs.
    std::uniform_int_distribution<int> length(0, 70);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> ascii(0, 0x7F);
    std::uniform_int_distribution<int> letter(0xC0, 0xFF);
    std::uniform_int_distribution<int> other(0x80, 0xBF);
    for (int round = 0; round < 20000; ++round) {
        // The two shares are in tenths and ASCII gets what is left. Round 6 has 2 tenths of other
        // bytes, 7 of letters and 1 of ASCII. The sum is at most 3 + 7, so it never exceeds the
        // ten values of kind. Every fourth round has no other bytes, which lets long stretches of
        // letters occur.
        const int nOther = round % 4;  // how often (in ten) a byte of 0x80 to 0xBF comes
        const int nLetters = round % 7 + 1;
        std::string text(static_cast<std::size_t>(length(rng)), ' ');
        for (char& c : text) {
            const int k = kind(rng);
            c = static_cast<char>(k < nOther ? other(rng) : k < nOther + nLetters ? letter(rng) : ascii(rng));
        }
        std::string out(3 * text.size(), '\0');
        const char* pEnd = codepage::ToUtf8(text, out.data());
        out.resize(static_cast<std::size_t>(pEnd - out.data()));
        // ASSERT rather than EXPECT stops at the first mismatch instead of reporting thousands of
        // rounds.
        ASSERT_EQ(out, codepage::ToUtf8(text)) << "round " << round;
    }
}
