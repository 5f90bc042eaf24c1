/*
 * Checks the inspector through its three public functions: the report for accepted and for broken
 * text, the platform argument, and reading files from disk. Report tests search for fragments
 * instead of comparing the whole text, and most print the report on failure. The file tests share
 * a fixture that makes a scratch folder before each test and removes it afterwards.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include "tools/ShaderInspector/ShaderInspector.h"

TEST(ShaderInspectorTest, ReportsPassesAndProgramsKeptForThePlatform)
{
    // One shader covers the three pass kinds, tags, LOD and a fallback, with sub-programs for two
    // renderers so that the platform changes what is kept.
    const std::string text =
        "Shader \"Tool/Sample\" { SubShader { Tags { \"Queue\" = \"Geometry\" } LOD 150\n"
        " Pass { Name \"base\" Cull Off Program \"vp\" { SubProgram \"gles \" { \"a\" } SubProgram \"d3d9\" { \"b\" } }\n"
        "  SetTexture [_T] }\n"
        " GrabPass { \"_G\" } UsePass \"Other/BASE\" } Fallback \"Diffuse\" }";
    const ShaderInspection gles = InspectShaderSource(text, 8);
    EXPECT_TRUE(gles.parsed);
    EXPECT_FALSE(gles.hasErrors);
    EXPECT_NE(gles.report.find("Shader \"Tool/Sample\": 0 properties, 1 subshader(s)"), std::string::npos) << gles.report;
    EXPECT_NE(gles.report.find("SubShader 0: LOD 150, 3 pass(es), tags Queue=Geometry"), std::string::npos) << gles.report;
    // The source names the pass "base", and the report shows it in upper case; Cull Off appears as
    // 0.
    EXPECT_NE(gles.report.find("Pass 0 \"BASE\": 1 texture stage(s), cull 0"), std::string::npos) << gles.report;
    EXPECT_NE(gles.report.find("program vp: 1 sub-program(s) kept"), std::string::npos) << gles.report;
    // The grab pass has no name of its own, only a texture, so the first pair of quotes is empty.
    EXPECT_NE(gles.report.find("Pass 1: GrabPass \"\" into \"_G\""), std::string::npos) << gles.report;
    EXPECT_NE(gles.report.find("Pass 2: UsePass \"Other/BASE\""), std::string::npos) << gles.report;
    EXPECT_NE(gles.report.find("Fallback \"Diffuse\""), std::string::npos) << gles.report;
    // The same text keeps both sub-programs for 16 but only one for 8, which shows that the
    // platform value reaches the parser.
    const ShaderInspection metal = InspectShaderSource(text, 16);
    EXPECT_NE(metal.report.find("program vp: 2 sub-program(s) kept"), std::string::npos) << metal.report;
}

TEST(ShaderInspectorTest, ReportsMessagesWithTheirLines)
{
    const ShaderInspection broken = InspectShaderSource("Shader \"X\" {\n#warning careful\nSubShader { }\n}", 16);
    EXPECT_FALSE(broken.parsed);
    EXPECT_TRUE(broken.hasErrors);
    EXPECT_NE(broken.report.find("could not be parsed"), std::string::npos);
    EXPECT_NE(broken.report.find("error at line 3: Parse error: syntax error"), std::string::npos) << broken.report;
    EXPECT_NE(broken.report.find("warning at line 2: careful"), std::string::npos) << broken.report;
    // Errors come before warnings in the report, even though the warning here stands on an earlier
    // line.
    EXPECT_LT(broken.report.find("error at line 3"), broken.report.find("warning at line 2"));
}

TEST(ShaderInspectorTest, PlatformArguments)
{
    EXPECT_EQ(PlatformValueFromArgument("gles20"), 8);
    EXPECT_EQ(PlatformValueFromArgument("gles30"), 11);
    EXPECT_EQ(PlatformValueFromArgument("metal"), 16);
    EXPECT_EQ(PlatformValueFromArgument("10"), 10);
    EXPECT_EQ(PlatformValueFromArgument("-1"), -1);
    EXPECT_EQ(PlatformValueFromArgument("opengl"), -1);
    EXPECT_EQ(PlatformValueFromArgument(""), -1);
    // All digits, but longer than the three allowed, so it is refused before any conversion.
    EXPECT_EQ(PlatformValueFromArgument("99999999999"), -1);
}

namespace
{
// A scratch folder holding one shader file, removed with the fixture.
class ShaderInspectorFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The running test's name is part of the path, so the tests of this fixture do not share a
        // folder and one's TearDown cannot remove another's files.
        folder = std::filesystem::temp_directory_path() /
                 ("ShaderInspectorFileTest-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};
} // namespace

TEST_F(ShaderInspectorFileTest, ReadsAWholeFileAndAnEmptyOne)
{
    const std::string text = "Shader \"A\" {\n  SubShader { Pass { } }\n}\n";
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read back.
    std::ofstream(folder / "a.shader", std::ios::binary) << text;
    std::ofstream(folder / "empty.shader", std::ios::binary).close();
    EXPECT_EQ(ReadShaderFile((folder / "a.shader").string()), std::optional<std::string>(text));
    // An empty file is a successful read of no text, distinct from the nullopt of a failed one.
    EXPECT_EQ(ReadShaderFile((folder / "empty.shader").string()), std::optional<std::string>(""));
}

TEST_F(ShaderInspectorFileTest, RefusesWhatCannotBeRead)
{
    // A folder opens as a file and fails only at the first read.
    for (const std::filesystem::path& path : {folder / "missing.shader", folder})
    {
        EXPECT_EQ(ReadShaderFile(path.string()), std::nullopt) << path;
    }
}
