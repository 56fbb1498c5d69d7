// SPDX-License-Identifier: MIT
#include "issue/ArticleTitle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <gumbo.h>

#include "document/ArticleCharset.h"
#include "document/HtmlChars.h"
#include "framework/CFile.h"
#include "framework/CodePage.h"

namespace issue {

namespace {

using html::AsciiLower;

constexpr std::size_t npos = std::string_view::npos;

// Whether bytes holds at pos the text lower (ASCII letters in any case).
[[nodiscard]] bool HasAt(std::string_view bytes, std::size_t pos, std::string_view lower)
{
    if (bytes.size() - pos < lower.size())
        return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (AsciiLower(bytes[pos + i]) != lower[i])
            return false;
    }
    return true;
}

// The position just after the ">" that ends the first end tag of one of the names ("</title",
// "</H2 >"), or npos. Only where a parse confirms it does the tag end an element: this is
// where a parse of the beginning of the article may be enough.
[[nodiscard]] std::size_t AfterEndTag(std::string_view bytes, std::initializer_list<std::string_view> names)
{
    std::size_t pos = 0;
    while ((pos = bytes.find("</", pos)) != npos) {
        pos += 2;
        for (std::string_view name : names) {
            if (!HasAt(bytes, pos, name))
                continue;
            const std::size_t end = pos + name.size();
            if (end < bytes.size() && (html::IsSpace(bytes[end]) || bytes[end] == '/' || bytes[end] == '>')) {
                const std::size_t gt = bytes.find('>', end);
                return gt == npos ? npos : gt + 1;
            }
        }
    }
    return npos;
}

// Whether a start tag of one of the names may stand in the bytes: any "<title", "<H1",
// letters in any case. An element of the document comes only from its start tag.
[[nodiscard]] bool MayHoldStartTag(std::string_view bytes, std::initializer_list<std::string_view> names)
{
    std::size_t pos = 0;
    while ((pos = bytes.find('<', pos)) != npos) {
        ++pos;
        for (std::string_view name : names) {
            if (HasAt(bytes, pos, name))
                return true;
        }
    }
    return false;
}

// The parser's memory, given back all at once: the parser's own clean-up walks the tree
// recursively, and a document deep enough overflows the stack there.
class ParseArena {
public:
    ParseArena() = default;
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;
    ~ParseArena()
    {
        for (void* chunk : m_chunks)
            std::free(chunk);
    }

    static void* Allocate(void* self, std::size_t nSize) { return static_cast<ParseArena*>(self)->Take(nSize); }
    static void Deallocate(void*, void*) {}

private:
    static constexpr std::size_t kChunk = 1u << 20;
    static constexpr std::size_t kAlign = alignof(std::max_align_t);

    void* Take(std::size_t nSize)
    {
        nSize = (nSize + kAlign - 1) / kAlign * kAlign;
        if (nSize > kChunk / 4)
            return Keep(std::malloc(nSize));
        if (!m_pFree || m_nLeft < nSize) {
            m_pFree = static_cast<char*>(Keep(std::malloc(kChunk)));
            m_nLeft = m_pFree ? kChunk : 0;
            if (!m_pFree)
                return nullptr;
        }
        void* p = m_pFree;
        m_pFree += nSize;
        m_nLeft -= nSize;
        return p;
    }

    void* Keep(void* chunk)
    {
        if (chunk)
            m_chunks.push_back(chunk);
        return chunk;
    }

