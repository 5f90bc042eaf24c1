// Lines, trails and legacy particles drawn by a camera's render loop on the
// real OpenGL ES 2.0 device over a headless EGL context: white strips and
// quads in an unlit white material before an orthographic camera on a black
// background, read back.
#include <gtest/gtest.h>
#include <array>
#include <vector>
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Particles/Tests/LegacySceneFixture.h"
#include "Runtime/Particles/Tests/ParticlePixelFixture.h"

namespace
{
using namespace particle_test;

// Each test builds its objects with MakeWith, runs one or more player frames with Frame and
// samples the returned pixels at world positions through At. The samples sit well inside or well
// outside the drawn shape, so rounding at an edge cannot turn a result.
class LinesAndLegacyPixelTest : public ParticlePixelTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        // The base call comes along because this override replaces it: without it the classes the
        // pixel fixture registers would be missing.
        ParticlePixelTest::RegisterExtraClassCallbacks();
        legacy_test::RegisterLegacyClassCallbacks();
    }
    void SetUp() override
    {
        ParticlePixelTest::SetUp();
        // The legacy generators start from their seeds, as after a level load.
        GetGlobalCallbacks()[kLevelLoadedCallbacks].Invoke();
    }

    template<class... Components>
    GameObject& MakeWith(const char* name, const Vector3f& position)
    {
        // The object stays inactive until it has its position and all its components, so
        // activation finds them complete and already in place. The fold over the comma operator
        // adds the components from left to right, in the order of the template arguments.
        GameObject& gameObject = MakeGameObject(name, false);
        TransformOf(gameObject).SetLocalPosition(position);
        (gameObject.AddComponentInternal(&Make<Components>()), ...);
        gameObject.Activate();
        m_Made.push_back(&gameObject);
        return gameObject;
    }

    // One player frame: the legacy pass, the renderer update, then the cameras.
    std::vector<uint8_t> Frame(float delta)
    {
        // FrameDelta returns a reference, and it is set first so that the updates below already
        // run with this step.
        FrameDelta() = delta;
        UpdateLegacyParticleEmitters();
        UpdateAllRenderers();
        return DrawCameras();
    }
};

TEST_F(LinesAndLegacyPixelTest, AWhiteLineLightsThePixelsBetweenItsPointsWithinItsWidth)
{
    GameObject& gameObject = MakeWith<LineRenderer>("Line", Vector3f(0, 0, 0));
    LineRenderer* line = static_cast<LineRenderer*>(gameObject.FindComponent(LineRenderer::kClassID));
    line->SetMaterial(PPtr<Material>(m_Material), 0);
    line->SetPositions({Vector3f(-3, 1, 0), Vector3f(3, 1, 0)});
    // A width of 1 round y = 1 covers y from 0.5 to 1.5. The samples at 0.7 and 1.3 are therefore
    // lit, and those at 0 and 2 miss the strip by half a unit.
    line->SetWidths(1.0F, 1.0F);
    const std::vector<uint8_t> pixels = Frame(0.02F);
    for (const Vector3f& on : {Vector3f(0, 1, 0), Vector3f(-2.5F, 1, 0), Vector3f(2.5F, 1, 0), Vector3f(0, 1.3F, 0), Vector3f(0, 0.7F, 0)})
        EXPECT_EQ(At(pixels, on), kWhite) << on.x << ", " << on.y;
    // The strip ends at x = -3 and 3, so the samples at 3.8 to either side also show that it is
    // not drawn past its end points.
    for (const Vector3f& off : {Vector3f(0, 2, 0), Vector3f(0, 0, 0), Vector3f(-3.8F, 1, 0), Vector3f(3.8F, 1, 0)})
        EXPECT_EQ(At(pixels, off), kBlack) << off.x << ", " << off.y;
}

TEST_F(LinesAndLegacyPixelTest, ATrailLightsThePathOfAnObjectMovedForTenFrames)
{
    GameObject& gameObject = MakeWith<TrailRenderer>("Trail", Vector3f(-3, -2, 0));
    TrailRenderer* trail = static_cast<TrailRenderer*>(gameObject.FindComponent(TrailRenderer::kClassID));
    trail->SetMaterial(PPtr<Material>(m_Material), 0);
    trail->SetWidths(0.8F, 0.8F);
    std::vector<uint8_t> pixels;
    // Eleven passes, since frame 0 draws the object at its start. The object then moves 0.6 a
    // frame, from x = -3 to -3 + 0.6 x 10 = 3.
    for (int frame = 0; frame <= 10; ++frame)
    {
        // The clock and the frame delta advance by the same 0.05 s, so code that reads either one
        // sees the same passage of time.
        m_Clock.SetTime(0.05 * frame);
        TransformOf(gameObject).SetLocalPosition(Vector3f(-3.0F + 0.6F * static_cast<float>(frame), -2, 0));
        pixels = Frame(0.05F);
    }
    // One point for each drawn frame, the one at the start included.
    EXPECT_EQ(trail->GetPoints().size(), 11u);
    for (const Vector3f& on : {Vector3f(-2.5F, -2, 0), Vector3f(0, -2, 0), Vector3f(2.5F, -2, 0)})
        EXPECT_EQ(At(pixels, on), kWhite) << on.x;
    // A width of 0.8 covers y from -2.4 to -1.6, and x = -4 and 4 lie one unit beyond the ends of
    // the path.
    for (const Vector3f& off : {Vector3f(0, -3, 0), Vector3f(0, 0, 0), Vector3f(-4, -2, 0), Vector3f(4, -2, 0)})
        EXPECT_EQ(At(pixels, off), kBlack) << off.x << ", " << off.y;
}

TEST_F(LinesAndLegacyPixelTest, ALegacyEmitterAnimatorAndRendererLightPixelsRoundTheEmitter)
{
    GameObject& gameObject = MakeWith<EllipsoidParticleEmitter, ParticleAnimator, ParticleRenderer>("Legacy", Vector3f(2, 2, 0));
    auto* emitter = static_cast<EllipsoidParticleEmitter*>(gameObject.FindComponent(EllipsoidParticleEmitter::kClassID));
    emitter->SetEllipsoid(Vector3f(0.3F, 0.3F, 0.3F));
    ParticleEmitter::Settings& s = emitter->GetSettings();
    // Equal minimum and maximum leave nothing to chance: every particle has size 1 and the
    // emission rate is 100.
    s.minSize = s.maxSize = 1.0F;
    s.minEmission = s.maxEmission = 100.0F;
    auto* renderer = static_cast<ParticleRenderer*>(gameObject.FindComponent(ParticleRenderer::kClassID));
    renderer->SetMaterial(PPtr<Material>(m_Material), 0);
    // This frame and the three in the loop make 0.4 s. At 100 particles a second that is about 40,
    // so the check for more than 20 leaves room for a slow start. Only the last frame's pixels are
    // kept.
    std::vector<uint8_t> pixels = Frame(0.1F);
    for (int frame = 0; frame < 3; ++frame)
        pixels = Frame(0.1F);
    EXPECT_GT(emitter->GetParticles().size(), 20u);
    EXPECT_EQ(At(pixels, Vector3f(2, 2, 0)), kWhite);
    // The nearest of these samples is 2 units from the emitter, far beyond a small ellipsoid
    // filled with particles of size 1.
    for (const Vector3f& off : {Vector3f(0, 0, 0), Vector3f(-2, 2, 0), Vector3f(2, -2, 0), Vector3f(2, 4, 0)})
        EXPECT_EQ(At(pixels, off), kBlack) << off.x << ", " << off.y;
}
} // namespace
