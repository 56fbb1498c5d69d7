// SPDX-License-Identifier: MIT
#pragma once
// The scanning machinery of the markup filter (MarkupFilter.cpp): where "<", ">", "&" and
// the line ends stand, marked a bit a byte in one pass over the text; the searches over those
// marks; finders that scan a line about once however often they are asked; and the editor
// that keeps what the filter's steps leave of a line without copying it while it can.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace markup::scan {

inline constexpr std::size_t npos = std::string_view::npos;

// The bytes that are marked, and the word of BlockMarks that marks each. Cand marks a "<"
// followed by "=", "!", "S" or "s": where a "<=", a "<!--" or a style opener may begin (and
// where many other tags do, "<span" among them), so that a line without one needs no look
// at the byte after any of its "<".
enum class Mark { Lt = 0, Gt = 1, Amp = 2, Lf = 3, Cand = 4 };
inline constexpr int kMarkKinds = 5;

// The marks of one block of 64 bytes: bit b of bits[Mark] for the byte at 64 * block + b.
struct BlockMarks {
    std::uint64_t bits[kMarkKinds];
};

// The instructions that mark the text on this processor, chosen once at the first use: "avx2"
// where the processor has it, else "sse2" (every x86-64 processor), else "scalar".
[[nodiscard]] const char* MarkingKind();
// Makes the text be marked with the named instructions from now on ("avx2", "sse2" or
// "scalar"), so that tests and benchmarks can compare them; false, changing nothing, when this
// processor cannot.
bool UseMarking(std::string_view kind);

// The marks of a text, made in batches of blocks as the reader goes through it, so that they
// stay in the processor's cache: only the blocks from the one that Keep() last named on are
// held. The text must outlive the object.
class TextMarks {
public:
    explicit TextMarks(std::string_view text);
    // Starts over with another text.
    void Reset(std::string_view text);
    TextMarks(const TextMarks&) = delete;
    TextMarks& operator=(const TextMarks&) = delete;

    // The first LF at or after from; npos when there is none up to the end of the text.
    // Raises std::bad_alloc (a line longer than the marks held so far) before anything changes.
    [[nodiscard]] std::size_t NextLf(std::size_t from);
    // Marks before the block of pos are no longer asked for.
    void Keep(std::size_t pos) { m_keepBlock = pos / 64; }
    // Marks the whole text (for a text that is one line).
    void MarkAll();
    // The marks of block w, which must lie in the text and not before the block of the last
    // Keep(): marked first when they are not yet. Raises as NextLf does.
    [[nodiscard]] const BlockMarks& Block(std::size_t w)
    {
        while (w >= m_firstBlock + m_nHeld)
            MarkMore();
        return Blocks()[w - m_firstBlock];
    }

    // The blocks marked so far: HeldBlocks() of them, from block FirstBlock() of the text on.
    [[nodiscard]] const BlockMarks* Blocks() const { return m_bInline ? m_inline : m_marks.data(); }
    [[nodiscard]] std::size_t HeldBlocks() const { return m_nHeld; }
    [[nodiscard]] std::size_t FirstBlock() const { return m_firstBlock; }

private:
    // Marks the next batch of blocks; false at the end of the text.
    bool MarkMore();
    // Marks the blocks [first, first + n) of the text into pOut.
    void MarkBlocks(std::size_t first, std::size_t n, BlockMarks* pOut) const;

    // A text of up to kInlineBlocks blocks (a line, mostly) is marked whole in the object
    // itself, without an allocation.
    static constexpr std::size_t kInlineBlocks = 16;

    std::string_view m_text;
    bool m_bInline;
    BlockMarks m_inline[kInlineBlocks];
    std::vector<BlockMarks> m_marks;
    std::size_t m_firstBlock = 0;  // the blocks held: m_nHeld from m_firstBlock on
    std::size_t m_nHeld = 0;
    std::size_t m_keepBlock = 0;
};

// The marks of one line of a text, whose marks a TextMarks holds: positions are positions of
// the line.
class LineMarks {
public:
    LineMarks(const TextMarks& marks, std::size_t begin, std::size_t size)
        : m_pBlocks(marks.Blocks()), m_firstBlock(marks.FirstBlock()), m_begin(begin), m_size(size)
    {
    }

