// SPDX-License-Identifier: MIT
#include "framework/qt/QtText.h"

#include <QList>

namespace afx {

CString FromQString(const QString& s, codepage::Unmappable policy)
{
    const QByteArray utf8 = s.toUtf8();
    if (std::optional<CString> bytes = codepage::FromUtf8(std::string_view(utf8.constData(), utf8.size()), policy))
        return *bytes;
    // Only unmappable characters fail here (Qt gives valid UTF-8): replace them one by one.
    CString out;
    for (const char32_t cp : s.toUcs4()) {
        const std::optional<unsigned char> byte = codepage::FromUnicode(cp);
        out += byte ? static_cast<char>(*byte) : '?';
    }
    return out;
}

}  // namespace afx
