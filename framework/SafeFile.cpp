#include "framework/SafeFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <random>
#include <signal.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "framework/CodePage.h"
#include "framework/PrivateDir.h"

namespace {

constexpr int kArchiveBuffer = 64 * 1024;
constexpr int kNameTries = 100;
constexpr std::size_t kCopyBuffer = std::size_t{1} << 16;

// The process's file creation mask (read by setting it, then putting it back).
mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

AfxReason ReasonOf(int nErrno)
{
    return AfxReason::System(nErrno);
}

// A file-system path in the program's form, for a message: what has no Windows-1251 form is
// written as a numeric reference, a byte that is not UTF-8 as "?".
CString Shown(const std::string& native)
{
    if (std::optional<CString> s = codepage::FromUtf8(native, codepage::Unmappable::NumericReference))
        return *s;
    std::string ascii;
    for (const char c : native)
        ascii += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return CString(ascii);
}

BOOL Fail(AfxMessage& rFailure, AfxMessage failure)
{
    rFailure = std::move(failure);
    return FALSE;
}

BOOL Fail(AfxMessage& rFailure, const CString& strPath, const AfxReason& reason)
{
    return Fail(rFailure, AfxMessage(AfxMsg::CannotWrite, {strPath}, reason));
}

// A file descriptor closed on every way out.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

std::string FolderOf(const std::string& native)
{
    const std::size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : native.substr(0, slash);
}

// ".NAME.HOST.PID.XXXXXX.tmp": hidden, never "*.htm", and its maker can be told from it.
CString TempName(const CString& strDirPrefix, const CString& strBase)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(kLetters)) - 2);
    CString name = strDirPrefix + "." + strBase + "." + CString(AfxHostNamePart()) + "." + CString(std::to_string(::getpid())) + ".";
    for (int i = 0; i < 6; ++i)
        name += kLetters[pick(engine)];
    return name + ".tmp";
}

// Removes the new files of this page that a process of this host left when it was killed:
// names made by TempName whose process no longer runs. A process that still runs, or one of
// another host, keeps its file.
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

// Makes a new file exclusively under a fresh temporary name; 0 or an errno value.
int CreateUnique(CFile& rFile, CString& rstrPath, const CString& strDirPrefix, const CString& strBase)
{
    for (int i = 0; i < kNameTries; ++i) {
        rstrPath = TempName(strDirPrefix, strBase);
        CFileException error;
        if (rFile.Open(rstrPath, CFile::modeCreateNew | CFile::modeWrite, &error)) {
            // Readable by the owner alone until it is the page and gets the page's bits.
            (void)::fchmod(rFile.GetHandle(), 0600);
            return 0;
        }
        if (error.m_lOsError != EEXIST)
            return error.m_lOsError != 0 ? error.m_lOsError : EINVAL;
    }
    return EEXIST;
}

void RemoveFile(const CString& strPath)
{
    ::unlink(AfxNativePath(strPath).c_str());
}

// Removes the file on every way out unless released.
// A signal that ends the process removes it too.
class RemoveGuard {
public:
    explicit RemoveGuard(const CString& strPath) : m_strPath(strPath) { AfxRegisterCleanupFile(strPath); }
    RemoveGuard(const RemoveGuard&) = delete;
    RemoveGuard& operator=(const RemoveGuard&) = delete;
    ~RemoveGuard()
    {
        AfxUnregisterCleanupFile(m_strPath);
        if (m_bArmed)
            RemoveFile(m_strPath);
    }
    void Release() { m_bArmed = false; }

private:
    CString m_strPath;
    bool m_bArmed = true;
};

void SyncFolder(const std::string& strDirNative)
{
    const int fd = ::open(strDirNative.empty() ? "." : strDirNative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // a failure here changes nothing for the caller
        ::close(fd);
    }
}

// Writes the whole new contents through a storing archive, then checks the close.
void WriteWhole(CFile& rFile, const std::function<void(CArchive&)>& write)
{
    CArchive ar(&rFile, CArchive::store, kArchiveBuffer);
    write(ar);
    ar.Close();
}

// Keeps the old file's owner (where the system allows) and permission bits.
void KeepOwnerAndMode(const CFile& file, const struct stat& old)
{
    const int fd = file.GetHandle();
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither the owner nor the group may be given: the new file keeps this user's.
        }
    }
    // A file system without permission bits (a FAT stick) refuses; the contents still count.
    (void)::fchmod(fd, old.st_mode & 07777);
}

