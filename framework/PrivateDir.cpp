// SPDX-License-Identifier: MIT
#include "framework/PrivateDir.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/CFile.h"
#include "framework/CodePage.h"

namespace {

CString g_strDir;
bool g_bTried = false;
// The process that made the directory: a child of a fork makes its own and leaves its
// parent's alone.
pid_t g_nMaker = 0;

// What the signal handler removes: plain byte buffers, since a handler may not allocate.
constexpr int kCleanupSlots = 4;
char g_cleanupFiles[kCleanupSlots][4096];
char g_cleanupHandOff[4096];
char g_cleanupDir[4096];

void CopyPath(char* pDest, const std::string& src)
{
    if (src.size() < 4096) {
        std::copy(src.begin(), src.end(), pDest);
        pDest[src.size()] = '\0';
    }
}

// Removes what the folder open at nDirFd holds, folders in it included (at most
// kRemoveDepth deep), with the calls that a signal handler may make: no allocation, no
// stdio. The folder may hold what Qt put there (its settings file, a lock file).
constexpr int kRemoveDepth = 4;
alignas(8) char g_direntBuffers[kRemoveDepth][4096];

void RemoveContentsAt(int nDirFd, int nDepth)
{
    // Entries are removed while the folder is read: while a pass removes something and
    // sees something it could not remove, read the folder again from the start.
    for (int nPass = 0; nPass < 64; ++nPass) {
        bool bRemoved = false;
        bool bLeft = false;
        ::lseek(nDirFd, 0, SEEK_SET);
        for (;;) {
            char* pBuffer = g_direntBuffers[nDepth];
            const ssize_t n = ::getdents64(nDirFd, pBuffer, sizeof g_direntBuffers[nDepth]);
            if (n <= 0)
                break;
            for (ssize_t pos = 0; pos < n;) {
                const auto* pEntry = reinterpret_cast<const struct dirent64*>(pBuffer + pos);
                pos += pEntry->d_reclen;
                const char* pszName = pEntry->d_name;
                if (pszName[0] == '.' && (pszName[1] == '\0' || (pszName[1] == '.' && pszName[2] == '\0')))
                    continue;
                if (::unlinkat(nDirFd, pszName, 0) == 0) {
                    bRemoved = true;
                    continue;
                }
                if (nDepth + 1 < kRemoveDepth) {
                    const int nSubFd = ::openat(nDirFd, pszName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (nSubFd >= 0) {
                        RemoveContentsAt(nSubFd, nDepth + 1);
                        ::close(nSubFd);
                        if (::unlinkat(nDirFd, pszName, AT_REMOVEDIR) == 0) {
                            bRemoved = true;
                            continue;
                        }
                    }
                }
                bLeft = true;
            }
        }
        if (!bRemoved || !bLeft)
            return;
    }
}

void RemoveTreeOnSignal(const char* pszDir)
{
    const int nDirFd = ::open(pszDir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (nDirFd >= 0) {
        RemoveContentsAt(nDirFd, 0);
        ::close(nDirFd);
    }
    ::rmdir(pszDir);
}

// While the signals are held, the handler only notes the signal; the release raises it again.
std::atomic<int> g_nHold{0};
std::atomic<int> g_nHeldSignal{0};
sigset_t g_savedMask;

extern "C" void RemoveOnSignal(int nSignal)
{
    if (g_nHold.load() > 0) {
        g_nHeldSignal.store(nSignal);
        return;
    }
    for (char* pFile : g_cleanupFiles) {
        if (pFile[0])
            ::unlink(pFile);
    }
    if (g_cleanupHandOff[0])
        ::unlink(g_cleanupHandOff);
    if (g_cleanupDir[0] && g_nMaker == ::getpid())
        RemoveTreeOnSignal(g_cleanupDir);
    std::signal(nSignal, SIG_DFL);
    std::raise(nSignal);
}


constexpr std::string_view kPrefix = "korvalent-";
// The lock on the directory, held for as long as this process runs.
int g_nDirLockFd = -1;

// What the program puts in its private directory besides its own temporary files: the
// hand-off file and what Qt keeps there (its settings file and that file's lock).
constexpr const char* kProgramFiles[] = {"Temp.tmp", "QtProject.conf", "QtProject.conf.lock"};

bool IsProgramFile(std::string_view name)
{
    for (const char* pszName : kProgramFiles) {
        if (name == pszName)
            return true;
    }
    return AfxIsMadeTempName(name);
}

// Empties the directory open at nDirFd of what the program puts in such a directory (regular
// files, not followed if links), and leaves anything else where it is.
void RemoveProgramFilesAt(int nDirFd)
{
    std::vector<std::string> names;
    const int nListFd = ::dup(nDirFd);
    if (DIR* pDir = nListFd >= 0 ? ::fdopendir(nListFd) : nullptr) {
        ::rewinddir(pDir);  // the duplicate shares the folder's position with its original
        while (const dirent* pEntry = ::readdir(pDir)) {
            if (IsProgramFile(pEntry->d_name))
                names.emplace_back(pEntry->d_name);
        }
        ::closedir(pDir);
    } else if (nListFd >= 0) {
        ::close(nListFd);
    }
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(nDirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            (void)::unlinkat(nDirFd, name.c_str(), 0);
    }
}

// Removes from the base folder the private directories that processes of this user on this
// host left when they were killed: a directory of exactly the name TryMake gives, of this
// user, not a link, that no process holds locked. It is emptied only of what the program
// puts there and removed; one that holds anything else stays, with what it holds.
void RemoveStaleDirs(const std::string& strBase)
{
    const int nBaseFd = ::open(strBase.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nBaseFd < 0)
        return;
    std::vector<std::string> stale;
    const int nListFd = ::dup(nBaseFd);
    if (DIR* pDir = nListFd >= 0 ? ::fdopendir(nListFd) : nullptr) {
        while (const dirent* pEntry = ::readdir(pDir)) {
            if (AfxIsMadeName(pEntry->d_name))
                stale.emplace_back(pEntry->d_name);
        }
        ::closedir(pDir);
    } else if (nListFd >= 0) {
        ::close(nListFd);
    }
    for (const std::string& name : stale) {
        const int nDirFd = ::openat(nBaseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (nDirFd < 0)
            continue;
        struct stat st {};
        // A process that runs holds its directory, whatever PID namespace it is in.
        const bool bLeft = ::fstat(nDirFd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                           ::flock(nDirFd, LOCK_EX | LOCK_NB) == 0;
        if (bLeft) {
            RemoveProgramFilesAt(nDirFd);
            // By name: a link put in its place since is no directory, and stays; a directory
            // that still holds something is not removed.
            (void)::unlinkat(nBaseFd, name.c_str(), AT_REMOVEDIR);
        }
        ::close(nDirFd);
    }
    ::close(nBaseFd);
}

// The directory must have a Windows-1251 form, since program paths are held in it. Its name
// tells the host and the process that made it, and the process holds it locked, so that a
// later run can remove it should this process be killed.
//
// Between mkdtemp and the lock, another process starting at the same moment may take the new
// directory for a killed one's, lock it first and remove it. So the directory counts as made
// only once this process holds its lock and it is still the one at its name; otherwise it is
// made again under a new name.
bool TryMake(const char* pszBase)
{
    if (!pszBase || !*pszBase)
        return false;
    for (int nTry = 0; nTry < 16; ++nTry) {
        std::string templ = std::string(pszBase) + "/" + AfxMadeNameTag() + "XXXXXX";
        if (!::mkdtemp(templ.data()))
            return false;
        std::optional<CString> dir = codepage::FromUtf8(templ);
        if (!dir) {
            ::rmdir(templ.c_str());
            return false;
        }
        const int nFd = ::open(templ.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat held {};
        struct stat named {};
        const bool bOurs = nFd >= 0 && ::flock(nFd, LOCK_EX | LOCK_NB) == 0 && ::fstat(nFd, &held) == 0 &&
                           held.st_nlink > 0 && ::lstat(templ.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
                           named.st_ino == held.st_ino;
        if (!bOurs) {
            // Removed or held by the other process, which removes it.
            if (nFd >= 0)
                ::close(nFd);
            continue;
        }
        g_nDirLockFd = nFd;
        g_strDir = *dir;
        CopyPath(g_cleanupDir, templ);
        CopyPath(g_cleanupHandOff, templ + "/Temp.tmp");
        RemoveStaleDirs(pszBase);
        return true;
    }
    return false;
}

// Lets go of the directory's lock (the directory is gone, or it is a parent's).
void CloseDirLock()
{
    if (g_nDirLockFd >= 0)
        ::close(g_nDirLockFd);
    g_nDirLockFd = -1;
}

void RemoveAtExit()
{
    AfxRemovePrivateDir();
}

}  // namespace

const std::string& AfxHostNamePart()
{
    static const std::string host = [] {
        char buffer[HOST_NAME_MAX + 1] = {};
        if (::gethostname(buffer, sizeof buffer - 1) != 0 || !buffer[0])
            return std::string("localhost");
        std::string out;
        for (const char* p = buffer; *p; ++p) {
            const char c = *p;
            const bool bKept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                               c == '.';
            out += bKept ? c : '_';
        }
        return out;
    }();
    return host;
}

std::string AfxMadeNameTag()
{
    return std::string(kPrefix) + AfxHostNamePart() + "-" + std::to_string(::getpid()) + "-";
}

bool AfxIsMadeName(std::string_view text)
{
    const std::string& host = AfxHostNamePart();
    if (!text.starts_with(kPrefix))
        return false;
    text.remove_prefix(kPrefix.size());
    if (!text.starts_with(host) || text.size() <= host.size() || text[host.size()] != '-')
        return false;
    text.remove_prefix(host.size() + 1);
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos || text.size() - dash - 1 != 6)
        return false;
    for (const char c : text.substr(dash + 1)) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    const std::string_view digits = text.substr(0, dash);
    return !digits.empty() && digits.size() <= 10 && digits[0] != '0' &&
           digits.find_first_not_of("0123456789") == std::string_view::npos;
}

bool AfxIsMadeTempName(std::string_view name)
{
    if (name.size() < 2 || name[0] != '.' || !name.ends_with(".tmp"))
        return false;
    const std::size_t tag = name.rfind(std::string(".") + std::string(kPrefix));
    return tag != std::string_view::npos && tag >= 2 && AfxIsMadeName(name.substr(tag + 1, name.size() - tag - 5));
}

const CString& AfxGetPrivateDir()
{
    if (g_bTried && g_nMaker != ::getpid()) {
        CloseDirLock();
        g_bTried = false;
        g_strDir.Empty();
        g_cleanupDir[0] = '\0';
        g_cleanupHandOff[0] = '\0';
    }
    if (!g_bTried) {
        g_bTried = true;
        g_nMaker = ::getpid();
        // mkdtemp makes the directory with mode 0700.
        if (TryMake(std::getenv("XDG_RUNTIME_DIR")) || TryMake(std::getenv("TMPDIR")) || TryMake("/tmp"))
            std::atexit(RemoveAtExit);
    }
    return g_strDir;
}

CString AfxPrivateFilePath(const char* pszName)
{
    const CString& dir = AfxGetPrivateDir();
    return dir.IsEmpty() ? CString() : dir + "/" + pszName;
}

void AfxRemovePrivateDir()
{
    if (g_strDir.IsEmpty() || g_nMaker != ::getpid())
        return;
    const std::string native = AfxNativePath(g_strDir);
    // Depth first, without following links: files and folders go before their folder.
    g_cleanupDir[0] = '\0';
    g_cleanupHandOff[0] = '\0';
    ::nftw(native.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
           FTW_DEPTH | FTW_PHYS);
    CloseDirLock();
    g_strDir.Empty();
}

void AfxForgetPrivateDir()
{
    CloseDirLock();  // the parent's lock stays with the parent
    g_strDir.Empty();
    g_bTried = false;
    g_cleanupDir[0] = '\0';
    g_cleanupHandOff[0] = '\0';
}

void AfxInitProcess()
{
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int nSignal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(nSignal, RemoveOnSignal);
}

// The signals whose default action ends the process, less those that report a fault of the
// process itself (a crash must not wait).
sigset_t ExitSignals()
{
    sigset_t set;
    sigfillset(&set);
    for (const int nSignal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGCHLD, SIGCONT, SIGSTOP,
                              SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH})
        sigdelset(&set, nSignal);
    return set;
}

void AfxHoldExitSignals()
{
    // The mask holds every such signal in this thread; the handler's note holds the ones the
    // program handles in every thread (the window's other threads do not block them).
    if (g_nHold.fetch_add(1) == 0) {
        const sigset_t set = ExitSignals();
        pthread_sigmask(SIG_BLOCK, &set, &g_savedMask);
    }
}

void AfxReleaseExitSignals()
{
    if (g_nHold.fetch_sub(1) != 1)
        return;
    if (const int nSignal = g_nHeldSignal.exchange(0))
        std::raise(nSignal);
    pthread_sigmask(SIG_SETMASK, &g_savedMask, nullptr);  // a blocked signal is delivered here
}

void AfxRegisterCleanupFile(const CString& strPath)
{
    for (char* pFile : g_cleanupFiles) {
        if (!pFile[0]) {
            CopyPath(pFile, AfxNativePath(strPath));
            return;
        }
    }
}

void AfxUnregisterCleanupFile(const CString& strPath)
{
    const std::string native = AfxNativePath(strPath);
    for (char* pFile : g_cleanupFiles) {
        if (native == pFile) {
            pFile[0] = '\0';
            return;
        }
    }
}
