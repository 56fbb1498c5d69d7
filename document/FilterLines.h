// SPDX-License-Identifier: MIT
#pragma once
// The walk of the markup filter over a text of whole lines, shared by the line-at-a-time
// filter (ArticleFilter), the text of korvalent-cli (FilterText) and each part of a large
// article on several threads: one pass over the text's marks (MarkupScan.h), a word of 64
// bytes at a time. The marks are a stream of events: the line ends, and in each line its "<"
// and ">". For the usual line (outside a comment, without a Cand mark other than a "<s" that
// begins no style opener) the steps of MarkupFilter.h come to a state of two flags carried
// from event to event, and the text between events is kept as a slice of the read text or
// copied span by span; any other line takes the steps (FilterKept). Each line left goes to a
// sink that the compiler sees, its entities decoded: no call through a function object and
// no allocation for a line, once the buffers have grown. Internal to the document's filter.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "document/MarkupFilter.h"
#include "document/MarkupScan.h"

namespace markup::detail {

// Room after every buffer of read text that may be read, so that short spans are copied by
// moves of 16 bytes without looking where the text ends (CopySpan).
inline constexpr std::size_t kReadPadding = 64;

// The steps of MarkupFilter.h on one line of the text that marks marks (raw begins at its
// position begin); the kept text, a slice of raw or of rBuf (whose size may be larger than
// what it holds). Raises std::bad_alloc only before the line is changed. nReadable bytes from
// raw.data() may be read.
scan::KeptText FilterKept(std::string_view raw, std::size_t nReadable, const scan::LineMarks& marks,
                          FilterState& state, std::string& rBuf);

// The first "-->" at or after from, in the line whose marks marks holds; npos when none.
std::size_t FindCommentEnd(std::string_view raw, const scan::LineMarks& marks, std::size_t from);

// DecodeEntities (MarkupFilter.h) of text into pOut, which has room for text.size() + 64
// bytes; the length of the result, or npos, writing nothing, when text holds no "&".
// bPadded: 64 bytes after text may be read.
std::size_t DecodeEntitiesInto(std::string_view text, bool bPadded, char* pOut);

// Copies n bytes from pFrom to pTo. Where 64 bytes past the end of both may be touched, a
// span of up to 64 bytes (most spans and lines) is copied by four moves of 16 bytes, without
// a call and without a branch on its length.
inline void CopySpan(char* pTo, const char* pFrom, std::size_t n, bool bPadded)
{
    if (bPadded && n <= 64) {
        std::memcpy(pTo, pFrom, 16);
        std::memcpy(pTo + 16, pFrom + 16, 16);
        std::memcpy(pTo + 32, pFrom + 32, 16);
        std::memcpy(pTo + 48, pFrom + 48, 16);
    } else {
        std::memcpy(pTo, pFrom, n);
    }
}

// How the walk over a usual line ended, short of its end: at a turn that the steps one by
// one take (a "<!--" after a ">" of the kept text), or with a comment that does not end on
// the line.
enum class PlainTurn { None, Steps, CommentBegins };

// The state of the walk over the events of a usual line (FilterPlainWord): what the steps
// of MarkupFilter.h come to for a line outside a comment whose "<" are neither "<=" nor style
// openers. kept takes the text kept: Keep(from, to) after what it holds, Set(from, to) in
// place of it, and it holds nothing at first.
template <class Kept>
struct PlainWalk {
    Kept& kept;
    std::size_t p;                        // the search position
    bool bInTag = false;                  // between a tag's "<" and the ">" that ends it
    bool bTagged = false;                 // a tag was taken (2b)
    std::size_t tagEnd = 0;               // that ">" stands here or later
    std::size_t firstGt = scan::npos;     // the first and the last ">" at or after p, outside
    std::size_t lastGt = scan::npos;      // a tag
    PlainTurn turn = PlainTurn::None;
};

// The events of one word of a usual line: lt and gt hold the bits of its "<" and ">", bit b
// for the byte at base + b (positions wrap as unsigned numbers, so base may stand before the
// line's first byte). For such a line the steps come to this: each tag from its "<" to the
// next ">" goes (2d), and with it the text kept so far up to its last ">" (2d with gt before
// lt, taken again until the kept text holds none), or the rest of the line when no ">"
// follows; with kComments, a tag with a "<!--" at or after its "<" (lastComment is where the
// line's last one begins) goes up to the first "-->" (findClose(at), npos when none) and
// through its ">" (2c, 2d), or, with no "-->", the rest of the line goes and a comment begins.
// Outside a tag the walk goes to the next "<" or ">", inside one to the ">" that ends it, the
// bits between passed over at once. false when the walk ended short of the line's end.
template <bool kComments, class Walk, class FindClose>
[[gnu::always_inline]] inline bool FilterPlainWord(Walk& s, std::size_t base, std::uint64_t lt, std::uint64_t gt,
                                                   std::size_t lastComment, FindClose&& findClose)
{
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    // The ">" bits from the one that may end the tag on (with kComments, the tag's end may lie
    // past the bits in from).
    const auto closers = [&s, base, gt](std::uint64_t from) {
        const auto at = static_cast<std::ptrdiff_t>(s.tagEnd - base);
        if (kComments && at >= 64)
            return std::uint64_t{0};
        if (kComments && at > 0)
            from &= kAll << at;
        return gt & from;
    };
    std::uint64_t both = lt | gt;
    if (s.bInTag) {
        const std::uint64_t close = closers(kAll);
        if (close == 0)
            return true;
        const unsigned bit = static_cast<unsigned>(__builtin_ctzll(close));
        // 2e: on after the tag's ">".
        s.p = base + bit + 1;
        s.bInTag = false;
        s.firstGt = s.lastGt = scan::npos;
        both &= (kAll << bit) << 1;
    }
    while (both != 0) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctzll(both));
        const std::uint64_t one = std::uint64_t{1} << bit;
        const std::size_t at = base + bit;
        if ((gt & one) != 0) {
            s.firstGt = s.firstGt == scan::npos ? at : s.firstGt;
            s.lastGt = at;
            both ^= one;
            continue;
        }
        // 2b, 2c, 2d: a tag.
        s.bTagged = true;
        s.tagEnd = at;
        if constexpr (kComments) {
            if (lastComment != scan::npos && lastComment >= at) {
                if (s.lastGt != scan::npos) {
                    // The kept text holds a ">": the steps one by one take this turn.
                    s.turn = PlainTurn::Steps;
                    return false;
                }
                const std::size_t close = findClose(at);
                if (close == scan::npos) {
                    s.kept.Keep(s.p, at);
                    s.turn = PlainTurn::CommentBegins;
                    return false;
                }
                s.tagEnd = close + 2;
            }
        }
        // The kept text up to its last ">" goes (gt before lt), then the tag.
        if (s.lastGt != scan::npos)
            s.kept.Set(s.lastGt + 1, at);
        else
            s.kept.Keep(s.p, at);
        const std::uint64_t close = closers((kAll << bit) << 1);
        if (close == 0) {
            s.bInTag = true;
            return true;
        }
        const unsigned closeBit = static_cast<unsigned>(__builtin_ctzll(close));
        s.p = base + closeBit + 1;
        s.firstGt = s.lastGt = scan::npos;
        both &= (kAll << closeBit) << 1;
    }
    return true;
}

