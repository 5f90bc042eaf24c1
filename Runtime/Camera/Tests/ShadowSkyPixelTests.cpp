// Shadows and the sky on the real OpenGL ES 2.0 device over a headless EGL
// context: a directional light's hard shadow darkens the ground under a
// cube (the map sampled directly: no screen-space collection on GLES), a
// caster that a visibility notice removes stays out of the map, and a
// six-pass sky fills the background around it.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>
#include "Runtime/Camera/LightVolumeMeshes.h"
#include "Runtime/Camera/LitDiffuseShader.h"
#include "Runtime/Camera/PrePassShaders.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/Tests/LitPixelFixture.h"
#include "Runtime/Camera/Tests/VisibilityNoticeTrigger.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TestSupport/FakeBuiltinResources.h"

namespace
{
// One flat colour per pass: face i of the sky shows colour i.
std::string SixPassSkyShader()
{
    const char* colors[6] = {"1.0, 0.0, 0.0", "0.0, 1.0, 0.0", "0.0, 0.0, 1.0",
                             "1.0, 1.0, 0.0", "0.0, 1.0, 1.0", "1.0, 0.0, 1.0"};
    std::string text = "Shader \"Test/Sky6\" { SubShader { Tags { \"Queue\"=\"Background\" }\n";
    for (const char* color : colors)
    {
        text += std::string(" Pass { ZWrite Off Cull Off\n Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
                            "#ifdef VERTEX\n"
                            "attribute vec4 _glesVertex;\n"
                            "uniform highp mat4 glstate_matrix_mvp;\n"
                            "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                            "#endif\n"
                            "#ifdef FRAGMENT\n"
                            "void main() { gl_FragColor = vec4(") +
                color +
                ", 1.0); }\n"
                "#endif\n"
                "\" } } }\n";
    }
    return text + "} }";
}

int s_Shadows = 1;
int s_SkyShadowProjection = 1;

class ShadowSkyPixelTest : public LitPixelTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        LitPixelTest::RegisterExtraClassCallbacks();
        Skybox::RegisterClassCallbacks();
    }
    void ConfigureEnvironment(RenderEnvironment& environment) override
    {
        environment.qualityShadows = [] { return s_Shadows; };
        environment.qualityShadowDistance = [] { return 40.0F; };
        environment.qualityShadowProjection = [] { return s_SkyShadowProjection; };
        environment.qualityShadowResolution = [] { return 3; };
    }
    void SetUp() override
    {
        s_Shadows = 1;
        s_SkyShadowProjection = 1;
        LitPixelTest::SetUp();
        CreateTempRenderTexturePool();
    }
    void TearDown() override
    {
        DestroyScene();
        if (m_Builtins != nullptr)
        {
            RenderTexture::MakeCurrentTarget(nullptr);
            ReleaseAllTempRenderTextures();
            m_Builtins.reset();
            CleanupBuiltinTextures();
        }
        DestroyTempRenderTexturePool();
        LitPixelTest::TearDown();
    }
    // The shaders and light volumes the deferred path draws with, and the
    // white cookie of its spot lights.
    void InstallDeferredBuiltins()
    {
        InitBuiltinTextures();
        m_RenderSettings->SetSpotCookie(GetBuiltinWhiteTexture());
        m_Builtins = std::make_unique<FakeBuiltinResources>();
        const std::pair<const char*, const char*> shaders[] = {
            {"Internal-PrePassLighting.shader", kInternalPrePassLightingShaderText},
            {"Internal-PrePassCollectShadows.shader", kInternalPrePassCollectShadowsShaderText},
            {"Internal-CombineDepthNormals.shader", kInternalCombineDepthNormalsShaderText},
            {"Internal-BlitCopy.shader", kLitPixelBlitCopyShader},
        };
        for (const auto& [file, text] : shaders)
        {
            Shader& shader = Make<Shader>();
            ASSERT_TRUE(shader.SetScriptText(text)) << file;
            m_Builtins->Add(file, shader);
        }
        for (const char* name : {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"})
        {
            Mesh& mesh = Make<Mesh>();
            ASSERT_TRUE(BuildLightVolumeMesh(mesh, name));
            m_Builtins->Add(name, mesh);
        }
    }

    // Ground (a flat box) and a cube above it, seen from above and behind;
    // the sun shines down and a little forward.
    Light& MakeShadowScene()
    {
        Shader& shader = Make<Shader>();
        EXPECT_TRUE(shader.SetScriptText(kLitDiffuseShaderText));
        m_Material = Material::CreateWithShader(&shader, 0);
        MakeGroundAndCube(*m_Material);
        Light& sun = MakeSunOverGround();
        sun.SetColor(ColorRGBA(1, 1, 1, 1));
        return sun;
    }
    // Hard shadows at full strength with a small bias.
    static void CastHardShadows(Light& light)
    {
        light.GetShadowsForWrite().m_Type = 1;
        light.GetShadowsForWrite().m_Strength = 1.0F;
        light.GetShadowsForWrite().m_Bias = 0.2F;
    }
    // A frame without shadows, so that the next one tells the casters they
    // became visible again, then that frame with the trigger armed.
    std::vector<uint8_t> FrameOfTheNotice(VisibilityNoticeTrigger& trigger)
    {
        s_Shadows = 0;
        Frame();
        s_Shadows = 1;
        trigger.armed = true;
        return Frame();
    }
    // Casters drawn with the scene's material since the last call.
    int CastersDrawnSince(int& before) const
    {
        const int now = m_Device20->GetStats().shadowCasters;
        const int drawn = now - before;
        before = now;
        return drawn;
    }

    Material* m_Material = nullptr;
    std::unique_ptr<FakeBuiltinResources> m_Builtins;
};

// The ways a visibility notice takes a renderer away.
struct ShadowNoticeRemoval
{
    const char* name;
    VisibilityNoticeTrigger::Act act;
};
const ShadowNoticeRemoval kShadowNoticeRemovals[] = {
    {"disabled", VisibilityNoticeTrigger::kDisableRenderer},
    {"renderer destroyed", VisibilityNoticeTrigger::kDestroy},
    {"game object destroyed", VisibilityNoticeTrigger::kDestroyGameObject}};

TEST_F(ShadowSkyPixelTest, AHardDirectionalShadowDarkensTheGroundUnderTheCube)
{
    ASSERT_TRUE(DeviceSupportsShadows()) << "the ES 2.0 device renders depth maps";
    ASSERT_FALSE(GetGraphicsCaps().hasScreenSpaceShadows);
    Light& sun = MakeShadowScene();
    const std::vector<uint8_t> unshadowed = Frame();
    sun.GetShadowsForWrite().m_Type = 1;
    sun.GetShadowsForWrite().m_Strength = 1.0F;
    // Enough depth bias for point-sampled 256-texel maps at this slope.
    sun.GetShadowsForWrite().m_Bias = 0.2F;
    const std::vector<uint8_t> shadowed = Frame();

    // Pixels the shadow darkened: lit ground (grey well above ambient) that
    // fell to about ambient. Nothing became brighter.
    int darkened = 0;
    int brightened = 0;
    int leftOfCube = 0;
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            const std::array<int, 3> before = Pixel(unshadowed, x, y);
            const std::array<int, 3> after = Pixel(shadowed, x, y);
            if (before[0] > 120 && after[0] < 70)
            {
                ++darkened;
                // The light shines toward +x: nothing is shadowed on the cube's left.
                leftOfCube += x < kSize / 2 - 4 ? 1 : 0;
            }
            if (after[0] > before[0] + 8)
                ++brightened;
        }
    }
    EXPECT_GT(darkened, 20) << "the cube's shadow on the ground";
    EXPECT_LT(darkened, kSize * kSize / 3) << "only part of the ground is shadowed";
    EXPECT_EQ(brightened, 0);
    EXPECT_EQ(leftOfCube, 0) << "no self-shadowing speckles on the lit ground";
    EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0) << "the map went back to the pool";

    // Shadows off in the quality level: the frame is the unshadowed one again.
    s_Shadows = 0;
    const std::vector<uint8_t> off = Frame();
    int differing = 0;
    for (size_t i = 0; i < off.size(); ++i)
        differing += std::abs(static_cast<int>(off[i]) - static_cast<int>(unshadowed[i])) > 3 ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

