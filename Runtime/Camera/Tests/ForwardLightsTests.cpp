// Per-object light selection on the forward path: main, pixel, vertex and
// spherical-harmonic lights with their fades, and the constants the base and
// additive passes receive.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <utility>
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"

namespace
{
// The tests fill a list of culled lights, build a light block for one object from it and compare
// the chosen lights, fades and spherical-harmonic values. AddCulled extends the light list and its
// indices together, and Build appends a block to the shared buffer and returns a reference into
// it. Since a later build may move the buffer's contents, the tests finish reading one block
// before they build the next, or build first and take references afterwards. Other tests pass
// blocks or lights on to the apply functions and read the constants back from the recording device
// by name.
class ForwardLightsTest : public LightingSceneTest
{
protected:
    void SetUp() override
    {
        LightingSceneTest::SetUp();
        MeshRenderer& renderer = MakeRenderer("Object", Vector3f(0, 0, 0));
        // Refreshed first, because the node takes a copy of the transform info and would otherwise
        // keep old bounds.
        renderer.RefreshTransformAndBounds();
        m_Node.renderer = &renderer;
        m_Node.transform = renderer.GetTransformInfo();
    }
    void TearDown() override
    {
        // The apply functions switch light keywords on in the global mask, which would outlive the
        // test.
        GlobalShaderKeywordMask = 0;
        LightingSceneTest::TearDown();
    }
    // A culled on-screen light as the camera's cull leaves it.
    void AddCulled(Light& light, bool offScreen = false)
    {
        CulledLight culled;
        culled.light = &light;
        culled.onScreen = !offScreen;
        culled.offScreen = offScreen;
        culled.type = light.GetType();
        culled.renderMode = light.GetRenderMode();
        culled.cullingMask = light.GetCullingMask();
        culled.lightmapMode = light.GetEffectiveLightmapMode();
        culled.fade = 1.0F;
        m_Lights.lights.push_back(culled);
        // The size before the push is the new light's position: 0 for the first, 1 for the second.
        // This is right only while both lists are cleared together.
        m_Indices.push_back(static_cast<uint32_t>(m_Indices.size()));
    }
    const ForwardLightBlock& Build(const ForwardLightRequest& request)
    {
        // The build returns an offset, not a pointer, so a block can still be found after the
        // buffer has grown.
        const size_t offset = BuildForwardLightBlock(m_Buffer, m_Indices.data(), static_cast<int>(m_Indices.size()), m_Lights,
                                                     m_Node, request);
        return ForwardLightBlockAt(m_Buffer, offset);
    }
    // Point lights at distance 1 along x, brightest first.
    std::vector<Light*> FivePointLights(int count = 5)
    {
        std::vector<Light*> lights;
        for (int i = 0; i < count; ++i)
        {
            Light& light = MakeLight("Point", kLightPoint, Vector3f(1, 0, 0));
            // For a count of 5 the intensities are 5, 4, 3, 2, 1. No two are equal, so the ranking
            // has a single correct order.
            light.SetIntensity(static_cast<float>(count - i));
            AddCulled(light);
            lights.push_back(&light);
        }
        return lights;
    }
    // Looks the constant up by its shader name and returns the value last stored on the device; an
    // unknown name fails the test.
    Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
        return m_LightDevice.GetBuiltinParamValues().GetVector(index);
    }

    VisibleNode m_Node;
    CulledLightList m_Lights;
    std::vector<uint32_t> m_Indices;
    ForwardLightBuffer m_Buffer;
};

// Reduces the culled entries to their lights, so that identity and order are checked in one
// comparison.
std::vector<const Light*> LightsOf(const CulledLight* const* lights, int count)
{
    std::vector<const Light*> out;
    for (int i = 0; i < count; ++i)
        out.push_back(lights[i]->light);
    return out;
}

