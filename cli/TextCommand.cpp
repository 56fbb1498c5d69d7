// korvalent-cli text [--raw] FILE: an article's text through the same load as the window.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <sys/mman.h>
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

// The printed text, gathered in memory until the load has succeeded: one anonymous mapping
// that grows with the text, with huge pages asked for once it is large, since the text of a
// large article would otherwise cost a page fault for every 4 KB of it; grown in place or
// moved by the system (mremap), never copied. Room that the text does not take is never
// touched.
class TextBuffer {
public:
    TextBuffer() { Grow(1); }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    ~TextBuffer()
    {
        if (m_pData)
            ::munmap(m_pData, m_nRoom);
    }

    // Raises std::bad_alloc when there is no memory for more.
    void Append(std::string_view bytes)
    {
        if (bytes.size() > m_nRoom - m_nSize)
            Grow(m_nSize + bytes.size());
        std::memcpy(m_pData + m_nSize, bytes.data(), bytes.size());
        m_nSize += bytes.size();
    }

    [[nodiscard]] std::string_view View() const { return {m_pData, m_nSize}; }

private:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kPage = 64 * 1024;

    // Grows by an eighth: moving the mapping copies nothing, and the address space that is
    // asked for stays close to the text, so that a limit on it (ulimit -v) fails no article
    // that fits.
    void Grow(std::size_t nNeeded)
    {
        std::size_t nRoom = std::max(nNeeded, m_nRoom + m_nRoom / 8);
        // A small text keeps to small pages: a huge page would be cleared whole for it.
        const bool bHuge = nRoom >= 4 * kHugePage;
        const std::size_t nUnit = bHuge ? kHugePage : kPage;
        nRoom = (nRoom + nUnit - 1) / nUnit * nUnit;
        void* p = m_pData ? ::mremap(m_pData, m_nRoom, nRoom, MREMAP_MAYMOVE)
                          : ::mmap(nullptr, nRoom, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        // Only advice: without huge pages the text is the same.
        if (bHuge)
            ::madvise(p, nRoom, MADV_HUGEPAGE);
        m_pData = static_cast<char*>(p);
        m_nRoom = nRoom;
    }

    char* m_pData = nullptr;
    std::size_t m_nSize = 0;
    std::size_t m_nRoom = 0;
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
    // with CR LF, or in UTF-8 with LF. They are printed once the load has succeeded, so that
    // a failed load prints no text.
    std::optional<TextBuffer> text;
    try {
        text.emplace();
    } catch (const std::bad_alloc&) {
        PrintError(*file, "Out of memory");
        return 1;
    }
    CKorvalentDoc doc;
    doc.SetLineSink([&text, bRaw](std::string_view line) {
        textwrap::ForEachPiece(line, [&text, bRaw](std::string_view piece) {
            if (bRaw) {
                text->Append(piece);
                text->Append(textwrap::kLineEnd);
            } else {
                text->Append(codepage::ToUtf8(piece));
                text->Append("\n");
            }
        });
    });
    doc.OnNewDocument();
    const OpenOutcome outcome = AfxOpenDocumentFile(doc, *path);
    AfxSetMessageBoxHandler(std::move(previous));

    for (const CString& message : messages)
        PrintError(*file, OneLine(message));
    if (outcome == OpenOutcome::Failed)
        PrintError(*file, codepage::ToUtf8(AfxFormatReason(doc.GetLoadFailure().reason, AfxLanguage::English)));
    if (outcome != OpenOutcome::Opened)
        return 1;

    if (const int nError = WriteOut(text->View()); nError != 0) {
        PrintError("standard output", std::strerror(nError));
        return 1;
    }
    // The filter's own message (exhausted memory) means the text may still hold markup.
    return messages.empty() ? 0 : 1;
}
