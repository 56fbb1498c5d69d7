// SPDX-License-Identifier: MIT
#include "issue/NameListDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks DiffNameLists by playing its edits back: Applied makes them on a copy of the first list,
// and the result must equal the second. A table fixes the exact rows for small lists, and random
// lists check that no edit is wasted. Removed rows count in the old list and run from last to
// first; inserted rows count in the new list and run from first to last.
std::vector<CString> Names(std::initializer_list<const char*> names)
{
    return std::vector<CString>(names.begin(), names.end());
}

// The edits made on a copy of before, as the list makes them.
std::vector<CString> Applied(std::vector<CString> before, const std::vector<CString>& after,
                             const issue::NameListEdits& edits)
{
    // Working from the highest row down keeps the lower numbers valid: {3, 2, 0} on a, b, c, d
    // leaves b. Removing row 0 first would shift the others.
    for (const std::size_t row : edits.removed)
        before.erase(before.begin() + static_cast<std::ptrdiff_t>(row));
    // A row is both the name's index in after and its place in the result. With b left and rows
    // {0, 2}, a goes to 0 and c to 2, which exists only once a is in.
    for (const std::size_t row : edits.inserted)
        before.insert(before.begin() + static_cast<std::ptrdiff_t>(row), after[row]);
    return before;
}

TEST(NameListDiffTest, EditsTurnOneScanIntoTheNext)
{
    struct DiffCase {
        const char* name;
        std::vector<CString> before;
        std::vector<CString> after;
        std::vector<std::size_t> removed;
        std::vector<std::size_t> inserted;
    };
    // A rename is a removal and an insertion: b.htm leaves row 1, then d.htm enters at row 2.
    // Names are compared with case, so a.htm to A.htm is such a pair too.
    const DiffCase cases[] = {
        {"the same names", Names({"a.htm", "b.htm"}), Names({"a.htm", "b.htm"}), {}, {}},
        {"both empty", {}, {}, {}, {}},
        {"a name added in the middle", Names({"a.htm", "c.htm"}), Names({"a.htm", "b.htm", "c.htm"}), {}, {1}},
        {"names added at both ends", Names({"b.htm"}), Names({"a.htm", "b.htm", "c.htm"}), {}, {0, 2}},
        {"names removed, the last first", Names({"a.htm", "b.htm", "c.htm", "d.htm"}), Names({"b.htm"}), {3, 2, 0},
         {}},
        {"a name renamed", Names({"a.htm", "b.htm", "c.htm"}), Names({"a.htm", "c.htm", "d.htm"}), {1}, {2}},
        {"every name replaced", Names({"a.htm", "b.htm"}), Names({"c.htm"}), {1, 0}, {0}},
        {"into an empty list", {}, Names({"a.htm", "b.htm"}), {}, {0, 1}},
        {"names differing in case only", Names({"a.htm"}), Names({"A.htm"}), {0}, {0}},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        const issue::NameListEdits edits = issue::DiffNameLists(c.before, c.after);
        EXPECT_EQ(edits.removed, c.removed);
        EXPECT_EQ(edits.inserted, c.inserted);
        EXPECT_EQ(edits.IsEmpty(), c.removed.empty() && c.inserted.empty());
        EXPECT_EQ(Applied(c.before, c.after, edits), c.after);
    }
}

// Random folders before and after: the edits always make the new list, and touch only the
// names that changed.
TEST(NameListDiffTest, TheEditsOfRandomChangesMakeTheNewList)
{
    // A fixed seed gives the same folders on every run, so a failing round can be repeated.
    std::mt19937 random(22);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> all;
        for (int i = 0; i < 40; ++i)
            all.push_back("n" + std::to_string(100 + i) + ".htm");
        std::vector<CString> before;
        std::vector<CString> after;
        std::size_t nChanged = 0;
        for (const std::string& name : all) {
            // 0 puts the name only in after, 1 only in before, 2 and 3 in both. Both lists keep
            // the order of all, so no name ever moves.
            const unsigned r = random() % 4;
            if (r != 0)
                before.emplace_back(name.c_str());
            if (r != 1)
                after.emplace_back(name.c_str());
            nChanged += r < 2 ? 1 : 0;
        }
        const issue::NameListEdits edits = issue::DiffNameLists(before, after);
        EXPECT_EQ(Applied(before, after, edits), after);
        // Removing everything and inserting it again would also make the new list; the count rules
        // that out, with one edit for each changed name.
        EXPECT_EQ(edits.removed.size() + edits.inserted.size(), nChanged);
    }
}

}  // namespace
