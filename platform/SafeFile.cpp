// SPDX-License-Identifier: MIT
#include "platform/SafeFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/CFile.h"
#include "platform/FileAttributes.h"
#include "platform/PageLock.h"
#include "platform/ReplaceByRename.h"
#include "platform/RewriteInPlace.h"
#include "platform/WriteSupport.h"
#include "platform/WriteWay.h"

namespace platform {

namespace {

std::string FolderOf(const std::string& native)
{
    const std::size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : native.substr(0, slash);
}

// What a link names, for the message.
CString LinkTarget(const std::string& strLinkNative)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(strLinkNative.c_str(), target.data(), target.size());
    if (n < 0)
        return CString("?");
    target.resize(static_cast<std::size_t>(n));
    return Shown(target);
}

// Why the file at native (lstat gave old, when bExists) is not written, before anything is:
// the one check that the write and WriteRefusal both make.
std::optional<AfxMessage> Refusal(const CString& strPath, const std::string& native, bool bExists,
                                  const struct stat& old)
{
    if (!bExists)
        return std::nullopt;
    // A link is neither followed nor replaced: whoever may put one into the folder would
    // otherwise choose which file is overwritten.
    if (S_ISLNK(old.st_mode))
        return AfxMessage(AfxMsg::LinkNotFollowed, {strPath, LinkTarget(native)});
    if (!S_ISREG(old.st_mode))
        return AfxMessage(
            AfxMsg::CannotWrite, {strPath},
            CFileException(CFileException::notRegularFile, S_ISDIR(old.st_mode) ? EISDIR : 0, strPath).Reason());
    // A write-protected page stays protected (an immutable one, one on a read-only file
    // system too): writing it is refused, as opening it would be. The superuser passes
    // every access check, so for it a page that nobody may write counts as protected.
    if (::faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return AfxMessage(AfxMsg::CannotWrite, {strPath}, AfxReason::System(errno));
    if (::geteuid() == 0 && (old.st_mode & 0222) == 0)
        return AfxMessage(AfxMsg::CannotWrite, {strPath}, AfxReason::System(EACCES));
    return std::nullopt;
}

}  // namespace

std::optional<AfxMessage> WriteRefusal(const CString& strPath)
{
    if (strPath.IsEmpty() || strPath.Find('\0') >= 0)
        return AfxMessage(AfxMsg::CannotWrite, {strPath}, AfxReason::Own(AfxMsg::ReasonInvalidFileName));
    const std::string native = AfxNativePath(strPath);
    struct stat old {};
    const bool bExists = ::lstat(native.c_str(), &old) == 0;
    if (!bExists && errno != ENOENT)
        return AfxMessage(AfxMsg::CannotWrite, {strPath}, AfxReason::System(errno));
    return Refusal(strPath, native, bExists, old);
}

BOOL WriteFileSafely(const CString& strPath, const std::function<void(CArchive&)>& write, AfxMessage& rFailure,
                     const std::vector<std::string>* pScannedTemps)
{
    rFailure = AfxMessage();
    if (strPath.IsEmpty() || strPath.Find('\0') >= 0)
        return Fail(rFailure, strPath, AfxReason::Own(AfxMsg::ReasonInvalidFileName));

    // Whoever writes without having locked the page for its reading locks it now; a page that
    // a rewrite in place left unfinished is put right on the way.
    const PageLock lock(strPath);
    if (!lock.IsHeld())
        return Fail(rFailure, lock.Failure());

    PageTarget target;
    target.strPath = strPath;
    target.native = AfxNativePath(strPath);
    struct stat& old = target.old;
    target.bExists = ::lstat(target.native.c_str(), &old) == 0;
    if (!target.bExists && errno != ENOENT)
        return Fail(rFailure, strPath, AfxReason::System(errno));
    if (std::optional<AfxMessage> refusal = Refusal(strPath, target.native, target.bExists, old))
        return Fail(rFailure, std::move(*refusal));

    const int slash = strPath.ReverseFind('/');
    target.strDirPrefix = strPath.Left(slash + 1);
    target.strBase = strPath.Mid(slash + 1);
    target.folderNative = FolderOf(target.native);
    target.pScannedTemps = pScannedTemps;

    const PageState page{target.bExists, old.st_nlink, old.st_uid, !target.bExists || CanCarryOwnerAndGroup(old)};
    FolderState folder = ReadFolderState(target.folderNative);
    if (ChooseWriteWay(page, folder, ::geteuid()) == WriteWay::RewriteInPlace)
        return RenderAndRewriteInPlace(target, write, rFailure);

    ReplaceByRename replace(target);
    switch (replace.Write(write, rFailure)) {
    case ReplaceByRename::Outcome::Written:
        return TRUE;
    case ReplaceByRename::Outcome::Failed:
        return FALSE;
    case ReplaceByRename::Outcome::Refused:
        break;
    }
    // The folder refused what its bits allow: the way is decided again with what was learned.
    folder.bRefusesReplacement = true;
    if (ChooseWriteWay(page, folder, ::geteuid()) != WriteWay::RewriteInPlace)
        return FALSE;
    rFailure = AfxMessage();
    if (replace.RenderedPath().IsEmpty())
        return RenderAndRewriteInPlace(target, write, rFailure);
    return RewriteInPlace(target, replace.RenderedPath(), rFailure);
}

}  // namespace platform
