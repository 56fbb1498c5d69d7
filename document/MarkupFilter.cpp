#include "document/MarkupFilter.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace markup {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Where "<" and ">" stand in the read line: a bit for each byte, bit b of word w for the byte
// at 64 w + b. One pass over the line marks both, and every search for either then looks at
// a word for 64 bytes, without a call.
class TagMarks {
public:
    // Lines of up to kInlineWords words are marked in the object itself; a longer line in
    // rLong, which may have to grow (the one allocation, before anything is changed).
    TagMarks(std::string_view line, std::vector<std::uint64_t>& rLong)
        : m_size(line.size()), m_nWords((line.size() + 63) / 64)
    {
        std::uint64_t* pWords = m_inline;
        if (m_nWords > kInlineWords) {
            rLong.resize(2 * m_nWords);
            pWords = rLong.data();
        }
        m_pLt = pWords;
        m_pGt = pWords + m_nWords;
        std::fill(pWords, pWords + 2 * m_nWords, std::uint64_t{0});
        const char* p = line.data();
        std::size_t at = 0;
        for (; at + 16 <= m_size; at += 16)
            Mark(at, p + at, 16);
        if (at < m_size) {
            const std::size_t nLeft = m_size - at;
            if (m_size >= 16) {
                // The last 16 bytes of the line, of which the first 16 - nLeft are marked already.
                Mark(at, p + m_size - 16, nLeft);
            } else {
                for (std::size_t i = at; i < m_size; ++i) {
                    m_pLt[i / 64] |= std::uint64_t{p[i] == '<'} << (i % 64);
                    m_pGt[i / 64] |= std::uint64_t{p[i] == '>'} << (i % 64);
                }
            }
        }
    }
    TagMarks(const TagMarks&) = delete;
    TagMarks& operator=(const TagMarks&) = delete;

    // The first "<" (bLt) or ">" (!bLt) at or after from and before end (the end of the line
    // when npos); npos when there is none. Only the words from from to end are looked at.
    [[nodiscard]] std::size_t Next(bool bLt, std::size_t from, std::size_t end = npos) const
    {
        end = std::min(end, m_size);
        if (from >= end)
            return npos;
        const std::uint64_t* pWords = bLt ? m_pLt : m_pGt;
        const std::size_t wLast = (end - 1) / 64;
        std::size_t w = from / 64;
        std::uint64_t bits = pWords[w] & (~std::uint64_t{0} << (from % 64));
        while (bits == 0) {
            if (++w > wLast)
                return npos;
            bits = pWords[w];
        }
        const std::size_t at = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
        return at < end ? at : npos;
    }

    // The last "<" before end; npos when there is none.
    [[nodiscard]] std::size_t PrevLt(std::size_t end) const
    {
        if (end == 0)
            return npos;
        std::size_t w = (end - 1) / 64;
        const unsigned b = static_cast<unsigned>((end - 1) % 64);
        std::uint64_t bits = m_pLt[w] & (b == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (b + 1)) - 1);
        while (bits == 0) {
            if (w == 0)
                return npos;
            bits = m_pLt[--w];
        }
        return w * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(bits));
    }

private:
    static constexpr std::size_t kInlineWords = 16;

    // Marks the bytes from at on, nLast of them, which are the last nLast of the 16 at p.
    void Mark(std::size_t at, const char* p, std::size_t nLast)
    {
        unsigned ltBits = 0;
        unsigned gtBits = 0;
#if defined(__SSE2__)
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        ltBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('<'))));
        gtBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('>'))));
#else
        for (unsigned i = 0; i < 16; ++i) {
            ltBits |= unsigned{p[i] == '<'} << i;
            gtBits |= unsigned{p[i] == '>'} << i;
        }