    std::vector<void*> m_chunks;
    char* m_pFree = nullptr;
    std::size_t m_nLeft = 0;
};

struct ParsedDocument {
    ParseArena arena;
    GumboOutput* output = nullptr;
};

// The UTF-8 text as a document; output is null where the parser gave none.
std::unique_ptr<ParsedDocument> Parse(const std::string& utf8)
{
    auto document = std::make_unique<ParsedDocument>();
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // the parse errors are not used
    options.allocator = &ParseArena::Allocate;
    options.deallocator = &ParseArena::Deallocate;
    options.userdata = &document->arena;
    document->output = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
    if (document->output && !document->output->root)
        document->output = nullptr;
    return document;
}

[[nodiscard]] bool IsElement(const GumboNode* node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

[[nodiscard]] bool IsHtml(const GumboNode* node, GumboTag tag)
{
    return IsElement(node) && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML && node->v.element.tag == tag;
}

[[nodiscard]] bool IsHeading(const GumboNode* node)
{
    return IsHtml(node, GUMBO_TAG_H1) || IsHtml(node, GUMBO_TAG_H2) || IsHtml(node, GUMBO_TAG_H3);
}

// The element's end tag stands in the source: nothing that follows can go into it.
[[nodiscard]] bool IsClosed(const GumboNode* node)
{
    return node->v.element.original_end_tag.length > 0;
}

[[nodiscard]] bool InsideTable(const GumboNode* node)
{
    for (const GumboNode* p = node->parent; p; p = p->parent) {
        if (IsHtml(p, GUMBO_TAG_TABLE))
            return true;
    }
    return false;
}

// Calls visit(element) for the HTML elements of the document in document order until it
// returns false. The contents of templates and of SVG or MathML are not part of the page's
// text and are not visited.
template <class Visit>
void ForEachElement(const GumboNode* root, Visit visit)
{
    std::vector<const GumboNode*> stack = {root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (!IsElement(node) || node->type == GUMBO_NODE_TEMPLATE
            || node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
            continue;
        if (!visit(node))
            return;
        const GumboVector& children = node->v.element.children;
        for (unsigned i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
}

// The text (UTF-8) as a title: white space collapsed to single spaces and cut at both ends,
// control characters and U+FFFD (what the parser or the converter put for a byte or a
// reference without a character) left out.
[[nodiscard]] std::string CollapsedText(std::string_view raw)
{
    std::string text;
    text.reserve(raw.size());
    bool bSpace = false;
    for (std::size_t i = 0; i < raw.size();) {
        const auto c = static_cast<unsigned char>(raw[i]);
        std::size_t nLength = 1;
        if (c >= 0xC0)
            nLength = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        nLength = std::min(nLength, raw.size() - i);
        const std::string_view character = raw.substr(i, nLength);
        i += nLength;
        if (html::IsSpace(static_cast<char>(c))) {
            bSpace = !text.empty();
            continue;
        }
        const bool bC1 = c == 0xC2 && nLength == 2 && static_cast<unsigned char>(character[1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || bC1 || character == "\xEF\xBF\xBD")
            continue;
        if (bSpace)
            text += ' ';
        bSpace = false;
        text += character;
    }
    return text;
}

// The element's text with its white space collapsed: its text nodes in order, a <br> as a
// space, without scripts, styles, templates and foreign content.
[[nodiscard]] std::string TextOf(const GumboNode* element)
{
    std::string raw;
    std::vector<const GumboNode*> stack = {element};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            raw += node->v.text.text;
            break;
        case GUMBO_NODE_ELEMENT: {
            if (node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML || IsHtml(node, GUMBO_TAG_SCRIPT)
                || IsHtml(node, GUMBO_TAG_STYLE))
                break;
            if (IsHtml(node, GUMBO_TAG_BR)) {
                raw += ' ';
                break;
            }
            const GumboVector& children = node->v.element.children;
            for (unsigned i = children.length; i > 0; --i)
                stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
            break;
        }
        default:
            break;
        }
    }
    return CollapsedText(raw);
}

// The title that the parse of the whole article, or of its beginning, gives. A parse of the
// beginning decides only what the rest cannot change: a <title> element of the head whose
// end tag was read (a <title> found later in the body would come after it), or, where there
// is no title (no "<title" in the rest either) or it is empty, headings whose end tags were
// read and that stand in no table (a table can take content of later tags before itself).
[[nodiscard]] std::optional<std::string> Decide(const GumboOutput& document, bool bWhole, bool bTitleMayFollow)
{
    const GumboNode* title = nullptr;
    ForEachElement(document.root, [&title](const GumboNode* node) {
        if (IsHtml(node, GUMBO_TAG_TITLE))
            title = node;
        return title == nullptr;
    });
    if (title) {
        if (!bWhole && !(IsClosed(title) && title->parent && IsHtml(title->parent, GUMBO_TAG_HEAD)))
            return std::nullopt;
        std::string text = TextOf(title);
        if (!text.empty())
            return text;
    } else if (!bWhole && bTitleMayFollow) {
        return std::nullopt;
    }

    std::optional<std::string> heading;
    bool bUndecided = false;
    ForEachElement(document.root, [&](const GumboNode* node) {
        if (!IsHeading(node))
            return true;
        if (!bWhole && (!IsClosed(node) || InsideTable(node))) {
            bUndecided = true;
            return false;
        }
        std::string text = TextOf(node);
        if (text.empty())
            return true;
        heading = std::move(text);
        return false;
    });
    if (heading)
        return heading;
    if (bUndecided || !bWhole)
        return std::nullopt;
    return std::string();
}

// The markup's bounds for a parse into a tree: the parser's time grows with the number of
// tags times the depth of their nesting, and its memory is many times the bytes. Where the
// part of an article that decides its title goes beyond them, the tokens decide it instead.
constexpr std::size_t kMaxParsedBytes = 8u << 20;
constexpr std::size_t kMaxParsedTags = 10000;

[[nodiscard]] bool WithinParseBounds(std::string_view bytes)
{
    if (bytes.size() > kMaxParsedBytes)
        return false;
    std::size_t nTags = 0;
    for (const char* p = bytes.data(); (p = static_cast<const char*>(std::memchr(p, '<', bytes.data() + bytes.size() - p)));
         ++p) {
        if (++nTags > kMaxParsedTags)
            return false;
    }
    return true;
}

[[nodiscard]] bool IsAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

[[nodiscard]] bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

struct Tag {
    bool bEnd = false;
    bool bSelfClosing = false;
    std::string name;  // lower case
};

// The article's tags in order, as the HTML tokenizer splits the bytes: comments, doctypes
// and the like are skipped, a tag's attributes are read over with their quotes, and a tag
// that the end of the article cuts is none.
class TagReader {
public:
    explicit TagReader(std::string_view bytes) : m_bytes(bytes) {}

    // The next tag; the text before it goes to text. Nothing at the end of the bytes.
    std::optional<Tag> Next(std::string_view& text)
    {
        const std::size_t nTextStart = m_pos;
        for (;;) {
            const std::size_t lt = m_bytes.find('<', m_pos);
            if (lt == npos || lt + 1 >= m_bytes.size()) {
                m_pos = m_bytes.size();
                text = m_bytes.substr(nTextStart);
                return std::nullopt;
            }
            text = m_bytes.substr(nTextStart, lt - nTextStart);
            const char c = m_bytes[lt + 1];
            if (IsAsciiAlpha(c) || (c == '/' && lt + 2 < m_bytes.size() && IsAsciiAlpha(m_bytes[lt + 2]))) {
                std::optional<Tag> tag = ReadTag(lt);
                if (!tag)
                    text = m_bytes.substr(nTextStart);
                return tag;
            }
            if (c == '!' && HasAt(m_bytes, lt + 2, "--")) {
                m_pos = CommentEnd(lt + 4);
            } else if (c == '!' || c == '?' || c == '/') {
                const std::size_t gt = m_bytes.find('>', lt + 2);
                m_pos = gt == npos ? m_bytes.size() : gt + 1;
            } else {
                // A "<" that starts no tag is text.
                m_pos = lt + 1;
                continue;
            }
            // Text before and after a comment is one text for the reader's purpose only when
            // nothing stands between; a comment ends it.
            return Tag{false, false, "!"};
        }
    }

    // The raw text of a script, style, textarea and the like: up to its end tag, which is
    // then read as the next tag. To the end of the article where there is none.
    std::string_view RawText(std::string_view name)
    {
        const std::size_t nStart = m_pos;
        std::size_t pos = m_pos;
        while ((pos = m_bytes.find("</", pos)) != npos) {
            const std::size_t end = pos + 2 + name.size();
            if (HasAt(m_bytes, pos + 2, name) && end < m_bytes.size()
                && (html::IsSpace(m_bytes[end]) || m_bytes[end] == '/' || m_bytes[end] == '>')) {
                m_pos = pos;
                return m_bytes.substr(nStart, pos - nStart);
            }
            pos += 2;
        }
        m_pos = m_bytes.size();
        return m_bytes.substr(nStart);
    }

    // Everything that follows, as text (after <plaintext>).
    std::string_view Rest()
    {
        const std::string_view rest = m_bytes.substr(m_pos);
        m_pos = m_bytes.size();
        return rest;
    }

private:
    std::size_t CommentEnd(std::size_t pos) const
    {
        // "<!-->" and "<!--->" end at once; else the comment ends at "-->" or "--!>".
        if (HasAt(m_bytes, pos, ">"))
            return pos + 1;
        if (HasAt(m_bytes, pos, "->"))
            return pos + 2;
        for (; (pos = m_bytes.find("--", pos)) != npos; ++pos) {
            if (HasAt(m_bytes, pos + 2, ">"))
                return pos + 3;
            if (HasAt(m_bytes, pos + 2, "!>"))
                return pos + 4;
        }
        return m_bytes.size();
    }

    std::optional<Tag> ReadTag(std::size_t lt)
    {
        Tag tag;
        std::size_t pos = lt + 1;
        if (m_bytes[pos] == '/') {
            tag.bEnd = true;
            ++pos;
        }
        const std::size_t n = m_bytes.size();
        while (pos < n && !html::IsSpace(m_bytes[pos]) && m_bytes[pos] != '/' && m_bytes[pos] != '>')
            tag.name += AsciiLower(m_bytes[pos++]);
        for (;;) {
            while (pos < n && html::IsSpace(m_bytes[pos]))
                ++pos;
            if (pos >= n)
                break;
            if (m_bytes[pos] == '>') {
                m_pos = pos + 1;
                return tag;
            }
            if (m_bytes[pos] == '/') {
                ++pos;
                if (pos < n && m_bytes[pos] == '>') {
                    tag.bSelfClosing = true;
                    m_pos = pos + 1;
                    return tag;
                }
                continue;
            }
            // An attribute: its name (which may begin with "="), then "=" and its value.
            ++pos;
            while (pos < n && !html::IsSpace(m_bytes[pos]) && m_bytes[pos] != '/' && m_bytes[pos] != '>'
                   && m_bytes[pos] != '=')
                ++pos;
            while (pos < n && html::IsSpace(m_bytes[pos]))
                ++pos;
            if (pos >= n || m_bytes[pos] != '=')
                continue;
            ++pos;
            while (pos < n && html::IsSpace(m_bytes[pos]))
                ++pos;
            if (pos < n && (m_bytes[pos] == '"' || m_bytes[pos] == '\'')) {
                const std::size_t close = m_bytes.find(m_bytes[pos], pos + 1);
                if (close == npos)
                    break;
                pos = close + 1;
            } else {
                while (pos < n && !html::IsSpace(m_bytes[pos]) && m_bytes[pos] != '>')
                    ++pos;
            }
        }
        m_pos = n;
        return std::nullopt;
    }

    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

constexpr std::size_t kMaxTitleBytes = 1u << 20;

// The Windows-1251 text of a title or heading, in which character references stand (and,
// with bLiteral, "&" is itself), as its title: decoded by the parser in a document of one
// <title>, the only markup in it, so the parse is flat and short.
[[nodiscard]] std::optional<std::string> DecodedTitle(std::string_view raw)
{
    std::string markup = "<title>";
    markup.reserve(raw.size() + 16);
    for (const char c : raw) {
        if (c == '<')
            markup += "&lt;";
        else
            markup += c;
    }
    markup += "</title>";
    const std::unique_ptr<ParsedDocument> document = Parse(codepage::ToUtf8(markup));
    if (!document->output)
        return std::nullopt;
    const GumboNode* title = nullptr;
    ForEachElement(document->output->root, [&title](const GumboNode* node) {
        if (IsHtml(node, GUMBO_TAG_TITLE))
            title = node;
        return title == nullptr;
    });
    return title ? TextOf(title) : std::string();
}

// The title as the tokens give it, in one pass and in time linear in the article: the text
// of the first <title> start tag that stands in no template and no SVG or MathML, or where
// that is empty, of the first <h1>, <h2> or <h3> with text, up to the next heading's start
// or end tag, without scripts and styles. It agrees with the parse into a tree on every
// ordinary article; where the tree moves content (a title inside a table's rows goes before
// the table) it takes the order of the source.
[[nodiscard]] TitleLookup FindTitleByTags(std::string_view bytes)
{
    TitleLookup result;
    TagReader reader(bytes);
    std::optional<std::string> title;       // the first title's text
    std::optional<std::string> heading;     // the first heading's with text
    std::optional<std::string> collecting;  // the raw text of the heading being read
    bool bTooLong = false;
    int nTemplates = 0;
    std::string foreign;  // "svg" or "math" while in one
    int nForeign = 0;

    const auto finishHeading = [&] {
        if (!collecting)
            return;
        if (collecting->size() > kMaxTitleBytes) {
            bTooLong = true;
        } else if (std::optional<std::string> text = DecodedTitle(*collecting)) {
            if (!text->empty())
                heading = std::move(*text);
        }
        collecting.reset();
    };
    const auto collect = [&](std::string_view text, bool bLiteral) {
        if (!collecting || nTemplates > 0 || nForeign > 0 || collecting->size() > kMaxTitleBytes)
            return;
        for (const char c : text.substr(0, kMaxTitleBytes + 1)) {
            if (bLiteral && c == '&')
                *collecting += "&amp;";
            else
                *collecting += c;
        }
    };

    std::string_view text;
    while (std::optional<Tag> tag = reader.Next(text)) {
        collect(text, false);
        if (title && !title->empty())
            break;
        const std::string& name = tag->name;
        if (name == "!")
            continue;
        if (nForeign > 0) {
            // Foreign content ends at its own end tag, or at an HTML tag that breaks out of it.
            if (name == foreign && !tag->bSelfClosing)
                nForeign += tag->bEnd ? -1 : 1;
            const bool bBreakOut = !tag->bEnd
                && IsOneOf(name, {"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt",
                                  "em", "embed", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "i", "img", "li",
                                  "listing", "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s", "small", "span",
                                  "strong", "strike", "sub", "sup", "table", "tt", "u", "ul", "var"});
            if (!bBreakOut)
                continue;
            nForeign = 0;
        }
        const bool bHeading = IsOneOf(name, {"h1", "h2", "h3"});
        if (IsOneOf(name, {"h1", "h2", "h3", "h4", "h5", "h6"}) && nTemplates == 0)
            finishHeading();
        if (tag->bEnd) {
            if (name == "template" && nTemplates > 0)
                --nTemplates;
            continue;
        }
        if (name == "template") {
            ++nTemplates;
        } else if ((name == "svg" || name == "math") && !tag->bSelfClosing) {
            foreign = name;
            nForeign = 1;
        } else if (name == "title" && nTemplates == 0 && !title) {
            const std::string_view raw = reader.RawText("title");
            if (raw.size() > kMaxTitleBytes) {
                bTooLong = true;
                break;
            }
            title = DecodedTitle(raw);
            if (!title)
                return result;
            collect(raw, false);
        } else if (IsOneOf(name, {"title", "textarea"})) {
            collect(reader.RawText(name), false);
        } else if (IsOneOf(name, {"script", "style"})) {
            (void)reader.RawText(name);
        } else if (IsOneOf(name, {"xmp", "iframe", "noembed", "noframes"})) {
            collect(reader.RawText(name), true);
        } else if (name == "plaintext") {
            collect(reader.Rest(), true);
        } else if (name == "br") {
            collect(" ", false);
        } else if (bHeading && nTemplates == 0 && !heading) {
            collecting.emplace();
        }
    }
    collect(text, false);
    if (title && !title->empty()) {
        result.bParsed = true;
        result.strTitle = std::move(*title);
        return result;
    }
    finishHeading();
    if (bTooLong && !heading) {
        result.bTooLong = true;
        return result;
    }
    result.bParsed = true;
    result.strTitle = heading.value_or(std::string());
    return result;
}

}  // namespace

TitleLookup FindArticleTitleByTags(std::string_view bytes)
{
    return FindTitleByTags(bytes);
}

TitleLookup FindArticleTitle(std::string_view bytes, bool bWholeOnly)
{
    TitleLookup result;
    if (!bWholeOnly) {
        // Without the start tag of a title or of a heading, there is none to parse.
        if (!MayHoldStartTag(bytes, {"title", "h1", "h2", "h3"})) {
            result.bParsed = true;
            return result;
        }
        // The beginning up to the first </title>, then up to the first heading's end as well.
        const std::size_t afterTitle = AfterEndTag(bytes, {"title"});
        const std::size_t afterHeading = AfterEndTag(bytes, {"h1", "h2", "h3"});
        std::vector<std::size_t> cuts;
        if (afterTitle != npos)
            cuts.push_back(afterTitle);
        if (afterHeading != npos)
            cuts.push_back(afterTitle == npos ? afterHeading : std::max(afterTitle, afterHeading));
        std::size_t previous = 0;
        for (const std::size_t cut : cuts) {
            if (cut <= previous || cut >= bytes.size())
                continue;
            previous = cut;
            const std::string_view part = bytes.substr(0, cut);
            if (!WithinParseBounds(part))
                return FindTitleByTags(bytes);
            const std::unique_ptr<ParsedDocument> document = Parse(codepage::ToUtf8(part));
            if (!document->output)
                return result;
            if (std::optional<std::string> title =
                    Decide(*document->output, false, MayHoldStartTag(bytes.substr(cut), {"title"}))) {
                result.bParsed = true;
                result.strTitle = std::move(*title);
                return result;
            }
        }
    }

    if (!WithinParseBounds(bytes))
        return FindTitleByTags(bytes);
    const std::unique_ptr<ParsedDocument> document = Parse(codepage::ToUtf8(bytes));
    if (!document->output)
        return result;
    result.bParsed = true;
    result.strTitle = *Decide(*document->output, true, false);
    return result;
}

ArticleTitleResult ReadArticleTitle(const CString& strPath)
{
    ArticleTitleResult result;
    std::string bytes;
    try {
        CFile file(strPath, CFile::modeRead | CFile::shareDenyWrite);
        const unsigned long long nLength = file.GetLength();
        bytes.resize(static_cast<std::size_t>(std::min<unsigned long long>(nLength, 1u << 30)) + 1);
        std::size_t nRead = 0;
        for (;;) {
            if (nRead == bytes.size())
                bytes.resize(bytes.size() * 2);
            const std::size_t nRoom = std::min<std::size_t>(bytes.size() - nRead, 1u << 30);
            const unsigned n = file.Read(bytes.data() + nRead, static_cast<unsigned>(nRoom));
            if (n == 0)
                break;
            nRead += n;
        }
        bytes.resize(nRead);
        file.Close();
    } catch (const CFileException& e) {
        result.reason = e.Reason();
        return result;
    } catch (const std::bad_alloc&) {
        result.reason = AfxReason::Own(AfxMsg::ReasonOutOfMemory);
        return result;
    }

    try {
        result.charsetProblem = charset::ProblemMessage(strPath, charset::ToWindows1251(bytes));
        TitleLookup found = FindArticleTitle(bytes);
        if (!found.bParsed) {
            result.reason = AfxReason::Own(found.bTooLong ? AfxMsg::ReasonTitleTooLong : AfxMsg::ReasonNotParsed);
            return result;
        }
        result.bRead = true;
        result.strTitle = std::move(found.strTitle);
    } catch (const std::bad_alloc&) {
        result.reason = AfxReason::Own(AfxMsg::ReasonOutOfMemory);
    }
    return result;
}

}  // namespace issue
