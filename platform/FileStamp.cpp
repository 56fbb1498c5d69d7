// SPDX-License-Identifier: MIT
#include "platform/FileStamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool Same(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether t is older than the read by the margin.
bool WellBefore(const timespec& t, const timespec& readAt)
{
    return t.tv_sec < readAt.tv_sec - kStampMarginSeconds;
}

}  // namespace

FileStamp StampOf(int fd)
{
    FileStamp stamp;
    struct stat st {};
    if (::clock_gettime(CLOCK_REALTIME, &stamp.readAt) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.bValid = true;
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtime = st.st_mtim;
    stamp.ctime = st.st_ctim;
    return stamp;
}

bool UnchangedSince(const std::string& strNative, const FileStamp& stamp)
{
    if (!stamp.bValid)
        return false;
    // Opened, not only looked up: on a network file system an open fetches the file's
    // attributes afresh, where a lookup may answer from a cache that has not yet seen another
    // machine's write. A link in the file's place is no longer the file.
    const int fd = ::open(strNative.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool bStat = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!bStat || !S_ISREG(st.st_mode))
        return false;
    return st.st_dev == stamp.dev && st.st_ino == stamp.ino && st.st_size == stamp.size &&
           Same(st.st_mtim, stamp.mtime) && Same(st.st_ctim, stamp.ctime) && WellBefore(stamp.mtime, stamp.readAt) &&
           WellBefore(stamp.ctime, stamp.readAt);
}

}  // namespace platform
