#pragma once
// The commands of korvalent-cli. Each takes the arguments after its name and returns the
// exit status: 0 done, 1 failed (a message is on standard error), 2 wrong usage.

#include <span>
#include <string_view>

namespace cli {

using Args = std::span<const std::string_view>;

int RunText(Args args);
int RunContents(Args args);
int RunTitle(Args args);
int RunRetitle(Args args);

// Prints the usage on standard error and returns 2.
int UsageError();

}  // namespace cli