// The end of the walk over a usual line whose read bytes end at end: what is left after the
// last tag (3a, 3c, 3e), and the flags. The walk must not have taken the turn to the steps.
template <class Walk>
inline void FinishPlainLine(Walk& s, std::size_t end, FilterState& state)
{
    if (s.turn == PlainTurn::CommentBegins) {
        state.bInComment = true;  // 2c: no "-->": the line is cut at lt
    } else if (s.bInTag) {
        // 2d: no ">" after the tag: the line is cut at its "<".
    } else if (s.firstGt != scan::npos) {
        s.kept.Set(s.firstGt + 1, end);  // 3a
    } else if (!s.bTagged && state.bInStyle) {
        s.kept.Set(0, 0);  // 3c
    } else {
        s.kept.Keep(s.p, end);  // 3e
    }
    if (s.bTagged)
        state.bInStyle = false;
}

// What the walk of FilterLines keeps of a line: spans of the read text, in order, each
// starting after a removal. More than kMaxSpans make the line take the steps one by one.
class LineSpans {
public:
    static constexpr int kMaxSpans = 32;

    void Keep(std::size_t from, std::size_t to)
    {
        if (from == to)
            return;
        if (m_n > 0 && m_end[m_n - 1] == from) {
            m_end[m_n - 1] = to;
        } else if (m_n < kMaxSpans) {
            m_begin[m_n] = from;
            m_end[m_n] = to;
            ++m_n;
        } else {
            m_bOverflow = true;
        }
    }
    void Set(std::size_t from, std::size_t to)
    {
        m_n = 0;
        Keep(from, to);
    }
    void Reset()
    {
        m_n = 0;
        m_bOverflow = false;
    }
    [[nodiscard]] bool Overflow() const { return m_bOverflow; }
    [[nodiscard]] int Count() const { return m_n; }
    [[nodiscard]] std::size_t Begin(int i) const { return m_begin[i]; }
    [[nodiscard]] std::size_t End(int i) const { return m_end[i]; }

private:
    int m_n = 0;
    bool m_bOverflow = false;
    std::size_t m_begin[kMaxSpans];
    std::size_t m_end[kMaxSpans];
};

