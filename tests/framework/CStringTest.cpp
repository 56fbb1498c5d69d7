// SPDX-License-Identifier: MIT
#include "framework/CString.h"

#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/PrintTo.h"

using namespace std::string_view_literals;

namespace {

struct FindCharCase {
    const char* name;
    std::string_view text;
    char ch;
    int start;
    int expected;
};

TEST(CStringTest, FindCharFromStart)
{
    // Hits are counted from the start of the string, not from the start argument: b searched from
    // 2 is at 4. The terminating NUL is not part of the text, so a NUL is not found in an empty
    // string, but one inside the text is. E0 and 60 differ in the top bit alone, so a comparison
    // cut to 7 bits would report a false hit.
    const FindCharCase cases[] = {
        {"first hit", "abcabc", 'b', 0, 1},
        {"start after the first hit", "abcabc", 'b', 2, 4},
        {"start on a hit", "abcabc", 'b', 4, 4},
        {"absent", "abcabc", 'z', 0, -1},
        {"start at the end", "abcabc", 'c', 6, -1},
        {"start past the end", "abcabc", 'a', 100, -1},
        {"negative start counts as 0", "abcabc", 'a', -5, 0},
        {"empty string", "", 'a', 0, -1},
        {"empty string, searching NUL", "", '\0', 0, -1},
        {"embedded NUL", "a\0b"sv, '\0', 0, 1},
        {"byte after an embedded NUL", "a\0b"sv, 'b', 0, 2},
        {"byte 0xE0", "A\xC0\xE0", static_cast<char>(0xE0), 0, 2},
        {"byte 0xE0 is not its low 7 bits", "a\x60", static_cast<char>(0xE0), 0, -1},
        {"byte 0xFF", "ab\xFF", static_cast<char>(0xFF), 0, 2},
    };
    for (const FindCharCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CString(c.text).Find(c.ch, c.start), c.expected);
    }
}

struct FindSubCase {
    const char* name;
    std::string_view text;
    std::string_view sub;
    int start;
    int expected;
};

TEST(CStringTest, FindSubstringFromStart)
{
    // An empty needle is found at start itself as long as start is not past the length: in a text
    // of six bytes 6 gives 6, and 7 gives -1. In aab the match begun at index 0 fails at the
    // second a, and the search has to go on from 1.
    const FindSubCase cases[] = {
        {"first hit", "abcabc", "bc", 0, 1},
        {"start after the first hit", "abcabc", "bc", 2, 4},
        {"absent", "abcabc", "cb", 0, -1},
        {"needle longer than the text", "abc", "abcd", 0, -1},
        {"needle runs past the end", "abcab", "abc", 1, -1},
        {"hit after a partial match", "aab", "ab", 0, 1},
        {"empty needle is found at start", "abcabc", "", 2, 2},
        {"start equal to the length, empty needle", "abcabc", "", 6, 6},
        {"start equal to the length, needle", "abcabc", "c", 6, -1},
        {"start past the end, empty needle", "abcabc", "", 7, -1},
        {"start past the end, needle", "abcabc", "a", 7, -1},
        {"negative start counts as 0", "abc", "ab", -3, 0},
        {"empty text, empty needle", "", "", 0, 0},
        {"empty text, needle", "", "a", 0, -1},
        {"letter case counts", "ABC", "b", 0, -1},
        {"needle with a NUL", "a\0b\0c"sv, "\0c"sv, 0, 3},
        {"needle of high bytes", "\xCE\xE3\xEB\xE0", "\xE3\xEB", 0, 1},
    };
    for (const FindSubCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CString s(c.text);
        // The same needle goes through the string_view and the CString overload, which must agree,
        // also on a needle with a NUL.
        EXPECT_EQ(s.Find(c.sub, c.start), c.expected);
        EXPECT_EQ(s.Find(CString(c.sub), c.start), c.expected);
    }
}

struct ReverseFindCase {
    const char* name;
    std::string_view text;
    char ch;
    int expected;
};

TEST(CStringTest, ReverseFind)
{
    // The last literal is split because a hex escape takes in every hex digit that follows: with
    // the a joined on, E0a would be read as one escape. The cast is there because 0xE0 does not
    // fit a signed char in a braced list.
    const ReverseFindCase cases[] = {
        {"last of several", "abcabc", 'b', 4},
        {"only at the start", "xab", 'x', 0},
        {"at the end", "a/b/", '/', 3},
        {"absent", "abc", 'z', -1},
        {"empty string", "", 'a', -1},
        {"embedded NUL", "a\0b\0"sv, '\0', 3},
        {"byte 0xE0", "\xE0" "a\xE0" "b", static_cast<char>(0xE0), 2},
    };
    for (const ReverseFindCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CString(c.text).ReverseFind(c.ch), c.expected);
    }
}

struct MidCase {
    const char* name;
    int first;
    std::optional<int> count;  // none: Mid(first), to the end
    std::string_view expected;
};

