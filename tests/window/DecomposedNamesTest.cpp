// SPDX-License-Identifier: MIT
// An issue whose folder, whose parent folder and whose article are named with letters
// written decomposed on disk (й as и and a combining breve): listed composed, and every
// command reaches the files on disk.

#include <QFile>

#include "tests/window/ContentsFixture.h"

namespace contents_test {
namespace {

// This file's tests, on the window with a folder chosen (ContentsFixture).
class DecomposedNamesTest : public ContentsFixture {};

// "Мой" as the file system holds it: и and U+0306.
const std::string kDecomposedMoi = "Мои\u0306";

TEST_F(DecomposedNamesTest, AnIssueNamedWithDecomposedLettersWorksEndToEnd)
{
    const fs::path parent = dir / (kDecomposedMoi + " журнал");
    const fs::path issue = parent / ("Выпуск " + kDecomposedMoi);
    fs::create_directories(issue);
    WriteBytes(issue / "a.htm", "<p>Alpha article</p>\n");
    WriteBytes(issue / (kDecomposedMoi + ".htm"), "<p>Moi article</p>\n");
    ASSERT_TRUE(Start());

    ChooseDir(issue);
    ASSERT_EQ(List()->count(), 2);
    EXPECT_EQ(PathNow(), (dir / "Мой журнал" / "Выпуск Мой").string() + "/*.htm") << "held composed";

    DoubleClick("a.htm");
    EXPECT_TRUE(Text()->toPlainText().contains("Alpha article"));
    DoubleClick("Мой.htm");
    EXPECT_EQ(Caption(), QString::fromUtf8("Мой.htm - Korvalent"));
    EXPECT_TRUE(Text()->toPlainText().contains("Moi article"));

    Press(ID_MODE_AUTO);
    // The link reaches the name on disk; its text is the name as listed.
    const std::string moiEntry = "<li><a href=\"" + W1251("Мои") + "&#774;.htm\">" + W1251("Мой.htm") + "</a></li>\n";
    const std::string page = ReadBytes(issue / "index.htm");
    EXPECT_EQ(page, PageHead() + PageEntry("a.htm", "a.htm") + moiEntry + kPageClosing);

    DoubleClick("Мой.htm");
    const TitleDialogRun run = Correct(QString::fromUtf8("Мой заголовок"), Ending::EnterKey);
    EXPECT_EQ(run.shownText, QString::fromUtf8("Мой.htm"));
    std::string corrected = moiEntry;
    corrected.replace(corrected.find(">" + W1251("Мой.htm")) + 1, W1251("Мой.htm").size(), W1251("Мой заголовок"));
    EXPECT_EQ(ReadBytes(issue / "index.htm"), PageHead() + PageEntry("a.htm", "a.htm") + corrected + kPageClosing);

    Frame()->ExecuteCommand(ID_VIEW_AS_HTML);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toStdString(), (issue / "index.htm").string());
    EXPECT_TRUE(QFile::exists(opened[0]));

    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : MessageTexts()[0]);
    // Nothing was made under the composed names.
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{kDecomposedMoi + " журнал"});
    EXPECT_EQ(ListFolder(parent), std::vector<std::string>{"Выпуск " + kDecomposedMoi});
    EXPECT_EQ(ListFolder(issue), (std::vector<std::string>{"a.htm", "index.htm", kDecomposedMoi + ".htm"}));
}

}  // namespace
}  // namespace contents_test
