// SPDX-License-Identifier: MIT
#include "issue/LinkedFile.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

#include <gumbo.h>

#include "framework/CodePage.h"

namespace issue {

namespace {

[[nodiscard]] bool IsAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

[[nodiscard]] bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

[[nodiscard]] int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

[[nodiscard]] std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

[[nodiscard]] bool IsSlash(char c)
{
    return c == '/' || c == '\\';
}

struct GumboOutputDeleter {
    void operator()(GumboOutput* p) const { gumbo_destroy_output(&kGumboDefaultOptions, p); }
};

// The first element A of the node's tree, or null.
const GumboNode* FindAnchor(const GumboNode* node)
{
    if (node->type != GUMBO_NODE_ELEMENT)
        return nullptr;
    if (node->v.element.tag == GUMBO_TAG_A)
        return node;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        if (const GumboNode* found = FindAnchor(static_cast<const GumboNode*>(children.data[i])))
            return found;
    }
    return nullptr;
}

}  // namespace

std::string DecodedValue(std::string_view href)
{
    const std::string utf8 = codepage::ToUtf8(href);
    if (utf8.find('&') == std::string::npos)
        return utf8;
    // The value between double quotes, a double quote of its own as a reference: the
    // references decode the same in every kind of attribute value.
    std::string tag = "<a href=\"";
    for (const char c : utf8) {
        if (c == '"')
            tag += "&quot;";
        else
            tag += c;
    }
    tag += "\">";
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    const std::unique_ptr<GumboOutput, GumboOutputDeleter> document(
        gumbo_parse_with_options(&options, tag.data(), tag.size()));
    const GumboNode* anchor = document && document->root ? FindAnchor(document->root) : nullptr;
    const GumboAttribute* attribute = anchor ? gumbo_get_attribute(&anchor->v.element.attributes, "href") : nullptr;
    return attribute ? std::string(attribute->value) : utf8;
}

namespace {

// The path segment's bytes on disk: its percent-escapes decoded, every other byte as it is.
std::string DecodedSegment(std::string_view segment)
{
    std::string bytes;
    bytes.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] == '%' && i + 2 < segment.size() && IsHexDigit(segment[i + 1]) && IsHexDigit(segment[i + 2])) {
            bytes += static_cast<char>(HexValue(segment[i + 1]) * 16 + HexValue(segment[i + 2]));
            i += 2;
        } else {
            bytes += segment[i];
        }
    }
    return bytes;
}

[[nodiscard]] bool IsSingleDot(std::string_view segment)
{
    return segment == "." || Lower(segment) == "%2e";
}

[[nodiscard]] bool IsDoubleDot(std::string_view segment)
{
    const std::string lower = Lower(segment);
    return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// The folder's path as segments, made absolute against the current directory.
std::vector<std::string> FolderSegments(const std::string& strFolderNative)
{
    std::string absolute = strFolderNative;
    if (absolute.empty() || absolute[0] != '/') {
        const std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
        absolute = std::string(cwd ? cwd.get() : "") + "/" + absolute;
    }
    std::vector<std::string> segments;
    std::size_t at = 0;
    while (at < absolute.size()) {
        std::size_t slash = absolute.find('/', at);
        if (slash == std::string::npos)
            slash = absolute.size();
        const std::string segment = absolute.substr(at, slash - at);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = slash + 1;
    }
    return segments;
}

}  // namespace

LinkedFileResult LinkedFile(std::string_view href, const std::string& strFolderNative)
{
    LinkedFileResult result;
    std::string url = DecodedValue(href);
    // What a URL parser drops: C0 controls and spaces at both ends, tabs and line breaks
    // anywhere.
    const auto isControlOrSpace = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!url.empty() && isControlOrSpace(url.back()))
        url.pop_back();
    url.erase(url.begin(), std::find_if_not(url.begin(), url.end(), isControlOrSpace));
    std::erase_if(url, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });

    std::string_view rest = url;
    // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
    if (!rest.empty() && IsAsciiAlpha(rest[0])) {
        std::size_t end = 1;
        while (end < rest.size() && (IsAsciiAlpha(rest[end]) || (rest[end] >= '0' && rest[end] <= '9') ||
                                     rest[end] == '+' || rest[end] == '-' || rest[end] == '.'))
            ++end;
        if (end < rest.size() && rest[end] == ':') {
            if (Lower(rest.substr(0, end)) != "file")
                return result;
            rest.remove_prefix(end + 1);
        }
    }

    // The page's own path is the base: its folder's segments and "index.htm".
    std::vector<std::string> segments = FolderSegments(strFolderNative);
    if (rest.size() >= 2 && IsSlash(rest[0]) && IsSlash(rest[1])) {
        // An authority: only this machine's ("", "localhost") keeps the link local.
        rest.remove_prefix(2);
        std::size_t end = 0;
        while (end < rest.size() && !IsSlash(rest[end]) && rest[end] != '?' && rest[end] != '#')
            ++end;
        const std::string host = Lower(rest.substr(0, end));
        if (!host.empty() && host != "localhost")
            return result;
        rest.remove_prefix(end);
        segments.clear();
    } else if (!rest.empty() && IsSlash(rest[0])) {
        segments.clear();
    }
    result.bLocal = true;

    // The segments hold the bytes on disk: the folder's as they are, the href's decoded.
    const std::size_t pathEnd = rest.find_first_of("?#");
    std::string_view path = rest.substr(0, pathEnd);
    if (path.empty()) {
        // "", "?x", "#x": the page itself.
        segments.emplace_back("index.htm");
    } else {
        if (IsSlash(path[0]))
            path.remove_prefix(1);
        while (true) {
            std::size_t end = 0;
            while (end < path.size() && !IsSlash(path[end]))
                ++end;
            const std::string_view segment = path.substr(0, end);
            const bool bLast = end == path.size();
            if (IsDoubleDot(segment)) {
                if (!segments.empty())
                    segments.pop_back();
                if (bLast)
                    segments.emplace_back();
            } else if (IsSingleDot(segment)) {
                if (bLast)
                    segments.emplace_back();
            } else {
                std::string bytes = DecodedSegment(segment);
                if (bytes.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
                    return result;  // a browser refuses an escaped "/" or NUL in a file's name
                segments.push_back(std::move(bytes));
            }
            if (bLast)
                break;
            path.remove_prefix(end + 1);
        }
    }

    std::string native;
    for (const std::string& segment : segments) {
        native += '/';
        native += segment;
    }
    result.path = native.empty() ? std::string("/") : native;
    return result;
}

}  // namespace issue
