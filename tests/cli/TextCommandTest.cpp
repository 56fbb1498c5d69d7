// SPDX-License-Identifier: MIT
// korvalent-cli text, run as the built program.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "document/CKorvalentDoc.h"
#include "framework/CodePage.h"
#include "tests/support/RunProgram.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

using docsupport::Show;

namespace {

// Runs korvalent-cli with the arguments, standard input empty, in the folder cwd.
ProgramRun RunCli(const std::vector<std::string>& args, const std::filesystem::path& cwd)
{
    return RunProgram(KORVALENT_CLI, args, cwd);
}

// What this process's load of the file writes to the hand-off file.
std::string HandOffBytes(const std::filesystem::path& path)
{
    docsupport::RemoveTempFile();
    CKorvalentDoc doc;
    doc.OnNewDocument();
    if (AfxOpenDocumentFile(doc, ProgramPath(path)) != OpenOutcome::Opened)
        return "(not opened)";
    std::string bytes = docsupport::TempFileExists() ? ReadBytes(docsupport::TempFilePath()) : std::string();
    docsupport::RemoveTempFile();
    return bytes;
}

// The hand-off bytes as the command prints them without --raw: UTF-8, each CR LF a LF.
std::string AsUtf8Text(const std::string& handOff)
{
    std::string text;
    for (std::size_t i = 0; i < handOff.size(); ++i) {
        if (handOff[i] == '\r' && i + 1 < handOff.size() && handOff[i + 1] == '\n')
            continue;
        text += handOff[i];
    }
    return codepage::ToUtf8(text);
}

std::vector<std::string> FilesOf(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

// Every article of the sample issue: --raw prints the hand-off file's bytes exactly, the
// plain form the same text in UTF-8; nothing else is printed and nothing is left behind.
TEST(TextCommandTest, PrintsTheSampleIssueAsTheHandOffFileHasIt)
{
    TempDir cwd;
    int nArticles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KORVALENT_SAMPLE_ISSUE)) {
        const std::filesystem::path& article = entry.path();
        if (article.extension() != ".htm" && article.extension() != ".HTM")
            continue;
        SCOPED_TRACE(article.filename().string());
        ++nArticles;
        const std::string handOff = HandOffBytes(article);
        ASSERT_NE(handOff, "(not opened)");
        EXPECT_NE(handOff, "");

        const ProgramRun raw = RunCli({"text", "--raw", article.string()}, cwd.path());
        EXPECT_EQ(raw.status, 0);
        EXPECT_EQ(raw.err, "");
        EXPECT_EQ(raw.out, handOff);

        const ProgramRun text = RunCli({"text", article.string()}, cwd.path());
        EXPECT_EQ(text.status, 0);
        EXPECT_EQ(text.err, "");
        EXPECT_EQ(text.out, AsUtf8Text(handOff));
    }
    EXPECT_GE(nArticles, 1);
    EXPECT_TRUE(FilesOf(cwd.path()).empty());
}

TEST(TextCommandTest, PrintsAKnownArticle)
{
    TempDir cwd;
    const std::filesystem::path article = std::filesystem::path(KORVALENT_TEST_DATA) / "article.htm";
    const std::string expected =
        "Заголовок статьи\n"
        "-->\n"
        "Заголовок статьи\n"
        "Первый абзац <со скобками> и \"кавычками\";&amp; остаётся.\n"
        "Второй абзац достаточно длинный, чтобы его разрезали на\n"
        "куски по шестьдесят знаков у пробелов.\n";
    const ProgramRun text = RunCli({"text", article.string()}, cwd.path());
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.out, expected);

    const ProgramRun raw = RunCli({"text", "--raw", article.string()}, cwd.path());
    EXPECT_EQ(raw.status, 0);
    EXPECT_EQ(codepage::ToUtf8(raw.out), std::string(
        "Заголовок статьи\r\n"
        "-->\r\n"
        "Заголовок статьи\r\n"
        "Первый абзац <со скобками> и \"кавычками\";&amp; остаётся.\r\n"
        "Второй абзац достаточно длинный, чтобы его разрезали на\r\n"
        "куски по шестьдесят знаков у пробелов.\r\n"));
}

