// SPDX-License-Identifier: MIT
#include "framework/CFileFind.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/CodePage.h"
#include "tests/support/PrintTo.h"
#include "tests/support/TempDir.h"

namespace {

class CFileFindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 日本.htm has no Windows-1251 form and the name with the byte FF is not valid UTF-8, so
        // these two have no program name. The last name is й written as и and a combining breve.
        // a.html must stay out of a search for *.htm.
        for (const char* name : {"a.htm", "B.HTM", "ёж.htm", "Ёлка.HTM", "a.html", "readme.txt", ".h.htm", "日本.htm",
                                 "\xff.htm", "и\u0306.htm"})
            m_dir.Write(name, "");
        m_dir.MakeFolder("x.htm");
    }

    // What a whole search finds, sorted by their UTF-8 bytes (the file system's order is its
    // own): the program names, "<none>" for each name without a program form, and the native names.
    struct Found {
        std::vector<std::string> names;
        std::vector<std::string> natives;
    };
    [[nodiscard]] Found FindAll(const CString& strPattern) const
    {
        Found found;
        CFileFind finder;
        EXPECT_TRUE(finder.FindFile(strPattern));
        while (finder.FindNextFile()) {
            found.names.push_back(finder.HasProgramName() ? codepage::ToUtf8(finder.GetFileName()) : "<none>");
            found.natives.push_back(finder.GetNativeName());
        }
        // A search that broke off on a read error would end the loop as well; 0 shows that it came
        // to the last entry.
        EXPECT_EQ(finder.GetLastError(), 0);
        // Byte order puts capitals before small Latin letters and Cyrillic after both: Ё is D0 81,
        // й is D0 B9, ё is D1 91. The expected lists follow it.
        std::sort(found.names.begin(), found.names.end());
        std::sort(found.natives.begin(), found.natives.end());
        return found;
    }

    TempDir m_dir;
};

TEST_F(CFileFindTest, FindsEveryMatchingEntryWithoutRegardToLetterCase)
{
    struct Row {
        const char* name;
        CString pattern;
        std::vector<std::string> names;
    };
    // The ? takes й as one character though it is two code points on disk, and the single byte FF
    // as one too; 日本.htm has two characters before the dot and is left out.
    const Row rows[] = {
        {"the articles' pattern: folders, hidden names and names without a form too", "*.htm",
         {".h.htm", "<none>", "<none>", "B.HTM", "a.htm", "x.htm", "Ёлка.HTM", "й.htm", "ёж.htm"}},
        {"capitals in the pattern", "*.HTM",
         {".h.htm", "<none>", "<none>", "B.HTM", "a.htm", "x.htm", "Ёлка.HTM", "й.htm", "ёж.htm"}},
        {"a Cyrillic letter in the other case", "ё*"_w1251, {"Ёлка.HTM", "ёж.htm"}},
        {"? is one character: a decomposed letter, a byte that is not UTF-8", "?.htm",
         {"<none>", "B.HTM", "a.htm", "x.htm", "й.htm"}},
        {"an exact name", "README.TXT", {"readme.txt"}},
        {"nothing matches", "*.doc", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindAll(m_dir.Program() + "/" + row.pattern).names, row.names);
    }
}

TEST_F(CFileFindTest, GivesTheNameOnDiskBesideTheProgramName)
{
    const Found found = FindAll(m_dir.Program() + "/?.htm");
    // The program name of the fourth entry is the composed й, but its native name keeps the bytes
    // on disk, D0 B8 CC 86.
    EXPECT_EQ(found.natives, (std::vector<std::string>{"B.HTM", "a.htm", "x.htm", "и\u0306.htm", "\xff.htm"}));
}

TEST_F(CFileFindTest, DotsAreNeverFound)
{
    // As a plain pattern this fits "." and ".." too, so the search has to leave them out itself.
    EXPECT_EQ(FindAll(m_dir.Program() + "/.*").names, (std::vector<std::string>{".h.htm"}));
}

TEST_F(CFileFindTest, AFolderThatCannotBeReadSaysWhy)
{
    struct Row {
        const char* name;
        CString pattern;
        int nErrno;
    };
    // The view's explicit length carries the NUL into the path. Cut at the NUL, the folder part
    // would name the existing folder, and the search would succeed instead of giving EINVAL.
    const Row rows[] = {
        {"a missing folder", m_dir.Program("missing") + "/*.htm", ENOENT},
        {"a file in the folder's place", m_dir.Program("readme.txt") + "/*.htm", ENOTDIR},
        {"a NUL byte in the folder", m_dir.Program() + CString(std::string_view("\0x", 2)) + "/*.htm", EINVAL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CFileFind finder;
        EXPECT_FALSE(finder.FindFile(row.pattern));
        EXPECT_EQ(finder.GetLastError(), row.nErrno);
        // After a refused FindFile a loop over FindNextFile runs zero times.
        EXPECT_FALSE(finder.FindNextFile());
    }
}

}  // namespace
