// SPDX-License-Identifier: MIT
#pragma once
// Helpers of the document tests beside the shared ones (tests/support): the hand-off file,
// the filter run on a list of lines, readable bytes and a recorder of message boxes.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "framework/CString.h"
#include "framework/MessageBox.h"

namespace docsupport {

// The hand-off file of this process and whether it is there.
[[nodiscard]] std::filesystem::path TempFilePath();
[[nodiscard]] bool TempFileExists();
void RemoveTempFile();

// Runs CKorvalentDoc::StripMarkup on the lines and returns the store it built.
[[nodiscard]] std::vector<CString> RunStripMarkup(const std::vector<CString>& raw);

// Readable form of lines for failure messages: C escapes, one line each.
[[nodiscard]] std::string Show(const std::vector<CString>& lines);
[[nodiscard]] std::string Show(std::string_view bytes);

// Installs a recording message box handler for its lifetime.
class MessageRecorder {
public:
    MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    ~MessageRecorder();

    std::vector<MessageBoxRequest> messages;

private:
    MessageBoxHandler m_previous;
};

}  // namespace docsupport
