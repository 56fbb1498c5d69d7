// SPDX-License-Identifier: MIT
#pragma once
// The character set of an article, and its text in Windows-1251. An article is Windows-1251
// unless it says otherwise, in this order:
//
//  1. a byte order mark: EF BB BF is UTF-8, FF FE UTF-16LE, FE FF UTF-16BE (the mark is not
//     part of the text);
//  2. the declaration that HTML's encoding prescan finds in the first 1024 bytes,
//     <meta charset="..."> or <meta http-equiv="Content-Type" content="...; charset=...">,
//     its label read as the WHATWG Encoding Standard reads labels ("utf8", "cp1251",
//     "koi8-r"; "latin1" and "us-ascii" are windows-1252). A declared UTF-16 is UTF-8, and
//     x-user-defined windows-1252, as browsers take them: a declaration that could be read
//     as ASCII is not in UTF-16;
//  3. otherwise Windows-1251, as every article was before sets were declared.
//
// Nothing is guessed from the bytes. An article in another set is turned into Windows-1251
// whole as it is read, each character without a Windows-1251 form written as its numeric
// character reference ("&#8364;"), as the contents page writes titles; a letter followed by
// a combining mark is composed first where that gives a Windows-1251 letter. A Windows-1251
// article, declared or not, passes byte for byte, so it reads exactly as it always has.
//
// A declared set that the program cannot read (a label the standard does not know, or one of
// its few sets that no converter here has), and bytes that are not valid in the declared set,
// leave the article as it is, read as Windows-1251; the outcome says which, so that the
// reader can say so. UTF-8, UTF-16 and x-user-defined are decoded here; the other sets of the
// standard by the C library's iconv.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/CString.h"
#include "framework/Messages.h"

namespace charset {

inline constexpr std::string_view kWindows1251 = "windows-1251";
// How much of an article the prescan looks at.
inline constexpr std::size_t kPrescanBytes = 1024;

// The set of the label, by the standard's name ("UTF-8", "KOI8-R", "windows-1252"), or
// nothing for a label it does not know. ASCII white space around the label is ignored, and
// letter case.
[[nodiscard]] std::optional<std::string_view> EncodingForLabel(std::string_view label);
// Whether an article in the set (a name EncodingForLabel gives) can be read. All but the
// standard's "replacement" set, and any that this system's iconv lacks.
[[nodiscard]] bool CanRead(std::string_view encoding);

// Windows-1251 text as a text in the set (a name EncodingForLabel gives) holds it: UTF-8 as
// UTF-8, another set through iconv, each character the set has no form for as its numeric
// character reference; in a set that cannot be written so (UTF-16, x-user-defined, one that
// iconv lacks), every character beyond ASCII as its reference. Numeric references the text
// holds stay as they are.
[[nodiscard]] std::string FromWindows1251(std::string_view w1251, std::string_view encoding);

// What the prescan found in bytes (the first kPrescanBytes of an article, or fewer).
struct Declaration {
    std::optional<std::string_view> encoding;  // the declared set, UTF-16 and x-user-defined already turned
    std::string strLabel;                      // its label as the prescan read it (lower case)
    // Without a set: the label of the first declaration that would have counted had the
    // standard known it ("utf-7"), which the prescan passes over as browsers do.
    std::optional<std::string> unknownLabel;
};
[[nodiscard]] Declaration PrescanDeclaration(std::string_view bytes);

enum class Source {
    Default,        // nothing declared: Windows-1251
    ByteOrderMark,
    Declaration,
    Choice,         // chosen by the reader (korvalent-cli text --charset)
};

enum class Problem {
    None,
    UnknownSet,    // the declared label names no set that can be read (strLabel)
    InvalidBytes,  // the bytes are not valid in the declared set (strDeclared, nBadByte)
};

// How an article was read.
struct ArticleCharset {
    std::string_view strSet = kWindows1251;  // the set its text was read in
    Source source = Source::Default;
    std::string strLabel;  // the label declared or chosen, as the prescan read it
    bool bConverted = false;  // its bytes were turned into Windows-1251 (strSet is another set)
    Problem problem = Problem::None;  // with a problem, strSet is Windows-1251 and nothing was converted
    std::string_view strDeclared;     // InvalidBytes: the set in which the bytes are not valid
    unsigned long long nBadByte = 0;  // InvalidBytes: the offset of the first bad byte in the file
};

// The whole article in rBytes, turned into Windows-1251 in place where it is in another set.
// chosenLabel, when not empty, is the set to read it in, whatever it declares: a byte order
// mark of that set is then left out, any other byte is taken as text; it must be a label
// that EncodingForLabel knows and CanRead takes. Raises std::bad_alloc.
ArticleCharset ToWindows1251(std::string& rBytes, std::string_view chosenLabel = {});

// The article's bytes in Windows-1251 as a reader of the article takes them (the markup
// filter's ArticleFilter::Reader): read over the reader of its bytes as they are in the file.
// The first kPrescanBytes are read before the first bytes are given, to find the set. A
// Windows-1251 article then goes straight through, block by block, as it is read; one in
// another set is read whole and converted (ToWindows1251), since bytes found invalid at its
// end make the whole article Windows-1251.
class ArticleReader {
public:
    // Reads up to n bytes into p; 0 only at the end. What it raises, Read raises.
    using Reader = std::function<std::size_t(char* p, std::size_t n)>;

    // chosenLabel as for ToWindows1251. nSizeHint, the article's size where it is known,
    // gives an article that is read whole its room at once.
    explicit ArticleReader(Reader read, std::string chosenLabel = {}, unsigned long long nSizeHint = 0);
    ArticleReader(const ArticleReader&) = delete;
    ArticleReader& operator=(const ArticleReader&) = delete;

    std::size_t Read(char* p, std::size_t n);
    // How the article is read; known once Read has been called.
    [[nodiscard]] const ArticleCharset& Charset() const { return m_charset; }

private:
    void Begin();

    Reader m_read;
    std::string m_strChosen;
    unsigned long long m_nSizeHint;
    bool m_bBegun = false;
    bool m_bEnd = false;  // the reader has given its last byte
    ArticleCharset m_charset;
    std::unique_ptr<char[]> m_pRaw;  // the bytes read ahead: the first ones, or the whole article
    std::string m_converted;         // the whole article in Windows-1251, where it was converted
    std::string_view m_rest;         // what is yet to be given of those, before reading on
};

// The message about an article whose set could not be read (it was read as Windows-1251):
// CharsetUnknown or CharsetInvalid, naming strArticle; empty without a problem.
[[nodiscard]] AfxMessage ProblemMessage(const CString& strArticle, const ArticleCharset& charset);
// The notice that the article was converted, saying from which set and why; empty when it
// was not.
[[nodiscard]] AfxMessage ConversionNotice(const CString& strArticle, const ArticleCharset& charset);

}  // namespace charset
