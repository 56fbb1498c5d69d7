// SPDX-License-Identifier: MIT
#pragma once
// CString: a counted string of 8-bit bytes (Windows-1251 text) with value semantics.
//
// Every search and comparison is byte-exact: no locale, no case folding, and NUL bytes may
// stand inside. Indexes are 0-based byte positions. The edge rules, which callers rely on:
//  - Find(ch, start): -1 when absent, and when start is at or past the end. A negative start
//    counts as 0.
//  - Find(sub, start): -1 when absent. A start equal to the length searches the empty rest
//    (so only the empty text is found there, at the length); a start past the end finds
//    nothing. The empty text is found at start. A negative start counts as 0.
//  - ReverseFind(ch): the last position of ch, -1 when absent.
//  - Mid(first[, count]): first and count are clamped to the string: a negative first counts
//    as 0, a first past the end gives the empty string, a negative count gives the empty
//    string, a count past the end stops at the end.
//  - Left(count): the first count bytes, clamped like Mid(0, count).
//  - Delete(index, count): removes up to count bytes from index, clamped like Mid; returns
//    the new length.
//  - Replace(old, new): replaces every non-overlapping occurrence of old in one pass from left
//    to right; text that a replacement inserts is not searched again. An empty old text
//    replaces nothing. Returns the number of replacements.

#include <cstddef>
#include <string>
#include <string_view>

#include "framework/WinTypes.h"

class CString {
public:
    CString() = default;
    CString(const char* psz);  // NOLINT(google-explicit-constructor): literals read naturally
    CString(std::nullptr_t) = delete;
    CString(const char* pch, int nLength);
    explicit CString(std::string_view bytes) : m_data(bytes) {}
    explicit CString(std::string&& bytes) : m_data(std::move(bytes)) {}
    CString(int nRepeat, char ch) : m_data(nRepeat > 0 ? static_cast<std::size_t>(nRepeat) : 0, ch) {}

    [[nodiscard]] int GetLength() const { return static_cast<int>(m_data.size()); }
    [[nodiscard]] bool IsEmpty() const { return m_data.empty(); }
    void Empty() { m_data.clear(); }

    // Precondition: 0 <= nIndex < GetLength().
    [[nodiscard]] char GetAt(int nIndex) const;
    [[nodiscard]] char operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, char ch);

    [[nodiscard]] int Find(char ch, int nStart = 0) const;
    [[nodiscard]] int Find(std::string_view sub, int nStart = 0) const;
    [[nodiscard]] int Find(const CString& sub, int nStart = 0) const { return Find(sub.view(), nStart); }
    [[nodiscard]] int Find(const char* psz, int nStart = 0) const { return Find(std::string_view(psz), nStart); }
    [[nodiscard]] int ReverseFind(char ch) const;

    [[nodiscard]] CString Mid(int nFirst) const;
    [[nodiscard]] CString Mid(int nFirst, int nCount) const;
    [[nodiscard]] CString Left(int nCount) const { return Mid(0, nCount); }

    int Delete(int nIndex, int nCount = 1);
    int Replace(std::string_view oldText, std::string_view newText);
    int Replace(const CString& oldText, const CString& newText) { return Replace(oldText.view(), newText.view()); }
    int Replace(const char* oldText, const char* newText)
    {
        return Replace(std::string_view(oldText), std::string_view(newText));
    }

    CString& operator+=(const CString& s) { m_data += s.m_data; return *this; }
    CString& operator+=(const char* psz) { m_data += psz; return *this; }
    CString& operator+=(char ch) { m_data += ch; return *this; }
    CString& Append(const char* pch, int nLength);

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_data + b.m_data); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_data + b); }
    friend CString operator+(const char* a, const CString& b) { return CString(a + b.m_data); }
    friend CString operator+(const CString& a, char b) { return CString(a.m_data + b); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_data == b.m_data; }
    friend bool operator==(const CString& a, const char* b) { return a.m_data == b; }

    // The bytes, for the code page converter, files and tests.
    [[nodiscard]] std::string_view view() const { return m_data; }
    [[nodiscard]] const std::string& str() const { return m_data; }
    // NUL-terminated; the string may hold NUL bytes of its own before the end.
    [[nodiscard]] const char* GetString() const { return m_data.c_str(); }

    // Room for nLength bytes without reallocation; the contents are unchanged.
    void Preallocate(int nLength);

private:
    std::string m_data;
};
