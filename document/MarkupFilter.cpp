#include "MarkupFilter.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace markup {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The first occurrence of a needle at or after a position, for positions asked in
// nondecreasing order. A hit stays the answer to every later ask up to it, so over all the
// asks of a line the line is scanned about once.
class ForwardFinder {
public:
    ForwardFinder(std::string_view text, std::string_view needle) : m_text(text), m_needle(needle) {}

    std::size_t At(std::size_t from)
    {
        assert(from >= m_from);
        m_from = from;
        if (m_bSearched && (m_hit == npos || from <= m_hit))
            return m_hit;
        m_bSearched = true;
        m_hit = m_needle.size() == 1 ? m_text.find(m_needle[0], from) : m_text.find(m_needle, from);
        return m_hit;
    }

private:
    std::string_view m_text;
    std::string_view m_needle;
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

LastOpeners FindLastOpeners(std::string_view line)
{
    LastOpeners last;
    std::size_t end = line.size();
    while (end > 0 && (last.style == npos || last.comment == npos)) {
        const void* hit = ::memrchr(line.data(), '<', end);
        if (!hit)
            break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - line.data());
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
    LineEdit(std::string_view raw, std::string& rBuf) : m_raw(raw), m_buf(rBuf) {}

    [[nodiscard]] std::size_t Next() const { return m_next; }

    // Moves the read bytes from Next() up to pos into K.
    void Keep(std::size_t pos)
    {
        if (m_bOwn)
            m_buf.append(m_raw.substr(m_next, pos - m_next));
        m_keptEnd += pos - m_next;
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
            if (const void* hit = std::memchr(Data() + from, '>', m_keptEnd - from)) {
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
    std::string& m_buf;
    bool m_bOwn = false;
    std::size_t m_keptBegin = 0;  // K is Data()[m_keptBegin, m_keptEnd)
    std::size_t m_keptEnd = 0;
    std::size_t m_gtCursor = 0;
    std::size_t m_next = 0;
};

// The steps of MarkupFilter.h on one line; what they leave is described by the result, with the
// bytes of the buffer when it says so.
KeptText FilterKept(std::string_view raw, FilterState& state, std::string& rBuf)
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
    ForwardFinder nextLt(raw, "<");
    ForwardFinder nextGt(raw, ">");
    ForwardFinder nextClose(raw, "-->");
    std::optional<LastOpeners> last;
    LineEdit line(raw, rBuf);

    for (;;) {
        const std::size_t lt = nextLt.At(line.Next());
        const bool bTag = lt != npos && !(lt + 1 < raw.size() && raw[lt + 1] == '=');
        if (bTag) {
            if (!last)
                last = FindLastOpeners(raw);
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
    const KeptText kept = FilterKept(rLine.view(), state, buf);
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
    const KeptText kept = FilterKept(raw, m_state, m_buf);
    const std::string_view from = kept.bOwn ? std::string_view(m_buf) : raw;
    return from.substr(kept.begin, kept.end - kept.begin);
}

void DecodeEntities(std::string_view text, std::string& rOut)
{
    rOut.clear();
    rOut.reserve(text.size());
    // "&lt;", "&gt;" and "&nbsp;" in one pass: each begins with the only "&" it holds, so
    // their occurrences never overlap, and neither "<" nor ">" is part of any of them, so
    // the first two replacements make no new occurrence for the later ones. The pass finds
    // exactly what the three passes one after the other would find.
    std::size_t copied = 0;
    for (std::size_t amp = text.find('&'); amp != npos; amp = text.find('&', amp + 1)) {
        const std::string_view rest = text.substr(amp);
        std::size_t nLength = 0;
        if (rest.starts_with("&lt;") || rest.starts_with("&gt;"))
            nLength = 4;
        else if (rest.starts_with("&nbsp;"))
            nLength = 6;
        else
            continue;
        rOut.append(text.substr(copied, amp - copied));
        if (nLength == 4)
            rOut += rest[1] == 'l' ? '<' : '>';
        copied = amp + nLength;
        amp = copied - 1;
    }
    rOut.append(text.substr(copied));

    // "&quot;" after that, over what the removals of "&nbsp;" joined, in place: the text
    // only gets shorter, so every byte is read before anything is written over it.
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
