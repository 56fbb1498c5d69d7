// SPDX-License-Identifier: MIT
#include "cli/CliOutput.h"

#include <cerrno>
#include <cstdio>

#include "framework/CodePage.h"
#include "issue/IssueFolder.h"
#include "platform/PageLock.h"

namespace cli {

void Print(std::string_view text)
{
    // The count fwrite returns is dropped because a failure also sets the stream's error flag,
    // which stays set until FinishOutput() tests it.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int FinishOutput()
{
    // The error flag may date from an earlier Print() while this flush succeeds. errno then stays
    // 0, and the message says "write error" instead of a stale, unrelated reason.
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    // Saved at once, since building the message may change errno.
    const int nError = errno;
    Complain("cannot write standard output: " +
             (nError != 0 ? codepage::ToUtf8(AfxFormatReason(AfxReason::System(nError), AfxLanguage::English))
                          : std::string("write error")));
    return 1;
}

void Complain(std::string_view utf8)
{
    std::string line = "korvalent-cli: ";
    line += utf8;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void Complain(const CString& message)
{
    Complain(codepage::ToUtf8(message));
}

void Complain(const AfxMessage& message)
{
    Complain(AfxFormatMessage(message, AfxLanguage::English));
}

std::string EscapedName(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    // The cast to unsigned char keeps the table index within 0 to 15 where char is signed: byte
    // 0xE9 gives 14 and 9, so "\xe9".
    const auto escape = [&](std::string_view piece) {
        for (const char c : piece) {
            out += "\\x";
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 0x0F];
        }
    };
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t at = pos;
        const std::optional<char32_t> cp = codepage::DecodeUtf8(bytes, pos);
        if (!cp) {
            // Stepping exactly one byte past the start keeps the loop moving and lets decoding
            // resume at the next byte: 'a', 0xFF, 'b' becomes "a\xffb".
            pos = at + 1;
            escape(bytes.substr(at, 1));
        } else if (*cp < 0x20 || (*cp >= 0x7F && *cp < 0xA0)) {
            // Every byte of the control character is escaped, not its code point: U+0085, stored
            // as C2 85, becomes "\xc2\x85".
            escape(bytes.substr(at, pos - at));
        } else if (*cp == '\\') {
            // Doubling keeps the output unambiguous: a name that really contains the four
            // characters "\xff" comes out as "\\xff".
            out += "\\\\";
        } else {
            out += bytes.substr(at, pos - at);
        }
    }
    return out;
}

std::string HexOf(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        out += kHex[static_cast<unsigned char>(c) >> 4];
        out += kHex[static_cast<unsigned char>(c) & 0x0F];
    }
    return out;
}

// Built by appending: GCC 12 warns falsely about "..." + string&&.
std::string Quoted(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    out += utf8;
    out += '"';
    return out;
}

std::string Quoted(const CString& s)
{
    return Quoted(codepage::ToUtf8(s));
}

void SetPageWriting(bool bNoWait, bool bQuiet)
{
    platform::PageWriting settings;
    settings.bWait = !bNoWait;
    if (!bQuiet)
        settings.onWaiting = [](const AfxMessage& notice) { Complain(notice); };
    settings.onRepaired = [](const AfxMessage& notice) { Complain(notice); };
    platform::SetPageWriting(std::move(settings));
}

std::optional<CString> FolderArgument(std::string_view utf8)
{
    std::optional<CString> folder = codepage::FromUtf8(utf8);
    if (!folder) {
        Complain("the folder name " + Quoted(utf8) + " has no Windows-1251 form");
        return std::nullopt;
    }
    // The length test keeps the last character, so a name made only of separators shrinks to one
    // and not to an empty name.
    while (folder->GetLength() > 1 && (*folder)[folder->GetLength() - 1] == issue::kPathSeparator)
        folder->Delete(folder->GetLength() - 1);
    if (folder->IsEmpty()) {
        Complain(std::string_view("the folder name is empty"));
        return std::nullopt;
    }
    return folder;
}

std::optional<ScannedFolder> ScanFolderArgument(std::string_view utf8)
{
    const std::optional<CString> folder = FolderArgument(utf8);
    if (!folder)
        return std::nullopt;
    // Both paths start as the plain folder. ScanFolder() works on strPath, while strFolder keeps
    // the name for messages and for joining file names.
    ScannedFolder scanned{*folder, *folder, {}};
    scanned.scan = issue::ScanFolder(scanned.strPath);
    // Only an unreadable folder ends here; one that was read but gave no names is returned, and
    // the caller decides what that means.
    if (!scanned.scan.bFolderRead) {
        Complain(issue::UnreadableFolderMessage(*folder, scanned.scan.reason));
        return std::nullopt;
    }
    return scanned;
}

}  // namespace cli
