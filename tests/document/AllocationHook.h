// SPDX-License-Identifier: MIT
#pragma once
// The test program's own operator new: it counts the blocks in use and can make one chosen
// allocation fail, so that tests can see what is freed and what a failure leaves.

namespace allochook {

// Makes the nth allocation from now on (1: the next one) raise std::bad_alloc, once; 0
// disarms.
void FailAllocation(long nth);

// Blocks allocated through operator new and not yet freed.
long BlocksInUse();

}  // namespace allochook
