// SPDX-License-Identifier: MIT
// The code page converter: any Windows-1251 bytes, turned into UTF-8 and back, are the same
// bytes, with either policy for what has no Windows-1251 form.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "framework/CodePage.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string_view bytes(reinterpret_cast<const char*>(pData), nSize);
    const std::string utf8 = codepage::ToUtf8(bytes);
    const std::optional<CString> back = codepage::FromUtf8(utf8);
    FUZZ_CHECK(back.has_value() && back->view() == bytes);
    const std::optional<CString> referenced = codepage::FromUtf8(utf8, codepage::Unmappable::NumericReference);
    FUZZ_CHECK(referenced.has_value() && referenced->view() == bytes);
    // The same bytes read as UTF-8: what converts, converts back to itself.
    if (const std::optional<CString> w1251 = codepage::FromUtf8(bytes)) {
        const std::optional<CString> again = codepage::FromUtf8(codepage::ToUtf8(*w1251));
        FUZZ_CHECK(again.has_value() && *again == *w1251);
    }
    return 0;
}
