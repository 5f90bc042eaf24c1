// The stencil rules of the deferred lighting prepass: the layer table, the
// base pass's values, each light's passes and stencil states, the volume
// kinds and meshes.
#include <gtest/gtest.h>
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/PrePassLighting.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"

namespace
{
class PrePassLightingTest : public LightingSceneTest
{
};

TEST_F(PrePassLightingTest, FiveExcludedLayersGiveTheFourLowestStencilBits3To0)
{
    // Two lights excluding layers 2, 5, 7 and 9, 12; a light with mask 0 counts for nothing.
    Light& first = MakeLight("A", kLightPoint);
    first.SetCullingMask(~((1U << 2) | (1U << 5) | (1U << 7)));
    Light& second = MakeLight("B", kLightPoint);
    second.SetCullingMask(~((1U << 9) | (1U << 12)));
    Light& none = MakeLight("C", kLightPoint);
    none.SetCullingMask(0);
    const uint32_t excluded = LightExcludedLayers(GetLightRegistry());
    EXPECT_EQ(excluded, (1U << 2) | (1U << 5) | (1U << 7) | (1U << 9) | (1U << 12));

    int32_t table[kLayerStencilTableSize];
    BuildLayerStencilTable(table, excluded);
    EXPECT_EQ(static_cast<uint32_t>(table[0]), excluded);
    EXPECT_EQ(table[1 + 2], 3);
    EXPECT_EQ(table[1 + 5], 2);
    EXPECT_EQ(table[1 + 7], 1);
    EXPECT_EQ(table[1 + 9], 0);
    EXPECT_EQ(table[1 + 12], -1) << "the fifth layer gets no bit and is lit by every light";
    EXPECT_EQ(table[1 + 0], -1);
    EXPECT_EQ(table[33], 4);

    // The first light excludes layers 2, 5 and 7: bits 3, 2 and 1.
    EXPECT_EQ(LightExcludedStencilBits(first.GetCullingMask(), table), 0xEU);
    EXPECT_EQ(LightExcludedStencilBits(~0U, table), 0U);
    EXPECT_EQ(LightExcludedStencilBits(second.GetCullingMask(), table), 0x1U) << "layer 12 has no bit";
}

TEST_F(PrePassLightingTest, BaseStencilValuesByKindOfObject)
{
    int32_t table[kLayerStencilTableSize];
    BuildLayerStencilTable(table, 1U << 4);
    struct Case
    {
        bool lightmapped, probeLit, beyond;
        int layer;
        int value;
    };
    const Case cases[] = {
        {true, false, false, 0, 0x80}, {false, true, false, 0, 0x80}, {false, false, false, 0, 0xC0},
        {false, false, true, 0, 0xE0}, {true, false, true, 0, 0xA0},  {false, false, false, 4, 0xC8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrePassStencilValue(c.lightmapped, c.probeLit, c.beyond, table, c.layer), c.value)
            << c.lightmapped << c.probeLit << c.beyond << " layer " << c.layer;
    const GfxStencilState base = PrePassBaseStencil();
    EXPECT_EQ(base.writeMask, 0xEF) << "the base pass never writes the volume mark";
    EXPECT_EQ(base.stencilPassOpFront, kStencilOpReplace);
    EXPECT_EQ(base.stencilFuncBack, kFuncAlways);
}

TEST_F(PrePassLightingTest, LightPassesReadTheMarksOfTheObjectsTheyLight)
{
    PrePassLightPass passes[2];
    // g = 2: first the unlightmapped pixels, then the lightmapped or probe-lit ones within the shadow range.
    ASSERT_EQ(PrePassLightPasses(2, kSingleLightmapsMode, 0, false, passes), 2);
    EXPECT_EQ(passes[0].reference, 0xC0);
    EXPECT_EQ(passes[0].readMask, 0xC0);
    EXPECT_EQ(passes[1].reference, 0x80);
    EXPECT_EQ(passes[1].readMask, 0xE0);
    // g = 0: every covered pixel but those of excluded layers.
    ASSERT_EQ(PrePassLightPasses(0, kSingleLightmapsMode, 0x6, false, passes), 1);
    EXPECT_EQ(passes[0].reference, 0x80);
    EXPECT_EQ(passes[0].readMask, 0x86);
    EXPECT_EQ(passes[0].writeMask, 0xFF);
    // g = 1 draws once outside the dual mode, twice in it.
    EXPECT_EQ(PrePassLightPasses(1, kSingleLightmapsMode, 0, false, passes), 1);
    EXPECT_EQ(passes[0].reference, 0xC0);
    EXPECT_EQ(PrePassLightPasses(1, kDualLightmapsMode, 0, false, passes), 2);
    // After a mark step the pass also reads and clears the mark.
    ASSERT_EQ(PrePassLightPasses(0, kSingleLightmapsMode, 0, true, passes), 1);
    EXPECT_EQ(passes[0].reference, 0x90);
    EXPECT_EQ(passes[0].readMask, 0x90);
    EXPECT_EQ(passes[0].writeMask, 0x10);
    const GfxStencilState cleared = PrePassLightStencil(passes[0]);
    EXPECT_EQ(cleared.stencilFuncFront, kFuncEqual);
    EXPECT_EQ(cleared.stencilPassOpFront, kStencilOpZero);
    EXPECT_EQ(PrePassLightStencil(PrePassLightPass()).stencilPassOpBack, kStencilOpKeep);

    const GfxStencilState mark = PrePassMarkStencil(0);
    EXPECT_EQ(mark.writeMask, 0x10);
    EXPECT_EQ(mark.stencilFuncFront, kFuncAlways);
    EXPECT_EQ(mark.stencilZFailOpBack, kStencilOpInvert);
    EXPECT_EQ(PrePassMarkStencil(0x3).stencilFuncFront, kFuncNotEqual);
}

TEST_F(PrePassLightingTest, LightVolumesAndTheirLightmappedPassValue)
{
    Light& area = MakeLight("Area", 3);
    EXPECT_EQ(LightmappedPassesValue(area), 2);
    Light& point = MakeLight("Point", kLightPoint);
    EXPECT_EQ(LightmappedPassesValue(point), 0) << "not baked";

    CulledLight culled;
    culled.type = kLightDirectional;
    EXPECT_TRUE(PrePassDrawsAsQuad(culled)) << "a directional light is always a quad";
    EXPECT_FALSE(PrePassUsesMarkStep(culled, 0)) << "and never marks";
    culled.type = kLightPoint;
    EXPECT_FALSE(PrePassDrawsAsQuad(culled));
    EXPECT_TRUE(PrePassUsesMarkStep(culled, 0));
    EXPECT_FALSE(PrePassUsesMarkStep(culled, 2));
    culled.intersectsNear = true;
    EXPECT_FALSE(PrePassUsesMarkStep(culled, 0));
    EXPECT_FALSE(PrePassDrawsAsQuad(culled));
    culled.intersectsFar = true;
    EXPECT_TRUE(PrePassDrawsAsQuad(culled)) << "a volume cutting both planes";

    EXPECT_STREQ(PrePassPointLightMeshName(0.2F), "icosahedron.fbx");
    EXPECT_STREQ(PrePassPointLightMeshName(0.3F), "icosphere.fbx");
}
} // namespace
