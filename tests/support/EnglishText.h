// SPDX-License-Identifier: MIT
#pragma once
// A program message in English, the batch tool's language, for comparisons in tests.

#include <string>

#include "framework/Messages.h"

inline CString English(const AfxMessage& message)
{
    return AfxFormatMessage(message, AfxLanguage::English);
}

inline std::string EnglishStr(const AfxMessage& message)
{
    return English(message).str();
}
