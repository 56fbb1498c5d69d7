#pragma once
// Helpers of the document tests: a temporary folder, whole-file reading and writing, the
// filter run on a list of lines, and a recorder of message boxes.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "framework/CString.h"
#include "framework/MessageBox.h"

namespace docsupport {

// A new folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    [[nodiscard]] const std::filesystem::path& Path() const { return m_path; }
    // Writes a file of the folder and returns its path.
    std::filesystem::path Write(const std::string& name, std::string_view bytes) const;

private:
    std::filesystem::path m_path;
};

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
[[nodiscard]] std::string ReadFile(const std::filesystem::path& path);

// A program path (Windows-1251) for a path of the file system that has one.
[[nodiscard]] CString ProgramPath(const std::filesystem::path& path);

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
