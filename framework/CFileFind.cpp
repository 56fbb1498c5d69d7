// SPDX-License-Identifier: MIT
#include "framework/CFileFind.h"

#include <cerrno>
#include <dirent.h>
#include <optional>

#include "framework/CFile.h"
#include "framework/CodePage.h"

namespace {

// Fills the caller's buffer, so that FindNextFile can reuse the room of m_upper from entry to
// entry. One UTF-16 unit comes out per byte, so a '?' in the pattern stands for exactly one
// Windows-1251 character.
void UpperCaseOf(std::string_view w1251, std::u16string& rOut)
{
    rOut.clear();
    for (const char c : w1251)
        rOut += codepage::UpperCase(codepage::ToUnicode(static_cast<unsigned char>(c)));
}

std::u16string UpperCaseOf(std::string_view w1251)
{
    std::u16string out;
    UpperCaseOf(w1251, out);
    return out;
}

// The code points of a file-system name, composed as the code page converter composes them;
// a byte that is not valid UTF-8 stands for one replacement character.
std::u16string UpperCaseOfUtf8(std::string_view utf8)
{
    std::u16string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t at = pos;
        std::optional<char32_t> cp = codepage::DecodeUtf8(utf8, pos);
        if (!cp) {
            out += u'\uFFFD';
            // Goes on one byte after the bad one, wherever DecodeUtf8 left pos, so the loop is
            // sure to advance.
            pos = at + 1;
            continue;
        }
        if (pos < utf8.size()) {
            // Looks ahead on a copy of the position: a character that does not compose with this
            // one stays unread for the next round.
            std::size_t next = pos;
            if (const std::optional<char32_t> mark = codepage::DecodeUtf8(utf8, next)) {
                if (const char32_t composed = codepage::Compose(*cp, *mark)) {
                    cp = composed;
                    pos = next;
                }
            }
        }
        out += codepage::UpperCase(*cp);
    }
    return out;
}

// '*' matches any run, '?' one character; in the name both are characters like any other.
// Backtracks only to the last '*', so the cost stays proportional to the name's length for
// patterns with one '*'.
bool Matches(std::u16string_view pattern, std::u16string_view name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::u16string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        // The pattern's '*' first: a name's '*' must not pass for it.
        if (p < pattern.size() && pattern[p] == u'*') {
            // Tries the empty run first; a later mismatch comes back here to lengthen it.
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starP != std::u16string_view::npos) {
            // Gives the last '*' one more character and retries. Pattern "*AB" on "AAB": the first
            // A matches, B fails at index 1, so starN becomes 1 and "AB" is matched from there.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, and a '*' left over matches the empty run: "A*" matches "A".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

}  // namespace

BOOL CFileFind::FindFile(const CString& strPattern)
{
    Close();
    const int slash = strPattern.ReverseFind('/');
    CString strFolder = slash < 0 ? CString(".") : strPattern.Left(slash);
    if (strFolder.IsEmpty())
        strFolder = "/";
    m_pattern = UpperCaseOf(strPattern.Mid(slash + 1).view());
    // The path is passed on as a C string, which a NUL would cut short, so that another folder
    // would be searched.
    if (strFolder.Find('\0') >= 0) {
        m_nError = EINVAL;
        return FALSE;
    }
    m_pDir = ::opendir(AfxNativePath(strFolder).c_str());
    if (!m_pDir) {
        m_nError = errno;
        return FALSE;
    }
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    m_strName.Empty();
    m_native.clear();
    m_bProgramName = false;
    while (m_pDir) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // must be 0 before the call.
        errno = 0;
        const dirent* pEntry = ::readdir(m_pDir);
        if (!pEntry) {
            // Saved before closedir, which may change errno.
            m_nError = errno;
            ::closedir(m_pDir);
            // Later calls now skip the loop and return FALSE, while m_nError stays until Close.
            m_pDir = nullptr;
            break;
        }
        const std::string_view native = pEntry->d_name;
        if (native == "." || native == "..")
            continue;
        if (std::optional<CString> name = codepage::FromUtf8(native)) {
            UpperCaseOf(name->view(), m_upper);
            if (!Matches(m_pattern, m_upper)) {
                if (m_onOther)
                    m_onOther(native);
                continue;
            }
            m_strName = std::move(*name);
            m_bProgramName = true;
        } else if (!Matches(m_pattern, UpperCaseOfUtf8(native))) {
            if (m_onOther)
                m_onOther(native);
            continue;
        }
        // Copied because the next readdir may overwrite the entry.
        m_native = native;
        return TRUE;
    }
    return FALSE;
}

void CFileFind::Close()
{
    if (m_pDir)
        ::closedir(m_pDir);
    m_pDir = nullptr;
    m_strName.Empty();
    m_native.clear();
    m_bProgramName = false;
    m_nError = 0;
}
