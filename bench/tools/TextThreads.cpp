// SPDX-License-Identifier: MIT
// text_threads FILTERS OVERLAP raw|utf8 FILE: the text of `korvalent-cli text` (--raw for
// "raw") on standard output, through the same ArticleStream, with the threads given instead
// of those that markup::ThreadsFor would choose: FILTERS threads filter the parts of
// each piece, and with OVERLAP 1 a reader and a writer work beside them. So that run-all.sh
// can show the figure of one filtering thread beside that of several.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

#include "document/ArticleStream.h"
#include "framework/CodePage.h"
#include "framework/PrivateDir.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: text_threads FILTERS OVERLAP raw|utf8 FILE\n");
        return 2;
    }
    AfxInitProcess();
    const markup::TextThreads threads{static_cast<unsigned>(std::atoi(argv[1])), std::atoi(argv[2]) != 0};
    const markup::TextForm form = std::string_view(argv[3]) == "raw" ? markup::TextForm::Raw : markup::TextForm::Utf8;
    const std::optional<CString> path = codepage::FromUtf8(argv[4]);
    if (!path)
        return 2;
    bool bWriteFailed = false;
    ArticleStream stream;
    const bool bRead = stream.ReadText(
        *path, form,
        [&bWriteFailed](std::string_view bytes) {
            while (!bytes.empty() && !bWriteFailed) {
                const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
                if (n < 0 && errno != EINTR)
                    bWriteFailed = true;
                else if (n > 0)
                    bytes.remove_prefix(static_cast<std::size_t>(n));
            }
        },
        threads);
    return bRead && !bWriteFailed ? 0 : 1;
}