TEST_F(ForwardLightsTest, OnePixelLightAndFourVertexLights)
{
    // Five lights just fit into one pixel light and four vertex lights. None is left over, so both
    // fades stay at 1 and no light goes into the spherical harmonics.
    const std::vector<Light*> lights = FivePointLights();
    ForwardLightRequest request;
    request.maxPixelLights = 1;
    const ForwardLightBlock& block = Build(request);
    EXPECT_EQ(block.mainLight, nullptr);
    ASSERT_EQ(block.pixelLightCount, 1);
    ASSERT_EQ(block.vertexLightCount, 4);
    EXPECT_EQ(block.GetPixelLights()[0]->light, lights[0]);
    EXPECT_EQ(LightsOf(block.GetVertexLights(), 4),
              (std::vector<const Light*>{lights[1], lights[2], lights[3], lights[4]}));
    EXPECT_EQ(block.pixelFade, 1.0F);
    EXPECT_EQ(block.vertexFade, 1.0F);
    // Starts at 3 because the first three values are the constant term of red, green and blue,
    // where ambient light is added.
    for (int k = 3; k < 27; ++k)
        EXPECT_EQ(block.sh[k], 0.0F);
}

TEST_F(ForwardLightsTest, ASixthLightGoesIntoSHAndFadesTheLastVertexLight)
{
    // One light more than one pixel and four vertex places can hold. The last vertex light is
    // faded by its lead over the first light left out, measured against the lead of the light
    // before it: (2 - 1) / (3 - 1) = 0.5. As the two come closer in importance the fade nears 0,
    // so the light does not pop when they change places.
    FivePointLights(6);
    ForwardLightRequest request;
    request.maxPixelLights = 1;
    const ForwardLightBlock& block = Build(request);
    EXPECT_EQ(block.pixelLightCount, 1);
    EXPECT_EQ(block.vertexLightCount, 4);
    EXPECT_NE(block.sh[0], 0.0F);
    // Importances 6, 5, 4, 3, 2, 1 (times one attenuation): positions 3, 4, 5.
    EXPECT_NEAR(block.vertexFade, (2.0F - 1.0F) / (3.0F - 1.0F), 1e-3F);
}

TEST_F(ForwardLightsTest, TheLastAutomaticPixelLightAlsoLeadsTheVertexLights)
{
    const std::vector<Light*> lights = FivePointLights();
    ForwardLightRequest request;
    request.maxPixelLights = 2;
    const ForwardLightBlock& block = Build(request);
    ASSERT_EQ(block.pixelLightCount, 2);
    // The second light takes a place in both lists, so five lights fill two pixel and four vertex
    // places. The pixel fade follows from the third light: (4 - 3) / (5 - 3) = 0.5.
    ASSERT_EQ(block.vertexLightCount, 4);
    EXPECT_EQ(LightsOf(block.GetPixelLights(), 2), (std::vector<const Light*>{lights[0], lights[1]}));
    EXPECT_EQ(LightsOf(block.GetVertexLights(), 4),
              (std::vector<const Light*>{lights[1], lights[2], lights[3], lights[4]}));
    // Positions 0, 1, 2 hold 5, 4, 3 times the same attenuation.
    EXPECT_NEAR(block.pixelFade, 0.5F, 1e-3F);
    // With the shared light counted, four vertex places take all that remain, so no light is
    // pushed out and nothing fades.
    EXPECT_EQ(block.vertexFade, 1.0F);
}

TEST_F(ForwardLightsTest, ImportantLightsArePixelLightsEvenWithoutPixelLights)
{
    Light& important = MakeLight("Important", kLightPoint, Vector3f(1, 0, 0));
    important.SetRenderMode(kLightRenderImportant);
    // Kept dim on purpose, so that brightness cannot be what makes it a pixel light.
    important.SetIntensity(0.1F);
    Light& plain = MakeLight("Plain", kLightPoint, Vector3f(1, 0, 0));
    AddCulled(important);
    AddCulled(plain);
    ForwardLightRequest request;
    request.maxPixelLights = 0;
    const ForwardLightBlock& block = Build(request);
    ASSERT_EQ(block.pixelLightCount, 1);
    EXPECT_EQ(block.GetPixelLights()[0]->light, &important);
    ASSERT_EQ(block.vertexLightCount, 1);
    EXPECT_EQ(block.GetVertexLights()[0]->light, &plain);
    // A shader without additive passes takes none.
    request.noPixelLights = true;
    const ForwardLightBlock& noAdd = Build(request);
    EXPECT_EQ(noAdd.pixelLightCount, 0);
    // The important light is not lost: it moves to the vertex lights next to the plain one.
    EXPECT_EQ(noAdd.vertexLightCount, 2);
}

