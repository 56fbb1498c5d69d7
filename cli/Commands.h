#pragma once
// The commands of korvalent-cli. Each takes the arguments after its name and returns the
// exit status: 0 done, 1 failed (a message is on standard error), 2 wrong usage.

#include <span>
#include <string>
#include <string_view>

namespace cli {

using Args = std::span<const std::string_view>;

int RunText(Args args);
int RunContents(Args args);
int RunTitle(Args args);
int RunRetitle(Args args);

struct TitlesOptions {
    std::string strFolder;  // UTF-8, as given
    bool bApply = false;    // write the titles into the page
    bool bForce = false;    // also over corrected link texts
    bool bDryRun = false;   // print what would change, write nothing
    bool bQuiet = false;    // print no report of what was written, and no notices
};
// Exit status 1 also when an article could not be read (the others are done).
int RunTitles(const TitlesOptions& options);

struct CheckOptions {
    std::string strFolder;
    bool bJson = false;
};
// Exit status 0 when every link reaches an article and every article has one link, else 1.
int RunCheck(const CheckOptions& options);

// Prints the usage on standard error and returns 2.
int UsageError();

}  // namespace cli
