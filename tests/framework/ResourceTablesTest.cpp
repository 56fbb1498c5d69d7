// SPDX-License-Identifier: MIT
#include "framework/ResourceTables.h"

#include <gtest/gtest.h>

namespace {

// Installs a small string table and checks which part of a string AfxLoadStringField returns for a
// field number counted from 0.
constexpr StringResource kStrings[] = {
    {1, "Prompt\nTip"},
    {2, "Title\n\nDocument\n"},
    {3, "Alone"},
    {4, ""},
};
constexpr ResourceSet kResources{kStrings, {}, {}, {}, {}, {}};

struct FieldCase {
    const char* name;
    UINT nID;
    int nField;
    const char* field;
};

TEST(ResourceTablesTest, AStringSplitsIntoFieldsAtNewlines)
{
    // String 2 has fields 0 to 3: Title, an empty one, Document, and an empty one after the last
    // newline.
    const FieldCase cases[] = {
        {"the first field", 1, 0, "Prompt"},
        {"the last field runs to the end", 1, 1, "Tip"},
        {"past the last field", 1, 2, ""},
        {"an empty field between two newlines", 2, 1, ""},
        {"a field after an empty one", 2, 2, "Document"},
        {"the empty field after a final newline", 2, 3, ""},
        {"a string without a newline is its own first field", 3, 0, "Alone"},
        {"and has no second field", 3, 1, ""},
        {"the empty string", 4, 0, ""},
        {"a number without a string", 99, 0, ""},
    };
    // The resource set is shared by the process, so the former one is put back; EXPECT_EQ does not
    // leave the test before that.
    const ResourceSet* pPrevious = AfxGetResources();
    AfxSetResources(&kResources);
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AfxLoadStringField(c.nID, c.nField).view(), c.field);
    }
    AfxSetResources(pPrevious);
}

}  // namespace
