// SPDX-License-Identifier: MIT
#include "framework/CodePage.h"

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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
        // A run of ASCII characters is its own bytes in the code page (most names are only
        // such characters), but for its last one where a combining mark may follow it (a
        // mark is never ASCII).
        std::size_t end = pos;
        while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80)
            ++end;
        if (end < utf8.size() && end > pos)
            --end;
        if (end > pos) {
            out.append(utf8.data() + pos, end - pos);
            pos = end;
            continue;
        }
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

namespace {

// The letters А to я (0xC0 to 0xFF) are U+0410 to U+044F, one run: their UTF-8 forms are
// D0 90 to D0 BF and D1 80 to D1 8F, which the processor can make for several bytes at once.
constexpr bool LettersAreOneRun()
{
    for (unsigned c = 0xC0; c <= 0xFF; ++c) {
        if (kHighHalf[c - 0x80] != 0x350 + c)
            return false;
    }
    return true;
}
static_assert(LettersAreOneRun());

// One byte through the table: three bytes written, the length advanced.
inline char* OneToUtf8(char c, char* pOut)
{
    const Utf8Code& code = kUtf8[static_cast<unsigned char>(c)];
    std::memcpy(pOut, code.bytes, 3);
    return pOut + code.length;
}

#if defined(__x86_64__) || defined(__i386__)
// For each mask of the eight bytes that are letters (bit i: byte i), the shuffle that takes
// the two bytes of a letter's lane and the one byte of any other: the bytes of the UTF-8 text.
constexpr std::array<std::array<char, 16>, 256> kLetterShuffles = [] {
    std::array<std::array<char, 16>, 256> shuffles{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned n = 0;
        for (unsigned i = 0; i < 8; ++i) {
            shuffles[mask][n++] = static_cast<char>(2 * i);
            if (mask & (1U << i))
                shuffles[mask][n++] = static_cast<char>(2 * i + 1);
        }
        for (; n < 16; ++n)
            shuffles[mask][n] = static_cast<char>(0x80);  // a zero byte
    }
    return shuffles;
}();

// Eight bytes that are ASCII or letters (none from 0x80 to 0xBF): each letter c made into
// its two bytes, D0 + (c >= F0) and 80 | ((c + 10) & 3F), in a lane of 16 bits beside the
// ASCII bytes; then the lanes packed by a shuffle. 16 bytes are written.
__attribute__((target("ssse3"))) char* LettersToUtf8(std::uint64_t word, char* pOut)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lanes = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(word)), zero);
    const __m128i isLetter = _mm_cmpgt_epi16(lanes, _mm_set1_epi16(0x7F));
    const __m128i isHighRow = _mm_cmpgt_epi16(lanes, _mm_set1_epi16(0xEF));
    const __m128i lead = _mm_sub_epi16(_mm_set1_epi16(0xD0), isHighRow);  // isHighRow is -1 or 0
    const __m128i trail = _mm_or_si128(_mm_and_si128(_mm_add_epi16(lanes, _mm_set1_epi16(0x10)), _mm_set1_epi16(0x3F)),
                                       _mm_set1_epi16(0x80));
    const __m128i letters = _mm_or_si128(lead, _mm_slli_epi16(trail, 8));
    const __m128i both = _mm_or_si128(_mm_and_si128(isLetter, letters), _mm_andnot_si128(isLetter, lanes));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(isLetter, zero)));
    const __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLetterShuffles[mask].data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), _mm_shuffle_epi8(both, shuffle));
    return pOut + 8 + __builtin_popcount(mask);
}

bool HasSsse3()
{
    static const bool bHas = __builtin_cpu_supports("ssse3");
    return bHas;
}
#endif

}  // namespace

char* ToUtf8(std::string_view bytes, char* pOut)
{
    const char* p = bytes.data();
    const char* const pEnd = p + bytes.size();
#if defined(__x86_64__) || defined(__i386__)
    const bool bLetters = HasSsse3();
#else
    const bool bLetters = false;
#endif
    // Eight bytes at a time: copied as they are when none has its high bit set; made by the
    // processor's shuffle when they are ASCII and letters only; else each through the table.
    // Eight bytes give at most 16 in the first two ways, and the room for 24 covers the
    // writes of 16.
    while (pEnd - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t high = word & 0x8080808080808080ULL;
        if (high == 0) {
            std::memcpy(pOut, p, 8);
            pOut += 8;
        } else if (bLetters && (high & ~(word << 1)) == 0) {
#if defined(__x86_64__) || defined(__i386__)
            pOut = LettersToUtf8(word, pOut);
#endif
        } else {
            for (int i = 0; i < 8; ++i)
                pOut = OneToUtf8(p[i], pOut);
        }
        p += 8;
    }
    for (; p != pEnd; ++p)
        pOut = OneToUtf8(*p, pOut);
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
