// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/document/AllocationHook.h"
#include "document/ArticleStream.h"
#include "document/CKorvalentDoc.h"
#include "document/MarkupFilter.h"
#include "document/MarkupScan.h"
#include "document/TextWrap.h"
#include "framework/CodePage.h"
#include "tests/document/ReferenceStripMarkup.h"
#include "framework/StringArray.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/TempDir.h"

using docsupport::RunStripMarkup;
using docsupport::Show;

namespace {

std::vector<CString> Lines(std::initializer_list<const char*> lines)
{
    return std::vector<CString>(lines.begin(), lines.end());
}

struct FilterCase {
    const char* name;
    std::vector<CString> raw;
    std::vector<CString> store;
};

const FilterCase kFilterCases[] = {
    {"tags within a line", Lines({"text <b>bold</b> more"}), Lines({"text bold more"})},
    {"a tag over two lines", Lines({"Some text <a href=x.htm", "target=main>Link text</a> tail"}),
     Lines({"Some text ", "Link text tail"})},
    {"attributes over lines, as word processors write them",
     Lines({"<p class=MsoNormal><span", "style=y>Text <b>bold</b> end</span></p>"}), Lines({"Text bold end"})},
    {"a comment on one line", Lines({"before <!-- note --> after"}), Lines({"before  after"})},
    {"a comment after a tag goes from the first '<'", Lines({"<p>Text <!-- note --> more</p>"}), Lines({" more"})},
    {"a comment over lines keeps its closing line whole", Lines({"a <!-- b", "middle", "c --> d <b>e</b>", "next"}),
     Lines({"a ", "c --> d <b>e</b>", "next"})},
    {"a style block", Lines({"<style>", "body { color: red }", "</style>", "Body text"}), Lines({"Body text"})},
    {"a style block holding a comment", Lines({"<style>", "<!--", "p.MsoNormal", "-->", "</style>", "Body"}),
     Lines({"-->", "Body"})},
    {"a style element with attributes opens no block", Lines({"<style type=text/css>", "p { margin: 0 }", "</style>"}),
     Lines({"p { margin: 0 }"})},
    {"text before a style opener goes with its line", Lines({"<p>intro<style>", "p { margin: 0 }", "</style>"}),
     Lines({})},
    {"a '>' without '<' inside a style block", Lines({"<STYLE>", "ul > li { margin: 0 }", "p { margin: 0 }", "</STYLE>", "Body"}),
     Lines({" li { margin: 0 }", "Body"})},
    {"'<=' is no tag", Lines({"if a <= b then c"}), Lines({"if a <= b then c"})},
    {"after '<=' the first '>' ends the line's start", Lines({"if a <= b then <b>bold</b>"}), Lines({"bold</b>"})},
    {"a lone '<' begins a tag", Lines({"a < b and c"}), Lines({"a "})},
    {"a lone '>' ends a tag", Lines({"x > y"}), Lines({" y"})},
    {"entities", Lines({"A &lt;tag&gt; a&nbsp;b &amp; c", "&nbsp;", "end"}), Lines({"A <tag> ab &amp; c", "", "end"})},
    {"quotes", Lines({"&quot;q&quot;"}), Lines({"\"q\""})},
    {"an entity formed by a removal stays", Lines({"&nb&nbsp;sp;"}), Lines({"&nbsp;"})},
    {"blank and markup-only lines are dropped", Lines({"<html>", "<body>", "Hello", "", "World", "</body>", "</html>"}),
     Lines({"Hello", "World"})},
    {"spaces are text", Lines({"   "}), Lines({"   "})},
    {"a space between tags", Lines({"<p> </p>"}), Lines({" "})},
    {"a '<' at the end of the line", Lines({"a<"}), Lines({"a"})},
    {"bytes of 0x80 and more and a lone CR are text",
     Lines({"\xC0\xFF<b>\x80</b>", "a\rb"}), Lines({"\xC0\xFF\x80", "a\rb"})},
    {"nothing in, nothing out", Lines({}), Lines({})},
};

TEST(MarkupFilterTest, WorkedExamples)
{
    for (const FilterCase& c : kFilterCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunStripMarkup(c.raw), c.store) << "got " << Show(RunStripMarkup(c.raw));
        // The yardstick of the random comparison below must read the examples the same way.
        EXPECT_EQ(ReferenceStripMarkup(c.raw), c.store) << "reference gave " << Show(ReferenceStripMarkup(c.raw));
    }
}

