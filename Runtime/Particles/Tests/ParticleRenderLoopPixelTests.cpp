// Particle systems drawn by a camera's render loop on the real OpenGL ES 2.0
// device over a headless EGL context: white billboards in an unlit white
// material before an orthographic camera on a black background, read back.
#include <gtest/gtest.h>
#include <array>
#include <string>
#include <vector>
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Particles/Modules/CurveModules.h"
#include "Runtime/Particles/Tests/ModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticlePixelFixture.h"

namespace
{
using namespace particle_test;

// Adds systems that draw with the fixture's white material, and a frame that both steps and draws.
class ParticleRenderLoopPixelTest : public ParticlePixelTest
{
protected:
    // Works on a copy, so one spec can serve several systems. The renderer is forced on because
    // GetRenderer is dereferenced below. MakeSystem turns playOnAwake off, so the caller has to
    // call Play.
    ParticleSystem& MakeBillboards(const char* name, const Vector3f& position, const SystemSpec& base)
    {
        SystemSpec spec = base;
        spec.position = position;
        spec.withRenderer = true;
        ParticleSystem& system = MakeSystem(name, spec);
        system.GetRenderer()->SetMaterial(PPtr<Material>(m_Material), 0);
        return system;
    }

    // One player frame: the particle steps and renderer update, then the cameras.
    std::vector<uint8_t> Frame(float delta)
    {
        // The step comes first, so the cameras draw the particles as this frame left them.
        RunFrame(delta);
        return DrawCameras();
    }
};

TEST_F(ParticleRenderLoopPixelTest, BurstBillboardsAppearWhiteAtTheirPlacesWithBlackBetween)
{
    SystemSpec spec;
    spec.bursts = {{0.0F, 1}};
    // A billboard of size 1.5 reaches 0.75 from its centre. The one at x = -3 covers -3.75 to
    // -2.25, so the gap probed at -1.5 is well clear of it.
    spec.size = 1.5F;
    const Vector3f places[] = {{-3, 0, 0}, {0, 2.5F, 0}, {3, -2.5F, 0}};
    for (const Vector3f& place : places)
        MakeBillboards("Billboard", place, spec).Play();
    const std::vector<uint8_t> pixels = Frame(0.02F);
    for (const Vector3f& place : places)
        EXPECT_EQ(At(pixels, place), kWhite) << place.x << ", " << place.y;
    for (const Vector3f& gap : {Vector3f(-1.5F, 0, 0), Vector3f(1.5F, 0, 0), Vector3f(0, 0, 0), Vector3f(0, -3.5F, 0), Vector3f(-4, 4, 0)})
        EXPECT_EQ(At(pixels, gap), kBlack) << gap.x << ", " << gap.y;
}

TEST_F(ParticleRenderLoopPixelTest, AOneShotBurstShowsTheFrameAfterPlayAndIsGoneAfterItsLifetime)
{
    SystemSpec spec;
    spec.bursts = {{0.0F, 1}};
    spec.size = 2.0F;
    spec.looping = false;
    spec.length = 0.5F;
    spec.lifetime = 0.4F;
    ParticleSystem& system = MakeBillboards("OneShot", Vector3f(0, 0, 0), spec);
    // The same point is probed before and after Play, so the later white can only come from the
    // burst.
    EXPECT_EQ(At(Frame(0.1F), Vector3f(0, 0, 0)), kBlack) << "nothing before Play";
    system.Play();
    EXPECT_EQ(At(Frame(0.1F), Vector3f(0, 0, 0)), kWhite);
    std::vector<uint8_t> pixels;
    // With the frame above, these eight make 0.9 seconds since Play, past both the 0.4 lifetime
    // and the 0.5 length. The system has then lost its particle and also stopped by itself.
    for (int frame = 0; frame < 8; ++frame)
        pixels = Frame(0.1F);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(At(pixels, Vector3f(0, 0, 0)), kBlack);
}

TEST_F(ParticleRenderLoopPixelTest, TheSizeModuleDrawsABillboardTwiceAsLargeAndANegativeSizeNotAtAll)
{
    SystemSpec spec;
    spec.bursts = {{0.0F, 1}};
    spec.size = 1.0F;
    ParticleSystem& doubled = MakeBillboards("Doubled", Vector3f(-2.5F, 0, 0), spec);
    doubled.GetSizeModule().SetEnabled(true);
    // The curve value multiplies the start size: 1.0 * 2.0 = 2.0.
    particle_test::SetConstant(doubled.GetSizeModule().curve, 2.0F);
    ParticleSystem& plain = MakeBillboards("Plain", Vector3f(2.5F, 0, 0), spec);
    ParticleSystem& negative = MakeBillboards("Negative", Vector3f(0, 3, 0), spec);
    negative.GetSizeModule().SetEnabled(true);
    // Both ends of the line are below zero, so the size is negative at whatever age the particle
    // is drawn.
    particle_test::SetLine(negative.GetSizeModule().curve, -1.0F, -2.0F);
    for (ParticleSystem* system : {&doubled, &plain, &negative})
        system->Play();
    const std::vector<uint8_t> pixels = Frame(0.02F);
    // A unit billboard reaches 0.5 from its centre; doubled, 1.
    EXPECT_EQ(At(pixels, Vector3f(-2.5F + 0.8F, 0, 0)), kWhite);
    // The doubled billboard covers x from -3.5 to -1.5. The probe at -1.7 is inside it but would
    // miss a unit billboard, which ends at -2; the probe at -1.2 is outside both.
    EXPECT_EQ(At(pixels, Vector3f(-2.5F, 0.8F, 0)), kWhite);
    EXPECT_EQ(At(pixels, Vector3f(-2.5F + 1.3F, 0, 0)), kBlack);
    EXPECT_EQ(At(pixels, Vector3f(2.5F, 0, 0)), kWhite);
    // The same 0.8 offset that is white on the doubled billboard is black here, because the plain
    // one ends at x = 3.
    EXPECT_EQ(At(pixels, Vector3f(2.5F + 0.8F, 0, 0)), kBlack);
    EXPECT_EQ(At(pixels, Vector3f(0, 3, 0)), kBlack) << "a negative size draws nothing";
    // Shows that the black pixel is not due to a missing particle, and guards the read of size[0]
    // below.
    ASSERT_EQ(negative.GetParticleCount(), 1u);
    // The stored size is still the start size; the module's factor is not written back into the
    // particle.
    EXPECT_EQ(negative.GetParticles().size[0], 1.0F);
}
} // namespace