TEST_F(ForwardLightsTest, DirectionalLightsAreMainOrGoIntoSH)
{
    Light& sun = MakeLight("Sun", kLightDirectional);
    Light& fill = MakeLight("Fill", kLightDirectional);
    fill.SetIntensity(0.5F);
    AddCulled(sun);
    AddCulled(fill);
    // The sun was added first and is expected as the main light. A pixel light limit of 0 does not
    // affect the main light.
    m_Lights.hasMainLight = true;
    ForwardLightRequest request;
    request.maxPixelLights = 0;
    const ForwardLightBlock& block = Build(request);
    ASSERT_NE(block.mainLight, nullptr);
    EXPECT_EQ(block.mainLight->light, &sun);
    EXPECT_EQ(block.pixelLightCount, 0);
    EXPECT_EQ(block.vertexLightCount, 0) << "a directional light is never a vertex light";
    EXPECT_NE(block.sh[0], 0.0F);
    // The fill light shines from local (0, 0, -1): coefficient 2 is 0.48860252 z.
    EXPECT_LT(block.sh[3 * 2], 0.0F);
}

TEST_F(ForwardLightsTest, LightmappedObjectsGetAmbientAndProbesOnly)
{
    FivePointLights();
    Light& sun = MakeLight("Sun", kLightDirectional);
    // Together with a pixel light limit of 0, this leaves no light a claim to a pixel place, so
    // whatever the block holds comes from ambient light.
    sun.SetRenderMode(kLightRenderNotImportant);
    AddCulled(sun);
    ForwardLightRequest request;
    request.maxPixelLights = 0;
    request.isLightmapped = true;
    request.ambient[0] = 0.25F;
    request.ambient[1] = 0.5F;
    request.ambient[2] = 1.0F;
    const ForwardLightBlock& block = Build(request);
    EXPECT_EQ(block.vertexLightCount, 0);
    EXPECT_EQ(block.pixelLightCount, 0);
    // Ambient is stored divided by 0.2820948, the factor that ApplySHConstants applies to the
    // constant term. Red 0.25 becomes 0.8862, and 0.8862 * 0.2820948 gives 0.25 again.
    EXPECT_NEAR(block.sh[0], 0.25F * 3.5449078F, 1e-6F);
    EXPECT_NEAR(block.sh[1], 0.5F * 3.5449078F, 1e-6F);
    EXPECT_NEAR(block.sh[2], 3.5449078F, 1e-6F);
    for (int k = 3; k < 27; ++k)
        EXPECT_EQ(block.sh[k], 0.0F) << k;
}

TEST_F(ForwardLightsTest, ProbesAddToTheSHOfObjectsThatUseThem)
{
    // One cell around the object: probes at the origin and the three unit
    // axes moved by -0.25, so that the object's centre weighs 0.25 each.
    const Vector3f positions[4] = {{0.75F, -0.25F, -0.25F}, {-0.25F, 0.75F, -0.25F}, {-0.25F, -0.25F, 0.75F},
                                   {-0.25F, -0.25F, -0.25F}};
    LightProbeCoefficients coefficients[4];
    // Index 4 is the green value of coefficient 1. The probes hold 1, 2, 3 and 4 there, and the
    // ambient colour does not touch it.
    for (int i = 0; i < 4; ++i)
        coefficients[i].sh[4] = static_cast<float>(i + 1);
    LightProbeTetrahedron cell;
    for (int i = 0; i < 4; ++i)
        cell.indices[i] = i;
    // A unit matrix turns the offset from the last probe straight into weights. The object's
    // centre at the origin lies (0.25, 0.25, 0.25) from that probe, which gives the first three
    // weights; the fourth is 1 - 0.75 = 0.25.
    for (int i = 0; i < 3; ++i)
        cell.matrix.Get(i, i) = 1.0F;
    LightProbes& probes = Make<LightProbes>();
    probes.SetData(positions, coefficients, 4, &cell, 1, nullptr);
    m_LightmapSettings->SetLightProbes(&probes);
    ForwardLightRequest request;
    request.ambient[0] = 1.0F;
    // The probes are already set at this point, so only the renderer's own switch keeps them out.
    EXPECT_EQ(Build(request).sh[4], 0.0F) << "the renderer does not use probes";
    static_cast<Renderer*>(m_Node.renderer)->SetUseLightProbes(true);
    const ForwardLightBlock& block = Build(request);
    // Equal weights give 0.25 * 10 = 2.5.
    EXPECT_NEAR(block.sh[4], 0.25F * (1 + 2 + 3 + 4), 1e-5F);
    EXPECT_NEAR(block.sh[0], 3.5449078F, 1e-5F) << "ambient stays";
    // The renderer keeps the index of the cell it was found in; 0 is the only cell.
    EXPECT_EQ(static_cast<Renderer*>(m_Node.renderer)->GetLastLightProbeTetIndex(), 0);
}

