// SPDX-License-Identifier: MIT
// korvalent-cli text [--raw] FILE: an article's text through the same filter as the window.

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "cli/CliOutput.h"
#include "document/ArticleCharset.h"
#include "document/ArticleStream.h"
#include "framework/CodePage.h"
#include "cli/Commands.h"
#include "framework/Messages.h"

namespace {

void PrintError(std::string_view file, std::string_view reason)
{
    std::string line = "korvalent-cli: ";
    line += file;
    line += ": ";
    line += reason;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Writes all of bytes to standard output; 0, or the errno of the write that failed.
int WriteOut(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno != EINTR)
                return errno;
            continue;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Standard output as the filter hands it the text, in blocks of its own (a piece of the
// article's text), on the writer thread of a large article. After a failed write nothing more
// is written; the error is kept.
// Why the text is not gathered in a mapping of huge pages, as this command once did: the
// system clears every fresh page, which took 13 % of that command's time on the 50 MB
// benchmark article (perf: clear_page), and 35 % when the article itself was read into such
// a mapping; reused buffers cost nothing of the kind, and the memory no longer grows with the
// text.
class TextWriter {
public:
    void Write(std::string_view bytes)
    {
        if (m_nError == 0)
            m_nError = WriteOut(bytes);
    }
    // 0, or the errno of the write that failed.
    [[nodiscard]] int Error() const { return m_nError; }

private:
    int m_nError = 0;
};

}  // namespace

int cli::RunText(const TextOptions& options)
{
    const std::string_view file = options.strFile;
    if (options.charset) {
        const std::optional<std::string_view> set = charset::EncodingForLabel(*options.charset);
        if (!set || !charset::CanRead(*set)) {
            PrintError("--charset", Quoted(*options.charset) + " is no character set that can be read here");
            return 2;
        }
    }

    const std::optional<CString> path = codepage::FromUtf8(file);
    if (!path) {
        // With references for what has no Windows-1251 form, only malformed UTF-8 fails.
        const bool bValidUtf8 = codepage::FromUtf8(file, codepage::Unmappable::NumericReference).has_value();
        PrintError(file, bValidUtf8 ? "the name has characters without a Windows-1251 form"
                                    : "the name is not valid UTF-8");
        return 1;
    }

    // The lines go straight from the reading into the pieces of the hand-off file: as they
    // are with CR LF, or in UTF-8 with LF, printed as the article is read, as cat prints a
    // file. A read error midway therefore ends the text where it happened, with the error's
    // line and exit status 1. A failure comes back as data, said here in English.
    TextWriter out;
    ArticleStream stream;
    if (options.charset)
        stream.SetCharsetChoice(*options.charset);
    const bool bRead = stream.ReadText(*path, options.bRaw ? markup::TextForm::Raw : markup::TextForm::Utf8,
                                       [&out](std::string_view bytes) { out.Write(bytes); });
    // Exhausted memory in the filter, which the window shows in a message box "Error", is a
    // line here as well: the text may still hold markup.
    if (stream.FilterFailed())
        PrintError(file, "Error");
    if (!bRead) {
        PrintError(file, codepage::ToUtf8(AfxFormatReason(stream.GetFailure().reason, AfxLanguage::English)));
        return 1;
    }

    // The text was printed in the set it was read in: a set that could not be read leaves a
    // text of the wrong characters, which fails the command as a message of the filter does.
    const charset::ArticleCharset& read = stream.GetCharset();
    const AfxMessage problem = charset::ProblemMessage(*path, read);
    const AfxMessage notice = charset::ConversionNotice(*path, read);
    if (!problem.IsEmpty())
        Complain(problem);
    else if (!options.bQuiet && !notice.IsEmpty())
        Complain(notice);

    if (const int nError = out.Error(); nError != 0) {
        PrintError("standard output",
                   codepage::ToUtf8(AfxFormatReason(AfxReason::System(nError), AfxLanguage::English)));
        return 1;
    }
    return stream.FilterFailed() || !problem.IsEmpty() ? 1 : 0;
}
