#include "issue/ArticleTitle.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <gumbo.h>

#include "document/ArticleCharset.h"
#include "framework/CFile.h"
#include "framework/CodePage.h"

namespace issue {

namespace {

constexpr std::size_t npos = std::string_view::npos;

[[nodiscard]] bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

[[nodiscard]] char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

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
            if (end < bytes.size() && (IsAsciiSpace(bytes[end]) || bytes[end] == '/' || bytes[end] == '>')) {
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

struct GumboOutputDeleter {
    void operator()(GumboOutput* p) const { gumbo_destroy_output(&kGumboDefaultOptions, p); }
};
using ParsedDocument = std::unique_ptr<GumboOutput, GumboOutputDeleter>;

// The UTF-8 text as a document, or null.
ParsedDocument Parse(const std::string& utf8)
{
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // the parse errors are not used
    ParsedDocument document(gumbo_parse_with_options(&options, utf8.data(), utf8.size()));
    if (document && !document->root)
        document.reset();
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
    std::string text;
    text.reserve(raw.size());
    bool bSpace = false;
    for (char c : raw) {
        if (IsAsciiSpace(c)) {
            bSpace = !text.empty();
            continue;
        }
        if (bSpace)
            text += ' ';
        bSpace = false;
        text += c;
    }
    return text;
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

}  // namespace

TitleLookup FindArticleTitle(std::string_view bytes, bool bWholeOnly)
{
    TitleLookup result;
    // The parser takes less than 4 GB, and a byte may become three in UTF-8.
    if (bytes.size() > UINT_MAX / 3)
        return result;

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
            const ParsedDocument document = Parse(codepage::ToUtf8(bytes.substr(0, cut)));
            if (!document)
                return result;
            if (std::optional<std::string> title = Decide(*document, false, MayHoldStartTag(bytes.substr(cut), {"title"}))) {
                result.bParsed = true;
                result.strTitle = std::move(*title);
                return result;
            }
        }
    }

    const ParsedDocument document = Parse(codepage::ToUtf8(bytes));
    if (!document)
        return result;
    result.bParsed = true;
    result.strTitle = *Decide(*document, true, false);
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
            result.reason = AfxReason::Own(AfxMsg::ReasonNotParsed);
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
