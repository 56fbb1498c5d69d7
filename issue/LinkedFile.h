// SPDX-License-Identifier: MIT
#pragma once
// Where a browser takes a link of the contents page: the file it opens, found as Chromium
// finds it, so that check can say which links reach no file.

#include <optional>
#include <string>
#include <string_view>

namespace issue {

struct LinkedFileResult {
    bool bLocal = false;              // the link goes to a file of this machine
    std::optional<std::string> path;  // that file's path on disk; none when no file can be
                                      // one (an escaped "/" or NUL in a name: refused)
};

// An attribute value as the page holds it (Windows-1251) as HTML reads it, in UTF-8: its
// character references decoded by the parser's own rules for an attribute ("&amp;" and
// "&#95;" are, "&copy=" is not).
[[nodiscard]] std::string DecodedValue(std::string_view value);

// The file that the href of a link (its value as the page holds it, Windows-1251) reaches
// from a page in the folder strFolderNative (its path on disk): the href's character
// references decoded as HTML decodes an attribute, then the href resolved as a URL relative
// to the page (white space at its ends and line breaks in it dropped, "\" read as "/", the
// fragment and the query dropped, "." and ".." followed, percent-escapes decoded) into a
// path on disk. Not local: another scheme than file: (http:, mailto:, javascript:), or
// another host than this one.
[[nodiscard]] LinkedFileResult LinkedFile(std::string_view href, const std::string& strFolderNative);

}  // namespace issue
