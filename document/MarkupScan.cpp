// SPDX-License-Identifier: MIT
#include "document/MarkupScan.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KORVALENT_X86 1
#endif

namespace markup::scan {

namespace {

// Blocks marked at a time: 16 KB of text, whose marks (8 KB) stay in the first-level cache
// until the lines of the batch have been filtered.
constexpr std::size_t kBatchBlocks = 256;

// Marks nBlocks blocks of 64 bytes from p; the byte after the last block must be readable
// too (the Cand marks look one byte ahead).
using MarkFunction = void (*)(const char* p, std::size_t nBlocks, BlockMarks* pOut);

bool FollowsCand(char c)
{
    return c == '=' || c == '!' || c == 'S' || c == 's';
}

void MarkScalar(const char* p, std::size_t nBlocks, BlockMarks* pOut)
{
    for (std::size_t k = 0; k < nBlocks; ++k, p += 64) {
        BlockMarks m{};
        for (unsigned i = 0; i < 64; ++i) {
            const std::uint64_t bit = std::uint64_t{1} << i;
            m.bits[0] |= p[i] == '<' ? bit : 0;
            m.bits[1] |= p[i] == '>' ? bit : 0;
            m.bits[2] |= p[i] == '&' ? bit : 0;
            m.bits[3] |= p[i] == '\n' ? bit : 0;
            m.bits[4] |= p[i] == '<' && FollowsCand(p[i + 1]) ? bit : 0;
        }
        pOut[k] = m;
    }
}

// Why SIMD: marking 16 or 32 bytes with one compare makes the whole filter of an article
// 2.3 times as fast as this loop (document_bench BM_FilterInMemory, 1,000,000 word-processor
// lines: 70 ms with AVX2, 75 ms with SSE2, 162 ms with the loop). The loop serves processors
// without either, and the comparison.
#if defined(KORVALENT_X86)
// Every x86-64 processor has SSE2: four loads of 16 bytes a block, and four more one byte on
// for the byte after each "<"; one compare and one mask extraction for each kind in each.
void MarkSse2(const char* p, std::size_t nBlocks, BlockMarks* pOut)
{
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i eq = _mm_set1_epi8('=');
    const __m128i bang = _mm_set1_epi8('!');
    const __m128i lower = _mm_set1_epi8(0x20);
    const __m128i s = _mm_set1_epi8('s');
    for (std::size_t k = 0; k < nBlocks; ++k, p += 64) {
        BlockMarks m{};
        for (unsigned q = 0; q < 4; ++q) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
            const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q + 1));
            const unsigned shift = 16 * q;
            const __m128i isLt = _mm_cmpeq_epi8(c, lt);
            const __m128i follows = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(n, eq), _mm_cmpeq_epi8(n, bang)),
                                                 _mm_cmpeq_epi8(_mm_or_si128(n, lower), s));
            m.bits[0] |= std::uint64_t(unsigned(_mm_movemask_epi8(isLt))) << shift;
            m.bits[1] |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(c, gt)))) << shift;
            m.bits[2] |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(c, amp)))) << shift;
            m.bits[3] |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(c, lf)))) << shift;
            m.bits[4] |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_and_si128(isLt, follows)))) << shift;
        }
        pOut[k] = m;
    }
}

__attribute__((target("avx2"))) inline std::uint64_t Mask(__m256i v)
{
    return std::uint64_t(unsigned(_mm256_movemask_epi8(v)));
}

// The same with AVX2: two loads of 32 bytes a block, and two more one byte on.
__attribute__((target("avx2"))) void MarkAvx2(const char* p, std::size_t nBlocks, BlockMarks* pOut)
{
    const __m256i lt = _mm256_set1_epi8('<');
    const __m256i gt = _mm256_set1_epi8('>');
    const __m256i amp = _mm256_set1_epi8('&');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i eq = _mm256_set1_epi8('=');
    const __m256i bang = _mm256_set1_epi8('!');
    const __m256i lower = _mm256_set1_epi8(0x20);
    const __m256i s = _mm256_set1_epi8('s');
    for (std::size_t k = 0; k < nBlocks; ++k, p += 64) {
        BlockMarks m;
        std::uint64_t half[2][kMarkKinds];
        for (int h = 0; h < 2; ++h) {
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * h));
            const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * h + 1));
            const __m256i isLt = _mm256_cmpeq_epi8(c, lt);
            const __m256i follows =
                _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(n, eq), _mm256_cmpeq_epi8(n, bang)),
                                _mm256_cmpeq_epi8(_mm256_or_si256(n, lower), s));
            half[h][0] = Mask(isLt);
            half[h][1] = Mask(_mm256_cmpeq_epi8(c, gt));
            half[h][2] = Mask(_mm256_cmpeq_epi8(c, amp));
            half[h][3] = Mask(_mm256_cmpeq_epi8(c, lf));
            half[h][4] = Mask(_mm256_and_si256(isLt, follows));
        }
        for (int i = 0; i < kMarkKinds; ++i)
            m.bits[i] = half[0][i] | (half[1][i] << 32);
        pOut[k] = m;
    }
}
#endif

