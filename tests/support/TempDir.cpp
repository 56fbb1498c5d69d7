// SPDX-License-Identifier: MIT
#include "tests/support/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <system_error>

#include <gtest/gtest.h>

#include "framework/CodePage.h"
#include "tests/support/Files.h"

namespace fs = std::filesystem;

CString ProgramPath(const fs::path& path)
{
    const std::optional<CString> converted = codepage::FromUtf8(path.string());
    EXPECT_TRUE(converted.has_value()) << "no Windows-1251 form: " << path;
    return converted.value_or(CString());
}

TempDir::TempDir()
{
    std::string templ = ::testing::TempDir() + "korvalent-test-XXXXXX";
    // mkdtemp replaces the six X's inside templ, so templ holds the real folder name afterwards.
    if (!::mkdtemp(templ.data()))
        throw fs::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
    m_path = templ;
}

TempDir::~TempDir()
{
    // Folders that a test made read-only or unreadable must not stop the clean-up.
    std::error_code ignored;
    ::chmod(m_path.c_str(), 0700);
    // An entry is visited before the iterator descends into it on increment, so the chmod in the
    // loop opens a locked folder just in time for its contents to be walked.
    for (auto it = fs::recursive_directory_iterator(m_path, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        // is_directory follows symbolic links; without the second test the chmod would change a
        // folder outside the tree that a link points to.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            ::chmod(it->path().c_str(), 0700);
    }
    fs::remove_all(m_path, ignored);
}

CString TempDir::Program(std::string_view name) const
{
    // Joining an empty name would add a trailing slash, so the folder itself is passed as it is.
    return ProgramPath(name.empty() ? m_path : m_path / name);
}

fs::path TempDir::Write(std::string_view name, std::string_view bytes) const
{
    const fs::path path = m_path / name;
    WriteBytes(path, bytes);
    return path;
}

void TempDir::MakeFolder(std::string_view name) const
{
    std::error_code error;
    // A folder that already exists is no error here.
    fs::create_directories(m_path / name, error);
    EXPECT_FALSE(error) << "cannot make the folder " << (m_path / name) << ": " << error.message();
}
