// SPDX-License-Identifier: MIT
// korvalent-cli contents, title and retitle, run as a script runs them.

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/file.h>
#include <optional>
#include <spawn.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/CodePage.h"
#include "framework/PrivateDir.h"
#include "issue/ContentsPage.h"
#include "tests/issue/IssueTestSupport.h"
#include "tests/support/ExpectedPage.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

// Runs the built korvalent-cli with the arguments.
ProgramRun RunCli(const std::vector<std::string>& args)
{
    return RunProgram(KORVALENT_CLI, args);
}

TEST(IssueCommands, ContentsThenTitleThenRetitleThenTitle)
{
    TempDir dir;
    const std::vector<std::string> files = {"b.htm", "a.htm", "A&B.htm", "a<b>.htm", "say \"hi\".htm",
                                            "two words.htm", "Новости.htm", "notes.txt"};
    for (const std::string& f : files)
        WriteBytes(dir / f, "<p>text</p>\n");
    const std::string folder = dir.path().string();
    // What a killed writer left beside the page goes with the page written next.
    const std::string left = ".index.htm.korvalent-" + AfxHostNamePart() + "-12345-abcdef.tmp";
    WriteBytes(dir / left, "half a page");

    const ProgramRun contents = RunCli({"contents", folder});
    EXPECT_EQ(contents.status, 0) << contents.err;
    EXPECT_EQ(contents.err, "");
    EXPECT_FALSE(fs::exists(dir / left));

    // The same bytes as the page writer gives for the scanned table.
    TempDir reference;
    const std::vector<CString> names = {"A&B.htm", "a.htm", "a<b>.htm", "b.htm", "say \"hi\".htm", "two words.htm",
                                        "Новости.htm"_w1251};
    AfxMessage failure;
    ASSERT_TRUE(issue::WriteContentsPage(reference.Program("index.htm"), names, failure));
    const std::string page = ReadBytes(reference / "index.htm");
    EXPECT_EQ(ReadBytes(dir / "index.htm"), page);

    const ProgramRun before = RunCli({"title", folder, "Новости.htm"});
    EXPECT_EQ(before.status, 0) << before.err;
    EXPECT_EQ(before.out, "Новости.htm\n");

    const ProgramRun retitle = RunCli({"retitle", folder, "Новости.htm", "Спорт € и 日本 <b>"});
    EXPECT_EQ(retitle.status, 0) << retitle.err;
    std::string expected = page;
    const std::string oldEntry = std::string("\">Новости.htm</a>"_w1251.view());
    expected.replace(expected.find(oldEntry), oldEntry.size(),
                     std::string("\">Спорт € и &#26085;&#26412; <b></a>"_w1251.view()));
    EXPECT_EQ(ReadBytes(dir / "index.htm"), expected);

    // The link text runs to the "</a>", markup and all.
    const ProgramRun after = RunCli({"title", folder, "Новости.htm"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, "Спорт € и &#26085;&#26412; <b>\n");
    const ProgramRun raw = RunCli({"title", "--raw", folder, "Новости.htm"});
    EXPECT_EQ(raw.out, std::string("Спорт € и &#26085;&#26412; <b>"_w1251.view()));
}

// An editor saved the page in another character set: its entries are found, title shows
// their texts, retitle writes the new title in the page's set and keeps the rest of the page
// byte for byte, and the page made again carries the titles over into Windows-1251.
TEST(IssueCommands, APageSavedInAnotherSetKeepsItsEntriesAndItsTitles)
{
    const std::string kUtf8Name = "Новости.htm";
    const std::string kUtf8Title = "Спорт";
    struct Row {
        const char* name;
        std::string head;
        std::string href;         // "Новости.htm" in the page's set
        std::string title;        // "Спорт" in it
        std::string retitled;     // "Мир" as the page's set writes it
    };
    const Row rows[] = {
        {"UTF-8, declared", "<html><head><meta charset=\"utf-8\"></head><body><ul>\n", kUtf8Name, kUtf8Title, "Мир"},
        {"UTF-8 by its byte order mark", "\xEF\xBB\xBF<html><body><ul>\n", kUtf8Name, kUtf8Title, "Мир"},
        {"KOI8-R, declared",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\"></head><body><ul>\n",
         "\xEE\xCF\xD7\xCF\xD3\xD4\xC9.htm", "\xF3\xD0\xCF\xD2\xD4", "\xED\xC9\xD2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        WriteBytes(dir / kUtf8Name, "<p>news</p>\n");
        WriteBytes(dir / "a.htm", "<p>alpha</p>\n");
        const std::string tail = "</a></li>\n<li><a href=\"a.htm\">Alpha</a></li>\n</ul></body></html>\n";
        const std::string lead = row.head + "<li><a href=\"" + row.href + "\">";
        WriteBytes(dir / "index.htm", lead + row.title + tail);
        const std::string folder = dir.path().string();

        const ProgramRun title = RunCli({"title", folder, kUtf8Name});
        EXPECT_EQ(title.status, 0) << title.err;
        EXPECT_EQ(title.out, kUtf8Title + "\n");

        const ProgramRun retitle = RunCli({"retitle", folder, kUtf8Name, "Мир"});
        EXPECT_EQ(retitle.status, 0) << retitle.err;
        EXPECT_EQ(ReadBytes(dir / "index.htm"), lead + row.retitled + tail);
        EXPECT_EQ(RunCli({"title", folder, kUtf8Name}).out, "Мир\n");

        const ProgramRun contents = RunCli({"contents", folder});
        EXPECT_EQ(contents.status, 0) << contents.err;
        TempDir reference;
        const std::vector<CString> names = {"a.htm", "Новости.htm"_w1251};
        const std::vector<std::optional<CString>> titles = {CString("Alpha"), "Мир"_w1251};
        AfxMessage failure;
        ASSERT_TRUE(issue::WriteContentsPage(reference.Program("index.htm"), names, failure, titles));
        EXPECT_EQ(ReadBytes(dir / "index.htm"), ReadBytes(reference / "index.htm"));
    }
}

// A title with CR LF or CR line breaks (read from a file written on Windows, say) is written
// with LF ones, as the title dialog writes what is pasted into it: the page keeps LF line
// ends, and title shows the lines as they were given.
TEST(IssueCommands, RetitleWritesLineBreaksAsLf)
{
    TempDir dir;
    WriteBytes(dir / "a.htm", "x\n");
    const std::string folder = dir.path().string();
    ASSERT_EQ(RunCli({"contents", folder}).status, 0);
    const std::string page = ReadBytes(dir / "index.htm");

    const ProgramRun retitle = RunCli({"retitle", folder, "a.htm", "Win\r\nтитул\rконец\r"});
    EXPECT_EQ(retitle.status, 0) << retitle.err;
    std::string expected = page;
    const std::string oldText = "\">a.htm</a>";
    expected.replace(expected.find(oldText), oldText.size(),
                     "\">Win\n" + std::string("титул\nконец\n"_w1251.view()) + "</a>");
    EXPECT_EQ(ReadBytes(dir / "index.htm"), expected);
    EXPECT_EQ(RunCli({"title", folder, "a.htm"}).out, "Win\nтитул\nконец\n\n");
}

// The repro of a page made by contents and then edited by hand: a name finds the entry of its
// whole href, never that of a longer name that begins with it.
TEST(IssueCommands, TitleAndRetitleFindTheEntryOfTheWholeName)
{
    TempDir dir;
    WriteBytes(dir / "news.htm", "x\n");
    WriteBytes(dir / "a.htm", "x\n");
    const std::string folder = dir.path().string();
    ASSERT_EQ(RunCli({"contents", folder}).status, 0);
    std::string page = ReadBytes(dir / "index.htm");
    const std::string byHand = std::string("<li><a href=\"news.html\">Архив новостей</a></li>\n"
                                           "<li><a href=\"a.htm.bak\">Прошлый номер</a></li>\n"_w1251.view());
    page.insert(page.find("</ul>"), byHand);
    WriteBytes(dir / "index.htm", page);

    struct Row {
        const char* name;
        const char* article;
        int status;
        std::string out;
    };
    const Row rows[] = {
        {"news.htm: its own entry", "news.htm", 0, "news.htm\n"},
        {"news.html: the entry written by hand", "news.html", 0, "Архив новостей\n"},
        {"a.htm: its own entry", "a.htm", 0, "a.htm\n"},
        {"a.htm.bak: the entry written by hand", "a.htm.bak", 0, "Прошлый номер\n"},
        {"a name with no entry takes no other's text", "a.ht", 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramRun run = RunCli({"title", folder, row.article});
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_EQ(run.out, row.out);
    }

    const ProgramRun retitle = RunCli({"retitle", folder, "news.htm", "Новости недели"});
    EXPECT_EQ(retitle.status, 0) << retitle.err;
    std::string expected = page;
    const std::string oldEntry = "<li><a href=\"news.htm\">news.htm</a></li>";
    expected.replace(expected.find(oldEntry), oldEntry.size(),
                     std::string("<li><a href=\"news.htm\">Новости недели</a></li>"_w1251.view()));
    EXPECT_EQ(ReadBytes(dir / "index.htm"), expected) << "the entry written by hand keeps its title";

    // A name whose only match would be a longer name's entry has nothing to correct.
    const ProgramRun none = RunCli({"retitle", folder, "a.ht", "T"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("has no entry for \"a.ht\""), std::string::npos) << none.err;
    EXPECT_EQ(ReadBytes(dir / "index.htm"), expected);
}

TEST(IssueCommands, ContentsKeepsCorrectedTitlesAndFreshWritesTheNames)
{
    TempDir dir;
    for (const char* f : {"a.htm", "b.htm"})
        WriteBytes(dir / f, "<p>text</p>\n");
    const std::string folder = dir.path().string();
    ASSERT_EQ(RunCli({"contents", folder}).status, 0);
    const std::string fresh = ReadBytes(dir / "index.htm");
    ASSERT_EQ(RunCli({"retitle", folder, "b.htm", "Спорт"}).status, 0);
    const std::string corrected = ReadBytes(dir / "index.htm");
    WriteBytes(dir / "c.htm", "<p>late</p>\n");

    const ProgramRun again = RunCli({"contents", folder});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    const std::string late = "<li><a href=\"c.htm\">c.htm</a></li>\n";
    std::string expected = corrected;
    expected.insert(expected.find("</ul>"), late);
    EXPECT_EQ(ReadBytes(dir / "index.htm"), expected);

    const ProgramRun anew = RunCli({"contents", "--fresh", folder});
    EXPECT_EQ(anew.status, 0) << anew.err;
    expected = fresh;
    expected.insert(expected.find("</ul>"), late);
    EXPECT_EQ(ReadBytes(dir / "index.htm"), expected);
}

// Folders and an article named with й written as и and a combining breve, given composed as
// the window holds them: every command reaches the files on disk.
TEST(IssueCommands, DecomposedFolderNamesGivenComposedReachTheFilesOnDisk)
{
    TempDir dir;
    const std::string decomposed = "Мои\u0306";
    const fs::path issue = dir / (decomposed + " журнал") / decomposed;
    fs::create_directories(issue);
    WriteBytes(issue / (decomposed + ".htm"), "<p>text</p>\n");
    const std::string folder = (dir / "Мой журнал" / "Мой").string();

    const ProgramRun contents = RunCli({"contents", folder});
    EXPECT_EQ(contents.status, 0) << contents.err;
    const std::string entry = "<li><a href=\"" + std::string("Мои"_w1251.view()) + "&#774;.htm\">" +
                              std::string("Мой.htm"_w1251.view()) + "</a></li>\n";
    EXPECT_NE(ReadBytes(issue / "index.htm").find(entry), std::string::npos) << ReadBytes(issue / "index.htm");

    const ProgramRun retitle = RunCli({"retitle", folder, "Мой.htm", "Заголовок"});
    EXPECT_EQ(retitle.status, 0) << retitle.err;
    const ProgramRun title = RunCli({"title", folder, "Мой.htm"});
    EXPECT_EQ(title.status, 0) << title.err;
    EXPECT_EQ(title.out, "Заголовок\n");
    const ProgramRun text = RunCli({"text", folder + "/Мой.htm"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "text\n");

    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{decomposed + " журнал"});
    EXPECT_EQ(ListFolder(issue), (std::vector<std::string>{"index.htm", decomposed + ".htm"}));
}

TEST(IssueCommands, RetitleWithoutAnEntryWritesNothingAndFails)
{
    TempDir dir;
    WriteBytes(dir / "a.htm", "");
    const std::string folder = dir.path().string();
    const std::string page = "<ul>\r\n<li><a href=\"b.htm\">b.htm</a></li>\r\n</ul>";
    const std::string pagePath = (dir / "index.htm").string();
    struct Case {
        const char* name;
        const char* article;
        std::string err;
    };
    const Case cases[] = {
        {"an article without an entry", "a.htm",
         "korvalent-cli: \"" + pagePath + "\" has no entry for \"a.htm\": make the contents page again "
                                          "(korvalent-cli contents), which keeps the corrected titles.\n"},
        {"the page's own name", "index.htm",
         "korvalent-cli: \"index.htm\" is the contents page itself, not an article: open an article from the list "
         "with a double-click, then correct its title.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "index.htm", page);
        struct stat before {};
        ASSERT_EQ(::stat(pagePath.c_str(), &before), 0);

        const ProgramRun run = RunCli({"retitle", folder, c.article, "T"});

        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(ReadBytes(dir / "index.htm"), page) << "CR LF would have become LF in a rewrite";
        struct stat after {};
        ASSERT_EQ(::stat(pagePath.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the page was replaced";
    }
}

// title for a name the page has no entry for: no link text, so nothing on standard output,
// the reason on standard error, and a failure, as retitle.
TEST(IssueCommands, TitleWithoutAnEntryPrintsNothingAndFails)
{
    TempDir dir;
    WriteBytes(dir / "a.htm", "<p>a</p>\n");
    WriteBytes(dir / "index.htm", "<ul>\n<li><a href=\"b.htm\">b.htm</a></li>\n</ul>\n");
    const std::string folder = dir.path().string();
    const std::string pagePath = (dir / "index.htm").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const std::string noEntry = "korvalent-cli: \"" + pagePath +
                                "\" has no entry for \"a.htm\": make the contents page again (korvalent-cli contents), "
                                "which keeps the corrected titles.\n";
    const Case cases[] = {
        {"an article without an entry", {"title", folder, "a.htm"}, noEntry},
        {"the same, raw", {"title", "--raw", folder, "a.htm"}, noEntry},
        {"the page's own name", {"title", folder, "index.htm"},
         "korvalent-cli: \"index.htm\" is the contents page itself, not an article: open an article from the list "
         "with a double-click, then correct its title.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
    // An entry whose link text is empty is an entry: its empty text is the result.
    WriteBytes(dir / "index.htm", "<ul>\n<li><a href=\"a.htm\"></a></li>\n</ul>\n");
    const ProgramRun empty = RunCli({"title", folder, "a.htm"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "\n");
    EXPECT_EQ(empty.err, "");
}

// A title with a line break, as the window's dialog takes it with Ctrl+Enter: the page made
// again carries it over whole.
TEST(IssueCommands, ContentsCarriesATitleWithALineBreakOver)
{
    TempDir dir;
    for (const char* f : {"a.htm", "b.htm"})
        WriteBytes(dir / f, "<p>text</p>\n");
    const std::string folder = dir.path().string();
    ASSERT_EQ(RunCli({"contents", folder}).status, 0);
    ASSERT_EQ(RunCli({"retitle", folder, "a.htm", "Глина\nпомнит руки"}).status, 0);
    const std::string corrected = ReadBytes(dir / "index.htm");
    const std::string entry = "<li><a href=\"a.htm\">" + std::string("Глина\nпомнит руки"_w1251.view()) + "</a></li>\n";
    ASSERT_NE(corrected.find(entry), std::string::npos) << corrected;
    WriteBytes(dir / "c.htm", "<p>late</p>\n");

    const ProgramRun again = RunCli({"contents", folder});

    EXPECT_EQ(again.status, 0) << again.err;
    std::string expected = corrected;
    expected.insert(expected.find("</ul>"), "<li><a href=\"c.htm\">c.htm</a></li>\n");
    EXPECT_EQ(ReadBytes(dir / "index.htm"), expected);
}

TEST(IssueCommands, ContentsWithoutArticlesWritesNothing)
{
    TempDir dir;
    WriteBytes(dir / "notes.txt", "");

    const ProgramRun run = RunCli({"contents", dir.path().string()});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "korvalent-cli: no .htm files in \"" + dir.path().string() + "\": nothing written\n");
    EXPECT_FALSE(fs::exists(dir / "index.htm"));
}

TEST(IssueCommands, ContentsThatCannotBeWrittenSaysWhyAndFails)
{
    TempDir dir;
    WriteBytes(dir / "a.htm", "");
    fs::create_directory(dir / "index.htm");

    const ProgramRun run = RunCli({"contents", dir.path().string()});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "korvalent-cli: Cannot write \"" + (dir / "index.htm").string() + "\": Is a directory.\n");
    EXPECT_TRUE(fs::is_directory(dir / "index.htm"));
}

// A page that is a symbolic link is neither followed nor replaced, by either command.
TEST(IssueCommands, ALinkedPageIsNotWrittenAndTheCommandFails)
{
    TempDir dir;
    WriteBytes(dir / "a.htm", "");
    WriteBytes(dir / "elsewhere.htm", "<li><a href=\"a.htm\">a.htm</a></li>\n");
    fs::create_symlink("elsewhere.htm", dir / "index.htm");
    const std::string expected = "korvalent-cli: Cannot write \"" + (dir / "index.htm").string() +
                                 "\": it is a symbolic link to \"elsewhere.htm\", and a link is neither followed nor "
                                 "replaced; nothing was written.\n";

    for (const std::vector<std::string>& args : {std::vector<std::string>{"contents", dir.path().string()},
                                                 std::vector<std::string>{"retitle", dir.path().string(), "a.htm", "T"}}) {
        SCOPED_TRACE(args[0]);
        const ProgramRun run = RunCli(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, expected);
        EXPECT_EQ(ReadBytes(dir / "elsewhere.htm"), "<li><a href=\"a.htm\">a.htm</a></li>\n");
        EXPECT_TRUE(fs::is_symlink(dir / "index.htm"));
    }
}

// korvalent-cli killed while it rewrites a page in place (an immutable folder), as the copy is
// begun or as the page's bytes begin to change, leaves the page old, new or torn; the next
// run puts it right by itself (saying so for a torn page), writes its own page, exits 0 and
// leaves no copy.
TEST(IssueCommands, APageLeftByAKilledRewriteIsPutRightByTheNextRun)
{
    TempDir dir;
    std::string page;
    while (page.size() < (std::size_t{10} << 20))
        page += "<li><a href=\"old.htm\">an old entry of a large page</a></li>\n";
    WriteBytes(dir / "a.htm", "");
    WriteBytes(dir / "index.htm", page);
    const std::string expected = PageHead() + PageEntry("a.htm") + kPageClosing;
    std::optional<InodeFlags> immutable;
    immutable.emplace(dir.path(), FS_IMMUTABLE_FL);
    if (!immutable->Set())
        GTEST_SKIP() << "this machine cannot make the folder immutable (chattr +i needs root and ext4 or the like)";
    const StateHome state;
    const PrivateBase privateBase;  // the killed run's private directory goes with the test

    for (const bool bAtTheBytes : {false, true}) {
        SCOPED_TRACE(bAtTheBytes ? "killed as the page's bytes change" : "killed as the copy is begun");
        // The kill lands in time unless the machine is so slow to deliver it that the run has
        // ended: then the page is put back and it is tried again.
        int status = 0;
        for (int attempt = 0; attempt < 10; ++attempt) {
            const std::function<void()> run = [&] {
                const char* argv[] = {KORVALENT_CLI, "contents", dir.path().c_str(), nullptr};
                ::execv(KORVALENT_CLI, const_cast<char**>(argv));
            };
            status = bAtTheBytes ? SignalChildAtFileEvent(dir.path(), IN_MODIFY, "index.htm", SIGKILL, run)
                                 : SignalChildAtFileEvent(state.Folder(), IN_CREATE, ".page-", SIGKILL, run);
            if (WIFSIGNALED(status))
                break;
            immutable.reset();
            WriteBytes(dir / "index.htm", page);
            immutable.emplace(dir.path(), FS_IMMUTABLE_FL);
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const std::string left = ReadBytes(dir / "index.htm");
        const bool bTorn = left != page && left != expected;

        // check names the copy that a kill as the bytes change leaves (one killed as the copy
        // is begun leaves none that counts), and reads a torn page from it.
        const ProgramRun check = RunCli({"check", "--json", dir.path().string()});
        const nlohmann::json found = nlohmann::json::parse(check.out, nullptr, false);
        ASSERT_FALSE(found.is_discarded()) << check.out;
        if (bAtTheBytes) {
            ASSERT_TRUE(found["unfinished_rewrite"].is_object()) << check.out;
            EXPECT_EQ(found["unfinished_rewrite"]["page_read_from_copy"], bTorn);
            EXPECT_NE(found["unfinished_rewrite"]["copy"].get<std::string>().find(state.Folder().string()), std::string::npos);
        } else {
            EXPECT_TRUE(found["unfinished_rewrite"].is_null()) << check.out;
        }

        const ProgramRun run = RunCli({"contents", dir.path().string()});

        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, bTorn ? "korvalent-cli: \"" + (dir / "index.htm").string() +
                                       "\" was left damaged by a write that did not finish; it was repaired from the "
                                       "copy made before that write\n"
                                 : std::string());
        EXPECT_TRUE(ReadBytes(dir / "index.htm") == expected);
        EXPECT_EQ(ListFolder(state.Folder()), std::vector<std::string>{});
        immutable.reset();
        WriteBytes(dir / "index.htm", page);
        immutable.emplace(dir.path(), FS_IMMUTABLE_FL);
    }
}

// Standard output that takes nothing (/dev/full): every command that prints says so on
// standard error and fails.
TEST(IssueCommands, AFailedWriteOfStandardOutputIsAnError)
{
    TempDir dir;
    WriteBytes(dir / "a.htm", "<p>Alpha</p>\n");
    ASSERT_EQ(RunCli({"contents", dir.path().string()}).status, 0);
    const std::string folder = dir.path().string();
    const std::vector<std::vector<std::string>> cases = {
        {"--help"}, {"--version"}, {"check", "--help"}, {"titles", folder}, {"check", "--json", folder},
        {"title", folder, "a.htm"}, {"title", "--raw", folder, "a.htm"},
        {"text", folder + "/a.htm"}, {"text", "--raw", folder + "/a.htm"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string command = std::string("exec \"$0\"");
        for (std::size_t i = 0; i < args.size(); ++i)
            command += " \"$" + std::to_string(i + 1) + "\"";
        command += " >/dev/full";
        std::vector<std::string> shArgs = {"-c", command, KORVALENT_CLI};
        shArgs.insert(shArgs.end(), args.begin(), args.end());
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : std::string()));

        const ProgramRun run = RunProgram("/bin/sh", shArgs);

        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.starts_with("korvalent-cli: ")) << run.err;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    }
}

TEST(IssueCommands, MissingPageFailsAndIsNotCreated)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    TempDir dir;
    WriteBytes(dir / "a.htm", "");
    const std::string folder = dir.path().string();
    const Case cases[] = {
        {"title", {"title", folder, "a.htm"}},
        {"retitle", {"retitle", folder, "a.htm", "T"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "korvalent-cli: There is no contents page \"" + (dir / "index.htm").string() +
                               "\" yet: make it first (korvalent-cli contents).\n");
        EXPECT_FALSE(fs::exists(dir / "index.htm"));
    }
}

TEST(IssueCommands, ANameThatIsNoArticleRetitlesNothing)
{
    // An empty name names no article; its key would find every link to an empty href.
    TempDir dir;
    WriteBytes(dir / "a.htm", "<p>a</p>\n");
    WriteBytes(dir / "b.htm", "<p>b</p>\n");
    const std::string folder = dir.path().string();
    ASSERT_EQ(RunCli({"contents", folder}).status, 0);
    const std::string page = ReadBytes(dir / "index.htm");

    for (const char* name : {"", ".", ".."}) {
        SCOPED_TRACE(std::string("name \"") + name + "\"");
        const ProgramRun run = RunCli({"retitle", folder, name, "OOPS"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err, "");
        EXPECT_EQ(ReadBytes(dir / "index.htm"), page);
    }
}

// A name or a title that no page can hold fails (the usage errors are CommandLine's).
TEST(IssueCommands, BadArguments)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    TempDir dir;
    const std::string folder = dir.path().string();
    const Case cases[] = {
        {"a name without a Windows-1251 form", {"title", folder, "日本.htm"}},
        {"a path for a name", {"title", folder, "sub/a.htm"}},
        {"a title that is not UTF-8", {"retitle", folder, "a.htm", "\xff"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err, "");
        EXPECT_FALSE(fs::exists(dir / "index.htm"));
    }
}

// The folder locked as a writer locks it (flock on the folder), for the object's life.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder) : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        EXPECT_EQ(::flock(m_fd, LOCK_EX), 0);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { Release(); }
    void Release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Eight corrections at a time, 400 in all, each from a run of its own, as a script with
// xargs -P8 makes them: every one is in the page afterwards, and every run exits 0.
TEST(IssueCommands, WritersAtOnceLoseNoCorrection)
{
    TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) {
        names.push_back("a" + std::to_string(1000 + i) + ".htm");
        WriteBytes(dir / names.back(), "");
    }
    ASSERT_EQ(RunCli({"contents", dir.path().string()}).status, 0);

    const std::string script = "cd \"$1\" && ls *.htm | grep -v '^index.htm$' | xargs -P8 -I{} sh -c "
                               "'\"$0\" retitle . \"$1\" \"T$1\" || echo \"failed: $1\"' \"$2\" {}";
    const ProgramRun run = RunProgram("/bin/sh", {"-c", script, "sh", dir.path().string(), KORVALENT_CLI});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    const std::string page = ReadBytes(dir / "index.htm");
    std::string expected = PageHead();
    for (const std::string& name : names)
        expected += PageEntry(name, "T" + name);
    expected += kPageClosing;
    EXPECT_TRUE(page == expected) << "the page holds " << std::count(page.begin(), page.end(), 'T') << " titles";
}

// While another Korvalent writes the page, --no-wait fails at once with exit status 1 and
// writes nothing.
TEST(IssueCommands, NoWaitFailsAtOnceWhileAnotherWriterHoldsThePage)
{
    TempDir dir;
    WriteBytes(dir / "a.htm", "<title>Alpha</title>");
    ASSERT_EQ(RunCli({"contents", dir.path().string()}).status, 0);
    const std::string page = ReadBytes(dir / "index.htm");
    const FolderLock lock(dir.path());
    const std::string expected = "korvalent-cli: Cannot write \"" + (dir / "index.htm").string() +
                                 "\": another Korvalent is writing it; nothing was written.\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"contents", "--no-wait", dir.path().string()},
          std::vector<std::string>{"retitle", "--no-wait", dir.path().string(), "a.htm", "T"},
          std::vector<std::string>{"titles", "--apply", "--no-wait", dir.path().string()}}) {
        SCOPED_TRACE(args[0]);
        const ProgramRun run = RunCli(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, expected);
        EXPECT_EQ(ReadBytes(dir / "index.htm"), page);
    }
    // A reader needs no lock.
    EXPECT_EQ(RunCli({"title", dir.path().string(), "a.htm"}).status, 0);
}

// Without --no-wait a writer waits for the other one, says so once on standard error after a
// few seconds, and writes once the other is done.
TEST(IssueCommands, AWriterWaitsForAnotherAndSaysSoOnce)
{
    TempDir dir;
    WriteBytes(dir / "a.htm", "");
    ASSERT_EQ(RunCli({"contents", dir.path().string()}).status, 0);
    FolderLock lock(dir.path());

    int err[2];
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::string cli = KORVALENT_CLI;
    std::string command = "retitle";
    std::string folder = dir.path().string();
    std::string name = "a.htm";
    std::string title = "Alpha";
    char* argv[] = {cli.data(), command.data(), folder.data(), name.data(), title.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    // Released once the waiting writer has said why it waits; a writer that never says so
    // fails the test at the guard's limit instead of waiting for ever.
    std::string said;
    for (;;) {
        pollfd fd = {err[0], POLLIN, 0};
        if (::poll(&fd, 1, 60'000) <= 0) {
            ADD_FAILURE() << "the waiting writer said nothing";
            break;
        }
        char buffer[512];
        const ssize_t n = ::read(err[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(n));
        if (said.find('\n') != std::string::npos)
            break;
    }
    lock.Release();
    char buffer[512];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(said, "korvalent-cli: another Korvalent is writing \"" + (dir / "index.htm").string() +
                        "\"; waiting until it is done\n");
    EXPECT_EQ(ReadBytes(dir / "index.htm"), PageHead() + PageEntry("a.htm", "Alpha") + kPageClosing);
}

}  // namespace
