// SPDX-License-Identifier: MIT
// The version block agrees with itself, with the build's project version, with the desktop
// metadata that carries it and with what both programs print for --version.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "res/Version.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"

namespace {

// Takes the version text as the reference and holds the numeric fields, the programs' output and
// the desktop files against it. This helper turns the four numbers into text, with "." for the
// plain form and ", " for the version block's own texts.
std::string Joined(const std::array<WORD, 4>& parts, const char* separator)
{
    std::string out;
    for (WORD part : parts) {
        if (!out.empty())
            out += separator;
        out += std::to_string(part);
    }
    return out;
}

std::string ReadSourceFile(const char* name)
{
    const std::filesystem::path path = std::filesystem::path(RES_SOURCE_DIR) / name;
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the read is tried
    // even after a failure.
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << name;
    return ReadBytes(path);
}

TEST(VersionTest, AllFormsSayTheSameVersion)
{
    EXPECT_STREQ(res::kVersionText, KORVALENT_PROJECT_VERSION);
    EXPECT_EQ(Joined(res::kVersion.fileVersion, "."), res::kVersionText);
    EXPECT_EQ(res::kVersion.productVersion, res::kVersion.fileVersion);
    EXPECT_EQ(res::kVersion.fileVersionText, Joined(res::kVersion.fileVersion, ", "));
    EXPECT_EQ(res::kVersion.productVersionText, Joined(res::kVersion.productVersion, ", "));
}

TEST(VersionTest, BothProgramsPrintTheVersionOfTheVersionBlock)
{
    struct Row {
        const char* program;
        const char* name;
    };
    const Row rows[] = {{KORVALENT_WINDOW, "korvalent"}, {KORVALENT_CLI, "korvalent-cli"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramRun run = RunProgram(row.program, {"--version"});
        EXPECT_EQ(run.status, 0);
        // The whole output is compared, so an extra line fails too.
        EXPECT_EQ(run.out, std::string(row.name) + " " + res::kVersionText + "\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST(VersionTest, DesktopMetadataCarriesTheVersion)
{
    const std::string version = res::kVersionText;
    const std::string desktop = ReadSourceFile("korvalent.desktop");
    // The line feeds on both sides keep a longer version number from matching.
    EXPECT_NE(desktop.find("\nX-Korvalent-Version=" + version + "\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nExec=korvalent %f\n"), std::string::npos);
    const std::string metainfo = ReadSourceFile("korvalent.metainfo.xml");
    // Ends at the closing quote, which leaves further attributes free.
    EXPECT_NE(metainfo.find("<release version=\"" + version + "\""), std::string::npos);
}

}  // namespace
