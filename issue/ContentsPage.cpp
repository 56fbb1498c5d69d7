// SPDX-License-Identifier: MIT
#include "issue/ContentsPage.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/CodePage.h"
#include "platform/SafeFile.h"
#include "issue/IssueFolder.h"
#include "issue/PageEntries.h"
#include "platform/PageLock.h"

namespace issue {

namespace {

// The ten head literals, 294 bytes.
void WriteContentsHead(CArchive& ar)
{
    static constexpr auto kHeading = "Оглавление</strong></font></p>"_w1251;
    ar.WriteString("<html>\n");
    ar.WriteString("<head>\n");
    // The line break stands before the tag's ">", which so opens the next line.
    ar.WriteString("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"\n>");
    ar.WriteString("<meta name=\"GENERATOR\" content=\"Microsoft FrontPage Express 2.0\">\n");
    ar.WriteString("<title>KOR Valent</title>\n");
    ar.WriteString("<base target=\"main\">\n");
    ar.WriteString("</head>\n");
    ar.WriteString("<p align=\"center\"><font color=\"#FF0000\">\n<strong>");
    ar.WriteString(kHeading.view());
    ar.WriteString("<ul>\n");
}

// "<li><a href=\"", the target, "\">", the text, "</a></li>\n": 25 bytes and the two strings.
void WriteContentsEntry(CArchive& ar, const CString& strTarget, const CString& strText)
{
    ar.WriteString("<li><a href=\"");
    ar.WriteString(strTarget);
    ar.WriteString("\">");
    ar.WriteString(strText);
    ar.WriteString("</a></li>\n");
}

void WriteContentsClosing(CArchive& ar)
{
    ar.WriteString("</ul>\n</html>\n");
}

constexpr bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A piece of an href: a byte of the name, or a combining mark, which Windows-1251 has no byte
// for and which is written as a numeric character reference.
struct HrefPiece {
    char byte = 0;
    char32_t mark = 0;  // 0: the piece is the byte
};

// Which bytes an href percent-encodes: those the page writer encodes now, those it encoded
// before "&", "\" and ":" were among them, or none (pages written before the safe form).
enum class HrefBytes {
    Now,
    Earlier,
    None,
};

// Whether the href percent-encodes the byte c: bFirst when c begins the href, bEscape when c
// is a "%" before two hexadecimal digits. A byte that would end the attribute (a double
// quote), put a tag into the page ("<", ">"), start a fragment or a query ("#", "?"), read as
// an escape or as a character reference ("&"), be read as "/" ("\"), or make the start of
// the href a scheme (":", as in "mailto:x.htm") is encoded, and so is a control byte and a
// space that begins the href, which a browser strips. Every other byte stays as it is.
constexpr bool IsEncoded(char c, HrefBytes encoded, bool bFirst, bool bEscape)
{
    const auto u = static_cast<unsigned char>(c);
    switch (encoded) {
    case HrefBytes::Now:
        if (c == '&' || c == '\\' || c == ':' || (c == ' ' && bFirst))
            return true;
        [[fallthrough]];
    case HrefBytes::Earlier:
        return u < 0x20 || c == '"' || c == '<' || c == '>' || c == '#' || c == '?' || bEscape;
    case HrefBytes::None:
        break;
    }
    return false;
}

CString EncodeHref(const std::vector<HrefPiece>& pieces, HrefBytes encoded)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto isHexByte = [&pieces](std::size_t i) {
        return i < pieces.size() && pieces[i].mark == 0 && IsHexDigit(pieces[i].byte);
    };
    std::string href;
    href.reserve(pieces.size() + 8);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].mark != 0) {
            href += "&#";
            href += std::to_string(static_cast<unsigned long>(pieces[i].mark));
            href += ';';
            continue;
        }
        const char c = pieces[i].byte;
        const auto u = static_cast<unsigned char>(c);
        const bool bEscape = c == '%' && isHexByte(i + 1) && isHexByte(i + 2);
        if (IsEncoded(c, encoded, i == 0, bEscape)) {
            href += '%';
            href += kHex[u >> 4];
            href += kHex[u & 0x0F];
        } else {
            href += c;
        }
    }
    return CString(std::move(href));
}

// What each byte of a name can make of its hrefs, decided once for all 256 so that most names
// need neither the conversion to UTF-8 nor the encoding: whether some href may percent-encode
// it (HrefBytes::Now encodes every byte that Earlier does; a space and a "%" count wherever
// they stand, though only one that begins the href and one before two hexadecimal digits are
// encoded), and whether it is a letter that Unicode also writes as a letter and a combining
// mark, so that the file on disk may be named otherwise.
struct ByteTraits {
    bool bMayEncode = false;
    bool bComposed = false;
};
constexpr std::array<ByteTraits, 256> kByteTraits = [] {
    std::array<ByteTraits, 256> table{};
    for (std::size_t u = 0; u < table.size(); ++u) {
        const auto c = static_cast<char>(u);
        const char32_t cp = codepage::ToUnicode(static_cast<unsigned char>(u));
        table[u].bMayEncode = IsEncoded(c, HrefBytes::Now, true, c == '%');
        for (const codepage::Composition& composition : codepage::kCompositions)
            table[u].bComposed = table[u].bComposed || cp == composition.composed;
    }
    return table;
}();