// The entities are decoded as four passes one after the other would decode them: an "&quot;"
// that the removal of "&nbsp;" joins together is decoded too, and nothing else is.
TEST(MarkupFilterTest, QuotesJoinedByARemovedNoBreakSpaceAreDecoded)
{
    struct Row {
        const char* raw;
        const char* stored;
    };
    const Row rows[] = {
        {"&qu&nbsp;ot;", "\""},
        {"&&nbsp;quot;", "\""},
        {"&quot&nbsp;;", "\""},
        {"a&q&nbsp;&nbsp;uot;b", "a\"b"},
        {"&qx&nbsp;uot;", "&qxuot;"},
        {"&amp;&nbsp;quot;", "&amp;quot;"},
        {"&nbsp;&quot;&nbsp;", "\""},
        {"&lt;&nbsp;quot;", "<quot;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(RunStripMarkup(Lines({row.raw})), Lines({row.stored}));
        EXPECT_EQ(ReferenceStripMarkup(Lines({row.raw})), Lines({row.stored}));
    }
}

TEST(MarkupFilterTest, NulBytesStayInTheLine)
{
    const std::vector<CString> raw = {CString(std::string_view("a\0b<i>c</i>", 11))};
    EXPECT_EQ(RunStripMarkup(raw), std::vector<CString>{CString(std::string_view("a\0bc", 4))});
}

TEST(MarkupFilterTest, StoreHasNoElementsWhenNothingRemains)
{
    CKorvalentDoc doc;
    CString* pRaw = AllocStringArray(2);
    pRaw[0] = "<html>";
    pRaw[1] = "</html>";
    doc.StripMarkup(pRaw, 2);
    FreeStringArray(pRaw);
    ASSERT_NE(doc.m_pLines, nullptr);
    EXPECT_EQ(doc.m_nLines, 0);
    EXPECT_EQ(GetStringArrayCount(doc.m_pLines), 0);
}

// Exhausted memory while filtering: one message box, the lines from there on go into the
// store as read (entities still decoded), and the lines before keep their filtering. Lines
// that fit a string's own small buffer are filtered without allocating, and so are lines
// that lose only their ends; the first allocation is the one of the long second line, whose
// tag in the middle of its text needs a buffer.
TEST(MarkupFilterTest, ExhaustedMemoryStopsFilteringAndKeepsTheRest)
{
    CKorvalentDoc doc;
    const std::vector<CString> raw = Lines({"<b>one</b>", "<i>a line long enough &lt;to need&gt; <b>memory</b></i>", "<u>x</u>"});
    CString* pRaw = AllocStringArray(3);
    for (int i = 0; i < 3; ++i)
        pRaw[i] = raw[static_cast<std::size_t>(i)];

    docsupport::MessageRecorder recorder;
    recorder.messages.reserve(4);
    allochook::FailAllocation(1);
    doc.StripMarkup(pRaw, 3);
    allochook::FailAllocation(0);
    FreeStringArray(pRaw);

    ASSERT_EQ(recorder.messages.size(), 1U);
    EXPECT_EQ(recorder.messages[0].text, "Error");
    EXPECT_EQ(recorder.messages[0].caption, "Error");
    EXPECT_EQ(recorder.messages[0].nType, MB_OK);
    EXPECT_EQ(recorder.messages[0].pOwner, nullptr);
    EXPECT_EQ(std::vector<CString>(doc.m_pLines, doc.m_pLines + doc.m_nLines),
              Lines({"one", "<i>a line long enough <to need> <b>memory</b></i>", "<u>x</u>"}));
}

// Pieces that the rules single out, several of the most common, so that random lines meet every step.
constexpr const char* kFragments[] = {
    "<", "<", "<", ">", ">", ">", "=", "-", "!", " ", "a", "b", "<b>", "</b>", "<=", "<<", ">>",
    "<style>", "<STYLE>", "<Style>", "<style ", "</style>", "<!--", "<!--", "-->", "-->", "--", "--->",
    "&lt;", "&gt;", "&nbsp;", "&quot;", "&nb", "sp;", "&", ";", "\r", "<p>", "<!", "-->x<",
};

CString RandomLine(std::mt19937& rng, int nMaxFragments)
{
    std::uniform_int_distribution<int> count(0, nMaxFragments);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kFragments) - 1);
    CString line;
    for (int n = count(rng); n > 0; --n)
        line += kFragments[pick(rng)];
    return line;
}

