// SPDX-License-Identifier: MIT
#pragma once
// A folder for one test, made under the tests' temporary folder and removed with everything
// in it when the test ends, also when the test left folders in it read-only or unreadable.
// Its own path is ASCII; names in it are given in UTF-8, as the file system holds them.

#include <filesystem>
#include <string_view>

#include "framework/CString.h"

// The program's form (Windows-1251) of a path of the file system; fails the test and gives
// the empty string when the path has none.
[[nodiscard]] CString ProgramPath(const std::filesystem::path& path);

class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return m_path / name; }
    // The program's form of the folder, or of a path in it.
    [[nodiscard]] CString Program(std::string_view name = {}) const;

    // Writes a file of exactly these bytes and returns its path.
    std::filesystem::path Write(std::string_view name, std::string_view bytes) const;
    // Makes a folder in the folder (and the folders on its way).
    void MakeFolder(std::string_view name) const;

private:
    std::filesystem::path m_path;
};
