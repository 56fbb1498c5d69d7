// SPDX-License-Identifier: MIT
#pragma once
// The commands of korvalent-cli. main() parses the arguments and calls one of these with
// what it found; each returns the exit status: 0 done, 1 failed (a message is on standard
// error), 2 wrong usage. Arguments are UTF-8, as given. --quiet leaves out the notices of a
// writing command (what it did, names that could not be listed); errors are always said.

#include <optional>
#include <string>

namespace cli {

struct TextOptions {
    std::string strFile;
    bool bRaw = false;                   // the Windows-1251 bytes with CR LF, as the window gets them
    std::optional<std::string> charset;  // --charset=NAME: read the article in the set NAME
    bool bQuiet = false;                 // no notice that the article was converted from its set
};
// Exit status 2 also for a set NAME that cannot be read here.
int RunText(const TextOptions& options);

struct ContentsOptions {
    std::string strFolder;
    bool bFresh = false;      // the file names as link texts, nothing carried over
    bool bKeepOrder = false;  // the old page's order of entries
    bool bQuiet = false;
    bool bNoWait = false;     // fail at once while another Korvalent writes the page
};
int RunContents(const ContentsOptions& options);

struct TitleOptions {
    std::string strFolder;
    std::string strName;
    bool bRaw = false;  // the Windows-1251 bytes, without a line end
};
int RunTitle(const TitleOptions& options);

struct RetitleOptions {
    std::string strFolder;
    std::string strName;
    std::string strTitle;
    bool bQuiet = false;
    bool bNoWait = false;
};
int RunRetitle(const RetitleOptions& options);

struct TitlesOptions {
    std::string strFolder;
    bool bApply = false;   // write the titles into the page
    bool bForce = false;   // also over corrected link texts
    bool bDryRun = false;  // print what would change, write nothing
    bool bQuiet = false;   // print no report of what was written, and no notices
    bool bNoWait = false;  // with --apply: fail at once while another Korvalent writes the page
};
// Exit status 1 also when an article could not be read (the others are done).
int RunTitles(const TitlesOptions& options);

struct CheckOptions {
    std::string strFolder;
    bool bJson = false;
};
// Exit status 0 when every link reaches an article and every article has one link, else 1.
int RunCheck(const CheckOptions& options);

}  // namespace cli