// An article of nLines random lines, each of nFragments() fragments and ended by CR LF or LF
// at random: its bytes, and its lines as the archive reads them.
struct RandomArticleText {
    std::vector<CString> raw;
    std::string bytes;
};
template <class Fragments>
RandomArticleText RandomArticle(std::mt19937& rng, int nLines, Fragments&& nFragments)
{
    std::bernoulli_distribution crlf(0.5);
    RandomArticleText article;
    for (int n = nLines; n > 0; --n) {
        CString line = RandomLine(rng, nFragments());
        article.bytes += line.view();
        if (crlf(rng)) {
            article.bytes += "\r\n";
        } else {
            article.bytes += '\n';
            // LF after a CR is a CR LF line end.
            if (line.view().ends_with('\r'))
                line.Delete(line.GetLength() - 1);
        }
        article.raw.push_back(line);
    }
    return article;
}

// A reader for the filter that gives BYTES from rOffset on, as a file would.
auto ReaderOf(const std::string& bytes, std::size_t& rOffset)
{
    return [&bytes, &rOffset](char* p, std::size_t n) {
        n = std::min(n, bytes.size() - rOffset);
        std::memcpy(p, bytes.data() + rOffset, n);
        rOffset += n;
        return n;
    };
}

// The linear filter against the plain steps: the same store for every article, the flags
// carried over lines included.
TEST(MarkupFilterTest, SameStoreAsThePlainStepsOnRandomArticles)
{
    std::mt19937 rng(20240422);
    std::uniform_int_distribution<int> lines(1, 7);
    std::uniform_int_distribution<int> longOne(0, 19);
    for (int article = 0; article < 20000; ++article) {
        std::vector<CString> raw;
        for (int n = lines(rng); n > 0; --n)
            raw.push_back(RandomLine(rng, longOne(rng) == 0 ? 400 : 24));
        const std::vector<CString> expected = ReferenceStripMarkup(raw);
        const std::vector<CString> actual = RunStripMarkup(raw);
        ASSERT_EQ(actual, expected) << "article " << article << ": " << Show(raw) << "\ngot " << Show(actual)
                                    << "\nexpected " << Show(expected);
    }
}

// The same through loading a file, where each line is filtered as it is read: the store of the
// load, and the lines that the batch tool's reading hands out, are the store of the plain steps
// over the lines as the archive reads them.
TEST(MarkupFilterTest, LoadingGivesTheStoreOfThePlainSteps)
{
    TempDir dir;
    std::mt19937 rng(20240517);
    std::uniform_int_distribution<int> lines(1, 12);
    std::uniform_int_distribution<int> longOne(0, 9);
    for (int article = 0; article < 3000; ++article) {
        const auto [raw, bytes] = RandomArticle(rng, lines(rng), [&] { return longOne(rng) == 0 ? 400 : 24; });
        const CString path = ProgramPath(dir.Write("article.htm", bytes));
        CKorvalentDoc doc;
        ASSERT_EQ(AfxOpenDocumentFile(doc, path), OpenOutcome::Opened);
        const std::vector<CString> stored(doc.m_pLines, doc.m_pLines + doc.m_nLines);
        docsupport::RemoveTempFile();
        std::vector<CString> sunk;
        ArticleStream stream;
        ASSERT_TRUE(stream.ReadLines(path, [&sunk](std::string_view line) { sunk.emplace_back(line); }));
        EXPECT_FALSE(stream.FilterFailed());
        EXPECT_FALSE(docsupport::TempFileExists()) << "the batch tool's reading writes no hand-off file";

        const std::vector<CString> expected = ReferenceStripMarkup(raw);
        ASSERT_EQ(stored, expected) << "article " << article << ": " << Show(raw) << "\ngot " << Show(stored)
                                    << "\nexpected " << Show(expected);
        ASSERT_EQ(sunk, expected) << "article " << article << ": " << Show(raw) << "\ngot " << Show(sunk);
    }
}

