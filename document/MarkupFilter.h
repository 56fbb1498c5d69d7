// SPDX-License-Identifier: MIT
#pragma once
// The markup-stripping filter of the article document, one line at a time: a line-based
// heuristic, no HTML parser. For each line, from the search position p (0 at its start):
//
//  1. lt is the first "<" at or after p.
//  2. If there is one, it is not followed by "=" and no comment is open (a tag):
//     a. "<STYLE>", "<style>" or "<Style>" at or after lt: cut the line at lt, a style block
//        begins; next line.
//     b. Any other tag ends a style block.
//     c. "<!--" at or after lt: remove from lt up to the first "-->" at or after lt (the
//        "-->" stays); with no "-->", cut the line at lt, a comment begins; next line.
//     d. gt is the first ">" of the line: none, cut at lt; after lt, remove lt..gt; before lt,
//        remove 0..gt (the end of a tag begun on an earlier line).
//     e. Empty: next line. Otherwise back to 1 with p where the byte at lt now stands.
//  3. Otherwise (no "<", a "<=", or inside a comment):
//     a. Outside a comment, a line with a ">" loses everything up to its first ">"; next line.
//     b. A "<=" outside a comment is passed over: back to 1 after it.
//     c. Inside a style block (and outside a comment) the line is emptied; next line.
//     d. Inside a comment the line is emptied unless it holds "-->", which ends the comment
//        and keeps the line whole; next line.
//     e. Otherwise the line stays as it is.
//
// "<", ">", "&", the line ends and the "<" that may begin a "<=", a "<!--" or a style opener
// are marked a bit a byte, 64 bytes at a time with SIMD (MarkupScan.h). The filter runs over
// those marks as one stream of events for the whole text (FilterLines.h): the usual line,
// outside a comment and with no "<=" or style opener, is filtered on the way to its line end,
// the steps coming to two flags carried from event to event (FilterPlainWord says what they
// come to), and what is kept noted as spans of the read text. Any other line takes the steps
// one after the other; every search that a tag step makes at or after lt sees only bytes that
// stood after that place in the line as read, so each is answered from the read line, with
// one scan forward over the whole line. Either way the text kept stays a slice of the read
// text for as long as nothing between has been removed; the filter is linear in the length of
// the line and gives the line that the steps above give, byte for byte (tests/document: the
// reference filter and the random comparison, for every kind of marking).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/MarkupScan.h"
#include "framework/CString.h"

namespace markup {

// What one line leaves to the next.
struct FilterState {
    bool bInStyle = false;
    bool bInComment = false;
};

// Filters one raw line in place. Raises std::bad_alloc only before the line is changed.
void FilterLine(CString& rLine, FilterState& state);

namespace detail {
// The buffers that the filter keeps from line to line, so that a line needs no allocation of
// its own once they have grown (FilterLines.h).
struct LineBuffers {
    std::string kept;
    std::string decoded;
};
}  // namespace detail

// The filter over a whole article, the line store one line at a time: the lines as CArchive
// reads them (a line ends at LF or at CR LF, a lone CR is a byte of its line, the last line
// needs no line end), each filtered with the flags of the line before, and of those left
// non-empty each with its entities decoded. The article is read into one buffer that is
// reused (it grows only for a line longer than it) and filtered in one walk over its marks
// (FilterLines.h), some lines at a time; a line that survives unchanged, or with only its start
// or end cut, is handed out as a slice of that buffer, never copied.
class ArticleFilter {
public:
    // Reads up to n bytes into p; 0 only at the end of the article. What it raises, Next
    // raises.
    using Reader = std::function<std::size_t(char* p, std::size_t n)>;

    explicit ArticleFilter(Reader read);
    ArticleFilter(const ArticleFilter&) = delete;
    ArticleFilter& operator=(const ArticleFilter&) = delete;