TEST_F(ForwardLightsTest, OffScreenLightsAreLeftOutExceptForVertexLitObjects)
{
    Light& on = MakeLight("On", kLightPoint, Vector3f(1, 0, 0));
    Light& off = MakeLight("Off", kLightPoint, Vector3f(1, 0, 0));
    AddCulled(on);
    AddCulled(off, true);
    ForwardLightRequest request;
    // Four pixel places leave room for both lights, so the missing one was dropped for being off
    // screen and not for lack of space.
    request.maxPixelLights = 4;
    const ForwardLightBlock& block = Build(request);
    EXPECT_EQ(block.pixelLightCount, 1);
    EXPECT_EQ(block.vertexLightCount, 0);
    // With vertex lighting only, no light goes to the pixel list and the off-screen light counts
    // as well.
    request.vertexLitOnly = true;
    const ForwardLightBlock& vertexLit = Build(request);
    EXPECT_EQ(vertexLit.pixelLightCount, 0);
    EXPECT_EQ(vertexLit.vertexLightCount, 2);
    // Covers all 27 values, so even the constant terms stay 0 for a vertex-lit object.
    for (int k = 0; k < 27; ++k)
        EXPECT_EQ(vertexLit.sh[k], 0.0F);
}

TEST_F(ForwardLightsTest, LargeObjectsReceiveLightsScaledByTheirSize)
{
    // Half-diagonal 2 against range 1, the light at the centre: a quarter of
    // the intensity, then the attenuation at the object's size.
    Light& light = MakeLight("Point", kLightPoint, Vector3f(0, 0, 0));
    light.SetRange(1.0F);
    // A box with half sides e has the half-diagonal sqrt(3 * e * e) = sqrt(3 * 4 / 3) = 2.
    const float e = 2.0F / std::sqrt(3.0F);
    m_Node.transform.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(e, e, e));
    m_Node.transform.invScale = 1.0F;
    float sh[27] = {};
    AddLightToSH(m_Node, light, sh, 1.0F);
    // The factor 0.25 is (range / size) squared, (1 / 2)^2. The attenuation 1 / (1 + 25 * d^2 /
    // range^2) is taken at d = 2, which gives 1 / 101, so the intensity is about 0.002475.
    const float intensity = 0.25F / (1.0F + 25.0F * 4.0F);
    EXPECT_NEAR(sh[0], 2.0F * intensity * 2.956793F * 0.2820948F, 1e-7F);
    EXPECT_EQ(sh[3], 0.0F) << "no direction from the centre";
    // Twice the scale halves the inverse scale: the same world size.
    m_Node.transform.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(e / 2, e / 2, e / 2));
    // The half-diagonal is now 1 in local space, and 1 / 0.5 is again 2 in the world, so the
    // result must match the first one.
    m_Node.transform.invScale = 0.5F;
    float scaled[27] = {};
    AddLightToSH(m_Node, light, scaled, 1.0F);
    EXPECT_NEAR(scaled[0], sh[0], 1e-7F);
}

