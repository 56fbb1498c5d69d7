// SPDX-License-Identifier: MIT
#pragma once
// CFile: a file of the file system opened by path, and CFileException, the framework's file
// exception. Paths are Windows-1251 strings, turned into the UTF-8 names of the file system
// when a file is opened.
//
// Only regular files are opened: a folder, a FIFO or a device is refused with
// CFileException::notRegularFile, and opening never blocks on such a file. Sharing modes have
// no meaning on Linux and are accepted and ignored.

#include <cstdio>
#include <exception>
#include <string>

#include "framework/CString.h"
#include "framework/Messages.h"

class CFileException : public std::exception {
public:
    enum Cause {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        accessDenied,
        diskFull,
        notRegularFile,
        fileExists,
        hardIO,
    };

    CFileException() = default;
    CFileException(Cause cause, int nOsError, const CString& strFileName);

    // The cause that goes with an errno value.
    static Cause CauseFromErrno(int nErrno);

    // The path and the system's reason: "\"/a/b.htm\": No such file or directory".
    [[nodiscard]] CString GetErrorMessage() const;
    // The system's reason alone, in English: "No such file or directory".
    [[nodiscard]] CString GetReason() const;
    // The reason as data, to be said in the language of whoever shows it (Messages.h).
    [[nodiscard]] AfxReason Reason() const;
    const char* what() const noexcept override;

    Cause m_cause = none;
    int m_lOsError = 0;
    CString m_strFileName;

private:
    std::string m_what;
};

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,     // create when missing, empty when present
        modeNoTruncate = 0x2000, // with modeCreate: keep what the file holds
        modeCreateNew = 0x4000,  // create; fail when the name exists, a link included
        typeBinary = 0x8000,
    };

    enum SeekPosition { begin = SEEK_SET, current = SEEK_CUR, end = SEEK_END };

    CFile() = default;
    // Opens the file, raising CFileException when it cannot.
    CFile(const CString& strPath, unsigned nOpenFlags);
    // Takes over a file descriptor that is already open (a file made with flags of its own);
    // the CFile closes it. strFileName is the name its exceptions give.
    CFile(int hFile, const CString& strFileName);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    // Closes the file if open, ignoring errors; call Close() to see them.
    virtual ~CFile();

    // Opens the file; FALSE when it cannot, with the reason in *pError when given.
    BOOL Open(const CString& strPath, unsigned nOpenFlags, CFileException* pError = nullptr);
    // Closes what the CFile holds (ignoring errors) and takes over the open descriptor, as
    // the constructor that takes one does.
    void Attach(int hFile, const CString& strFileName);

    // Reads up to nCount bytes; 0 only at the end of the file. Raises on a read error.
    unsigned Read(void* pBuffer, unsigned nCount);
    // Writes all nCount bytes. Raises on a write error (a full disk, a size limit).
    void Write(const void* pBuffer, unsigned nCount);
    // Forces the written data to the disk. Raises on failure.
    void Sync();
    // Moves the position to lOff bytes from nFrom; returns the new position. Raises on failure.
    unsigned long long Seek(long long lOff, SeekPosition nFrom);
    void SeekToBegin() { (void)Seek(0, begin); }
    // The size of the open file in bytes.
    [[nodiscard]] unsigned long long GetLength() const;
    // Cuts the file to nNewLen bytes, or makes it that long (with zeros). The position stays.
    // Raises on failure.
    void SetLength(unsigned long long nNewLen);
    // Closes the file. Raises when the system reports an error at closing, which for a
    // written file can be the first sign of a full disk.
    void Close();
    // Closes the file without raising.
    void Abort();

    [[nodiscard]] bool IsOpen() const { return m_fd >= 0; }
    [[nodiscard]] const CString& GetFilePath() const { return m_strFileName; }
    [[nodiscard]] int GetHandle() const { return m_fd; }

private:
    [[noreturn]] void ThrowErrno(int nErrno) const;

    int m_fd = -1;
    CString m_strFileName;
};

// The file-system form of a program path (UTF-8). Where a component of the path does not
// exist, but its folder holds a name that differs only in letters written decomposed (й as
// и and a breve), that name, for every component, folders included: the scan and the
// folder chooser give such names composed.
[[nodiscard]] std::string AfxNativePath(const CString& strPath);
