// SPDX-License-Identifier: MIT
#pragma once
// The string array: a heap block of CString elements with its element count stored in the
// block itself, so that a bare CString* is enough to free it. Whoever holds the pointer owns
// the array. Elements are constructed empty.
//
// The block may have room for more elements than it holds (its capacity); growing by one
// then reuses the block. That keeps appending one line at a time linear in the number of
// lines, while every caller still sees an array of exactly GetStringArrayCount elements.

#include "framework/CString.h"

// A new array of nCount empty strings, with room for at least nCapacity. Never null, also
// for nCount 0.
[[nodiscard]] CString* AllocStringArray(int nCount, int nCapacity = 0);

// Destroys every element, then the block. A null pointer is ignored.
void FreeStringArray(CString* pArray);

// The element count stored with the array; 0 for a null pointer.
[[nodiscard]] int GetStringArrayCount(const CString* pArray);

// Returns an array one element longer whose first nCount elements are those of pOld, in
// order, and whose last element is empty. Ownership of pOld passes in and that of the result
// passes out: pOld is either reused (when nCount is its whole count and the block has room)
// or freed. pOld may be null only with nCount 0. Precondition: nCount <= the count of pOld.
[[nodiscard]] CString* GrowStringArrayByOne(CString* pOld, int nCount);