    // The first byte of the kind at or after from and before end (the end of the line when
    // npos); npos when there is none. Only the words from from to end are looked at.
    [[nodiscard]] std::size_t Next(Mark m, std::size_t from, std::size_t end = npos) const
    {
        end = end < m_size ? end : m_size;
        if (from >= end)
            return npos;
        const std::size_t a = m_begin + from;
        const std::size_t wLast = (m_begin + end - 1) / 64;
        std::size_t w = a / 64;
        std::uint64_t bits = Word(w, m) & (~std::uint64_t{0} << (a % 64));
        while (bits == 0) {
            if (++w > wLast)
                return npos;
            bits = Word(w, m);
        }
        const std::size_t at = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)) - m_begin;
        return at < end ? at : npos;
    }

    // The last byte of the kind before end; npos when there is none.
    [[nodiscard]] std::size_t Prev(Mark m, std::size_t end) const
    {
        if (end == 0)
            return npos;
        const std::size_t a = m_begin + end - 1;
        const std::size_t wFirst = m_begin / 64;
        std::size_t w = a / 64;
        const unsigned b = static_cast<unsigned>(a % 64);
        std::uint64_t bits = Word(w, m) & (b == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (b + 1)) - 1);
        while (bits == 0) {
            if (w == wFirst)
                return npos;
            bits = Word(--w, m);
        }
        const std::size_t at = w * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(bits));
        return at >= m_begin ? at - m_begin : npos;
    }

    // Calls visit(pos) for every byte of the kind in the line in their order; stops, answering
    // false, when visit answers false.
    template <class Visit>
    bool ForEach(Mark m, Visit&& visit) const
    {
        if (m_size == 0)
            return true;
        const std::size_t wFirst = m_begin / 64;
        const std::size_t wLast = (m_begin + m_size - 1) / 64;
        for (std::size_t w = wFirst; w <= wLast; ++w) {
            std::uint64_t bits = Word(w, m) & KeepMask(w, wFirst, wLast);
            while (bits != 0) {
                if (!visit(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)) - m_begin))
                    return false;
                bits &= bits - 1;
            }
        }
        return true;
    }

    // Calls visit(pos, bLt) for every "<" (bLt) and ">" of the line in their order, one
    // look at each word for 64 bytes; stops, answering false, when visit answers false.
    template <class Visit>
    bool ForEachTagByte(Visit&& visit) const
    {
        if (m_size == 0)
            return true;
        const std::size_t wFirst = m_begin / 64;
        const std::size_t wLast = (m_begin + m_size - 1) / 64;
        for (std::size_t w = wFirst; w <= wLast; ++w) {
            const std::uint64_t keep = KeepMask(w, wFirst, wLast);
            const std::uint64_t lt = Word(w, Mark::Lt) & keep;
            std::uint64_t both = (lt | Word(w, Mark::Gt)) & keep;
            while (both != 0) {
                const std::uint64_t bit = both & (~both + 1);
                const std::size_t at = w * 64 + static_cast<std::size_t>(__builtin_ctzll(both)) - m_begin;
                if (!visit(at, (lt & bit) != 0))
                    return false;
                both ^= bit;
            }
        }
        return true;
    }

    // Calls visit(base, lt, gt) for each word of the line in order, with the bits of its "<"
    // and ">" that stand for bytes of the line: bit b for the byte at base + b of the line
    // (base is negative for a line that begins inside its first word). Stops, answering
    // false, when visit answers false.
    template <class Visit>
    bool ForEachTagWord(Visit&& visit) const
    {
        if (m_size == 0)
            return true;
        const std::size_t wFirst = m_begin / 64;
        const std::size_t wLast = (m_begin + m_size - 1) / 64;
        for (std::size_t w = wFirst; w <= wLast; ++w) {
            const std::uint64_t keep = KeepMask(w, wFirst, wLast);
            const auto base = static_cast<std::ptrdiff_t>(w * 64) - static_cast<std::ptrdiff_t>(m_begin);
            if (!visit(base, Word(w, Mark::Lt) & keep, Word(w, Mark::Gt) & keep))
                return false;
        }
        return true;
    }

    // Whether the line holds a byte of the kind.
    [[nodiscard]] bool Any(Mark m) const
    {
        std::uint64_t any = 0;
        if (m_size > 0) {
            const std::size_t wFirst = m_begin / 64;
            const std::size_t wLast = (m_begin + m_size - 1) / 64;
            for (std::size_t w = wFirst; w <= wLast; ++w)
                any |= Word(w, m) & KeepMask(w, wFirst, wLast);
        }
        return any != 0;
    }

private:
    // The bits of word w that stand for bytes of the line.
    [[nodiscard]] std::uint64_t KeepMask(std::size_t w, std::size_t wFirst, std::size_t wLast) const
    {
        std::uint64_t keep = ~std::uint64_t{0};
        if (w == wFirst)
            keep &= ~std::uint64_t{0} << (m_begin % 64);
        if (w == wLast && (m_begin + m_size) % 64 != 0)
            keep &= ~(~std::uint64_t{0} << ((m_begin + m_size) % 64));
        return keep;
    }

    [[nodiscard]] std::uint64_t Word(std::size_t w, Mark m) const
    {
        return m_pBlocks[w - m_firstBlock].bits[static_cast<int>(m)];
    }

    const BlockMarks* m_pBlocks;
    std::size_t m_firstBlock;
    std::size_t m_begin;
    std::size_t m_size;
};

