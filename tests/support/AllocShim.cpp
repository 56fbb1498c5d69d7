// SPDX-License-Identifier: MIT
// A shared library that a test preloads (LD_PRELOAD) into a program to make one of its
// larger allocations fail, as a full memory would:
//     KORVALENT_ALLOC_FAIL=MIN:N   the N-th allocation of at least MIN bytes returns null
//     KORVALENT_ALLOC_MARK=FILE    is made when that allocation has been failed
// Only malloc is replaced (operator new and the containers come through it). Not for programs
// built with the sanitizers, which bring allocators of their own.

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

extern "C" void* __libc_malloc(std::size_t nSize);

namespace {

std::atomic<long> g_nCount{0};

// The number at the start of text, and where it ends; no allocation.
long ParseNumber(const char*& p)
{
    long n = 0;
    while (*p >= '0' && *p <= '9')
        n = n * 10 + (*p++ - '0');
    return n;
}

}  // namespace

extern "C" void* malloc(std::size_t nSize)
{
    const char* pszFail = std::getenv("KORVALENT_ALLOC_FAIL");
    if (pszFail) {
        const char* p = pszFail;
        const long nMin = ParseNumber(p);
        const long nWanted = *p == ':' ? ParseNumber(++p) : 0;
        if (static_cast<long>(nSize) >= nMin && ++g_nCount == nWanted) {
            if (const char* pszMark = std::getenv("KORVALENT_ALLOC_MARK")) {
                const int fd = ::open(pszMark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                if (fd >= 0)
                    ::close(fd);
            }
            errno = ENOMEM;
            return nullptr;
        }
    }
    return __libc_malloc(nSize);
}
