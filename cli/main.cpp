// SPDX-License-Identifier: MIT
// korvalent-cli: the program's jobs from a script, through the same code as the window.
//
// The arguments are parsed with CLI11. Only "-" starts a switch: "/" begins every absolute
// path here, so an argument that begins with "/" is a file name. "--" ends the switches, for
// a name or a title that begins with "-". A usage error names the bad argument on standard
// error and ends with exit status 2.
//
// One table, kCommands, gives each command's forms in the usage text, its switches and
// arguments for the parser, and the function that runs it.

#include <cstdio>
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

// What the parser fills in, for every command.
struct Options {
    cli::TextOptions text;
    cli::ContentsOptions contents;
    cli::TitleOptions title;
    cli::RetitleOptions retitle;
    cli::TitlesOptions titles;
    cli::CheckOptions check;
};

// A positional argument: its name in the help, without CLI11's type name.
CLI::Option* Positional(CLI::App* command, const char* pszName, std::string& value, const char* pszHelp)
{
    return command->add_option(pszName, value, pszHelp)->required()->type_name("");
}

// One form of a command in the usage text: its arguments, and what it does, in lines.
struct UsageForm {
    const char* pszSynopsis = nullptr;
    const char* pszWhat = nullptr;
};

// One command of the tool: its forms in the usage text; its line in the parser's help, its
// switches and arguments, bound to the options; and the function that runs it.
struct Command {
    const char* pszName;
    UsageForm forms[2];
    const char* pszHelp;
    void (*pfnDeclare)(CLI::App* command, Options& options);
    int (*pfnRun)(const Options& options);
};

const Command kCommands[] = {
    {"text",
     {{"text [--raw] [--charset=NAME] [--quiet] FILE",
       "print an article's text (--raw: the Windows-1251 bytes\n"
       "with CR LF, as the window's text pane gets them; --charset:\n"
       "read it in the set NAME, whatever it declares)"}},
     "Print an article's text as the window's text pane shows it.",
     [](CLI::App* command, Options& o) {
         command->add_flag("--raw", o.text.bRaw, "the Windows-1251 bytes with CR LF, as the window gets them");
         command
             ->add_option_function<std::string>(
                 "--charset", [&o](const std::string& label) { o.text.charset = label; },
                 "read the article in this character set, whatever it declares")
             ->type_name("NAME");
         command->add_flag("--quiet", o.text.bQuiet, "no notice of a conversion; errors are still said");
         Positional(command, "FILE", o.text.strFile, "the article, an .htm file");
         command->footer("Tags, comments and style blocks are removed and lines cut at about 60 characters.\n"
                         "An article is Windows-1251 unless it begins with a byte order mark (UTF-8, UTF-16) or\n"
                         "declares its set in a <meta> tag in its first 1024 bytes; one in another set is\n"
                         "converted, characters without a Windows-1251 form as &#N;, and a notice says so.\n"
                         "NAME is a label of the WHATWG Encoding Standard: utf-8, koi8-r, iso-8859-5, cp1251...\n"
                         "Example:\n  korvalent-cli text --raw issue/editorial.htm | cmp - editorial.txt\n"
                         "  korvalent-cli text --charset=koi8-r issue/old.htm");
     },
     [](const Options& o) { return cli::RunText(o.text); }},
    {"contents",
     {{"contents [--fresh] [--keep-order] [--quiet] [--no-wait] DIR",
       "write DIR/index.htm with one link per article, keeping\n"
       "the link texts of the old page (--fresh: the file names)\n"
       "and with --keep-order the order of its entries"}},
     "Write DIR/index.htm with one link per article of DIR.",
     [](CLI::App* command, Options& o) {
         command->add_flag("--fresh", o.contents.bFresh, "every link text the file name, nothing carried over");
         command->add_flag("--keep-order", o.contents.bKeepOrder,
                           "the old page's order of entries, new articles after them");
         command->add_flag("--quiet", o.contents.bQuiet, "no notices; errors are still said");
         command->add_flag("--no-wait", o.contents.bNoWait, "fail at once while another Korvalent writes the page");
         Positional(command, "DIR", o.contents.strFolder, "the issue folder");
         command->footer("The link texts of the old page are kept unless --fresh is given.\n"
                         "Example:\n  korvalent-cli contents --keep-order issue");
     },
     [](const Options& o) { return cli::RunContents(o.contents); }},
    {"title",
     {{"title [--raw] DIR NAME", "print the link text of NAME's entry in DIR/index.htm"}},
     "Print the link text of NAME's entry in DIR/index.htm.",
     [](CLI::App* command, Options& o) {
         command->add_flag("--raw", o.title.bRaw, "the Windows-1251 bytes, without a line end");
         Positional(command, "DIR", o.title.strFolder, "the issue folder");
         Positional(command, "NAME", o.title.strName, "the article's file name");
         command->footer("Example:\n  korvalent-cli title issue interview.htm");
     },
     [](const Options& o) { return cli::RunTitle(o.title); }},
    {"retitle",
     {{"retitle [--quiet] [--no-wait] DIR NAME TITLE", "NAME's entry in DIR/index.htm gets the link text TITLE"}},
     "Give NAME's entry in DIR/index.htm the link text TITLE.",
     [](CLI::App* command, Options& o) {
         command->add_flag("--quiet", o.retitle.bQuiet, "no notices; errors are still said");
         command->add_flag("--no-wait", o.retitle.bNoWait, "fail at once while another Korvalent writes the page");
         Positional(command, "DIR", o.retitle.strFolder, "the issue folder");
         Positional(command, "NAME", o.retitle.strName, "the article's file name");
         Positional(command, "TITLE", o.retitle.strTitle, "the new link text (no Windows-1251 form: &#N;)");
         command->footer("Example:\n  korvalent-cli retitle issue interview.htm 'Глина помнит руки'\n"
                         "  korvalent-cli retitle issue notes.htm -- '-5 градусов'");
     },
     [](const Options& o) { return cli::RunRetitle(o.retitle); }},
    {"titles",
     {{"titles DIR", "print each article's name and its own title"},
      {"titles --apply [--force] [--dry-run] [--quiet] [--no-wait] DIR", "write the articles' own titles into DIR/index.htm"}},
     "Print each article's name and own title, or write them into DIR/index.htm.",
     [](CLI::App* command, Options& o) {
         CLI::Option* apply =
             command->add_flag("--apply", o.titles.bApply, "write them where the link text is still the file name");
         command->add_flag("--force", o.titles.bForce, "with --apply: also over titles corrected by hand")->needs(apply);
         command->add_flag("--dry-run", o.titles.bDryRun, "with --apply: print what would change, write nothing")
             ->needs(apply);
         command->add_flag("--quiet", o.titles.bQuiet, "with --apply: print nothing but errors")->needs(apply);
         command->add_flag("--no-wait", o.titles.bNoWait, "with --apply: fail at once while another Korvalent writes the page")
             ->needs(apply);
         Positional(command, "DIR", o.titles.strFolder, "the issue folder");
         command->footer("An article's own title is its <title>, else its first <h1>, <h2> or <h3>. Without\n"
                         "--apply each line is the name, a tab and the title; with it, one line per changed\n"
                         "entry: the name, the old and the new link text, separated by tabs.\n"
                         "Example:\n  korvalent-cli titles --apply --dry-run issue");
     },
     [](const Options& o) { return cli::RunTitles(o.titles); }},
    {"check",
     {{"check [--json] DIR", "what DIR/index.htm and the folder disagree on"}},
     "Print what DIR and its contents page disagree on.",
     [](CLI::App* command, Options& o) {
         command->add_flag("--json", o.check.bJson, "the findings as one JSON document");
         Positional(command, "DIR", o.check.strFolder, "the issue folder");
         command->footer("The findings, grouped: links whose article is missing from the folder, articles\n"
                         "without a link, articles with more than one entry (exit status 1 for any of these),\n"
                         "entries whose link text is still the file name, articles changed after the page.\n"
                         "Example:\n  korvalent-cli check --json issue | jq .articles_without_link");
     },
     [](const Options& o) { return cli::RunCheck(o.check); }},
};

