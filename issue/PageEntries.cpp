// SPDX-License-Identifier: MIT
#include "issue/PageEntries.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <functional>

#include "document/HtmlChars.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/CodePage.h"
#include "platform/PageBuffer.h"
#include "platform/RecoveryCopy.h"
#include "platform/SafeFile.h"
#include "issue/ContentsPage.h"
#include "issue/IssueFolder.h"
#include "issue/LinkedFile.h"

namespace issue {

namespace {

using html::IsAsciiLetter;
using html::IsSpace;

constexpr std::size_t npos = std::string_view::npos;

[[nodiscard]] bool IsLetterA(char c)
{
    return c == 'a' || c == 'A';
}

[[nodiscard]] bool EqualsNoCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

// Where the comment that opens at pos ("<!--") ends: after its "-->", or the page's end when
// it has none. As in HTML, "<!-->" and "<!--->" are whole comments, and "--!>" ends one too.
[[nodiscard]] std::size_t CommentEnd(std::string_view text, std::size_t pos)
{
    const std::size_t body = pos + 4;
    if (text.substr(body, 1) == ">")
        return body + 1;
    if (text.substr(body, 2) == "->")
        return body + 2;
    for (std::size_t at = text.find("--", body); at != npos; at = text.find("--", at + 1)) {
        if (text.substr(at + 2, 1) == ">")
            return at + 3;
        if (text.substr(at + 2, 2) == "!>")
            return at + 4;
    }
    return text.size();
}

// The value of the first attribute href of a start tag's attributes, as HTML reads them;
// none when the tag has no such attribute. An attribute written without "=" has the empty
// value; a quoted value without its closing quote runs to the tag's end.
[[nodiscard]] std::optional<std::string_view> HrefOf(std::string_view attributes)
{
    std::size_t i = 0;
    const std::size_t n = attributes.size();
    const auto skipSpace = [&] {
        while (i < n && IsSpace(attributes[i]))
            ++i;
    };
    while (true) {
        while (i < n && (IsSpace(attributes[i]) || attributes[i] == '/'))
            ++i;
        if (i >= n)
            return std::nullopt;
        // A name may begin with "=" in HTML; it ends at white space, "/" or "=".
        const std::size_t nameStart = i++;
        while (i < n && !IsSpace(attributes[i]) && attributes[i] != '/' && attributes[i] != '=')
            ++i;
        const std::string_view name = attributes.substr(nameStart, i - nameStart);
        skipSpace();
        std::string_view value;
        if (i < n && attributes[i] == '=') {
            ++i;
            skipSpace();
            if (i < n && (attributes[i] == '"' || attributes[i] == '\'')) {
                const std::size_t close = attributes.find(attributes[i], i + 1);
                const std::size_t end = close == npos ? n : close;
                value = attributes.substr(i + 1, end - i - 1);
                i = close == npos ? n : close + 1;
            } else {
                const std::size_t start = i;
                while (i < n && !IsSpace(attributes[i]))
                    ++i;
                value = attributes.substr(start, i - start);
            }
        }
        if (EqualsNoCase(name, "href"))
            return value;
    }
}

// The first end tag "</a" at or after pos: "</" and "a" in either case, then white space, "/"
// or ">", as an end tag's name ends. One inside a comment is none.
[[nodiscard]] std::size_t FindEndTag(std::string_view text, std::size_t pos)
{
    for (std::size_t at = text.find('<', pos); at != npos; at = text.find('<', at)) {
        if (text.substr(at, 4) == "<!--") {
            at = CommentEnd(text, at);
            continue;
        }
        if (at + 3 < text.size() && text[at + 1] == '/' && IsLetterA(text[at + 2]) &&
            (IsSpace(text[at + 3]) || text[at + 3] == '/' || text[at + 3] == '>'))
            return at;
        ++at;
    }
    return npos;
}

// Where the tag whose name begins at pos ends: just after its ">", its attributes read as
// HTML reads them, so that a ">" in a quoted value (title="a > b") does not end it; npos when
// no ">" follows. A quoted value that meets a "<" before its closing quote is taken for one
// whose quote was never closed (<a href="a.htm>A</a>): the tag then ends at its first ">",
// as the editor meant it, instead of running on into the next tags.
[[nodiscard]] std::size_t TagEnd(std::string_view text, std::size_t pos)
{
    // The first ">" is looked for only where such a value needs it; otherwise the ">" that
    // ends the tag is met on the way.
    const auto afterFirst = [&text, pos] {
        const std::size_t first = text.find('>', pos);
        return first == npos ? npos : first + 1;
    };
    const std::size_t n = text.size();
    const auto endsName = [&text](std::size_t i) { return IsSpace(text[i]) || text[i] == '/' || text[i] == '>'; };
    std::size_t i = pos;
    while (i < n && !endsName(i))
        ++i;
    while (true) {
        while (i < n && (IsSpace(text[i]) || text[i] == '/'))
            ++i;
        if (i >= n)
            return npos;
        if (text[i] == '>')
            return i + 1;
        // An attribute's name may begin with "="; it ends at white space, "/", ">" or "=".
        ++i;
        while (i < n && !endsName(i) && text[i] != '=')
            ++i;
        while (i < n && IsSpace(text[i]))
            ++i;
        if (i >= n || text[i] != '=')
            continue;
        ++i;
        while (i < n && IsSpace(text[i]))
            ++i;
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            // A plain loop: find_first_of looks each byte up in its set by a call of memchr.
            const char quote = text[i];
            std::size_t close = i + 1;
            while (close < n && text[close] != quote && text[close] != '<')
                ++close;
            if (close == n || text[close] == '<')
                return afterFirst();
            i = close + 1;
        } else {
            while (i < n && !IsSpace(text[i]) && text[i] != '>')
                ++i;
        }
    }
}

struct Anchor {
    std::size_t nAt = 0;   // its "<a"
    std::size_t nEnd = 0;  // just after its ">"
    std::optional<std::string_view> href;
};

// Every anchor of the text in order (rule 1): tags and comments are passed over whole, so that
// an "<a" inside another tag's attribute or inside a comment is none.
std::vector<Anchor> FindAnchors(std::string_view text)
{
    std::vector<Anchor> anchors;
    std::size_t pos = 0;
    while ((pos = text.find('<', pos)) != npos) {
        if (text.substr(pos, 4) == "<!--") {
            pos = CommentEnd(text, pos);
            continue;
        }
        const std::size_t next = pos + 1;
        const bool bTag = next < text.size() && (IsAsciiLetter(text[next]) || text[next] == '/');
        if (!bTag) {
            pos = next;
            continue;
        }
        const std::size_t end = TagEnd(text, next);
        if (end == npos)
            break;  // no tag ends after this one: no anchor either
        const std::size_t gt = end - 1;
        if (IsLetterA(text[next]) && next + 1 < gt && IsSpace(text[next + 1]))
            anchors.push_back({pos, end, HrefOf(text.substr(next + 1, gt - next - 1))});
        pos = end;
    }
    return anchors;
}

}  // namespace

