// SPDX-License-Identifier: MIT
#include "document/MarkupFilter.h"

#include "document/FilterLines.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace markup {

namespace {

// The article is read 256 KB at a time, into a buffer that stays in the processor's cache.
constexpr std::size_t kReadBlock = 256 * 1024;

using scan::KeptText;
using scan::LineEdit;
using scan::LineMarks;
using scan::Mark;
using scan::npos;

// Where the last style opener and the last "<!--" of the read line begin (npos: none). One of
// them occurs at or after a position exactly when its last one begins there or later.
struct LastOpeners {
    std::size_t style = npos;
    std::size_t comment = npos;
};

// Whether text begins with "<!--" or a style opener.
bool IsOpener(std::string_view text)
{
    if (text.size() < 4)
        return false;
    switch (text[1]) {
    case '!':
        return text.starts_with("<!--");
    case 'S':
        return text.starts_with("<STYLE>") || text.starts_with("<Style>");
    case 's':
        return text.starts_with("<style>");
    default:
        return false;
    }
}

LastOpeners FindLastOpeners(std::string_view line, const LineMarks& marks)
{
    LastOpeners last;
    std::size_t end = line.size();
    while (end > 0 && (last.style == npos || last.comment == npos)) {
        const std::size_t at = marks.Prev(Mark::Lt, end);
        if (at == npos)
            break;
        const std::string_view rest = line.substr(at);
        // Most tags are neither: their second byte tells.
        if (const char second = rest.size() > 1 ? rest[1] : '\0'; second != 'S' && second != 's' && second != '!') {
            end = at;
            continue;
        }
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

using detail::FindCommentEnd;

// What the Cand marks of a line tell: whether it holds a "<=" or a style opener (the general
// steps take such a line), and where its last "<!--" begins (npos: none).
struct LineCands {
    bool bGeneral = false;
    std::size_t lastComment = npos;
};

LineCands ReadCands(std::string_view raw, const LineMarks& marks)
{
    LineCands cands;
    marks.ForEach(Mark::Cand, [&](std::size_t at) {
        // A Cand mark is a "<" followed by one of the bytes that these begin with.
        const std::string_view rest = raw.substr(at);
        if (rest.size() < 2)
            return true;
        if (rest[1] == '=' || IsOpener(rest)) {
            if (rest[1] != '!') {
                cands.bGeneral = true;
                return false;
            }
            cands.lastComment = at;
        }
        return true;
    });
    return cands;
}

// The text kept by the walk over a usual line (FilterPlainWord) for the steps one line at a
// time: a slice of the read line while it can be; else it is gathered in rBuf, whose room
// for the whole line is made once (the one allocation, none when rBuf already has it, and
// before any change), and whose size may then be larger than what it holds.
class GatheredText {
public:
    GatheredText(std::string_view raw, std::size_t nReadable, std::string& rBuf)
        : m_raw(raw), m_nReadable(nReadable), m_buf(rBuf)
    {
    }
    void Keep(std::size_t from, std::size_t to)
    {
        if (from == to)
            return;
        if (!m_bOwn) {
            if (m_begin == m_end || m_end == from) {
                m_begin = m_begin == m_end ? from : m_begin;
                m_end = to;
                return;
            }
            // Bytes kept after a removal: the kept text moves to the buffer.
            if (m_buf.size() < m_raw.size() + 64)
                m_buf.resize(m_raw.size() + 64);
            std::memcpy(m_buf.data(), m_raw.data() + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
            m_bOwn = true;
        }
        detail::CopySpan(m_buf.data() + m_end, m_raw.data() + from, to - from, to + 64 <= m_nReadable);
        m_end += to - from;
    }
    void Set(std::size_t from, std::size_t to)
    {
        m_bOwn = false;
        m_begin = from;
        m_end = to;
    }
    [[nodiscard]] KeptText Kept() const { return {m_bOwn, m_begin, m_end}; }

private:
    std::string_view m_raw;
    std::size_t m_nReadable;
    std::string& m_buf;
    bool m_bOwn = false;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

// The steps for the usual line, outside a comment, in which no "<" is "<=" or a style opener,
// and whose last "<!--" begins at lastComment (npos: none), by the walk of FilterPlainWord;
// nothing for the rare turn that the steps one by one take. nReadable bytes from raw.data()
// may be read (at least raw.size()).
std::optional<KeptText> FilterPlainTags(std::string_view raw, std::size_t nReadable, const LineMarks& marks,
                                        std::size_t lastComment, FilterState& state, std::string& rBuf)
{
    GatheredText kept(raw, nReadable, rBuf);
    detail::PlainWalk<GatheredText> walk{kept, 0};
    const auto findClose = [raw, &marks](std::size_t at) { return FindCommentEnd(raw, marks, at); };
    marks.ForEachTagWord([&](std::ptrdiff_t base, std::uint64_t lt, std::uint64_t gt) {
        return detail::FilterPlainWord<true>(walk, static_cast<std::size_t>(base), lt, gt, lastComment, findClose);
    });
    if (walk.turn == detail::PlainTurn::Steps)
        return std::nullopt;
    detail::FinishPlainLine(walk, raw.size(), state);
    return kept.Kept();
}

}  // namespace

// The first "-->" at or after from: found by its ">", from the marks.
std::size_t detail::FindCommentEnd(std::string_view raw, const LineMarks& marks, std::size_t from)
{
    for (std::size_t gt = marks.Next(Mark::Gt, from + 2); gt != npos; gt = marks.Next(Mark::Gt, gt + 1)) {
        if (raw[gt - 1] == '-' && raw[gt - 2] == '-')
            return gt - 2;
    }
    return npos;
}

KeptText detail::FilterKept(std::string_view raw, std::size_t nReadable, const LineMarks& marks, FilterState& state,
                    std::string& rBuf)
{
    // 3d. A comment begun on an earlier line: no tag counts (steps 2 and 3a to 3c need
    // in-comment clear) until a line holds "-->", and that line stays whole.
    if (state.bInComment) {
        if (FindCommentEnd(raw, marks, 0) == npos)
            return {false, 0, 0};
        state.bInComment = false;
        return {false, 0, raw.size()};
    }

    const LineCands cands = ReadCands(raw, marks);
    if (!cands.bGeneral) {
        if (const std::optional<KeptText> kept =
                FilterPlainTags(raw, nReadable, marks, cands.lastComment, state, rBuf))
            return *kept;
    }

    // Positions below are positions of the read line. The current line is K followed by the
    // read bytes from line.Next() on, and the search position is the end of K; so every
    // search at or after lt looks at the read line from lt on.
    scan::ForwardFinder nextLt([&marks](std::size_t from) { return marks.Next(Mark::Lt, from); });
    scan::ForwardFinder nextGt([&marks](std::size_t from) { return marks.Next(Mark::Gt, from); });
    scan::ForwardFinder nextClose([raw, &marks](std::size_t from) { return FindCommentEnd(raw, marks, from); });
    std::optional<LastOpeners> last;
    LineEdit line(raw, marks, rBuf);

    for (;;) {
        // 1. lt: the first "<" at or after the search position.
        const std::size_t lt = nextLt.At(line.Next());
        const bool bTag = lt != npos && !(lt + 1 < raw.size() && raw[lt + 1] == '=');
        if (bTag) {
            if (!last)
                last = FindLastOpeners(raw, marks);
            // 2a. A style opener at or after lt: the line is cut at lt, a style block begins.
            if (OccursAtOrAfter(last->style, lt)) {
                line.Keep(lt);
                state.bInStyle = true;
                return line.Finish(false);
            }
            // 2b. Any other tag ends a style block.
            state.bInStyle = false;

            // 2c. "<!--" at or after lt: the read line goes on after lt at the comment's
            // "-->", its bytes from lt up to it removed; without one the line is cut at lt and
            // a comment begins.
            std::size_t resume = lt;
            if (OccursAtOrAfter(last->comment, lt)) {
                resume = nextClose.At(lt);
                if (resume == npos) {
                    line.Keep(lt);
                    state.bInComment = true;
                    return line.Finish(false);
                }
            }

            // 2d. The line is now K, the read bytes up to lt, and the read bytes from resume;
            // gt is its first ">".
            line.Keep(lt);
            if (const std::size_t gt = line.FirstGtInKept(); gt != npos) {
                // gt before lt: the end of a tag begun earlier, the line's start goes. 2e.
                line.DropThrough(gt);
                line.Skip(resume);
                continue;
            }
            const std::size_t gt = nextGt.At(resume);
            if (gt == npos)
                return line.Finish(false);  // no ">": cut at lt
            // gt after lt: lt..gt goes. 2e: back to 1 where the byte after gt now stands.
            line.Skip(gt + 1);
            continue;
        }

        // 3a. No tag at or after the search position, outside a comment: a line with a ">"
        // loses everything up to its first ">", in K or after it.
        if (const std::size_t gt = line.FirstGtInKept(); gt != npos) {
            line.DropThrough(gt);
            return line.Finish(true);
        }
        if (const std::size_t gt = nextGt.At(line.Next()); gt != npos) {
            line.Keep(gt + 1);
            line.DropThrough(line.FirstGtInKept());
            return line.Finish(true);
        }
        // 3b. "<=" is no tag: search on after it.
        if (lt != npos) {
            line.Keep(lt + 1);
            continue;
        }
        // 3c. Inside a style block the line is emptied.
        if (state.bInStyle)
            return {false, 0, 0};
        // 3e. Otherwise the line stays as it is.
        return line.Finish(true);
    }
}


void FilterLine(CString& rLine, FilterState& state)
{
    std::string buf;
    const std::string_view raw = rLine.view();
    scan::TextMarks textMarks(raw);
    textMarks.MarkAll();
    const KeptText kept = detail::FilterKept(raw, raw.size(), LineMarks(textMarks, 0, raw.size()), state, buf);
    if (!kept.bOwn) {
        // A slice of the line as read: cut it in place.
        rLine.Delete(static_cast<int>(kept.end), rLine.GetLength() - static_cast<int>(kept.end));
        rLine.Delete(0, static_cast<int>(kept.begin));
        return;
    }
    buf.resize(kept.end);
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

ArticleFilter::ArticleFilter(Reader read) : m_read(std::move(read)), m_marks({}) {}

void ArticleFilter::Refill()
{
    const std::size_t nTail = m_nSize - m_pos;
    if (nTail == m_nCapacity) {
        // A line longer than the buffer: twice the room (the first time, the buffer's size).
        // The room after it, which may be read, is cleared once.
        const std::size_t nCapacity = m_nCapacity == 0 ? kReadBlock : 2 * m_nCapacity;
        std::unique_ptr<char[]> pData(new char[nCapacity + detail::kReadPadding]());
        if (nTail > 0)  // the first buffer has none, and no old block to copy from
            std::memcpy(pData.get(), m_pData.get() + m_pos, nTail);
        m_pData = std::move(pData);
        m_nCapacity = nCapacity;
    } else if (m_pos > 0) {
        std::memmove(m_pData.get(), m_pData.get() + m_pos, nTail);
    }
    m_nSize = nTail;
    m_pos = 0;
    const std::size_t nRead = m_read(m_pData.get() + m_nSize, m_nCapacity - m_nSize);
    if (nRead == 0)
        m_bEof = true;
    m_nSize += nRead;
    m_marks.Reset({m_pData.get(), m_nSize});
}

bool ArticleFilter::Next(std::string_view& rLine)
{
    for (;;) {
        if (m_nextLine < m_lines.size()) {
            const BatchLine& line = m_lines[m_nextLine++];
            rLine = std::string_view((line.bRead ? m_pData.get() : m_batch.data()) + line.begin, line.size);
            return true;
        }
        m_lines.clear();
        m_batch.clear();
        m_nextLine = 0;
        if (m_pos == m_nSize && m_bEof)
            return false;
        // The lines that are whole in the buffer, some at a time: those that are slices of
        // the read text stay where they are, the others are copied into the batch.
        const char* const pRead = m_pData.get();
        const std::size_t nTaken = m_pos;
        m_pos = detail::FilterLines(
            std::string_view(pRead, m_nSize), m_nCapacity + detail::kReadPadding, m_marks, m_pos, m_bEof, m_state,
            m_bFailed, m_buffers, [this, pRead](std::string_view line, bool) {
                if (line.data() >= pRead && line.data() < pRead + m_nSize) {
                    m_lines.push_back({true, static_cast<std::size_t>(line.data() - pRead), line.size()});
                } else {
                    m_lines.push_back({false, m_batch.size(), line.size()});
                    m_batch.append(line);
                }
                return m_lines.size() < 256 && m_batch.size() < 64 * 1024;
            });
        // No line could be taken: the next one goes on past what has been read.
        if (m_lines.empty() && m_pos == nTaken && !(m_pos == m_nSize && m_bEof))
            Refill();
    }
}

std::size_t detail::DecodeEntitiesInto(std::string_view text, bool bPadded, char* pOut)
{
    // The four entities in one pass. Each begins with the only "&" it holds, so their
    // occurrences never overlap; and none of "<", ">" and "\"" is part of any of them, so
    // those replacements make no new occurrence. The one pass thus finds what the passes one
    // after the other would find, except an "&quot;" that the removal of an "&nbsp;" joins
    // together, as in "&qu&nbsp;ot;": a second pass below takes those.
    constexpr std::string_view kQuot = "&quot;";
    const char* pFrom = text.data();
    const char* const pEnd = pFrom + text.size();
    char* pTo = pOut;
    bool bJoined = false;
    const auto* pAmp = text.empty() ? nullptr : static_cast<const char*>(std::memchr(pFrom, '&', text.size()));
    if (!pAmp)
        return npos;
    for (;; pAmp = static_cast<const char*>(std::memchr(pFrom, '&', static_cast<std::size_t>(pEnd - pFrom)))) {
        const char* const pCopyEnd = pAmp ? pAmp : pEnd;
        detail::CopySpan(pTo, pFrom, static_cast<std::size_t>(pCopyEnd - pFrom), bPadded);
        pTo += pCopyEnd - pFrom;
        if (!pAmp)
            break;
        const auto nRest = static_cast<std::size_t>(pEnd - pAmp);
        if (nRest >= 4 && std::memcmp(pAmp, "&lt;", 4) == 0) {
            *pTo++ = '<';
            pFrom = pAmp + 4;
        } else if (nRest >= 4 && std::memcmp(pAmp, "&gt;", 4) == 0) {
            *pTo++ = '>';
            pFrom = pAmp + 4;
        } else if (nRest >= 6 && std::memcmp(pAmp, "&nbsp;", 6) == 0) {
            // A removal can join an "&quot;" only where the text before it ends in the start
            // of one, from its "&" on: the last "&" of what is written, within five bytes.
            if (!bJoined) {
                for (char* p = pTo; p > pOut && pTo - p < static_cast<std::ptrdiff_t>(kQuot.size()) - 1;) {
                    if (*--p == '&') {
                        bJoined = kQuot.starts_with(std::string_view(p, static_cast<std::size_t>(pTo - p)));
                        break;
                    }
                }
            }
            pFrom = pAmp + 6;
        } else if (nRest >= 6 && std::memcmp(pAmp, "&quot;", 6) == 0) {
            *pTo++ = '"';
            pFrom = pAmp + 6;
        } else {
            *pTo++ = '&';
            pFrom = pAmp + 1;
        }
    }
    std::size_t nSize = static_cast<std::size_t>(pTo - pOut);
    if (!bJoined)
        return nSize;

    // "&quot;" over what the removals joined, in place: the text only gets shorter, so every
    // byte is read before anything is written over it.
    const std::string_view joined(pOut, nSize);
    std::size_t hit = joined.find(kQuot);
    if (hit == npos)
        return nSize;
    std::size_t to = hit;
    while (hit != npos) {
        pOut[to++] = '"';
        const std::size_t from = hit + kQuot.size();
        hit = joined.find(kQuot, from);
        const std::size_t n = (hit == npos ? nSize : hit) - from;
        std::memmove(pOut + to, pOut + from, n);
        to += n;
    }
    return to;
}

void DecodeEntities(std::string_view text, std::string& rOut)
{
    rOut.resize(text.size() + 64);
    const std::size_t n = detail::DecodeEntitiesInto(text, false, rOut.data());
    if (n == npos)
        rOut.assign(text);
    else
        rOut.resize(n);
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
