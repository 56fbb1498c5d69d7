// SPDX-License-Identifier: MIT
// FilterText and FilterStoreLines (MarkupFilter.h): the article's text as korvalent-cli prints
// it, and the lines of the window's store with the text of its hand-off file. The article is
// read in pieces into blocks, each piece filtered by the walk of FilterLines.h straight into
// the text's bytes (the lines cut into pieces, in Windows-1251 or converted to UTF-8 as they
// are copied) or into the lines, and those handed on. With threads, a reader, the filter and
// a writer work on three pieces at once, and the filter's parts of a piece on up to four
// threads, each part with the same walk.

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <sched.h>
#include <string_view>
#include <thread>
#include <vector>

#include "document/FilterLines.h"
#include "document/MarkupFilter.h"
#include "document/TextWrap.h"
#include "framework/CodePage.h"

namespace markup {

namespace {

using detail::kReadPadding;
using scan::npos;

// The room for the part of a line that a piece leaves to the next, in front of every block;
// a longer one is joined with the next piece in a buffer of its own.
constexpr std::size_t kHeadRoom = 64 * 1024;
// A piece when one thread does everything: small enough that its text and its marks stay in
// the processor's cache while the text is made. With a reader and a writer beside the filter,
// pieces that the threads hand on as they fit the cache of the processor's core; with parts
// filtered on several threads, twice that.
constexpr std::size_t kInlinePiece = 128 * 1024;
constexpr std::size_t kOverlappedPiece = 512 * 1024;
constexpr std::size_t kPartsPiece = 1024 * 1024;
// A part is filtered on a thread of its own only when it is at least this large.
constexpr std::size_t kMinPart = 128 * 1024;

// The sizes from which a reader and a writer, and the parts on several threads, pay for
// their start.
constexpr unsigned long long kOverlapFrom = 4ULL << 20;
constexpr unsigned long long kPartsFrom = 8ULL << 20;

// The processors that this process may run on (taskset, a container's share), at least 1.
unsigned UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<unsigned>(n);
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

// Bytes of the text being made, in one block that grows.
class OutBuffer {
public:
    [[nodiscard]] std::string_view View() const { return {m_p.get(), m_nSize}; }
    void Clear() { m_nSize = 0; }
    // Room for n more bytes at End(); raises std::bad_alloc.
    char* Reserve(std::size_t n)
    {
        if (m_nCapacity - m_nSize < n) {
            const std::size_t nCapacity = std::max(2 * m_nCapacity, m_nSize + n);
            std::unique_ptr<char[]> p(new char[nCapacity]);
            if (m_nSize > 0)
                std::memcpy(p.get(), m_p.get(), m_nSize);
            m_p = std::move(p);
            m_nCapacity = nCapacity;
        }
        return m_p.get() + m_nSize;
    }
    void SetEnd(const char* pEnd) { m_nSize = static_cast<std::size_t>(pEnd - m_p.get()); }

private:
    std::unique_ptr<char[]> m_p;
    std::size_t m_nSize = 0;
    std::size_t m_nCapacity = 0;
};

// Appends a line of the store to out as the text has it: its pieces (TextWrap.h), each
// followed by CR LF, or converted to UTF-8 and followed by LF. bPadded: 64 bytes after the
// line may be read.
inline void AppendLine(std::string_view line, bool bPadded, TextForm form, OutBuffer& out)
{
    // Each piece but the last ends at a split position or at a space before one, so there
    // are at most size / step + 1; the UTF-8 form of a byte takes at most three bytes, and
    // the converter writes three whatever the form's length. 64 more for the moves of
    // CopySpan.
    const std::size_t nPieces = line.size() / textwrap::kStep + 1;
    char* p = out.Reserve((form == TextForm::Raw ? line.size() : 3 * line.size()) + 2 * nPieces + 64);
    if (form == TextForm::Raw && line.size() <= textwrap::kStep) {
        // One piece: most lines.
        detail::CopySpan(p, line.data(), line.size(), bPadded);
        p += line.size();
        *p++ = '\r';
        *p++ = '\n';
    } else if (form == TextForm::Raw) {
        textwrap::ForEachPiece(line, [&p, bPadded](std::string_view piece) {
            detail::CopySpan(p, piece.data(), piece.size(), bPadded);
            p += piece.size();
            *p++ = '\r';
            *p++ = '\n';
        });
    } else {
        textwrap::ForEachPiece(line, [&p](std::string_view piece) {
            p = codepage::ToUtf8(piece, p);
            *p++ = '\n';
        });
    }
    out.SetEnd(p);
}

// What the filter of one part keeps from part to part: its marks and its buffers.
struct PartTools {
    scan::TextMarks marks{{}};
    detail::LineBuffers buffers;
};

// One part of a piece: whole lines (the last one unended only at the article's end), what
// they leave, and their text.
struct Part {
    std::string_view text;
    std::size_t nReadable = 0;  // bytes from text.data() that may be read
    bool bTextEnds = false;
    FilterState start;
    bool bStartFailed = false;
    FilterState end;
    bool bFailed = false;
    bool bDone = false;
    std::exception_ptr error;
    std::unique_ptr<OutBuffer> out;  // the text made of the lines (Making::Raw, Making::Utf8)
    std::vector<CString> lines;      // the lines themselves (Making::Lines)
};

// What is made of the lines of a part: the text in one of its forms, the lines, or the lines
// and the raw text.
enum class Making { Raw, Utf8, Lines, LinesAndRaw };

void FilterPart(Part& part, Making making, PartTools& tools)
{
    part.bDone = true;
    part.error = nullptr;
    try {
        part.end = part.start;
        part.bFailed = part.bStartFailed;
        tools.marks.Reset(part.text);
        if (making == Making::Lines || making == Making::LinesAndRaw) {
            part.lines.clear();
            const bool bRaw = making == Making::LinesAndRaw;
            if (bRaw)
                part.out->Clear();
            detail::FilterLines(part.text, part.nReadable, tools.marks, 0, part.bTextEnds, part.end, part.bFailed,
                                tools.buffers, [&part, bRaw](std::string_view line, bool bPadded) {
                                    part.lines.emplace_back(line);
                                    if (bRaw)
                                        AppendLine(line, bPadded, TextForm::Raw, *part.out);
                                    return true;
                                });
            return;
        }
        part.out->Clear();
        const TextForm form = making == Making::Raw ? TextForm::Raw : TextForm::Utf8;
        OutBuffer& out = *part.out;
        detail::FilterLines(part.text, part.nReadable, tools.marks, 0, part.bTextEnds, part.end, part.bFailed,
                            tools.buffers, [form, &out](std::string_view line, bool bPadded) {
                                AppendLine(line, bPadded, form, out);
                                return true;
                            });
    } catch (...) {
        part.error = std::current_exception();
    }
}

bool SameStart(const Part& part, const FilterState& state, bool bFailed)
{
    return part.start.bInStyle == state.bInStyle && part.start.bInComment == state.bInComment &&
           part.bStartFailed == bFailed;
}

// A queue between two threads; Close() ends the waiting of both sides.
template <class T>
class Channel {
public:
    void Push(T value)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_items.push_back(std::move(value));
        }
        m_ready.notify_one();
    }
    // The next item; false once closed and empty.
    bool Pop(T& rValue)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_items.empty() || m_bClosed; });
        if (m_items.empty())
            return false;
        rValue = std::move(m_items.front());
        m_items.pop_front();
        return true;
    }
    void Close()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_bClosed = true;
        }
        m_ready.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<T> m_items;
    bool m_bClosed = false;
};

