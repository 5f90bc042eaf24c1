/*
 * Turns arrays of shader values into the device's blend, depth, raster and stencil structures and
 * checks how each number is truncated, clamped or masked on the way. An array slot is either a
 * literal or a property id that is looked up in the sheet during conversion. The tests start from
 * default arrays built by the fixture, change a few slots by index and compare the resulting
 * fields, so slot order is a contract shared with the converters. Stencil conversion also takes
 * the raster state, because the cull mode decides which faces the both-sides block reaches.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Shaders/PassStateConversion.h"
#include "Runtime/Shaders/PropertySheet.h"

using namespace Teolin;

namespace
{
// Brings the property globals up before the sheet and takes them down after it, and supplies
// arrays that describe default state, so a test only spells out the slots it is about.
class PassStateConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PropertySheet::InitGlobals();
        m_Sheet = new PropertySheet();
    }
    void TearDown() override
    {
        m_Sheet->Release();
        PropertySheet::ReleaseGlobals();
    }

    static std::vector<ShaderFloatValue> DefaultBlend()
    {
        // Nine slots in converter order. The tests rely on 0 and 1 being the source and
        // destination factors, 4 the blend operation, 6 the write mask, 7 the alpha test and 8
        // alpha-to-mask.
        return {ShaderFloatValue::Literal(1), ShaderFloatValue::Literal(0), ShaderFloatValue::Literal(1),
                ShaderFloatValue::Literal(0), ShaderFloatValue::Literal(0), ShaderFloatValue::Literal(0),
                ShaderFloatValue::Literal(15), ShaderFloatValue::Literal(0), ShaderFloatValue::Literal(0)};
    }
    static std::vector<ShaderFloatValue> DefaultStencil()
    {
        // The read mask is slot 0. Three blocks of four follow the two leading masks, making 14
        // slots: both sides at 2, front at 6, back at 10. Each block is a comparison followed by
        // its operations, pass first and depth fail last.
        std::vector<ShaderFloatValue> part = {ShaderFloatValue::Literal(255), ShaderFloatValue::Literal(255)};
        for (int block = 0; block < 3; ++block)
        {
            part.push_back(ShaderFloatValue::Literal(8));
            for (int op = 0; op < 3; ++op)
                part.push_back(ShaderFloatValue::Literal(0));
        }
        return part;
    }

    PropertySheet* m_Sheet = nullptr;
};
} // namespace

TEST_F(PassStateConversionTest, BlendFactorsTruncateAndClamp)
{
    struct Case
    {
        // The fraction is dropped toward zero and the result held within 0 to 10: 2.9 gives 2,
        // -0.9 gives 0, 12 gives 10. 1e20 does not fit an int, and casting it directly is
        // undefined in C++, so the range has to be limited before the cast.
        float literal;
        int32_t expected;
    } cases[] = {{12.0F, 10}, {-3.0F, 0}, {2.9F, 2}, {-0.9F, 0}, {10.0F, 10}, {1e20F, 10}};
    for (const Case& c : cases)
    {
        std::vector<ShaderFloatValue> blend = DefaultBlend();
        blend[0] = ShaderFloatValue::Literal(c.literal);
        GfxBlendState out;
        ConvertBlendState(blend.data(), m_Sheet, out);
        EXPECT_EQ(out.srcBlend, c.expected) << c.literal;
    }
    std::vector<ShaderFloatValue> blend = DefaultBlend();
    blend[4] = ShaderFloatValue::Literal(25);
    // Clamped and not masked: 16 becomes 15, whereas keeping its low four bits would give 0.
    blend[6] = ShaderFloatValue::Literal(16);
    blend[7] = ShaderFloatValue::Literal(9);
    // Treated as a switch, where any non-zero value counts as on; truncating 0.25 first would turn
    // it off.
    blend[8] = ShaderFloatValue::Literal(0.25F);
    GfxBlendState out;
    ConvertBlendState(blend.data(), m_Sheet, out);
    EXPECT_EQ(out.blendOp, 20);
    EXPECT_EQ(out.renderTargetWriteMask, 15u);
    EXPECT_EQ(out.alphaTest, 8);
    EXPECT_EQ(out.alphaToMask, 1);
}

TEST_F(PassStateConversionTest, PropertyValuesComeFromTheSheetOrZero)
{
    const FastPropertyName srcBlend("_SrcBlend"), missing("_NoSuchBlend"), zwrite("_ZWrite");
    m_Sheet->SetFloat(srcBlend, 5.0F);
    m_Sheet->SetFloat(zwrite, 0.5F);
    std::vector<ShaderFloatValue> blend = DefaultBlend();
    blend[0] = ShaderFloatValue(3.0F, srcBlend.index);
    // The sheet has no such property, so the factor becomes 0 and the stored literal 3 is not used
    // as a fallback.
    blend[1] = ShaderFloatValue(3.0F, missing.index);
    GfxBlendState out;
    ConvertBlendState(blend.data(), m_Sheet, out);
    EXPECT_EQ(out.srcBlend, 5);
    EXPECT_EQ(out.dstBlend, 0);

    ShaderFloatValue depth[kDepthPairCount] = {ShaderFloatValue(0.0F, zwrite.index), ShaderFloatValue::Literal(4)};
    GfxDepthState depthOut;
    // Preset to off, so the 1 expected below can only come from the conversion, which reads the
    // sheet's 0.5 as on.
    depthOut.depthWrite = 0;
    ConvertDepthState(depth, m_Sheet, depthOut);
    EXPECT_EQ(depthOut.depthWrite, 1);
    EXPECT_EQ(depthOut.depthFunc, 4);
}

TEST_F(PassStateConversionTest, RasterKeepsBiasUnclampedAndCullClamped)
{
    // Cull mode 7 is clamped to 2. The depth bias loses its fraction toward zero but keeps its
    // sign, so -2.7 becomes -2, and the slope-scaled bias keeps its fraction.
    ShaderFloatValue raster[kRasterPairCount] = {ShaderFloatValue::Literal(7), ShaderFloatValue::Literal(-2.7F),
                                                 ShaderFloatValue::Literal(1.5F)};
    GfxRasterState out;
    ConvertRasterState(raster, m_Sheet, out);
    EXPECT_EQ(out.cullMode, 2);
    EXPECT_EQ(out.depthBias, -2.0F);
    EXPECT_EQ(out.slopeScaledDepthBias, 1.5F);
}

TEST_F(PassStateConversionTest, StencilMasksKeepTheirLowEightBits)
{
    struct Case
    {
        // Unlike the blend factors, masks wrap: 256 has no bits in the low eight and gives 0,
        // where a clamp would give 255, and 257 gives 1. 15.9 is truncated to 15 first.
        float mask;
        uint8_t expected;
    } cases[] = {{256.0F, 0}, {255.0F, 255}, {257.0F, 1}, {15.9F, 15}};
    for (const Case& c : cases)
    {
        std::vector<ShaderFloatValue> stencil = DefaultStencil();
        stencil[0] = ShaderFloatValue::Literal(c.mask);
        GfxStencilState out;
        ConvertStencilState(stencil.data(), m_Sheet, GfxRasterState(), out);
        EXPECT_EQ(out.readMask, c.expected) << c.mask;
        // A changed mask alone does not turn stencil on; that takes a block with a non-default
        // comparison or operation.
        EXPECT_EQ(out.stencilEnable, 0);
    }
}

TEST_F(PassStateConversionTest, BothSidesBlockAppliesToTheDrawnFaces)
{
    struct Case
    {
        int cull;
        int32_t front;
        int32_t back;
    } cases[] = {
        {kCullOff, 3, 3},
        {kCullFront, 5, 3},  // front block, both block on the back faces
        {kCullBack, 3, 8},   // back block at its default keeps the caller's default
    };
    for (const Case& c : cases)
    {
        std::vector<ShaderFloatValue> stencil = DefaultStencil();
        // Slot 2 is the comparison of the both-sides block and slot 6 that of the front block. The
        // back block stays at its default.
        stencil[2] = ShaderFloatValue::Literal(3);
        stencil[6] = ShaderFloatValue::Literal(5);
        GfxRasterState raster;
        raster.cullMode = c.cull;
        GfxStencilState out;
        ConvertStencilState(stencil.data(), m_Sheet, raster, out);
        EXPECT_EQ(out.stencilEnable, 1) << c.cull;
        EXPECT_EQ(out.stencilFuncFront, c.front) << c.cull;
        EXPECT_EQ(out.stencilFuncBack, c.back) << c.cull;
    }
    // Front and back blocks alone when the both-sides block is at its default.
    std::vector<ShaderFloatValue> stencil = DefaultStencil();
    // Slot 11 is the second slot of the back block, its pass operation; 12 is clamped to 7. One
    // operation is enough to enable stencil, while both comparisons stay at 8.
    stencil[11] = ShaderFloatValue::Literal(12);
    GfxStencilState out;
    ConvertStencilState(stencil.data(), m_Sheet, GfxRasterState(), out);
    EXPECT_EQ(out.stencilEnable, 1);
    EXPECT_EQ(out.stencilFuncFront, 8);
    EXPECT_EQ(out.stencilFuncBack, 8);
    EXPECT_EQ(out.stencilPassOpBack, 7);
}

TEST_F(PassStateConversionTest, OnlyTheLiteralAlwaysKeepKeepKeepGroupIsDefault)
{
    struct Case
    {
        // Same layout as one block of the stencil array. The cases hold property ids and not
        // resolved values, so a group can resolve to the default numbers and still not count as
        // default.
        ShaderFloatValue group[4];
        bool isDefault;
        const char* what;
    } cases[] = {
        {{ShaderFloatValue::Literal(8), ShaderFloatValue::Literal(0), ShaderFloatValue::Literal(0), ShaderFloatValue::Literal(0)},
         true, "always, keep, keep, keep"},
        {{ShaderFloatValue::Literal(3), ShaderFloatValue::Literal(0), ShaderFloatValue::Literal(0), ShaderFloatValue::Literal(0)},
         false, "another comparison"},
        {{ShaderFloatValue::Literal(8), ShaderFloatValue::Literal(0), ShaderFloatValue::Literal(0), ShaderFloatValue::Literal(2)},
         false, "a depth-fail operation"},
        {{ShaderFloatValue(0.0F, FastPropertyName("_Comp").index), ShaderFloatValue::Literal(0), ShaderFloatValue::Literal(0),
          ShaderFloatValue::Literal(0)},
         false, "a comparison property, even one whose value would be 8"},
        {{ShaderFloatValue::Literal(8), ShaderFloatValue(0.0F, FastPropertyName("_Pass").index), ShaderFloatValue::Literal(0),
          ShaderFloatValue::Literal(0)},
         false, "a pass-operation property"},
    };
    // The case array already exists, but it stores just the id, so this value still applies when
    // the converter looks it up. _Pass is never set and therefore reads as 0, the default
    // operation, yet its group must enable stencil too.
    m_Sheet->SetFloat(FastPropertyName("_Comp"), 8.0F);
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsDefaultStencilOps(c.group), c.isDefault) << c.what;
        // The converter reads the same rule: a non-default both-faces group
        // turns stencil on, a default one leaves it off.
        std::vector<ShaderFloatValue> stencil = DefaultStencil();
        // Offset 2 is the both-sides block. The front and back blocks stay default, so the copied
        // group alone decides whether stencil is enabled.
        std::copy(c.group, c.group + 4, stencil.begin() + 2);
        GfxStencilState out;
        ConvertStencilState(stencil.data(), m_Sheet, GfxRasterState(), out);
        EXPECT_EQ(out.stencilEnable, c.isDefault ? 0 : 1) << c.what;
    }
}