[[nodiscard]] bool HasComposedLetter(std::string_view name)
{
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return kByteTraits[static_cast<unsigned char>(c)].bComposed; });
}

// Whether every href of the name is the name's own bytes: it has no byte that an href may
// encode and no letter that the file on disk may hold decomposed.
[[nodiscard]] bool IsPlainName(std::string_view name)
{
    return std::none_of(name.begin(), name.end(), [](char c) {
        const ByteTraits traits = kByteTraits[static_cast<unsigned char>(c)];
        return traits.bMayEncode || traits.bComposed;
    });
}

std::vector<HrefPiece> BytesOf(const CString& strName)
{
    std::vector<HrefPiece> pieces;
    pieces.reserve(static_cast<std::size_t>(strName.GetLength()));
    for (const char c : strName.view())
        pieces.push_back({c, 0});
    return pieces;
}

// The name's pieces as the file system holds it: its bytes, except that a letter written on
// disk as a letter and a combining mark keeps the mark, as a reference.
std::vector<HrefPiece> PiecesOnDisk(const CString& strFolder, const CString& strName)
{
    // Only a name with a letter that has a decomposed form can be written otherwise on disk.
    if (!HasComposedLetter(strName.view()))
        return BytesOf(strName);
    const std::string utf8 = codepage::ToUtf8(strName);
    const bool bSeparated = !strFolder.IsEmpty() && strFolder[strFolder.GetLength() - 1] == kPathSeparator;
    const std::string native = AfxNativePath(bSeparated ? strFolder + strName : strFolder + kPathSeparator + strName);
    const std::string_view onDisk = std::string_view(native).substr(native.rfind('/') + 1);
    if (onDisk == utf8)
        return BytesOf(strName);
    // The letters as their bytes, and the combining marks, which have none, as references.
    std::vector<HrefPiece> pieces;
    std::size_t pos = 0;
    while (pos < onDisk.size()) {
        const std::optional<char32_t> cp = codepage::DecodeUtf8(onDisk, pos);
        if (!cp)
            return BytesOf(strName);
        if (const std::optional<unsigned char> byte = codepage::FromUnicode(*cp))
            pieces.push_back({static_cast<char>(*byte), 0});
        else
            pieces.push_back({0, *cp});
    }
    return pieces;
}

}  // namespace

CString ContentsHref(const CString& strFolder, const CString& strName)
{
    if (IsPlainName(strName.view()))
        return strName;
    return EncodeHref(PiecesOnDisk(strFolder, strName), HrefBytes::Now);
}

std::vector<CString> EntryHrefs(const CString& strFolder, const CString& strName)
{
    if (IsPlainName(strName.view()))
        return {strName};
    const std::vector<HrefPiece> pieces = PiecesOnDisk(strFolder, strName);
    std::vector<CString> hrefs;
    for (CString href : {EncodeHref(pieces, HrefBytes::Now), EncodeHref(pieces, HrefBytes::Earlier),
                         EncodeHref(pieces, HrefBytes::None), strName}) {
        if (std::find(hrefs.begin(), hrefs.end(), href) == hrefs.end())
            hrefs.push_back(std::move(href));
    }
    return hrefs;
}

namespace {

// The name with "<" and ">" as references, and "&" too when bAmpersand.
CString EscapedName(const CString& strName, bool bAmpersand)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(strName.GetLength()));
    for (const char c : strName.view()) {
        if (c == '<')
            text += "&lt;";
        else if (c == '>')
            text += "&gt;";
        else if (c == '&' && bAmpersand)
            text += "&amp;";
        else
            text += c;
    }
    return CString(std::move(text));
}

[[nodiscard]] bool IsBlank(std::string_view text)
{
    return text.find_first_not_of(" \t\n\r\f") == std::string_view::npos;
}

}  // namespace

CString ContentsLinkText(const CString& strName)
{
    return EscapedName(strName, true);
}

bool IsNameText(const CString& strName, std::string_view text)
{
    return text == ContentsLinkText(strName).view() || text == EscapedName(strName, false).view() ||
           text == strName.view();
}