EntryKeys::EntryKeys(const CString& strFolder, std::span<const CString> names) : m_nArticles(names.size())
{
    // Every href first, so that the table is made once, at its size.
    std::size_t nBytes = 0;
    for (const CString& name : names)
        nBytes += static_cast<std::size_t>(name.GetLength());
    m_bytes.reserve(nBytes);
    m_keys.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == kContentsPageName || names[i].IsEmpty())
            continue;
        const std::vector<CString> hrefs = EntryHrefs(strFolder, names[i]);
        for (std::size_t form = 0; form < hrefs.size(); ++form) {
            m_keys.push_back({m_bytes.size(), static_cast<std::size_t>(hrefs[form].GetLength()),
                              std::hash<std::string_view>{}(hrefs[form].view()), Owner{form, i}});
            m_bytes += hrefs[form].view();
        }
    }
    if (m_keys.empty())
        return;
    m_slots.assign(std::bit_ceil(m_keys.size() * 2), 0);
    // A key whose href an earlier one has stays out of the table; it only gives the earlier
    // key its article when its form comes first.
    for (std::size_t k = 0; k < m_keys.size(); ++k) {
        std::size_t& slot = m_slots[SlotOf(BytesOf(m_keys[k]), m_keys[k].nHash)];
        if (slot == 0) {
            slot = k + 1;
            continue;
        }
        Owner& owner = m_keys[slot - 1].owner;
        if (m_keys[k].owner.nForm < owner.nForm)
            owner = m_keys[k].owner;
    }
}