// Whether a line that holds the Cand mark at pAt ("<" followed by "=", "S" or "s") needs the
// steps one by one: a "<=" or a style opener begins there. 8 bytes from pAt may be read; pEnd
// is the end of the line.
inline bool CandNeedsSteps(const char* pAt, const char* pEnd)
{
    const char second = pAt[1];
    if (second == 's' || second == 'S') {
        // "<style>", "<STYLE>" or "<Style>": 7 bytes, compared at once; most are "<span".
        if (pEnd - pAt < 7)
            return false;
        std::uint64_t word;
        std::memcpy(&word, pAt, 8);
        word &= 0x00FFFFFFFFFFFFFFULL;
        std::uint64_t style, upper, title;
        std::memcpy(&style, "<style>\0", 8);
        std::memcpy(&upper, "<STYLE>\0", 8);
        std::memcpy(&title, "<Style>\0", 8);
        return word == style || word == upper || word == title;
    }
    return second == '=';
}

// Filters the lines of text from pos on and hands each line of the store, its entities
// decoded, to emit(std::string_view line, bool bPadded), which answers whether to go on
// (bPadded: 64 bytes after the line may be read). A line without a line end is taken only
// when bTextEnds (it ends the article); otherwise the walk stops before it. Returns the
// position after the last line taken. Exhausted memory in the steps (or for the marks of a
// long line) sets rbFailed, and from then on every line comes as read (entities still
// decoded). Exhausted memory for decoding raises std::bad_alloc. nReadable bytes from
// text.data() may be read (at least text.size() + 8).
template <class Emit>
std::size_t FilterLines(std::string_view text, std::size_t nReadable, scan::TextMarks& marks, std::size_t pos,
                        bool bTextEnds, FilterState& state, bool& rbFailed, LineBuffers& buffers, Emit&& emit)
{
    using scan::Mark;
    using scan::npos;
    constexpr int kLt = static_cast<int>(Mark::Lt);
    constexpr int kGt = static_cast<int>(Mark::Gt);
    constexpr int kAmp = static_cast<int>(Mark::Amp);
    constexpr int kLf = static_cast<int>(Mark::Lf);
    constexpr int kCand = static_cast<int>(Mark::Cand);
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    const char* const pText = text.data();
    const std::size_t nText = text.size();
    const auto noClose = [](std::size_t) { return npos; };
    LineSpans spans;
    while (pos < nText) {
        std::size_t lf = npos;
        std::string_view line;
        bool bPadded = true;
        bool bMayHoldAmp = true;
        bool bAsRead = rbFailed;
        if (!rbFailed) {
            // One walk over the words of the line's marks, to its line end, that filters the
            // usual line on the way (FilterPlainWord): outside a comment, and with no Cand
            // mark but a "<s" that begins no style opener. A line with a "<!--" is walked
            // again once its last one is known; one that needs the steps one by one still has
            // its end found by the walk, and what the walk kept of it is dropped.
            marks.Keep(pos);
            bool bSteps = state.bInComment;
            std::size_t lastComment = npos;
            std::uint64_t amps = 0;
            spans.Reset();
            PlainWalk<LineSpans> walk{spans, pos};
            std::size_t w = pos / 64;
            std::uint64_t inLine = kAll << (pos % 64);
            try {
                while (w * 64 < nText && lf == npos) {
                    // The words marked so far, without a call in between; then more.
                    (void)marks.Block(w);
                    const scan::BlockMarks* const pBlocks = marks.Blocks();
                    const std::size_t wHeld = marks.FirstBlock();
                    const std::size_t wStop = std::min(wHeld + marks.HeldBlocks(), (nText + 63) / 64);
                    for (; w < wStop; ++w, inLine = kAll) {
                        const scan::BlockMarks& block = pBlocks[w - wHeld];
                        const std::uint64_t ends = block.bits[kLf] & inLine;
                        if (ends != 0)
                            inLine &= (ends & (~ends + 1)) - 1;
                        amps |= block.bits[kAmp] & inLine;
                        const std::size_t base = w * 64;
                        for (std::uint64_t cands = block.bits[kCand] & inLine; cands != 0 && !bSteps;
                             cands &= cands - 1) {
                            const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(cands));
                            const std::size_t lineEnd =
                                ends != 0 ? base + static_cast<std::size_t>(__builtin_ctzll(ends)) : nText;
                            if (pText[at + 1] == '!') {
                                if (lineEnd - at >= 4 && std::memcmp(pText + at, "<!--", 4) == 0)
                                    lastComment = at;
                            } else {
                                bSteps = CandNeedsSteps(pText + at, pText + lineEnd);
                            }
                        }
                        if (!bSteps && lastComment == npos)
                            FilterPlainWord<false>(walk, base, block.bits[kLt] & inLine, block.bits[kGt] & inLine,
                                                   npos, noClose);
                        if (ends != 0) {
                            lf = base + static_cast<std::size_t>(__builtin_ctzll(ends));
                            break;
                        }
                    }
                }
            } catch (const std::bad_alloc&) {
                rbFailed = bAsRead = true;
            }
            if (!bAsRead) {
                if (lf == npos && !bTextEnds)
                    return pos;
                const std::size_t end = lf != npos ? lf : nText;
                // CR LF ends the line as LF does; a lone CR stays.
                const std::size_t rawEnd = lf != npos && end > pos && pText[end - 1] == '\r' ? end - 1 : end;
                const std::string_view raw(pText + pos, rawEnd - pos);
                bMayHoldAmp = amps != 0;
                const scan::LineMarks lineMarks(marks, pos, raw.size());
                if (!bSteps && lastComment != npos) {
                    // The walk again, a comment's opener known: positions of the line.
                    spans.Reset();
                    PlainWalk<LineSpans> again{spans, pos};
                    const auto findClose = [raw, &lineMarks, pos](std::size_t at) {
                        const std::size_t close = FindCommentEnd(raw, lineMarks, at - pos);
                        return close == npos ? npos : close + pos;
                    };
                    const std::size_t wLast = rawEnd > pos ? (rawEnd - 1) / 64 : pos / 64;
                    for (std::size_t v = pos / 64; v <= wLast && rawEnd > pos; ++v) {
                        std::uint64_t mask = kAll;
                        if (v == pos / 64)
                            mask &= kAll << (pos % 64);
                        if (v == wLast && rawEnd % 64 != 0)
                            mask &= ~(kAll << (rawEnd % 64));
                        const scan::BlockMarks& block = marks.Blocks()[v - marks.FirstBlock()];
                        if (!FilterPlainWord<true>(again, v * 64, block.bits[kLt] & mask, block.bits[kGt] & mask,
                                                   lastComment, findClose))
                            break;
                    }
                    bSteps = again.turn == PlainTurn::Steps;
                    if (!bSteps)
                        FinishPlainLine(again, rawEnd, state);
                } else if (!bSteps) {
                    FinishPlainLine(walk, rawEnd, state);
                }
                bSteps = bSteps || spans.Overflow();
                try {
                    if (!bSteps) {
                        const int nSpans = spans.Count();
                        if (nSpans == 1) {
                            line = std::string_view(pText + spans.Begin(0), spans.End(0) - spans.Begin(0));
                        } else if (nSpans > 1) {
                            // The spans, gathered in the buffer (whose room, 64 bytes more than
                            // it holds, stays from line to line).
                            std::size_t nKept = 0;
                            for (int i = 0; i < nSpans; ++i)
                                nKept += spans.End(i) - spans.Begin(i);
                            if (buffers.kept.size() < nKept + 64)
                                buffers.kept.resize(std::max(2 * buffers.kept.size(), nKept + 64));
                            char* pTo = buffers.kept.data();
                            for (int i = 0; i < nSpans; ++i) {
                                const std::size_t n = spans.End(i) - spans.Begin(i);
                                CopySpan(pTo, pText + spans.Begin(i), n, spans.End(i) + 64 <= nReadable);
                                pTo += n;
                            }
                            line = std::string_view(buffers.kept.data(), nKept);
                        } else {
                            line = std::string_view(pText + pos, 0);
                        }
                    } else {
                        const scan::KeptText steps =
                            FilterKept(raw, nReadable - pos, lineMarks, state, buffers.kept);
                        line = steps.bOwn ? std::string_view(buffers.kept).substr(steps.begin, steps.end - steps.begin)
                                          : raw.substr(steps.begin, steps.end - steps.begin);
                        // A slice of the buffer is followed by room that may be read only
                        // when the walk of the usual line made it; the steps keep it exact.
                        bPadded = !steps.bOwn;
                    }
                } catch (const std::bad_alloc&) {
                    rbFailed = true;
                    line = raw;
                }
            }
        }
        if (bAsRead) {
            // Without marks the line ends are found by a plain search, and the line comes as
            // read.
            lf = npos;
            if (const void* pLf = std::memchr(pText + pos, '\n', nText - pos))
                lf = static_cast<std::size_t>(static_cast<const char*>(pLf) - pText);
            if (lf == npos && !bTextEnds)
                return pos;
            const std::size_t end = lf != npos ? lf : nText;
            line = std::string_view(pText + pos, (lf != npos && end > pos && pText[end - 1] == '\r' ? end - 1 : end) - pos);
            bMayHoldAmp = true;
        }
        pos = lf != npos ? lf + 1 : nText;
        if (line.empty())
            continue;
        if (bMayHoldAmp) {
            // The decoded line is no longer than the line; the buffer keeps 64 bytes more.
            if (buffers.decoded.size() < line.size() + 64)
                buffers.decoded.resize(std::max(2 * buffers.decoded.size(), line.size() + 64));
            if (const std::size_t n = DecodeEntitiesInto(line, bPadded, buffers.decoded.data()); n != npos) {
                line = std::string_view(buffers.decoded.data(), n);
                bPadded = true;
            }
        }
        if (!emit(line, bPadded))
            return pos;
    }
    return pos;
}

}  // namespace markup::detail