// A light whose importance is not a number has no place in the ranking (a
// sort by it is not a strict weak order): it is left out, and the object is lit
// exactly as without it, by the same lights in the same order, with finite
// constants. Enough lights that the sort partitions rather than insertion-sorts.
TEST_F(ForwardLightsTest, LightsWithNaNImportanceAreLeftOutOfTheRanking)
{
    const float inf = INFINITY;
    struct Case
    {
        const char* name;
        int type;
        int renderMode;
        float intensity;
        ColorRGBA color;
    };
    // Each row reaches NaN by a different way: infinity times a black colour's 0 is NaN, and so is
    // infinity plus minus infinity. The important and the directional rows take the bad light
    // through other branches than an automatic point light.
    const Case cases[] = {
        {"point, infinite intensity, black", kLightPoint, kLightRenderAuto, inf, ColorRGBA(0, 0, 0, 1)},
        {"point, important, infinite intensity, black", kLightPoint, kLightRenderImportant, inf, ColorRGBA(0, 0, 0, 1)},
        {"point, colour infinite both ways", kLightPoint, kLightRenderAuto, 1.0F, ColorRGBA(inf, -inf, 0, 1)},
        {"directional, infinite intensity, black", kLightDirectional, kLightRenderAuto, inf, ColorRGBA(0, 0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        // Both lists are emptied together, since AddCulled derives each index from the size of the
        // index list.
        m_Lights.Clear();
        m_Indices.clear();
        // Distinct importances, so the order of the ordinary lights is defined.
        std::vector<Light*> ordinary = FivePointLights(40);
        Light& bad = MakeLight("Bad", c.type, Vector3f(1, 0, 0));
        bad.SetRenderMode(c.renderMode);
        bad.SetIntensity(c.intensity);
        bad.SetColor(c.color);
        AddCulled(bad);
        // Among the ordinary lights, not at an end.
        std::swap(m_Lights.lights[20], m_Lights.lights.back());
        // The indices still count 0 to 40, but after the swap position 20 holds the bad light and
        // position 40 the ordinary one it replaced. Dropping index 20 therefore removes just the
        // bad light.
        std::vector<uint32_t> withoutBad = m_Indices;
        withoutBad.erase(withoutBad.begin() + 20);

        for (bool vertexLitOnly : {false, true})
        {
            ForwardLightRequest request;
            request.maxPixelLights = 2;
            request.vertexLitOnly = vertexLitOnly;
            request.ambient[0] = 0.25F;
            m_Buffer.clear();
            auto build = [&](const std::vector<uint32_t>& indices) {
                return BuildForwardLightBlock(m_Buffer, indices.data(), static_cast<int>(indices.size()), m_Lights, m_Node,
                                              request);
            };
            // Both blocks are built before a reference is taken to either, because the second
            // build can move the first block.
            const size_t withOffset = build(m_Indices);
            const size_t withoutOffset = build(withoutBad);
            const ForwardLightBlock& with = ForwardLightBlockAt(m_Buffer, withOffset);
            const ForwardLightBlock& without = ForwardLightBlockAt(m_Buffer, withoutOffset);
            EXPECT_TRUE(with.SameLighting(without)) << c.name << ", vertex lit " << vertexLitOnly;
            EXPECT_EQ(with.mainLight, nullptr) << c.name;
            const int total = with.pixelLightCount + with.vertexLightCount;
            // On the forward path two pixel and four vertex places make 6, with one light counted
            // twice. Vertex-lit objects take as many as the device allows, up to 8.
            EXPECT_EQ(total, vertexLitOnly ? std::min(GetGraphicsCaps().maxLights, 8) : 6) << c.name;
            // The brightest ordinary lights, brightest first.
            for (int i = 0; i < total; ++i)
            {
                // With two pixel lights, entries 0 and 1 have ranks 0 and 1. Entry 2 is the first
                // vertex light and repeats rank 1, and so on up to entry 5 with rank 4. A
                // vertex-lit list has no repeated light, so there entry and rank agree.
                const int rank = i < with.pixelLightCount || vertexLitOnly ? i : i - 1;
                EXPECT_EQ(with.GetLights()[i]->light, ordinary[static_cast<size_t>(rank)]) << c.name << ", entry " << i;
            }
            for (int k = 0; k < 27; ++k)
                EXPECT_TRUE(std::isfinite(with.sh[k])) << c.name << ", sh " << k;
            if (!vertexLitOnly)
            {
                // A NaN that slipped into the block would reach the shader through these
                // constants, so the stored values are checked as well.
                ApplyBaseLights(with);
                for (const char* name : {"orvel_LightColor0", "orvel_LightColor1", "orvel_LightColor2",
                                         "orvel_LightColor3", "orvel_SHAr", "orvel_SHAg", "orvel_SHAb"})
                {
                    const Vector4f v = Builtin(name);
                    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w))
                        << c.name << ", " << name;
                }
            }
        }
    }
}