TEST(CStringTest, MidClampsIndexAndCount)
{
    // A negative first is moved to 0 and the count is kept, so Mid(-1, 3) gives abc and not ab. A
    // count is limited to what is left after first: from 5 one byte is left, so INT_MAX gives f,
    // while adding first and count before the comparison would overflow an int.
    const MidCase cases[] = {
        {"to the end", 2, std::nullopt, "cdef"},
        {"whole string", 0, std::nullopt, "abcdef"},
        {"to the end from the last byte", 5, std::nullopt, "f"},
        {"to the end from the length", 6, std::nullopt, ""},
        {"to the end from past the end", 7, std::nullopt, ""},
        {"to the end from a negative first", -2, std::nullopt, "abcdef"},
        {"middle piece", 1, 3, "bcd"},
        {"negative first counts as 0", -1, 3, "abc"},
        {"count of 0", 2, 0, ""},
        {"negative count", 2, -1, ""},
        {"count exactly to the end", 2, 4, "cdef"},
        {"count past the end", 4, 10, "ef"},
        {"count of the whole length", 0, 6, "abcdef"},
        {"first at the length", 6, 1, ""},
        {"first past the end", 100, 1, ""},
        {"count near INT_MAX", 5, INT_MAX, "f"},
    };
    const CString s("abcdef");
    for (const MidCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A row without a count goes to the one-argument Mid, so both forms are held to the same
        // clamping of first.
        const CString piece = c.count ? s.Mid(c.first, *c.count) : s.Mid(c.first);
        EXPECT_EQ(piece.view(), c.expected);
    }
    EXPECT_EQ(s, "abcdef") << "Mid changed its string";
}

TEST(CStringTest, MidKeepsEmbeddedNul)
{
    // Index 1 is the first NUL; three bytes from there are NUL, b, NUL, which a copy that stops at
    // a NUL would lose.
    EXPECT_EQ(CString("a\0b\0c"sv).Mid(1, 3).view(), "\0b\0"sv);
}

struct LeftCase {
    const char* name;
    int count;
    std::string_view expected;
};

TEST(CStringTest, LeftClampsCount)
{
    // The count is brought into the range 0 to 6, the length: -1 gives nothing, and 7 or INT_MAX
    // the whole string.
    const LeftCase cases[] = {
        {"some bytes", 3, "abc"},
        {"no bytes", 0, ""},
        {"negative count", -1, ""},
        {"exactly the length", 6, "abcdef"},
        {"past the length", 7, "abcdef"},
        {"INT_MAX", INT_MAX, "abcdef"},
    };
    const CString s("abcdef");
    for (const LeftCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.Left(c.count).view(), c.expected);
    }
}

struct DeleteCase {
    const char* name;
    int index;
    std::optional<int> count;  // none: the default count of 1
    std::string_view expected;
};

TEST(CStringTest, DeleteClampsIndexAndCount)
{
    // A negative index becomes 0 with the count kept, so -1 and 2 remove ab. An index at or past
    // the length, or a count of 0 or less, removes nothing, and INT_MAX from index 1 leaves a.
    const DeleteCase cases[] = {
        {"one byte by default", 0, std::nullopt, "bcdef"},
        {"a middle piece", 2, 2, "abef"},
        {"count exactly to the end", 4, 2, "abcd"},
        {"count past the end", 4, 10, "abcd"},
        {"everything", 0, 6, ""},
        {"index at the length", 6, 1, "abcdef"},
        {"index past the end", 10, 1, "abcdef"},
        {"negative index counts as 0", -1, 2, "cdef"},
        {"count of 0", 2, 0, "abcdef"},
        {"negative count", 2, -3, "abcdef"},
        {"count of INT_MAX", 1, INT_MAX, "a"},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        CString s("abcdef");
        const int length = c.count ? s.Delete(c.index, *c.count) : s.Delete(c.index);
        EXPECT_EQ(s.view(), c.expected);
        // Delete returns the length that remains, not the number of bytes removed.
        EXPECT_EQ(length, static_cast<int>(c.expected.size()));
    }
}

struct ReplaceCase {
    const char* name;
    std::string_view text;
    std::string_view oldText;
    std::string_view newText;
    std::string_view expected;
    int replaced;
};

