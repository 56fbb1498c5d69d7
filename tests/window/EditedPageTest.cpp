// SPDX-License-Identifier: MIT
// Pages edited by hand, through the window's own commands: "Автоматически", and a
// double-click, "Корректировать" and the title dialog. Each gives the editor's text in the
// right entry, as korvalent-cli does (the cases of tests/support/EditedPages.h that the window
// has commands for).

#include "tests/support/EditedPages.h"
#include "tests/window/ContentsFixture.h"

namespace contents_test {
namespace {

// This file's tests, on the window with a folder chosen (ContentsFixture).
class EditedPageTest : public ContentsFixture {};

using edited_pages::Command;

TEST_F(EditedPageTest, EachCommandKeepsTheEditorsTextInItsEntry)
{
    ASSERT_TRUE(Start());
    int n = 0;
    for (const edited_pages::Case& c : edited_pages::Cases()) {
        if (c.command != Command::Contents && c.command != Command::Retitle)
            continue;
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / ("issue" + std::to_string(n++));
        fs::create_directory(folder);
        for (const auto& [name, text] : c.articles)
            WriteBytes(folder / name, edited_pages::W1251(text));
        WriteBytes(folder / "index.htm", PageHead() + edited_pages::W1251(c.oldEntries) + kPageClosing);
        ChooseDir(folder);
        messages.clear();

        if (c.command == Command::Contents) {
            Press(ID_MODE_AUTO);
        } else {
            DoubleClick(c.article.c_str());
            const TitleDialogRun run = Correct(QString::fromStdString(c.title), Ending::EnterKey);
            EXPECT_EQ(run.shownText, QString::fromStdString(c.shown));
        }
        EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : MessageTexts()[0]);
        EXPECT_EQ(ReadBytes(folder / "index.htm"), PageHead() + edited_pages::W1251(c.entriesAfter) + kPageClosing);
    }
}

}  // namespace
}  // namespace contents_test