// Every kind of marking marks the same bytes, at block boundaries and in the last bytes of a
// text too; the Cand mark looks at the byte after a "<" and at nothing after the text.
TEST(MarkupFilterTest, EveryMarkingKindGivesTheSameMarks)
{
    const std::string previous = markup::scan::MarkingKind();
    std::mt19937 rng(20261224);
    const char kBytes[] = {'<', '>', '&', '\n', '=', '!', 's', 'S', 'x', '\r', '\0', '\xC0'};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kBytes) - 1);
    std::uniform_int_distribution<std::size_t> length(0, 300);
    for (int round = 0; round < 500; ++round) {
        std::string bytes(length(rng), ' ');
        for (char& c : bytes)
            c = kBytes[pick(rng)];
        // The bytes after the text are followed by a "<" so that a mark would show it.
        const std::string padded = bytes + "s<<<<";
        const std::string_view text(padded.data(), bytes.size());
        std::vector<std::vector<std::uint64_t>> byKind;
        for (const char* kind : {"scalar", "sse2", "avx2"}) {
            if (!markup::scan::UseMarking(kind))
                continue;
            markup::scan::TextMarks marks(text);
            marks.MarkAll();
            std::vector<std::uint64_t> words;
            for (std::size_t b = 0; b < marks.HeldBlocks(); ++b) {
                for (const std::uint64_t word : marks.Blocks()[b].bits)
                    words.push_back(word);
            }
            byKind.push_back(words);
        }
        for (std::size_t k = 1; k < byKind.size(); ++k)
            ASSERT_EQ(byKind[k], byKind[0]) << "round " << round << ": " << docsupport::Show(bytes);
        // The scalar marks, checked byte by byte.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto bit = [&](int kind) { return (byKind[0][5 * (i / 64) + kind] >> (i % 64)) & 1; };
            const bool bCand = bytes[i] == '<' && i + 1 < bytes.size() &&
                               std::string_view("=!sS").find(bytes[i + 1]) != std::string_view::npos;
            ASSERT_EQ(bit(0), bytes[i] == '<' ? 1U : 0U) << i;
            ASSERT_EQ(bit(1), bytes[i] == '>' ? 1U : 0U) << i;
            ASSERT_EQ(bit(2), bytes[i] == '&' ? 1U : 0U) << i;
            ASSERT_EQ(bit(3), bytes[i] == '\n' ? 1U : 0U) << i;
            ASSERT_EQ(bit(4), bCand ? 1U : 0U) << i << " in " << docsupport::Show(bytes);
        }
    }
    markup::scan::UseMarking(previous);
}

