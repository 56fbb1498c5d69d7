// SPDX-License-Identifier: MIT
#include "framework/StringArray.h"

#include <cassert>
#include <limits>
#include <new>
#include <utility>

namespace {

// The header stands in front of the elements; the pointer handed out points past it.
struct alignas(CString) Header {
    // Covers constructed elements only, because FreeStringArray runs exactly this many
    // destructors.
    int count;
    int capacity;
};

// The pointer must be non-null and the one AllocStringArray handed out, not one into its middle,
// since this steps back exactly one Header. The alignas on Header keeps the elements behind it
// aligned.
Header* HeaderOf(const CString* pArray)
{
    return reinterpret_cast<Header*>(const_cast<CString*>(pArray)) - 1;
}

CString* ElementsOf(Header* pHeader)
{
    return reinterpret_cast<CString*>(pHeader + 1);
}

Header* AllocBlock(int nCapacity)
{
    const std::size_t bytes = sizeof(Header) + sizeof(CString) * static_cast<std::size_t>(nCapacity);
    auto* pHeader = static_cast<Header*>(::operator new(bytes));
    pHeader->count = 0;
    pHeader->capacity = nCapacity;
    return pHeader;
}

}  // namespace

CString* AllocStringArray(int nCount, int nCapacity)
{
    assert(nCount >= 0);
    if (nCapacity < nCount)
        nCapacity = nCount;
    Header* pHeader = AllocBlock(nCapacity);
    CString* pElements = ElementsOf(pHeader);
    for (int i = 0; i < nCount; ++i) {
        new (pElements + i) CString();
        // Raised after each construction, so the count never includes an element that is not built
        // yet.
        pHeader->count = i + 1;
    }
    return pElements;
}

void FreeStringArray(CString* pArray)
{
    if (!pArray)
        return;
    Header* pHeader = HeaderOf(pArray);
    for (int i = pHeader->count; i-- > 0;)
        pArray[i].~CString();
    ::operator delete(pHeader);
}

int GetStringArrayCount(const CString* pArray)
{
    return pArray ? HeaderOf(pArray)->count : 0;
}

CString* GrowStringArrayByOne(CString* pOld, int nCount)
{
    assert(nCount >= 0);
    assert(pOld != nullptr || nCount == 0);
    assert(nCount <= GetStringArrayCount(pOld));

    if (pOld) {
        Header* pHeader = HeaderOf(pOld);
        // With nCount below the stored count the block is not reused: the copy below keeps the
        // first nCount elements and drops the rest.
        if (nCount == pHeader->count && pHeader->count < pHeader->capacity) {
            new (pOld + pHeader->count) CString();
            ++pHeader->count;
            return pOld;
        }
    }

    // Doubling, without passing what an int counts.
    constexpr int kMaxCount = std::numeric_limits<int>::max() / 2;
    if (nCount >= std::numeric_limits<int>::max() - 1)
        throw std::bad_alloc();
    // Counts 0 to 3 give room for 4, 4 gives 8, 8 gives 16; from half the int range on, the block
    // grows by one.
    const int capacity = nCount < 4 ? 4 : (nCount < kMaxCount ? nCount * 2 : nCount + 1);
    // Asked for with count 0 so that the slots stay raw memory, ready for the placement news
    // below.
    CString* pNew = AllocStringArray(0, capacity);
    Header* pNewHeader = HeaderOf(pNew);
    for (int i = 0; i < nCount; ++i) {
        new (pNew + i) CString(std::move(pOld[i]));
        pNewHeader->count = i + 1;
    }
    new (pNew + nCount) CString();
    pNewHeader->count = nCount + 1;
    // Moved-from strings still need their destructors, which run here; a null pOld is ignored.
    FreeStringArray(pOld);
    return pNew;
}
