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

// The process number in a name that TryMake gives on this host, "korvalent-HOST-PID-XXXXXX"
// (XXXXXX six letters or digits, as mkdtemp makes them); nothing for any other name.
std::optional<pid_t> MakerOf(std::string_view name)
{
    const std::string& host = AfxHostNamePart();
    if (!name.starts_with(kPrefix) || name.size() < kPrefix.size() + host.size() + 1 + 1 + 1 + 6)
        return std::nullopt;
    name.remove_prefix(kPrefix.size());
    if (!name.starts_with(host) || name[host.size()] != '-')
        return std::nullopt;
    name.remove_prefix(host.size() + 1);
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || name.size() - dash - 1 != 6)
        return std::nullopt;
    for (const char c : name.substr(dash + 1)) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return std::nullopt;
    }
    const std::string_view digits = name.substr(0, dash);
    if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    pid_t pid = 0;
    for (const char c : digits)
        pid = pid * 10 + (c - '0');
    return pid;
}

// Removes from the base folder the private directories that processes of this user on this
// host left when they were killed: a directory of the name TryMake gives, owned by this user,
// whose process no longer runs. Links are not followed, and what is not such a directory
// stays: a link, a file, a directory of another user, another host or another name, one of a
// process that runs (or that this user may not signal).
void RemoveStaleDirs(const std::string& strBase)
{
    const int nBaseFd = ::open(strBase.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nBaseFd < 0)
        return;
    std::vector<std::string> stale;
    const int nListFd = ::dup(nBaseFd);
    if (DIR* pDir = nListFd >= 0 ? ::fdopendir(nListFd) : nullptr) {
        while (const dirent* pEntry = ::readdir(pDir)) {
            const std::optional<pid_t> pid = MakerOf(pEntry->d_name);
            // A directory of this process's number may be one it still uses.
            if (pid && *pid != ::getpid() && ::kill(*pid, 0) != 0 && errno == ESRCH)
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
        const bool bOurs = ::fstat(nDirFd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
        if (bOurs)
            RemoveContentsAt(nDirFd, 0);
        ::close(nDirFd);
        // By name: a link put in its place since is no directory, and stays.
        if (bOurs)
            (void)::unlinkat(nBaseFd, name.c_str(), AT_REMOVEDIR);
    }
    ::close(nBaseFd);
}

// The directory must have a Windows-1251 form, since program paths are held in it. Its name
// tells the host and the process that made it, so that a later run can remove it should this
// process be killed.
bool TryMake(const char* pszBase)
{
    if (!pszBase || !*pszBase)
        return false;
    std::string templ = std::string(pszBase) + "/" + std::string(kPrefix) + AfxHostNamePart() + "-" +
                        std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(templ.data()))
        return false;
    if (std::optional<CString> dir = codepage::FromUtf8(templ)) {
        g_strDir = *dir;
        CopyPath(g_cleanupDir, templ);
        CopyPath(g_cleanupHandOff, templ + "/Temp.tmp");
        RemoveStaleDirs(pszBase);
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