// The first occurrence of a needle at or after a position, for positions asked in
// nondecreasing order; search(from) finds it. A hit stays the answer to every later ask up to
// it, so over all the asks of a line the line is scanned about once.
template <class Search>
class ForwardFinder {
public:
    explicit ForwardFinder(Search search) : m_search(search) {}

    std::size_t At(std::size_t from)
    {
        assert(from >= m_from);
        m_from = from;
        if (m_bSearched && (m_hit == npos || from <= m_hit))
            return m_hit;
        m_bSearched = true;
        m_hit = m_search(from);
        return m_hit;
    }

private:
    Search m_search;
    std::size_t m_from = 0;
    std::size_t m_hit = npos;
    bool m_bSearched = false;
};

// What is left of a line: the bytes [begin, end) of the read line, or of the buffer when bOwn
// is set.
struct KeptText {
    bool bOwn;
    std::size_t begin;
    std::size_t end;
};

// The line being filtered: the kept text K, which stands before the search position, and
// after it the read line's bytes from Next() on. K is a slice of the read line for as long as
// it can be: while bytes are removed only before it, after it, or all of it. Only when bytes
// are kept after a removal that left K's own bytes does K move to the buffer, once for the
// line. Removals at the front of K move its start.
class LineEdit {
public:
    LineEdit(std::string_view raw, const LineMarks& marks, std::string& rBuf) : m_raw(raw), m_marks(marks), m_buf(rBuf)
    {
    }

    [[nodiscard]] std::size_t Next() const { return m_next; }

    // Moves the read bytes from Next() up to pos into K. Raises std::bad_alloc, before anything
    // changes, when the buffer cannot be made.
    void Keep(std::size_t pos);
    // Drops the read bytes from Next() up to pos.
    void Skip(std::size_t pos);
    // Where the first ">" of K stands (a position for DropThrough), or npos. K is scanned
    // from where the last call stopped: its bytes before that hold no ">".
    std::size_t FirstGtInKept();
    // Removes K's bytes up to and including the one at pos.
    void DropThrough(std::size_t pos) { m_keptBegin = pos + 1; }
    // The filtered line: K, followed by the read bytes from Next() on when bKeepRest is set.
    // Raises as Keep does.
    KeptText Finish(bool bKeepRest);

private:
    [[nodiscard]] const char* Data() const { return m_bOwn ? m_buf.data() : m_raw.data(); }
    void MakeOwn();

    std::string_view m_raw;
    const LineMarks& m_marks;
    std::string& m_buf;
    bool m_bOwn = false;
    std::size_t m_keptBegin = 0;  // K is Data()[m_keptBegin, m_keptEnd)
    std::size_t m_keptEnd = 0;
    std::size_t m_gtCursor = 0;
    std::size_t m_next = 0;
};

inline void LineEdit::Keep(std::size_t pos)
{
    if (pos == m_next)
        return;
    if (!m_bOwn) {
        if (m_keptEnd == m_next) {
            // Nothing removed between K and the new bytes: K grows over them.
            m_keptEnd = pos;
            m_next = pos;
            return;
        }
        if (m_keptBegin == m_keptEnd) {
            // K is empty: it starts over as the new bytes.
            m_keptBegin = m_next;
            m_keptEnd = pos;
            m_next = pos;
            return;
        }
        MakeOwn();
    }
    // K scanned to its end, and no ">" among the new bytes: nothing is left to scan.
    const bool bScanned = std::max(m_gtCursor, m_keptBegin) >= m_keptEnd && m_marks.Next(Mark::Gt, m_next, pos) == npos;
    m_buf.append(m_raw.substr(m_next, pos - m_next));
    m_keptEnd += pos - m_next;
    if (bScanned)
        m_gtCursor = m_keptEnd;
    m_next = pos;
}

inline void LineEdit::Skip(std::size_t pos)
{
    m_next = pos;
}

inline std::size_t LineEdit::FirstGtInKept()
{
    const std::size_t from = std::max(m_gtCursor, m_keptBegin);
    if (from < m_keptEnd) {
        if (!m_bOwn) {
            // K is a slice of the read line: its marks tell.
            if (const std::size_t hit = m_marks.Next(Mark::Gt, from, m_keptEnd); hit != npos) {
                m_gtCursor = hit;
                return m_gtCursor;
            }
        } else if (const void* hit = std::memchr(Data() + from, '>', m_keptEnd - from)) {
            m_gtCursor = static_cast<std::size_t>(static_cast<const char*>(hit) - Data());
            return m_gtCursor;
        }
    }
    m_gtCursor = m_keptEnd;
    return npos;
}

inline KeptText LineEdit::Finish(bool bKeepRest)
{
    if (bKeepRest)
        Keep(m_raw.size());
    return {m_bOwn, m_keptBegin, m_keptEnd};
}

}  // namespace markup::scan
