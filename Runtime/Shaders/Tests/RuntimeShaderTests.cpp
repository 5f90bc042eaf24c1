/*
 * Builds small shader texts and checks which sub-program variants survive, which one a keyword
 * mask selects and what is handed to the fake device. Each variant's program text doubles as its
 * label, so a test can tell which one it received. Support is decided during the build, so a test
 * sets its capabilities or renderer before calling Build. When a pass cannot attach its program,
 * the loss spreads up through the subshader, leaving a null shader and the reason in the build
 * messages.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/TestSupport/FakeGraphicsCaps.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Tests/ShaderBuildSupport.h"

using namespace Teolin;

namespace
{
// One pass whose vertex program has a sub-program per listed keyword set.
std::string ShaderWithVariants(const std::vector<std::string>& keywordSets, const std::string& name = "V")
{
    // The position in the list goes into the program text: {"", "\"SPOT\""} gives "variant0"
    // without keywords and "variant1" for SPOT.
    std::string programs;
    for (size_t i = 0; i < keywordSets.size(); ++i)
    {
        programs += " SubProgram \"gles \" { ";
        // An empty set writes no Keywords clause at all, which gives the variant a mask of 0.
        if (!keywordSets[i].empty())
            programs += "Keywords { " + keywordSets[i] + " } ";
        programs += "\"!!GLES variant" + std::to_string(i) + "\" }\n";
    }
    return "Shader \"" + name + "\" { SubShader { Pass {\nProgram \"vp\" {\n" + programs + "}\n} } }";
}

// Slot 1 holds the program declared as "vp". The shader must have built, since it is dereferenced
// here, and at() throws if the subshader or pass is absent.
Program* VertexProgram(const ParsedShader& shader)
{
    return shader.subShaders.at(0)->GetPasses().at(0)->state.GetProgram(1);
}

std::string VariantText(const SubProgram* sub)
{
    return sub != nullptr ? static_cast<const TextProgram*>(sub->GetGpuProgram())->Text() : "<none>";
}
} // namespace

TEST_F(ShaderBuildTest, VariantChoicePrefersMatchingKeywordsAndNeverUnwantedOnes)
{
    const ShaderKeywordMask spot = ShaderKeywordBit(GetShaderKeywordIndex("SPOT"));
    const ShaderKeywordMask shadowsOff = ShaderKeywordBit(GetShaderKeywordIndex("SHADOWS_OFF"));
    const ShaderKeywordMask point = ShaderKeywordBit(GetShaderKeywordIndex("POINT"));
    Built& built = Build(ShaderWithVariants({"", "\"SPOT\"", "\"POINT\" \"SHADOWS_OFF\""}));
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    Program* program = VertexProgram(*built.shader);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->GetSubProgramCount(), 3u);
    // A variant carrying a keyword that was not asked for is ruled out, however well the rest
    // matches. SPOT with SHADOWS_OFF picks variant1, because variant2 would bring in POINT. POINT
    // alone falls back to variant0, because variant2 also needs SHADOWS_OFF.
    struct Case
    {
        ShaderKeywordMask wanted;
        const char* text;
    } cases[] = {
        {spot | shadowsOff, "!!GLES variant1"},
        {0, "!!GLES variant0"},
        {spot, "!!GLES variant1"},
        {point | shadowsOff, "!!GLES variant2"},
        {point, "!!GLES variant0"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VariantText(program->FindBestSubProgram(c.wanted)), c.text) << c.wanted;
        EXPECT_EQ(VariantText(program->FindSubProgram(c.wanted)), c.text) << c.wanted;
        // The second ask is answered from the cache with the same variant.
        EXPECT_EQ(program->FindSubProgram(c.wanted), program->FindBestSubProgram(c.wanted));
    }
}

TEST_F(ShaderBuildTest, EqualScoresKeepTheFirstVariant)
{
    const ShaderKeywordMask spot = ShaderKeywordBit(GetShaderKeywordIndex("SPOT"));
    const ShaderKeywordMask point = ShaderKeywordBit(GetShaderKeywordIndex("POINT"));
    // Asked for both keywords, each variant matches one and adds none that is unwanted, so they
    // tie and the one listed first wins.
    Built& built = Build(ShaderWithVariants({"\"POINT\"", "\"SPOT\""}));
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    EXPECT_EQ(VariantText(VertexProgram(*built.shader)->FindSubProgram(spot | point)), "!!GLES variant0");
}

TEST_F(ShaderBuildTest, UnsupportedVariantIsDroppedExceptOnTheRendererThatTakesEverything)
{
    const std::string text = "Shader \"U\" { SubShader { Pass {\nProgram \"vp\" { SubProgram \"gles \" "
                             "{ \"!!GLES unsupported\" } }\n} } }";
    {
        Built& built = Build(text);
        // The tree exists, so the text parsed correctly and the shader was lost only afterwards.
        ASSERT_NE(built.tree, nullptr);
        // The only pass cannot attach its program, so the subshader and with it the shader go.
        EXPECT_EQ(built.shader, nullptr);
        EXPECT_TRUE(built.Has("No subshaders can run on this graphics card", true)) << built.Messages();
    }
    // The renderer must be switched before the second build, which then keeps the variant that the
    // same text lost above.
    UseRenderer(kGfxRendererNull);
    Built& built = Build(text);
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    Program* program = VertexProgram(*built.shader);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetSubProgramCount(), 1u);
    EXPECT_TRUE(program->IsSupported());
}

TEST_F(ShaderBuildTest, SupportedVariantHidesUnsupportedOnesOfTheSameMask)
{
    const ShaderKeywordMask spot = ShaderKeywordBit(GetShaderKeywordIndex("SPOT"));
    const std::string text = "Shader \"H\" { SubShader { Pass {\nProgram \"vp\" {"
                             " SubProgram \"gles \" { Keywords { \"SPOT\" } \"!!GLES unsupported spot\" }"
                             " SubProgram \"gles \" { Keywords { \"SPOT\" } \"!!GLES spot\" }"
                             " SubProgram \"gles \" { \"!!GLES plain\" } }\n} } }";
    Built& built = Build(text);
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    Program* program = VertexProgram(*built.shader);
    ASSERT_EQ(program->GetSubProgramCount(), 2u);
    // One SPOT variant was discarded, yet this stays false because a supported variant with the
    // same mask took its place.
    EXPECT_FALSE(program->DroppedOne());
    // The survivors close up in their written order, so the supported SPOT variant is now at index
    // 0.
    EXPECT_EQ(program->GetKeywordMask(0), spot);
    EXPECT_EQ(VariantText(program->GetSubProgram(0)), "!!GLES spot");
    EXPECT_EQ(VariantText(program->GetSubProgram(1)), "!!GLES plain");
}

TEST_F(ShaderBuildTest, NativeShadowVariantsNeedNativeShadowMaps)
{
    const std::string text = "Shader \"N\" { SubShader { Pass {\nProgram \"vp\" {"
                             " SubProgram \"gles \" { Keywords { \"SHADOWS_NATIVE\" } \"!!GLES native\" }"
                             " SubProgram \"gles \" { \"!!GLES plain\" } }\n} } }";
    Built& built = Build(text);
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    Program* program = VertexProgram(*built.shader);
    ASSERT_EQ(program->GetSubProgramCount(), 1u);
    EXPECT_EQ(VariantText(program->GetSubProgram(0)), "!!GLES plain");
    // The native variant is filtered out before program creation, so the device sees the plain
    // text alone.
    EXPECT_EQ(m_Device->m_ProgramTexts, std::vector<std::string>{"!!GLES plain"});
}

TEST_F(ShaderBuildTest, ConstantBuffersRegisterRoundedSizes)
{
    const std::string text = "Shader \"C\" { SubShader { Pass {\nProgram \"vp\" { SubProgram \"gles \" {"
                             " ConstBuffer \"Small\" 20 Vector 0 [_InSmall]"
                             " ConstBuffer \"Exact\" 32 Vector 0 [_InExact]"
                             " \"!!GLES cb\" } }\n} } }";
    Built& built = Build(text);
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    ASSERT_EQ(m_Device->m_ConstantBuffers.size(), 2u);
    // A size of 20 is registered as 32, while 32 stays as it is, so a size that is already round
    // gets no extra padding.
    EXPECT_EQ(m_Device->m_ConstantBuffers[0], std::make_pair(FastPropertyName("Small").index, 32));
    EXPECT_EQ(m_Device->m_ConstantBuffers[1], std::make_pair(FastPropertyName("Exact").index, 32));
    const PropertyUsage& usage = built.shader->subShaders[0]->GetPasses()[0]->usage;
    // A property placed inside a constant buffer still counts as used by the pass.
    EXPECT_EQ(usage.ids.count(FastPropertyName("_InSmall").index), 1u);
    // This is not the sum of the buffer sizes, which would be 64. It equals two vectors of four
    // floats at 16 bytes each.
    EXPECT_EQ(usage.bytes, 32u);
}

TEST_F(ShaderBuildTest, TextureUnitsOutsideTheDeviceMakeTheVariantUnsupported)
{
    // Starting from a copy of the current capabilities changes one limit and keeps the others. The
    // fake has to be in place before the first build and stays in scope for all of them.
    GraphicsCapabilities caps = GetGraphicsCaps();
    caps.maxTexImageUnits = 4;
    FakeGraphicsCaps fake(caps);
    struct Case
    {
        // With 4 units the valid range is 0 to 3, and both numbers in the statement are checked:
        // the second row fails on its leading 4, the third on its trailing 9.
        const char* setTexture;
        bool runs;
    } cases[] = {{"SetTexture 3 [_T] 2D 3", true},
                 {"SetTexture 4 [_T] 2D 0", false},
                 {"SetTexture 0 [_T] 2D 9", false}};
    for (const Case& c : cases)
    {
        const std::string text = std::string("Shader \"T\" { SubShader { Pass {\nProgram \"fp\" { SubProgram \"gles \" { ") +
                                 c.setTexture + " \"!!GLES tex\" } }\n} } }";
        Built& built = Build(text);
        EXPECT_EQ(built.shader != nullptr, c.runs) << c.setTexture << "\n" << built.Messages();
    }
}

TEST_F(ShaderBuildTest, ProgramMessagesGoToTheErrorList)
{
    const std::string failing = "Shader \"F\" { SubShader { Pass {\nProgram \"vp\" { SubProgram \"gles \" "
                                "{ \"!!GLES fails\" } }\n} } }";
    Built& bad = Build(failing);
    // Only the message is checked here: a compile failure reported for the program must reach the
    // build's own list.
    EXPECT_TRUE(bad.Has("program failed to compile", false)) << bad.Messages();
}

TEST_F(ShaderBuildTest, ConstantBufferSizesOutsideTheDeviceMakeTheVariantUnsupported)
{
    GraphicsCapabilities caps = GetGraphicsCaps();
    caps.maxUniformBlockSize = 4096;
    FakeGraphicsCaps fake(caps);
    // Sizes past the device's block size (or wrapping when rounded up) are
    // never handed to the device to allocate.
    struct Case
    {
        // Sizes are kept as text because 3000000000 does not fit a signed 32-bit int and has to
        // pass through the parser. The rows cover the exact limit, one byte above it, the largest
        // int, which would overflow when rounded up, a value beyond int, and a negative one.
        const char* size;
        bool runs;
    } cases[] = {{"4096", true}, {"4097", false}, {"2147483647", false}, {"3000000000", false}, {"-100", false}};
    for (const Case& c : cases)
    {
        // The device's record carries over from one build to the next, so it is emptied to show
        // what this case alone registered.
        m_Device->m_ConstantBuffers.clear();
        const std::string text = std::string("Shader \"B\" { SubShader { Pass {\nProgram \"vp\" { SubProgram \"gles \" {"
                                             " ConstBuffer \"Big\" ") +
                                 c.size + " Vector 0 [_InBig] \"!!GLES cb\" } }\n} } }";
        Built& built = Build(text);
        EXPECT_EQ(built.shader != nullptr, c.runs) << c.size << "\n" << built.Messages();
        // A refused size must leave the list empty, which shows that the check comes before the
        // buffer is registered and not just before the shader is accepted.
        const std::vector<std::pair<int, int>> expected =
            c.runs ? std::vector<std::pair<int, int>>{{FastPropertyName("Big").index, 4096}}
                   : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(m_Device->m_ConstantBuffers, expected) << c.size;
    }
}
