#include "framework/SafeFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/CodePage.h"
#include "framework/PrivateDir.h"

namespace {

// The process's file creation mask (read by setting it, then putting it back).
mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

constexpr int kArchiveBuffer = 4096;
constexpr int kMaxLinks = 40;  // as the kernel allows when it resolves a path
constexpr int kNameTries = 100;

AfxReason ReasonOf(int nErrno)
{
    return AfxReason::System(nErrno);
}

BOOL Fail(AfxMessage& rFailure, const CString& strPath, const AfxReason& reason)
{
    rFailure = AfxMessage(AfxMsg::CannotWrite, {strPath}, reason);
    return FALSE;
}

// Follows the links that the last component of a native path names, so that a link's target
// is replaced rather than the link. A missing file (a dangling link's target included) is
// where the new file will be made. Returns 0 or an errno value.
int FollowLinks(std::string& rNative)
{
    for (int i = 0; i <= kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(rNative.c_str(), &st) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode))
            return 0;
        std::string target(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : PATH_MAX, '\0');
        for (;;) {
            const ssize_t n = ::readlink(rNative.c_str(), target.data(), target.size());
            if (n < 0)
                return errno;
            if (static_cast<std::size_t>(n) < target.size()) {
                target.resize(static_cast<std::size_t>(n));
                break;
            }
            target.resize(target.size() * 2);  // the link grew since lstat
        }
        if (!target.empty() && target.front() == '/') {
            rNative = target;
        } else {
            const std::size_t slash = rNative.rfind('/');
            rNative = (slash == std::string::npos ? std::string() : rNative.substr(0, slash + 1)) + target;
        }
    }
    return ELOOP;
}

// "DIR/.NAME." with six random letters and ".tmp" after it: hidden, and never "*.htm".
CString TempName(const CString& strDirPrefix, const CString& strBase)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(kLetters)) - 2);
    CString name = strDirPrefix + "." + strBase + ".";
    for (int i = 0; i < 6; ++i)
        name += kLetters[pick(engine)];
    return name + ".tmp";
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
        ::fsync(fd);  // the rename is done; a failure here changes nothing for the caller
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
void KeepAttributes(const CFile& file, const struct stat& old)
{
    const int fd = file.GetHandle();
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    // A file system without permission bits (a FAT stick) refuses; the contents still count.
    (void)::fchmod(fd, old.st_mode & 07777);
}

// The in-place rewrite: strSource holds the new contents in whole.
BOOL RewriteInPlace(const CString& strPath, const CString& strTarget, const CString& strSource, AfxMessage& rFailure)
{
    CFile source;
    CFileException error;
    if (!source.Open(strSource, CFile::modeRead, &error))
        return Fail(rFailure, strPath, error.Reason());
    CFile page;
    if (!page.Open(strTarget, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate, &error))
        return Fail(rFailure, strPath, error.Reason());
    try {
        const auto newLength = static_cast<off_t>(source.GetLength());
        const auto oldLength = static_cast<off_t>(page.GetLength());
        if (newLength > 0) {
            // Reserve first: a full disk or a size limit fails here, before an old byte changes.
            const int err = ::posix_fallocate(page.GetHandle(), 0, newLength);
            if (err != 0 && err != EINVAL && err != EOPNOTSUPP) {
                (void)::ftruncate(page.GetHandle(), oldLength);  // an emulated reservation may have grown it
                return Fail(rFailure, strPath, ReasonOf(err));
            }
        }
        CArchive ar(&page, CArchive::store, kArchiveBuffer);
        const std::unique_ptr<char[]> buffer(new char[65536]);
        while (const unsigned n = source.Read(buffer.get(), 65536))
            ar.Write(std::string_view(buffer.get(), n));
        ar.Close();
        if (::ftruncate(page.GetHandle(), newLength) != 0)
            return Fail(rFailure, strPath, ReasonOf(errno));
        page.Sync();
        page.Close();
    } catch (const CFileException& e) {
        return Fail(rFailure, strPath, e.Reason());
    }
    return TRUE;
}

