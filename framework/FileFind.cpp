#include "FileFind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <numeric>
#include <optional>
#include <string>

#include "CFile.h"
#include "CodePage.h"

namespace {

// The upper-case form of the code points that have a Windows-1251 form. Nothing else needs
// one: only such names are ordered, and a pattern holds nothing else to compare.
char32_t UpperCase(char32_t cp)
{
    if (cp >= U'a' && cp <= U'z')
        return cp - 0x20;
    if (cp >= 0x0430 && cp <= 0x044F)  // а..я
        return cp - 0x20;
    if (cp >= 0x0450 && cp <= 0x045F)  // ѐ..џ: ё ђ ѓ є ѕ і ї ј љ њ ћ ќ ў џ
        return cp - 0x50;
    if (cp == 0x0491)  // ґ
        return 0x0490;
    if (cp == 0x00B5)  // micro sign, whose capital is the Greek capital mu
        return 0x039C;
    return cp;
}

std::u32string UpperCaseOf(std::string_view w1251)
{
    std::u32string out;
    out.reserve(w1251.size());
    for (const char c : w1251)
        out += UpperCase(codepage::ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// The code points of a file-system name, composed as the code page converter composes them;
// a byte that is not valid UTF-8 stands for one replacement character.
std::u32string UpperCaseOfUtf8(std::string_view utf8)
{
    std::u32string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t at = pos;
        std::optional<char32_t> cp = codepage::DecodeUtf8(utf8, pos);
        if (!cp) {
            out += U'\uFFFD';
            pos = at + 1;
            continue;
        }
        if (pos < utf8.size()) {
            std::size_t next = pos;
            if (const std::optional<char32_t> mark = codepage::DecodeUtf8(utf8, next)) {
                if (const char32_t composed = codepage::Compose(*cp, *mark)) {
                    cp = composed;
                    pos = next;
                }
            }
        }
        out += UpperCase(*cp);
    }
    return out;
}

// '*' matches any run, '?' one character. Backtracks only to the last '*', so the cost stays
// proportional to the name's length for patterns with one '*'.
bool Matches(std::u32string_view pattern, std::u32string_view name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::u32string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u32string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

FileFindResult Unreadable(int nErrno)
{
    FileFindResult result;
    result.bFolderRead = false;
    result.strReason = CString(std::strerror(nErrno));
    return result;
}

}  // namespace

FileFindResult AfxFindFiles(const CString& strPattern)
{
    const int slash = strPattern.ReverseFind('/');
    CString strFolder = slash < 0 ? CString(".") : strPattern.Left(slash);
    if (strFolder.IsEmpty())
        strFolder = "/";
    const std::u32string pattern = UpperCaseOf(strPattern.Mid(slash + 1).view());

    if (strFolder.Find('\0') >= 0)
        return Unreadable(EINVAL);
    DIR* pDir = ::opendir(AfxNativePath(strFolder).c_str());
    if (!pDir)
        return Unreadable(errno);

    struct Found {
        CString name;
        std::u32string key;
    };
    std::vector<Found> found;
    FileFindResult result;
    for (;;) {
        errno = 0;
        const dirent* pEntry = ::readdir(pDir);
        if (!pEntry) {
            const int err = errno;
            ::closedir(pDir);
            if (err != 0)
                return Unreadable(err);
            break;
        }
        const std::string_view native = pEntry->d_name;
        if (native == "." || native == "..")
            continue;
        if (std::optional<CString> name = codepage::FromUtf8(native)) {
            std::u32string key = UpperCaseOf(name->view());
            if (Matches(pattern, key))
                found.push_back({std::move(*name), std::move(key)});
        } else if (Matches(pattern, UpperCaseOfUtf8(native))) {
            ++result.nUnmappable;
        }
    }

    std::vector<std::size_t> order(found.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (const int c = found[a].key.compare(found[b].key); c != 0)
            return c < 0;
        return found[a].name.str() < found[b].name.str();  // bytes compare unsigned
    });
    result.names.reserve(found.size());
    for (const std::size_t i : order)
        result.names.push_back(std::move(found[i].name));
    return result;
}
