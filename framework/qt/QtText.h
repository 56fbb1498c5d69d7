// SPDX-License-Identifier: MIT
#pragma once
// Where the program's Windows-1251 text meets Qt's Unicode strings.

#include <QString>

#include "framework/CString.h"
#include "framework/CodePage.h"

namespace afx {

// Every byte has a code point, so nothing is lost.
inline QString ToQString(const CString& s)
{
    const std::string utf8 = codepage::ToUtf8(s);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Characters without a Windows-1251 form follow the policy; under Unmappable::Fail they
// become '?'.
CString FromQString(const QString& s, codepage::Unmappable policy = codepage::Unmappable::Fail);

}  // namespace afx