std::size_t EntryKeys::SlotOf(std::string_view href, std::size_t nHash) const
{
    const std::size_t mask = m_slots.size() - 1;
    const auto holds = [&](std::size_t slot) {
        const Key& key = m_keys[slot - 1];
        return key.nHash == nHash && BytesOf(key) == href;
    };
    std::size_t at = nHash & mask;
    while (m_slots[at] != 0 && !holds(m_slots[at]))
        at = (at + 1) & mask;
    return at;
}

const EntryKeys::Key* EntryKeys::Find(std::string_view href) const
{
    if (m_slots.empty())
        return nullptr;
    const std::size_t slot = m_slots[SlotOf(href, std::hash<std::string_view>{}(href))];
    return slot == 0 ? nullptr : &m_keys[slot - 1];
}

std::optional<std::size_t> EntryKeys::ArticleOf(std::string_view href) const
{
    const Key* key = Find(href);
    // An HTML editor that saves the page writes the "&" of R&D.htm's href as "&amp;": the
    // href whose character references a browser decodes to an article's form is its entry.
    if (key == nullptr && href.find('&') != std::string_view::npos) {
        const std::optional<CString> decoded =
            codepage::FromUtf8(DecodedValue(href), codepage::Unmappable::NumericReference);
        if (decoded && decoded->view() != href)
            key = Find(decoded->view());
    }
    if (key == nullptr)
        return std::nullopt;
    return key->owner.nArticle;
}

namespace {

// Bytes of a page in strSet as Windows-1251; the bytes as they are where they cannot be read
// so (a span of a valid page always can).
std::string FromPageSet(std::string_view bytes, std::string_view strSet)
{
    std::string text(bytes);
    if (strSet == charset::kWindows1251)
        return text;
    const charset::ArticleCharset read = charset::ToWindows1251(text, strSet);
    return read.problem == charset::Problem::None ? text : std::string(bytes);
}

}  // namespace

std::string_view PageSet(std::string_view text)
{
    const std::string_view head = text.substr(0, charset::kPrescanBytes);
    std::optional<std::string_view> set;
    if (head.starts_with("\xEF\xBB\xBF"))
        set = "UTF-8";
    else if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF"))
        return charset::kWindows1251;  // UTF-16: no anchor of it reads as one
    else
        set = charset::PrescanDeclaration(head).encoding;
    if (!set || *set == charset::kWindows1251 || !charset::CanRead(*set))
        return charset::kWindows1251;
    std::string copy(text);
    return charset::ToWindows1251(copy, *set).problem == charset::Problem::None ? *set : charset::kWindows1251;
}

