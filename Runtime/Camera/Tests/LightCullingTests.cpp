// The camera's light cull through Camera::Cull: which lights are kept, in
// which run, with which fade and rectangle; the main light; and the lights
// each visible renderer receives.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogReaction.h"

namespace
{
// Builds small scenes of lights and renderers, culls them through one camera and checks the list
// that comes out. A test makes its objects with the base fixture's helpers, sets their values and
// calls Cull(), which stores a fresh result in m_Output and returns the light list inside it.
// Renderer checks then read the same result through IndicesOfNode(), so they have to follow a
// Cull(). The tests that loop over cases delete the made objects and create a new camera for each
// case, while the last test drives the scissor functions directly without a cull.
class LightCullingTest : public LightingSceneTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because MakeCamera belongs to the fixture it prepares.
        LightingSceneTest::SetUp();
        m_Camera = &MakeCamera("Camera", 0.0F, Vector3f(0, 0, -10));
    }
    const CulledLightList& Cull()
    {
        // Replacing the output frees the previous one, so a list reference from an earlier Cull()
        // must not be read after the next call.
        m_Output = std::make_unique<CameraCullOutput>();
        m_Camera->Cull(*m_Output);
        return m_Output->activeLights;
    }
    std::vector<uint32_t> IndicesOfNode(size_t node) const
    {
        // The offsets hold one entry more than there are nodes: node i owns the indices from
        // offsets[i] up to, but not including, offsets[i + 1]. With runs of 2, 1, 1 and 2 lights
        // the offsets are 0, 2, 3, 4, 6, and node 3 reads indices 4 and 5. Equal neighbours give
        // an empty vector.
        const auto& offsets = m_Output->lightOffsets;
        return std::vector<uint32_t>(m_Output->lightIndices.begin() + offsets[node],
                                     m_Output->lightIndices.begin() + offsets[node + 1]);
    }

    Camera* m_Camera = nullptr;
    std::unique_ptr<CameraCullOutput> m_Output;
};

TEST_F(LightCullingTest, DimLightsAreCulledAtOneHundredth)
{
    // The limit is inclusive: 0.009 is dropped while exactly 0.01 is kept.
    for (const auto& [intensity, kept] : std::vector<std::pair<float, bool>>{{0.009F, false}, {0.01F, true}, {1.0F, true}})
    {
        // This removes the last round's light, which would otherwise be counted again. The camera
        // goes too, so m_Camera has to be set anew before the next cull.
        DeleteMadeObjects();
        m_Camera = &MakeCamera("Camera", 0.0F, Vector3f(0, 0, -10));
        Light& light = MakeLight("Point", kLightPoint);
        light.SetIntensity(intensity);
        const CulledLightList& lights = Cull();
        // An assertion rather than an expectation, because lights[0] is read below and must exist.
        ASSERT_EQ(lights.Size(), kept ? 1u : 0u) << intensity;
        if (kept)
        {
            EXPECT_EQ(lights[0].light, &light);
            EXPECT_TRUE(lights[0].onScreen);
            EXPECT_EQ(lights.counts[kCulledOnScreenPoint], 1);
            // The light at the view's centre: its rectangle covers the middle.
            EXPECT_LT(lights[0].screenRect.x, 0.5F);
            EXPECT_GT(lights[0].screenRect.x + lights[0].screenRect.width, 0.5F);
            // The bounds of a point light reach its range along each axis; the test sets no range,
            // so 10 is what the made light starts with.
            EXPECT_EQ(lights[0].bounds.GetExtent(), Vector3f(10, 10, 10));
        }
    }
}