// A block of read text: room for the part of a line that the piece before leaves, then the
// room that is read into, then bytes that may be read but hold nothing.
struct Block {
    explicit Block(std::size_t nRoomBytes) : p(new char[kHeadRoom + nRoomBytes + kReadPadding]), nRoom(nRoomBytes)
    {
        // Bytes after what was read are only ever read by moves that copy more than a span
        // and use none of it; those after the room are cleared, so that no byte read is
        // left undefined where it could matter.
        std::memset(Room() + nRoom, 0, kReadPadding);
    }
    [[nodiscard]] char* Room() const { return p.get() + kHeadRoom; }

    std::unique_ptr<char[]> p;
    std::size_t nRoom;
    std::size_t nRead = 0;
    bool bEnd = false;  // the article ends after these bytes
    std::exception_ptr error;
};

// Fills the block's room from the article; sets bEnd at its end.
void ReadInto(const ArticleFilter::Reader& read, Block& block)
{
    block.nRead = 0;
    block.bEnd = false;
    block.error = nullptr;
    while (block.nRead < block.nRoom) {
        const std::size_t n = read(block.Room() + block.nRead, block.nRoom - block.nRead);
        if (n == 0) {
            block.bEnd = true;
            return;
        }
        block.nRead += n;
    }
}

// Threads that filter the parts of a piece beside the caller's, kept for the whole article.
class PartWorkers {
public:
    PartWorkers(unsigned nWorkers, Making making) : m_making(making), m_tools(nWorkers)
    {
        m_threads.reserve(nWorkers);
        for (unsigned i = 0; i < nWorkers; ++i) {
            try {
                m_threads.emplace_back([this, i] { Work(i); });
            } catch (const std::exception&) {
                // No thread to be had: the parts that it would have taken are filtered in
                // order by the caller.
                break;
            }
        }
    }
    PartWorkers(const PartWorkers&) = delete;
    PartWorkers& operator=(const PartWorkers&) = delete;
    ~PartWorkers()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_bStop = true;
        }
        m_start.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    [[nodiscard]] std::size_t Count() const { return m_threads.size(); }

    // Filters parts [1, n) on the workers (part i on worker i - 1) while the caller does
    // part 0 with its own tools; returns when all are done.
    void Run(std::vector<Part>& parts, std::size_t n, PartTools& callerTools)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_pParts = &parts;
            m_nParts = n;
            m_nBusy = n > 1 ? n - 1 : 0;
            ++m_generation;
        }
        m_start.notify_all();
        if (n > 0)
            FilterPart(parts[0], m_making, callerTools);
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_nBusy == 0; });
    }

