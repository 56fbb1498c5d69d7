// SPDX-License-Identifier: MIT
#pragma once
// CArchive: buffered loading or storing of text over an open CFile.
//
// Loading reads lines: a line ends at LF or at CR LF and the line end is not part of the
// line; a CR not followed by LF stays in the line as a byte; lines may be of any length; the
// last line need not be ended; a line end at the very end of the file yields no further,
// empty line. Storing writes exactly the bytes it is given.
//
// File errors raise CFileException. Close() writes out what is buffered; an archive that is
// destroyed without Close() discards it (so that unwinding after an error never writes).

#include <memory>
#include <string_view>

#include "framework/CFile.h"

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    CArchive(CFile* pFile, Mode nMode, int nBufSize = 4096);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    ~CArchive() = default;

    [[nodiscard]] bool IsLoading() const { return m_mode == load; }
    [[nodiscard]] bool IsStoring() const { return m_mode == store; }
    [[nodiscard]] CFile* GetFile() const { return m_pFile; }

    // The next line into rString; FALSE, with rString empty, at the end of the file.
    BOOL ReadString(CString& rString);
    // Loading: up to nCount bytes, the buffered ones first, then straight from the file; 0
    // only at the end of the file. For a reader of a whole file into its own block.
    unsigned Read(void* pBuffer, unsigned nCount);
    // Loading: the file is read in blocks of nBufSize bytes from the next read on (or of as
    // many as are buffered, when that is more), for a reader of a whole large file; the bytes
    // already buffered are kept and come first.
    void SetLoadBufferSize(int nBufSize);

    void WriteString(const CString& s) { Write(s.view()); }
    void WriteString(std::string_view bytes) { Write(bytes); }
    void WriteString(const char* psz) { Write(std::string_view(psz)); }  // literals: ambiguous between the two above
    void Write(std::string_view bytes);

    // Writes out the buffer (storing).
    void Flush();
    // Flush() when storing; the file stays open for its owner to close.
    void Close();

private:
    bool Fill();

    CFile* m_pFile;
    Mode m_mode;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_bufSize;
    std::size_t m_pos = 0;  // loading: next byte to read; storing: bytes buffered
    std::size_t m_end = 0;  // loading: bytes in the buffer
    bool m_eof = false;
};
