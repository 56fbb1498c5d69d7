// SPDX-License-Identifier: MIT
#pragma once
// CKorvalentDoc: the article document. Opening an article reads it as text lines, strips the
// markup into the line store and writes the store, cut at 60-character steps, to the
// hand-off file "Temp.tmp" in the program's private directory, from which the text pane takes
// the text. The document is read-only: nothing is ever written to the article file.

#include "document/ArticleCharset.h"
#include "framework/CDocument.h"
#include "framework/CString.h"

class CFile;

// The hand-off file's name in the private directory (AfxPrivateFilePath): the document
// writes the file, the text pane reads and deletes it.
inline constexpr char kTempFileName[] = "Temp.tmp";

class CKorvalentDoc : public CDocument {
    DECLARE_DYNCREATE(CKorvalentDoc)
    DECLARE_MESSAGE_MAP()

public:
    // The line store: a string array (StringArray.h) of m_nLines lines, owned by the
    // document; null while the document holds no array. After a completed load it holds
    // exactly the lines that the filter left, an array of no elements when nothing remained.
    CString* m_pLines = nullptr;
    int m_nLines = 0;

    CKorvalentDoc();
    ~CKorvalentDoc() override;

    // Returns an array of nCount + 1 strings: the first nCount elements of pOld, in order,
    // and an empty last one. Ownership of pOld passes in (it is reused or freed), that of the
    // result passes out. pOld may be null only with nCount 0; nCount must not exceed its
    // count. Reads nothing of any document. When it raises (exhausted memory) pOld is left as
    // it was and still belongs to the caller.
    [[nodiscard]] static CString* GrowByOne(CString* pOld, int nCount);

    // The loading routine, called by the framework's OnOpenDocument for a file that is not
    // empty: frees the line store, reads the archive's lines (through the article's character
    // set, ArticleCharset.h), filters them into a new store
    // (the store that StripMarkup makes of them, built line by line as they are read, in one
    // pass over the file's bytes) and writes "Temp.tmp" (what WriteTempFile writes of the
    // store, its text made with the lines and written while the rest is filtered). A storing
    // archive gets nothing written; the store is freed all the same. korvalent-cli reads an
    // article without a store, through ArticleStream.
    // File errors, a failure to write "Temp.tmp" included, raise CFileException; what was
    // written of "Temp.tmp" before the failure is removed.
    void Serialize(CArchive& ar) override;

    // An article of zero bytes: its text is empty too, so the line store is emptied (an
    // array of no lines) and an empty "Temp.tmp" is written, which empties the text pane.
    // Errors raise CFileException, as in Serialize.
    void OnOpenEmptyFile() override;

    // How the last load read the article's bytes (the default for an article of zero bytes).
    [[nodiscard]] const charset::ArticleCharset& GetCharset() const { return m_charset; }

    // The base's new document; the line store is not touched.
    BOOL OnNewDocument() override;
    // The base's loading, then the modified flag cleared and every view updated (no sender,
    // hint 0, no hint object); a set that could not be read is then said in a message box
    // (the article was read as Windows-1251). FALSE when the base failed.
    BOOL OnOpenDocument(const CString& strPathName) override;

    // The framework's modified flag, read and written exactly as CDocument does.
    [[nodiscard]] BOOL IsModified() override;
    void SetModifiedFlag(BOOL bModified = TRUE) override;

    // Filters the nRaw raw lines of pRaw into a new line store (m_pLines, m_nLines): tags,
    // comments and style blocks are removed, lines left empty dropped, and "&lt;", "&gt;",
    // "&nbsp;" and "&quot;" decoded. The raw lines are changed (and may be emptied); the
    // caller still owns and frees them. The old store must already have been freed. Exhausted
    // memory while filtering shows the message box "Error" and stops filtering: the lines not
    // yet filtered go into the store as read.
    void StripMarkup(CString* pRaw, int nRaw);

    // Writes the line store to "Temp.tmp" in the private directory, each line cut into pieces
    // of about 60 characters at spaces (TextWrap.h), each piece ended by CR LF. An old file is
    // removed first and the new one is created exclusively; when that is not possible (or
    // there is no private directory) nothing is written and nothing is reported. Write
    // errors raise CFileException. (Serialize writes the same bytes as it makes the store.)
    void WriteTempFile();

private:
    // Opens a new "Temp.tmp" for writing as WriteTempFile does; false when it cannot be.
    static bool OpenTempFile(CFile& file);

    charset::ArticleCharset m_charset;
};