// A light whose range, angle, intensity or colour is not a number (corrupt
// data) is left out like a dim or empty one, instead of lighting with NaN.
TEST_F(LightCullingTest, LightsWithNaNValuesAreCulled)
{
    const ColorRGBA white(1, 1, 1, 1);
    struct Case
    {
        const char* name;
        int type;
        float range, spotAngle, intensity;
        ColorRGBA color;
    };
    // Each row damages a single value and leaves the others usable, so a failure points at the
    // check for that value. NaN compares false with everything: a test such as "intensity < limit"
    // alone would let these lights through.
    const Case cases[] = {
        {"point, range", kLightPoint, NAN, 30.0F, 1.0F, white},
        {"point, intensity", kLightPoint, 10.0F, 30.0F, NAN, white},
        {"spot, range", kLightSpot, NAN, 30.0F, 1.0F, white},
        {"spot, angle", kLightSpot, 10.0F, NAN, 1.0F, white},
        {"directional, intensity", kLightDirectional, 10.0F, 30.0F, NAN, white},
        {"point, red", kLightPoint, 10.0F, 30.0F, 1.0F, ColorRGBA(NAN, 1, 1, 1)},
        {"spot, blue", kLightSpot, 10.0F, 30.0F, 1.0F, ColorRGBA(1, 1, NAN, 1)},
        {"directional, green", kLightDirectional, 10.0F, 30.0F, 1.0F, ColorRGBA(1, NAN, 1, 1)},
        {"directional, alpha", kLightDirectional, 10.0F, 30.0F, 1.0F, ColorRGBA(1, 1, 1, NAN)},
    };
    for (const Case& c : cases)
    {
        DeleteMadeObjects();
        m_Camera = &MakeCamera("Camera", 0.0F, Vector3f(0, 0, -10));
        Light& light = MakeLight(c.name, c.type);
        light.SetRange(c.range);
        light.SetSpotAngle(c.spotAngle);
        light.SetIntensity(c.intensity);
        light.SetColor(c.color);
        EXPECT_EQ(Cull().Size(), 0u) << c.name;
    }
}

TEST_F(LightCullingTest, ALightHalfARadiusOutsideOnePlaneFadesOffScreen)
{
    // The camera stands at z = -10, so a far distance of 20 puts the plane at z = 10.
    m_Camera->SetFar(20.0F); // far plane at z = 10
    Light& light = MakeLight("Point", kLightPoint, Vector3f(0, 0, 13));
    // The centre is 3 beyond the plane and the radius is 2, so the sphere's nearest point is 1
    // outside. That is half a radius, which leaves a fade of 1 - 1/2 = 0.5.
    light.SetRange(2.0F);
    Light& gone = MakeLight("Gone", kLightPoint, Vector3f(0, 0, 14.5F));
    // Here the centre is 4.5 beyond the plane, more than two radii (4). The sphere's gap of 2.5
    // exceeds its radius, so nothing of the fade is left and the light is dropped.
    gone.SetRange(2.0F);
    const CulledLightList& lights = Cull();
    ASSERT_EQ(lights.Size(), 1u) << "two radii out is dropped";
    EXPECT_EQ(lights[0].light, &light);
    EXPECT_FLOAT_EQ(lights[0].fade, 0.5F);
    EXPECT_TRUE(lights[0].offScreen);
    EXPECT_FALSE(lights[0].onScreen);
    EXPECT_EQ(lights[0].screenRect.width, 0.0F);
    EXPECT_EQ(lights.counts[kCulledOffScreenPoint], 1);
    EXPECT_EQ(lights.counts[kCulledOnScreenPoint], 0);
}

TEST_F(LightCullingTest, ALightWhollyBehindTheNearPlaneEndsOffScreenAtFullFade)
{
    // Facing away from the camera: its sphere reaches into the view, its cone does not.
    Light& light = MakeLight("Spot", kLightSpot, Vector3f(0, 0, -10.5F), QuaternionFromEuler(Vector3f(0, 3.1415927F, 0)));
    // The sphere spans z = -12.5 to -8.5 and so passes the camera at -10, which keeps the light at
    // full fade. Turned by half a circle, the cone runs from -10.5 towards -12.5 and has no part
    // in front of the camera, so the light moves to the off-screen run.
    light.SetRange(2.0F);
    const CulledLightList& lights = Cull();
    ASSERT_EQ(lights.Size(), 1u);
    EXPECT_TRUE(lights[0].offScreen);
    EXPECT_EQ(lights[0].fade, 1.0F);
    EXPECT_EQ(lights.counts[kCulledOffScreenSpot], 1);
    EXPECT_EQ(lights.counts[kCulledOnScreenSpot], 0);
}

