#include "platform/ReplaceByRename.h"

#include <cerrno>
#include <dirent.h>
#include <signal.h>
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
// names made by CreateUnique whose process no longer runs. A process that still runs, or one
// of another host, keeps its file.
void RemoveStaleTemps(const std::string& strFolderNative, const std::string& strBaseUtf8)
{
    DIR* pDir = ::opendir(strFolderNative.c_str());
    if (!pDir)
        return;
    const std::string prefix = "." + strBaseUtf8 + ".";
    const std::string suffix = ".tmp";
    std::vector<std::string> stale;
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::string_view name = pEntry->d_name;
        if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
            continue;
        // HOST.PID.XXXXXX between the prefix and the suffix; the host may hold dots itself.
        std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        const std::size_t lastDot = middle.rfind('.');
        if (lastDot == std::string_view::npos || middle.size() - lastDot - 1 != 6)
            continue;
        middle = middle.substr(0, lastDot);
        const std::size_t pidDot = middle.rfind('.');
        if (pidDot == std::string_view::npos || middle.substr(0, pidDot) != AfxHostNamePart())
            continue;
        const std::string_view digits = middle.substr(pidDot + 1);
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
        // Our own process is not writing this page yet, so a file with its number is stale too.
        if (pid == ::getpid() || (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH))
            stale.emplace_back(name);
    }
    ::closedir(pDir);
    for (const std::string& name : stale) {
        const std::string path = strFolderNative + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.c_str());
    }
}

}  // namespace

ReplaceByRename::ReplaceByRename(const PageTarget& target) : m_target(target)
{
}

ReplaceByRename::~ReplaceByRename() = default;

ReplaceByRename::Outcome ReplaceByRename::Write(const std::function<void(CArchive&)>& write, AfxMessage& rFailure)
{
    const PageTarget& t = m_target;
    RemoveStaleTemps(t.folderNative, codepage::ToUtf8(t.strBase));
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
