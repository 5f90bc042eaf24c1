// The caches a material's draws fill stay bounded while a script changes
// the material every frame: the pass's state objects per state key, the
// programs' variant choice per keyword mask and the tag names asked about.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

using namespace materialtest;

namespace
{
// The offset's slope factor comes from a declared float; the constant bias
// from a global nobody declares.
const char kBoundOffsetShaderText[] =
    "Shader \"BoundOffset\" {\n"
    " Properties { _BoundFactor (\"Factor\", Float) = 0 }\n"
    " SubShader { Tags { \"RenderType\" = \"Opaque\" }\n"
    "  Pass { Offset [_BoundFactor], 0 }\n"
    "  Pass { Offset 0, [_BoundGlobalUnits] }\n"
    " }\n"
    "}";

// Ten keywords, a variant for each; the fallback variant has none.
const int kBoundKeywordCount = 10;

std::string BoundKeywordName(int i)
{
    return "BOUND_KW_" + std::to_string(i);
}

std::string BoundVariantShaderText()
{
    std::string programs = " SubProgram \"gles \" { \"!!GLES boundplain\" }\n";
    for (int i = 0; i < kBoundKeywordCount; ++i)
    {
        programs += " SubProgram \"gles \" { Keywords { \"" + BoundKeywordName(i) + "\" } \"!!GLES bound" +
                    std::to_string(i) + "\" }\n";
    }
    return "Shader \"BoundVariants\" { SubShader { Pass {\nProgram \"vp\" {\n" + programs + "}\n} } }";
}

Teolin::ShaderPass& BoundPass(Shader& shader, int index)
{
    return *shader.GetParsedShader()->subShaders.at(0)->GetPasses().at(static_cast<size_t>(index));
}

using MaterialCacheBoundTest = MaterialTest;

// A value per frame, through the material's sheet and through the global
// sheet: each frame draws with its own value, and the pass keeps a bounded
// number of state entries however long it goes on. Many materials of the
// shader, more than the bound, still each draw with their own value.
TEST_F(MaterialCacheBoundTest, AnAnimatedStateValueKeepsABoundedPassCache)
{
    Shader& shader = MakeShader(kBoundOffsetShaderText);
    ASSERT_NE(shader.GetParsedShader(), nullptr);
    Material& material = MakeMaterial(shader);
    const FastPropertyName factor("_BoundFactor");
    const FastPropertyName units("_BoundGlobalUnits");
    const size_t bound = Teolin::ShaderPassState::kMaxDeviceStateEntries;
    const int frames = static_cast<int>(bound) * 4;

    struct Case
    {
        const char* what;
        int pass;
        bool global;
    } cases[] = {{"material float", 0, false}, {"global float", 1, true}};
    for (const Case& c : cases)
    {
        bool allDrawn = true;
        for (int frame = 0; frame < frames; ++frame)
        {
            const float value = 0.5F + static_cast<float>(frame);
            if (c.global)
                PropertySheet::GetGlobal()->SetFloat(units, value);
            else
                material.SetFloat(factor, value);
            m_Device->m_LastRaster = nullptr;
            material.SetPass(c.pass, 0);
            const DeviceRasterState* raster = m_Device->m_LastRaster;
            const float drawn = raster == nullptr ? -1.0F
                                : c.global     ? raster->sourceState.depthBias
                                               : raster->sourceState.slopeScaledDepthBias;
            allDrawn = allDrawn && drawn == (c.global ? static_cast<float>(frame) : value);
        }
        EXPECT_TRUE(allDrawn) << c.what;
        EXPECT_LE(BoundPass(shader, c.pass).state.GetCache().size(), bound) << c.what;
        // The entry made from the text's own values stays first.
        EXPECT_EQ(BoundPass(shader, c.pass).state.GetCache().front().key, 0) << c.what;
    }

    std::vector<Material*> crowd;
    for (size_t i = 0; i < bound * 2; ++i)
    {
        Material& each = MakeMaterial(shader);
        each.SetFloat(factor, static_cast<float>(i) + 0.25F);
        crowd.push_back(&each);
    }
    EXPECT_LE(BoundPass(shader, 0).state.GetCache().size(), bound);
    for (int round = 0; round < 2; ++round)
    {
        size_t wrong = 0;
        for (size_t i = 0; i < crowd.size(); ++i)
        {
            m_Device->m_LastRaster = nullptr;
            crowd[i]->SetPass(0, 0);
            const DeviceRasterState* raster = m_Device->m_LastRaster;
            if (raster == nullptr || raster->sourceState.slopeScaledDepthBias != static_cast<float>(i) + 0.25F)
                ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "round " << round;
    }
    EXPECT_LE(BoundPass(shader, 0).state.GetCache().size(), bound);
}

// A new keyword combination each frame: every draw takes the variant the
// scoring picks, and the variant cache keeps a bounded number of masks.
TEST_F(MaterialCacheBoundTest, KeywordsChangedEveryFrameKeepABoundedVariantCache)
{
    Shader& shader = MakeShader(BoundVariantShaderText().c_str());
    ASSERT_NE(shader.GetParsedShader(), nullptr);
    Teolin::Program* program = BoundPass(shader, 0).state.GetProgram(1);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->GetSubProgramCount(), static_cast<size_t>(kBoundKeywordCount + 1));
    Material& material = MakeMaterial(shader);
    const int frames = 1 << kBoundKeywordCount;
    ASSERT_GT(frames, static_cast<int>(Teolin::Program::kMaxCachedVariants));
    bool allDrawn = true;
    for (int frame = 0; frame < frames; ++frame)
    {
        std::vector<std::string> keywords;
        int lowest = -1;
        for (int bit = 0; bit < kBoundKeywordCount; ++bit)
        {
            if ((frame & (1 << bit)) != 0)
            {
                keywords.push_back(BoundKeywordName(bit));
                lowest = lowest == -1 ? bit : lowest;
            }
        }
        material.SetShaderKeywords(keywords);
        m_Device->m_SetPrograms.clear();
        material.SetPass(0, 0);
        // Equal scores keep the first variant: the lowest keyword's.
        const std::string wanted = lowest == -1 ? "!!GLES boundplain" : "!!GLES bound" + std::to_string(lowest);
        allDrawn = allDrawn && m_Device->m_SetPrograms.size() == 1 && m_Device->m_SetPrograms[0].size() > 1 &&
                   m_Device->m_SetPrograms[0][1] == wanted;
    }
    EXPECT_TRUE(allDrawn);
    EXPECT_LE(program->GetCachedVariantCount(), static_cast<size_t>(Teolin::Program::kMaxCachedVariants));
    EXPECT_GT(program->GetCachedVariantCount(), 0u);
}

// Asking a material for tag names no shader has answers the default and
// registers nothing; known names answer as before, letter case ignored.
TEST_F(MaterialCacheBoundTest, AskingForUnknownTagsRegistersNoNames)
{
    Material& material = MakeMaterial(MakeShader(kBoundOffsetShaderText));
    const int32_t before = GetShaderTagID("BoundTagBefore");
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(material.GetTag("BoundGenerated" + std::to_string(i), 0, "none"), "none") << i;
    EXPECT_EQ(GetShaderTagID("BoundTagAfter"), before + 1);
    EXPECT_EQ(FindShaderTagID("BoundGenerated7"), -1);

    const struct
    {
        const char* tag;
        int flags;
        const char* expected;
    } cases[] = {
        {"RenderType", 0, "Opaque"}, {"rendertype", 1, "Opaque"}, {"RENDERTYPE", 0, "Opaque"},
        {"Queue", 0, "none"},        {"", 0, "none"},             {"BoundTagBefore", 0, "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(material.GetTag(c.tag, c.flags, "none"), c.expected) << c.tag;
}
} // namespace
