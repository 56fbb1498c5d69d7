// SPDX-License-Identifier: MIT
// A shared library that a test preloads (LD_PRELOAD) into a program to see the order of its
// file system calls and to make them fail. It stands between the program and the C library
// for the calls that decide whether a page survives: write, pwrite, fsync, fdatasync,
// ftruncate, fallocate, rename, renameat, unlink, unlinkat and llistxattr. Only calls on
// paths under KORVALENT_SHIM_SCOPE (prefixes separated by ':') are looked at.
//
//   KORVALENT_SHIM_TRACE=FILE   appends "CALL PATH" (and " TO" for a rename) for each call
//   KORVALENT_SHIM_KILL_AT=N    the N-th call looked at is not made: the process is killed
//                               (SIGKILL) instead
//   KORVALENT_SHIM_FAULT=CALL:SUFFIX:N:WHAT
//                               the N-th call CALL on a path that ends with SUFFIX (every one
//                               for N 0) fails with WHAT (EIO, ENOSPC, ENOTSUP), or is not made
//                               and the process killed (kill), or is made and then the process
//                               killed (killafter)

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

namespace {

template <class F>
F Real(const char* pszName)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, pszName));
}

std::string PathOfFd(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

std::string PathAt(int dirfd, const char* pszName)
{
    if (!pszName)
        return {};
    if (pszName[0] == '/' || dirfd == AT_FDCWD)
        return pszName;
    return PathOfFd(dirfd) + "/" + pszName;
}

bool InScope(const std::string& path)
{
    const char* pszScope = std::getenv("KORVALENT_SHIM_SCOPE");
    if (!pszScope || path.empty())
        return false;
    std::string_view scope = pszScope;
    while (!scope.empty()) {
        const std::size_t colon = scope.find(':');
        const std::string_view prefix = scope.substr(0, colon);
        if (!prefix.empty() && std::string_view(path).starts_with(prefix))
            return true;
        if (colon == std::string_view::npos)
            break;
        scope.remove_prefix(colon + 1);
    }
    return false;
}

std::atomic<long> g_nCalls{0};
std::atomic<long> g_nFaultCalls{0};

void Trace(const char* pszCall, const std::string& path, const std::string& to)
{
    const char* pszTrace = std::getenv("KORVALENT_SHIM_TRACE");
    if (!pszTrace)
        return;
    static const auto realWrite = Real<ssize_t (*)(int, const void*, size_t)>("write");
    const int fd = ::open(pszTrace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    std::string line = std::string(pszCall) + " " + path + (to.empty() ? "" : " " + to) + "\n";
    (void)realWrite(fd, line.data(), line.size());
    ::close(fd);
}

int ErrnoNamed(std::string_view name)
{
    if (name == "EIO")
        return EIO;
    if (name == "ENOSPC")
        return ENOSPC;
    if (name == "ENOTSUP")
        return ENOTSUP;
    return 0;
}

// What to do with a call: 0 make it; -1 make it, then kill; an errno value: fail with it.
// A call that is not to be made at all kills the process here.
int Decide(const char* pszCall, const std::string& path, const std::string& to = {})
{
    if (!InScope(path) && !InScope(to))
        return 0;
    Trace(pszCall, path, to);
    const long nCall = ++g_nCalls;
    if (const char* pszKillAt = std::getenv("KORVALENT_SHIM_KILL_AT"); pszKillAt && std::atol(pszKillAt) == nCall)
        ::kill(::getpid(), SIGKILL);
    const char* pszFault = std::getenv("KORVALENT_SHIM_FAULT");
    if (!pszFault)
        return 0;
    const std::string_view fault = pszFault;
    const std::size_t a = fault.find(':');
    const std::size_t b = fault.find(':', a + 1);
    const std::size_t c = fault.find(':', b + 1);
    if (c == std::string_view::npos || fault.substr(0, a) != pszCall ||
        !std::string_view(path).ends_with(fault.substr(a + 1, b - a - 1)))
        return 0;
    const long nWanted = std::atol(std::string(fault.substr(b + 1, c - b - 1)).c_str());
    const long nFault = ++g_nFaultCalls;
    if (nWanted != 0 && nWanted != nFault)
        return 0;
    const std::string_view what = fault.substr(c + 1);
    if (what == "kill")
        ::kill(::getpid(), SIGKILL);
    if (what == "killafter")
        return -1;
    return ErrnoNamed(what);
}

template <class R>
R After(int decision, R result)
{
    if (decision == -1)
        ::kill(::getpid(), SIGKILL);
    return result;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* pBuffer, size_t nCount)
{
    static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    const int decision = fd > 2 ? Decide("write", PathOfFd(fd)) : 0;
    if (decision > 0) {
        errno = decision;
        return -1;
    }
    return After(decision, real(fd, pBuffer, nCount));
}

ssize_t pwrite(int fd, const void* pBuffer, size_t nCount, off_t offset)
{
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const int decision = Decide("write", PathOfFd(fd));
    if (decision > 0) {
        errno = decision;
        return -1;
    }
    return After(decision, real(fd, pBuffer, nCount, offset));
}

ssize_t pwrite64(int fd, const void* pBuffer, size_t nCount, off_t offset)
{
    return pwrite(fd, pBuffer, nCount, offset);
}

int fsync(int fd)
{
    static const auto real = Real<int (*)(int)>("fsync");
    const int decision = Decide("fsync", PathOfFd(fd));
    if (decision > 0) {
        errno = decision;
        return -1;
    }
    return After(decision, real(fd));
}

int fdatasync(int fd)
{
    static const auto real = Real<int (*)(int)>("fdatasync");
    const int decision = Decide("fsync", PathOfFd(fd));
    if (decision > 0) {
        errno = decision;
        return -1;
    }
    return After(decision, real(fd));
}

int ftruncate(int fd, off_t length)
{
    static const auto real = Real<int (*)(int, off_t)>("ftruncate");
    const int decision = Decide("ftruncate", PathOfFd(fd));
    if (decision > 0) {
        errno = decision;
        return -1;
    }
    return After(decision, real(fd, length));
}

int ftruncate64(int fd, off_t length)
{
    return ftruncate(fd, length);
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    static const auto real = Real<int (*)(int, int, off_t, off_t)>("fallocate");
    const int decision = Decide("fallocate", PathOfFd(fd));
    if (decision > 0) {
        errno = decision;
        return -1;
    }
    return After(decision, real(fd, mode, offset, length));
}

int fallocate64(int fd, int mode, off_t offset, off_t length)
{
    return fallocate(fd, mode, offset, length);
}

int rename(const char* pszFrom, const char* pszTo)
{
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    const int decision = Decide("rename", PathAt(AT_FDCWD, pszFrom), PathAt(AT_FDCWD, pszTo));
    if (decision > 0) {
        errno = decision;
        return -1;
    }
    return After(decision, real(pszFrom, pszTo));
}

int renameat(int fromDir, const char* pszFrom, int toDir, const char* pszTo)
{
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    const int decision = Decide("rename", PathAt(fromDir, pszFrom), PathAt(toDir, pszTo));
    if (decision > 0) {
        errno = decision;
        return -1;
    }
    return After(decision, real(fromDir, pszFrom, toDir, pszTo));
}

int unlink(const char* pszPath)
{
    static const auto real = Real<int (*)(const char*)>("unlink");
    const int decision = Decide("unlink", PathAt(AT_FDCWD, pszPath));
    if (decision > 0) {
        errno = decision;
        return -1;
    }
    return After(decision, real(pszPath));
}

int unlinkat(int dirfd, const char* pszPath, int flags)
{
    static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    const int decision = Decide("unlink", PathAt(dirfd, pszPath));
    if (decision > 0) {
        errno = decision;
        return -1;
    }
    return After(decision, real(dirfd, pszPath, flags));
}

ssize_t llistxattr(const char* pszPath, char* pList, size_t nSize)
{
    static const auto real = Real<ssize_t (*)(const char*, char*, size_t)>("llistxattr");
    const int decision = Decide("llistxattr", PathAt(AT_FDCWD, pszPath));
    if (decision > 0) {
        errno = decision;
        return -1;
    }
    return After(decision, real(pszPath, pList, nSize));
}

}  // extern "C"
