#include "framework/CodePage.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace codepage {

namespace {

bool IsCombiningMark(char32_t cp)
{
    return cp >= 0x0300 && cp <= 0x036F;
}

void AppendReference(std::string& out, char32_t cp)
{
    out += "&#";
    out += std::to_string(static_cast<unsigned long>(cp));
    out += ';';
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::optional<CString> FromUtf8(std::string_view utf8, Unmappable policy)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::optional<char32_t> cp = DecodeUtf8(utf8, pos);
        if (!cp)
            return std::nullopt;
        // A base letter with a combining mark after it: compose where that gives a letter
        // of the code page.
        if (pos < utf8.size() && !IsCombiningMark(*cp)) {
            std::size_t next = pos;
            const std::optional<char32_t> mark = DecodeUtf8(utf8, next);
            if (mark && IsCombiningMark(*mark)) {
                if (const char32_t composed = Compose(*cp, *mark)) {
                    cp = composed;
                    pos = next;
                }
            }
        }
        if (const std::optional<unsigned char> byte = FromUnicode(*cp)) {
            out += static_cast<char>(*byte);
        } else if (policy == Unmappable::NumericReference) {
            AppendReference(out, *cp);
        } else {
            return std::nullopt;
        }
    }
    return CString(std::move(out));
}

std::string Decompose(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() + 8);
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::optional<char32_t> cp = DecodeUtf8(utf8, pos);
        if (!cp)
            return std::string(utf8);
        const Composition* pFound = nullptr;
        for (const Composition& c : kCompositions) {
            if (c.composed == *cp)
                pFound = &c;
        }
        if (pFound) {
            AppendUtf8(out, pFound->base);
            AppendUtf8(out, pFound->mark);
        } else {
            AppendUtf8(out, *cp);
        }
    }
    return out;
}

namespace {

// The UTF-8 form of every byte, ASCII included, so that a run of mixed text takes no branch.
constexpr std::array<Utf8Code, 256> kUtf8 = [] {
    std::array<Utf8Code, 256> table{};
    for (std::size_t i = 0; i < 128; ++i)
        table[i] = {1, {static_cast<char>(i), 0, 0}};
    for (std::size_t i = 0; i < 128; ++i)
        table[128 + i] = kHighHalfUtf8[i];
    return table;
}();

}  // namespace

char* ToUtf8(std::string_view bytes, char* pOut)
{
    const char* p = bytes.data();
    const char* const pEnd = p + bytes.size();
    // Eight bytes at a time: copied as they are when none has its high bit set, else each
    // through the table (three bytes written always, the length advanced).
    while (pEnd - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if ((word & 0x8080808080808080ULL) == 0) {
            std::memcpy(pOut, p, 8);
            pOut += 8;
        } else {
            for (int i = 0; i < 8; ++i) {
                const Utf8Code& code = kUtf8[static_cast<unsigned char>(p[i])];
                std::memcpy(pOut, code.bytes, 3);
                pOut += code.length;
            }
        }
        p += 8;
    }
    for (; p != pEnd; ++p) {
        const Utf8Code& code = kUtf8[static_cast<unsigned char>(*p)];
        std::memcpy(pOut, code.bytes, 3);
        pOut += code.length;
    }
    return pOut;
}

std::string ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else
            AppendUtf8(out, ToUnicode(byte));
    }
    return out;
}

}  // namespace codepage
