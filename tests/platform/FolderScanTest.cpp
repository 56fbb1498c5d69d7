// SPDX-License-Identifier: MIT
#include "platform/FolderScan.h"

#include <vector>

#include <gtest/gtest.h>

#include "framework/CFile.h"
#include "framework/CodePage.h"
#include "tests/support/Files.h"
#include "tests/support/PrintTo.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so m_dir starts afresh and names made by
// one test cannot turn up in another's listing.
class FolderScan : public ::testing::Test {
protected:
    // Names of every kind; the names on disk are UTF-8.
    void MakeNamesOfEveryKind()
    {
        // A.HTM and a.htm have to be two files, so the temporary folder needs a file system that
        // tells letter case apart and takes names that are not UTF-8.
        for (const char* name : {"b.htm", "A.HTM", "a.htm", "Zeta.htm", "_x.htm", "10.htm", "2.htm", "Ёж.htm",
                                 "Мир.htm", "ёлка.htm", ".h.htm", "a.html", "a.htm.bak", "readme.txt", "日本.htm",
                                 "日本.txt", "\xff.htm", "и\u0306.htm", "*Новости.htm", "a?b.htm"})
            WriteBytes(m_dir / name, "");
        fs::create_directory(m_dir / "x.htm");
    }

    // Takes only the last part of the path, such as "*.htm", and puts the fixture's folder before
    // it.
    [[nodiscard]] platform::FileFindResult Find(const CString& strPattern) const
    {
        return platform::FindFiles(m_dir.Program() + "/" + strPattern);
    }

    TempDir m_dir;
};

// Converts the names to UTF-8 to compare them with this file's literals, and keeps their order, so
// the comparisons check the sorting too.
std::vector<std::string> Names(const platform::FileFindResult& result)
{
    std::vector<std::string> names;
    for (const CString& name : result.names)
        names.push_back(codepage::ToUtf8(name));
    return names;
}

TEST_F(FolderScan, ListsMatchingNamesInTheNtfsOrder)
{
    MakeNamesOfEveryKind();
    const platform::FileFindResult result = Find("*.htm");

    EXPECT_TRUE(result.bFolderRead);
    // Upper-case code points decide; "A.HTM" and "a.htm" are equal so, and their bytes decide.
    // The folder x.htm and the hidden .h.htm are taken; й written decomposed is composed.
    EXPECT_EQ(Names(result), (std::vector<std::string>{"*Новости.htm", ".h.htm", "10.htm", "2.htm", "A.HTM", "a.htm",
                                                       "a?b.htm", "b.htm", "x.htm", "Zeta.htm", "_x.htm", "Ёж.htm",
                                                       "ёлка.htm", "й.htm", "Мир.htm"}));
    // 日本.htm and the name that is not UTF-8 have no Windows-1251 form; 日本.txt does not match.
    EXPECT_EQ(result.nUnmappable, 2);
    // These are the bytes as they stand on disk, since a name without a Windows-1251 form cannot
    // go into names.
    EXPECT_EQ(result.unlisted, (std::vector<std::string>{"日本.htm", "\xff.htm"}));
}

TEST_F(FolderScan, MatchesWildcardsWithoutRegardToLetterCase)
{
    MakeNamesOfEveryKind();
    struct Case {
        const char* name;
        CString pattern;
        std::vector<std::string> expected;
    };
    // Each expected list is in sorted order as well. In "a*?b.htm" the * takes nothing and the ?
    // takes the name's own question mark, which leaves "b.htm" to match literally.
    const Case cases[] = {
        {"capital extension", "*.HTM", {"*Новости.htm", ".h.htm", "10.htm", "2.htm", "A.HTM", "a.htm", "a?b.htm",
                                        "b.htm", "x.htm", "Zeta.htm", "_x.htm", "Ёж.htm", "ёлка.htm", "й.htm",
                                        "Мир.htm"}},
        {"? is one character, a Cyrillic letter too", "?.htm", {"2.htm", "A.HTM", "a.htm", "b.htm", "x.htm", "й.htm"}},
        {"ASCII prefix", "a*", {"A.HTM", "a.htm", "a.htm.bak", "a.html", "a?b.htm"}},
        {"a name's * is matched by the pattern's *, not by itself", "*н*"_w1251, {"*Новости.htm"}},
        {"a name's * is one character for ?", "?новости.htm"_w1251, {"*Новости.htm"}},
        {"a name's ? is matched by the pattern's * and ?", "a*?b.htm", {"a?b.htm"}},
        {"Cyrillic prefix in the other case", "ё*"_w1251, {"Ёж.htm", "ёлка.htm"}},
        {"exact name", "ZETA.HTM", {"Zeta.htm"}},
        {"no match", "*.doc", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Names(Find(c.pattern)), c.expected);
    }
}

// й.htm beside its twin written with и and a breve: both give the same name. The composed
// one is listed, once; the twin is counted with the names that are not listed.
TEST_F(FolderScan, ANameAndItsDecomposedTwinAreListedOnce)
{
    const TempDir& dir = m_dir;
    WriteBytes(dir / "й.htm", "composed");
    WriteBytes(dir / "и\u0306.htm", "decomposed");
    WriteBytes(dir / "ёж.htm", "");

    const platform::FileFindResult result = platform::FindFiles(dir.Program() + "/*.htm");

    // ёж.htm was created last but comes first: the capitals decide, and Ё (U+0401) is below Й
    // (U+0419).
    EXPECT_EQ(Names(result), (std::vector<std::string>{"ёж.htm", "й.htm"}));
    // The twin is counted here although its composed form fits Windows-1251, so the count also
    // covers names dropped as duplicates.
    EXPECT_EQ(result.nUnmappable, 1);
    EXPECT_EQ(result.unlisted, std::vector<std::string>{"и\u0306.htm"});
    // The listed name has to lead back to the composed file, not to its twin.
    EXPECT_EQ(AfxNativePath(dir.Program() + "/" + *codepage::FromUtf8("й.htm")), (dir / "й.htm").string());
}

// An empty list alone does not tell a failure from a pattern without matches; bFolderRead and the
// reason do.
TEST_F(FolderScan, FolderThatCannotBeReadGivesNoNamesAndTheReason)
{
    const TempDir& dir = m_dir;
    WriteBytes(dir / "file", "");
    struct Case {
        const char* name;
        CString pattern;
        const char* reason;
    };
    const Case cases[] = {
        {"missing folder", dir.Program("missing") + "/*.htm", "No such file or directory"},
        {"a file in the folder's place", dir.Program("file") + "/*.htm", "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::FileFindResult result = platform::FindFiles(c.pattern);
        EXPECT_FALSE(result.bFolderRead);
        EXPECT_TRUE(result.names.empty());
        EXPECT_EQ(AfxFormatReason(result.reason, AfxLanguage::English), c.reason);
    }
}

TEST_F(FolderScan, HoldsAnyNumberOfNames)
{
    const TempDir& dir = m_dir;
    // Starting at 1000 gives every name four digits, so character order is also number order;
    // without that, 10.htm would sort before 2.htm.
    for (int i = 0; i < 250; ++i)
        WriteBytes(dir / (std::to_string(1000 + i) + ".htm"), "");

    const platform::FileFindResult result = platform::FindFiles(dir.Program("*.htm"));

    // This has to stop the test on failure, because front() and back() are undefined on an empty
    // vector.
    ASSERT_EQ(result.names.size(), 250u);
    EXPECT_EQ(result.names.front(), "1000.htm");
    EXPECT_EQ(result.names.back(), "1249.htm");
}

}  // namespace
