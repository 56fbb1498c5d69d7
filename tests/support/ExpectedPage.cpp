// SPDX-License-Identifier: MIT
#include "tests/support/ExpectedPage.h"

#include "framework/CodePage.h"

// Spells out the contents page's fixed parts byte by byte for comparison; only the heading needs
// converting to Windows-1251, as the rest is ASCII.
std::string PageHead()
{
    return std::string("<html>\n"
                       "<head>\n"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"\n"
                       "><meta name=\"GENERATOR\" content=\"Microsoft FrontPage Express 2.0\">\n"
                       "<title>KOR Valent</title>\n"
                       "<base target=\"main\">\n"
                       "</head>\n"
                       "<p align=\"center\"><font color=\"#FF0000\">\n") +
           std::string("<strong>Оглавление</strong></font></p><ul>\n"_w1251.view());
}

// Nothing is escaped or converted here: callers pass both parts as the page should hold them.
std::string PageEntry(std::string_view target, std::string_view text)
{
    return "<li><a href=\"" + std::string(target) + "\">" + std::string(text) + "</a></li>\n";
}
