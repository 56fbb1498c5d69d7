// SPDX-License-Identifier: MIT
#pragma once
// What the commands of korvalent-cli print: results on standard output, messages on
// standard error, each message one line that begins "korvalent-cli: ".

#include <optional>
#include <string>
#include <string_view>

#include "framework/CString.h"
#include "framework/Messages.h"
#include "platform/FolderScan.h"

namespace cli {

// Appends to standard output (buffered); a failed write shows in FinishOutput().
void Print(std::string_view text);
// Writes out standard output. 0 when everything printed reached it; otherwise says so on
// standard error and returns 1.
[[nodiscard]] int FinishOutput();

// One message line on standard error, in UTF-8 (or the program's text, converted).
void Complain(std::string_view utf8);
void Complain(const CString& message);
// The message in English.
void Complain(const AfxMessage& message);

// A name of the file system as exact text, whatever its bytes: UTF-8 as it is, except that a
// backslash is "\\", and a byte that is not UTF-8 or that belongs to a control character is
// "\xNN" (two lower-case hexadecimal digits).
[[nodiscard]] std::string EscapedName(std::string_view bytes);
// The bytes in hexadecimal, two lower-case digits a byte.
[[nodiscard]] std::string HexOf(std::string_view bytes);

// Text in double quotes: "NAME".
[[nodiscard]] std::string Quoted(std::string_view utf8);
[[nodiscard]] std::string Quoted(const CString& s);

// How a command that writes a page waits while another Korvalent writes it: it says so once
// on standard error after a few seconds (unless bQuiet) and goes on waiting, or, with
// bNoWait, fails at once. A page put right before it is written is always said.
void SetPageWriting(bool bNoWait, bool bQuiet);

// A folder argument as the folder chooser would give it: without a trailing separator,
// except for the root. Nothing, after a message, when it has no Windows-1251 form or is empty.
[[nodiscard]] std::optional<CString> FolderArgument(std::string_view utf8);

// A folder argument (FolderArgument) and its scan: strPath is the folder with the scan's
// pattern, as the page writer takes it. Nothing, after a message, when the folder name is
// refused or the folder cannot be read.
struct ScannedFolder {
    CString strFolder;
    CString strPath;
    platform::FileFindResult scan;
};
[[nodiscard]] std::optional<ScannedFolder> ScanFolderArgument(std::string_view utf8);

}  // namespace cli
