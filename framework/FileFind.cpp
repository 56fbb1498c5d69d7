#include "framework/FileFind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <string>

#include "framework/CFile.h"
#include "framework/CodePage.h"

namespace {

// The upper-case form of the code points that have a Windows-1251 form. Nothing else needs
// one: only such names are ordered, and a pattern holds nothing else to compare.
char16_t UpperCase(char32_t cp)
{
    if (cp >= U'a' && cp <= U'z')
        return static_cast<char16_t>(cp - 0x20);
    if (cp >= 0x0430 && cp <= 0x044F)  // а..я
        return static_cast<char16_t>(cp - 0x20);
    if (cp >= 0x0450 && cp <= 0x045F)  // ѐ..џ: ё ђ ѓ є ѕ і ї ј љ њ ћ ќ ў џ
        return static_cast<char16_t>(cp - 0x50);
    if (cp == 0x0491)  // ґ
        return 0x0490;
    if (cp == 0x00B5)  // micro sign, whose capital is the Greek capital mu
        return 0x039C;
    // Past the first plane only names without a Windows-1251 form have code points, and
    // they are matched, never ordered: one unit stands for such a character.
    return cp > 0xFFFF ? u'\uFFFD' : static_cast<char16_t>(cp);
}

std::u16string UpperCaseOf(std::string_view w1251)
{
    std::u16string out;
    out.reserve(w1251.size());
    for (const char c : w1251)
        out += UpperCase(codepage::ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// The code points of a file-system name, composed as the code page converter composes them;
// a byte that is not valid UTF-8 stands for one replacement character.
std::u16string UpperCaseOfUtf8(std::string_view utf8)
{
    std::u16string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t at = pos;
        std::optional<char32_t> cp = codepage::DecodeUtf8(utf8, pos);
        if (!cp) {
            out += u'\uFFFD';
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

// The upper-case form as bytes whose order is the code points' order (two bytes a unit,
// high byte first), so that sorting compares with memcmp.
std::string SortKey(std::u16string_view units)
{
    std::string key(units.size() * 2, '\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        key[2 * i] = static_cast<char>(units[i] >> 8);
        key[2 * i + 1] = static_cast<char>(units[i] & 0xFF);
    }
    return key;
}

// '*' matches any run, '?' one character; in the name both are characters like any other.
// Backtracks only to the last '*', so the cost stays proportional to the name's length for
// patterns with one '*'.
bool Matches(std::u16string_view pattern, std::u16string_view name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::u16string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        // The pattern's '*' first: a name's '*' must not pass for it.
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

FileFindResult Unreadable(int nErrno)
{
    FileFindResult result;
    result.bFolderRead = false;
    result.reason = AfxReason::System(nErrno);
    return result;
}

}  // namespace

FileFindResult AfxFindFiles(const CString& strPattern)
{
    const int slash = strPattern.ReverseFind('/');
    CString strFolder = slash < 0 ? CString(".") : strPattern.Left(slash);
    if (strFolder.IsEmpty())
        strFolder = "/";
    const std::u16string pattern = UpperCaseOf(strPattern.Mid(slash + 1).view());

    if (strFolder.Find('\0') >= 0)
        return Unreadable(EINVAL);
    DIR* pDir = ::opendir(AfxNativePath(strFolder).c_str());
    if (!pDir)
        return Unreadable(errno);

    struct Found {
        CString name;
        std::string key;
        std::string native;  // the name on disk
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
            const std::u16string upper = UpperCaseOf(name->view());
            if (Matches(pattern, upper))
                found.push_back({std::move(*name), SortKey(upper), std::string(native)});
        } else if (Matches(pattern, UpperCaseOfUtf8(native))) {
            ++result.nUnmappable;
            result.unlisted.emplace_back(native);
        }
    }

    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (const int c = a.key.compare(b.key); c != 0)
            return c < 0;
        if (a.name.str() != b.name.str())
            return a.name.str() < b.name.str();  // bytes compare unsigned
        // A name and its twin written decomposed on disk: the one written as it is listed
        // first, then by the bytes on disk.
        const bool aComposed = a.native == codepage::ToUtf8(a.name);
        const bool bComposed = b.native == codepage::ToUtf8(b.name);
        if (aComposed != bComposed)
            return aComposed;
        return a.native < b.native;
    });
    result.names.reserve(found.size());
    for (Found& f : found) {
        // The twin is counted with the names that are not listed: the program opens the name
        // that it lists, which is the first of them.
        if (!result.names.empty() && result.names.back() == f.name) {
            ++result.nUnmappable;
            result.unlisted.push_back(std::move(f.native));
            continue;
        }
        result.names.push_back(std::move(f.name));
    }
    std::sort(result.unlisted.begin(), result.unlisted.end());
    return result;
}
