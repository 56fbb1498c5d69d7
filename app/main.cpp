// SPDX-License-Identifier: MIT
// The window program: the one application object and the entry routine.

#include <cstdio>
#include <cstring>

#include "app/CKorvalentApp.h"
#include "res/ProgramResources.h"
#include "res/Version.h"

CKorvalentApp theApp;

namespace {

constexpr const char* kUsage =
    "Usage: korvalent [ARTICLE | FOLDER]\n"
    "\n"
    "Opens the window; with ARTICLE (an .htm file) shows its text at once, with FOLDER\n"
    "(\".\" for the current one) lists its articles as the issue folder, as Ctrl+O does.\n"
    "  --help       print this text\n"
    "  --version    print the version\n";

}  // namespace

int main(int argc, char** argv)
{
    // Answered before the window system is touched, so that they work without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("korvalent %s\n", res::kVersionText);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    AfxSetResources(&res::ProgramResources());
    return AfxWinMain(argc, argv);
}
