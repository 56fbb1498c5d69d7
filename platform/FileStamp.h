// SPDX-License-Identifier: MIT
#pragma once
// What tells that a file is still the one that was read, unchanged: the same file (device and
// inode), the same size, and the same modification and change times. A write within one tick
// of the file system's clock leaves the times as they were, so a file whose times are that
// close to the read cannot be told unchanged: it counts as changed, and is read again.

#include <ctime>
#include <string>
#include <sys/types.h>

namespace platform {

struct FileStamp {
    bool bValid = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    timespec readAt{};  // the clock when the stamp was taken, before the read
};

// How much older than the read the file's times must be for the stamp to tell anything: more
// than the coarsest timestamps of the file systems a page lives on (two seconds on FAT: a
// time of second 10 stands for any moment up to 12, and a read at 13 or later counts it).
inline constexpr int kStampMarginSeconds = 2;

// The stamp of the regular file open at fd, taken before it is read; not valid when fstat fails.
[[nodiscard]] FileStamp StampOf(int fd);
// Whether the file at the native path is the stamp's, unchanged since it was taken (its
// attributes as an open of it gives them).
[[nodiscard]] bool UnchangedSince(const std::string& strNative, const FileStamp& stamp);

}  // namespace platform
