// korvalent-cli text [--raw] [--charset=NAME] [--quiet] FILE: an article's text through the same
// load as the window.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "cli/CliOutput.h"
#include "document/ArticleCharset.h"
#include "document/CKorvalentDoc.h"
#include "framework/CodePage.h"
#include "cli/Commands.h"
#include "framework/MessageBox.h"
#include "framework/Messages.h"
#include "document/TextWrap.h"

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

// A message box's text on one line.
std::string OneLine(const CString& strText)
{
    std::string line = codepage::ToUtf8(strText);
    for (char& c : line) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return line;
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

// A line of the store as it is printed: its pieces, as they are with CR LF, or in UTF-8 with
// LF, appended to rOut straight from the document's slice of the article. Uses nothing but
// its arguments: the document may call it on several threads at once.
void FormatLine(std::string_view line, bool bRaw, std::string& rOut)
{
    textwrap::ForEachPiece(line, [bRaw, &rOut](std::string_view piece) {
        if (bRaw) {
            rOut.append(piece);
            rOut.append(textwrap::kLineEnd);
            return;
        }
        const std::size_t at = rOut.size();
        rOut.resize(at + 3 * piece.size() + 1);
        char* pEnd = codepage::ToUtf8(piece, rOut.data() + at);
        *pEnd++ = '\n';
        rOut.resize(static_cast<std::size_t>(pEnd - rOut.data()));
    });
}

// Standard output as the document hands it the text, in blocks of its own (64 KB, or a part
// of a large article). After a failed write nothing more is written; the error is kept.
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

int cli::RunText(Args args)
{
    bool bRaw = false;
    bool bQuiet = false;
    std::optional<std::string_view> charsetLabel;
    bool bOptionsDone = false;
    std::optional<std::string_view> file;
    for (const std::string_view arg : args) {
        if (!bOptionsDone && arg == "--raw") {
            bRaw = true;
        } else if (!bOptionsDone && arg == "--quiet") {
            bQuiet = true;
        } else if (!bOptionsDone && arg.starts_with("--charset=")) {
            charsetLabel = arg.substr(std::string_view("--charset=").size());
        } else if (!bOptionsDone && arg == "--") {
            bOptionsDone = true;
        } else if (!bOptionsDone && arg.starts_with('-')) {
            return UsageError();
        } else if (file) {
            return UsageError();
        } else {
            file = arg;
        }
    }
    if (!file)
        return UsageError();
    if (charsetLabel) {
        const std::optional<std::string_view> set = charset::EncodingForLabel(*charsetLabel);
        if (!set || !charset::CanRead(*set)) {
            PrintError("--charset", Quoted(*charsetLabel) + " is no character set that can be read here");
            return 2;
        }
    }

    const std::optional<CString> path = codepage::FromUtf8(*file);
    if (!path) {
        // With references for what has no Windows-1251 form, only malformed UTF-8 fails.
        const bool bValidUtf8 = codepage::FromUtf8(*file, codepage::Unmappable::NumericReference).has_value();
        PrintError(*file, bValidUtf8 ? "the name has characters without a Windows-1251 form"
                                     : "the name is not valid UTF-8");
        return 1;
    }

    // A failed load comes back as data (GetLoadFailure), said here in English; what the
    // filter shows in a message box (exhausted memory) becomes a line as well.
    std::vector<CString> messages;
    MessageBoxHandler previous = AfxSetMessageBoxHandler([&messages](const MessageBoxRequest& request) {
        messages.push_back(request.text);
        return IDOK;
    });
    // The lines go straight from the load into the pieces of the hand-off file: as they are
    // with CR LF, or in UTF-8 with LF, printed as the article is read, as cat prints a file. A
    // read error midway therefore ends the text where it happened, with the error's line and
    // exit status 1.
    TextWriter out;
    CKorvalentDoc doc;
    if (charsetLabel)
        doc.SetCharsetChoice(std::string(*charsetLabel));
    doc.SetTextSink([bRaw](std::string_view line, std::string& rOut) { FormatLine(line, bRaw, rOut); },
                    [&out](std::string_view bytes) { out.Write(bytes); });
    doc.OnNewDocument();
    const OpenOutcome outcome = AfxOpenDocumentFile(doc, *path);
    AfxSetMessageBoxHandler(std::move(previous));

    for (const CString& message : messages)
        PrintError(*file, OneLine(message));
    if (outcome == OpenOutcome::Failed)
        PrintError(*file, codepage::ToUtf8(AfxFormatReason(doc.GetLoadFailure().reason, AfxLanguage::English)));
    if (outcome != OpenOutcome::Opened)
        return 1;

    // The text was printed in the set it was read in: a set that could not be read leaves a
    // text of the wrong characters, which fails the command as a message of the filter does.
    const charset::ArticleCharset& read = doc.GetCharset();
    const AfxMessage problem = charset::ProblemMessage(*path, read);
    const AfxMessage notice = charset::ConversionNotice(*path, read);
    if (!problem.IsEmpty())
        Complain(problem);
    else if (!bQuiet && !notice.IsEmpty())
        Complain(notice);

    if (const int nError = out.Error(); nError != 0) {
        PrintError("standard output",
                   codepage::ToUtf8(AfxFormatReason(AfxReason::System(nError), AfxLanguage::English)));
        return 1;
    }
    // The filter's own message (exhausted memory) means the text may still hold markup.
    return messages.empty() && problem.IsEmpty() ? 0 : 1;
}
