// SPDX-License-Identifier: MIT
// Pages edited by hand, through korvalent-cli: each command gives the editor's text in the
// right entry (the cases of tests/support/EditedPages.h).

#include <vector>

#include "tests/support/EditedPages.h"
#include "tests/support/ExpectedPage.h"
#include "tests/support/Files.h"
#include "tests/support/PrintTo.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using edited_pages::Command;
using edited_pages::W1251;

// Runs korvalent-cli once or twice per table row against a real folder and compares the resulting
// index.htm byte for byte. A row supplies only the articles and the entries before and after; the
// same head and closing are put around both, so a change outside the entries fails too.
TEST(EditedPageTest, EachCommandKeepsTheEditorsTextInItsEntry)
{
    for (const edited_pages::Case& c : edited_pages::Cases()) {
        SCOPED_TRACE(c.name);
        // A folder per case: contents lists the .htm files it finds, so articles left by an
        // earlier row would add entries.
        TempDir dir;
        const std::string folder = dir.path().string();
        for (const auto& [name, text] : c.articles)
            WriteBytes(dir / name, W1251(text));
        WriteBytes(dir / "index.htm", PageHead() + W1251(c.oldEntries) + kPageClosing);

        ProgramRun run;
        switch (c.command) {
        case Command::Contents:
            run = RunProgram(KORVALENT_CLI, {"contents", folder});
            break;
        case Command::KeepOrder:
            run = RunProgram(KORVALENT_CLI, {"contents", "--keep-order", folder});
            break;
        // title has to run before retitle, while the page still holds the editor's text.
        case Command::Retitle: {
            const ProgramRun title = RunProgram(KORVALENT_CLI, {"title", folder, c.article});
            EXPECT_EQ(title.status, 0) << title.err;
            // title ends its output with a line feed, which c.shown leaves out.
            EXPECT_EQ(title.out, c.shown + "\n");
            run = RunProgram(KORVALENT_CLI, {"retitle", folder, c.article, c.title});
            break;
        }
        case Command::TitlesApply:
            run = RunProgram(KORVALENT_CLI, {"titles", "--apply", "--quiet", folder});
            break;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(ReadBytes(dir / "index.htm"), PageHead() + W1251(c.entriesAfter) + kPageClosing);
    }
}

}  // namespace