// Two casters left of the view and above it throw their shadows into it: the
// camera does not see them, only the shadow pass finds them and tells them
// they became visible. The first one's notice disables or destroys the
// second (or its game object): the map is drawn without it, the frame is
// the one drawn once it is gone.
TEST_F(ShadowSkyPixelTest, ACasterRemovedByAnotherCastersVisibilityNoticeIsNotDrawn)
{
    for (const ShadowNoticeRemoval& c : kShadowNoticeRemovals)
    {
        SCOPED_TRACE(c.name);
        Light& sun = MakeShadowScene();
        CastHardShadows(sun);
        Mesh& box = MakeBox(Vector3f(0.5F, 0.5F, 0.5F));
        MeshRenderer& first = MakeMeshObject("First", *m_Material, box, Vector3f(-8, 5, 0));
        MeshRenderer& second = MakeMeshObject("Second", *m_Material, box, Vector3f(-8, 5, -2));
        VisibilityNoticeTrigger trigger(c.act, second, m_Made);
        trigger.Hook(first);
        int casters = m_Device20->GetStats().shadowCasters;

        Frame();
        const int withBoth = CastersDrawnSince(casters);
        const std::vector<uint8_t> acted = FrameOfTheNotice(trigger);
        const int actedCasters = CastersDrawnSince(casters);
        ASSERT_TRUE(trigger.acted);
        const std::vector<uint8_t> gone = Frame();
        const int goneCasters = CastersDrawnSince(casters);

        EXPECT_LT(goneCasters, withBoth) << "the second caster was drawn into the map";
        EXPECT_EQ(actedCasters, goneCasters);
        EXPECT_TRUE(acted == gone);
        EXPECT_EQ(GetCullingScene().GetNodeCount(), 3);
        trigger.Unhook();
        DestroyScene();
    }
}

