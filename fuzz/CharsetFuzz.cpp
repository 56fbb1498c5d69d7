// SPDX-License-Identifier: MIT
// An article's character set: read in pieces of any size it gives the bytes that the whole
// conversion gives, and an article that declares no other set than Windows-1251 comes out
// exactly as it went in.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/ArticleCharset.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    // The first byte chooses the sizes of the pieces; the rest is the article.
    if (nSize == 0)
        return 0;
    const unsigned nPiece = 1U + pData[0];
    const std::string_view article(reinterpret_cast<const char*>(pData) + 1, nSize - 1);

    std::string whole(article);
    const charset::ArticleCharset read = charset::ToWindows1251(whole);
    if (!read.bConverted)
        FUZZ_CHECK(whole == article);
    if (read.source == charset::Source::Default)
        FUZZ_CHECK(!read.bConverted && read.problem == charset::Problem::None);

    std::size_t nPos = 0;
    charset::ArticleReader reader([&article, &nPos, nPiece](char* p, std::size_t n) {
        const std::size_t nTaken = std::min({n, article.size() - nPos, std::size_t{nPiece}});
        std::copy_n(article.data() + nPos, nTaken, p);
        nPos += nTaken;
        return nTaken;
    });
    std::string pieces;
    char block[777];
    for (std::size_t n; (n = reader.Read(block, sizeof block)) != 0;)
        pieces.append(block, n);
    FUZZ_CHECK(pieces == whole);
    FUZZ_CHECK(reader.Charset().bConverted == read.bConverted);
    FUZZ_CHECK(reader.Charset().problem == read.problem);
    FUZZ_CHECK(reader.Charset().strSet == read.strSet);
    return 0;
}
