#include "PrivateDir.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>

#include "CFile.h"
#include "CodePage.h"

namespace {

CString g_strDir;
bool g_bTried = false;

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
    ::nftw(native.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
           FTW_DEPTH | FTW_PHYS);
    g_strDir.Empty();
}

void AfxInitProcess()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
