#include "framework/PrivateDir.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
        ::rmdir(g_cleanupDir);  // only when nothing else is left in it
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
