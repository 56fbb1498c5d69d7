#include "framework/PrivateDir.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <pthread.h>
#include <string>
#include <unistd.h>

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

// The directory must have a Windows-1251 form, since program paths are held in it.
bool TryMake(const char* pszBase)
{
    if (!pszBase || !*pszBase)
        return false;
    std::string templ = std::string(pszBase) + "/korvalent-XXXXXX";
    if (!::mkdtemp(templ.data()))
        return false;
    if (std::optional<CString> dir = codepage::FromUtf8(templ)) {
        g_strDir = *dir;
        CopyPath(g_cleanupDir, templ);
        CopyPath(g_cleanupHandOff, templ + "/Temp.tmp");
        return true;
    }
    ::rmdir(templ.c_str());
    return false;
}

void RemoveAtExit()
{
    AfxRemovePrivateDir();
}

}  // namespace

const CString& AfxGetPrivateDir()
{
    if (g_bTried && g_nMaker != ::getpid()) {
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
    g_strDir.Empty();
}

void AfxForgetPrivateDir()
{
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