#endif
        ltBits >>= 16 - nLast;
        gtBits >>= 16 - nLast;
        // at is a multiple of 16, so the bits stay within one word.
        m_pLt[at / 64] |= std::uint64_t{ltBits} << (at % 64);
        m_pGt[at / 64] |= std::uint64_t{gtBits} << (at % 64);
    }

    std::size_t m_size;
    std::size_t m_nWords;
    std::uint64_t* m_pLt = nullptr;
    std::uint64_t* m_pGt = nullptr;
    std::uint64_t m_inline[2 * kInlineWords];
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

// Where the last style opener and the last "<!--" of the read line begin (npos: none). One of
// them occurs at or after a position exactly when its last one begins there or later.
struct LastOpeners {
    std::size_t style = npos;
    std::size_t comment = npos;
};

LastOpeners FindLastOpeners(std::string_view line, const TagMarks& marks)
{
    LastOpeners last;
    std::size_t end = line.size();
    while (end > 0 && (last.style == npos || last.comment == npos)) {
        const std::size_t at = marks.PrevLt(end);
        if (at == npos)
            break;
        const std::string_view rest = line.substr(at);
        if (last.style == npos &&
            (rest.starts_with("<STYLE>") || rest.starts_with("<style>") || rest.starts_with("<Style>")))
            last.style = at;
        if (last.comment == npos && rest.starts_with("<!--"))
            last.comment = at;
        end = at;
    }
    return last;
}

bool OccursAtOrAfter(std::size_t last, std::size_t pos)
{
    return last != npos && last >= pos;
}

// What is left of a line: the bytes [begin, end) of the read line, or of the buffer when bOwn
// is set.
struct KeptText {
    bool bOwn;
    std::size_t begin;
    std::size_t end;
};

// The line being filtered: the kept text K, which stands before the search position, and
// after it the read line's bytes from Next() on. K is a slice of the read line for as long as
// no bytes between it and Next() have been removed; after that it lives in the buffer, made
// once for the line. Removals at the front of K move its start.
class LineEdit {
public:
    LineEdit(std::string_view raw, const TagMarks& marks, std::string& rBuf) : m_raw(raw), m_marks(marks), m_buf(rBuf) {}

    [[nodiscard]] std::size_t Next() const { return m_next; }

    // Moves the read bytes from Next() up to pos into K.
    void Keep(std::size_t pos)
    {
        if (m_bOwn) {
            // K scanned to its end, and no ">" among the new bytes: nothing is left to scan.
            const bool bScanned =
                std::max(m_gtCursor, m_keptBegin) >= m_keptEnd && m_marks.Next(false, m_next, pos) == npos;
            m_buf.append(m_raw.substr(m_next, pos - m_next));
            m_keptEnd += pos - m_next;
            if (bScanned)
                m_gtCursor = m_keptEnd;
        } else {
            m_keptEnd += pos - m_next;
        }
        m_next = pos;
    }

    // Drops the read bytes from Next() up to pos.
    void Skip(std::size_t pos)
    {
        if (pos == m_next)
            return;
        if (!m_bOwn)
            MakeOwn();
        m_next = pos;
    }

