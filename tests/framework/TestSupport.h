#pragma once
// Helpers of the framework's tests: readable CString output, and a temporary folder with a
// few tiny files that is removed with everything in it when the test ends.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include <gtest/gtest.h>

#include "framework/CString.h"

// gtest prints a CString as its bytes, escaped, instead of as an object dump.
inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << ::testing::PrintToString(std::string(s.view()));
}

class TempDir {
public:
    TempDir()
    {
        std::string templ = ::testing::TempDir() + "korvalent-test-XXXXXX";
        if (!::mkdtemp(templ.data()))
            throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        m_path = templ;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    // The program's form of a name in the folder; the folder's own path is ASCII.
    [[nodiscard]] CString operator/(std::string_view name) const { return CString(Native(name)); }
    [[nodiscard]] std::string Native(std::string_view name) const { return (m_path / name).string(); }

    // Writes a file of exactly these bytes and returns its path.
    CString Write(std::string_view name, std::string_view bytes) const
    {
        WriteFileBytes(m_path / name, bytes);
        return *this / name;
    }

    // Writes a file of exactly these bytes, with the standard library.
    static void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        EXPECT_TRUE(out) << "cannot write the fixture " << path;
    }

private:
    std::filesystem::path m_path;
};

// The bytes of a file, read with the standard library rather than the framework.
inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
