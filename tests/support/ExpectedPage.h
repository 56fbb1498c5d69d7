// SPDX-License-Identifier: MIT
#pragma once
// The contents page as the program writes it, piece by piece: the fixed head, one entry a
// link, the closing. Texts are Windows-1251 bytes.

#include <string>
#include <string_view>

// The head: 294 bytes, the page's title "Оглавление" at its end.
[[nodiscard]] std::string PageHead();
// The entry of a link to target with the link text.
[[nodiscard]] std::string PageEntry(std::string_view target, std::string_view text);
// The entry of a name that is both the link and its text.
[[nodiscard]] inline std::string PageEntry(std::string_view name)
{
    return PageEntry(name, name);
}
inline const std::string kPageClosing = "</ul>\n</html>\n";