private:
    void Work(unsigned index)
    {
        unsigned long long seen = 0;
        for (;;) {
            Part* pPart = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_start.wait(lock, [&] { return m_bStop || m_generation != seen; });
                if (m_bStop)
                    return;
                seen = m_generation;
                if (index + 1 < m_nParts)
                    pPart = &(*m_pParts)[index + 1];
            }
            if (!pPart)
                continue;
            FilterPart(*pPart, m_making, m_tools[index]);
            {
                const std::lock_guard lock(m_mutex);
                --m_nBusy;
            }
            m_done.notify_one();
        }
    }

    Making m_making;
    std::vector<PartTools> m_tools;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    std::vector<Part>* m_pParts = nullptr;
    std::size_t m_nParts = 0;
    std::size_t m_nBusy = 0;
    unsigned long long m_generation = 0;
    bool m_bStop = false;
};

// Where the text goes: to write on the caller's thread, or through a writer thread that
// writes one piece's text while the next is filtered.
class TextSink {
public:
    TextSink(const TextWrite& write, bool bThread) : m_write(write)
    {
        if (bThread)
            m_thread = std::thread([this] { WriteAll(); });
    }
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;
    ~TextSink() { Stop(); }

    // A buffer to fill; one that has been written, when there is one.
    std::unique_ptr<OutBuffer> Take()
    {
        std::unique_ptr<OutBuffer> out;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                out = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (!out)
            out = std::make_unique<OutBuffer>();
        out->Clear();
        return out;
    }

    // Hands the buffer's bytes on, in order; rethrows what write raised before.
    void Put(std::unique_ptr<OutBuffer> out)
    {
        RethrowError();
        if (!m_thread.joinable()) {
            if (!out->View().empty())
                m_write(out->View());
            Give(std::move(out));
            return;
        }
        // Two buffers at most wait to be written, so the text in memory stays small.
        {
            std::unique_lock lock(m_mutex);
            m_written.wait(lock, [this] { return m_nQueued < 2 || m_error; });
            ++m_nQueued;
        }
        m_queue.Push(std::move(out));
    }

    // Waits until everything is written; rethrows what write raised.
    void Finish()
    {
        Stop();
        RethrowError();
    }

private:
    void WriteAll()
    {
        std::unique_ptr<OutBuffer> out;
        while (m_queue.Pop(out)) {
            bool bFailed = false;
            {
                const std::lock_guard lock(m_mutex);
                bFailed = m_error != nullptr;
            }
            if (!bFailed && !out->View().empty()) {
                try {
                    m_write(out->View());
                } catch (...) {
                    const std::lock_guard lock(m_mutex);
                    m_error = std::current_exception();
                }
            }
            Give(std::move(out));
        }
    }

