// SPDX-License-Identifier: MIT
#include "tests/document/ReferenceStripMarkup.h"

// Rewrites its own copy of the lines in place. The style and comment flags outlive each line, so a
// block opened on one line governs the following ones.
std::vector<CString> ReferenceStripMarkup(std::vector<CString> raw)
{
    bool bInStyle = false;
    bool bInComment = false;
    for (CString& line : raw) {
        int p = 0;
        for (;;) {
            // 1
            const int lt = line.Find('<', p);
            const bool bEqualAfter = lt >= 0 && lt + 1 < line.GetLength() && line[lt + 1] == '=';
            if (lt >= 0 && !bEqualAfter && !bInComment) {
                // 2a
                if (line.Find("<STYLE>", lt) >= 0 || line.Find("<style>", lt) >= 0 || line.Find("<Style>", lt) >= 0) {
                    line.Delete(lt, line.GetLength() - lt);
                    bInStyle = true;
                    break;
                }
                // 2b
                bInStyle = false;
                // 2c
                if (line.Find("<!--", lt) >= 0) {
                    // The cut starts at the first '<', not at the comment: "<p>Text <!-- note -->
                    // more" becomes "--> more", and the tag step below then removes "-->".
                    const int end = line.Find("-->", lt);
                    if (end < 0) {
                        line.Delete(lt, line.GetLength() - lt);
                        bInComment = true;
                        break;
                    }
                    line.Delete(lt, end - lt);
                }
                // 2d
                const int gt = line.Find('>');
                // The '>' search starts at the line's beginning, so it can find one before the
                // '<'. In "x > <b>", lt is 4 and gt is 2; three characters go and the scan resumes
                // at 1.
                int next = lt;
                if (gt < 0) {
                    line.Delete(lt, line.GetLength() - lt);
                } else if (gt > lt) {
                    line.Delete(lt, gt - lt + 1);
                } else {
                    line.Delete(0, gt + 1);
                    next = lt - (gt + 1);
                }
                // 2e
                if (line.IsEmpty())
                    break;
                p = next;
                continue;
            }
            // 3a
            if (!bInComment && line.Find('>') >= 0) {
                line.Delete(0, line.Find('>') + 1);
                break;
            }
            // 3b
            if (lt >= 0 && !bInComment) {
                // Reached only for "<=" with no '>' in the line.
                p = lt + 1;
                continue;
            }
            // 3c
            if (bInStyle && !bInComment) {
                line.Empty();
                break;
            }
            // 3d
            if (bInComment) {
                // The closing line is kept whole, tags included, because the loop ends here.
                if (line.Find("-->") < 0)
                    line.Empty();
                else
                    bInComment = false;
                break;
            }
            // 3e
            break;
        }
    }

    // 4, 5
    std::vector<CString> store;
    for (CString& line : raw) {
        // Tested before decoding, so a line holding just "&nbsp;" is stored as an empty string.
        if (line.IsEmpty())
            continue;
        line.Replace("&lt;", "<");
        line.Replace("&gt;", ">");
        line.Replace("&nbsp;", "");
        // Must follow the "&nbsp;" removal, which can join a split entity: "&qu&nbsp;ot;" gives a
        // quote.
        line.Replace("&quot;", "\"");
        store.push_back(line);
    }
    return store;
}