// No file can be made beside the page: the new contents go to the private directory first.
BOOL RenderAndRewriteInPlace(const CString& strPath, const CString& strTarget, const CString& strBase,
                             const std::function<void(CArchive&)>& write, int nCreateError, AfxMessage& rFailure)
{
    const CString& strPrivate = AfxGetPrivateDir();
    if (strPrivate.IsEmpty())
        return Fail(rFailure, strPath, ReasonOf(nCreateError));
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
    return RewriteInPlace(strPath, strTarget, strRendered, rFailure);
}

}  // namespace

BOOL AfxWriteFileSafely(const CString& strPath, const std::function<void(CArchive&)>& write, AfxMessage& rFailure)
{
    rFailure = AfxMessage();
    if (strPath.IsEmpty() || strPath.Find('\0') >= 0)
        return Fail(rFailure, strPath, AfxReason::Own(AfxMsg::ReasonInvalidFileName));

    // The file to replace: the path itself, or where its links lead.
    std::string native = AfxNativePath(strPath);
    if (const int err = FollowLinks(native))
        return Fail(rFailure, strPath, ReasonOf(err));
    CString strTarget = strPath;
    if (native != AfxNativePath(strPath)) {
        const std::optional<CString> target = codepage::FromUtf8(native);
        if (!target || AfxNativePath(*target) != native)
            return Fail(rFailure, strPath, AfxReason::Own(AfxMsg::ReasonLinkUnmappable));
        strTarget = *target;
    }

    struct stat old {};
    const bool bExists = ::stat(native.c_str(), &old) == 0;
    if (!bExists && errno != ENOENT)
        return Fail(rFailure, strPath, ReasonOf(errno));
    if (bExists && !S_ISREG(old.st_mode))
        return Fail(rFailure, strPath, CFileException(CFileException::notRegularFile,
                                                         S_ISDIR(old.st_mode) ? EISDIR : 0, strPath).Reason());
    // A write-protected page stays protected: writing it is refused, as opening it would be.
    // The superuser passes every access check, so for it a page that nobody may write counts
    // as protected.
    if (bExists) {
        const bool bDenied = ::faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
        if (bDenied || (::geteuid() == 0 && (old.st_mode & 0222) == 0))
            return Fail(rFailure, strPath, ReasonOf(EACCES));
    }

    const int slash = strTarget.ReverseFind('/');
    const CString strDirPrefix = strTarget.Left(slash + 1);
    const CString strBase = strTarget.Mid(slash + 1);

    CFile temp;
    CString strTemp;
    if (const int err = CreateUnique(temp, strTemp, strDirPrefix, strBase)) {
        if (err == EACCES || err == EPERM || err == EROFS)
            return RenderAndRewriteInPlace(strPath, strTarget, strBase, write, err, rFailure);
        return Fail(rFailure, strPath, ReasonOf(err));
    }
    RemoveGuard guard(strTemp);
    try {
        WriteWhole(temp, write);
        if (bExists)
            KeepAttributes(temp, old);
        else
            (void)::fchmod(temp.GetHandle(), 0666 & ~CurrentUmask());
        temp.Sync();
        temp.Close();
    } catch (const CFileException& e) {
        temp.Abort();
        return Fail(rFailure, strPath, e.Reason());
    }

    if (::rename(AfxNativePath(strTemp).c_str(), native.c_str()) != 0) {
        const int err = errno;
        // A sticky folder lets us make files but not replace another user's page.
        if (err == EACCES || err == EPERM)
            return RewriteInPlace(strPath, strTarget, strTemp, rFailure);
        return Fail(rFailure, strPath, ReasonOf(err));
    }
    guard.Release();
    SyncFolder(AfxNativePath(strDirPrefix));
    return TRUE;
}
