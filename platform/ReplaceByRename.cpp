// SPDX-License-Identifier: MIT
#include "platform/ReplaceByRename.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/CFile.h"
#include "framework/CodePage.h"
#include "framework/PrivateDir.h"
#include "platform/FileAttributes.h"

namespace platform {

namespace {

// Removes the new files of this page that a process of this host left when it was killed:
// names of exactly the form CreateUnique gives for this page, regular files of this user
// that no process holds (RemoveIfLeft). A user's look-alike, another user's file, another
// host's and one whose writer still runs stay.
//
// The names come from the command's own scan of the folder when it made one (pScanned), and
// from a read of the folder otherwise.
void RemoveStaleTemps(const std::string& strFolderNative, const std::string& strBaseUtf8,
                      const std::vector<std::string>* pScanned)
{
    if (pScanned && pScanned->empty())
        return;
    const Fd folder(::open(strFolderNative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.ok())
        return;
    const std::string prefix = "." + strBaseUtf8 + ".";
    const auto isStale = [&prefix](std::string_view name) {
        return name.starts_with(prefix) && AfxIsMadeTempName(name) &&
               AfxIsMadeName(name.substr(prefix.size(), name.size() - prefix.size() - 4));
    };
    std::vector<std::string> stale;
    if (pScanned) {
        for (const std::string& name : *pScanned) {
            if (isStale(name))
                stale.push_back(name);
        }
    } else {
        const int nListFd = ::dup(folder.get());
        DIR* pDir = nListFd >= 0 ? ::fdopendir(nListFd) : nullptr;
        if (!pDir) {
            if (nListFd >= 0)
                ::close(nListFd);
            return;
        }
        while (const dirent* pEntry = ::readdir(pDir)) {
            if (isStale(pEntry->d_name))
                stale.emplace_back(pEntry->d_name);
        }
        ::closedir(pDir);
    }
    for (const std::string& name : stale)
        RemoveIfLeft(folder.get(), name);
}

}  // namespace

ReplaceByRename::ReplaceByRename(const PageTarget& target) : m_target(target)
{
}

ReplaceByRename::~ReplaceByRename() = default;

ReplaceByRename::Outcome ReplaceByRename::Write(const std::function<void(CArchive&)>& write, AfxMessage& rFailure)
{
    const PageTarget& t = m_target;
    RemoveStaleTemps(t.folderNative, codepage::ToUtf8(t.strBase), t.pScannedTemps);
    CFile temp;
    CString strTemp;
    if (const int err = CreateUnique(temp, strTemp, t.strDirPrefix, t.strBase)) {
        Fail(rFailure, t.strPath, AfxReason::System(err));
        return err == EACCES || err == EPERM ? Outcome::Refused : Outcome::Failed;
    }
    m_pGuard = std::make_unique<RemoveGuard>(strTemp);
    try {
        WriteWhole(temp, write);
        if (t.bExists) {
            KeepOwnerAndMode(temp, t.old);
            if (std::optional<AfxMessage> error = CopyExtendedAttributes(t.strPath, t.native, temp.GetHandle())) {
                temp.Abort();
                Fail(rFailure, std::move(*error));
                return Outcome::Failed;
            }
        } else {
            GiveNewFileMode(temp);
        }
        temp.Sync();
        temp.Close();
    } catch (const CFileException& e) {
        temp.Abort();
        Fail(rFailure, t.strPath, e.Reason());
        return Outcome::Failed;
    }

    if (::rename(AfxNativePath(strTemp).c_str(), t.native.c_str()) != 0) {
        const int err = errno;
        Fail(rFailure, t.strPath, AfxReason::System(err));
        // A folder that refuses the rename all the same (a file system of its own rules).
        if (err == EACCES || err == EPERM) {
            m_strRendered = strTemp;
            return Outcome::Refused;
        }
        return Outcome::Failed;
    }
    m_pGuard->Release();
    SyncFolder(t.folderNative);
    return Outcome::Written;
}

}  // namespace platform
