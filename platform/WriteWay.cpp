// SPDX-License-Identifier: MIT
#include "platform/WriteWay.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/WriteSupport.h"

namespace platform {

WriteWay ChooseWriteWay(const PageState& page, const FolderState& folder, uid_t euid)
{
    if (!page.bExists)
        return WriteWay::ReplaceByRename;
    if (page.nLinks > 1 || folder.bAppendOnlyOrImmutable || !folder.bWritable || folder.bRefusesReplacement ||
        !page.bOwnerAndGroupCarried)
        return WriteWay::RewriteInPlace;
    // A sticky folder lets only the page's owner, the folder's owner and the superuser
    // replace the page.
    if (folder.bSticky && euid != 0 && page.owner != euid && folder.owner != euid)
        return WriteWay::RewriteInPlace;
    return WriteWay::ReplaceByRename;
}

FolderState ReadFolderState(const std::string& strFolderNative)
{
    FolderState state;
    {
        const Fd dir(::open(strFolderNative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
        int flags = 0;
        state.bAppendOnlyOrImmutable = dir.ok() && ::ioctl(dir.get(), FS_IOC_GETFLAGS, &flags) == 0 &&
                                       (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
    }
    if (::faccessat(AT_FDCWD, strFolderNative.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        // Another failure (a read-only file system) is left to the new file to report.
        state.bWritable = !(errno == EACCES || errno == EPERM);
        return state;
    }
    struct stat folder {};
    if (::stat(strFolderNative.c_str(), &folder) == 0) {
        state.bSticky = (folder.st_mode & S_ISVTX) != 0;
        state.owner = folder.st_uid;
    }
    return state;
}

}  // namespace platform
