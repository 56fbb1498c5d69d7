// SPDX-License-Identifier: MIT
#include "platform/FileStamp.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

platform::FileStamp StampOfFile(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    const platform::FileStamp stamp = platform::StampOf(fd);
    ::close(fd);
    return stamp;
}

void WriteInPlace(const fs::path& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Every change that a writer can make after the read is seen, also one that keeps the size
// and the bytes; a file whose times are as recent as the read is never taken for unchanged,
// since a write in the same tick of the clock would leave them as they are.
TEST(FileStamp, EveryChangeAfterTheReadIsSeen)
{
    TempDir dir;
    const std::string page = "<li><a href=\"a.htm\">Alpha</a></li>\n";
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool bUnchanged;
    };
    const Row rows[] = {
        {"nothing done", [](const fs::path&) {}, true},
        {"the same bytes written again in place", [&](const fs::path& p) { WriteInPlace(p, page); }, false},
        {"other bytes of the same size in place",
         [&](const fs::path& p) { WriteInPlace(p, std::string(page).replace(20, 5, "Omega")); }, false},
        {"replaced by a new file of the same bytes",
         [&](const fs::path& p) {
             WriteBytes(p.string() + ".new", page);
             fs::rename(p.string() + ".new", p);
         },
         false},
        {"its mode changed", [](const fs::path& p) { ::chmod(p.c_str(), 0600); }, false},
        {"removed", [](const fs::path& p) { fs::remove(p); }, false},
        {"a link in its place",
         [&](const fs::path& p) {
             WriteBytes(p.string() + ".target", page);
             fs::remove(p);
             fs::create_symlink(p.string() + ".target", p);
         },
         false},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        WriteBytes(dir / ("page" + std::to_string(i)), page);

    // A page just written: its times are the read's.
    {
        const platform::FileStamp recent = StampOfFile(dir / "page0");
        ASSERT_TRUE(recent.bValid);
        EXPECT_FALSE(platform::UnchangedSince((dir / "page0").string(), recent));
    }
    // The others are read once their times are old enough to tell.
    struct stat st {};
    ASSERT_EQ(::stat((dir / "page0").c_str(), &st), 0);
    while (std::time(nullptr) <= st.st_ctim.tv_sec + platform::kStampMarginSeconds + 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const fs::path path = dir / ("page" + std::to_string(i));
        const platform::FileStamp stamp = StampOfFile(path);
        ASSERT_TRUE(stamp.bValid);
        rows[i].change(path);
        EXPECT_EQ(platform::UnchangedSince(path.string(), stamp), rows[i].bUnchanged);
    }
}

}  // namespace
