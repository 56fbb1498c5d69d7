#include "platform/RewriteInPlace.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/CFile.h"
#include "framework/PrivateDir.h"
#include "platform/PageBuffer.h"

namespace platform {

namespace {

// The folder of the recovery copies: $XDG_STATE_HOME/korvalent, else
// ~/.local/state/korvalent. Empty when no home is known.
std::string RecoveryFolder()
{
    const char* pszState = std::getenv("XDG_STATE_HOME");
    if (pszState && pszState[0] == '/')
        return std::string(pszState) + "/korvalent";
    std::string home;
    if (const char* pszHome = std::getenv("HOME"); pszHome && pszHome[0] == '/') {
        home = pszHome;
    } else if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        home = pw->pw_dir;
    } else {
        return {};
    }
    return home + "/.local/state/korvalent";
}

// A page's copy is named after the page's device and inode, which an in-place rewrite keeps,
// so that the next write of the page finds it under whatever name or link it is written.
std::string RecoveryCopyPath(const std::string& strFolder, const struct stat& page)
{
    return strFolder + "/page-" + std::to_string(static_cast<unsigned long long>(page.st_dev)) + "-" +
           std::to_string(static_cast<unsigned long long>(page.st_ino)) + ".htm";
}

// Makes the folder and the missing folders above it, for the owner alone; 0 or an errno.
int MakeFolders(const std::string& strFolder)
{
    for (std::size_t slash = strFolder.find('/', 1);; slash = strFolder.find('/', slash + 1)) {
        const std::string part = strFolder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            return 0;
    }
}

// Copies the whole of one file over the start of another, from the start of each.
void CopyContents(CFile& from, CFile& to)
{
    const std::unique_ptr<char[]> buffer(new char[kPageBuffer]);
    from.SeekToBegin();
    to.SeekToBegin();
    while (const unsigned n = from.Read(buffer.get(), kPageBuffer))
        to.Write(buffer.get(), n);
}

// The error number of a failed file operation.
int ErrnoOf(const CFileException& e)
{
    return e.m_lOsError != 0 ? e.m_lOsError : EIO;
}

// The old page kept outside its folder, synced, while the page is rewritten in place.
class RecoveryCopy {
public:
    RecoveryCopy() = default;
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;

    // Writes the copy of the open page; FALSE with the message when it cannot be kept.
    BOOL Make(CFile& page, const struct stat& state, const CString& strPath, AfxMessage& rFailure)
    {
        const std::string folder = RecoveryFolder();
        if (folder.empty())
            return Fail(rFailure, NotKept(strPath, "~/.local/state/korvalent", ENOENT));
        if (const int err = MakeFolders(folder))
            return Fail(rFailure, NotKept(strPath, Shown(folder), err));
        m_path = RecoveryCopyPath(folder, state);
        const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int err = errno;
            m_path.clear();
            return Fail(rFailure, NotKept(strPath, Shown(folder), err));
        }
        m_file = std::make_unique<CFile>(fd, Shown(m_path));
        try {
            CopyContents(page, *m_file);
            m_file->Sync();
        } catch (const CFileException& e) {
            Remove();
            return Fail(rFailure, NotKept(strPath, Shown(folder), ErrnoOf(e)));
        }
        SyncFolder(folder);
        return TRUE;
    }

    // Puts the old bytes back over a page whose rewrite failed; TRUE when the page is whole.
    bool Restore(CFile& page, unsigned long long nOldLength)
    {
        try {
            CopyContents(*m_file, page);
            page.SetLength(nOldLength);
            page.Sync();
            return true;
        } catch (const CFileException&) {
            return false;
        }
    }

    // The copy stays where it is for the user (the page may be damaged).
    void Keep()
    {
        m_file.reset();
        m_path.clear();
    }

    void Remove()
    {
        m_file.reset();
        if (!m_path.empty())
            ::unlink(m_path.c_str());
        m_path.clear();
    }

    [[nodiscard]] const std::string& Path() const { return m_path; }

    ~RecoveryCopy() { Remove(); }

private:
    static AfxMessage NotKept(const CString& strPath, const CString& strFolder, int nErrno)
    {
        return AfxMessage(AfxMsg::RecoveryCopyNotKept, {strPath, strFolder}, AfxReason::System(nErrno));
    }

    std::string m_path;
    std::unique_ptr<CFile> m_file;
};

// Holds back the signals that end the process for as long as it lives.
class ExitSignalHold {
public:
    ExitSignalHold() { AfxHoldExitSignals(); }
    ExitSignalHold(const ExitSignalHold&) = delete;
    ExitSignalHold& operator=(const ExitSignalHold&) = delete;
    ~ExitSignalHold() { AfxReleaseExitSignals(); }
};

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
    unsigned long long newLength = 0;
    try {
        newLength = source.GetLength();
    } catch (const CFileException& e) {
        return Fail(rFailure, strPath, e.Reason());
    }
    const auto oldLength = static_cast<unsigned long long>(now.st_size);

    // From the copy to the synced new page, a signal waits: it cannot tear the page.
    const ExitSignalHold hold;
    RecoveryCopy copy;
    if (!copy.Make(page, now, strPath, rFailure))
        return FALSE;
    if (newLength > 0) {
        // Reserve first: a full disk or a size limit fails here, before an old byte changes.
        const int err = ::posix_fallocate(page.GetHandle(), 0, static_cast<off_t>(newLength));
        if (err != 0 && err != EINVAL && err != EOPNOTSUPP) {
            (void)::ftruncate(page.GetHandle(), static_cast<off_t>(oldLength));  // an emulated reservation may have grown it
            return Fail(rFailure, strPath, AfxReason::System(err));
        }
    }
    int err = 0;
    try {
        CopyContents(source, page);
        page.SetLength(newLength);
        page.Sync();
    } catch (const CFileException& e) {
        err = ErrnoOf(e);
    }
    if (err != 0) {
        if (copy.Restore(page, oldLength))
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

std::optional<AfxMessage> LeftRecoveryCopy(const PageTarget& target)
{
    const std::string folder = RecoveryFolder();
    if (folder.empty())
        return std::nullopt;
    const std::string copy = RecoveryCopyPath(folder, target.old);
    struct stat st {};
    if (::lstat(copy.c_str(), &st) != 0)
        return std::nullopt;
    return AfxMessage(AfxMsg::RecoveryCopyLeft, {target.strPath, Shown(copy)});
}

}  // namespace platform