    void Give(std::unique_ptr<OutBuffer> out)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_free.push_back(std::move(out));
            if (m_thread.joinable() && m_nQueued > 0)
                --m_nQueued;
        }
        m_written.notify_one();
    }

    void Stop()
    {
        if (m_thread.joinable()) {
            m_queue.Close();
            m_thread.join();
        }
    }

    void RethrowError()
    {
        std::exception_ptr error;
        {
            const std::lock_guard lock(m_mutex);
            error = m_error;
        }
        if (error)
            std::rethrow_exception(error);
    }

    const TextWrite& m_write;
    std::thread m_thread;
    Channel<std::unique_ptr<OutBuffer>> m_queue;
    std::mutex m_mutex;
    std::condition_variable m_written;
    std::vector<std::unique_ptr<OutBuffer>> m_free;
    std::size_t m_nQueued = 0;
    std::exception_ptr m_error;
};

// Where the read blocks come from: read on the caller's thread when it asks, or by a reader
// thread that keeps up to two blocks read ahead.
class BlockSource {
public:
    BlockSource(const ArticleFilter::Reader& read, std::size_t nRoom, bool bThread) : m_read(read), m_nRoom(nRoom)
    {
        if (bThread) {
            for (int i = 0; i < 3; ++i)
                m_free.Push(std::make_unique<Block>(nRoom));
            m_thread = std::thread([this] { ReadAll(); });
        }
    }
    BlockSource(const BlockSource&) = delete;
    BlockSource& operator=(const BlockSource&) = delete;
    ~BlockSource()
    {
        if (m_thread.joinable()) {
            m_free.Close();
            m_thread.join();
        }
    }

    // The next block of the article; it goes back with Give.
    std::unique_ptr<Block> Next()
    {
        std::unique_ptr<Block> block;
        if (m_thread.joinable()) {
            m_filled.Pop(block);
            return block;
        }
        if (m_spare) {
            block = std::move(m_spare);
        } else {
            block = std::make_unique<Block>(m_nRoom);
        }
        ReadInto(m_read, *block);  // raises to the caller
        return block;
    }

    void Give(std::unique_ptr<Block> block)
    {
        if (m_thread.joinable())
            m_free.Push(std::move(block));
        else
            m_spare = std::move(block);
    }

private:
    void ReadAll()
    {
        std::unique_ptr<Block> block;
        while (m_free.Pop(block)) {
            try {
                ReadInto(m_read, *block);
            } catch (...) {
                block->error = std::current_exception();
            }
            const bool bLast = block->bEnd || block->error;
            m_filled.Push(std::move(block));
            if (bLast)
                return;
        }
    }

    const ArticleFilter::Reader& m_read;
    std::size_t m_nRoom;
    std::thread m_thread;
    Channel<std::unique_ptr<Block>> m_free;
    Channel<std::unique_ptr<Block>> m_filled;
    std::unique_ptr<Block> m_spare;
};

