// korvalent-cli text [--raw] FILE: an article's text through the same load as the window.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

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

// The printed text on its way to standard output, through one buffer of 64 KB, a pipe's
// capacity, so that a reader downstream takes one while the next is made (on the 50 MB
// benchmark article into a pipe, 89 ms against 99 ms with 256 KB): the pieces of each line are copied (or converted to UTF-8)
// into it straight from the document's slices of the article, and it is written out when
// full. After a failed write nothing more is written; the error is kept.
// Why not gather the text in a mapping of huge pages, as this command once did: the system
// clears every fresh page, which took 13 % of that command's time on the 50 MB benchmark
// article (perf: clear_page), and 35 % when the article itself was read into such a mapping;
// a reused buffer costs nothing of the kind, and the memory no longer grows with the text.
class TextOut {
public:
    explicit TextOut(bool bRaw) : m_bRaw(bRaw), m_buffer(new char[kSize]) {}

    void Line(std::string_view line)
    {
        textwrap::ForEachPiece(line, [this](std::string_view piece) {
            if (m_bRaw) {
                Put(piece);
                Put(textwrap::kLineEnd);
                return;
            }
            // At most three bytes a byte; a long piece goes in slices that fit.
            while (!piece.empty()) {
                const std::size_t n = std::min(piece.size(), kSize / 4);
                if (3 * n > kSize - m_nUsed)
                    Flush();
                m_nUsed = static_cast<std::size_t>(codepage::ToUtf8(piece.substr(0, n), m_buffer.get() + m_nUsed) - m_buffer.get());
                piece.remove_prefix(n);
            }
            Put("\n");
        });
    }

    // Writes what is buffered; 0, or the errno of the first write that failed.
    int Flush()
    {
        if (m_nError == 0 && m_nUsed > 0)
            m_nError = WriteOut({m_buffer.get(), m_nUsed});
        m_nUsed = 0;
        return m_nError;
    }

private:
    static constexpr std::size_t kSize = 64 * 1024;

    void Put(std::string_view bytes)
    {
        if (bytes.size() > kSize - m_nUsed) {
            Flush();
            if (bytes.size() > kSize) {
                if (m_nError == 0)
                    m_nError = WriteOut(bytes);
                return;
            }
        }
        std::memcpy(m_buffer.get() + m_nUsed, bytes.data(), bytes.size());
        m_nUsed += bytes.size();
    }

    bool m_bRaw;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_nUsed = 0;
    int m_nError = 0;
};

}  // namespace

int cli::RunText(Args args)
{
    bool bRaw = false;
    bool bOptionsDone = false;
    std::optional<std::string_view> file;
    for (const std::string_view arg : args) {
        if (!bOptionsDone && arg == "--raw") {
            bRaw = true;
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
    TextOut text(bRaw);
    CKorvalentDoc doc;
    doc.SetLineSink([&text](std::string_view line) { text.Line(line); });
    doc.OnNewDocument();
    const OpenOutcome outcome = AfxOpenDocumentFile(doc, *path);
    AfxSetMessageBoxHandler(std::move(previous));

    for (const CString& message : messages)
        PrintError(*file, OneLine(message));
    if (outcome == OpenOutcome::Failed)
        PrintError(*file, codepage::ToUtf8(AfxFormatReason(doc.GetLoadFailure().reason, AfxLanguage::English)));
    if (outcome != OpenOutcome::Opened)
        return 1;

    if (const int nError = text.Flush(); nError != 0) {
        PrintError("standard output", std::strerror(nError));
        return 1;
    }
    // The filter's own message (exhausted memory) means the text may still hold markup.
    return messages.empty() ? 0 : 1;
}