TEST_F(ForwardLightsTest, BaseConstantsWithAndWithoutAMainLight)
{
    int lightColorIndex = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_LightColor0", &lightColorIndex));
    // Preset to white, so that the zero found below must have been written by ApplyBaseLights when
    // there is no main light.
    m_LightDevice.GetBuiltinParamValues().GetVector(lightColorIndex) = Vector4f(1, 1, 1, 1);
    const std::vector<Light*> lights = FivePointLights(2);
    ForwardLightRequest request;
    request.maxPixelLights = 0;
    const ForwardLightBlock& block = Build(request);
    ApplyBaseLights(block);
    EXPECT_EQ(Builtin("_LightColor0"), Vector4f(0, 0, 0, 0));
    const ShaderKeywordMask vertexLightsOn = ShaderKeywordBit(GetShaderKeywordIndex("VERTEXLIGHT_ON"));
    EXPECT_NE(GlobalShaderKeywordMask & vertexLightsOn, 0u);
    // One vector holds the x positions of four vertex lights. Two lights stand at x = 1 and the
    // unused places are 0.
    EXPECT_EQ(Builtin("orvel_4LightPosX0"), Vector4f(1, 1, 0, 0));
    // Unused places hold an attenuation of 1 and not 0; their black colour is what keeps them from
    // adding light.
    EXPECT_EQ(Builtin("orvel_4LightAtten0"), Vector4f(0.25F, 0.25F, 1.0F, 1.0F));
    EXPECT_EQ(Builtin("orvel_LightColor0"), Vector4f(4, 4, 4, 4)) << "2 x intensity 2";
    EXPECT_EQ(Builtin("orvel_LightColor2"), Vector4f(0, 0, 0, 0));

    m_Lights.Clear();
    m_Indices.clear();
    Light& sun = MakeLight("Sun", kLightDirectional);
    sun.SetColor(ColorRGBA(1.0F, 0.5F, 0.25F, 1.0F));
    AddCulled(sun);
    m_Lights.hasMainLight = true;
    const ForwardLightBlock& lit = Build(request);
    ApplyBaseLights(lit);
    // The first half of the test left this keyword on, so applying a block without vertex lights
    // has to switch it off.
    EXPECT_EQ(GlobalShaderKeywordMask & vertexLightsOn, 0u);
    EXPECT_EQ(Builtin("_LightColor0"), Vector4f(1.0F, 0.5F, 0.25F, 1.0F));
    // For a directional light this is the direction towards the light, marked by w = 0. An
    // unrotated light shines along +z, so the vector points to -z.
    EXPECT_EQ(Builtin("_WorldSpaceLightPos0"), Vector4f(0, 0, -1, 0));
    EXPECT_NE(GlobalShaderKeywordMask & ShaderKeywordBit(kLightKeywordDirectional), 0u);
}

