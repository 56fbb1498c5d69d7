// SPDX-License-Identifier: MIT
#include "issue/NameListDiff.h"

#include <string_view>
#include <unordered_set>

namespace issue {

// Looks up each name of one list in a hash set of the other's, so the time grows with the lists'
// summed lengths, not their product.
NameListEdits DiffNameLists(std::span<const CString> before, std::span<const CString> after)
{
    std::unordered_set<std::string_view> inAfter;
    inAfter.reserve(after.size());
    for (const CString& name : after)
        inAfter.insert(name.view());
    std::unordered_set<std::string_view> inBefore;
    inBefore.reserve(before.size());
    for (const CString& name : before)
        inBefore.insert(name.view());

    NameListEdits edits;
    // i stays one above the row, since an unsigned index counting down cannot pass below zero.
    for (std::size_t i = before.size(); i > 0; --i) {
        if (!inAfter.contains(before[i - 1].view()))
            edits.removed.push_back(i - 1);
    }
    // From A B C to A C D, removed is {1} and inserted {2}: D goes in at the end.
    for (std::size_t j = 0; j < after.size(); ++j) {
        if (!inBefore.contains(after[j].view()))
            edits.inserted.push_back(j);
    }
    return edits;
}

}  // namespace issue
