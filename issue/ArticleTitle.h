// SPDX-License-Identifier: MIT
#pragma once
// The title an article gives itself: the text of its <title> element, or, where that is
// missing or empty, of its first <h1>, <h2> or <h3> that has text. Read with an HTML parser
// (gumbo, the HTML5 parsing algorithm of browsers) after the article's Windows-1251 bytes
// have been turned into UTF-8 by the program's converter, so that a tag split over lines, a
// comment or a script never gives a wrong title, and every named and numeric character
// reference of HTML is decoded. White space (space, tab, CR, LF, form feed) is collapsed to
// single spaces and cut at both ends; a <br> in a heading counts as a space; the text of
// scripts, styles, templates and of SVG or MathML is not taken.
//
// Only as much of the article is parsed as decides the title: usually the bytes up to the
// end of its </title> tag. The whole article is parsed where that part cannot decide it, and
// none of it where no "<title", "<h1", "<h2" or "<h3" stands anywhere in it. A part that
// holds more than 10,000 tags or 8 MB is not parsed into a tree at all (the parser's time
// grows with the tags times their depth, and its memory is many times the bytes): the
// article's tags, read in one pass, decide the title there, in time linear in its size. A
// title's text of more than a megabyte is not read.
//
// A title never holds a control character or U+FFFD: a byte without a character in
// Windows-1251 (0x98), a control byte and a reference to no character are left out.

#include <string>
#include <string_view>

#include "framework/CString.h"
#include "framework/Messages.h"

namespace issue {

struct TitleLookup {
    bool bParsed = false;  // false when the parser gave no document
    std::string strTitle;  // UTF-8; empty when the article has no title
    bool bTooLong = false; // not parsed: the title's text is longer than a megabyte
};

// The title of an article of the given Windows-1251 bytes. bWholeOnly parses the whole
// article at once (for tests that the short way finds the same).
[[nodiscard]] TitleLookup FindArticleTitle(std::string_view bytes, bool bWholeOnly = false);
// The title as the article's tags alone give it, what FindArticleTitle takes beyond the
// parse's bounds (for tests that it agrees with the parse on ordinary articles).
[[nodiscard]] TitleLookup FindArticleTitleByTags(std::string_view bytes);

struct ArticleTitleResult {
    bool bRead = false;    // the article could be read and parsed
    std::string strTitle;  // as FindArticleTitle
    AfxReason reason;      // why not: the system's reason, or that it could not be parsed
    AfxMessage charsetProblem;  // its set could not be read: the title is of its bytes as Windows-1251
};

// Reads the article at strPath (a program path) whole, in its own character set (document/
// ArticleCharset.h), and finds its title. A folder, a FIFO or a device is refused, as every
// file the program opens.
[[nodiscard]] ArticleTitleResult ReadArticleTitle(const CString& strPath);

}  // namespace issue
