// korvalent-cli text [--raw] FILE: an article's text through the same load as the window.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "CKorvalentDoc.h"
#include "CodePage.h"
#include "Commands.h"
#include "MessageBox.h"
#include "TextWrap.h"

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

// The reason in the framework's message about a failed load, which names the file on its
// second line: "Failed to open document.\n\"PATH\": REASON.". Any other message is given whole,
// on one line.
std::string ReasonOf(const CString& strMessage, const CString& strPath)
{
    const std::string_view text = strMessage.view();
    const std::string named = "\n\"" + strPath.str() + "\": ";
    std::string reason;
    if (const std::size_t at = text.find(named); at != std::string_view::npos) {
        std::string_view rest = text.substr(at + named.size());
        if (rest.ends_with('.'))
            rest.remove_suffix(1);
        reason = rest;
    } else {
        reason = text;
    }
    for (char& c : reason) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return codepage::ToUtf8(reason);
}

// Standard output through a large buffer; a write error is kept and ends the writing.
class Output {
public:
    Output() { m_buf.reserve(kSize); }

    void Write(std::string_view bytes)
    {
        if (m_nError)
            return;
        if (m_buf.size() + bytes.size() > kSize) {
            Flush();
            if (bytes.size() >= kSize) {
                WriteOut(bytes);
                return;
            }
        }
        m_buf.append(bytes);
    }

    void Flush()
    {
        WriteOut(m_buf);
        m_buf.clear();
    }

    [[nodiscard]] int Error() const { return m_nError; }

private:
    static constexpr std::size_t kSize = 1 << 20;

    void WriteOut(std::string_view bytes)
    {
        while (!bytes.empty() && !m_nError) {
            const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno != EINTR)
                    m_nError = errno;
                continue;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    std::string m_buf;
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

    // The framework reports a failed load in a message box; here it becomes one line on
    // standard error.
    std::vector<CString> messages;
    MessageBoxHandler previous = AfxSetMessageBoxHandler([&messages](const MessageBoxRequest& request) {
        messages.push_back(request.text);
        return IDOK;
    });
    CKorvalentDoc doc;
    // The pieces are printed from the store below; no text pane waits for "Temp.tmp".
    doc.SetWritesHandOff(FALSE);
    doc.OnNewDocument();
    const OpenOutcome outcome = AfxOpenDocumentFile(doc, *path);
    AfxSetMessageBoxHandler(std::move(previous));

    for (const CString& message : messages)
        PrintError(*file, ReasonOf(message, *path));
    if (outcome != OpenOutcome::Opened)
        return 1;

    // The same pieces as the hand-off file: as they are with CR LF, or in UTF-8 with LF.
    Output out;
    for (int i = 0; i < doc.m_nLines; ++i) {
        textwrap::ForEachPiece(doc.m_pLines[i].view(), [&out, bRaw](std::string_view piece) {
            if (bRaw) {
                out.Write(piece);
                out.Write(textwrap::kLineEnd);
            } else {
                out.Write(codepage::ToUtf8(piece));
                out.Write("\n");
            }
        });
    }
    out.Flush();
    if (out.Error()) {
        PrintError("standard output", std::strerror(out.Error()));
        return 1;
    }
    // The filter's own message (exhausted memory) means the text may still hold markup.
    return messages.empty() ? 0 : 1;
}