TEST_F(LightCullingTest, MainLightIsTheMostImportantDirectionalLight)
{
    Light& plain = MakeLight("Plain", kLightDirectional);
    Light& shadowed = MakeLight("Shadowed", kLightDirectional);
    shadowed.SetIntensity(0.1F);
    shadowed.GetShadowsForWrite().m_Type = 1; // 0.1 x 16 beats 1.0
    Light& unimportant = MakeLight("Unimportant", kLightDirectional);
    // By intensity alone, 8.0 would beat the 1.6 of the shadowed light; the render mode brings its
    // importance down to 0.
    unimportant.SetIntensity(8.0F);
    unimportant.SetRenderMode(kLightRenderNotImportant);
    Light& point = MakeLight("Point", kLightPoint);
    const CulledLightList& lights = Cull();
    ASSERT_EQ(lights.Size(), 4u);
    EXPECT_TRUE(lights.hasMainLight);
    // The main light is moved to the front although it was made second. The other directional
    // lights follow in the order they were made, and the point light comes after the directional
    // run.
    EXPECT_EQ(lights[0].light, &shadowed);
    EXPECT_EQ(lights[1].light, &plain);
    EXPECT_EQ(lights[2].light, &unimportant) << "never the main light, still listed";
    EXPECT_EQ(lights[3].light, &point);
    EXPECT_EQ(lights.counts[kCulledDirectional], 3);
    // A directional light has no position to bound, so its rectangle spans the full screen width
    // and its bounds are infinite.
    EXPECT_EQ(lights[0].screenRect.width, 1.0F);
    EXPECT_TRUE(std::isinf(lights[0].bounds.GetExtent().x));
    EXPECT_FLOAT_EQ(DirectionalLightImportance(plain), 1.0F);
    EXPECT_FLOAT_EQ(DirectionalLightImportance(shadowed), 1.6F);
    EXPECT_EQ(DirectionalLightImportance(unimportant), 0.0F);
}

TEST_F(LightCullingTest, EqualImportanceLeavesTheEarlierLightMain)
{
    Light& first = MakeLight("First", kLightDirectional);
    Light& second = MakeLight("Second", kLightDirectional);
    // Both lights have the same importance, so a later light must be strictly greater to take the
    // first place.
    const CulledLightList& lights = Cull();
    ASSERT_EQ(lights.Size(), 2u);
    EXPECT_EQ(lights[0].light, &first);
    EXPECT_EQ(lights[1].light, &second);
    // Only render mode 2 lights: no main light.
    first.SetRenderMode(kLightRenderNotImportant);
    second.SetRenderMode(kLightRenderNotImportant);
    // This second cull replaces m_Output, so `lights` from above is no longer valid here.
    EXPECT_FALSE(Cull().hasMainLight);
}

TEST_F(LightCullingTest, BakedLightsWithoutShadowsHaveNoRectangle)
{
    Light& baked = MakeLight("Baked", kLightPoint);
    baked.SetActuallyLightmapped(true);
    // For a light that is actually lightmapped, mode 1 stays in the list and mode 2 is left out.
    // The kept one casts no shadows and gets neither an on-screen mark nor a rectangle.
    baked.SetLightmapping(1);
    Light& bakedOnly = MakeLight("BakedOnly", kLightPoint);
    bakedOnly.SetActuallyLightmapped(true);
    bakedOnly.SetLightmapping(2);
    const CulledLightList& lights = Cull();
    ASSERT_EQ(lights.Size(), 1u) << "fully baked lights are skipped";
    EXPECT_EQ(lights[0].light, &baked);
    EXPECT_EQ(lights[0].lightmapMode, 1);
    EXPECT_FALSE(lights[0].castsShadows);
    EXPECT_FALSE(lights[0].onScreen);
    EXPECT_EQ(lights[0].screenRect.x, 0.0F);
    EXPECT_EQ(lights[0].screenRect.width, 0.0F);
    EXPECT_EQ(lights[0].screenRect.height, 0.0F);
}

