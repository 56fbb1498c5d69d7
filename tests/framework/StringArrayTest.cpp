// SPDX-License-Identifier: MIT
#include "framework/StringArray.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/PrintTo.h"

// Elements are longer than a short-string buffer, so that a leak checker sees every element
// that is not destroyed.
namespace {

// Checks the string arrays that AllocStringArray makes, GrowStringArrayByOne extends and
// FreeStringArray releases, with the count read back from the pointer alone. Element gives each
// index its own text, so a lost, moved or repeated element shows up in a comparison. After a grow,
// only the pointer it returned is used and freed.
CString Element(int i)
{
    return CString(std::string("element number ") + std::to_string(i) + " of the array, long enough to allocate");
}

TEST(StringArrayTest, AllocMakesEmptyElementsAndStoresTheCount)
{
    CString* p = AllocStringArray(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetStringArrayCount(p), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(p[i].IsEmpty()) << "element " << i;
    for (int i = 0; i < 3; ++i)
        p[i] = Element(i);
    FreeStringArray(p);

    CString* none = AllocStringArray(0);
    EXPECT_NE(none, nullptr) << "an array of no elements is still an array";
    EXPECT_EQ(GetStringArrayCount(none), 0);
    FreeStringArray(none);

    CString* roomy = AllocStringArray(2, 10);
    EXPECT_EQ(GetStringArrayCount(roomy), 2) << "capacity is not count";
    FreeStringArray(roomy);

    // Null counts as an array of no elements, and it may be passed to the free.
    EXPECT_EQ(GetStringArrayCount(nullptr), 0);
    FreeStringArray(nullptr);
}

TEST(StringArrayTest, GrowFromNullGivesOneEmptyString)
{
    CString* p = GrowStringArrayByOne(nullptr, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetStringArrayCount(p), 1);
    EXPECT_TRUE(p[0].IsEmpty());
    FreeStringArray(p);
}

struct GrowCase {
    const char* name;
    int count;     // elements of the old array
    int capacity;  // room of the old array
    int grownFrom; // the count passed to the grow
};

TEST(StringArrayTest, GrowKeepsTheFirstElementsAndAddsAnEmptyOne)
{
    // With 5 elements grown from 2 the result has 3: elements 0 and 1 are kept, and the third is
    // empty although the old array had a text there.
    const GrowCase cases[] = {
        {"three strings, count 3", 3, 0, 3},
        {"three strings with room, count 3", 3, 8, 3},
        {"array of none, count 0", 0, 0, 0},
        {"count smaller than the array's", 5, 0, 2},
        {"count smaller than the array's, with room", 5, 10, 2},
        {"count 0 of a full array", 4, 4, 0},
    };
    for (const GrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        CString* old = AllocStringArray(c.count, c.capacity);
        for (int i = 0; i < c.count; ++i)
            old[i] = Element(i);

        CString* grown = GrowStringArrayByOne(old, c.grownFrom);  // old is no longer ours
        // Stops the test on a wrong count, since the reads below rely on grownFrom + 1 elements.
        ASSERT_EQ(GetStringArrayCount(grown), c.grownFrom + 1);
        for (int i = 0; i < c.grownFrom; ++i)
            EXPECT_EQ(grown[i], Element(i)) << "element " << i;
        EXPECT_TRUE(grown[c.grownFrom].IsEmpty());
        FreeStringArray(grown);
    }
}

TEST(StringArrayTest, GrowingOneLineAtATimeKeepsEveryLine)
{
    CString* p = nullptr;
    const int n = 1000;
    for (int i = 0; i < n; ++i) {
        // The first pass grows null with count 0. Each result replaces the pointer passed in,
        // which the grow has taken over.
        p = GrowStringArrayByOne(p, i);
        ASSERT_TRUE(p[i].IsEmpty()) << "new element " << i;
        p[i] = Element(i);
    }
    ASSERT_EQ(GetStringArrayCount(p), n);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(p[i], Element(i)) << "element " << i;
    FreeStringArray(p);
}

}  // namespace
