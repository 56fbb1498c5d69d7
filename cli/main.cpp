// korvalent-cli: the program's jobs from a script, through the same code as the window.
//
// The arguments are parsed with CLI11. Only "-" starts a switch: "/" begins every absolute
// path here, so an argument that begins with "/" is a file name. "--" ends the switches, for
// a name or a title that begins with "-". A usage error names the bad argument on standard
// error and ends with exit status 2.

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "framework/PrivateDir.h"
#include "res/Version.h"

namespace {

// The version block is the one place the version is written.
const std::string kVersion = std::string("korvalent-cli ") + res::kVersionText + "\n";

constexpr std::string_view kUsage =
    "Usage: korvalent-cli COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  text [--raw] [--charset=NAME] [--quiet] FILE\n"
    "                               print an article's text (--raw: the Windows-1251 bytes\n"
    "                               with CR LF, as the window's text pane gets them; --charset:\n"
    "                               read it in the set NAME, whatever it declares)\n"
    "  contents [--fresh] [--keep-order] [--quiet] DIR\n"
    "                               write DIR/index.htm with one link per article, keeping\n"
    "                               the link texts of the old page (--fresh: the file names)\n"
    "                               and with --keep-order the order of its entries\n"
    "  title [--raw] DIR NAME       print the link text of NAME's entry in DIR/index.htm\n"
    "  retitle [--quiet] DIR NAME TITLE\n"
    "                               NAME's entry in DIR/index.htm gets the link text TITLE\n"
    "  titles DIR                   print each article's name and its own title\n"
    "  titles --apply [--force] [--dry-run] [--quiet] DIR\n"
    "                               write the articles' own titles into DIR/index.htm\n"
    "  check [--json] DIR           what DIR/index.htm and the folder disagree on\n"
    "\n"
    "  -h, --help                   print this text (after a command: that command's)\n"
    "  --version                    print the version\n"
    "\n"
    "Names and titles are taken and printed in UTF-8. Messages go to standard error, results\n"
    "to standard output. \"--\" ends the switches. Exit status: 0 done, 1 failed (for check:\n"
    "something to fix), 2 wrong usage.\n";

constexpr const char* kCommands[] = {"text", "contents", "title", "retitle", "titles", "check"};

// A positional argument: its name in the help, without CLI11's type name.
CLI::Option* Positional(CLI::App* command, const char* pszName, std::string& value, const char* pszHelp)
{
    return command->add_option(pszName, value, pszHelp)->required()->type_name("");
}

void PrintUsageTo(FILE* stream)
{
    std::fwrite(kUsage.data(), 1, kUsage.size(), stream);
}

}  // namespace

int cli::UsageError()
{
    Complain(std::string_view("wrong arguments; see korvalent-cli --help"));
    return 2;
}

