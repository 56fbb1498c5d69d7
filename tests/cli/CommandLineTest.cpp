// SPDX-License-Identifier: MIT
// korvalent-cli's command line: help, usage errors, "--", --quiet.

#include <vector>

#include "tests/issue/IssueTestSupport.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

// Runs korvalent-cli as a separate process and judges it by its exit status, standard output and
// standard error. The tests expect 0 for help and for finished work, 1 for a folder that does not
// exist and 2 for a usage error. Tests that need files make their own temporary folder, and where
// a command works on a contents page, an earlier run of contents creates it.
ProgramRun RunCli(const std::vector<std::string>& args)
{
    return RunProgram(KORVALENT_CLI, args);
}

// Each command's help names its switches and its arguments and gives an example.
TEST(CommandLine, EveryCommandHasItsHelp)
{
    struct Case {
        const char* command;
        std::vector<std::string> words;  // switches and arguments the help must name
    };
    const Case cases[] = {
        {"text", {"--raw", "FILE"}},
        {"contents", {"--fresh", "--keep-order", "--quiet", "--no-wait", "DIR"}},
        {"title", {"--raw", "DIR", "NAME"}},
        {"retitle", {"--quiet", "--no-wait", "DIR", "NAME", "TITLE"}},
        {"titles", {"--apply", "--force", "--dry-run", "--quiet", "--no-wait", "DIR"}},
        {"check", {"--json", "DIR"}},
    };
    for (const Case& c : cases) {
        // Both spellings must give the same help, on standard output and with nothing on standard
        // error.
        for (const char* help : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(c.command) + " " + help);
            const ProgramRun run = RunCli({c.command, help});
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_NE(run.out.find("Usage: korvalent-cli " + std::string(c.command)), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("Example:\n  korvalent-cli " + std::string(c.command)), std::string::npos);
            for (const std::string& word : c.words)
                EXPECT_NE(run.out.find(word), std::string::npos) << word;
        }
    }
    const ProgramRun top = RunCli({"--help"});
    EXPECT_EQ(top.status, 0);
    // The line break, two spaces and the space after the name pin a whole entry of the command
    // list: "\n  title " is not found in the entry for titles or for retitle.
    for (const char* command : {"text", "contents", "title", "retitle", "titles", "check"})
        EXPECT_NE(top.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
}

// A usage error of any command names the bad argument, shows the usage on standard error,
// prints nothing on standard output, touches nothing, and ends with 2.
TEST(CommandLine, UsageErrorsNameTheBadArgument)
{
    // The article exists, so rows such as text with an unknown switch fail because of the switch
    // and not because of a missing file.
    TempDir dir;
    WriteBytes(dir / "a.htm", "<title>A</title>");
    // Some rows keep c_str() pointers into these two strings, so both must outlive the table and
    // stay unchanged.
    const std::string folder = dir.path().string();
    const std::string file = (dir / "a.htm").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* named;  // what the message must name
    };
    // Where the expected text includes quotation marks, the message must quote the argument; the
    // other rows ask only for its characters.
    const Case cases[] = {
        {"no command", {}, "Usage: korvalent-cli"},
        {"an unknown command", {"publish", folder}, "\"publish\""},
        {"an unknown switch before the command", {"--fast", "contents", folder}, "\"--fast\""},
        {"an unknown switch of the command", {"contents", "--fast", folder}, "--fast"},
        {"an unknown switch of check", {"check", "--yaml", folder}, "--yaml"},
        {"a switch of another command", {"check", "--apply", folder}, "--apply"},
        {"a missing argument", {"title", folder}, "NAME"},
        {"contents without a folder", {"contents"}, "DIR"},
        {"titles without a folder", {"titles"}, "DIR"},
        {"retitle without a title", {"retitle", folder, "a.htm"}, "TITLE"},
        {"one argument too many", {"check", folder, folder}, folder.c_str()},
        {"--force without --apply", {"titles", "--force", folder}, "--force requires --apply"},
        {"text without a file", {"text"}, "FILE"},
        {"text --raw without a file", {"text", "--raw"}, "FILE"},
        {"text with two files", {"text", file, file}, file.c_str()},
        {"text with an unknown short switch", {"text", "-x", file}, "-x"},
        {"text with an unknown long switch", {"text", "--utf8", file}, "--utf8"},
        {"a name that begins with - without --: the name, not a missing one", {"title", folder, "-a.htm"},
         "\"-a.htm\""},
        {"an unknown switch in the place of the title", {"retitle", folder, "a.htm", "--bogus"}, "\"--bogus\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Usage: korvalent-cli"), std::string::npos) << run.err;
        // This is the page that contents writes, so its absence shows that no row got as far as
        // generating one.
        EXPECT_FALSE(fs::exists(dir / "index.htm"));
    }
}

// "--" ends the switches; an argument beginning with "/" is a path, and switches may follow
// the arguments.
TEST(CommandLine, DoubleDashEndsTheSwitches)
{
    TempDir dir;
    const std::string folder = dir.path().string();
    WriteBytes(dir / "-a.htm", "<title>A</title>");
    // The contents page must exist before retitle can change an entry in it. The switch after the
    // folder also shows that switches may follow arguments.
    ASSERT_EQ(RunCli({"contents", folder, "--fresh"}).status, 0);

    // After "--" both remaining words are plain arguments: "-a.htm" is the name and "--quiet"
    // becomes the new title.
    const ProgramRun retitle = RunCli({"retitle", folder, "--", "-a.htm", "--quiet"});
    EXPECT_EQ(retitle.status, 0) << retitle.err;
    // Reading the title back proves that "--quiet" was stored as text and not taken as a switch.
    EXPECT_EQ(RunCli({"title", folder, "--", "-a.htm"}).out, "--quiet\n");
    // The same name without "--" is read as a switch, which makes it a usage error although the
    // file exists.
    const ProgramRun switchLike = RunCli({"title", folder, "-a.htm"});
    EXPECT_EQ(switchLike.status, 2);
}

TEST(CommandLine, QuietLeavesOutTheNoticesButNotTheErrors)
{
    TempDir dir;
    const std::string folder = dir.path().string();
    // With no article in the folder, contents still succeeds but has something to report.
    WriteBytes(dir / "notes.txt", "");

    // The run without the switch comes first to show that there is a notice to leave out;
    // otherwise the empty output of the quiet run would prove nothing.
    const ProgramRun loud = RunCli({"contents", folder});
    EXPECT_EQ(loud.status, 0);
    EXPECT_NE(loud.err, "");
    const ProgramRun quiet = RunCli({"contents", "--quiet", folder});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");

    // The arguments are well formed, so a missing folder ends with 1 and not with the 2 of a usage
    // error, and --quiet does not hide the message.
    const ProgramRun missing = RunCli({"contents", "--quiet", (dir / "missing").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err, "");
}

}  // namespace
