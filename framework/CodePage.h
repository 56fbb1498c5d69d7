// SPDX-License-Identifier: MIT
#pragma once
// The one converter between the program's 8-bit text (Windows-1251) and Unicode, with the
// windows-1251 table of the WHATWG Encoding Standard: every byte maps to a code point, so
// showing and copying text loses nothing. Text is converted only where it meets the window
// system or the file system (Linux names and paths are UTF-8).
//
// "..."_w1251 turns a UTF-8 literal of the source into its Windows-1251 bytes at compile
// time; a character without a Windows-1251 form does not compile.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "framework/CString.h"

namespace codepage {

// Code points of the bytes 0x80 to 0xFF; 0x00 to 0x7F map to themselves.
inline constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

[[nodiscard]] constexpr char32_t ToUnicode(unsigned char byte)
{
    return byte < 0x80 ? char32_t(byte) : char32_t(kHighHalf[byte - 0x80]);
}

// The byte of a code point, or nothing when it has no Windows-1251 form.
[[nodiscard]] constexpr std::optional<unsigned char> FromUnicode(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<unsigned char>(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<unsigned char>(0xC0 + (cp - 0x0410));
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
        if (kHighHalf[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

// The letters of Windows-1251 that Unicode can also write as a letter and a combining mark.
struct Composition {
    char32_t base, mark, composed;
};
inline constexpr Composition kCompositions[] = {
    {0x0418, 0x0306, 0x0419}, {0x0438, 0x0306, 0x0439},  // Й й
    {0x0415, 0x0308, 0x0401}, {0x0435, 0x0308, 0x0451},  // Ё ё
    {0x0406, 0x0308, 0x0407}, {0x0456, 0x0308, 0x0457},  // Ї ї
    {0x0423, 0x0306, 0x040E}, {0x0443, 0x0306, 0x045E},  // Ў ў
    {0x0413, 0x0301, 0x0403}, {0x0433, 0x0301, 0x0453},  // Ѓ ѓ
    {0x041A, 0x0301, 0x040C}, {0x043A, 0x0301, 0x045C},  // Ќ ќ
};

// The precomposed letter of a letter and a combining mark, where it has a Windows-1251 form
// (й, ё, ї, ў, ѓ, ќ and their capitals), or 0. Names written in decomposed form keep them so.
[[nodiscard]] constexpr char32_t Compose(char32_t base, char32_t mark)
{
    for (const Composition& c : kCompositions) {
        if (c.base == base && c.mark == mark)
            return c.composed;
    }
    return 0;
}

// The upper-case form of a code point that has a Windows-1251 form (the ASCII and Cyrillic
// letters, ґ, and the micro sign, whose capital is the Greek capital mu); any other code
// point of the first plane is its own. Past the first plane, where no code point has a
// Windows-1251 form, every one gives U+FFFD: one unit that stands for such a character.
[[nodiscard]] constexpr char16_t UpperCase(char32_t cp)
{
    if (cp >= U'a' && cp <= U'z')
        return static_cast<char16_t>(cp - 0x20);
    if (cp >= 0x0430 && cp <= 0x044F)  // а..я
        return static_cast<char16_t>(cp - 0x20);
    if (cp >= 0x0450 && cp <= 0x045F)  // ѐ..џ: ё ђ ѓ є ѕ і ї ј љ њ ћ ќ ў џ
        return static_cast<char16_t>(cp - 0x50);
    if (cp == 0x0491)  // ґ
        return 0x0490;
    if (cp == 0x00B5)  // micro sign
        return 0x039C;
    return cp > 0xFFFF ? u'\uFFFD' : static_cast<char16_t>(cp);
}

// Decodes one UTF-8 sequence at text[pos]; advances pos. Returns nothing for a malformed
// sequence (overlong forms, surrogates and values past U+10FFFF included).
[[nodiscard]] constexpr std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; cp = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; cp = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; cp = lead & 0x07; }
    else return std::nullopt;
    if (pos + static_cast<std::size_t>(extra) >= text.size())
        return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        const auto c = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
        if ((c & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (c & 0x3F);
    }
    constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    pos += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// What to do with a character that has no Windows-1251 form.
enum class Unmappable {
    Fail,              // the conversion gives nothing
    NumericReference,  // written as an HTML numeric character reference, "&#8364;"
};

// UTF-8 to Windows-1251. Nothing for malformed UTF-8, and for an unmappable character under
// Unmappable::Fail. A letter followed by a combining mark is composed first where that gives
// a Windows-1251 letter.
[[nodiscard]] std::optional<CString> FromUtf8(std::string_view utf8, Unmappable policy = Unmappable::Fail);

// The UTF-8 text with those letters written as a letter and a combining mark; the text
// itself when it has none of them (or is not valid UTF-8).
[[nodiscard]] std::string Decompose(std::string_view utf8);

// Windows-1251 to UTF-8; never fails.
[[nodiscard]] std::string ToUtf8(std::string_view bytes);

// The UTF-8 form of each byte from 0x80 on: its length (2 or 3) and its bytes.
struct Utf8Code {
    unsigned char length;
    char bytes[3];
};
inline constexpr std::array<Utf8Code, 128> kHighHalfUtf8 = [] {
    std::array<Utf8Code, 128> table{};
    for (std::size_t i = 0; i < 128; ++i) {
        const char32_t cp = kHighHalf[i];
        if (cp < 0x800)
            table[i] = {2, {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}};
        else
            table[i] = {3,
                        {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (cp & 0x3F))}};
    }
    return table;
}();

// Windows-1251 to UTF-8 into pOut, which has room for 3 bytes a byte of bytes: eight bytes at
// a time, copied when they are ASCII, made by SIMD when they are ASCII and Cyrillic letters,
// else a table look-up for each byte. Returns the end of what was written.
char* ToUtf8(std::string_view bytes, char* pOut);
[[nodiscard]] inline std::string ToUtf8(const CString& s) { return ToUtf8(s.view()); }

// Compile-time conversion of source literals.
template <std::size_t N>
struct Utf8Literal {
    char text[N]{};
    consteval Utf8Literal(const char (&s)[N])  // NOLINT(google-explicit-constructor)
    {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = s[i];
    }
    [[nodiscard]] consteval std::string_view view() const { return {text, N - 1}; }
};

template <Utf8Literal L>
consteval std::size_t EncodedLength()
{
    std::string_view v = L.view();
    std::size_t pos = 0;
    std::size_t n = 0;
    while (pos < v.size()) {
        const auto cp = DecodeUtf8(v, pos);
        if (!cp || !FromUnicode(*cp))
            throw "literal holds a character without a Windows-1251 form";
        ++n;
    }
    return n;
}

template <std::size_t N>
struct Encoded {
    char bytes[N + 1]{};
    [[nodiscard]] constexpr std::string_view view() const { return {bytes, N}; }
    operator CString() const { return CString(view()); }  // NOLINT(google-explicit-constructor)
};

template <Utf8Literal L>
consteval auto Encode()
{
    Encoded<EncodedLength<L>()> out{};
    std::string_view v = L.view();
    std::size_t pos = 0;
    std::size_t n = 0;
    while (pos < v.size())
        out.bytes[n++] = static_cast<char>(*FromUnicode(*DecodeUtf8(v, pos)));
    return out;
}

}  // namespace codepage

// "Оглавление"_w1251: the literal's Windows-1251 bytes, made at compile time. It converts
// to CString and gives its bytes through view().
template <codepage::Utf8Literal L>
consteval auto operator""_w1251()
{
    return codepage::Encode<L>();
}