TEST_F(ForwardLightsTest, AdditiveConstantsOfAPointLight)
{
    Light& point = MakeLight("Point", kLightPoint, Vector3f(1, 2, 3));
    point.SetColor(ColorRGBA(0.5F, 0.5F, 0.5F, 1.0F));
    ApplyAdditiveLight(point, 0.5F);
    // A point light stores its position, marked by w = 1.
    EXPECT_EQ(Builtin("_WorldSpaceLightPos0"), Vector4f(1, 2, 3, 1));
    // The fade scales all four channels: 0.5 * 0.5 = 0.25 for the colour and 1 * 0.5 = 0.5 for
    // alpha.
    EXPECT_EQ(Builtin("_LightColor0"), Vector4f(0.25F, 0.25F, 0.25F, 0.5F));
    EXPECT_NE(GlobalShaderKeywordMask & ShaderKeywordBit(kLightKeywordPoint), 0u);
    EXPECT_EQ(GlobalShaderKeywordMask & ShaderKeywordBit(kLightKeywordDirectional), 0u);
}

TEST_F(ForwardLightsTest, SHConstantsFromCoefficients)
{
    float sh[27] = {};
    // Coefficient k holds k + 1, so each expected value below shows which coefficient it was taken
    // from: a factor 4 stands for coefficient 3.
    for (int k = 0; k < 9; ++k)
        sh[3 * k] = static_cast<float>(k + 1); // red only
    ApplySHConstants(sh);
    const float c0 = 0.2820948F, c1 = 0.325735F, c2 = 0.273137F, c3 = 0.0788479F;
    const Vector4f a = Builtin("orvel_SHAr");
    // The linear coefficients are stored in the order y, z, x, so x reads coefficient 3, y
    // coefficient 1 and z coefficient 2, with the signs of x and y turned.
    EXPECT_NEAR(a.x, -c1 * 4, 1e-5F);
    EXPECT_NEAR(a.y, -c1 * 2, 1e-5F);
    EXPECT_NEAR(a.z, c1 * 3, 1e-5F);
    // Coefficient 6 belongs to 3z^2 - 1. Its -1 part joins the constant here, 0.2820948 -
    // 0.0788479 * 7 = -0.26984, and its 3z^2 part goes into b.z below.
    EXPECT_NEAR(a.w, c0 * 1 - c3 * 7, 1e-5F);
    const Vector4f b = Builtin("orvel_SHBr");
    EXPECT_NEAR(b.x, c2 * 5, 1e-5F);
    EXPECT_NEAR(b.y, -c2 * 6, 1e-5F);
    EXPECT_NEAR(b.z, 3 * c3 * 7, 1e-5F);
    EXPECT_NEAR(b.w, -c2 * 8, 1e-5F);
    const Vector4f c = Builtin("orvel_SHC");
    EXPECT_NEAR(c.x, c2 / 2 * 9, 1e-5F);
    EXPECT_EQ(c.y, 0.0F);
    EXPECT_EQ(c.w, 1.0F);
    // Only red was set, so a green value other than 0 would mean mixed-up channels.
    EXPECT_EQ(Builtin("orvel_SHAg"), Vector4f(0, 0, 0, 0));
}

TEST_F(ForwardLightsTest, VertexLightsOnTheFixedFunctionDevice)
{
    const std::vector<Light*> lights = FivePointLights(3);
    // Set before the list is built, because the limit already shortens the list: three lights go
    // in and two come out.
    GetGraphicsCaps().maxLights = 2;
    const size_t offset = BuildVertexLitLightList(m_Buffer, m_Indices.data(), 3, m_Lights, m_Node);
    int32_t count = 0;
    std::memcpy(&count, m_Buffer.data() + offset, sizeof(count));
    EXPECT_EQ(count, 2);
    // The list is a 32-bit count followed by the light pointers. These start a whole pointer size
    // after the count, which keeps them aligned.
    const CulledLight* const* listed = reinterpret_cast<const CulledLight* const*>(m_Buffer.data() + offset + sizeof(void*));
    EXPECT_EQ(listed[0]->light, lights[0]);
    ApplyVertexLights(3, listed);
    EXPECT_EQ(m_LightDevice.m_Lights.size(), 2u);
    ASSERT_FALSE(m_LightDevice.m_DisabledFrom.empty());
    // Lights 0 and 1 are in use, so disabling starts at 2 and no light from an earlier draw stays
    // on.
    EXPECT_EQ(m_LightDevice.m_DisabledFrom.back(), 2);
}
} // namespace
