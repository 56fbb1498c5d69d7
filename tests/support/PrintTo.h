// SPDX-License-Identifier: MIT
#pragma once
// gtest prints a CString as its bytes, escaped, instead of as an object dump.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "framework/CString.h"

inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << ::testing::PrintToString(std::string(s.view()));
}
