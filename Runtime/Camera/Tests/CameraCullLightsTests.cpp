// What a camera's cull hands the render loops about lights: which lights may
// cast shadows, the list of shadowed lights, the per-object light lists of the
// deferred path, and the lightmap flag of shadow-caster culling.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The environment callbacks set in SetUp read these three values on being called, so a test can
// change one between two culls and the next cull sees it. SetUp puts them back, since they outlive
// a single test.
int s_QualityShadows = 1;
int s_ShadowProjection = 0;
float s_ShadowDistance = 6.0F;

class CameraCullLightsTest : public LightingSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        LightingSceneTest::RegisterExtraClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        LightingSceneTest::SetUp();
        Teolin::PropertySheet::InitGlobals();
        s_QualityShadows = 1;
        s_ShadowProjection = 0;
        s_ShadowDistance = 6.0F;
        // This environment starts from its defaults instead of a copy of the one in force, so a
        // callback the base fixture may have set is not carried over unless it is set again here.
        RenderEnvironment environment;
        environment.qualityShadows = [] { return s_QualityShadows; };
        environment.qualityShadowProjection = [] { return s_ShadowProjection; };
        environment.qualityShadowDistance = [] { return s_ShadowDistance; };
        environment.projectRenderingPath = [] { return 1; };
        SetRenderEnvironment(environment);
        // A camera at z = -10 looking along +z, 60 degrees high.
        m_Camera = &MakeCamera("Camera", 0.0F, Vector3f(0, 0, -10));
    }
    void TearDown() override
    {
        // The made objects go first, as their renderers refer to the materials. Materials and
        // shaders are destroyed by class because DeleteMadeObjects does not reach them: the
        // deferred tests call it between cases and go on using theirs. Material comes before
        // Shader in the list because a material refers to its shader.
        DeleteMadeObjects();
        TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, Shader::kClassID});
        LightingSceneTest::TearDown();
        Shader::ForgetErrorShader();
        Teolin::PropertySheet::ReleaseGlobals();
    }

    // Each call replaces the previous output. References from an earlier Cull and pointers from
    // Find dangle after the next call, so a test must look its lights up again after culling.
    CameraCullOutput& Cull()
    {
        m_Output = std::make_unique<CameraCullOutput>();
        m_Camera->Cull(*m_Output);
        return *m_Output;
    }
    // Needs a Cull first, as m_Output is null until then. The result points into that output, and
    // it is null when the light is not in the active list.
    const CulledLight* Find(const Light& light) const
    {
        for (const CulledLight& culled : m_Output->activeLights.lights)
            if (culled.light == &light)
                return &culled;
        return nullptr;
    }
    // A shader text that does not parse only records a failure here. The material is still made,
    // so the test runs on and may report follow-up failures.
    Material& MakeMaterial(const char* shaderText)
    {
        Shader& shader = Make<Shader>();
        EXPECT_TRUE(shader.SetScriptText(shaderText));
        return *Material::CreateWithShader(&shader, 0);
    }

    Camera* m_Camera = nullptr;
    std::unique_ptr<CameraCullOutput> m_Output;
};

// Hands back the light it was given, so that it can wrap a MakeLight call. The shadow type set
// here is what later lets the light into the shadowed list.
Light& MakeShadowedPoint(Light& light, float range)
{
    light.SetRange(range);
    light.GetShadowsForWrite().m_Type = 1;
    return light;
}

