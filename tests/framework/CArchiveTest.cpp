// SPDX-License-Identifier: MIT
#include "framework/CArchive.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Files.h"
#include "tests/support/PrintTo.h"
#include "tests/support/TempDir.h"

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

// The boundary cases count their bytes from this value; with another default they would still
// pass, but CR and LF would no longer fall on the two sides of a refill.
constexpr std::size_t kBuffer = 4096;  // the archive's default buffer

std::vector<std::string> ReadLines(const CString& path)
{
    CFile file(path, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    std::vector<std::string> lines;
    // A non-empty start value shows that ReadString clears the string at the end of the file, even
    // when the file is empty and the loop body never runs.
    CString line("left over");
    while (ar.ReadString(line))
        lines.emplace_back(line.view());
    EXPECT_TRUE(line.IsEmpty()) << "the end of the file leaves the string empty";
    EXPECT_FALSE(ar.ReadString(line)) << "the end of the file stays the end";
    return lines;
}

struct LinesCase {
    const char* name;
    std::string contents;
    std::vector<std::string> lines;
};

TEST(CArchiveTest, ReadStringSplitsLines)
{
    const std::string longLine(10000, 'y');
    const std::string fullBuffer(kBuffer, 'x');
    // 4095 x and a CR fill the first buffer, so the LF arrives with the next read and the CR must
    // be held until it is known what follows. The lone CR case has the same split with a b behind
    // it, and there the CR belongs to the line. The long line of 10,000 bytes spans three buffers.
    const LinesCase cases[] = {
        {"CR LF line ends", "a\r\nb\r\n", {"a", "b"}},
        {"an empty line between", "a\r\n\r\nb", {"a", "", "b"}},
        {"LF line ends", "a\nb\n", {"a", "b"}},
        {"last line not ended", "a\nb", {"a", "b"}},
        {"only a line end", "\r\n", {""}},
        {"two empty lines", "\n\r\n", {"", ""}},
        {"empty file", "", {}},
        {"a lone CR stays in the line", "a\rb\r\n", {"a\rb"}},
        {"a CR at the end of the file stays", "a\r", {"a\r"}},
        {"CR CR LF keeps the first CR", "a\r\r\nb", {"a\r", "b"}},
        {"NUL bytes", "a\0b\r\n\0"s, {"a\0b"s, "\0"s}},
        {"high bytes", "\xCE\xE3\r\n\xFF", {"\xCE\xE3", "\xFF"}},
        {"CR LF split across the buffer end", std::string(kBuffer - 1, 'x') + "\r\nb",
         {std::string(kBuffer - 1, 'x'), "b"}},
        {"CR LF ends exactly at the buffer end", std::string(kBuffer - 2, 'x') + "\r\nb",
         {std::string(kBuffer - 2, 'x'), "b"}},
        {"LF first in the second buffer", fullBuffer + "\nb", {fullBuffer, "b"}},
        {"lone CR at the buffer end", std::string(kBuffer - 1, 'x') + "\rb\n",
         {std::string(kBuffer - 1, 'x') + "\rb"}},
        {"a line longer than the buffer", longLine + "\r\nz", {longLine, "z"}},
        {"a long last line, not ended", "a\n" + longLine, {"a", longLine}},
    };
    TempDir dir;
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadLines(ProgramPath(dir.Write("article.htm", c.contents))), c.lines);
    }
}

// A new load buffer size, set before the first read or between lines, changes none of the
// lines: what was read ahead comes first, also when it is more than the new size.
TEST(CArchiveTest, LoadBufferSizeChangesNoLine)
{
    std::string contents;
    std::vector<std::string> all;
    for (int i = 0; i < 3000; ++i) {
        all.push_back(std::string(static_cast<std::size_t>(i % 97), 'a' + static_cast<char>(i % 26)) + "\r");
        contents += all.back() + (i % 3 == 0 ? "\n" : "\r\n");
        if (i % 3 == 0)
            all.back().pop_back();  // with the LF, a CR LF line end
    }
    struct SizeCase {
        const char* name;
        int nLinesBefore;
        int nBufSize;
    };
    // Seven lines use up 39 bytes of the first 4096, so about 4,000 are still waiting when the
    // size drops to 16. With a size of one byte, once the read-ahead is used up, a CR and its LF
    // come in separate reads.
    const SizeCase cases[] = {
        {"larger, before the first read", 0, 64 * 1024},
        {"larger, with bytes read ahead", 7, 64 * 1024},
        {"smaller than the bytes read ahead", 7, 16},
        {"one byte", 1, 1},
    };
    TempDir dir;
    const CString path = ProgramPath(dir.Write("article.htm", contents));
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file(path, CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        std::vector<std::string> lines;
        CString line;
        for (int i = 0; i < c.nLinesBefore && ar.ReadString(line); ++i)
            lines.emplace_back(line.view());
        ar.SetLoadBufferSize(c.nBufSize);
        while (ar.ReadString(line))
            lines.emplace_back(line.view());
        // Compared as a bool, so a failure does not print the lines.
        EXPECT_TRUE(lines == all);
    }
}

TEST(CArchiveTest, WriteStringWritesExactlyTheBytes)
{
    TempDir dir;
    const CString path = dir.Program("out.txt");
    const std::string big(3 * kBuffer + 5, 'b');
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        ar.WriteString(CString("line"));  // no line end is added
        // The view keeps the NUL. These four bytes and the four of "line" are the 8 taken off the
        // next string: 8 + 4088 = 4096.
        ar.WriteString("\r\n\0\xE0"sv);
        ar.WriteString(std::string(kBuffer - 8, 'a'));  // fills the buffer exactly
        ar.WriteString("b");                            // one byte past it
        ar.WriteString(std::string(kBuffer - 1, 'c'));  // one byte past it again
        ar.WriteString(big);                            // larger than the buffer: written through
        ar.WriteString("tail");
        ar.WriteString(CString());
        ar.Close();
        file.Close();
    }
    // The large string bypasses the buffer, so the bytes buffered before it have to reach the file
    // first; comparing the whole file shows a wrong order as well as a lost byte.
    EXPECT_EQ(ReadBytes(dir / "out.txt"),
              "line\r\n\0\xE0"s + std::string(kBuffer - 8, 'a') + "b" + std::string(kBuffer - 1, 'c') + big + "tail");
}

TEST(CArchiveTest, ArchiveDestroyedWithoutCloseWritesNothingMore)
{
    TempDir dir;
    const CString path = dir.Program("out.txt");
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        {
            CArchive ar(&file, CArchive::store);
            ar.WriteString("kept");
            ar.Close();
            ar.WriteString("discarded");
        }
        // The inner scope ends the archive while the file is still open, so this length shows that
        // its destructor passed nothing on; the four bytes are those of "kept".
        EXPECT_EQ(file.GetLength(), 4u);
        file.Close();
    }
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "kept");
}

}  // namespace