// Inputs that are no article, or hardly one: each prints exactly its text, or fails with one
// line that names the file, and never hangs.
TEST(TextCommandTest, BadInputs)
{
    TempDir dir;
    std::string allBytes;
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b)
            allBytes += static_cast<char>(b);
    }
    std::string hugeLine;
    while (hugeLine.size() < 3'000'000)
        hugeLine += "word <b>bold</b> &lt;x&gt; ";
    const std::string fifo = (dir.path() / "fifo.htm").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct BadCase {
        const char* name;
        std::string file;       // a path, or a name in dir written with bytes
        std::string bytes;
        bool bWrite;
        int status;
        std::string out;        // --raw; "=" : what this process's load writes
        std::string err;        // after "korvalent-cli: FILE: "
    };
    const std::string d = dir.path().string() + "/";
    const std::vector<BadCase> cases = {
        {"binary data", d + "binary.htm", allBytes, true, 0, "=", ""},
        {"NUL bytes", d + "nul.htm", std::string("a\0b<b>c</b>\r\n\0\r\n", 16), true, 0,
         std::string("a\0bc\r\n\0\r\n", 9), ""},
        {"invalid UTF-8 in the text", d + "utf8.htm", "\xC3\x28 \xFF\xFE <i>\xE2\x82</i>\n", true, 0,
         "\xC3\x28 \xFF\xFE \xE2\x82\r\n", ""},
        {"a line of megabytes", d + "huge.htm", hugeLine, true, 0, "=", ""},
        {"no line end", d + "noend.htm", "last", true, 0, "last\r\n", ""},
        {"a lone CR", d + "cr.htm", "a\rb\r\nc", true, 0, "a\rb\r\nc\r\n", ""},
        {"only markup", d + "markup.htm", "<html>\n<body>\n</body>\n</html>\n", true, 0, "", ""},
        {"zero bytes", d + "empty.htm", "", true, 0, "", ""},
        {"a folder", d, "", false, 1, "", "Is a directory"},
        {"a missing file", d + "missing.htm", "", false, 1, "", "No such file or directory"},
        {"/dev/null", "/dev/null", "", false, 1, "", "Not a regular file"},
        {"a FIFO", fifo, "", false, 1, "", "Not a regular file"},
        {"a name that is not UTF-8", d + "\xFF.htm", "x", true, 1, "", "the name is not valid UTF-8"},
        {"a name outside Windows-1251", d + "日本.htm", "x", true, 1, "",
         "the name has characters without a Windows-1251 form"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bWrite)
            WriteBytes(c.file, c.bytes);
        const std::string expectedOut = c.out == "=" ? HandOffBytes(c.file) : c.out;
        const ProgramRun r = RunCli({"text", "--raw", c.file}, dir.path());
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out == expectedOut) << Show(r.out.substr(0, 200)) << " vs " << Show(expectedOut.substr(0, 200));
        EXPECT_EQ(r.err, c.err.empty() ? "" : "korvalent-cli: " + c.file + ": " + c.err + "\n");
    }
}

// The tool's lines are English whole: the system's reason too, under a Russian locale.
TEST(TextCommandTest, SaysTheSystemsReasonInEnglishUnderARussianLocale)
{
    TempDir dir;
    const std::string file = (dir.path() / "missing.htm").string();
    for (const char* locale : {"ru_RU.UTF-8", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const ProgramRun r = RunProgram("/usr/bin/env", {std::string("LC_ALL=") + locale, KORVALENT_CLI, "text", file});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "korvalent-cli: " + file + ": No such file or directory\n");
    }
}

