// SPDX-License-Identifier: MIT
#pragma once
// Whole files read and written with the standard library rather than the framework, so that
// a test does not check the framework with itself.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The bytes of a file; empty when it cannot be read.
[[nodiscard]] std::string ReadBytes(const std::filesystem::path& path);
// Writes a file of exactly these bytes; a failure fails the test.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
// The names in a folder, sorted, hidden ones included: what a failed write left behind.
[[nodiscard]] std::vector<std::string> ListFolder(const std::filesystem::path& folder);