// Gives the new file every extended attribute of the old one, its ACLs among them (they come
// after the mode bits, which they would otherwise override). Returns the name and the errno
// of one that could not be read or given; nothing when all were.
struct AttributeError {
    std::string name;
    int nErrno = 0;
};

std::optional<AttributeError> CopyExtendedAttributes(const std::string& strOldNative, int fdNew)
{
    std::vector<char> names;
    for (;;) {
        const ssize_t n = ::llistxattr(strOldNative.c_str(), nullptr, 0);
        if (n < 0) {
            if (errno == ENOTSUP)
                return std::nullopt;
            return AttributeError{"", errno};
        }
        if (n == 0)
            return std::nullopt;
        names.resize(static_cast<std::size_t>(n));
        const ssize_t got = ::llistxattr(strOldNative.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE)
            return AttributeError{"", errno};
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (name.empty())
            continue;
        ssize_t n = 0;
        for (;;) {
            n = ::lgetxattr(strOldNative.c_str(), name.c_str(), nullptr, 0);
            if (n < 0)
                return AttributeError{name, errno};
            value.resize(static_cast<std::size_t>(n));
            n = ::lgetxattr(strOldNative.c_str(), name.c_str(), value.data(), value.size());
            if (n >= 0)
                break;
            if (errno != ERANGE)
                return AttributeError{name, errno};
        }
        if (::fsetxattr(fdNew, name.c_str(), value.data(), static_cast<std::size_t>(n), 0) != 0)
            return AttributeError{name, errno};
    }
    return std::nullopt;
}