// The UTF-8 form of "\x88" (the euro sign) takes three bytes: the text of this article grows
// well past the room that the command first makes for it.
TEST(TextCommandTest, PrintsATextThatOutgrowsItsFirstRoom)
{
    TempDir dir;
    std::string bytes;
    while (bytes.size() < 3'000'000)
        bytes += std::string(59, '\x88') + " <b>" + std::string(30, '\x88') + "</b>\r\n";
    const std::string file = dir.Write("euro.htm", bytes).string();
    const std::string expected = AsUtf8Text(HandOffBytes(file));
    ASSERT_GT(expected.size(), 2 * bytes.size());
    const ProgramRun r = RunCli({"text", file}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes printed, " << expected.size() << " expected";
}

// The text is gathered as it grows: under a limit on the address space that leaves room for
// the text and a quarter more, an article of 64 MB prints whole (asking for one and a half
// times the article up front failed here).
TEST(TextCommandTest, PrintsALargeArticleUnderALimitOnTheAddressSpace)
{
#ifdef KORVALENT_SANITIZED
    GTEST_SKIP() << "a sanitized program reserves far more address space than any such limit";
#endif
    if (!std::filesystem::exists("/usr/bin/prlimit"))
        GTEST_SKIP() << "prlimit is not installed";
    TempDir dir;
    constexpr std::size_t kSize = std::size_t{64} << 20;
    const std::string line = "A line of text that stays as it is, 40.\n";
    std::string bytes;
    bytes.reserve(kSize + line.size());
    while (bytes.size() < kSize)
        bytes += line;
    const std::string file = dir.Write("large.htm", bytes).string();
    const std::size_t limit = kSize + kSize / 4 + (std::size_t{10} << 20);

    const ProgramRun r = RunProgram("/usr/bin/prlimit", {"--as=" + std::to_string(limit), KORVALENT_CLI, "text", file},
                                    dir.path());

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == bytes) << r.out.size() << " bytes printed, " << bytes.size() << " expected";
}

// Each larger allocation of a text run fails in turn, as a full memory would: a run ends with
// the whole text and exit status 0, or with a message and exit status 1, never with less
// than the text and 0. The articles take the filter through one thread and through several.
TEST(TextCommandTest, ARunThatRanOutOfMemoryFails)
{
#ifdef KORVALENT_SANITIZED
    GTEST_SKIP() << "a sanitized program allocates through the sanitizers, not through malloc";
#endif
    TempDir dir;
    for (const std::size_t nSize : {std::size_t{1} << 20, std::size_t{9} << 20}) {
        SCOPED_TRACE(std::to_string(nSize) + " bytes");
        std::string bytes;
        for (int i = 0; bytes.size() < nSize; ++i)
            bytes += "<p class=\"x\">Line " + std::to_string(i) + " of <b>text</b> &amp; a tag</p>\n";
        const std::string file = dir.Write("big.htm", bytes).string();
        const ProgramRun whole = RunCli({"text", file}, dir.path());
        ASSERT_EQ(whole.status, 0);
        const std::string mark = (dir / "failed").string();
        int nFailed = 0;
        for (int n = 1; n < 500; ++n) {
            std::filesystem::remove(mark);
            ::setenv("LD_PRELOAD", ALLOC_SHIM, 1);
            ::setenv("KORVALENT_ALLOC_FAIL", ("4096:" + std::to_string(n)).c_str(), 1);
            ::setenv("KORVALENT_ALLOC_MARK", mark.c_str(), 1);
            const ProgramRun run = RunCli({"text", file}, dir.path());
            ::unsetenv("LD_PRELOAD");
            ::unsetenv("KORVALENT_ALLOC_FAIL");
            ::unsetenv("KORVALENT_ALLOC_MARK");
            if (!std::filesystem::exists(mark))
                break;  // no allocation was the n-th: every one has failed once
            ++nFailed;
            SCOPED_TRACE("allocation " + std::to_string(n));
            if (run.status == 0) {
                EXPECT_EQ(run.err, "");
                EXPECT_TRUE(run.out == whole.out) << run.out.size() << " bytes printed of " << whole.out.size();
            } else {
                EXPECT_EQ(run.status, 1);
                EXPECT_NE(run.err, "");
            }
        }
        EXPECT_GT(nFailed, 0);
        std::cout << nFailed << " allocations failed in turn\n";
    }
}

// "--" ends the switches: a file may begin with "-". (The usage errors are CommandLine's.)
TEST(TextCommandTest, DoubleDashEndsTheSwitches)
{
    TempDir dir;
    dir.Write("-a.htm", "dash\n");
    const ProgramRun r = RunCli({"text", "--", "-a.htm"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "dash\n");
}

}  // namespace