// The filter over whole articles, read in pieces of any size, with lines longer than its
// buffer and marks of every kind this processor has: the store of the plain steps over the
// lines as the archive would read them.
TEST(MarkupFilterTest, ArticleFilterGivesTheStoreOfThePlainStepsWhateverTheReadsAndTheMarking)
{
    const std::string previous = markup::scan::MarkingKind();
    for (const char* kind : {"scalar", "sse2", "avx2"}) {
        if (!markup::scan::UseMarking(kind))
            continue;
        SCOPED_TRACE(kind);
        std::mt19937 rng(20261222);
        std::uniform_int_distribution<int> lines(1, 60);
        std::uniform_int_distribution<int> longOne(0, 29);
        std::uniform_int_distribution<std::size_t> readSize(1, 70'000);
        for (int article = 0; article < 40; ++article) {
            const auto [raw, bytes] = RandomArticle(rng, lines(rng), [&] {
                return longOne(rng) == 0 ? 60'000 : (longOne(rng) < 3 ? 3'000 : 24);
            });
            std::size_t offset = 0;
            markup::ArticleFilter filter([&](char* p, std::size_t n) {
                n = std::min({n, bytes.size() - offset, readSize(rng)});
                std::memcpy(p, bytes.data() + offset, n);
                offset += n;
                return n;
            });
            std::vector<CString> actual;
            std::string_view line;
            while (filter.Next(line))
                actual.emplace_back(line);
            EXPECT_FALSE(filter.FilterFailed());
            const std::vector<CString> expected = ReferenceStripMarkup(raw);
            ASSERT_EQ(actual, expected) << "article " << article << ", " << bytes.size() << " bytes";
        }
    }
    markup::scan::UseMarking(previous);
}

