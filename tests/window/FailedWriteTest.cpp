// SPDX-License-Identifier: MIT
// A contents page that cannot be written: one message that names the file and the reason,
// the old page whole, nothing left behind, and the list answering double-clicks again.

#include <cstring>

#include "tests/window/ContentsFixture.h"

namespace contents_test {
namespace {

// This file's tests, on the window with a folder chosen (ContentsFixture).
class FailedWriteTest : public ContentsFixture {};

const std::string kOldPage = "<html><body>the old page, kept</body></html>\n";
// An old page with an entry for b.htm, for the correction to find.
const std::string kOldEntries = "<ul>\n<li><a href=\"b.htm\">b.htm</a></li>\n</ul>\n";

// How a row runs the command.
enum class Command {
    Auto,            // ID_MODE_AUTO
    Correct,         // ID_MODE_CORRECT after a double-click on b.htm, the dialog confirmed
    CorrectRefused,  // the same, refused before the dialog opens
};


// A folder's page as the test compares it: its bytes, or a mark for a folder in its place.
std::string PageState(const fs::path& page)
{
    if (fs::is_directory(page))
        return "<a folder>";
    return fs::exists(page) ? ReadBytes(page) : "<none>";
}

TEST_F(FailedWriteTest, AFailedWriteKeepsTheOldPageAndSaysSo)
{
    struct Row {
        const char* name;
        std::function<void(const fs::path& folder)> prepare;
        Command command;
        rlim_t nSizeLimit;  // 0: none
        std::string reason;
    };
    const Row rows[] = {
        {"a folder named index.htm", [](const fs::path& f) { fs::create_directory(f / "index.htm"); }, Command::Auto, 0,
         "Is a directory"},
        {"a symbolic link named index.htm",
         [](const fs::path& f) {
             WriteBytes(f / "elsewhere.txt", kOldPage);
             fs::create_symlink("elsewhere.txt", f / "index.htm");
         },
         Command::Auto, 0, "символическая ссылка на «elsewhere.txt»"},
        {"the same, the correction",
         [](const fs::path& f) {
             WriteBytes(f / "elsewhere.txt", kOldEntries);
             fs::create_symlink("elsewhere.txt", f / "index.htm");
         },
         Command::CorrectRefused, 0, "символическая ссылка на «elsewhere.txt»"},
        {"a file size limit, the automatic command", [](const fs::path& f) { WriteBytes(f / "index.htm", kOldPage); },
         Command::Auto, 64, std::strerror(EFBIG)},
        {"a file size limit, the correction", [this](const fs::path&) { Press(ID_MODE_AUTO); }, Command::Correct, 64,
         std::strerror(EFBIG)},
    };
    ASSERT_TRUE(Start());
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = dir / ("issue" + std::to_string(n++));
        fs::create_directory(folder);
        WriteBytes(folder / "a.htm", "<p>Alpha article</p>\n");
        WriteBytes(folder / "b.htm", "<p>Beta article</p>\n");
        ChooseDir(folder);
        row.prepare(folder);
        ChooseDir(folder);  // listed as the automatic command finds it
        if (row.command != Command::Auto)
            DoubleClick("b.htm");
        const bool bFileSelected = Left()->m_bFileSelected;
        const int nListed = List()->count();
        const std::string before = PageState(folder / "index.htm");
        const std::vector<std::string> names = ListFolder(folder);
        messages.clear();
        {
            std::optional<FileSizeLimit> limit;
            if (row.nSizeLimit)
                limit.emplace(row.nSizeLimit);
            switch (row.command) {
            case Command::Auto:
                Press(ID_MODE_AUTO);
                break;
            case Command::Correct:
                Correct(QString::fromUtf8("Новости спорта"), Ending::EnterKey);
                break;
            case Command::CorrectRefused:
                EXPECT_FALSE(CorrectWithoutDialog()) << "the dialog opened for a page that is not written";
                break;
            }
        }

        const std::vector<std::string> texts = MessageTexts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find("Не удалось записать «" + (folder / "index.htm").string() + "»"), std::string::npos)
            << texts[0];
        EXPECT_NE(texts[0].find(row.reason), std::string::npos) << texts[0];
        EXPECT_EQ(PageState(folder / "index.htm"), before);
        EXPECT_EQ(ListFolder(folder), names);
        EXPECT_FALSE(Frame()->m_bAutoRunning);
        EXPECT_EQ(PathNow(), (folder / "index.htm").string());
        EXPECT_EQ(List()->count(), nListed);
        EXPECT_EQ(Left()->m_bFileSelected, bFileSelected);

        DoubleClick("a.htm");
        EXPECT_EQ(Caption(), QString("a.htm - Korvalent"));
    }
}

// A read-only folder and a read-only page: the page cannot be replaced nor rewritten.
TEST_F(FailedWriteTest, AReadOnlyPageInAReadOnlyFolderIsKeptAndTheMessageSaysWhy)
{
    WriteBytes(dir / "a.htm", "<p>Alpha article</p>\n");
    WriteBytes(dir / "b.htm", "<p>Beta article</p>\n");
    WriteBytes(dir / "index.htm", kOldPage);
    ASSERT_EQ(::chmod((dir / "index.htm").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());
    ASSERT_EQ(List()->count(), 3);

    // As root the command runs in a child process that has become nobody; it reports what
    // the window would show.
    const std::string report = RunUnprivileged([this] {
        Frame()->ExecuteCommand(ID_MODE_AUTO);
        std::string out = std::to_string(messages.size()) + "\n" + (Frame()->m_bAutoRunning ? "1" : "0") + "\n" +
                          PathNow() + "\n";
        for (const std::string& text : MessageTexts())
            out += text;
        return out;
    });

    const std::string page = (dir / "index.htm").string();
    const std::string head = "1\n0\n" + page + "\n";  // one message, the flag clear, the path switched
    ASSERT_EQ(report.substr(0, head.size()), head) << report;
    const std::string text = report.substr(head.size());
    EXPECT_NE(text.find("Не удалось записать «" + page + "»"), std::string::npos) << text;
    EXPECT_NE(text.find(std::strerror(EACCES)), std::string::npos) << text;
    EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);
    EXPECT_EQ(fs::status(dir / "index.htm").permissions() & fs::perms::all, fs::perms(0444));
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.htm", "b.htm", "index.htm"}));
}

}  // namespace
}  // namespace contents_test
