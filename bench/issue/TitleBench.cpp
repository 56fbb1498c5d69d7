// SPDX-License-Identifier: MIT
// The title finder on the shapes of article that the parse into a tree cannot read in
// bounds (deep nesting, many tags, 100 MB of dense markup), against the parser's own speed on
// ordinary dense markup: "bytes_per_second" of each should be of the parser's order or
// better, and stay flat as the articles grow.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include <gumbo.h>

#include "framework/CodePage.h"
#include "issue/ArticleTitle.h"

namespace {

std::string Repeated(std::string_view piece, std::size_t nBytes)
{
    std::string text;
    text.reserve(nBytes + piece.size());
    while (text.size() < nBytes)
        text += piece;
    return text;
}

void FindTitle(benchmark::State& state, std::string_view piece, std::string_view last)
{
    const std::string article = Repeated(piece, static_cast<std::size_t>(state.range(0)) << 20) + std::string(last);
    for (auto _ : state) {
        issue::TitleLookup found = issue::FindArticleTitle(article);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(article.size()));
}

void NestedSpans(benchmark::State& state) { FindTitle(state, "<span>", "<h1>T</h1>"); }
void NestedDivs(benchmark::State& state) { FindTitle(state, "<div>", "<h1>T</h1>"); }
void UnknownTags(benchmark::State& state) { FindTitle(state, "<x>", "<h1>T</h1>"); }
void DenseParagraphsTitleLast(benchmark::State& state) { FindTitle(state, "<p>x</p>", "<title>T</title>"); }
void WordProcessorTitleLast(benchmark::State& state)
{
    FindTitle(state, "<p class=MsoNormal><span style='font-size:12.0pt'>Text &laquo;of&raquo; a paragraph</span></p>\n",
              "<title>T</title>");
}

// The floor: the HTML parser itself (the library, as in the title finder's bounded parse) on
// ordinary dense markup of the same kind, in UTF-8.
void ParserOnDenseParagraphs(benchmark::State& state)
{
    const std::string article = codepage::ToUtf8(Repeated("<p>x</p>", static_cast<std::size_t>(state.range(0)) << 20));
    for (auto _ : state) {
        GumboOutput* output = gumbo_parse(article.c_str());
        benchmark::DoNotOptimize(output);
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(article.size()));
}

}  // namespace

BENCHMARK(NestedSpans)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(NestedDivs)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(UnknownTags)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(DenseParagraphsTitleLast)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(WordProcessorTitleLast)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(ParserOnDenseParagraphs)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
