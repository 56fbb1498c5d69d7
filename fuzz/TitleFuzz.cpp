// SPDX-License-Identifier: MIT
// The title finder: any article, however deep, wide or large, gives a title or the one
// reason that its title is too long, never a crash; the title is UTF-8 without control
// characters, U+FFFD or white space at its ends or twice in a row; the short way (a parse of
// the beginning) gives what the whole parse gives (within the bounds of that parse); and the article's tags alone give a title
// of the same kind.
//
// So that the corpus can hold the deep and large shapes in a few bytes, an input that begins
// with "#repeat N\n" (N up to 300,000) stands for its next line repeated N times, then the
// rest: "#repeat 262144\n<span>\n<h1>T</h1>" is 262,144 nested spans and a heading.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/CodePage.h"
#include "fuzz/FuzzSupport.h"
#include "issue/ArticleTitle.h"

namespace {

std::string Article(std::string_view input)
{
    constexpr std::string_view kRepeat = "#repeat ";
    if (input.substr(0, kRepeat.size()) != kRepeat)
        return std::string(input);
    std::size_t pos = kRepeat.size();
    unsigned long nTimes = 0;
    while (pos < input.size() && input[pos] >= '0' && input[pos] <= '9' && nTimes <= 300000)
        nTimes = nTimes * 10 + static_cast<unsigned long>(input[pos++] - '0');
    if (nTimes > 300000 || pos >= input.size() || input[pos] != '\n')
        return std::string(input);
    const std::size_t nEnd = input.find('\n', ++pos);
    const std::string_view piece = input.substr(pos, nEnd == std::string_view::npos ? std::string_view::npos : nEnd - pos);
    const std::string_view rest = nEnd == std::string_view::npos ? std::string_view() : input.substr(nEnd + 1);
    std::string article;
    article.reserve(piece.size() * nTimes + rest.size());
    for (unsigned long i = 0; i < nTimes; ++i)
        article += piece;
    article += rest;
    return article;
}

// Valid UTF-8 with no control character and no U+FFFD, its white space single spaces inside.
bool IsCleanTitle(std::string_view title)
{
    if (!title.empty() && (title.front() == ' ' || title.back() == ' '))
        return false;
    if (title.find("  ") != std::string_view::npos)
        return false;
    for (std::size_t pos = 0; pos < title.size();) {
        const std::optional<char32_t> cp = codepage::DecodeUtf8(title, pos);
        if (!cp || *cp == 0xFFFD || *cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string article = Article(std::string_view(reinterpret_cast<const char*>(pData), nSize));
    const issue::TitleLookup shortWay = issue::FindArticleTitle(article);
    const issue::TitleLookup whole = issue::FindArticleTitle(article, true);
    FUZZ_CHECK(shortWay.bParsed != shortWay.bTooLong);
    FUZZ_CHECK(whole.bParsed != whole.bTooLong);
    FUZZ_CHECK(IsCleanTitle(shortWay.strTitle));
    // Within the bounds of the parse into a tree (10,000 tags, 8 MB) both ways parse; beyond
    // them the tags decide the whole article, and a short way may still parse its beginning.
    if (article.size() <= (8u << 20) && std::count(article.begin(), article.end(), '<') <= 10000)
        FUZZ_CHECK(shortWay.bParsed == whole.bParsed && shortWay.strTitle == whole.strTitle);
    const issue::TitleLookup byTags = issue::FindArticleTitleByTags(article);
    FUZZ_CHECK(byTags.bParsed != byTags.bTooLong);
    FUZZ_CHECK(IsCleanTitle(byTags.strTitle));
    return 0;
}
