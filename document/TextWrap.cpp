// SPDX-License-Identifier: MIT
#include "document/TextWrap.h"

namespace textwrap {

namespace {

// Calls emit(bytes) for each piece of the lines and each line end after it, in order.
template <class Emit>
void ForEachWrappedPiece(const CString* pLines, int nLines, Emit&& emit)
{
    for (int i = 0; i < nLines; ++i) {
        ForEachPiece(pLines[i].view(), [&emit](std::string_view piece) {
            emit(piece);
            emit(kLineEnd);
        });
    }
}

}  // namespace

void WriteWrappedLines(CArchive& ar, const CString* pLines, int nLines)
{
    ForEachWrappedPiece(pLines, nLines, [&ar](std::string_view bytes) { ar.Write(bytes); });
}

std::string WrappedText(const CString* pLines, int nLines)
{
    std::string text;
    ForEachWrappedPiece(pLines, nLines, [&text](std::string_view bytes) { text += bytes; });
    return text;
}

}  // namespace textwrap