TEST(CStringTest, ReplaceInOnePassLeftToRight)
{
    // The search goes on behind each hit in the original text. Replacing aa by a in aaaa gives aa
    // after two hits; looking at the result again would shrink it to a. Replacing a by aa would
    // never end if inserted text were searched. An empty old text counts as no match, though it
    // would fit at each position.
    const ReplaceCase cases[] = {
        {"every occurrence", "a.b.c", ".", "/", "a/b/c", 2},
        {"absent", "abc", "x", "y", "abc", 0},
        {"inserted text is not searched again", "aXa", "a", "aa", "aaXaa", 2},
        {"each of a run, once", "aaa", "a", "aa", "aaaaaa", 3},
        {"non-overlapping, from the left", "aaa", "aa", "x", "xa", 1},
        {"a result that forms the old text stays", "aaaa", "aa", "a", "aa", 2},
        {"by the empty text", "a--b--", "--", "", "ab", 2},
        {"empty old text replaces nothing", "abc", "", "x", "abc", 0},
        {"longer new text", "ab", "b", "bbb", "abbb", 1},
        {"the whole string", "abc", "abc", "", "", 1},
        {"empty string", "", "a", "b", "", 0},
        {"letter case counts", "Aa", "a", "b", "Ab", 1},
        {"NUL bytes", "a\0b\0"sv, "\0"sv, "-", "a-b-", 2},
        {"high bytes", "\xE0" "a\xE0", "\xE0", "\xC0\xC0", "\xC0\xC0" "a\xC0\xC0", 2},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        CString s(c.text);
        EXPECT_EQ(s.Replace(c.oldText, c.newText), c.replaced);
        EXPECT_EQ(s.view(), c.expected);
    }
}

TEST(CStringTest, ConcatenationKeepsEveryByte)
{
    // The view gives a length of 2, so the NUL counts as a byte of the text; a join that measured
    // the left side as a C string would give ab.
    const CString withNul("a\0"sv);
    EXPECT_EQ((withNul + CString("b")).view(), "a\0b"sv);
    EXPECT_EQ((withNul + "b").view(), "a\0b"sv);
    EXPECT_EQ(("b" + withNul).view(), "ba\0"sv);
    EXPECT_EQ((withNul + '\0').view(), "a\0\0"sv);
    EXPECT_EQ((CString() + CString()).view(), "");

    CString s("\xCE");
    s += CString("\xE3");
    s += "\xEB";
    s += static_cast<char>(0xE0);
    s += '\0';
    // The count picks the first two bytes, xy; a negative count appends nothing. The result is
    // seven bytes, with the NUL added just before as the fifth.
    s.Append("xyz", 2);
    s.Append("ignored", -1);
    EXPECT_EQ(s.view(), "\xCE\xE3\xEB\xE0\0xy"sv);
}

struct EqualityCase {
    const char* name;
    std::string_view a;
    std::string_view b;
    bool equal;
};

TEST(CStringTest, EqualityIsByteExact)
{
    // Length and bytes both count: an a with a trailing NUL differs from a plain a, and texts that
    // differ after a NUL are unequal, though each pair would look equal as C strings.
    const EqualityCase cases[] = {
        {"same bytes", "abc", "abc", true},
        {"both empty", "", "", true},
        {"letter case", "abc", "aBc", false},
        {"prefix", "ab", "abc", false},
        {"empty and not", "", "a", false},
        {"differ after a NUL", "a\0b"sv, "a\0c"sv, false},
        {"a trailing NUL counts", "a\0"sv, "a", false},
        {"high bytes", "\xCE\xE3", "\xCE\xE3", true},
        {"high byte and another", "\xE0", "\xC0", false},
    };
    for (const EqualityCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CString(c.a) == CString(c.b), c.equal);
        EXPECT_EQ(CString(c.a) != CString(c.b), !c.equal);
    }
    // A C string ends at its NUL, so it can never equal a CString with a NUL inside.
    EXPECT_FALSE(CString("a\0b"sv) == "a");
    EXPECT_TRUE(CString("abc") == "abc");
}

TEST(CStringTest, ConstructionAndBytes)
{
    EXPECT_TRUE(CString().IsEmpty());
    EXPECT_EQ(CString("").GetLength(), 0);
    EXPECT_EQ(CString("a\0b", 3).GetLength(), 3);
    // A negative length or repeat count gives an empty string, not an error.
    EXPECT_EQ(CString("abc", -1).GetLength(), 0);
    EXPECT_EQ(CString(3, 'x').view(), "xxx");
    EXPECT_EQ(CString(-2, 'x').view(), "");

    const CString s("a\0\xE0"sv);
    EXPECT_EQ(s.GetAt(1), '\0');
    // Where char is signed the byte E0 reads as -32, which is not equal to 0xE0 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(s[2]), 0xE0);
    // Index 3 is the length, one past the last byte, and holds a terminator that GetLength does
    // not count.
    EXPECT_EQ(s.GetString()[3], '\0') << "GetString is NUL-terminated";

    // The copy is changed both in a byte and in its length, so that memory shared with s would
    // show in either way.
    CString copy = s;
    copy.SetAt(0, 'z');
    copy += "more";
    EXPECT_EQ(s.view(), "a\0\xE0"sv) << "a copy shares nothing with its original";

    // Reserving room must leave the seven bytes of the text as they are, the NUL among them.
    copy.Preallocate(1000);
    EXPECT_EQ(copy.view(), "z\0\xE0more"sv);
    copy.Empty();
    EXPECT_TRUE(copy.IsEmpty());
}

}  // namespace
