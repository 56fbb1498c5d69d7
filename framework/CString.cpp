// SPDX-License-Identifier: MIT
#include "framework/CString.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Clamps before the cast, since a negative int would turn into a huge std::size_t.
std::size_t ClampStart(int nStart)
{
    return nStart < 0 ? 0 : static_cast<std::size_t>(nStart);
}

}  // namespace

CString::CString(const char* psz) : m_data(psz)
{
    assert(psz != nullptr);
}

CString::CString(const char* pch, int nLength)
    : m_data(pch, nLength > 0 ? static_cast<std::size_t>(nLength) : 0)
{
}

char CString::GetAt(int nIndex) const
{
    assert(nIndex >= 0 && nIndex < GetLength());
    return m_data[static_cast<std::size_t>(nIndex)];
}

void CString::SetAt(int nIndex, char ch)
{
    assert(nIndex >= 0 && nIndex < GetLength());
    m_data[static_cast<std::size_t>(nIndex)] = ch;
}

int CString::Find(char ch, int nStart) const
{
    const std::size_t start = ClampStart(nStart);
    if (start >= m_data.size())
        return -1;
    // Searches by count, so NUL bytes inside the string neither stop the search nor are barred
    // from being found.
    const void* hit = std::memchr(m_data.data() + start, static_cast<unsigned char>(ch), m_data.size() - start);
    return hit ? static_cast<int>(static_cast<const char*>(hit) - m_data.data()) : -1;
}

int CString::Find(std::string_view sub, int nStart) const
{
    const std::size_t start = ClampStart(nStart);
    // Unlike the search for one character, this lets start equal the length: in "abc", the empty
    // text is found from 3, but a start of 4 gives -1.
    if (start > m_data.size())
        return -1;
    const std::size_t pos = std::string_view(m_data).find(sub, start);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const
{
    const std::size_t pos = m_data.rfind(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

CString CString::Mid(int nFirst) const
{
    // The full length is at least what remains after nFirst, and substr cuts the excess.
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    const std::size_t first = ClampStart(nFirst);
    // Both tests must come before substr, which throws for a start past the end and would take a
    // negative count, once cast, as a huge one.
    if (first >= m_data.size() || nCount <= 0)
        return CString();
    return CString(std::string_view(m_data).substr(first, static_cast<std::size_t>(nCount)));
}

int CString::Delete(int nIndex, int nCount)
{
    const std::size_t index = ClampStart(nIndex);
    // erase has the same limits as substr: it throws past the end, and a negative count would
    // remove the whole rest.
    if (index < m_data.size() && nCount > 0)
        m_data.erase(index, static_cast<std::size_t>(nCount));
    return GetLength();
}

int CString::Replace(std::string_view oldText, std::string_view newText)
{
    // An empty text is found at every position without moving from forward, so the loop below
    // would never end.
    if (oldText.empty())
        return 0;
    std::size_t pos = m_data.find(oldText);
    if (pos == std::string::npos)
        return 0;

    // Build the result in one pass so that a long line with many hits stays linear.
    std::string result;
    result.reserve(m_data.size());
    std::size_t from = 0;
    int count = 0;
    while (pos != std::string::npos) {
        result.append(m_data, from, pos - from);
        result.append(newText);
        // Continues after the match in the old text, so matches never overlap: replacing "aa" by
        // "b" in "aaa" gives "ba" and a count of 1.
        from = pos + oldText.size();
        ++count;
        pos = m_data.find(oldText, from);
    }
    result.append(m_data, from, std::string::npos);
    // m_data stays untouched until here, so oldText and newText may be views into this very
    // string.
    m_data = std::move(result);
    return count;
}

CString& CString::Append(const char* pch, int nLength)
{
    if (nLength > 0)
        m_data.append(pch, static_cast<std::size_t>(nLength));
    return *this;
}

void CString::Preallocate(int nLength)
{
    if (nLength > 0)
        m_data.reserve(static_cast<std::size_t>(nLength));
}
