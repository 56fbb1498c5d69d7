// SPDX-License-Identifier: MIT
#pragma once
// The program's resource tables: the menu, toolbar, accelerators, icons and document string
// under IDR_MAINFRAME, the string table with the prompts and tooltips, and the dialog
// templates IDD_ABOUTBOX and IDD_TITLE. The application registers them once at start-up:
//     AfxSetResources(&res::ProgramResources());

#include "framework/ResourceTables.h"

namespace res {

// The tables live for the whole run of the program.
[[nodiscard]] const ResourceSet& ProgramResources();

}  // namespace res
