#include "document/MarkupFilter.h"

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

// The first "-->" at or after from: found by its ">", from the marks.
std::size_t FindCommentEnd(std::string_view line, const LineMarks& marks, std::size_t from)
{
    for (std::size_t gt = marks.Next(Mark::Gt, from + 2); gt != npos; gt = marks.Next(Mark::Gt, gt + 1)) {
        if (line[gt - 1] == '-' && line[gt - 2] == '-')
            return gt - 2;
    }
    return npos;
}

// The steps for the usual line, outside a comment, in which no "<" is "<=" or a style opener;
// nothing for any other line, and for the rare turns below that the general steps take. For
// such a line the steps come to this: each tag from its "<" to the next ">" goes (2d), and
// with it the text kept so far up to its last ">" (2d with gt before lt, taken again until
// the kept text holds none), or the rest of the line when no ">" follows; a tag with a "<!--"
// at or after its "<" goes up to the first "-->" and through its ">" (2c, 2d), or, with no
// "-->", the rest of the line goes and a comment begins; after the last tag the rest stays,
// but only after its first ">" if it has one (3a), and an untagged line of a style block goes
// (3c). The same bytes as the general steps, in one walk over the line's marks.
std::optional<KeptText> FilterPlainTags(std::string_view raw, const LineMarks& marks, FilterState& state,
                                        std::string& rBuf)
{
    std::size_t lastComment = npos;  // where the last "<!--" begins
    const bool bPlain = marks.ForEach(Mark::Lt, [&](std::size_t at) {
        if (at + 1 >= raw.size())
            return true;
        switch (raw[at + 1]) {
        case '=':
            return false;
        case '!':
            if (raw.substr(at).starts_with("<!--"))
                lastComment = at;
            return true;
        case 'S':
        case 's':
            return !IsOpener(raw.substr(at));
        default:
            return true;
        }
    });
    if (!bPlain)
        return std::nullopt;

    // The kept text: raw[keptBegin, keptEnd), or the buffer when bOwn. After each tag it
    // holds no ">".
    bool bOwn = false;
    std::size_t keptBegin = 0;
    std::size_t keptEnd = 0;
    const auto keep = [&](std::size_t from, std::size_t to) {
        if (from == to)
            return;
        if (bOwn) {
            rBuf.append(raw.substr(from, to - from));
            keptEnd = rBuf.size();
        } else if (keptBegin == keptEnd || keptEnd == from) {
            keptBegin = keptBegin == keptEnd ? from : keptBegin;
            keptEnd = to;
        } else {
            // Bytes kept after a removal: the kept text moves to the buffer, reserved once for
            // the line (the one allocation).
            rBuf.clear();
            rBuf.reserve(raw.size());
            rBuf.assign(raw.substr(keptBegin, keptEnd - keptBegin));
            rBuf.append(raw.substr(from, to - from));
            bOwn = true;
            keptBegin = 0;
            keptEnd = rBuf.size();
        }
    };

    const bool bWasInStyle = state.bInStyle;
    std::size_t p = 0;             // the search position, in the read line
    bool bInTag = false;           // between a tag's "<" and the ">" that ends it
    std::size_t tagEnd = 0;        // the first ">" that may end the tag stands here or later
    std::size_t firstGt = npos;    // the first and the last ">" at or after p, outside a tag
    std::size_t lastGt = npos;
    enum class Turn { None, General, CommentBegins };
    Turn turn = Turn::None;
    marks.ForEachTagByte([&](std::size_t at, bool bLt) {
        if (bInTag) {
            if (!bLt && at >= tagEnd) {
                // 2e: on after the tag's ">".
                p = at + 1;
                bInTag = false;
                firstGt = lastGt = npos;
            }
            return true;
        }
        if (!bLt) {
            firstGt = firstGt == npos ? at : firstGt;
            lastGt = at;
            return true;
        }
        // 2b, 2c, 2d: a tag.
        state.bInStyle = false;
        tagEnd = at;
        if (lastComment != npos && lastComment >= at) {
            if (lastGt != npos) {
                // The kept text holds a ">": the general steps take this turn.
                turn = Turn::General;
                return false;
            }
            const std::size_t close = FindCommentEnd(raw, marks, at);
            if (close == npos) {
                keep(p, at);
                turn = Turn::CommentBegins;
                return false;
            }
            tagEnd = close + 2;
        }
        // The kept text up to its last ">" goes (gt before lt), then the tag.
        if (lastGt != npos) {
            bOwn = false;
            keptBegin = keptEnd = lastGt + 1;
            keep(lastGt + 1, at);
        } else {
            keep(p, at);
        }
        bInTag = true;
        return true;
    });
    switch (turn) {
    case Turn::General:
        state.bInStyle = bWasInStyle;
        return std::nullopt;
    case Turn::CommentBegins:
        state.bInComment = true;
        return KeptText{bOwn, keptBegin, keptEnd};  // 2c: no "-->": cut at lt
    case Turn::None:
        break;
    }
    if (bInTag)
        return KeptText{bOwn, keptBegin, keptEnd};  // 2d: no ">" after the tag: cut at lt
    if (firstGt != npos)
        return KeptText{false, firstGt + 1, raw.size()};  // 3a
    if (state.bInStyle)
        return KeptText{false, 0, 0};  // 3c
    keep(p, raw.size());
    return KeptText{bOwn, keptBegin, keptEnd};  // 3e
}

