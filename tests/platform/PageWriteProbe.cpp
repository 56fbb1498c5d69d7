// SPDX-License-Identifier: MIT
// A fresh process that writes a page as the programs do, for the tests that watch its file
// system calls or kill it on the way (FaultShim.cpp):
//     page_write_probe PAGE NEWFILE
// writes PAGE through the page writer with the bytes of NEWFILE, prints "written" or the
// failure on standard output and what the writer said on the way (a repaired page) on
// standard error, and exits 0 when the page was written.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/CodePage.h"
#include "framework/PrivateDir.h"
#include "platform/PageLock.h"
#include "platform/SafeFile.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    AfxInitProcess();
    std::ifstream in(argv[2], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    platform::PageWriting writing;
    writing.onRepaired = [](const AfxMessage& notice) {
        std::fprintf(stderr, "%s\n", codepage::ToUtf8(AfxFormatMessage(notice, AfxLanguage::English)).c_str());
    };
    platform::SetPageWriting(writing);
    AfxMessage failure;
    const std::optional<CString> page = codepage::FromUtf8(argv[1]);
    const BOOL bWritten = page && platform::WriteFileSafely(*page, [&](CArchive& ar) { ar.WriteString(bytes); }, failure);
    std::printf("%s\n", bWritten ? "written" : codepage::ToUtf8(AfxFormatMessage(failure, AfxLanguage::English)).c_str());
    return bWritten ? 0 : 1;
}