// A caster left of the view throws its shadow into it: only the shadow pass
// tells it it became visible. Its notice disables or destroys the cube the
// camera sees (or its game object) after the cull: the frame is drawn without
// the cube, as the one drawn once it is gone.
TEST_F(ShadowSkyPixelTest, ARendererTheCameraSeesRemovedByAShadowCastersNoticeIsNotDrawn)
{
    for (const ShadowNoticeRemoval& c : kShadowNoticeRemovals)
    {
        SCOPED_TRACE(c.name);
        Light& sun = MakeShadowScene();
        CastHardShadows(sun);
        Mesh& box = MakeBox(Vector3f(0.5F, 0.5F, 0.5F));
        MeshRenderer& caster = MakeMeshObject("Caster", *m_Material, box, Vector3f(-8, 5, 0));
        MeshRenderer& seen = MakeMeshObject("Seen", *m_Material, box, Vector3f(2, 1, -2));
        VisibilityNoticeTrigger trigger(c.act, seen, m_Made);
        trigger.Hook(caster);

        const std::vector<uint8_t> withSeen = Frame();
        const std::vector<uint8_t> acted = FrameOfTheNotice(trigger);
        ASSERT_TRUE(trigger.acted);
        const std::vector<uint8_t> gone = Frame();

        EXPECT_FALSE(withSeen == gone) << "the seen cube shows in the frame";
        EXPECT_TRUE(acted == gone) << "the removed cube was drawn";
        trigger.Unhook();
        DestroyScene();
    }
}

