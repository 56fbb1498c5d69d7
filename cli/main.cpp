// korvalent-cli: the program's jobs from a script, through the same code as the window.

#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "framework/PrivateDir.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: korvalent-cli COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  text [--raw] FILE            print an article's text (--raw: the Windows-1251 bytes\n"
    "                               with CR LF, as the window's text pane gets them)\n"
    "  contents [--fresh] [--keep-order] DIR\n"
    "                               write DIR/index.htm with one link per article, keeping\n"
    "                               the link texts of the old page (--fresh: the file names)\n"
    "                               and with --keep-order the order of its entries\n"
    "  title [--raw] DIR NAME       print the link text of NAME's entry in DIR/index.htm\n"
    "  retitle DIR NAME TITLE       give NAME's entry in DIR/index.htm the link text TITLE\n"
    "  titles DIR                   print each article's name and its own title\n"
    "  titles --apply [--force] [--dry-run] [--quiet] DIR\n"
    "                               write the articles' own titles into DIR/index.htm\n"
    "  check [--json] DIR           what DIR/index.htm and the folder disagree on\n"
    "\n"
    "  --help                       print this text\n"
    "  --version                    print the version\n"
    "\n"
    "Names and titles are taken and printed in UTF-8.\n";

void Print(FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

int RunTitlesCommand(cli::Args args)
{
    cli::TitlesOptions options;
    bool bFolder = false;
    for (const std::string_view arg : args) {
        if (arg == "--apply")
            options.bApply = true;
        else if (arg == "--force")
            options.bForce = true;
        else if (arg == "--dry-run")
            options.bDryRun = true;
        else if (arg == "--quiet")
            options.bQuiet = true;
        else if (arg.starts_with("-") || bFolder)
            return cli::UsageError();
        else {
            options.strFolder = arg;
            bFolder = true;
        }
    }
    if (!bFolder || (!options.bApply && (options.bForce || options.bDryRun || options.bQuiet)))
        return cli::UsageError();
    return cli::RunTitles(options);
}

int RunCheckCommand(cli::Args args)
{
    cli::CheckOptions options;
    bool bFolder = false;
    for (const std::string_view arg : args) {
        if (arg == "--json")
            options.bJson = true;
        else if (arg.starts_with("-") || bFolder)
            return cli::UsageError();
        else {
            options.strFolder = arg;
            bFolder = true;
        }
    }
    if (!bFolder)
        return cli::UsageError();
    return cli::RunCheck(options);
}

}  // namespace

int cli::UsageError()
{
    ::Print(stderr, kUsage);
    return 2;
}

int main(int argc, char** argv)
{
    AfxInitProcess();
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty())
        return cli::UsageError();

    const std::string_view command = args.front();
    const cli::Args rest = cli::Args(args).subspan(1);
    if (command == "--help" || command == "-h") {
        Print(stdout, kUsage);
        return cli::FinishOutput();
    }
    if (command == "--version") {
        Print(stdout, "korvalent-cli 1.0.0.1\n");
        return cli::FinishOutput();
    }
    if (command == "text")
        return cli::RunText(rest);
    if (command == "contents")
        return cli::RunContents(rest);
    if (command == "title")
        return cli::RunTitle(rest);
    if (command == "retitle")
        return cli::RunRetitle(rest);
    if (command == "titles")
        return RunTitlesCommand(rest);
    if (command == "check")
        return RunCheckCommand(rest);
    return cli::UsageError();
}
