// SPDX-License-Identifier: MIT
#pragma once
// How the list of one scan of a folder becomes the list of the next, as edits of the rows: so
// that a list of many names that changed in a few follows the folder by those few, instead of
// being filled again.

#include <cstddef>
#include <span>
#include <vector>

#include "framework/CString.h"

namespace issue {

struct NameListEdits {
    // Rows of the old list whose names the new one lacks, from the last to the first, so that
    // each can be removed by its row as it stands.
    std::vector<std::size_t> removed;
    // Then rows of the new list whose names the old one lacked, from the first to the last:
    // each name is inserted at its row, before the name that stands there.
    std::vector<std::size_t> inserted;

    [[nodiscard]] bool IsEmpty() const { return removed.empty() && inserted.empty(); }
};

// The edits from before to after. Both are lists of one folder's scan: each name once, in the
// scan's order, so the names they share stand in the same order in both, and after the
// removals only the insertions are left to make.
[[nodiscard]] NameListEdits DiffNameLists(std::span<const CString> before, std::span<const CString> after);

}  // namespace issue
