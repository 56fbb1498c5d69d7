#include "platform/WriteSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>

#include "framework/CodePage.h"
#include "framework/PrivateDir.h"
#include "platform/PageBuffer.h"

namespace platform {

namespace {

constexpr int kNameTries = 100;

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

}  // namespace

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
            // Readable by the owner alone until it is the page and gets the page's bits.
            (void)::fchmod(rFile.GetHandle(), 0600);
            return 0;
        }
        if (error.m_lOsError != EEXIST)
            return error.m_lOsError != 0 ? error.m_lOsError : EINVAL;
    }
    return EEXIST;
}

RemoveGuard::RemoveGuard(const CString& strPath) : m_strPath(strPath)
{
    AfxRegisterCleanupFile(strPath);
}

RemoveGuard::~RemoveGuard()
{
    AfxUnregisterCleanupFile(m_strPath);
    if (m_bArmed)
        ::unlink(AfxNativePath(m_strPath).c_str());
}

void SyncFolder(const std::string& strDirNative)
{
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
    ar.Close();
}

}  // namespace platform
