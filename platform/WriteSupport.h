// SPDX-License-Identifier: MIT
#pragma once
// What the ways of writing a page share (SafeFile.h): the page as the writer found it, its
// new file's name, the removal of that file on every way out, and the messages.

#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/Messages.h"

namespace platform {

// The page to write, as it was when the write began.
struct PageTarget {
    CString strPath;           // the program path
    std::string native;        // its file-system path
    std::string folderNative;  // the folder's file-system path
    CString strDirPrefix;      // the folder with its separator, as strPath has it ("" for none)
    CString strBase;           // the name in the folder
    bool bExists = false;
    struct stat old {};        // what the page was, when it exists
    // What a scan of the folder made by this command found of the writers' new files
    // (FileFindResult::madeTemps); null: the writer reads the folder for them itself.
    const std::vector<std::string>* pScannedTemps = nullptr;
};

// A file-system path in the program's form, for a message: what has no Windows-1251 form is
// written as a numeric reference, a byte that is not UTF-8 as "?".
[[nodiscard]] CString Shown(const std::string& native);

// The error number of a failed file operation (EIO where the exception names none).
[[nodiscard]] int ErrnoOf(const CFileException& e);

// Sets rFailure and returns FALSE.
BOOL Fail(AfxMessage& rFailure, AfxMessage failure);
// AfxMsg::CannotWrite for the file and the reason.
BOOL Fail(AfxMessage& rFailure, const CString& strPath, const AfxReason& reason);

// A file descriptor closed on every way out.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Makes a new file exclusively, readable by its owner alone and locked while it is open,
// under a fresh name ".NAME.korvalent-HOST-PID-XXXXXX.tmp" (AfxIsMadeTempName) in the folder
// strDirPrefix names: hidden, never "*.htm", and a user's look-alike is told from it. 0, or
// an errno value.
int CreateUnique(CFile& rFile, CString& rstrPath, const CString& strDirPrefix, const CString& strBase);

// The random part of the names the program makes: six letters or digits, as mkstemp and
// mkdtemp make them.
inline constexpr std::size_t kRandomLength = 6;
[[nodiscard]] bool IsRandomPart(std::string_view text);
[[nodiscard]] std::string RandomPart();

// Makes a new file exclusively (mode 0600, not following a link) in the folder open at
// nDirFd, named prefix, a random part and suffix, and locks it (flock) for as long as the
// descriptor is open. The descriptor, or -1 with errno.
int MakeUniqueAt(int nDirFd, const std::string& strPrefix, const std::string& strSuffix, std::string& rstrName);

// Removes the entry name of the folder open at nDirFd when it is what a process of this
// program left when it was killed: a regular file of this user (not followed if a link) that
// no process holds locked. Whatever else it is, it stays.
void RemoveIfLeft(int nDirFd, const std::string& strName);

// Removes the file on every way out unless released; a signal that ends the process removes
// it too.
class RemoveGuard {
public:
    explicit RemoveGuard(const CString& strPath);
    RemoveGuard(const RemoveGuard&) = delete;
    RemoveGuard& operator=(const RemoveGuard&) = delete;
    ~RemoveGuard();
    void Release() { m_bArmed = false; }

private:
    CString m_strPath;
    bool m_bArmed = true;
};

// Syncs the folder's entries (a failure changes nothing for the caller).
void SyncFolder(const std::string& strDirNative);

// Writes the whole new contents through a storing archive, then checks the close.
void WriteWhole(CFile& rFile, const std::function<void(CArchive&)>& write);

}  // namespace platform