// A caster left of the view throws its shadow into it: only the shadow pass
// tells it it became visible. Its notice destroys a light the camera culled
// (the shadowed sun, a pixel lamp or a shadowed spot, or the light's game
// object) while the frame still lists it: the frame is drawn without the
// light, as the one drawn once it is gone.
TEST_F(ShadowSkyPixelTest, ALightDestroyedByAShadowCastersNoticeIsNotDrawn)
{
    enum class Target
    {
        kSun,
        kLamp,
        kSpot
    };
    struct Case
    {
        const char* name;
        Target target;
        bool wholeObject;
    };
    const Case cases[] = {{"the shadowed sun", Target::kSun, false},
                          {"the shadowed sun's game object", Target::kSun, true},
                          {"a pixel lamp", Target::kLamp, false},
                          {"a pixel lamp's game object", Target::kLamp, true},
                          {"a shadowed spot", Target::kSpot, false},
                          {"a shadowed spot's game object", Target::kSpot, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Light& sun = MakeShadowScene();
        CastHardShadows(sun);
        Light& lamp = MakeLight("Lamp", kLightPoint, Vector3f(1, 2.5F, -1.5F));
        lamp.SetColor(ColorRGBA(1, 0, 0, 1));
        lamp.SetRange(8.0F);
        lamp.SetRenderMode(kLightRenderImportant);
        Light& spot =
            MakeLight("Spot", kLightSpot, Vector3f(0, 6, -1), QuaternionFromEuler(Vector3f(1.5707964F, 0, 0)));
        spot.SetColor(ColorRGBA(0, 0, 1, 1));
        spot.SetRange(12.0F);
        spot.SetRenderMode(kLightRenderImportant);
        CastHardShadows(spot);
        Light* targets[] = {&sun, &lamp, &spot};
        Mesh& box = MakeBox(Vector3f(0.5F, 0.5F, 0.5F));
        MeshRenderer& caster = MakeMeshObject("Caster", *m_Material, box, Vector3f(-8, 5, 0));
        VisibilityNoticeTrigger trigger(VisibilityNoticeTrigger::Destroying(c.wholeObject),
                                        *targets[static_cast<int>(c.target)], m_Made);
        trigger.Hook(caster);

        const std::vector<uint8_t> withLight = Frame();
        const std::vector<uint8_t> acted = FrameOfTheNotice(trigger);
        ASSERT_TRUE(trigger.acted);
        const std::vector<uint8_t> gone = Frame();

        EXPECT_FALSE(withLight == gone) << "the light shows in the frame";
        EXPECT_TRUE(acted == gone) << "the destroyed light was drawn";
        EXPECT_TRUE(gone == Frame()) << "the frames after it are alike";
        EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0) << "every map went back to the pool";
        trigger.Unhook();
        DestroyScene();
    }
}

