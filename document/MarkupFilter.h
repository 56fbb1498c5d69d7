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
// Every search that a tag step makes at or after lt sees only bytes that stood after that
// place in the line as read, so FilterLine answers those searches from the read line, each
// with one scan forward over the whole line (for "<" and ">", over bit marks of the line made
// in one pass), and keeps the text before p in a buffer where removals at the front move an
// offset. It is linear in the length of the line and gives the line that the steps above
// give, byte for byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/CString.h"

namespace markup {

// What one line leaves to the next.
struct FilterState {
    bool bInStyle = false;
    bool bInComment = false;
};

// Filters one raw line in place. Raises std::bad_alloc only before the line is changed.
void FilterLine(CString& rLine, FilterState& state);

// The same filter over the lines of one article in turn, with one buffer for all of them, so
// that a line costs no allocation once the buffer has grown to the longest line.
class LineFilter {
public:
    // What the steps leave of the raw line, the flags carried from the line before: a slice
    // of raw or of the filter's buffer, valid until the next call. Raises std::bad_alloc
    // (exhausted memory) before the line is cut; the flags may then be those of no line, so
    // the filter is not to be used again.
    [[nodiscard]] std::string_view Filter(std::string_view raw);

private:
    FilterState m_state;
    std::string m_buf;
    std::vector<std::uint64_t> m_marks;  // for long lines
};

// Replaces "&lt;" by "<", then "&gt;" by ">", then removes "&nbsp;", then replaces "&quot;"
// by "\"": one pass each over what the previous one left, never searching the text that a
// replacement inserted. No other entity is decoded.
void DecodeEntities(CString& rLine);
// The same, of text into rOut (emptied first; its room is kept).
void DecodeEntities(std::string_view text, std::string& rOut);

}  // namespace markup
