// SPDX-License-Identifier: MIT
#pragma once
// What the tests of the page writer share: a writer of given bytes, a write as this process
// or as nobody, and what the file system says of a file afterwards.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include "framework/CArchive.h"
#include "framework/Messages.h"
#include "platform/SafeFile.h"
#include "tests/support/EnglishText.h"
#include "tests/support/FileSystemFaults.h"
#include "tests/support/Files.h"
#include "tests/support/PrintTo.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

namespace pagewrite {

namespace fs = std::filesystem;

// A writer that stores the bytes in pieces, as the page writers do.
inline std::function<void(CArchive&)> Writer(const std::string& bytes)
{
    return [bytes](CArchive& ar) {
        for (std::size_t i = 0; i < bytes.size(); i += 1000)
            ar.WriteString(std::string_view(bytes).substr(i, 1000));
    };
}

struct WriteOutcome {
    BOOL bWritten = FALSE;
    AfxMessage failure;
};

inline WriteOutcome Write(const CString& path, const std::string& bytes)
{
    WriteOutcome outcome;
    outcome.bWritten = platform::WriteFileSafely(path, Writer(bytes), outcome.failure);
    return outcome;
}

// The outcome of a write in the unprivileged child, brought back as text.
inline std::string WriteAsNobody(const CString& path, const std::string& bytes)
{
    return RunUnprivileged([&] {
        const WriteOutcome outcome = Write(path, bytes);
        return outcome.bWritten ? std::string("written") : EnglishStr(outcome.failure);
    });
}

inline ino_t InodeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
}

inline mode_t ModeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

inline const std::string kOldPage = "<html>\nthe old page, longer than the new one\n</html>\n";

inline std::string Attribute(const fs::path& path, const char* pszName)
{
    std::string value(4096, '\0');
    const ssize_t n = ::lgetxattr(path.c_str(), pszName, value.data(), value.size());
    return n < 0 ? std::string("<none>") : value.substr(0, static_cast<std::size_t>(n));
}

}  // namespace pagewrite