// A renderer that comes into the camera's view is told so by the camera's
// cull, after the cull listed the lights; its notice destroys one of them
// (a pixel lamp or the sun, or the light's game object): the frame is drawn
// without the light, as the one drawn once it is gone.
TEST_F(ShadowSkyPixelTest, ALightDestroyedByACameraCullsNoticeIsNotDrawn)
{
    struct Case
    {
        const char* name;
        bool sun;
        bool wholeObject;
    };
    const Case cases[] = {{"a pixel lamp", false, false},
                          {"a pixel lamp's game object", false, true},
                          {"the sun", true, false},
                          {"the sun's game object", true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Shadows = 0;
        Light& sun = MakeShadowScene();
        Light& lamp = MakeLight("Lamp", kLightPoint, Vector3f(1, 2.5F, -1.5F));
        lamp.SetColor(ColorRGBA(1, 0, 0, 1));
        lamp.SetRange(8.0F);
        lamp.SetRenderMode(kLightRenderImportant);
        // Out of view at first, then moved into it.
        MeshRenderer& comer =
            MakeMeshObject("Comer", *m_Material, MakeBox(Vector3f(0.3F, 0.3F, 0.3F)), Vector3f(0, 40, -40));
        VisibilityNoticeTrigger trigger(VisibilityNoticeTrigger::Destroying(c.wholeObject), c.sun ? sun : lamp, m_Made);
        trigger.Hook(comer);

        const std::vector<uint8_t> withLight = Frame();
        TransformOf(comer.GetGameObject()).SetLocalPosition(Vector3f(2, 1, 0));
        trigger.armed = true;
        const std::vector<uint8_t> acted = Frame();
        ASSERT_TRUE(trigger.acted);
        const std::vector<uint8_t> gone = Frame();

        EXPECT_FALSE(withLight == gone) << "the light shows in the frame";
        EXPECT_TRUE(acted == gone) << "the destroyed light was drawn";
        trigger.Unhook();
        DestroyScene();
    }
}

// A caster outside the view is told it became visible only by a shadow map
// (the sun's, the main one, or a shadowed spot's, an additional one). Its
// notice destroys the camera drawing the map (or the camera's game object),
// on the forward and on the deferred path: nothing more of that camera is
// read or drawn, its maps go back to the pool, and the camera after it draws
// the frame as it does once the first one is gone.
TEST_F(ShadowSkyPixelTest, ACameraDestroyedByAShadowCastersNoticeDrawsNothingMore)
{
    struct Case
    {
        const char* name;
        bool deferred;
        bool spot;
        bool wholeObject;
        // 0: the sun's cascades fitted without the sphere around the view
        // slice; 1: with it, which reads the camera after the notices.
        int projection;
    };
    const Case cases[] = {
        {"forward, the sun's map, the camera", false, false, false, 0},
        {"forward, the sun's map, its game object", false, false, true, 0},
        {"forward, a spot's map, the camera", false, true, false, 0},
        {"forward, a spot's map, its game object", false, true, true, 0},
        {"deferred, the sun's map, the camera", true, false, false, 0},
        {"deferred, the sun's map, its game object", true, false, true, 0},
        {"deferred, a spot's map, the camera", true, true, false, 0},
        {"deferred, a spot's map, its game object", true, true, true, 0},
        {"forward, the sun's sphere-fitted map, the camera", false, false, false, 1},
        {"forward, the sun's sphere-fitted map, its game object", false, false, true, 1},
        {"deferred, the sun's sphere-fitted map, the camera", true, false, false, 1},
        {"deferred, the sun's sphere-fitted map, its game object", true, false, true, 1},
    };
    ASSERT_NO_FATAL_FAILURE(InstallDeferredBuiltins());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_SkyShadowProjection = c.projection;
        Light& sun = MakeShadowScene();
        std::vector<Object*> cameras;
        FindAllObjectsOfClass(Camera::kClassID, &cameras, false);
        ASSERT_EQ(cameras.size(), 1u);
        Camera& doomed = *static_cast<Camera*>(cameras.front());
        const InstanceID doomedID = doomed.GetInstanceID();
        Camera& other = MakeCamera("Other", 1.0F, Vector3f(0, 7, -7));
        TransformOf(other.GetGameObject()).SetLocalRotation(QuaternionFromEuler(Vector3f(0.785398F, 0, 0)));
        other.SetClearFlags(Camera::kClearSolidColor);
        other.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        other.SetFar(60.0F);
        const int renderingPath = c.deferred ? Camera::kRenderPathDeferredLighting : Camera::kRenderPathForward;
        doomed.SetRenderingPath(renderingPath);
        other.SetRenderingPath(renderingPath);
        Light* shadowed = &sun;
        Vector3f casterAt(-8, 5, 0);
        if (c.spot)
        {
            shadowed =
                &MakeLight("Spot", kLightSpot, Vector3f(0, 8, 3), QuaternionFromEuler(Vector3f(1.5707964F, 0, 0)));
            shadowed->SetColor(ColorRGBA(0, 0, 1, 1));
            shadowed->SetRange(12.0F);
            shadowed->SetRenderMode(kLightRenderImportant);
            // Above the view, right under the spot.
            casterAt = Vector3f(0, 6.5F, 3);
        }
        CastHardShadows(*shadowed);
        MeshRenderer& caster = MakeMeshObject("Caster", *m_Material, MakeBox(Vector3f(0.3F, 0.3F, 0.3F)), casterAt);
        VisibilityNoticeTrigger trigger(VisibilityNoticeTrigger::Destroying(c.wholeObject), doomed, m_Made);
        trigger.Hook(caster);

        Frame();
        EXPECT_EQ(GetOutermostRenderLoop().GetLastPath(),
                  c.deferred ? RenderLoop::kRenderPathDeferred : RenderLoop::kRenderPathForward);
        const std::vector<uint8_t> acted = FrameOfTheNotice(trigger);
        ASSERT_TRUE(trigger.acted);
        EXPECT_EQ(FindLiveObject(doomedID), nullptr);
        EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0) << "every map and buffer went back to the pool";
        const std::vector<uint8_t> gone = Frame();

        int lit = 0;
        for (int y = 0; y < kSize; ++y)
        {
            for (int x = 0; x < kSize; ++x)
                lit += Pixel(gone, x, y)[0] + Pixel(gone, x, y)[2] > 60 ? 1 : 0;
        }
        EXPECT_GT(lit, kSize * kSize / 4) << "the other camera draws the scene";
        EXPECT_TRUE(acted == gone) << "the frame of the notice";
        trigger.Unhook();
        // The scene's objects only: the builtin shaders stay for the next case.
        DeleteMadeObjects();
    }
}