// With a shadow distance of 6 the sphere fit puts the culling sphere at
// z = -8.4 with radius 4.4. "Edge" sits in the view and nearer than the
// shadow distance, but outside that sphere; "Near" is inside it.
TEST_F(CameraCullLightsTest, TheShadowCullSphereAndShadowRangeDecideWhichLightsCastShadows)
{
    struct Case
    {
        int qualityShadows;
        int projection;
        bool nearCasts, edgeCasts;
    };
    // The distances behind the rows: "Near" is 1.4 from the sphere's centre, well within 4.4.
    // "Edge" is 2.8 up and 3.9 along, about 4.8 away, and its range of 0.1 does not close the gap.
    // At its depth of 5.5 the view is about 3.2 high on either side, so 2.8 is still on screen.
    const Case cases[] = {
        {1, 0, true, true},
        {1, 1, true, false},
        {0, 1, false, false},
    };
    Light& nearLight = MakeShadowedPoint(MakeLight("Near", kLightPoint, Vector3f(0, 0, -7)), 0.1F);
    Light& edgeLight = MakeShadowedPoint(MakeLight("Edge", kLightPoint, Vector3f(0, 2.8F, -4.5F)), 0.1F);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "shadows " << c.qualityShadows << " projection " << c.projection);
        s_QualityShadows = c.qualityShadows;
        s_ShadowProjection = c.projection;
        const CameraCullOutput& output = Cull();
        const CulledLight* nearCulled = Find(nearLight);
        const CulledLight* edgeCulled = Find(edgeLight);
        ASSERT_NE(nearCulled, nullptr);
        ASSERT_NE(edgeCulled, nullptr);
        // Both lights must be on screen in every row. Otherwise a false castsShadows could come
        // from plain visibility and say nothing about the sphere or the quality setting.
        ASSERT_TRUE(nearCulled->onScreen);
        ASSERT_TRUE(edgeCulled->onScreen);
        EXPECT_EQ(nearCulled->castsShadows, c.nearCasts);
        EXPECT_EQ(edgeCulled->castsShadows, c.edgeCasts);
        // The sphere follows the projection alone: the third row has shadows off and still expects
        // it to be in use.
        EXPECT_EQ(output.shadowCullData.useSphereCulling, c.projection == 1);
    }
}

TEST_F(CameraCullLightsTest, OnScreenShadowCastingLightsWithAShadowTypeAreTheShadowedLights)
{
    Light& sun = MakeLight("Sun", kLightDirectional);
    sun.GetShadowsForWrite().m_Type = 2;
    Light& plainSun = MakeLight("PlainSun", kLightDirectional);
    plainSun.SetIntensity(0.5F);
    Light& nearPoint = MakeShadowedPoint(MakeLight("Near", kLightPoint, Vector3f(0, 0, -7)), 0.1F);
    // This light is 30 units from the camera and reaches back only 1, far past the shadow distance
    // of 6. It stays in the active list all the same, which is why four lights are expected below.
    Light& farPoint = MakeShadowedPoint(MakeLight("Far", kLightPoint, Vector3f(0, 0, 20)), 1.0F);

    for (int shadows : {1, 0})
    {
        SCOPED_TRACE(shadows);
        s_QualityShadows = shadows;
        const CameraCullOutput& output = Cull();
        const CulledLightList& lights = output.activeLights;
        ASSERT_EQ(lights.Size(), 4u);
        if (shadows == 0)
        {
            // With shadows off the list is empty and no light may keep a link into it, including
            // the sun, which had one in the previous round.
            EXPECT_TRUE(output.shadowedLights.empty());
            for (const CulledLight& light : lights.lights)
                EXPECT_EQ(light.shadowedLight, nullptr);
            continue;
        }
        // The sun and the near point; the plain sun has no shadow type, the
        // far point lies beyond the shadow distance.
        ASSERT_EQ(output.shadowedLights.size(), 2u);
        // The link runs both ways: an entry converts to the index of its light in the active list,
        // and that light points back at the entry. The pointers aim into the vector's storage, so
        // the vector must not grow once they are set.
        for (size_t k = 0; k < output.shadowedLights.size(); ++k)
        {
            const CulledLight& light = lights[static_cast<size_t>(output.shadowedLights[k])];
            EXPECT_EQ(light.shadowedLight, &output.shadowedLights[k]);
        }
        EXPECT_EQ(lights[static_cast<size_t>(output.shadowedLights[0])].light, &sun);
        EXPECT_EQ(lights[static_cast<size_t>(output.shadowedLights[1])].light, &nearPoint);
        EXPECT_EQ(Find(plainSun)->shadowedLight, nullptr);
        EXPECT_EQ(Find(farPoint)->shadowedLight, nullptr);
    }
}

