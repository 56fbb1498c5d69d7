// SPDX-License-Identifier: MIT
#pragma once
// Cutting the line store into the hand-off file's pieces. The window's hand-off file and
// korvalent-cli text both use these, so that they always carry the same bytes.
//
// A line of at most 60 characters is one piece. A longer line is cut at the split positions
// P = 60, 120, 180, ... (counted from the start of the line) that lie before its end: the
// current piece, which starts at d, ends before the last space q with d < q <= P, and the
// next piece starts after that space, which belongs to no piece. Where no such space lies,
// the piece is cut hard at P and the next one starts at P, so no character is lost. The last
// piece runs from d to the end of the line; it is empty when the line ends with the space of
// the last cut. Only the space (0x20) is a break point. A line may need any number of pieces.

#include <cstring>
#include <string>
#include <string_view>

#include "framework/CArchive.h"
#include "framework/CString.h"

namespace textwrap {

inline constexpr std::size_t kStep = 60;
inline constexpr std::string_view kLineEnd = "\r\n";

// Calls emit(std::string_view piece) for every piece of the line, in order.
template <class Emit>
void ForEachPiece(std::string_view line, Emit&& emit)
{
    const std::size_t n = line.size();
    std::size_t d = 0;
    for (std::size_t p = kStep; p < n; p += kStep) {
        // The last space in (d, p]; each byte is looked at no more than twice over the line,
        // since the next search starts at least a step further on.
        const void* space = d < p ? ::memrchr(line.data() + d + 1, ' ', p - d) : nullptr;
        if (space) {
            const auto q = static_cast<std::size_t>(static_cast<const char*>(space) - line.data());
            emit(line.substr(d, q - d));
            d = q + 1;
        } else {
            emit(line.substr(d, p - d));
            d = p;
        }
    }
    emit(line.substr(d));
}

// Writes the pieces of nLines lines of pLines, each followed by CR LF. No lines, no bytes.
// Raises what the archive raises.
void WriteWrappedLines(CArchive& ar, const CString* pLines, int nLines);
// The same bytes in memory.
[[nodiscard]] std::string WrappedText(const CString* pLines, int nLines);

}  // namespace textwrap