// The pieces of the article, their parts filtered, and what is made of them handed on in
// order: the text to write, or the lines to take.
bool FilterPieces(const ArticleFilter::Reader& read, std::size_t nSizeHint, const TextThreads& threads, Making making,
                  const TextWrite& write, const LineTake& take, std::size_t nPieceBytes)
{
    const unsigned nFilter = std::max(1U, threads.nFilter);
    if (nPieceBytes == 0) {
        nPieceBytes = !threads.bOverlap ? kInlinePiece : nFilter > 1 ? kPartsPiece : kOverlappedPiece;
    }
    // A piece: as large as the article up to the size of a piece (room beyond what is read is
    // never touched, and so costs nothing but address space).
    const std::size_t nPiece = std::max<std::size_t>(std::min(nSizeHint + 1, nPieceBytes), 1);

    // Lines are taken on this thread; text has a writer of its own.
    const bool bLines = making == Making::Lines || making == Making::LinesAndRaw;
    const bool bText = making != Making::Lines;
    TextSink sink(write, threads.bOverlap && bText);
    BlockSource source(read, nPiece, threads.bOverlap);
    PartWorkers workers(nFilter - 1, making);
    PartTools tools;
    std::vector<Part> parts(workers.Count() + 1);

    FilterState state;
    bool bFailed = false;
    // What the last piece left of its last line: in the block before, or in a buffer of its
    // own when it is longer than a block's head room.
    std::unique_ptr<Block> tailBlock;
    std::unique_ptr<char[]> tailJoined;
    const char* pTail = nullptr;
    std::size_t nTail = 0;
    for (;;) {
        std::unique_ptr<Block> block = source.Next();
        if (block->error) {
            sink.Finish();
            std::rethrow_exception(block->error);
        }
        // The text: the tail, then what was read.
        const char* pText = nullptr;
        std::size_t nReadable = 0;
        std::unique_ptr<char[]> joined;
        if (nTail <= kHeadRoom) {
            char* pStart = block->Room() - nTail;
            if (nTail > 0)
                std::memcpy(pStart, pTail, nTail);
            pText = pStart;
            nReadable = nTail + block->nRoom + kReadPadding;
        } else {
            joined.reset(new char[nTail + block->nRead + kReadPadding]());
            std::memcpy(joined.get(), pTail, nTail);
            std::memcpy(joined.get() + nTail, block->Room(), block->nRead);
            pText = joined.get();
            nReadable = nTail + block->nRead + kReadPadding;
        }
        const std::string_view text(pText, nTail + block->nRead);
        if (tailBlock)
            source.Give(std::move(tailBlock));
        tailJoined.reset();

        // Whole lines: up to the last line end, or everything at the end of the article.
        const bool bEnd = block->bEnd;
        const std::size_t lastLf = bEnd ? npos : text.rfind('\n');
        const std::size_t nTaken = bEnd ? text.size() : (lastLf == npos ? 0 : lastLf + 1);
        const std::string_view taken = text.substr(0, nTaken);

        // Parts of about the same size, each ended by a line end (the last by the piece's).
        std::size_t nParts = 0;
        const std::size_t nMost = std::min(parts.size(), std::max<std::size_t>(1, taken.size() / kMinPart));
        for (std::size_t begin = 0; begin < taken.size(); ++nParts) {
            std::size_t end = taken.size();
            if (nParts + 1 < nMost) {
                const std::size_t aim = begin + (taken.size() - begin) / (nMost - nParts);
                const std::size_t lf = taken.find('\n', aim);
                end = lf == npos ? taken.size() : lf + 1;
            }
            Part& part = parts[nParts];
            part.text = taken.substr(begin, end - begin);
            part.nReadable = nReadable - begin;
            part.bTextEnds = bEnd && end == taken.size();
            part.start = nParts == 0 ? state : FilterState{};
            part.bStartFailed = nParts == 0 && bFailed;
            part.bDone = false;
            if (bText)
                part.out = sink.Take();
            begin = end;
        }
        workers.Run(parts, nParts, tools);
        for (std::size_t i = 0; i < nParts; ++i) {
            Part& part = parts[i];
            if (!part.bDone || !SameStart(part, state, bFailed)) {
                part.start = state;
                part.bStartFailed = bFailed;
                FilterPart(part, making, tools);
            }
            if (part.error) {
                sink.Finish();
                std::rethrow_exception(part.error);
            }
            if (bLines)
                take(part.lines);
            if (bText)
                sink.Put(std::move(part.out));
            state = part.end;
            bFailed = part.bFailed;
        }

        if (bEnd) {
            source.Give(std::move(block));
            break;
        }
        pTail = text.data() + nTaken;
        nTail = text.size() - nTaken;
        tailBlock = std::move(block);
        tailJoined = std::move(joined);
    }
    sink.Finish();
    return bFailed;
}

}  // namespace

bool FilterText(const ArticleFilter::Reader& read, std::size_t nSizeHint, const TextThreads& threads, TextForm form,
                const TextWrite& write, std::size_t nPieceBytes)
{
    return FilterPieces(read, nSizeHint, threads, form == TextForm::Raw ? Making::Raw : Making::Utf8, write, {},
                        nPieceBytes);
}

bool FilterStoreLines(const ArticleFilter::Reader& read, std::size_t nSizeHint, const TextThreads& threads,
                      const LineTake& take, const TextWrite& writeRaw, std::size_t nPieceBytes)
{
    return FilterPieces(read, nSizeHint, threads, writeRaw ? Making::LinesAndRaw : Making::Lines, writeRaw, take,
                        nPieceBytes);
}

TextThreads ThreadsFor(unsigned long long nBytes)
{
    static const unsigned nProcessors = UsableProcessors();
    TextThreads threads;
    threads.bOverlap = nProcessors > 1 && nBytes >= kOverlapFrom;
    threads.nFilter = nBytes >= kPartsFrom ? std::min(4U, nProcessors) : 1U;
    return threads;
}

}  // namespace markup
