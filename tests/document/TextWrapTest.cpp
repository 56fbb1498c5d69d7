// SPDX-License-Identifier: MIT
#include "document/TextWrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CFile.h"
#include "framework/StringArray.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// n words of length w take n * (w + 1) - 1 characters: twelve of "word" give 59, so the space
// after them is at index 59, just inside the first sixty.
std::string Words(int nWords, const std::string& word)
{
    std::string s;
    for (int i = 0; i < nWords; ++i)
        s += (i ? " " : "") + word;
    return s;
}

std::string Repeat(char c, int n)
{
    return std::string(static_cast<std::size_t>(n), c);
}

std::vector<std::string> Pieces(const std::string& line)
{
    std::vector<std::string> pieces;
    // The views are copied into strings, so the result does not depend on how long the callback's
    // argument stays valid.
    textwrap::ForEachPiece(line, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
    return pieces;
}

struct CutCase {
    const char* name;
    std::string line;
    std::vector<std::string> pieces;
};

TEST(TextWrapTest, CutsAtTheLastSpaceBeforeEverySixtiethPosition)
{
    // Split positions are multiples of 60 from the start of the line, not from the last cut. In
    // the early-space case position 60 falls back to the space at index 10 and position 120 to the
    // one at 107, so the middle piece holds indexes 11 to 106, 96 characters. With no space after
    // the start of the piece the cut is at the position itself: "aaaa " and 200 b are cut at 4,
    // 120 and 180, which leaves 115, 60 and 25 b. The space at a cut is dropped.
    const CutCase cases[] = {
        {"empty line", "", {""}},
        {"exactly 60 characters", Repeat('a', 60), {Repeat('a', 60)}},
        {"61 characters ending in a space", Repeat('a', 60) + " ", {Repeat('a', 60), ""}},
        {"thirty four-letter words", Words(30, "word"), {Words(12, "word"), Words(12, "word"), Words(6, "word")}},
        {"a cut falls back to an early space, the next piece is long",
         Repeat('a', 10) + " " + Repeat('b', 55) + " " + Repeat('c', 40) + " " + Repeat('d', 30),
         {Repeat('a', 10), Repeat('b', 55) + " " + Repeat('c', 40), Repeat('d', 30)}},
        {"a space at the very end gives an empty last piece", Repeat('a', 59) + " " + Repeat('b', 60) + " ",
         {Repeat('a', 59), Repeat('b', 60), ""}},
        {"a space exactly at the split position", Repeat('a', 60) + " " + Repeat('b', 10), {Repeat('a', 60), Repeat('b', 10)}},
        {"a run without spaces is cut hard and loses nothing", Repeat('x', 150), {Repeat('x', 60), Repeat('x', 60), Repeat('x', 30)}},
        {"a hard cut after an early space",
         "aaaa " + Repeat('b', 200), {"aaaa", Repeat('b', 115), Repeat('b', 60), Repeat('b', 25)}},
        {"a space at the start of a piece is no break point", Repeat('a', 60) + "  " + Repeat('b', 70),
         {Repeat('a', 60), " " + Repeat('b', 58), Repeat('b', 12)}},
        {"only the space breaks, not a tab", Repeat('a', 30) + "\t" + Repeat('b', 39), {Repeat('a', 30) + "\t" + Repeat('b', 29), Repeat('b', 10)}},
        {"a leading space is kept", " " + Repeat('a', 70), {" " + Repeat('a', 59), Repeat('a', 11)}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pieces(c.line), c.pieces);
    }
}

TEST(TextWrapTest, LongLineNeedsMoreThanEightyPieces)
{
    const std::string line = Words(2000, "word");  // 9,999 characters
    const std::vector<std::string> pieces = Pieces(line);
    // Split positions 60 to 9960 lie inside the 9,999 characters, which makes 166 cuts and 167
    // pieces. Each cut falls on a space, so joining with one space gives the line again.
    EXPECT_EQ(pieces.size(), 167U);
    std::string joined;
    for (const std::string& piece : pieces)
        joined += (joined.empty() ? "" : " ") + piece;
    EXPECT_EQ(joined, line);
}

TEST(TextWrapTest, WritesEveryPieceWithCrLf)
{
    TempDir dir;
    struct WriteCase {
        const char* name;
        std::vector<CString> lines;
        std::string bytes;
    };
    const WriteCase cases[] = {
        {"no lines, no bytes", {}, ""},
        {"an empty line is a bare CR LF", {CString("a"), CString(), CString("b")}, "a\r\n\r\nb\r\n"},
        {"pieces of one line follow one another", {CString(Words(15, "word").c_str()), CString("\xE0\xFF")},
         Words(12, "word") + "\r\n" + Words(3, "word") + "\r\n\xE0\xFF\r\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir.path() / "out.tmp";
        {
            CFile file(ProgramPath(path), CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            textwrap::WriteWrappedLines(ar, c.lines.data(), static_cast<int>(c.lines.size()));
            // The archive is closed first, while the file can still take the bytes left in the
            // archive's buffer.
            ar.Close();
            file.Close();
        }
        // With no lines the file must still exist and be empty, so its presence is checked apart
        // from its bytes.
        ASSERT_TRUE(std::filesystem::is_regular_file(path));
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
}

}  // namespace
