// SPDX-License-Identifier: MIT
// The window and korvalent-cli write the same contents page for the same folder and the
// same corrections.

#include "tests/window/ContentsFixture.h"

namespace contents_test {
namespace {

// This file's tests, on the window with a folder chosen (ContentsFixture).
class PageParityTest : public ContentsFixture {};

// Fills one folder; called for the window's and for the tool's with the same names and bytes, so a
// difference between the two pages can only come from how they were written. The parent must
// exist, as create_directory makes one level only.
void WriteIssue(const fs::path& folder)
{
    fs::create_directory(folder);
    WriteBytes(folder / "a.htm", "<p>Alpha article</p>\n");
    WriteBytes(folder / "b.htm", "<p>Beta article</p>\n");
    // The ampersand has a meaning of its own in HTML, so both writers must treat this name alike.
    WriteBytes(folder / "A&B.htm", "<p>Both</p>\n");
    WriteBytes(folder / "Спорт.htm", "<p>Спорт</p>\n");
}

// Takes two equal folders through the same steps, one by the window's commands and one by
// korvalent-cli, and compares the two index.htm files byte for byte after each step.
TEST_F(PageParityTest, TheWindowAndTheBatchToolWriteTheSamePage)
{
    struct Row {
        const char* name;
        const char* title;  // UTF-8
    };
    const Row rows[] = {
        {"a Cyrillic title", "Новости спорта"},
        {"a title with characters outside Windows-1251", "Знак ✓ и 漢 <b>"},
    };
    ASSERT_TRUE(Start());
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Numbered per title (window0 and batch0, then window1 and batch1), so the second title
        // starts without a page or corrections left by the first.
        const fs::path window = dir / ("window" + std::to_string(n));
        const fs::path batch = dir / ("batch" + std::to_string(n));
        ++n;
        WriteIssue(window);
        WriteIssue(batch);

        ChooseDir(window);
        ASSERT_EQ(List()->count(), 4);
        Press(ID_MODE_AUTO);
        ASSERT_EQ(RunProgram(KORVALENT_CLI, {"contents", batch.string()}).status, 0);
        const std::string page = ReadBytes(window / "index.htm");
        // A page longer than its head and closing has entries in it; without this, two empty pages
        // would pass as equal.
        EXPECT_GT(page.size(), PageHead().size() + kPageClosing.size());
        EXPECT_EQ(page, ReadBytes(batch / "index.htm"));

        DoubleClick("b.htm");
        Correct(QString::fromUtf8(row.title), Ending::EnterKey);
        ASSERT_EQ(RunProgram(KORVALENT_CLI, {"retitle", batch.string(), "b.htm", row.title}).status, 0);
        const std::string corrected = ReadBytes(window / "index.htm");
        // Guards the comparison below: if neither side had applied the correction, the pages would
        // still be equal.
        EXPECT_NE(corrected, page);
        EXPECT_EQ(corrected, ReadBytes(batch / "index.htm"));

        // A second correction, now for an article whose file name is Cyrillic, made on a page that
        // already carries one.
        DoubleClick("Спорт.htm");
        Correct(QString::fromUtf8(row.title), Ending::EnterKey);
        ASSERT_EQ(RunProgram(KORVALENT_CLI, {"retitle", batch.string(), "Спорт.htm", row.title}).status, 0);
        const std::string twice = ReadBytes(window / "index.htm");
        EXPECT_EQ(twice, ReadBytes(batch / "index.htm"));

        // A late article, and the page made again: the corrections are carried over alike.
        WriteBytes(window / "c.htm", "<p>Late</p>\n");
        WriteBytes(batch / "c.htm", "<p>Late</p>\n");
        // Choosing the folder again comes before the command here; the last step below leaves it
        // out on purpose.
        ChooseDir(window);
        Press(ID_MODE_AUTO);
        ASSERT_EQ(RunProgram(KORVALENT_CLI, {"contents", batch.string()}).status, 0);
        const std::string again = ReadBytes(window / "index.htm");
        EXPECT_EQ(again, ReadBytes(batch / "index.htm"));
        EXPECT_NE(again.find(PageEntry("c.htm", "c.htm")), std::string::npos) << again;
        EXPECT_NE(again, page) << "the corrections are still there";

        // The folder changed after it was chosen, the page made without choosing it again.
        for (const fs::path& folder : {window, batch}) {
            // One name goes and one comes, so a page made from the old list would fail twice: by
            // lacking d.htm and by still naming a.htm.
            fs::remove(folder / "a.htm");
            WriteBytes(folder / "d.htm", "<p>Later still</p>\n");
        }
        Press(ID_MODE_AUTO);
        ASSERT_EQ(RunProgram(KORVALENT_CLI, {"contents", batch.string()}).status, 0);
        const std::string now = ReadBytes(window / "index.htm");
        EXPECT_EQ(now, ReadBytes(batch / "index.htm"));
        EXPECT_NE(now.find(PageEntry("d.htm")), std::string::npos) << now;
        // The quote is part of the search, so it finds the name where it ends a quoted attribute
        // value.
        EXPECT_EQ(now.find("a.htm\""), std::string::npos) << now;
    }
    // Nothing clears the messages inside the loop, so this covers every step for both titles.
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace contents_test