// On the deferred path the prepass lights objects with deferred passes; the
// others are drawn forward and get their light lists from the cull.
TEST_F(CameraCullLightsTest, TheDeferredPathListsLightsOnlyForObjectsDrawnForward)
{
    // The capabilities are raised before a camera asks for the deferred path. The assertion on the
    // effective path in the loop stops the test if the camera falls back to another one.
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.canRunHighEndPath = true;
    caps.hasRenderToTexture = true;
    caps.shaderCapsLevel = 30;
    // Both materials are made once, ahead of the loop, and stay alive through the
    // DeleteMadeObjects call that starts each case.
    Material& deferred = MakeMaterial("Shader \"D\" { SubShader {\n"
                                      " Pass { Tags { \"LightMode\" = \"PrepassBase\" } }\n"
                                      " Pass { Tags { \"LightMode\" = \"PrepassFinal\" } }\n"
                                      "} }");
    Material& forward =
        MakeMaterial("Shader \"F\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } }");

    struct Case
    {
        const char* label;
        // The materials of the renderer named "Deferred", by slot. A single forward material among
        // them is enough to make the whole object need light lists.
        std::vector<Material*> deferredObjectSlots;
        bool listed;
    };
    const Case cases[] = {
        {"all objects deferred", {&deferred}, false},
        {"one object drawn forward", {&forward}, true},
        {"a forward slot beside a deferred one", {&deferred, &forward}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // This also deletes the camera from SetUp or from the previous case, so m_Camera must be
        // set again before the next Cull.
        DeleteMadeObjects();
        m_Camera = &MakeCamera("Camera", 0.0F, Vector3f(0, 0, -10));
        m_Camera->SetRenderingPath(Camera::kRenderPathDeferredLighting);
        ASSERT_EQ(m_Camera->GetEffectiveRenderingPath(), Camera::kRenderPathDeferredLighting);
        // A range of 10 from the origin covers both renderers at x = -1 and x = 1, so a count of 0
        // further down cannot mean that the light missed the object.
        MakeLight("Point", kLightPoint, Vector3f(0, 0, 0)).SetRange(10.0F);
        MeshRenderer& lit = MakeRenderer("Deferred", Vector3f(-1, 0, 0));
        for (size_t slot = 0; slot < c.deferredObjectSlots.size(); ++slot)
            lit.SetMaterial(PPtr<Material>(c.deferredObjectSlots[slot]), static_cast<int>(slot));
        MeshRenderer& other = MakeRenderer("AlwaysDeferred", Vector3f(1, 0, 0));
        other.SetMaterial(PPtr<Material>(&deferred), 0);
        AddToScene(lit);
        AddToScene(other);

        const CameraCullOutput& output = Cull();
        ASSERT_EQ(output.visibleNodes.size(), 2u);
        EXPECT_EQ(lit.NeedsForwardInDeferred(), c.listed);
        EXPECT_FALSE(other.NeedsForwardInDeferred());
        if (!c.listed)
        {
            EXPECT_TRUE(output.lightOffsets.empty());
            continue;
        }
        // The offsets hold one entry more than there are nodes, and node i owns the entries from
        // offset i up to offset i + 1. With one light, a forward node in first place gives 0, 1, 1
        // and one in second place gives 0, 0, 1.
        ASSERT_EQ(output.lightOffsets.size(), 3u);
        for (size_t node = 0; node < 2; ++node)
        {
            // The order of the visible nodes is not assumed, so the forward node is recognised by
            // its renderer.
            const bool forwardNode = output.visibleNodes[node].renderer == &lit;
            const uint32_t count = output.lightOffsets[node + 1] - output.lightOffsets[node];
            EXPECT_EQ(count, forwardNode ? 1u : 0u) << "node " << node;
        }
    }
}

// A cull run while the scene is iterated (from a script's notice) passes over a
// node waiting for its removal: its renderer, maybe freed, is not asked for
// its materials and does not make the deferred camera list lights.
TEST_F(CameraCullLightsTest, TheDeferredPathPassesOverANodeWaitingForItsRemoval)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.canRunHighEndPath = true;
    caps.hasRenderToTexture = true;
    caps.shaderCapsLevel = 30;
    Material& deferred = MakeMaterial("Shader \"D\" { SubShader {\n"
                                      " Pass { Tags { \"LightMode\" = \"PrepassBase\" } }\n"
                                      " Pass { Tags { \"LightMode\" = \"PrepassFinal\" } }\n"
                                      "} }");
    Material& forward =
        MakeMaterial("Shader \"F\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } }");
    for (const bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destroyed" : "disabled");
        DeleteMadeObjects();
        m_Camera = &MakeCamera("Camera", 0.0F, Vector3f(0, 0, -10));
        m_Camera->SetRenderingPath(Camera::kRenderPathDeferredLighting);
        MakeLight("Point", kLightPoint, Vector3f(0, 0, 0)).SetRange(10.0F);
        MeshRenderer& kept = MakeRenderer("Deferred", Vector3f(-1, 0, 0));
        kept.SetMaterial(PPtr<Material>(&deferred), 0);
        MeshRenderer& leaving = MakeRenderer("Forward", Vector3f(1, 0, 0));
        leaving.SetMaterial(PPtr<Material>(&forward), 0);
        AddToScene(kept);
        AddToScene(leaving);
        // The cull before the removal does list lights: two nodes give three offsets. The empty
        // list asserted later is therefore due to the leaving node.
        ASSERT_EQ(Cull().lightOffsets.size(), 3u);

        CullingScene& scene = GetCullingScene();
        // While the scene is iterated a removed node stays in place and is only marked for
        // removal. That is the state the second cull has to cope with.
        scene.SetIterating(true);
        if (destroy)
            DestroyObjectImmediate(&leaving);
        else
            leaving.SetEnabled(false);
        const CameraCullOutput& output = Cull();
        // Iteration must end before the flush takes the waiting node out. The output from the cull
        // in between stays readable, as only another Cull replaces it.
        scene.SetIterating(false);
        scene.FlushPendingRemovals();
        ASSERT_EQ(output.visibleNodes.size(), 1u);
        EXPECT_EQ(output.visibleNodes[0].renderer, &kept);
        EXPECT_FALSE(output.sceneCullParameters.needsPerObjectLights);
        EXPECT_TRUE(output.lightOffsets.empty());
        EXPECT_EQ(scene.GetNodeCount(), 1);
    }
}

TEST_F(CameraCullLightsTest, LightmapsBakeAllForwardLightsUnlessDualLightmapsServeTheForwardPath)
{
    struct Case
    {
        int path;
        int lightmapsMode;
        bool dualInForward;
        bool expected;
    };
    // On the forward path the flag drops only when the dual mode and the forward switch are both
    // set; the first and third rows each lack one of them. The vertex-lit row gets false with
    // neither set.
    const Case cases[] = {
        {Camera::kRenderPathForward, kDualLightmapsMode, false, true},
        {Camera::kRenderPathForward, kDualLightmapsMode, true, false},
        {Camera::kRenderPathForward, 0, true, true},
        {Camera::kRenderPathVertexLit, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "path " << c.path << " mode " << c.lightmapsMode << " dual "
                                        << c.dualInForward);
        m_Camera->SetRenderingPath(c.path);
        m_LightmapSettings->SetLightmapsMode(c.lightmapsMode);
        m_LightmapSettings->SetUseDualLightmapsInForward(c.dualInForward);
        EXPECT_EQ(Cull().sceneCullParameters.lightmapsBakeAllForwardLights, c.expected);
    }
}
} // namespace
