// SPDX-License-Identifier: MIT
#include "platform/RewriteInPlace.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/CFile.h"
#include "framework/PrivateDir.h"
#include "platform/PageBuffer.h"
#include "platform/RecoveryCopy.h"

namespace platform {

namespace {

// Copies the whole of one file over the start of another, from the start of each.
void CopyContents(CFile& from, CFile& to)
{
    const std::unique_ptr<char[]> buffer(new char[kPageBuffer]);
    from.SeekToBegin();
    to.SeekToBegin();
    while (const unsigned n = from.Read(buffer.get(), kPageBuffer))
        to.Write(buffer.get(), n);
}

}  // namespace

BOOL RewriteInPlace(const PageTarget& target, const CString& strSource, AfxMessage& rFailure)
{
    const CString& strPath = target.strPath;
    CFile source;
    CFile page;
    CFileException error;
    if (!source.Open(strSource, CFile::modeRead, &error))
        return Fail(rFailure, strPath, AfxReason::System(ErrnoOf(error)));
    // The page as it was found, or nothing: a link or another file put in its place since
    // is opened to be looked at, never written.
    if (!page.Open(strPath, CFile::modeReadWrite, &error)) {
        const bool bReplaced = error.m_cause == CFileException::notRegularFile && error.m_lOsError == 0;
        return Fail(rFailure, strPath, bReplaced ? AfxReason::Own(AfxMsg::ReasonReplacedWhileWriting) : error.Reason());
    }
    struct stat now {};
    if (::fstat(page.GetHandle(), &now) != 0)
        return Fail(rFailure, strPath, AfxReason::System(errno));
    if (now.st_dev != target.old.st_dev || now.st_ino != target.old.st_ino || !S_ISREG(now.st_mode))
        return Fail(rFailure, strPath, AfxReason::Own(AfxMsg::ReasonReplacedWhileWriting));
    const std::optional<PageIdentity> identity = IdentityOf(page.GetHandle());
    if (!identity)
        return Fail(rFailure, strPath, AfxReason::System(errno));
    PageVersion newVersion;
    try {
        newVersion = VersionOf(source);
    } catch (const CFileException& e) {
        return Fail(rFailure, strPath, e.Reason());
    }

    // From the copy to the synced new page, a signal waits: it cannot tear the page.
    const AfxExitSignalHold hold;
    RecoveryCopy copy;
    if (!copy.Make(page, *identity, newVersion, strPath, rFailure))
        return FALSE;
    // Readers read the copy from here on; one that is reading the page is waited for.
    (void)::flock(page.GetHandle(), LOCK_EX);
    // Reserve first: a full disk or a size limit fails here, before an old byte changes, and
    // the page keeps its length until the new bytes are written.
    if (newVersion.nLength > 0 &&
        ::fallocate(page.GetHandle(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(newVersion.nLength)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
        return Fail(rFailure, strPath, AfxReason::System(errno));
    int err = 0;
    try {
        CopyContents(source, page);
        page.SetLength(newVersion.nLength);
        page.Sync();
    } catch (const CFileException& e) {
        err = ErrnoOf(e);
    }
    if (err != 0) {
        if (copy.Restore(page))
            return Fail(rFailure, strPath, AfxReason::System(err));
        const CString strCopy = Shown(copy.Path());
        copy.Keep();
        return Fail(rFailure, AfxMessage(AfxMsg::PageTornCopyKept, {strPath, strCopy}, AfxReason::System(err)));
    }
    copy.Remove();
    return TRUE;
}

BOOL RenderAndRewriteInPlace(const PageTarget& target, const std::function<void(CArchive&)>& write,
                             AfxMessage& rFailure)
{
    const CString& strPrivate = AfxGetPrivateDir();
    if (strPrivate.IsEmpty())
        return Fail(rFailure, target.strPath, AfxReason::Own(AfxMsg::ReasonNoPrivateDir));
    CFile rendered;
    CString strRendered;
    if (const int err = CreateUnique(rendered, strRendered, strPrivate + "/", target.strBase))
        return Fail(rFailure, target.strPath, AfxReason::System(err));
    RemoveGuard guard(strRendered);
    try {
        WriteWhole(rendered, write);
        rendered.Close();
    } catch (const CFileException& e) {
        return Fail(rFailure, target.strPath, e.Reason());
    }
    return RewriteInPlace(target, strRendered, rFailure);
}

}  // namespace platform