std::vector<PageLink> ReadLinks(std::string_view text, const EntryKeys& keys, std::string_view strSet)
{
    const std::vector<Anchor> anchors = FindAnchors(text);
    std::vector<PageLink> links;
    links.reserve(anchors.size());
    // The queries go forward through the text, so the end tag found for one anchor serves the
    // next ones until they pass it: the page is searched once however its tags stand.
    std::size_t endTag = npos;
    bool bNoMoreEndTags = false;
    for (std::size_t k = 0; k < anchors.size(); ++k) {
        const Anchor& anchor = anchors[k];
        if (!anchor.href)
            continue;
        PageLink link;
        link.nAt = anchor.nAt;
        link.strHref = CString(FromPageSet(*anchor.href, strSet));
        link.article = keys.ArticleOf(link.strHref.view());

        if (!bNoMoreEndTags && (endTag == npos || endTag < anchor.nEnd)) {
            endTag = FindEndTag(text, anchor.nEnd);
            bNoMoreEndTags = endTag == npos;
        }
        const std::size_t nextAnchor = k + 1 < anchors.size() ? anchors[k + 1].nAt : text.size();
        if (endTag != npos && endTag < nextAnchor) {
            link.text = TextSpan{anchor.nEnd, endTag};
        } else {
            // The line rule: up to the next "<" of the line, where the line has one.
            const std::size_t lineEnd = text.find('\n', anchor.nEnd);
            const std::size_t lt = text.find('<', anchor.nEnd);
            if (lt != npos && (lineEnd == npos || lt < lineEnd))
                link.text = TextSpan{anchor.nEnd, lt};
        }
        links.push_back(std::move(link));
    }
    return links;
}

CString EntryPage::LinkText(const PageLink& link) const
{
    if (!link.text)
        return {};
    const std::string_view bytes = std::string_view(text).substr(link.text->nBegin, link.text->nEnd - link.text->nBegin);
    return CString(FromPageSet(bytes, strSet));
}

std::string EntryPage::Replaced(std::span<const SpanReplacement> replacements) const
{
    if (strSet == charset::kWindows1251)
        return ReplaceSpans(text, replacements);
    std::vector<SpanReplacement> inSet(replacements.begin(), replacements.end());
    for (SpanReplacement& r : inSet)
        r.strText = CString(charset::FromWindows1251(r.strText.view(), strSet));
    return ReplaceSpans(text, inSet);
}

std::optional<CString> EntryPage::LastText(std::size_t nArticle) const
{
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        if (it->IsEntry() && *it->article == nArticle)
            return LinkText(*it);
    }
    return std::nullopt;
}

bool EntryPage::HasLink(std::size_t nArticle) const
{
    for (const PageLink& link : links) {
        if (link.article == nArticle)
            return true;
    }
    return false;
}

EntryPageRead ReadEntryPage(const CString& strPagePath, const EntryKeys& keys)
{
    EntryPageRead result;
    CFile file;
    CFileException error;
    if (!platform::OpenPageToRead(strPagePath, file, &error)) {
        result.reason = error.Reason();
        result.bMissing = error.m_lOsError == ENOENT;
        return result;
    }
    EntryPage& page = result.page;
    page.stamp = platform::StampOf(file.GetHandle());
    try {
        // The text is at most the file and an LF that ends its last line; the room is taken
        // at once instead of growing line by line (up to a bound, past which it grows).
        constexpr unsigned long long kMaxRoom = 64ULL << 20;
        page.text.reserve(static_cast<std::size_t>(std::min(file.GetLength(), kMaxRoom)) + 1);
        CArchive ar(&file, CArchive::load, platform::kPageBuffer);
        CString strLine;
        while (ar.ReadString(strLine)) {
            page.text += strLine.view();
            page.text += '\n';
            ++page.nLines;
        }
    } catch (const CFileException& e) {
        result.reason = e.Reason();
        result.page = {};
        return result;
    }
    file.Abort();
    page.strSet = PageSet(page.text);
    page.links = ReadLinks(page.text, keys, page.strSet);
    result.bRead = true;
    return result;
}

std::string ReplaceSpans(std::string_view text, std::span<const SpanReplacement> replacements)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (const SpanReplacement& r : replacements) {
        out += text.substr(at, r.span.nBegin - at);
        out += r.strText.view();
        at = r.span.nEnd;
    }
    out += text.substr(at);
    return out;
}

BOOL WritePageText(const CString& strPagePath, const std::string& text, AfxMessage& rFailure)
{
    return platform::WriteFileSafely(strPagePath, [&text](CArchive& ar) { ar.WriteString(text); }, rFailure);
}

}  // namespace issue
