// SPDX-License-Identifier: MIT
#include "framework/CFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/CodePage.h"

CFileException::CFileException(Cause cause, int nOsError, const CString& strFileName)
    : m_cause(cause), m_lOsError(nOsError), m_strFileName(strFileName)
{
    m_what = codepage::ToUtf8(GetErrorMessage());
}

CFileException::Cause CFileException::CauseFromErrno(int nErrno)
{
    switch (nErrno) {
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EACCES:
    case EPERM:
    case EROFS: return accessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    case EISDIR: return notRegularFile;
    case EEXIST: return fileExists;
    case EIO: return hardIO;
    default: return genericException;
    }
}

AfxReason CFileException::Reason() const
{
    if (m_cause == notRegularFile && m_lOsError == 0)
        return AfxReason::Own(AfxMsg::ReasonNotRegularFile);
    if (m_cause == badPath && m_lOsError == 0)
        return AfxReason::Own(AfxMsg::ReasonInvalidFileName);
    if (m_lOsError != 0)
        return AfxReason::System(m_lOsError);
    return AfxReason::Own(AfxMsg::ReasonUnknown);
}

CString CFileException::GetReason() const
{
    return AfxFormatReason(Reason(), AfxLanguage::English);
}

CString CFileException::GetErrorMessage() const
{
    return "\"" + m_strFileName + "\": " + GetReason();
}

const char* CFileException::what() const noexcept
{
    return m_what.c_str();
}

namespace {

// The entry of the folder (a native path, "" for the current one) whose name, composed,
// is strName; empty when there is none.
std::string FindComposedEntry(const std::string& strFolder, const CString& strName)
{
    std::string found;
    if (DIR* pDir = ::opendir(strFolder.empty() ? "." : strFolder.c_str())) {
        while (const dirent* pEntry = ::readdir(pDir)) {
            const std::optional<CString> composed = codepage::FromUtf8(pEntry->d_name);
            if (composed && *composed == strName) {
                found = pEntry->d_name;
                break;
            }
        }
        ::closedir(pDir);
    }
    return found;
}

}  // namespace

std::string AfxNativePath(const CString& strPath)
{
    std::string native = codepage::ToUtf8(strPath);
    // Names written with decomposed letters on disk are held composed: where a component
    // does not exist, the entry of its folder that composes to it is the one meant. Each
    // component is looked up in the folder that the components before it name on disk.
    struct stat st {};
    if (codepage::Decompose(native) == native || ::lstat(native.c_str(), &st) == 0 || errno != ENOENT)
        return native;
    std::string onDisk;
    std::size_t start = 0;
    while (start <= native.size()) {
        std::size_t end = native.find('/', start);
        if (end == std::string::npos)
            end = native.size();
        const std::string component = native.substr(start, end - start);
        std::string chosen = component;
        if (!component.empty() && codepage::Decompose(component) != component) {
            const std::string candidate = onDisk + component;
            const std::optional<CString> name = codepage::FromUtf8(component);
            if (name && ::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) {
                // onDisk is "", "/" or the folder with its separator.
                const std::string folder = onDisk.size() > 1 ? onDisk.substr(0, onDisk.size() - 1) : onDisk;
                if (std::string found = FindComposedEntry(folder, *name); !found.empty())
                    chosen = std::move(found);
            }
        }
        onDisk += chosen;
        if (end == native.size())
            break;
        onDisk += '/';
        start = end + 1;
    }
    return onDisk;
}

CFile::CFile(const CString& strPath, unsigned nOpenFlags)
{
    CFileException error;
    if (!Open(strPath, nOpenFlags, &error))
        throw error;
}

CFile::CFile(int hFile, const CString& strFileName) : m_fd(hFile), m_strFileName(strFileName)
{
}

void CFile::Attach(int hFile, const CString& strFileName)
{
    Abort();
    m_fd = hFile;
    m_strFileName = strFileName;
}

CFile::~CFile()
{
    Abort();
}

BOOL CFile::Open(const CString& strPath, unsigned nOpenFlags, CFileException* pError)
{
    Abort();
    m_strFileName = strPath;

    auto fail = [&](CFileException::Cause cause, int nErrno) {
        if (pError)
            *pError = CFileException(cause, nErrno, strPath);
        return FALSE;
    };

    // A NUL byte would cut the name short and name another file.
    if (strPath.IsEmpty() || strPath.Find('\0') >= 0)
        return fail(CFileException::badPath, 0);

    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (nOpenFlags & 0x3) {
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    if (nOpenFlags & modeCreateNew) {
        flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
    } else if (nOpenFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(nOpenFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }
    // O_TRUNC must not touch what is not a regular file: open without it, check, then cut.
    const bool truncate = (flags & O_TRUNC) != 0;
    flags &= ~O_TRUNC;

    const std::string native = AfxNativePath(strPath);
    const int fd = ::open(native.c_str(), flags, 0666);
    if (fd < 0) {
        const int err = errno;
        // A FIFO without a reader (for writing), a socket or a device without a driver.
        if (err == ENXIO)
            return fail(CFileException::notRegularFile, 0);
        return fail(CFileException::CauseFromErrno(err), err);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : 0;
        ::close(fd);
        return fail(CFileException::notRegularFile, err);
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(CFileException::CauseFromErrno(err), err);
    }
    // Regular files never block; clear the flag so reads and writes behave plainly.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    return TRUE;
}

void CFile::ThrowErrno(int nErrno) const
{
    throw CFileException(CFileException::CauseFromErrno(nErrno), nErrno, m_strFileName);
}

unsigned CFile::Read(void* pBuffer, unsigned nCount)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, pBuffer, nCount);
        if (n >= 0)
            return static_cast<unsigned>(n);
        if (errno != EINTR)
            ThrowErrno(errno);
    }
}

void CFile::Write(const void* pBuffer, unsigned nCount)
{
    const char* p = static_cast<const char*>(pBuffer);
    while (nCount > 0) {
        const ssize_t n = ::write(m_fd, p, nCount);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (n == 0)
            ThrowErrno(ENOSPC);
        p += n;
        nCount -= static_cast<unsigned>(n);
    }
}

void CFile::Sync()
{
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno);
}

unsigned long long CFile::Seek(long long lOff, SeekPosition nFrom)
{
    const off_t at = ::lseek(m_fd, static_cast<off_t>(lOff), nFrom);
    if (at < 0)
        ThrowErrno(errno);
    return static_cast<unsigned long long>(at);
}

void CFile::SetLength(unsigned long long nNewLen)
{
    while (::ftruncate(m_fd, static_cast<off_t>(nNewLen)) != 0) {
        if (errno != EINTR)
            ThrowErrno(errno);
    }
}

unsigned long long CFile::GetLength() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        ThrowErrno(errno);
    return static_cast<unsigned long long>(st.st_size);
}

void CFile::Close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    m_fd = -1;
    // On Linux the descriptor is gone even when close reports an error; do not retry.
    if (::close(fd) != 0 && errno != EINTR)
        ThrowErrno(errno);
}

void CFile::Abort()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