struct Marker {
    MarkFunction mark;
    const char* kind;
};

// Every kind, the best first.
const Marker kMarkers[] = {
#if defined(KORVALENT_X86)
    {MarkAvx2, "avx2"},
#if defined(__SSE2__)
    {MarkSse2, "sse2"},
#endif
#endif
    {MarkScalar, "scalar"},
};

bool Supported(const Marker& marker)
{
#if defined(KORVALENT_X86)
    if (marker.mark == MarkAvx2)
        return __builtin_cpu_supports("avx2");
#endif
    return true;
}

Marker& ChosenMarker()
{
    static Marker marker = [] {
        for (const Marker& m : kMarkers) {
            if (Supported(m))
                return m;
        }
        return kMarkers[std::size(kMarkers) - 1];
    }();
    return marker;
}

}  // namespace

const char* MarkingKind()
{
    return ChosenMarker().kind;
}

bool UseMarking(std::string_view kind)
{
    for (const Marker& marker : kMarkers) {
        if (kind == marker.kind && Supported(marker)) {
            ChosenMarker() = marker;
            return true;
        }
    }
    return false;
}

TextMarks::TextMarks(std::string_view text) : m_text(text), m_bInline((text.size() + 63) / 64 <= kInlineBlocks) {}

void TextMarks::Reset(std::string_view text)
{
    m_text = text;
    m_bInline = (text.size() + 63) / 64 <= kInlineBlocks;
    m_firstBlock = 0;
    m_nHeld = 0;
    m_keepBlock = 0;
}

void TextMarks::MarkBlocks(std::size_t first, std::size_t n, BlockMarks* pOut) const
{
    const char* p = m_text.data() + 64 * first;
    // The blocks that the text follows by at least a byte are marked where they stand.
    const std::size_t nWhole = m_text.size() > 0 ? (m_text.size() - 1) / 64 : 0;
    const std::size_t nFull = std::min(n, nWhole - std::min(first, nWhole));
    ChosenMarker().mark(p, nFull, pOut);
    if (nFull < n) {
        // The last bytes of the text, up to a block: marked in a copy padded with bytes that
        // are none of the marked ones (nor any byte that a Cand mark looks for).
        char last[65] = {};
        std::memcpy(last, p + 64 * nFull, m_text.size() - 64 * (first + nFull));
        ChosenMarker().mark(last, 1, pOut + nFull);
    }
}

bool TextMarks::MarkMore()
{
    const std::size_t nTextBlocks = (m_text.size() + 63) / 64;
    const std::size_t next = m_firstBlock + m_nHeld;
    if (next >= nTextBlocks)
        return false;
    if (m_bInline) {
        MarkBlocks(0, nTextBlocks, m_inline);
        m_nHeld = nTextBlocks;
        return true;
    }
    const std::size_t nNew = std::min(kBatchBlocks, nTextBlocks - next);

    // The blocks before the kept one go; the room they leave takes the new batch, so the
    // marks grow only for a line longer than a batch.
    const std::size_t nDrop = std::min(m_keepBlock, next) - m_firstBlock;
    const std::size_t nKept = m_nHeld - nDrop;
    if (m_marks.size() < nKept + nNew) {
        std::vector<BlockMarks> grown(std::max(nKept + nNew, 2 * m_marks.size()));
        std::copy_n(m_marks.begin() + static_cast<std::ptrdiff_t>(nDrop), nKept, grown.begin());
        m_marks.swap(grown);
    } else if (nDrop > 0) {
        std::memmove(m_marks.data(), m_marks.data() + nDrop, nKept * sizeof(BlockMarks));
    }
    m_firstBlock += nDrop;
    MarkBlocks(next, nNew, m_marks.data() + nKept);
    m_nHeld = nKept + nNew;
    return true;
}

std::size_t TextMarks::NextLf(std::size_t from)
{
    if (from >= m_text.size())
        return npos;
    std::size_t w = from / 64;
    std::uint64_t mask = ~std::uint64_t{0} << (from % 64);
    for (;;) {
        while (w >= m_firstBlock + m_nHeld) {
            if (!MarkMore())
                return npos;
        }
        if (const std::uint64_t bits = Blocks()[w - m_firstBlock].bits[static_cast<int>(Mark::Lf)] & mask; bits != 0)
            return w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
        mask = ~std::uint64_t{0};
        ++w;
    }
}

void TextMarks::MarkAll()
{
    while (MarkMore()) {
    }
}

// Everything kept comes from the read bytes before Next(), so the buffer never needs more
// room than the read line; reserving it now is the one allocation of the line (none when the
// buffer already has the room), and it comes before any change.
void LineEdit::MakeOwn()
{
    m_buf.clear();
    m_buf.reserve(m_raw.size());
    m_buf.assign(m_raw.substr(m_keptBegin, m_keptEnd - m_keptBegin));
    m_gtCursor = std::max(m_gtCursor, m_keptBegin) - m_keptBegin;
    m_keptEnd -= m_keptBegin;
    m_keptBegin = 0;
    m_bOwn = true;
}

}  // namespace markup::scan
