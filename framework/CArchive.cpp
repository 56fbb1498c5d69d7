// SPDX-License-Identifier: MIT
#include "framework/CArchive.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

// Buffers the traffic between an open CFile and its caller in one heap block, in the one direction
// given at construction. When loading, the bytes from m_pos up to m_end are still unread, and
// ReadString() refills the block once they are used up. When storing, m_pos counts the bytes
// waiting, and Flush() or Close() must follow the last Write() to send them. A size of zero or
// less gives 4096 bytes.
CArchive::CArchive(CFile* pFile, Mode nMode, int nBufSize)
    : m_pFile(pFile),
      m_mode(nMode),
      m_buffer(new char[nBufSize > 0 ? static_cast<std::size_t>(nBufSize) : 4096]),
      m_bufSize(nBufSize > 0 ? static_cast<std::size_t>(nBufSize) : 4096)
{
    assert(pFile && pFile->IsOpen());
}

// Call this with the buffer used up, since it overwrites from the start. An empty read sets m_eof,
// after which the file is not asked again.
bool CArchive::Fill()
{
    if (m_eof)
        return false;
    m_pos = 0;
    m_end = m_pFile->Read(m_buffer.get(), static_cast<unsigned>(m_bufSize));
    if (m_end == 0)
        m_eof = true;
    return m_end > 0;
}

BOOL CArchive::ReadString(CString& rString)
{
    assert(IsLoading());
    rString.Empty();
    bool gotAny = false;
    for (;;) {
        // At the end of the file, an unended last line "ab" still returns TRUE; the call after it
        // returns FALSE.
        if (m_pos == m_end && !Fill())
            return gotAny ? TRUE : FALSE;
        gotAny = true;
        const char* start = m_buffer.get() + m_pos;
        const std::size_t avail = m_end - m_pos;
        const void* lf = std::memchr(start, '\n', avail);
        if (!lf) {
            rString.Append(start, static_cast<int>(avail));
            m_pos = m_end;
            continue;
        }
        const std::size_t len = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
        m_pos += len + 1;
        // CR LF ends the line as LF does; the CR may have come with the previous buffer.
        if (len > 0) {
            rString.Append(start, static_cast<int>(start[len - 1] == '\r' ? len - 1 : len));
        } else if (const int n = rString.GetLength(); n > 0 && rString[n - 1] == '\r') {
            // With 4-byte blocks, "abc\r\n" arrives as "abc\r" and then "\n": len is 0 and the CR
            // already appended is taken off here.
            rString.Delete(n - 1, 1);
        }
        return TRUE;
    }
}

unsigned CArchive::Read(void* pBuffer, unsigned nCount)
{
    assert(IsLoading());
    if (m_pos < m_end) {
        const std::size_t n = std::min<std::size_t>(nCount, m_end - m_pos);
        std::memcpy(pBuffer, m_buffer.get() + m_pos, n);
        m_pos += n;
        return static_cast<unsigned>(n);
    }
    // A request for no bytes must not reach the file, or its 0 would be taken for the end.
    if (m_eof || nCount == 0)
        return 0;
    const unsigned n = m_pFile->Read(pBuffer, nCount);
    if (n == 0)
        m_eof = true;
    return n;
}

void CArchive::SetLoadBufferSize(int nBufSize)
{
    assert(IsLoading());
    const std::size_t unread = m_end - m_pos;
    // Unread bytes set the lower limit: with 100 unread, a request for 10 gives 100.
    const std::size_t size = std::max(nBufSize > 0 ? static_cast<std::size_t>(nBufSize) : m_bufSize, unread);
    if (size == m_bufSize)
        return;
    std::unique_ptr<char[]> buffer(new char[size]);
    std::memcpy(buffer.get(), m_buffer.get() + m_pos, unread);
    m_buffer = std::move(buffer);
    m_bufSize = size;
    m_pos = 0;
    m_end = unread;
}

void CArchive::Write(std::string_view bytes)
{
    assert(IsStoring());
    // A block that would fill the buffer bypasses it, after a flush that keeps the bytes in order.
    if (bytes.size() >= m_bufSize) {
        Flush();
        m_pFile->Write(bytes.data(), static_cast<unsigned>(bytes.size()));
        return;
    }
    if (m_pos + bytes.size() > m_bufSize)
        Flush();
    std::memcpy(m_buffer.get() + m_pos, bytes.data(), bytes.size());
    m_pos += bytes.size();
}

void CArchive::Flush()
{
    if (IsStoring() && m_pos > 0) {
        // The count is cleared before writing, so if the write throws, a later Flush() does not
        // send these bytes again.
        const std::size_t n = m_pos;
        m_pos = 0;
        m_pFile->Write(m_buffer.get(), static_cast<unsigned>(n));
    }
}

void CArchive::Close()
{
    Flush();
}
