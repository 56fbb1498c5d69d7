#pragma once
// The contents page "index.htm": a fixed head, one link entry per article, a closing. LF line
// ends, Windows-1251, names written as they are (no escaping). The window's left pane and
// korvalent-cli write it through these functions only, so both give the same bytes.

#include <span>

#include "framework/CArchive.h"
#include "framework/CString.h"
#include "framework/Messages.h"

namespace issue {

// The ten head literals, 294 bytes.
void WriteContentsHead(CArchive& ar);
// "<li><a href=\"", the target, "\">", the text, "</a></li>\n": 25 bytes and the two strings.
void WriteContentsEntry(CArchive& ar, const CString& strTarget, CString strText);
// "</ul>\n</html>\n".
void WriteContentsClosing(CArchive& ar);

// Writes the whole page at strPagePath for the names, in order, leaving out every name that
// is "index.htm" byte for byte (so "Index.htm" is listed). The page is written safely
// (AfxWriteFileSafely): on failure the old page is whole and rFailure names the file and
// the reason. TRUE when written.
BOOL WriteContentsPage(const CString& strPagePath, std::span<const CString> names, AfxMessage& rFailure);

enum class ContentsOutcome {
    NoNames,  // nothing written, the working path unchanged
    Written,
    Failed,   // rFailure says why; the old page is whole
};

// The automatic command on the working path: with no names nothing happens; otherwise the
// path's last component becomes "index.htm" (also when writing fails) and the page is
// written there.
ContentsOutcome GenerateContents(CString& strPath, std::span<const CString> names, AfxMessage& rFailure);

}  // namespace issue
