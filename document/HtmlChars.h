// SPDX-License-Identifier: MIT
#pragma once
// The ASCII classes that HTML's tokenizer and its encoding prescan read bytes by: white space
// (tab, LF, FF, CR, space) and letters, and a letter's lower case. A byte beyond ASCII is none
// of them and stays as it is.

namespace html {

[[nodiscard]] constexpr bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

[[nodiscard]] constexpr bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

[[nodiscard]] constexpr char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace html
