// SPDX-License-Identifier: MIT
#include "tests/support/Files.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

// Whole-file reads and writes in binary mode and a sorted folder listing, where a failed write is
// reported to gtest but a failed read is not.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream's buffer, so an error that shows only then, such as a full disk,
    // still reaches the check below.
    out.close();
    EXPECT_TRUE(out) << "cannot write the fixture " << path;
}

std::vector<std::string> ListFolder(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