TEST_F(LightCullingTest, RenderersGetOnlyTheLightsThatReachThem)
{
    Light& sun = MakeLight("Sun", kLightDirectional);
    Light& near = MakeLight("Near", kLightPoint, Vector3f(0, 0, 0));
    near.SetRange(2.0F);
    // All bits but bit 3 are set, so the light reaches every layer except layer 3.
    near.SetCullingMask(~(1U << 3));
    Light& spot = MakeLight("Spot", kLightSpot, Vector3f(5, 0, -3)); // shines along +z
    spot.SetRange(6.0F);
    MeshRenderer& inRange = MakeRenderer("InRange", Vector3f(0, 0, 1));
    // One unit from the near light and thus within its range of 2: the layer is what keeps the
    // light away.
    MeshRenderer& otherLayer = MakeRenderer("OtherLayer", Vector3f(0, 1, 0), 3);
    MeshRenderer& far = MakeRenderer("Far", Vector3f(-4, 0, 0));
    // It lies 3 units straight ahead of the spot, within its range of 6, but 5 units from the near
    // light, whose range is 2.
    MeshRenderer& inCone = MakeRenderer("InCone", Vector3f(5, 0, 0));
    for (MeshRenderer* renderer : {&inRange, &otherLayer, &far, &inCone})
        AddToScene(*renderer);
    const CulledLightList& lights = Cull();
    ASSERT_EQ(lights.Size(), 3u);
    // The index lists below depend on this order: 0 is the sun, 1 the spot and 2 the point light.
    // The spot precedes the point light although it was made later.
    ASSERT_EQ(lights[0].light, &sun);
    ASSERT_EQ(lights[1].light, &spot);
    ASSERT_EQ(lights[2].light, &near);
    ASSERT_EQ(m_Output->visibleNodes.size(), 4u);
    // Four visible nodes need five offsets, the last one closing the final run.
    ASSERT_EQ(m_Output->lightOffsets.size(), 5u);
    // Keyed by renderer so that the checks do not depend on the order of the visible nodes.
    std::map<const BaseRenderer*, std::vector<uint32_t>> byRenderer;
    for (size_t i = 0; i < m_Output->visibleNodes.size(); ++i)
        byRenderer[m_Output->visibleNodes[i].renderer] = IndicesOfNode(i);
    EXPECT_EQ(byRenderer[&inRange], (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(byRenderer[&otherLayer], (std::vector<uint32_t>{0})) << "outside the light's culling mask";
    EXPECT_EQ(byRenderer[&far], (std::vector<uint32_t>{0}));
    EXPECT_EQ(byRenderer[&inCone], (std::vector<uint32_t>{0, 1}));
}

TEST_F(LightCullingTest, UnsupportedTypesAreReportedAndSkipped)
{
    Light& odd = MakeLight("Odd", kLightPoint);
    odd.SetType(5);
    Light& point = MakeLight("Point", kLightPoint);
    // The capture has to exist before the cull, which is when the error is logged.
    TestSupport::LogCapture log;
    const CulledLightList& lights = Cull();
    ASSERT_EQ(lights.Size(), 1u);
    EXPECT_EQ(lights[0].light, &point);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Unsupported light type");
    EXPECT_EQ(log.Entries()[0].instanceId, odd.GetInstanceID());
}

// The error comes at the first cull that meets the type, not every frame; a
// new unsupported type, or the same one after a supported type, is told again.
TEST_F(LightCullingTest, AnUnsupportedTypeIsReportedOncePerTypeTheLightTakes)
{
    Light& odd = MakeLight("Odd", kLightPoint);
    Light& other = MakeLight("Other", kLightPoint);
    odd.SetType(5);
    other.SetType(6);
    struct Step
    {
        const char* what;
        int oddType;
        size_t reports;
    };
    // The steps build on each other, so both lights live through the whole table. The first cull
    // reports types 5 and 6; after that `other` keeps type 6 and stays silent. Type 9 is reported
    // again in the last step because the point type in between cleared what had been told.
    const Step steps[] = {
        {"first cull: both lights", 5, 2}, {"the same types again", 5, 0}, {"the same type set again", 5, 0},
        {"another unsupported type", 9, 1}, {"a supported type", kLightPoint, 0}, {"unsupported once more", 9, 1},
    };
    for (const Step& step : steps)
    {
        odd.SetType(step.oddType);
        // A new capture for each step makes the count cover that step's cull alone.
        TestSupport::LogCapture log;
        const CulledLightList& lights = Cull();
        // `other` is unsupported throughout, so the list holds one light just when `odd` is a
        // point light.
        EXPECT_EQ(lights.Size(), step.oddType == kLightPoint ? 1u : 0u) << step.what;
        ASSERT_EQ(log.Entries().size(), step.reports) << step.what;
        for (const auto& entry : log.Entries())
        {
            EXPECT_EQ(entry.message, "Unsupported light type") << step.what;
        }
        if (step.reports == 1)
        {
            EXPECT_EQ(log.Entries()[0].instanceId, odd.GetInstanceID()) << step.what;
        }
    }
}

// A script log handler that destroys, at a light's type error, the light, a
// renderer the camera sees or the camera itself: the cull goes on with what
// remains, or ends with the camera.
TEST_F(LightCullingTest, ObjectsDestroyedByTheHandlerOfALightTypeErrorLeaveTheCullWhole)
{
    enum class Victim
    {
        kLight,
        kRenderer,
        kCamera
    };
    for (const Victim victim : {Victim::kLight, Victim::kRenderer, Victim::kCamera})
    {
        SCOPED_TRACE(static_cast<int>(victim));
        DeleteMadeObjects();
        m_Camera = &MakeCamera("Camera", 0.0F, Vector3f(0, 0, -10));
        // One light is made before the faulty one and one after it, which shows that the cull
        // still handles the lights on both sides of the destruction.
        Light& before = MakeLight("Before", kLightPoint);
        Light& odd = MakeLight("Odd", kLightPoint);
        Light& after = MakeLight("After", kLightDirectional);
        odd.SetType(5);
        MeshRenderer& seen = MakeRenderer("Seen", Vector3f(0, 0, 0));
        MeshRenderer& alsoSeen = MakeRenderer("AlsoSeen", Vector3f(1, 0, 0));
        AddToScene(seen);
        AddToScene(alsoSeen);
        GameObject* doomed = victim == Victim::kLight      ? &odd.GetGameObject()
                             : victim == Victim::kRenderer ? &seen.GetGameObject()
                                                           : &m_Camera->GetGameObject();
        TestSupport::LogReaction handler(kLogKindError, "Unsupported light type", [&] {
            // The object leaves m_Made before it is destroyed, so that DeleteMadeObjects does not
            // meet a dead pointer in the next round. The erase needs the object to be in that
            // list.
            m_Made.erase(std::find(m_Made.begin(), m_Made.end(), doomed));
            DestroyObjectImmediate(doomed);
        });
        // The fixture owns the output, so this reference outlives the camera if the handler
        // destroys it.
        const CulledLightList& lights = Cull();
        EXPECT_TRUE(handler.Ran());
        if (victim == Victim::kCamera)
        {
            // With its camera gone the cull ends early, so its lists are not checked.
            continue;
        }
        ASSERT_EQ(lights.Size(), 2u);
        // The directional light comes first although it was made last; the faulty light is missing
        // whether or not it was the victim.
        EXPECT_EQ(lights[0].light, &after);
        EXPECT_EQ(lights[1].light, &before);
        std::vector<const BaseRenderer*> visible;
        for (const VisibleNode& node : m_Output->visibleNodes)
            visible.push_back(node.renderer);
        if (victim == Victim::kRenderer)
        {
            // The destroyed renderer must not remain among the visible nodes, where its pointer
            // would dangle.
            EXPECT_EQ(visible, std::vector<const BaseRenderer*>{&alsoSeen});
        }
        else
        {
            EXPECT_EQ(visible.size(), 2u);
        }
    }
}

TEST_F(LightCullingTest, ScissorRectangleIsScaledIntoTheCameraRectangle)
{
    RenderEnvironment environment;
    // The flip to a top-left origin needs the screen height, so the environment is set before the
    // scissor is applied.
    environment.screenHeight = [] { return 200; };
    SetRenderEnvironment(environment);
    // The first rectangle holds fractions of the second. x = 10 + 0.25 x 200 = 60 and width = 0.5
    // x 200 = 100; y = 20 + 0.5 x 100 = 70 and height = 0.25 x 100 = 25. The upper edge is at 70 +
    // 25 = 95, which becomes 200 - 95 = 105 when counted from the top.
    ApplyLightScissor(Rectf(0.25F, 0.5F, 0.5F, 0.25F), Rectf(10, 20, 200, 100), m_LightDevice);
    ASSERT_TRUE(m_LightDevice.IsScissorEnabled());
    const GfxIntRect rect = m_LightDevice.GetScissorRect();
    EXPECT_EQ(rect.x, 60);
    EXPECT_EQ(rect.y, 200 - 95) << "flipped to the top-left origin";
    EXPECT_EQ(rect.width, 100);
    EXPECT_EQ(rect.height, 25);
    // With false the scissor is switched off, even though a usable rectangle is passed.
    ApplyOrDisableScissor(false, rect, m_LightDevice);
    EXPECT_FALSE(m_LightDevice.IsScissorEnabled());
}
} // namespace
