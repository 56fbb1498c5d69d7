// SPDX-License-Identifier: MIT
#include "platform/WriteSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <random>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "framework/CodePage.h"
#include "framework/PrivateDir.h"
#include "platform/PageBuffer.h"

namespace platform {

namespace {

// Bounds the tries in MakeUniqueAt and CreateUnique: each draws a new random part, and a hundred
// taken names in a row end in EEXIST.
constexpr int kNameTries = 100;

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// With "DIR/" and "index.htm" the name is "DIR/.index.htm.", the tag, six random characters and
// ".tmp". RemoveStaleTemps takes this form apart again, counting four characters for the ending,
// so the two must change together.
CString TempName(const CString& strDirPrefix, const CString& strBase)
{
    return strDirPrefix + "." + strBase + "." + CString(AfxMadeNameTag() + RandomPart()) + ".tmp";
}

}  // namespace

bool IsRandomPart(std::string_view text)
{
    return text.size() == kRandomLength && text.find_first_not_of(kLetters) == std::string_view::npos;
}

std::string RandomPart()
{
    static std::mt19937 engine{std::random_device{}()};
    // Both bounds are inclusive, hence the minus one: 62 characters give the indexes 0 to 61.
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string part(kRandomLength, '\0');
    for (char& c : part)
        c = kLetters[pick(engine)];
    return part;
}

int MakeUniqueAt(int nDirFd, const std::string& strPrefix, const std::string& strSuffix, std::string& rstrName)
{
    for (int i = 0; i < kNameTries; ++i) {
        rstrName = strPrefix + RandomPart() + strSuffix;
        const int fd = ::openat(nDirFd, rstrName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)::flock(fd, LOCK_EX | LOCK_NB);  // new, so no one else holds it
            return fd;
        }
        // Only a taken name is worth another try; any other error would meet the next name too,
        // and its errno is left for the caller.
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

int ErrnoOf(const CFileException& e)
{
    // Never 0, which RewriteInPlace takes for success: it would then remove the recovery copy
    // instead of restoring from it.
    return e.m_lOsError != 0 ? e.m_lOsError : EIO;
}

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

Fd::~Fd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int CreateUnique(CFile& rFile, CString& rstrPath, const CString& strDirPrefix, const CString& strBase)
{
    for (int i = 0; i < kNameTries; ++i) {
        rstrPath = TempName(strDirPrefix, strBase);
        CFileException error;
        if (rFile.Open(rstrPath, CFile::modeCreateNew | CFile::modeWrite, &error)) {
            // Readable by the owner alone until it is the page and gets the page's bits, and
            // held while it is written, so that no clean-up takes it for one left by a crash.
            (void)::fchmod(rFile.GetHandle(), 0600);
            (void)::flock(rFile.GetHandle(), LOCK_EX | LOCK_NB);
            return 0;
        }
        // 0 would tell the caller that the file is open, so a failure without a system error
        // becomes EINVAL.
        if (error.m_lOsError != EEXIST)
            return error.m_lOsError != 0 ? error.m_lOsError : EINVAL;
    }
    return EEXIST;
}

void RemoveIfLeft(int nDirFd, const std::string& strName)
{
    // O_NONBLOCK keeps a FIFO of that name from blocking the open until a writer comes.
    const int fd = ::openat(nDirFd, strName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    // The lock is held while the name goes, so that its maker, should it still run, cannot
    // be between its check and ours.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The name may have been renamed or reused between the open and the lock, so it goes only
        // while it still leads to the locked inode.
        struct stat named {};
        if (::fstatat(nDirFd, strName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
            named.st_ino == st.st_ino)
            (void)::unlinkat(nDirFd, strName.c_str(), 0);
    }
    ::close(fd);
}

RemoveGuard::RemoveGuard(const CString& strPath) : m_strPath(strPath)
{
    AfxRegisterCleanupFile(strPath);
}

RemoveGuard::~RemoveGuard()
{
    // Release() stops only the unlink; the registration lasts until here.
    AfxUnregisterCleanupFile(m_strPath);
    if (m_bArmed)
        ::unlink(AfxNativePath(m_strPath).c_str());
}

void SyncFolder(const std::string& strDirNative)
{
    // Syncing a file does not make its name durable: after a rename the folder itself needs the
    // fsync.
    const int fd = ::open(strDirNative.empty() ? "." : strDirNative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // a failure here changes nothing for the caller
        ::close(fd);
    }
}

void WriteWhole(CFile& rFile, const std::function<void(CArchive&)>& write)
{
    CArchive ar(&rFile, CArchive::store, kPageBuffer);
    write(ar);
    // Closed here so that a failure to store the last buffered bytes reaches the caller's catch
    // before it syncs or renames the file.
    ar.Close();
}

}  // namespace platform