const Command* FindCommand(std::string_view name)
{
    for (const Command& command : kCommands) {
        if (name == command.pszName)
            return &command;
    }
    return nullptr;
}

// The usage text: every form of every command, what it does in a column of its own (under
// the form when the form reaches that column), then the program's own switches.
std::string MakeUsage()
{
    constexpr std::size_t kColumn = 31;
    std::string usage = "Usage: korvalent-cli COMMAND [ARGS]\n\nCommands:\n";
    for (const Command& command : kCommands) {
        for (const UsageForm& form : command.forms) {
            if (!form.pszSynopsis)
                continue;
            std::string line = std::string("  ") + form.pszSynopsis;
            if (line.size() < kColumn)
                line.resize(kColumn, ' ');
            else
                line += "\n" + std::string(kColumn, ' ');
            for (const char* p = form.pszWhat; *p; ++p) {
                line += *p;
                if (*p == '\n')
                    line.append(kColumn, ' ');
            }
            usage += line + "\n";
        }
    }
    usage += "\n"
             "  -h, --help                   print this text (after a command: that command's)\n"
             "  --version                    print the version\n"
             "\n"
             "Names and titles are taken and printed in UTF-8. Messages go to standard error, results\n"
             "to standard output. \"--\" ends the switches. Exit status: 0 done, 1 failed (for check:\n"
             "something to fix), 2 wrong usage.\n";
    return usage;
}

const std::string kUsage = MakeUsage();

void PrintUsageTo(FILE* stream)
{
    std::fwrite(kUsage.data(), 1, kUsage.size(), stream);
}

}  // namespace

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
    if (!first.starts_with('-') && !FindCommand(first)) {
        cli::Complain("unknown command " + cli::Quoted(first));
        PrintUsageTo(stderr);
        return 2;
    }

    CLI::App app("The jobs of Korvalent from a script.", "korvalent-cli");
    app.set_help_flag("-h,--help", "print this text and exit");
    app.set_version_flag("--version", kVersion.substr(0, kVersion.size() - 1), "print the version and exit");
    app.require_subcommand(1);
    app.get_formatter()->column_width(32);
    Options options;
    for (const Command& command : kCommands)
        command.pfnDeclare(app.add_subcommand(command.pszName, command.pszHelp), options);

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

    // The one command that was given.
    return FindCommand(app.get_subcommands().front()->get_name())->pfnRun(options);
}