OldEntries ReadOldEntries(const CString& strPagePath, const EntryKeys& keys, std::optional<AfxReason>& rUnreadable)
{
    rUnreadable.reset();
    OldEntries old;
    old.texts.resize(keys.size());
    const EntryPageRead read = ReadEntryPage(strPagePath, keys);
    if (!read.bRead) {
        if (!read.bMissing)
            rUnreadable = read.reason;
        return old;
    }
    std::vector<bool> seen(keys.size(), false);
    for (const PageLink& link : read.page.links) {
        if (!link.IsEntry())
            continue;
        const std::size_t i = *link.article;
        CString strText = read.page.LinkText(link);
        // The last entry gives the text, a blank one none.
        old.texts[i] = IsBlank(strText.view()) ? std::nullopt : std::optional<CString>(std::move(strText));
        if (!seen[i]) {
            seen[i] = true;
            old.order.push_back(i);
        }
    }
    return old;
}

namespace {

// The href of each name (ContentsHref), left empty for a name that is its own href (most
// are), so that those take no copy: WritePage writes the name there.
std::vector<CString> HrefsOf(const CString& strPagePath, std::span<const CString> names)
{
    const CString strFolder = FolderOf(strPagePath);
    std::vector<CString> hrefs(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!IsPlainName(names[i].view()))
            hrefs[i] = ContentsHref(strFolder, names[i]);
    }
    return hrefs;
}

BOOL WritePage(const CString& strPagePath, std::span<const CString> names, std::span<const CString> hrefs,
               std::span<const std::optional<CString>> titles, AfxMessage& rFailure,
               const std::vector<std::string>* pScannedTemps = nullptr)
{
    return platform::WriteFileSafely(
        strPagePath,
        [names, hrefs, titles](CArchive& ar) {
            WriteContentsHead(ar);
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (names[i] == kContentsPageName)
                    continue;
                const CString& strHref = hrefs[i].IsEmpty() ? names[i] : hrefs[i];
                if (i < titles.size() && titles[i].has_value())
                    WriteContentsEntry(ar, strHref, *titles[i]);
                else
                    WriteContentsEntry(ar, strHref, ContentsLinkText(names[i]));
            }
            WriteContentsClosing(ar);
        },
        rFailure, pScannedTemps);
}

}  // namespace

BOOL WriteContentsPage(const CString& strPagePath, std::span<const CString> names, AfxMessage& rFailure,
                       std::span<const std::optional<CString>> titles)
{
    const std::vector<CString> hrefs = HrefsOf(strPagePath, names);
    return WritePage(strPagePath, names, hrefs, titles, rFailure);
}

ContentsResult GenerateContents(CString& strPath, std::span<const CString> names, ContentsTitles titles,
                                ContentsOrder order, const std::vector<std::string>* pScannedTemps)
{
    ContentsResult result;
    if (names.empty())
        return result;
    ReplaceLastComponent(strPath, kContentsPageName);
    // The old page is read and the new one written under the page's lock, so that a
    // correction made meanwhile by another writer is carried over, not lost.
    const platform::PageLock lock(strPath);
    if (!lock.IsHeld()) {
        result.outcome = ContentsOutcome::Failed;
        result.failure = lock.Failure();
        return result;
    }
    std::vector<CString> hrefs = HrefsOf(strPath, names);
    std::vector<std::optional<CString>> linkTexts;
    std::optional<AfxReason> unreadable;
    std::vector<CString> ordered;
    if (titles == ContentsTitles::CarriedOver || order == ContentsOrder::KeepOld) {
        OldEntries old = ReadOldEntries(strPath, EntryKeys(FolderOf(strPath), names), unreadable);
        if (titles == ContentsTitles::CarriedOver)
            linkTexts = std::move(old.texts);
        if (order == ContentsOrder::KeepOld) {
            // The old page's order, then the names it has no entry for.
            std::vector<bool> placed(names.size(), false);
            for (const std::size_t i : old.order)
                placed[i] = true;
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (!placed[i])
                    old.order.push_back(i);
            }
            std::vector<CString> orderedHrefs;
            std::vector<std::optional<CString>> orderedTexts;
            for (const std::size_t i : old.order) {
                ordered.push_back(names[i]);
                orderedHrefs.push_back(hrefs[i]);
                if (!linkTexts.empty())
                    orderedTexts.push_back(linkTexts[i]);
            }
            names = ordered;
            hrefs = std::move(orderedHrefs);
            if (!linkTexts.empty())
                linkTexts = std::move(orderedTexts);
        }
    }
    if (!WritePage(strPath, names, hrefs, linkTexts, result.failure, pScannedTemps)) {
        result.outcome = ContentsOutcome::Failed;
        return result;
    }
    result.outcome = ContentsOutcome::Written;
    if (unreadable)
        result.notice = AfxMessage(AfxMsg::OldPageUnreadable, {strPath}, *unreadable);
    return result;
}

}  // namespace issue