    // The next line of the store, valid until the next call; false after the last one.
    // Exhausted memory in the filter's steps stops filtering: that line and every one after it
    // comes as read (entities still decoded), and FilterFailed() says so. Exhausted memory
    // for reading or decoding raises std::bad_alloc.
    bool Next(std::string_view& rLine);
    [[nodiscard]] bool FilterFailed() const { return m_bFailed; }
    // The flags that the last line leaves to the next.
    [[nodiscard]] const FilterState& State() const { return m_state; }

private:
    // Moves the line begun at m_pos to the front of the buffer and reads more after it,
    // growing the buffer when the line fills it.
    void Refill();

    // A line of the batch: bytes of the read buffer, or of m_batch.
    struct BatchLine {
        bool bRead;
        std::size_t begin;
        std::size_t size;
    };

    Reader m_read;
    std::unique_ptr<char[]> m_pData;
    std::size_t m_nCapacity = 0;
    std::size_t m_nSize = 0;
    std::size_t m_pos = 0;
    bool m_bEof = false;
    scan::TextMarks m_marks;
    FilterState m_state;
    bool m_bFailed = false;
    detail::LineBuffers m_buffers;
    std::vector<BatchLine> m_lines;
    std::size_t m_nextLine = 0;
    std::string m_batch;
};

// How the text of the store is written out: each line cut into the hand-off file's pieces,
// each piece followed by CR LF, in Windows-1251 as the window's text pane gets them (Raw), or
// the same text in UTF-8 with LF (Utf8).
enum class TextForm { Raw, Utf8 };

// What FilterText hands on: the next bytes of the text. Called on one thread at a time, not
// necessarily the caller's, in the text's order.
using TextWrite = std::function<void(std::string_view bytes)>;

// The threads that FilterText works with: nFilter filter the parts of each piece at once
// (the caller's among them); with bOverlap a thread of its own reads the next pieces and
// another writes the text of the last one, while the caller filters.
struct TextThreads {
    unsigned nFilter = 1;
    bool bOverlap = false;
};

// The threads for an article of nBytes on this machine (the processors this process may run
// on): a reader and a writer beside the filter from 4 MB on, where there are two processors
// or more; the parts of an article of 8 MB or more on up to four. Below those sizes the
// threads' start costs about what they save.
[[nodiscard]] TextThreads ThreadsFor(unsigned long long nBytes);

// The text of the store of the article that read gives (the lines of ArticleFilter, byte for
// byte) in the form asked for, handed to write in blocks. nSizeHint is the article's size
// where known. The article is read in pieces, each cut at line ends into up to
// threads.nFilter parts filtered at once, every part but the first from the flags of no style
// block and no comment; a part whose line before leaves other flags (or exhausted memory) is
// filtered again, after the one before it, from the right ones. Returns what
// ArticleFilter::FilterFailed would; raises what read, the decoding or write raise, after
// the text before has been written. nPieceBytes, the size of the pieces (0: what suits the
// threads), is the tests' to choose.
bool FilterText(const ArticleFilter::Reader& read, std::size_t nSizeHint, const TextThreads& threads, TextForm form,
                const TextWrite& write, std::size_t nPieceBytes = 0);

// The lines of the store themselves, in the same pieces and parts as FilterText, the parts
// making their lines on their threads: each part's lines handed to take (which may move them
// away) in their order, on the caller's thread. With writeRaw, the text of the lines in the
// raw form as well, handed to it as FilterText would (while later pieces are filtered). Returns
// and raises as FilterText does.
using LineTake = std::function<void(std::vector<CString>& lines)>;
bool FilterStoreLines(const ArticleFilter::Reader& read, std::size_t nSizeHint, const TextThreads& threads,
                      const LineTake& take, const TextWrite& writeRaw = {}, std::size_t nPieceBytes = 0);

// Replaces "&lt;" by "<", then "&gt;" by ">", then removes "&nbsp;", then replaces "&quot;"
// by "\"": one pass each over what the previous one left, never searching the text that a
// replacement inserted. No other entity is decoded.
void DecodeEntities(CString& rLine);
// The same, of text into rOut (emptied first; its room is kept).
void DecodeEntities(std::string_view text, std::string& rOut);

}  // namespace markup