// The steps of MarkupFilter.h on one line; what they leave is described by the result, with the
// bytes of the buffer when it says so. Raises std::bad_alloc only before the line is changed.
KeptText FilterKept(std::string_view raw, const LineMarks& marks, FilterState& state, std::string& rBuf)
{
    // 3d. A comment begun on an earlier line: no tag counts (steps 2 and 3a to 3c need
    // in-comment clear) until a line holds "-->", and that line stays whole.
    if (state.bInComment) {
        if (FindCommentEnd(raw, marks, 0) == npos)
            return {false, 0, 0};
        state.bInComment = false;
        return {false, 0, raw.size()};
    }

    if (const std::optional<KeptText> kept = FilterPlainTags(raw, marks, state, rBuf))
        return *kept;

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

}  // namespace

void FilterLine(CString& rLine, FilterState& state)
{
    std::string buf;
    const std::string_view raw = rLine.view();
    scan::TextMarks textMarks(raw);
    textMarks.MarkAll();
    const KeptText kept = FilterKept(raw, LineMarks(textMarks, 0, raw.size()), state, buf);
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

ArticleFilter::ArticleFilter(Reader read) : m_read(std::move(read)), m_marks({}) {}

ArticleFilter::ArticleFilter(std::string_view text, FilterState state, bool bFailed)
    : m_pText(text.data()), m_nSize(text.size()), m_bEof(true), m_marks(text), m_state(state), m_bFailed(bFailed)
{
}

void ArticleFilter::Refill()
{
    const std::size_t nTail = m_nSize - m_pos;
    if (nTail == m_nCapacity) {
        // A line longer than the buffer: twice the room (the first time, the buffer's size).
        const std::size_t nCapacity = m_nCapacity == 0 ? kReadBlock : 2 * m_nCapacity;
        std::unique_ptr<char[]> pData(new char[nCapacity]);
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
    m_pText = m_pData.get();
    m_marks.Reset({m_pText, m_nSize});
}

bool ArticleFilter::Next(std::string_view& rLine)
{
    for (;;) {
        if (m_pos == m_nSize) {
            if (m_bEof)
                return false;
            Refill();
            continue;
        }
        const std::size_t begin = m_pos;
        const std::string_view text(m_pText, m_nSize);
        std::size_t lf = npos;
        if (!m_bFailed) {
            m_marks.Keep(begin);
            try {
                lf = m_marks.NextLf(begin);
            } catch (const std::bad_alloc&) {
                m_bFailed = true;
            }
        }
        if (m_bFailed) {
            // Without marks the line ends are found by a plain search.
            if (const void* p = std::memchr(text.data() + begin, '\n', text.size() - begin))
                lf = static_cast<std::size_t>(static_cast<const char*>(p) - text.data());
        }
        if (lf == npos && !m_bEof) {
            // The line goes on past what has been read.
            Refill();
            continue;
        }
        const bool bLf = lf != npos;
        const std::size_t end = bLf ? lf : text.size();
        m_pos = bLf ? lf + 1 : end;
        // CR LF ends the line as LF does; a lone CR stays.
        const std::string_view raw =
            text.substr(begin, (bLf && end > begin && text[end - 1] == '\r' ? end - 1 : end) - begin);

        std::string_view line = raw;
        bool bMayHoldAmp = true;
        if (!m_bFailed) {
            const LineMarks marks(m_marks, begin, raw.size());
            try {
                const KeptText kept = FilterKept(raw, marks, m_state, m_buf);
                line = kept.bOwn ? std::string_view(m_buf).substr(kept.begin, kept.end - kept.begin)
                                 : raw.substr(kept.begin, kept.end - kept.begin);
                bMayHoldAmp = kept.bOwn || marks.Next(Mark::Amp, kept.begin, kept.end) != npos;
            } catch (const std::bad_alloc&) {
                m_bFailed = true;
            }
        }
        if (line.empty())
            continue;
        if (bMayHoldAmp && line.find('&') != npos) {
            DecodeEntities(line, m_decoded);
            line = m_decoded;
        }
        rLine = line;
        return true;
    }
    return false;
}

namespace {

// What a part of the article's text leaves: its lines, formatted, and the flags (and whether
// memory ran out) after its last line.
struct PartLines {
    std::string_view text;
    FilterState start;
    bool bStartFailed = false;
    std::string out;
    FilterState end;
    bool bFailed = false;
    bool bDone = false;
    std::exception_ptr error;
};

void FilterPart(PartLines& part, const LineFormat& format)
{
    part.bDone = true;
    part.error = nullptr;
    try {
        part.out.clear();
        ArticleFilter filter(part.text, part.start, part.bStartFailed);
        std::string_view line;
        while (filter.Next(line))
            format(line, part.out);
        part.end = filter.State();
        part.bFailed = filter.FilterFailed();
    } catch (...) {
        part.error = std::current_exception();
    }
}

bool SameStart(const PartLines& part, const FilterState& state, bool bFailed)
{
    return part.start.bInStyle == state.bInStyle && part.start.bInComment == state.bInComment &&
           part.bStartFailed == bFailed;
}

}  // namespace

bool FilterInParallel(const ArticleFilter::Reader& read, std::size_t nSizeHint, unsigned nThreads,
                      const LineFormat& format, const TextWrite& write, std::size_t nPieceBytes)
{
    nThreads = std::max(1U, nThreads);
    // The piece: as large as the article up to the size of a piece (room beyond what is read
    // is never touched, and so costs nothing).
    std::size_t nCapacity = std::max<std::size_t>(std::min(nSizeHint + 1, nPieceBytes), 1);
    std::unique_ptr<char[]> piece(new char[nCapacity]);
    std::size_t nPiece = 0;  // bytes of the piece that are read
    FilterState state;
    bool bFailed = false;
    bool bEof = false;
    std::vector<PartLines> parts(nThreads);
    while (!bEof || nPiece > 0) {
        // Read to a whole piece (more while no line end is in it), and take it up to its last
        // line end; the rest goes with the next.
        if (nPiece == nCapacity) {
            std::unique_ptr<char[]> grown(new char[2 * nCapacity]);
            std::memcpy(grown.get(), piece.get(), nPiece);
            piece = std::move(grown);
            nCapacity *= 2;
        }
        while (!bEof && nPiece < nCapacity) {
            const std::size_t n = read(piece.get() + nPiece, nCapacity - nPiece);
            bEof = n == 0;
            nPiece += n;
        }
        const std::string_view all(piece.get(), nPiece);
        const std::size_t lastLf = all.rfind('\n');
        if (lastLf == npos && !bEof)
            continue;
        const std::size_t nTaken = bEof ? nPiece : lastLf + 1;
        const std::string_view taken = all.substr(0, nTaken);

        // Parts of about the same size, each ended by a line end (the last by the piece's).
        std::size_t nParts = 0;
        for (std::size_t begin = 0; begin < taken.size(); ++nParts) {
            std::size_t end = taken.size();
            if (nParts + 1 < nThreads) {
                const std::size_t aim = begin + (taken.size() - begin) / (nThreads - nParts);
                const std::size_t lf = taken.find('\n', aim);
                end = lf == npos ? taken.size() : lf + 1;
            }
            PartLines& part = parts[nParts];
            part.text = taken.substr(begin, end - begin);
            part.start = nParts == 0 ? state : FilterState{};
            part.bStartFailed = nParts == 0 && bFailed;
            part.bDone = false;
            begin = end;
        }
        std::vector<std::thread> workers;
        workers.reserve(nParts);
        for (std::size_t i = 1; i < nParts; ++i) {
            try {
                workers.emplace_back(FilterPart, std::ref(parts[i]), std::cref(format));
            } catch (const std::exception&) {
                // No thread to be had (or no memory for one): the part is filtered in order
                // below. Raising here would leave the threads already started unjoined.
            }
        }
        if (nParts > 0)
            FilterPart(parts[0], format);
        for (std::thread& worker : workers)
            worker.join();

        for (std::size_t i = 0; i < nParts; ++i) {
            PartLines& part = parts[i];
            if (!part.bDone || !SameStart(part, state, bFailed)) {
                part.start = state;
                part.bStartFailed = bFailed;
                FilterPart(part, format);
            }
            if (part.error)
                std::rethrow_exception(part.error);
            write(part.out);
            state = part.end;
            bFailed = part.bFailed;
        }
        std::memmove(piece.get(), piece.get() + nTaken, nPiece - nTaken);
        nPiece -= nTaken;
    }
    return bFailed;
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
    constexpr std::string_view kQuot = "&quot;";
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
        } else if (rest.starts_with("&quot;")) {
            nLength = 6;
            replacement = '"';
        } else {
            continue;
        }
        rOut.append(text.substr(copied, amp - copied));
        if (replacement != '\0') {
            rOut += replacement;
        } else if (!bJoined) {
            // A removal can join an "&quot;" only where the text before it ends in the start
            // of one, from its "&" on.
            const std::size_t last = rOut.rfind('&');
            bJoined = last != npos && rOut.size() - last < kQuot.size() &&
                      kQuot.starts_with(std::string_view(rOut).substr(last));
        }
        copied = amp + nLength;
        amp = copied - 1;
    }
    rOut.append(text.substr(copied));
    if (!bJoined)
        return;

    // "&quot;" over what the removals joined, in place: the text only gets shorter, so every
    // byte is read before anything is written over it.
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
