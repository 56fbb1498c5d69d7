// SPDX-License-Identifier: MIT
#pragma once
// The buffer of every archive and copy over a contents page, reading or writing: large
// enough that a page of many thousand entries takes few system calls.

namespace platform {

inline constexpr int kPageBuffer = 64 * 1024;

}  // namespace platform