int main(int argc, char** argv)
{
    AfxInitProcess();
    if (argc < 2) {
        PrintUsageTo(stderr);
        return 2;
    }
    // The first argument is a command, or a switch of the program's own.
    const std::string_view first = argv[1];
    if (first.starts_with('-') && first != "-h" && first != "--help" && first != "--version") {
        cli::Complain("unknown switch " + cli::Quoted(first) + "; a command comes first");
        PrintUsageTo(stderr);
        return 2;
    }
    if (!first.starts_with('-')) {
        bool bKnown = false;
        for (const char* pszCommand : kCommands)
            bKnown = bKnown || std::strcmp(argv[1], pszCommand) == 0;
        if (!bKnown) {
            cli::Complain("unknown command " + cli::Quoted(first));
            PrintUsageTo(stderr);
            return 2;
        }
    }

    CLI::App app("The jobs of Korvalent from a script.", "korvalent-cli");
    app.set_help_flag("-h,--help", "print this text and exit");
    app.set_version_flag("--version", kVersion.substr(0, kVersion.size() - 1), "print the version and exit");
    app.require_subcommand(1);
    app.get_formatter()->column_width(32);

    bool bTextRaw = false;
    bool bTextQuiet = false;
    std::string strTextCharset;
    std::string strTextFile;
    CLI::App* text = app.add_subcommand("text", "Print an article's text as the window's text pane shows it.");
    text->add_flag("--raw", bTextRaw, "the Windows-1251 bytes with CR LF, as the window gets them");
    text->add_option("--charset", strTextCharset, "read the article in this character set, whatever it declares")
        ->type_name("NAME");
    text->add_flag("--quiet", bTextQuiet, "no notice of a conversion; errors are still said");
    Positional(text, "FILE", strTextFile, "the article, an .htm file");
    text->footer("Tags, comments and style blocks are removed and lines cut at about 60 characters.\n"
                 "An article is Windows-1251 unless it begins with a byte order mark (UTF-8, UTF-16) or\n"
                 "declares its set in a <meta> tag in its first 1024 bytes; one in another set is\n"
                 "converted, characters without a Windows-1251 form as &#N;, and a notice says so.\n"
                 "NAME is a label of the WHATWG Encoding Standard: utf-8, koi8-r, iso-8859-5, cp1251...\n"
                 "Example:\n  korvalent-cli text --raw issue/editorial.htm | cmp - editorial.txt\n"
                 "  korvalent-cli text --charset=koi8-r issue/old.htm");

    cli::ContentsOptions contents;
    CLI::App* contentsCommand =
        app.add_subcommand("contents", "Write DIR/index.htm with one link per article of DIR.");
    contentsCommand->add_flag("--fresh", contents.bFresh, "every link text the file name, nothing carried over");
    contentsCommand->add_flag("--keep-order", contents.bKeepOrder,
                              "the old page's order of entries, new articles after them");
    contentsCommand->add_flag("--quiet", contents.bQuiet, "no notices; errors are still said");
    Positional(contentsCommand, "DIR", contents.strFolder, "the issue folder");
    contentsCommand->footer("The link texts of the old page are kept unless --fresh is given.\n"
                            "Example:\n  korvalent-cli contents --keep-order issue");

    cli::TitleOptions title;
    CLI::App* titleCommand = app.add_subcommand("title", "Print the link text of NAME's entry in DIR/index.htm.");
    titleCommand->add_flag("--raw", title.bRaw, "the Windows-1251 bytes, without a line end");
    Positional(titleCommand, "DIR", title.strFolder, "the issue folder");
    Positional(titleCommand, "NAME", title.strName, "the article's file name");
    titleCommand->footer("Example:\n  korvalent-cli title issue interview.htm");

    cli::RetitleOptions retitle;
    CLI::App* retitleCommand =
        app.add_subcommand("retitle", "Give NAME's entry in DIR/index.htm the link text TITLE.");
    retitleCommand->add_flag("--quiet", retitle.bQuiet, "no notices; errors are still said");
    Positional(retitleCommand, "DIR", retitle.strFolder, "the issue folder");
    Positional(retitleCommand, "NAME", retitle.strName, "the article's file name");
    Positional(retitleCommand, "TITLE", retitle.strTitle,
               "the new link text (no Windows-1251 form: &#N;)");
    retitleCommand->footer("Example:\n  korvalent-cli retitle issue interview.htm 'Глина помнит руки'\n"
                           "  korvalent-cli retitle issue notes.htm -- '-5 градусов'");

    cli::TitlesOptions titles;
    CLI::App* titlesCommand =
        app.add_subcommand("titles", "Print each article's name and own title, or write them into DIR/index.htm.");
    CLI::Option* apply = titlesCommand->add_flag(
        "--apply", titles.bApply, "write them where the link text is still the file name");
    titlesCommand->add_flag("--force", titles.bForce, "with --apply: also over titles corrected by hand")->needs(apply);
    titlesCommand->add_flag("--dry-run", titles.bDryRun, "with --apply: print what would change, write nothing")
        ->needs(apply);
    titlesCommand->add_flag("--quiet", titles.bQuiet, "with --apply: print nothing but errors")->needs(apply);
    Positional(titlesCommand, "DIR", titles.strFolder, "the issue folder");
    titlesCommand->footer("An article's own title is its <title>, else its first <h1>, <h2> or <h3>. Without\n"
                          "--apply each line is the name, a tab and the title; with it, one line per changed\n"
                          "entry: the name, the old and the new link text, separated by tabs.\n"
                          "Example:\n  korvalent-cli titles --apply --dry-run issue");

    cli::CheckOptions check;
    CLI::App* checkCommand = app.add_subcommand("check", "Print what DIR and its contents page disagree on.");
    checkCommand->add_flag("--json", check.bJson, "the findings as one JSON document");
    Positional(checkCommand, "DIR", check.strFolder, "the issue folder");
    checkCommand->footer("The findings, grouped: links whose article is missing from the folder, articles\n"
                         "without a link, articles with more than one entry (exit status 1 for any of these),\n"
                         "entries whose link text is still the file name, articles changed after the page.\n"
                         "Example:\n  korvalent-cli check --json issue | jq .articles_without_link");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        if (app.get_subcommands().empty())
            cli::Print(kUsage);
        else
            cli::Print(app.help());
        return cli::FinishOutput();
    } catch (const CLI::CallForVersion&) {
        cli::Print(kVersion);
        return cli::FinishOutput();
    } catch (const CLI::ParseError& e) {
        // The error, then the usage: the command's line, or the whole text without one.
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        if (chosen.empty()) {
            cli::Complain(std::string_view(e.what()));
            PrintUsageTo(stderr);
            return 2;
        }
        const std::string command = chosen.front()->get_name();
        // A name or a title that begins with "-" is taken for a switch the command lacks, and
        // the parser then says the argument is missing: name the argument given instead.
        const std::vector<std::string> unknown = chosen.front()->remaining();
        if (dynamic_cast<const CLI::RequiredError*>(&e) && !unknown.empty() && unknown.front().starts_with('-'))
            cli::Complain(command + ": " + cli::Quoted(unknown.front()) + " is not a switch of " + command +
                          "; an argument that begins with \"-\" goes after \"--\"");
        else
            cli::Complain(command + ": " + e.what());
        const std::string help = chosen.front()->help("korvalent-cli");
        const std::size_t usage = help.find("Usage: ");
        const std::string line = usage == std::string::npos ? std::string() : help.substr(usage, help.find('\n', usage) - usage);
        const std::string hint = line + "\nSee korvalent-cli " + command + " --help.\n";
        std::fwrite(hint.data(), 1, hint.size(), stderr);
        return 2;
    }

    if (text->parsed()) {
        // The text command reads its own arguments, in the form it takes them.
        std::vector<std::string_view> args;
        if (bTextRaw)
            args.emplace_back("--raw");
        if (bTextQuiet)
            args.emplace_back("--quiet");
        const std::string charsetArg = "--charset=" + strTextCharset;
        if (text->count("--charset") > 0)
            args.emplace_back(charsetArg);
        args.emplace_back("--");
        args.emplace_back(strTextFile);
        return cli::RunText(args);
    }
    if (contentsCommand->parsed())
        return cli::RunContents(contents);
    if (titleCommand->parsed())
        return cli::RunTitle(title);
    if (retitleCommand->parsed())
        return cli::RunRetitle(retitle);
    if (titlesCommand->parsed())
        return cli::RunTitles(titles);
    return cli::RunCheck(check);
}