TEST_F(ShadowSkyPixelTest, ASixPassSkyFillsTheBackground)
{
    Shader& sky = Make<Shader>();
    ASSERT_TRUE(sky.SetScriptText(SixPassSkyShader().c_str()));
    Material* skyMaterial = Material::CreateWithShader(&sky, 0);
    Shader& lit = Make<Shader>();
    ASSERT_TRUE(lit.SetScriptText(kLitDiffuseShaderText));
    Material* cubeMaterial = Material::CreateWithShader(&lit, 0);
    MakeMeshObject("Cube", *cubeMaterial, MakeBox(Vector3f(1, 1, 1)), Vector3f(0, 0, 0));
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -6));
    camera.SetClearFlags(Camera::kClearSkybox);
    camera.SetFar(20.0F);
    m_RenderSettings->SetSkyboxMaterial(skyMaterial);
    MakeLight("Sun", kLightDirectional);

    std::vector<uint8_t> pixels = Frame();
    // Looking along +z: the +z face (pass 0, red) is behind everything; the cube stays in front.
    EXPECT_EQ(Pixel(pixels, 2, kSize / 2), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Pixel(pixels, kSize - 3, kSize / 2), (std::array<int, 3>{255, 0, 0}));
    const std::array<int, 3> centre = Pixel(pixels, kSize / 2, kSize / 2);
    EXPECT_NE(centre, (std::array<int, 3>{255, 0, 0})) << "the cube is drawn over the sky";
    EXPECT_GT(centre[0], 0);

    // Looking down: the -y face (pass 5, magenta) fills the view.
    TransformOf(camera.GetGameObject()).SetLocalRotation(QuaternionFromEuler(Vector3f(1.5707964F, 0, 0)));
    TransformOf(camera.GetGameObject()).SetLocalPosition(Vector3f(0, 10, 0));
    pixels = Frame();
    EXPECT_EQ(Pixel(pixels, 2, 2), (std::array<int, 3>{255, 0, 255}));

    // A camera's own sky replaces the scene's; a solid-colour clear draws none.
    Shader& own = Make<Shader>();
    ASSERT_TRUE(own.SetScriptText(SixPassSkyShader().c_str()));
    Skybox& skybox = AddComponent<Skybox>(camera.GetGameObject());
    skybox.SetMaterial(Material::CreateWithShader(&own, 0));
    pixels = Frame();
    EXPECT_EQ(Pixel(pixels, 2, 2), (std::array<int, 3>{255, 0, 255}));
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    pixels = Frame();
    EXPECT_EQ(Pixel(pixels, 2, 2), (std::array<int, 3>{0, 0, 0}));
}
} // namespace
