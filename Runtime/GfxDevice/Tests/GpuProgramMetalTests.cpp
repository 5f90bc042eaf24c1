/*
 * Checks how Metal shader text becomes a program, how fog variants are patched out of that text,
 * and how float uniforms are converted to other value widths. The program tests run on a fake
 * shell holding a MTLDevice that counts library compiles and keeps each library's source, so they
 * can see what was compiled and how often. Creation strips a header line and compiles the rest;
 * fog variants are compiled on first request and kept, or marked as failed and replaced by the
 * plain function. The uniform test at the end needs neither shell nor device.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/Stubs/FakeShell.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

namespace
{
// A translated vertex program in the shape the shader compiler writes.
const char kVertexBody[] = "struct xlatMtlShaderUniform {\n"
                           "  float4x4 glstate_matrix_mvp;\n"
                           "};\n"
                           "struct xlatMtlShaderOutput {\n"
                           "  float4 gl_Position [[position]];\n"
                           "};\n"
                           "vertex xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], "
                           "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])\n"
                           "{\n"
                           "  xlatMtlShaderOutput _mtl_o;\n"
                           "  return _mtl_o;\n"
                           "}\n";
// Unlike the vertex text, this one declares an input struct. The fog patch adds fogVar to the
// output struct on the vertex side and to the input struct here, so each text must carry the
// struct its patch looks for.
const char kFragmentBody[] = "struct xlatMtlShaderInput {\n"
                             "  float2 uv;\n"
                             "};\n"
                             "struct xlatMtlShaderOutput {\n"
                             "  half4 _glesFragData_0 [[color(0)]];\n"
                             "};\n"
                             "fragment xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], "
                             "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])\n"
                             "{\n"
                             "  xlatMtlShaderOutput _mtl_o;\n"
                             "  return _mtl_o;\n"
                             "}\n";

// Takes the text by value, so the shared constants stay unchanged. When the searched text is
// absent the input comes back as it was, and a misspelt anchor shows up only in the caller's
// comparison.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    // Calling replace with npos would throw std::out_of_range.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Gives each test its own device, because gtest builds a new fixture object per test. Compile
// counts therefore don't carry over from one test to the next.
class GpuProgramMetalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first so that leftovers of an earlier test are gone before the new
        // device is set.
        FakeShell::Instance().Reset();
        FakeShell::Instance().SetMetalDevice(m_Metal);
    }
    void TearDown() override
    {
        // The shell is reset while the device still exists, and the release comes last. Programs
        // held by unique_ptr in a test body are already destroyed by then, since the body ends
        // before TearDown.
        FakeShell::Instance().Reset();
        MetalRelease(m_Metal);
    }
    MTLDevice* m_Metal = new MTLDevice();
};
} // namespace

// A header such as "metal_vs\n" is eight characters and a newline, so the compiled text starts at
// index 9. The "metal_xx" case shows that an unknown stage name is taken as a fragment program,
// stage 2, and not refused.
TEST_F(GpuProgramMetalTest, TheHeaderPicksTheStageAndTheTextCompilesFromItsTenthCharacter)
{
    struct Case
    {
        const char* header;
        const char* body;
        int stage;
    } cases[] = {
        {"metal_vs\n", kVertexBody, 1},
        {"metal_fs\n", kFragmentBody, 2},
        {"metal_xx\n", kFragmentBody, 2},
    };
    for (const Case& c : cases)
    {
        const std::string source = std::string(c.header) + c.body;
        std::unique_ptr<GpuProgramMetal> program(CreateGpuProgramMetal(source.c_str()));
        ASSERT_NE(program, nullptr);
        EXPECT_TRUE(program->IsSupported()) << c.header;
        EXPECT_EQ(program->GetStage(), c.stage) << c.header;
        EXPECT_EQ(program->GetImplType(), 3);
        // The program keeps the full text, header included, while the library checked below was
        // given the body alone.
        EXPECT_EQ(program->GetSource(), source);
        ASSERT_NE(program->GetFunction(0), nullptr);
        EXPECT_EQ(program->GetFunction(0)->Name(), "xlatMtlMain");
        EXPECT_EQ(program->GetFunction(0)->Library()->Source(), c.body) << "the header line is not compiled";
    }
}

// Each block has its own LogCapture, so the message counts cover one outcome. A compile that fails
// still returns a program object, and the failure shows in IsSupported.
TEST_F(GpuProgramMetalTest, CompileErrorsWarningsAndAMissingEntryAreReportedWithTheSource)
{
    {
        TestSupport::LogCapture log;
        std::unique_ptr<GpuProgramMetal> program(CreateGpuProgramMetal("metal_fs\nline one\n#error bad\n"));
        EXPECT_FALSE(program->IsSupported());
        const std::vector<TestSupport::PrintedText> printed = log.Console();
        // One summary message, then the source with one message per line: two body lines make 1 +
        // 2 = 3. The header line is not among them. The assertion guards the indexing below.
        ASSERT_EQ(printed.size(), 3u);
        // The error text brings its own newline and the summary adds another, hence the two at the
        // end.
        EXPECT_EQ(printed[0].text, "Compilation failed\n#error bad\n\n");
        EXPECT_EQ(printed[1].text, "line one\n");
        EXPECT_EQ(printed[2].text, "#error bad\n");
    }
    {
        TestSupport::LogCapture log;
        const std::string source = std::string("metal_vs\n#warning unused\n") + kVertexBody;
        std::unique_ptr<GpuProgramMetal> program(CreateGpuProgramMetal(source.c_str()));
        EXPECT_TRUE(program->IsSupported()) << "a warning still gives a program";
        const std::vector<TestSupport::PrintedText> printed = log.Console();
        ASSERT_FALSE(printed.empty());
        EXPECT_EQ(printed[0].text, "Compilation succeeded with warnings\n#warning unused\n\n");
        EXPECT_EQ(printed[1].text, "#warning unused\n");
    }
    {
        TestSupport::LogCapture log;
        // This text compiles, but it has no function named xlatMtlMain. Only the entry point
        // message is printed, without the source lines that follow a compile error.
        std::unique_ptr<GpuProgramMetal> program(CreateGpuProgramMetal("metal_vs\nvertex float4 other() {}\n"));
        EXPECT_FALSE(program->IsSupported());
        const std::vector<TestSupport::PrintedText> printed = log.Console();
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].text, "Metal: Failed to get shader entry point 'xlatMtlMain'\n");
    }
    {
        TestSupport::LogCapture log;
        // This form takes the stage, a text without header and the entry name. Unlike creation
        // from a full source, it returns null when the entry is not found, here because the text
        // only has main.
        EXPECT_EQ(CreateGpuProgramMetalFromText(1, "vertex float4 main() {}\n", "ffpMtlVProgMain"), nullptr);
        EXPECT_EQ(log.Console().size(), 1u);
        std::unique_ptr<GpuProgramMetal> made(CreateGpuProgramMetalFromText(2, "fragment half4 f() {}\n", "f"));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetStage(), 2);
    }
}

// The expected texts are built by hand from the same bodies and compared whole, so a patch in the
// wrong place, or one made twice, fails as well as one left out.
TEST_F(GpuProgramMetalTest, FogPatchesInsertTheirTextsBeforeEachAnchor)
{
    // Indexed by fog mode; slot 0 is a filler so that modes 1 to 3 index directly. With position z
    // = 4, mode 1 with z = -0.1 and w = 1 gives 0.6, mode 2 with y = 0.5 gives exp2(-2) = 0.25,
    // and mode 3 with x = 0.5 squares 2 to 4 and gives exp2(-4) = 0.0625.
    const char* modeTexts[] = {
        "",
        "  _mtl_o.fogVar = saturate (_mtl_fog.fogParams.z * _mtl_o.gl_Position.z + _mtl_fog.fogParams.w);\n",
        "  float _patchFog = _mtl_fog.fogParams.y * _mtl_o.gl_Position.z;\n"
        "  _mtl_o.fogVar = saturate (exp2(-_patchFog));\n",
        "  float _patchFog = _mtl_fog.fogParams.x * _mtl_o.gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n"
        "  _mtl_o.fogVar = saturate (exp2(-_patchFog));\n",
    };
    for (int mode = 1; mode <= 3; ++mode)
    {
        std::string text = kVertexBody;
        ASSERT_TRUE(PatchVertexProgramForFog(text, mode));
        std::string expected = kVertexBody;
        // The struct has to stand ahead of the function, whose argument list names it.
        expected = ReplaceFirst(expected, "vertex xlatMtlShaderOutput",
                           "struct metalFogStruct { float4 fogParams; };\nvertex xlatMtlShaderOutput");
        // Slot 0 belongs to the uniforms in both stages; the fog block is bound at 6 for vertex
        // programs and at 1 for fragment programs.
        expected = ReplaceFirst(expected, "constant xlatMtlShaderUniform&",
                           "constant metalFogStruct& _mtl_fog [[buffer(6)]], constant xlatMtlShaderUniform&");
        expected = ReplaceFirst(expected, "[[position]];\n};", "[[position]];\n  half fogVar;\n};");
        // The text goes right before the anchor, after the line's indent.
        expected = ReplaceFirst(expected, "return _mtl_o;", std::string(modeTexts[mode]) + "return _mtl_o;");
        EXPECT_EQ(text, expected) << "mode " << mode;
    }
    std::string fragment = kFragmentBody;
    // No mode is passed: the fragment side only blends by the fogVar it receives, and the three
    // formulas live in the vertex text.
    ASSERT_TRUE(PatchFragmentProgramForFog(fragment));
    std::string expected = kFragmentBody;
    expected = ReplaceFirst(expected, "fragment xlatMtlShaderOutput",
                       "struct metalFogStruct { half4 fogColor; };\nfragment xlatMtlShaderOutput");
    expected = ReplaceFirst(expected, "constant xlatMtlShaderUniform&",
                       "constant metalFogStruct& _mtl_fog [[buffer(1)]], constant xlatMtlShaderUniform&");
    expected = ReplaceFirst(expected, "float2 uv;\n};", "float2 uv;\n  half fogVar;\n};");
    // The blend goes last, when the colour has been written. fogVar 1 keeps the shader's colour
    // and 0 gives pure fog; at 0.25 the result is three quarters fog. Only rgb is changed, alpha
    // stays.
    expected = ReplaceFirst(expected, "return _mtl_o;",
                       "  _mtl_o._glesFragData_0.rgb = mix (_mtl_fog.fogColor.rgb, _mtl_o._glesFragData_0.rgb, "
                       "_mtl_i.fogVar);\nreturn _mtl_o;");
    EXPECT_EQ(fragment, expected);

    // Each missing anchor fails the patch.
    const char* vertexAnchors[] = {"vertex xlatMtlShaderOutput", "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]]",
                                   "struct xlatMtlShaderOutput {", "float4 gl_Position [[position]]",
                                   "return _mtl_o;"};
    // One anchor is spoiled at a time with the others intact, so each of them alone must be enough
    // to make the patch return false.
    for (const char* anchor : vertexAnchors)
    {
        std::string text = ReplaceFirst(kVertexBody, anchor, "gone");
        EXPECT_FALSE(PatchVertexProgramForFog(text, 1)) << anchor;
    }
    const char* fragmentAnchors[] = {"fragment xlatMtlShaderOutput", "struct xlatMtlShaderInput {",
                                     "half4 _glesFragData_0 [[color(0)]]", "return _mtl_o;"};
    for (const char* anchor : fragmentAnchors)
    {
        std::string text = ReplaceFirst(kFragmentBody, anchor, "gone");
        EXPECT_FALSE(PatchFragmentProgramForFog(text)) << anchor;
    }
}

TEST_F(GpuProgramMetalTest, EachFogModeCompilesOnceAndAFailedOneIsNeverRetried)
{
    const std::string source = std::string("metal_vs\n") + kVertexBody;
    std::unique_ptr<GpuProgramMetal> program(CreateGpuProgramMetal(source.c_str()));
    // Read after creation, so the compile of the plain program is not counted among the variants.
    const int afterCreate = m_Metal->LibraryCompiles();
    // Mode 0 is the plain function itself and costs no compile, which the total below confirms.
    EXPECT_EQ(program->GetFunctionForFog(0), program->GetFunction(0));
    for (int mode = 1; mode <= 3; ++mode)
    {
        MTLFunction* fog = program->GetFunctionForFog(mode);
        ASSERT_NE(fog, nullptr);
        EXPECT_NE(fog, program->GetFunction(0));
        EXPECT_NE(fog->Library()->Source().find("_mtl_o.fogVar"), std::string::npos);
        EXPECT_EQ(program->GetFunctionForFog(mode), fog) << "the variant is kept";
    }
    // Three modes were each requested twice, yet only three compiles were added.
    EXPECT_EQ(m_Metal->LibraryCompiles(), afterCreate + 3);

    // The first two texts lose an anchor, so the patch itself cannot succeed. The third keeps its
    // anchors but carries an #error line, which makes a compile fail.
    struct Broken
    {
        std::string text;
        bool compiles; // whether a variant compile is tried at all
    } broken[] = {
        {ReplaceFirst(source, "  return _mtl_o;\n", "  return o;\n"), false},
        {ReplaceFirst(source, "float4 gl_Position [[position]]", "float4 pos"), false},
        {ReplaceFirst(source, "{\n  xlatMtlShaderOutput _mtl_o;", "{\n#error no fog\n  xlatMtlShaderOutput _mtl_o;"),
         false},
    };
    for (const Broken& b : broken)
    {
        std::unique_ptr<GpuProgramMetal> plain(CreateGpuProgramMetal(b.text.c_str()));
        const int before = m_Metal->LibraryCompiles();
        TestSupport::LogCapture log;
        // The second round repeats the same three modes. Six requests with at most three compiles
        // show that a failure is remembered.
        for (int round = 0; round < 2; ++round)
            for (int mode = 1; mode <= 3; ++mode)
                EXPECT_EQ(plain->GetFunctionForFog(mode), plain->GetFunction(0));
        // One bit per failed mode: 2 + 4 + 8 = 0xE. Bit 0, the plain mode, stays clear.
        EXPECT_EQ(plain->GetFogFailedMask(), 0xE);
        // A failed mode's own slot stays null; falling back to the plain function is done by
        // GetFunctionForFog.
        EXPECT_EQ(plain->GetFunction(1), nullptr);
        EXPECT_LE(m_Metal->LibraryCompiles() - before, 3) << "a failed mode is tried once at most";
    }
}

TEST(MetalUniformValuesTest, EachValueTypeWritesItsOwnWidth)
{
    // 1.75 and -2.5 tell truncation from rounding, 0.0 is the one value that must become false,
    // and 3.0 fills the fourth half.
    const float values[4] = {1.75F, -2.5F, 0.0F, 3.0F};
    struct Case
    {
        int type;
        int count;
        // Count times element width: three floats take 12, three bools 3, four halves 8 and two
        // shorts 4.
        size_t bytes;
    } cases[] = {
        {GpuProgramMetal::kTypeFloat, 3, 12}, {GpuProgramMetal::kTypeInt, 2, 8}, {GpuProgramMetal::kTypeBool, 3, 3},
        {GpuProgramMetal::kTypeHalf, 4, 8},   {GpuProgramMetal::kTypeShort, 2, 4},
    };
    for (const Case& c : cases)
    {
        uint8_t dest[32];
        // The fill pattern makes a write past the value visible at dest[bytes], the first byte
        // that must stay untouched.
        std::memset(dest, 0xCD, sizeof(dest));
        EXPECT_EQ(WriteMetalUniformValues(dest, values, c.count, c.type), c.bytes) << c.type;
        EXPECT_EQ(dest[c.bytes], 0xCD) << "nothing past the value, type " << c.type;
        switch (c.type)
        {
        case GpuProgramMetal::kTypeFloat:
            EXPECT_EQ(std::memcmp(dest, values, 12), 0);
            break;
        case GpuProgramMetal::kTypeInt:
        {
            int32_t ints[2];
            // Copied out with memcpy because a byte array need not be aligned for int32_t.
            std::memcpy(ints, dest, 8);
            EXPECT_EQ(ints[0], 1);
            // Truncation goes toward zero; rounding down would give -3.
            EXPECT_EQ(ints[1], -2) << "truncated";
            break;
        }
        case GpuProgramMetal::kTypeBool:
            // Anything but zero is stored as 1, negative values included, in one byte each.
            EXPECT_EQ(dest[0], 1);
            EXPECT_EQ(dest[1], 1);
            EXPECT_EQ(dest[2], 0);
            break;
        case GpuProgramMetal::kTypeHalf:
        {
            uint16_t halves[4];
            std::memcpy(halves, dest, 8);
            // 1.75 is 1.75 * 2^0: biased exponent 15 gives 0x3C00, the fraction 0.75 * 1024 gives
            // 0x300. -2.5 is -1.25 * 2^1: 0x8000 + 0x4000 + 0x100 = 0xC100.
            EXPECT_EQ(halves[0], 0x3F00);
            EXPECT_EQ(halves[1], 0xC100);
            EXPECT_EQ(halves[2], 0x0000);
            EXPECT_EQ(halves[3], 0x4200);
            break;
        }
        case GpuProgramMetal::kTypeShort:
        {
            int16_t shorts[2];
            std::memcpy(shorts, dest, 4);
            EXPECT_EQ(shorts[0], 1);
            EXPECT_EQ(shorts[1], -2);
            break;
        }
        }
    }
}
