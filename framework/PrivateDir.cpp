#include "framework/PrivateDir.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>

#include "framework/CFile.h"
#include "framework/CodePage.h"

namespace {

CString g_strDir;
bool g_bTried = false;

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

extern "C" void RemoveOnSignal(int nSignal)
{
    for (char* pFile : g_cleanupFiles) {
        if (pFile[0])
            ::unlink(pFile);
    }
    if (g_cleanupHandOff[0])
        ::unlink(g_cleanupHandOff);
    if (g_cleanupDir[0])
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
    if (!g_bTried) {
        g_bTried = true;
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
    if (g_strDir.IsEmpty())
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
