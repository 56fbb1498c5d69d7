// SPDX-License-Identifier: MIT
// A fresh process for the private directory's tests: makes the directory from the
// environment it is given, puts a file in it, prints the directory's path and exits
// normally, so that the test can see where it was made and that it is gone at exit.
//
// "private_dir_probe FILE SIGNAL" instead puts in the directory what Qt's folder chooser
// leaves there too, registers FILE for removal and ends itself with the signal, as a page
// write that the user interrupts.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/CFile.h"
#include "framework/CodePage.h"
#include "framework/PrivateDir.h"

int main(int argc, char** argv)
{
    if (argc == 3)
        AfxInitProcess();
    const CString& dir = AfxGetPrivateDir();
    if (dir.IsEmpty())
        return 2;
    try {
        CFile file(AfxPrivateFilePath("Temp.tmp"), CFile::modeCreateNew | CFile::modeWrite);
        file.Write("x", 1);
        file.Close();
    } catch (const CFileException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    std::fputs(codepage::ToUtf8(dir).c_str(), stdout);
    std::fflush(stdout);
    if (argc == 3) {
        // What Qt's folder chooser leaves there: its settings file, and a folder with a file.
        const std::string native = codepage::ToUtf8(dir);
        for (const std::string& name : {native + "/QtProject.conf", native + "/cache/sub/entry"}) {
            std::filesystem::create_directories(std::filesystem::path(name).parent_path());
            std::FILE* pFile = std::fopen(name.c_str(), "w");
            if (!pFile)
                return 5;
            std::fputs("[FileDialog]\n", pFile);
            std::fclose(pFile);
        }
        AfxRegisterCleanupFile(*codepage::FromUtf8(argv[1]));
        std::raise(std::atoi(argv[2]));
        return 4;  // the signal did not end the process
    }
    return 0;
}
