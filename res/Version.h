// SPDX-License-Identifier: MIT
#pragma once
// The program's version: what `--version` prints and what the desktop metadata
// (korvalent.desktop, korvalent.metainfo.xml) carries.

#include <array>
#include <string_view>

#include "framework/WinTypes.h"

namespace res {

struct VersionInfo {
    std::array<WORD, 4> fileVersion;
    std::array<WORD, 4> productVersion;
    // The string values, all US English.
    std::string_view companyName;
    std::string_view fileDescription;
    std::string_view fileVersionText;
    std::string_view internalName;
    std::string_view legalTrademarks;
    std::string_view originalFilename;
    std::string_view productName;
    std::string_view productVersionText;
};

inline constexpr VersionInfo kVersion = {
    {1, 0, 0, 1},
    {1, 0, 0, 1},
    "",
    "Korvalent Application",
    "1, 0, 0, 1",
    "Korvalent",
    "",
    "korvalent",  // the installed program's name
    "Korvalent Application",
    "1, 0, 0, 1",
};

inline constexpr const char* kVersionText = "1.0.0.1";

}  // namespace res
