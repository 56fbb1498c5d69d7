#include "CString.h"

#include <gtest/gtest.h>

#include "CodePage.h"

TEST(CStringTest, FindFromStart)
{
    const CString s("abcabc");
    EXPECT_EQ(s.Find('b'), 1);
    EXPECT_EQ(s.Find('b', 2), 4);
    EXPECT_EQ(s.Find('b', 6), -1);
    EXPECT_EQ(s.Find("", 6), 6);
    EXPECT_EQ(s.Find("", 7), -1);
    EXPECT_EQ(CString("Оглавление"_w1251).GetLength(), 10);
}