// The folder takes new files but neither renames nor removals (chattr +a), or takes nothing
// (chattr +i).
bool FolderIsAppendOnlyOrImmutable(const std::string& strFolderNative)
{
    const Fd dir(::open(strFolderNative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    int flags = 0;
    return dir.ok() && ::ioctl(dir.get(), FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// Where no new file can take the page's place, so that it must be rewritten in place: the
// folder takes no new file or no rename, or the page has other names (renaming over it would
// cut them off).
bool MustRewriteInPlace(const std::string& strFolderNative, const struct stat& page)
{
    if (page.st_nlink > 1)
        return true;
    if (FolderIsAppendOnlyOrImmutable(strFolderNative))
        return true;
    if (::faccessat(AT_FDCWD, strFolderNative.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno == EACCES || errno == EPERM;
    // A sticky folder lets only the page's owner, the folder's owner and the superuser
    // replace the page.
    struct stat folder {};
    return ::stat(strFolderNative.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && ::geteuid() != 0 &&
           page.st_uid != ::geteuid() && folder.st_uid != ::geteuid();
}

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

bool WriteAll(int fd, const char* pData, std::size_t nSize, off_t offset)
{
    while (nSize > 0) {
        const ssize_t n = ::pwrite(fd, pData, nSize, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        pData += n;
        nSize -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// Copies the whole of one file over the start of another; 0 or an errno.
int CopyContents(int fdFrom, int fdTo)
{
    const std::unique_ptr<char[]> buffer(new char[kCopyBuffer]);
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fdFrom, buffer.get(), kCopyBuffer, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        if (!WriteAll(fdTo, buffer.get(), static_cast<std::size_t>(n), offset))
            return errno;
        offset += n;
    }
}

// The old page kept outside its folder, synced, while the page is rewritten in place.
class RecoveryCopy {
public:
    RecoveryCopy() = default;
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;

    // Writes the copy of the open page; FALSE with the message when it cannot be kept.
    BOOL Make(int fdPage, const struct stat& page, const CString& strPath, AfxMessage& rFailure)
    {
        const std::string folder = RecoveryFolder();
        if (folder.empty())
            return Fail(rFailure, NotKept(strPath, "~/.local/state/korvalent", ENOENT));
        if (const int err = MakeFolders(folder))
            return Fail(rFailure, NotKept(strPath, Shown(folder), err));
        m_path = RecoveryCopyPath(folder, page);
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            const int err = errno;
            m_path.clear();
            return Fail(rFailure, NotKept(strPath, Shown(folder), err));
        }
        int err = CopyContents(fdPage, m_fd);
        if (err == 0 && ::fsync(m_fd) != 0)
            err = errno;
        if (err != 0) {
            Remove();
            return Fail(rFailure, NotKept(strPath, Shown(folder), err));
        }
        SyncFolder(folder);
        return TRUE;
    }

    // Puts the old bytes back over a page whose rewrite failed; TRUE when the page is whole.
    bool Restore(int fdPage, off_t nOldLength) const
    {
        return CopyContents(m_fd, fdPage) == 0 && ::ftruncate(fdPage, nOldLength) == 0 && ::fsync(fdPage) == 0;
    }

    // The copy stays where it is for the user (the page may be damaged).
    void Keep()
    {
        ::close(m_fd);
        m_fd = -1;
        m_path.clear();
    }

    void Remove()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
        m_fd = -1;
        m_path.clear();
    }

    [[nodiscard]] const std::string& Path() const { return m_path; }

    ~RecoveryCopy() { Remove(); }

private:
    static AfxMessage NotKept(const CString& strPath, const CString& strFolder, int nErrno)
    {
        return AfxMessage(AfxMsg::RecoveryCopyNotKept, {strPath, strFolder}, ReasonOf(nErrno));
    }

    std::string m_path;
    int m_fd = -1;
};

// Holds back the signals that end the process for as long as it lives.
class ExitSignalHold {
public:
    ExitSignalHold() { AfxHoldExitSignals(); }
    ExitSignalHold(const ExitSignalHold&) = delete;
    ExitSignalHold& operator=(const ExitSignalHold&) = delete;
    ~ExitSignalHold() { AfxReleaseExitSignals(); }
};

// The in-place rewrite: strSource holds the new contents in whole; old is what the page was
// when the write began.
BOOL RewriteInPlace(const CString& strPath, const std::string& strPageNative, const struct stat& old,
                    const CString& strSource, AfxMessage& rFailure)
{
    const Fd source(::open(AfxNativePath(strSource).c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.ok())
        return Fail(rFailure, strPath, ReasonOf(errno));
    const Fd page(::open(strPageNative.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!page.ok())
        return Fail(rFailure, strPath, ReasonOf(errno));
    struct stat now {};
    struct stat rendered {};
    if (::fstat(page.get(), &now) != 0 || ::fstat(source.get(), &rendered) != 0)
        return Fail(rFailure, strPath, ReasonOf(errno));
    if (now.st_dev != old.st_dev || now.st_ino != old.st_ino || !S_ISREG(now.st_mode))
        return Fail(rFailure, strPath, AfxReason::Own(AfxMsg::ReasonReplacedWhileWriting));
    const off_t newLength = rendered.st_size;
    const off_t oldLength = now.st_size;

    // From the copy to the synced new page, a signal waits: it cannot tear the page.
    const ExitSignalHold hold;
    RecoveryCopy copy;
    if (!copy.Make(page.get(), now, strPath, rFailure))
        return FALSE;
    if (newLength > 0) {
        // Reserve first: a full disk or a size limit fails here, before an old byte changes.
        const int err = ::posix_fallocate(page.get(), 0, newLength);
        if (err != 0 && err != EINVAL && err != EOPNOTSUPP) {
            if (::ftruncate(page.get(), oldLength) != 0) {
                // An emulated reservation grew it and it cannot shrink: the reservation's
                // error is still the one told.
            }
            return Fail(rFailure, strPath, ReasonOf(err));
        }
    }
    int err = CopyContents(source.get(), page.get());
    if (err == 0 && ::ftruncate(page.get(), newLength) != 0)
        err = errno;
    if (err == 0 && ::fsync(page.get()) != 0)
        err = errno;
    if (err != 0) {
        if (copy.Restore(page.get(), oldLength))
            return Fail(rFailure, strPath, ReasonOf(err));
        const CString strCopy = Shown(copy.Path());
        copy.Keep();
        return Fail(rFailure, AfxMessage(AfxMsg::PageTornCopyKept, {strPath, strCopy}, ReasonOf(err)));
    }
    copy.Remove();
    return TRUE;
}

// The page must be rewritten in place: the new contents go to the private directory first.
BOOL RenderAndRewriteInPlace(const CString& strPath, const std::string& strPageNative, const struct stat& old,
                             const CString& strBase, const std::function<void(CArchive&)>& write,
                             AfxMessage& rFailure)
{
    const CString& strPrivate = AfxGetPrivateDir();
    if (strPrivate.IsEmpty())
        return Fail(rFailure, strPath, AfxReason::Own(AfxMsg::ReasonNoPrivateDir));
    CFile rendered;
    CString strRendered;
    if (const int err = CreateUnique(rendered, strRendered, strPrivate + "/", strBase))
        return Fail(rFailure, strPath, ReasonOf(err));
    RemoveGuard guard(strRendered);
    try {
        WriteWhole(rendered, write);
        rendered.Close();
    } catch (const CFileException& e) {
        return Fail(rFailure, strPath, e.Reason());
    }
    return RewriteInPlace(strPath, strPageNative, old, strRendered, rFailure);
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

// Why the file at native (lstat gave old, when bExists) is not written, before anything is.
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
        return AfxMessage(AfxMsg::CannotWrite, {strPath}, ReasonOf(errno));
    if (::geteuid() == 0 && (old.st_mode & 0222) == 0)
        return AfxMessage(AfxMsg::CannotWrite, {strPath}, ReasonOf(EACCES));
    // A rewrite in place that did not finish left its copy: the user decides about it.
    const std::string folder = RecoveryFolder();
    if (!folder.empty()) {
        const std::string copy = RecoveryCopyPath(folder, old);
        struct stat st {};
        if (::lstat(copy.c_str(), &st) == 0)
            return AfxMessage(AfxMsg::RecoveryCopyLeft, {strPath, Shown(copy)});
    }
    return std::nullopt;
}

}  // namespace

std::optional<AfxMessage> AfxWriteRefusal(const CString& strPath)
{
    if (strPath.IsEmpty() || strPath.Find('\0') >= 0)
        return AfxMessage(AfxMsg::CannotWrite, {strPath}, AfxReason::Own(AfxMsg::ReasonInvalidFileName));
    const std::string native = AfxNativePath(strPath);
    struct stat old {};
    const bool bExists = ::lstat(native.c_str(), &old) == 0;
    if (!bExists && errno != ENOENT)
        return AfxMessage(AfxMsg::CannotWrite, {strPath}, ReasonOf(errno));
    return Refusal(strPath, native, bExists, old);
}

BOOL AfxWriteFileSafely(const CString& strPath, const std::function<void(CArchive&)>& write, AfxMessage& rFailure)
{
    rFailure = AfxMessage();
    if (strPath.IsEmpty() || strPath.Find('\0') >= 0)
        return Fail(rFailure, strPath, AfxReason::Own(AfxMsg::ReasonInvalidFileName));

    const std::string native = AfxNativePath(strPath);
    struct stat old {};
    const bool bExists = ::lstat(native.c_str(), &old) == 0;
    if (!bExists && errno != ENOENT)
        return Fail(rFailure, strPath, ReasonOf(errno));
    if (std::optional<AfxMessage> refusal = Refusal(strPath, native, bExists, old))
        return Fail(rFailure, std::move(*refusal));

    const int slash = strPath.ReverseFind('/');
    const CString strDirPrefix = strPath.Left(slash + 1);
    const CString strBase = strPath.Mid(slash + 1);
    const std::string folderNative = FolderOf(native);

    if (bExists && MustRewriteInPlace(folderNative, old))
        return RenderAndRewriteInPlace(strPath, native, old, strBase, write, rFailure);

    RemoveStaleTemps(folderNative, codepage::ToUtf8(strBase));
    CFile temp;
    CString strTemp;
    if (const int err = CreateUnique(temp, strTemp, strDirPrefix, strBase)) {
        if (bExists && (err == EACCES || err == EPERM))
            return RenderAndRewriteInPlace(strPath, native, old, strBase, write, rFailure);
        return Fail(rFailure, strPath, ReasonOf(err));
    }
    RemoveGuard guard(strTemp);
    try {
        WriteWhole(temp, write);
        if (bExists) {
            KeepOwnerAndMode(temp, old);
            if (const std::optional<AttributeError> error = CopyExtendedAttributes(native, temp.GetHandle())) {
                temp.Abort();
                if (error->name.empty())
                    return Fail(rFailure, AfxMessage(AfxMsg::AttributesUnreadable, {strPath}, ReasonOf(error->nErrno)));
                return Fail(rFailure,
                            AfxMessage(AfxMsg::AttributeNotKept, {strPath, Shown(error->name)}, ReasonOf(error->nErrno)));
            }
        } else {
            (void)::fchmod(temp.GetHandle(), 0666 & ~CurrentUmask());
        }
        temp.Sync();
        temp.Close();
    } catch (const CFileException& e) {
        temp.Abort();
        return Fail(rFailure, strPath, e.Reason());
    }

    if (::rename(AfxNativePath(strTemp).c_str(), native.c_str()) != 0) {
        const int err = errno;
        // A folder that refuses the rename all the same (a file system of its own rules).
        if (bExists && (err == EACCES || err == EPERM))
            return RewriteInPlace(strPath, native, old, strTemp, rFailure);
        return Fail(rFailure, strPath, ReasonOf(err));
    }
    guard.Release();
    SyncFolder(folderNative);
    return TRUE;
}
