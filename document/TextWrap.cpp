// SPDX-License-Identifier: MIT
#include "document/TextWrap.h"

namespace textwrap {

void WriteWrappedLines(CArchive& ar, const CString* pLines, int nLines)
{
    for (int i = 0; i < nLines; ++i) {
        ForEachPiece(pLines[i].view(), [&ar](std::string_view piece) {
            ar.Write(piece);
            ar.Write(kLineEnd);
        });
    }
}

}  // namespace textwrap
