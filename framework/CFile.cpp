#include "framework/CFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

std::string AfxNativePath(const CString& strPath)
{
    std::string native = codepage::ToUtf8(strPath);
    // A name written with decomposed letters on disk was listed composed: where the composed
    // name does not exist, the folder's entry that composes to it is the file meant.
    const std::size_t slash = native.rfind('/');
    const std::string_view name = std::string_view(native).substr(slash == std::string::npos ? 0 : slash + 1);
    struct stat st {};
    if (name.empty() || codepage::Decompose(name) == name || ::lstat(native.c_str(), &st) == 0 || errno != ENOENT)
        return native;
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
    const CString strName = strPath.Mid(strPath.ReverseFind('/') + 1);
    std::string found;
    if (DIR* pDir = ::opendir(folder.c_str())) {
        while (const dirent* pEntry = ::readdir(pDir)) {
            const std::optional<CString> composed = codepage::FromUtf8(pEntry->d_name);
            if (composed && *composed == strName) {
                found = pEntry->d_name;
                break;
            }
        }
        ::closedir(pDir);
    }
    if (found.empty())
        return native;
    return slash == std::string::npos ? found : native.substr(0, slash + 1) + found;
}

CFile::CFile(const CString& strPath, unsigned nOpenFlags)
{
    CFileException error;
    if (!Open(strPath, nOpenFlags, &error))
        throw error;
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
