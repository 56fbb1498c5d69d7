// SPDX-License-Identifier: MIT
// Loading articles through the document, the way the window opens them: reading, the markup
// filter and the hand-off file. "time/byte" should stay about flat as articles grow.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "document/CKorvalentDoc.h"
#include "document/MarkupFilter.h"
#include "document/MarkupScan.h"
#include "framework/CodePage.h"
#include "framework/PrivateDir.h"

namespace {

class BenchDir {
public:
    BenchDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/korvalent-bench-XXXXXX";
        if (!::mkdtemp(templ.data()))
            throw std::runtime_error("cannot make a temporary folder");
        m_path = templ;
    }
    ~BenchDir() { std::filesystem::remove_all(m_path); }

    std::filesystem::path Write(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path path = m_path / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    std::filesystem::path m_path;
};

const BenchDir& Dir()
{
    static const BenchDir dir;
    return dir;
}

// Lines as word processors write them: paragraphs in tags whose attributes run over lines,
// entities, now and then a comment.
std::string WordProcessorLines(int nLines)
{
    static const char* const kLines[] = {
        "<p class=MsoNormal style='text-indent:35.4pt'><span style='font-size:12.0pt'>Text",
        "of a paragraph with words&nbsp;and a &quot;quote&quot; that goes on for a while</span></p>",
        "<p class=MsoNormal><span",
        "style='font-size:12.0pt'>More text <b>bold</b> and <i>italic</i> here</span></p>",
        "<!-- a note --> plain text of a line without any tag at all, just words",
        "",
    };
    std::string text;
    for (int i = 0; i < nLines; ++i) {
        text += kLines[i % 6];
        text += "\r\n";
    }
    return text;
}

// One line of nBytes with a tag every 50 bytes; every tenth tag is a comment.
std::string OneTaggedLine(std::size_t nBytes)
{
    std::string line;
    line.reserve(nBytes + 64);
    for (int i = 0; line.size() < nBytes; ++i) {
        line += i % 10 == 9 ? "<!-- c -->" : "<b>";
        line += "some words of text in between the ";
        line.append(50 - (line.size() % 50), 'x');
    }
    line.resize(nBytes);
    return line;
}

void Load(benchmark::State& state, const std::filesystem::path& path, std::size_t nBytes)
{
    const CString strPath = *codepage::FromUtf8(path.string());
    for (auto _ : state) {
        CKorvalentDoc doc;
        if (AfxOpenDocumentFile(doc, strPath) != OpenOutcome::Opened) {
            state.SkipWithError("not opened");
            break;
        }
        benchmark::DoNotOptimize(doc.m_nLines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * nBytes));
    state.counters["time/byte"] = benchmark::Counter(static_cast<double>(nBytes),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_LoadLines(benchmark::State& state)
{
    const std::string text = WordProcessorLines(static_cast<int>(state.range(0)));
    const std::filesystem::path path = Dir().Write("lines.htm", text);
    Load(state, path, text.size());
    state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadLines)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_LoadOneLine(benchmark::State& state)
{
    const std::string text = OneTaggedLine(static_cast<std::size_t>(state.range(0)));
    const std::filesystem::path path = Dir().Write("line.htm", text);
    Load(state, path, text.size());
}
BENCHMARK(BM_LoadOneLine)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// The filter alone over an article in memory: no file, no store, no hand-off file. The second
// argument picks the instructions that mark the text: 0 the best this processor has, 1 SSE2,
// 2 none (a loop over the bytes).
void BM_FilterInMemory(benchmark::State& state)
{
    const std::string text = WordProcessorLines(static_cast<int>(state.range(0)));
    const std::string best = markup::scan::MarkingKind();
    const char* const kKinds[] = {best.c_str(), "sse2", "scalar"};
    if (!markup::scan::UseMarking(kKinds[state.range(1)])) {
        state.SkipWithError("not on this processor");
        return;
    }
    state.SetLabel(markup::scan::MarkingKind());
    for (auto _ : state) {
        std::size_t offset = 0;
        markup::ArticleFilter filter([&text, &offset](char* p, std::size_t n) {
            n = std::min(n, text.size() - offset);
            std::memcpy(p, text.data() + offset, n);
            offset += n;
            return n;
        });
        std::size_t nKept = 0;
        std::string_view line;
        while (filter.Next(line))
            nKept += line.size();
        benchmark::DoNotOptimize(nKept);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["ns/line"] = benchmark::Counter(static_cast<double>(state.range(0)) * 1e-9,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    markup::scan::UseMarking(best);
}
BENCHMARK(BM_FilterInMemory)->ArgsProduct({{1'000'000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// The text of korvalent-cli text over an article in memory, on one thread, nothing written:
// the filter and the making of the text alone. The second argument: 0 the raw form, 1 UTF-8.
void BM_TextInMemory(benchmark::State& state)
{
    const std::string text = WordProcessorLines(static_cast<int>(state.range(0)));
    const markup::TextForm form = state.range(1) == 0 ? markup::TextForm::Raw : markup::TextForm::Utf8;
    std::size_t nOut = 0;
    for (auto _ : state) {
        std::size_t offset = 0;
        markup::FilterText(
            [&text, &offset](char* p, std::size_t n) {
                n = std::min(n, text.size() - offset);
                std::memcpy(p, text.data() + offset, n);
                offset += n;
                return n;
            },
            text.size(), markup::TextThreads{}, form, [&nOut](std::string_view bytes) { nOut += bytes.size(); });
    }
    benchmark::DoNotOptimize(nOut);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["ns/line"] = benchmark::Counter(static_cast<double>(state.range(0)) * 1e-9,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_TextInMemory)->ArgsProduct({{1'000'000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
