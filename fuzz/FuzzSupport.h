// SPDX-License-Identifier: MIT
#pragma once
// What the fuzz targets share: files in the private directory, and a check that stops the
// run with the input that broke a property.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "framework/CString.h"

// Stops the run (libFuzzer keeps the input) when a property does not hold.
#define FUZZ_CHECK(condition)                                                                \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, \
                         #condition);                                                        \
            std::abort();                                                                    \
        }                                                                                    \
    } while (false)

namespace fuzz {

// A folder of the private directory, made empty (program path; ASCII).
CString FreshFolder(const char* pszName);
// Writes bytes to the native path; aborts when it cannot.
void WriteFile(const std::string& strNative, std::string_view bytes);
// The file's bytes; empty when it does not exist.
std::string ReadFile(const std::string& strNative);
// The file's lines as the framework's archive reads them (program path).
std::vector<CString> ReadLines(const CString& strPath);

}  // namespace fuzz