// The text of the filter, on one thread or several, with reading and writing on threads of
// their own or not, is the text of the lines of the filter on one, cut into the hand-off
// file's pieces (and the same converted to UTF-8), for articles whose style blocks and
// comments run over the boundaries of its parts and pieces (small pieces here, so that there
// are many, and lines longer than a piece and than the room kept for a line's rest).
TEST(MarkupFilterTest, TextOnSeveralThreadsIsTheTextOfTheLinesOfTheFilterOnOne)
{
    std::mt19937 rng(20261223);
    std::uniform_int_distribution<int> lines(1, 400);
    std::uniform_int_distribution<int> longOne(0, 49);
    for (int article = 0; article < 60; ++article) {
        std::string bytes;
        for (int n = lines(rng); n > 0; --n) {
            bytes += RandomLine(rng, longOne(rng) == 0 ? (article % 10 == 0 ? 40'000 : 2'000) : 12).view();
            bytes += article % 2 ? "\r\n" : "\n";
        }
        if (article % 3 == 0)
            bytes += "last line without an end <b";
        std::string expected;
        std::size_t offsetOne = 0;
        markup::ArticleFilter one(ReaderOf(bytes, offsetOne));
        std::string_view line;
        while (one.Next(line)) {
            textwrap::ForEachPiece(line, [&expected](std::string_view piece) {
                expected.append(piece);
                expected.append(textwrap::kLineEnd);
            });
        }
        std::string expectedUtf8;
        for (std::size_t at = 0; at < expected.size();) {
            const std::size_t end = expected.find("\r\n", at);
            expectedUtf8 += codepage::ToUtf8(expected.substr(at, end - at)) + "\n";
            at = end + 2;
        }

        const markup::TextThreads kThreads[] = {{1, false}, {1, true}, {2, true}, {3, false}, {5, true}};
        const char* const kKinds[] = {"scalar", "sse2", "avx2"};
        const std::string previous = markup::scan::MarkingKind();
        for (const markup::TextThreads& threads : kThreads) {
            // Each kind of marking in turn, where this processor has it.
            const char* kind = kKinds[(article + threads.nFilter) % 3];
            if (!markup::scan::UseMarking(kind))
                markup::scan::UseMarking(previous);
            for (const markup::TextForm form : {markup::TextForm::Raw, markup::TextForm::Utf8}) {
                SCOPED_TRACE(std::to_string(threads.nFilter) + (threads.bOverlap ? " threads, overlapped" : " threads") +
                             (form == markup::TextForm::Raw ? ", raw" : ", UTF-8"));
                std::string actual;
                std::size_t offset = 0;
                const bool bFailed = markup::FilterText(
                    ReaderOf(bytes, offset), bytes.size(), threads, form, [&actual](std::string_view b) { actual.append(b); },
                    1 + article * 97 % 5'000);
                EXPECT_FALSE(bFailed);
                const std::string& wanted = form == markup::TextForm::Raw ? expected : expectedUtf8;
                ASSERT_TRUE(actual == wanted) << "article " << article << ", " << markup::scan::MarkingKind() << ": "
                                              << docsupport::Show(bytes.substr(0, 300));
            }
        }
        markup::scan::UseMarking(previous);
    }
}

// The lines of the store made in the parts, with the text of the hand-off file beside them,
// are the lines of the filter on one, and that text FilterText's, on one thread or several.
TEST(MarkupFilterTest, StoreLinesOnSeveralThreadsAreTheLinesOfTheFilterOnOne)
{
    std::mt19937 rng(20261226);
    std::uniform_int_distribution<int> lines(1, 300);
    std::uniform_int_distribution<int> longOne(0, 49);
    for (int article = 0; article < 40; ++article) {
        std::string bytes;
        for (int n = lines(rng); n > 0; --n) {
            bytes += RandomLine(rng, longOne(rng) == 0 ? 1'500 : 12).view();
            bytes += article % 2 ? "\r\n" : "\n";
        }
        if (article % 4 == 0)
            bytes += "<p>last line without an end";
        std::vector<CString> expected;
        std::size_t offsetOne = 0;
        markup::ArticleFilter one(ReaderOf(bytes, offsetOne));
        std::string_view line;
        while (one.Next(line))
            expected.emplace_back(line);
        std::string expectedText;
        std::size_t offsetText = 0;
        markup::FilterText(ReaderOf(bytes, offsetText), bytes.size(), {}, markup::TextForm::Raw,
                           [&expectedText](std::string_view b) { expectedText.append(b); });

        for (const markup::TextThreads& threads :
             {markup::TextThreads{1, false}, markup::TextThreads{2, true}, markup::TextThreads{4, true}}) {
            for (const bool bText : {false, true}) {
                SCOPED_TRACE(std::to_string(threads.nFilter) + (bText ? " threads, with the text" : " threads"));
                std::vector<CString> actual;
                std::string text;
                std::size_t offset = 0;
                const bool bFailed = markup::FilterStoreLines(
                    ReaderOf(bytes, offset), bytes.size(), threads,
                    [&actual](std::vector<CString>& part) {
                        for (CString& l : part)
                            actual.push_back(std::move(l));
                    },
                    bText ? markup::TextWrite([&text](std::string_view b) { text.append(b); }) : markup::TextWrite(),
                    1 + article * 131 % 4'000);
                EXPECT_FALSE(bFailed);
                ASSERT_EQ(actual, expected) << "article " << article;
                EXPECT_TRUE(text == (bText ? expectedText : std::string())) << "article " << article;
            }
        }
    }
}

// A read error ends the text where it happened: what was filtered before it has been written,
// and the error comes out of the filter, on one thread or several.
TEST(MarkupFilterTest, ReadErrorEndsTheTextAfterWhatCameBefore)
{
    std::string bytes;
    for (int i = 0; i < 20'000; ++i)
        bytes += "<p>line " + std::to_string(i) + "</p>\n";
    for (const markup::TextThreads& threads : {markup::TextThreads{1, false}, markup::TextThreads{3, true}}) {
        SCOPED_TRACE(threads.nFilter);
        std::size_t offset = 0;
        const auto read = [&](char* p, std::size_t n) -> std::size_t {
            if (offset >= bytes.size() / 2)
                throw std::runtime_error("read error");
            n = std::min(n, bytes.size() - offset);
            std::memcpy(p, bytes.data() + offset, n);
            offset += n;
            return n;
        };
        std::string text;
        EXPECT_THROW(markup::FilterText(read, bytes.size(), threads, markup::TextForm::Raw,
                                        [&text](std::string_view b) { text.append(b); }, 4096),
                     std::runtime_error);
        // Whole lines up to about where the reading stopped, and nothing after.
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(text.starts_with("line 0\r\nline 1\r\n"));
        EXPECT_TRUE(text.ends_with("\r\n"));
        EXPECT_LE(text.size(), bytes.size() / 2);
        const std::size_t nLines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        EXPECT_EQ(text.substr(text.rfind("line ", text.size() - 3)), "line " + std::to_string(nLines - 1) + "\r\n");
    }
}

}  // namespace