    // Where the first ">" of K stands (a position for DropThrough), or npos. K is scanned
    // from where the last call stopped: its bytes before that hold no ">".
    std::size_t FirstGtInKept()
    {
        const std::size_t from = std::max(m_gtCursor, m_keptBegin);
        if (from < m_keptEnd) {
            if (!m_bOwn) {
                // K is a slice of the read line: its marks tell.
                if (const std::size_t hit = m_marks.Next(false, from, m_keptEnd); hit != npos) {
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

    // Removes K's bytes up to and including the one at pos.
    void DropThrough(std::size_t pos) { m_keptBegin = pos + 1; }

    // The filtered line: K, followed by the read bytes from Next() on when bKeepRest is set.
    KeptText Finish(bool bKeepRest)
    {
        if (!m_bOwn)
            return {false, m_keptBegin, bKeepRest ? m_raw.size() : m_keptEnd};
        if (bKeepRest)
            m_buf.append(m_raw.substr(m_next));
        return {true, m_keptBegin, m_buf.size()};
    }

private:
    [[nodiscard]] const char* Data() const { return m_bOwn ? m_buf.data() : m_raw.data(); }

    // Everything kept comes from the read bytes before Next(), so the buffer never needs
    // more room than the read line; reserving it now is the one allocation of the line (none
    // when the buffer already has the room), and it comes before any change.
    void MakeOwn()
    {
        m_buf.clear();
        m_buf.reserve(m_raw.size());
        m_buf.assign(m_raw.substr(m_keptBegin, m_keptEnd - m_keptBegin));
        m_gtCursor = std::max(m_gtCursor, m_keptBegin) - m_keptBegin;
        m_keptEnd -= m_keptBegin;
        m_keptBegin = 0;
        m_bOwn = true;
    }

    std::string_view m_raw;
    const TagMarks& m_marks;
    std::string& m_buf;
    bool m_bOwn = false;
    std::size_t m_keptBegin = 0;  // K is Data()[m_keptBegin, m_keptEnd)
    std::size_t m_keptEnd = 0;
    std::size_t m_gtCursor = 0;
    std::size_t m_next = 0;
};

// The steps of MarkupFilter.h on one line; what they leave is described by the result, with the
// bytes of the buffer when it says so.
KeptText FilterKept(std::string_view raw, FilterState& state, std::string& rBuf, std::vector<std::uint64_t>& rMarks)
{
    // A comment begun on an earlier line: no tag counts until a line holds "-->", and that
    // line stays whole.
    if (state.bInComment) {
        if (raw.find("-->") == npos)
            return {false, 0, 0};
        state.bInComment = false;
        return {false, 0, raw.size()};
    }

    // Positions below are positions of the read line. The current line is K followed by the
    // read bytes from line.Next() on, and the search position is the end of K; so every
    // search at or after lt looks at the read line from lt on.
    const TagMarks marks(raw, rMarks);
    ForwardFinder nextLt([&marks](std::size_t from) { return marks.Next(true, from); });
    ForwardFinder nextGt([&marks](std::size_t from) { return marks.Next(false, from); });
    ForwardFinder nextClose([raw](std::size_t from) { return raw.find("-->", from); });
    std::optional<LastOpeners> last;
    LineEdit line(raw, marks, rBuf);

    for (;;) {
        const std::size_t lt = nextLt.At(line.Next());
        const bool bTag = lt != npos && !(lt + 1 < raw.size() && raw[lt + 1] == '=');
        if (bTag) {
            if (!last)
                last = FindLastOpeners(raw, marks);
            if (OccursAtOrAfter(last->style, lt)) {
                line.Keep(lt);
                state.bInStyle = true;
                return line.Finish(false);
            }
            state.bInStyle = false;

            // Where the read line goes on after lt: at the "-->" of a comment, whose bytes
            // from lt up to it are removed.
            std::size_t resume = lt;
            if (OccursAtOrAfter(last->comment, lt)) {
                resume = nextClose.At(lt);
                if (resume == npos) {
                    line.Keep(lt);
                    state.bInComment = true;
                    return line.Finish(false);
                }
            }

            // The line is now K, the read bytes up to lt, and the read bytes from resume.
            line.Keep(lt);
            if (const std::size_t gt = line.FirstGtInKept(); gt != npos) {
                // The end of a tag begun earlier: the line's start goes.
                line.DropThrough(gt);
                line.Skip(resume);
                continue;
            }
            const std::size_t gt = nextGt.At(resume);
            if (gt == npos)
                return line.Finish(false);
            line.Skip(gt + 1);
            continue;
        }

        // No tag at or after the search position.
        if (const std::size_t gt = line.FirstGtInKept(); gt != npos) {
            line.DropThrough(gt);
            return line.Finish(true);
        }
        if (const std::size_t gt = nextGt.At(line.Next()); gt != npos) {
            line.Keep(gt + 1);
            line.DropThrough(line.FirstGtInKept());
            return line.Finish(true);
        }
        if (lt != npos) {
            // "<=" is no tag: search on after it.
            line.Keep(lt + 1);
            continue;
        }
        if (state.bInStyle)
            return {false, 0, 0};
        return line.Finish(true);
    }
}

}  // namespace

void FilterLine(CString& rLine, FilterState& state)
{
    std::string buf;
    std::vector<std::uint64_t> marks;
    const KeptText kept = FilterKept(rLine.view(), state, buf, marks);
    if (!kept.bOwn) {
        // A slice of the line as read: cut it in place.
        rLine.Delete(static_cast<int>(kept.end), rLine.GetLength() - static_cast<int>(kept.end));
        rLine.Delete(0, static_cast<int>(kept.begin));
        return;
    }
    buf.erase(0, kept.begin);
    // The buffer has room for the whole read line; give a much shorter result its own
    // block, where that is possible.
    if (buf.capacity() > 2 * buf.size() + 64) {
        try {
            rLine = CString(std::string(buf));
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    rLine = CString(std::move(buf));
}

std::string_view LineFilter::Filter(std::string_view raw)
{
    const KeptText kept = FilterKept(raw, m_state, m_buf, m_marks);
    const std::string_view from = kept.bOwn ? std::string_view(m_buf) : raw;
    return from.substr(kept.begin, kept.end - kept.begin);
}

void DecodeEntities(std::string_view text, std::string& rOut)
{
    rOut.clear();
    rOut.reserve(text.size());
    // The four entities in one pass. Each begins with the only "&" it holds, so their
    // occurrences never overlap; and none of "<", ">" and "\"" is part of any of them, so
    // those replacements make no new occurrence. The one pass thus finds what the passes one
    // after the other would find, except an "&quot;" that the removal of an "&nbsp;" joins
    // together, as in "&qu&nbsp;ot;": a second pass below takes those.
    bool bJoined = false;
    std::size_t copied = 0;
    for (std::size_t amp = text.find('&'); amp != npos; amp = text.find('&', amp + 1)) {
        const std::string_view rest = text.substr(amp);
        std::size_t nLength = 0;
        char replacement = '\0';
        if (rest.starts_with("&lt;")) {
            nLength = 4;
            replacement = '<';
        } else if (rest.starts_with("&gt;")) {
            nLength = 4;
            replacement = '>';
        } else if (rest.starts_with("&nbsp;")) {
            nLength = 6;
            bJoined = true;
        } else if (rest.starts_with("&quot;")) {
            nLength = 6;
            replacement = '"';
        } else {
            continue;
        }
        rOut.append(text.substr(copied, amp - copied));
        if (replacement != '\0')
            rOut += replacement;
        copied = amp + nLength;
        amp = copied - 1;
    }
    rOut.append(text.substr(copied));
    if (!bJoined)
        return;

    // "&quot;" over what the removals joined, in place: the text only gets shorter, so every
    // byte is read before anything is written over it.
    constexpr std::string_view kQuot = "&quot;";
    std::size_t hit = rOut.find(kQuot);
    if (hit == npos)
        return;
    std::size_t to = hit;
    while (hit != npos) {
        rOut[to++] = '"';
        const std::size_t from = hit + kQuot.size();
        hit = rOut.find(kQuot, from);
        const std::size_t n = (hit == npos ? rOut.size() : hit) - from;
        std::memmove(rOut.data() + to, rOut.data() + from, n);
        to += n;
    }
    rOut.resize(to);
}

void DecodeEntities(CString& rLine)
{
    if (rLine.Find('&') < 0)
        return;
    std::string decoded;
    DecodeEntities(rLine.view(), decoded);
    rLine = CString(std::move(decoded));
}

}  // namespace markup
