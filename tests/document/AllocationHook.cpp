// SPDX-License-Identifier: MIT
#include "tests/document/AllocationHook.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Replaces the global operator new and delete with one pair, Allocate and Release, that share an
// atomic count of live blocks and an atomic countdown to one forced failure.
std::atomic<long> g_inUse{0};
std::atomic<long> g_failIn{0};

void* Allocate(std::size_t size)
{
    // After FailAllocation(2) the first call takes the countdown from 2 to 1 and goes on; the
    // second finds 1, leaves 0 and throws.
    if (g_failIn.load() > 0 && g_failIn.fetch_sub(1) == 1)
        throw std::bad_alloc();
    // malloc(0) may return null, which would pass for a failure here, so one byte is asked for
    // instead.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    ++g_inUse;
    return p;
}

void Release(void* p) noexcept
{
    if (!p)
        return;
    --g_inUse;
    std::free(p);
}

}  // namespace

namespace allochook {

void FailAllocation(long nth)
{
    g_failIn = nth;
}

long BlocksInUse()
{
    return g_inUse.load();
}

}  // namespace allochook

void* operator new(std::size_t size)
{
    return Allocate(size);
}

void* operator new[](std::size_t size)
{
    return Allocate(size);
}

void operator delete(void* p) noexcept
{
    Release(p);
}

void operator delete[](void* p) noexcept
{
    Release(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    Release(p);
}
