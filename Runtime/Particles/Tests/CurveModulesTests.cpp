// The colour, size and rotation modules at work in a playing system: the
// drawn colours and sizes (never the stored ones) over the particles' age
// or speed, and the spin they add in each step.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "Runtime/Particles/Modules/CurveModules.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/Modules/VelocityModules.h"
#include "Runtime/Particles/Tests/ModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using namespace particle_test;
using CurveModuleTest = ParticleSceneTest;

// Plays small particle systems and checks what the colour, size and rotation modules do to each
// particle. A test describes one burst at time 0, sets its modules up, calls Play and runs frames;
// the particles exist only after the first frame. A DrawnValues built after a frame holds the
// modulated sizes and colours, while the system's own arrays must still hold the start values.
// Spin is different: the modules write it into the arrays during the step. One test needs no scene
// and passes a bare store straight to the modules.
SystemSpec Burst(int count, float lifetime)
{
    SystemSpec spec;
    spec.bursts = {{0.0F, count}};
    spec.lifetime = lifetime;
    return spec;
}

// Share of the life already spent: with a start lifetime of 5 and 4 left, (5 - 4) / 5 = 0.2. The
// start lifetime must not be 0, or this divides 0 by 0.
float AgeOf(ParticleSystem& system, size_t i)
{
    const ParticleArrays& store = system.GetParticles();
    return (store.startLifetime[i] - store.lifetime[i]) / store.startLifetime[i];
}

TEST_F(CurveModuleTest, ASizeCurveBelowZeroDrawsSizeZeroAndTheStoredSizesStay)
{
    ParticleSystem& system = MakeSystem("Shrinking", Burst(3, 1.0F));
    system.GetSizeModule().SetEnabled(true);
    // 1 at birth, 0 at half its life, -1 at its end.
    SetLine(system.GetSizeModule().curve, 1.0F, -1.0F);
    system.Play();
    // The two frames add up to 0.7 of a life of 1. At age 0.7 the line gives 1 - 1.4 = -0.4, which
    // has to be drawn as 0.
    for (const float frame : {0.2F, 0.5F})
    {
        RunFrame(frame);
        ASSERT_EQ(system.GetParticleCount(), 3u);
        DrawnValues drawn(system);
        for (size_t i = 0; i < 3; ++i)
        {
            const float age = AgeOf(system, i);
            EXPECT_NEAR(drawn.data.sizes[i], std::max(1.0F - 2.0F * age, 0.0F), 1e-5F) << "age " << age;
            EXPECT_GE(drawn.data.sizes[i], 0.0F);
            EXPECT_EQ(system.GetParticles().size[i], 1.0F) << "the store keeps the start size";
        }
    }
    EXPECT_GT(AgeOf(system, 0), 0.5F) << "the last frame reached the negative half";
    // An exact 0 is expected here: the negative value is clamped, not merely brought close to
    // zero.
    EXPECT_EQ(DrawnValues(system).data.sizes[0], 0.0F);
}

TEST_F(CurveModuleTest, AConstantSizeOfTwoDoublesEveryDrawnSize)
{
    // 0.75 and 1.5 are exact in binary, so the drawn and stored sizes can be compared without a
    // tolerance.
    SystemSpec spec = Burst(4, 5.0F);
    spec.size = 0.75F;
    ParticleSystem& system = MakeSystem("Doubled", spec);
    system.GetSizeModule().SetEnabled(true);
    SetConstant(system.GetSizeModule().curve, 2.0F);
    system.Play();
    RunFrame(0.1F);
    DrawnValues drawn(system);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(drawn.data.sizes[i], 1.5F);
        EXPECT_EQ(system.GetParticles().size[i], 0.75F);
    }
}

// Adding one before the shift keeps 255 neutral: 200 x 256 >> 8 is 200 again, whereas 200 x 255 >>
// 8 would be 199. For a value of 128, 200 x 129 = 25800, and shifted by 8 that is 100.
TEST_F(CurveModuleTest, TheColourModuleMultipliesEachChannelByItsValuePlusOneOverTwoHundredFiftySix)
{
    struct Case
    {
        PackedColorRGBA value, drawn;
    };
    const PackedColorRGBA start(200, 100, 50, 180);
    const Case cases[] = {
        {PackedColorRGBA(255, 255, 255, 255), start},                     // white leaves the colour
        {PackedColorRGBA(255, 255, 255, 0), PackedColorRGBA(200, 100, 50, 0)}, // alpha 0: a >> 8
        {PackedColorRGBA(128, 0, 255, 128), PackedColorRGBA(100, 0, 50, 90)},  // c x 129 >> 8, c >> 8
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeSystem("Tinted", Burst(2, 5.0F));
        // Set before the first frame, because a particle takes its start colour when it is
        // emitted.
        system.GetInitialModule().startColor.maxColor = start;
        ColorModule& color = system.GetColorModule();
        color.SetEnabled(true);
        color.gradient.maxColor = c.value;
        system.Play();
        RunFrame(0.1F);
        DrawnValues drawn(system);
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(drawn.data.colors[i], c.drawn) << int(c.value.r) << " " << int(c.value.a);
            EXPECT_EQ(system.GetParticles().color[i], start);
        }
    }
}

TEST_F(CurveModuleTest, TwoEqualColoursGiveThatColourWhateverTheRandomByteAndAGradientFollowsTheAge)
{
    ParticleSystem& system = MakeSystem("Even", Burst(6, 1.0F));
    ColorModule& color = system.GetColorModule();
    color.SetEnabled(true);
    color.gradient.minMaxState = MinMaxGradient::kTwoColors;
    // With equal ends a blend by any random byte must return the same colour, so a rounding loss
    // in the blend would show as 254 in place of 255.
    color.gradient.minColor = color.gradient.maxColor = PackedColorRGBA(255, 0, 255, 255);
    system.Play();
    RunFrame(0.1F);
    {
        // The block ends this snapshot before the gradient changes and further frames run.
        DrawnValues drawn(system);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(drawn.data.colors[i], PackedColorRGBA(255, 0, 255, 255));
    }
    // White to black over the life: the red drawn falls with the age.
    color.gradient.minMaxState = MinMaxGradient::kGradient;
    Gradient& ramp = color.gradient.maxGradient;
    ramp.m_Keys[0] = PackedColorRGBA(255, 255, 255, 255);
    ramp.m_Keys[1] = PackedColorRGBA(0, 0, 0, 255);
    ramp.m_ColorTimes[0] = 0;
    // Key times are 16-bit fractions of the life, so 65535 is its very end.
    ramp.m_ColorTimes[1] = 65535;
    ramp.m_NumColorKeys = 2;
    // Both starting values lie outside the real ranges, so the first pass of the loop meets the
    // strict comparisons.
    float previousAge = -1.0F;
    int previousRed = 256;
    // Together with the first 0.1 s these frames reach at most 0.9 s, so the particles, which live
    // 1 s, are still there to be read.
    for (int frame = 0; frame < 4; ++frame)
    {
        RunFrame(0.2F);
        DrawnValues drawn(system);
        const float age = AgeOf(system, 0);
        ASSERT_GT(age, previousAge);
        // The ramp's red is rounded to a byte and then goes through the same multiply. At age 0.5
        // it is 128, and 255 x 129 >> 8 = 128.
        const int expected = static_cast<int>((255u * (static_cast<uint32_t>(255.0F * (1.0F - age) + 0.5F) + 1)) >> 8);
        EXPECT_NEAR(drawn.data.colors[0].r, expected, 2) << "age " << age;
        EXPECT_LT(drawn.data.colors[0].r, previousRed);
        previousAge = age;
        previousRed = drawn.data.colors[0].r;
    }
}

// The mapped value is (speed - 0.5) / (1.0 - 0.5), held between 0 and 1. A speed of 0.75 maps to
// 0.5, which gives a size of 2 + 2 x 0.5 = 3 and a spin of 1 + 2 x 0.5 = 2.
TEST_F(CurveModuleTest, SpeedMapsThroughTheRangeAndAParticleAtRestMapsToZero)
{
    ParticleSystem& system = MakeSystem("Fast", Burst(5, 5.0F));
    SizeBySpeedModule& size = system.GetSizeBySpeedModule();
    size.SetEnabled(true);
    size.range.x = 0.5F;
    size.range.y = 1.0F;
    SetLine(size.curve, 2.0F, 4.0F);
    RotationBySpeedModule& spin = system.GetRotationBySpeedModule();
    spin.SetEnabled(true);
    spin.range = size.range;
    SetLine(spin.curve, 1.0F, 3.0F);
    system.Play();
    RunFrame(0.02F);
    ParticleArrays& store = system.GetParticles();
    ASSERT_EQ(store.GetCount(), 5u);
    // Speeds from the velocity and the animated velocity together.
    const struct
    {
        Vector3f velocity, animated;
        float mapped;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0.0F},      // at rest
        {{0, 0.5F, 0}, {0, 0, 0}, 0.0F},   // at the range's start
        {{0, 0, 1}, {0, 0, -0.25F}, 0.5F}, // half way
        {{0, 1, 0}, {0, 0, 0}, 1.0F},
        {{3, 0, 0}, {0, 0, 0}, 1.0F}, // above the range
    };
    for (size_t i = 0; i < 5; ++i)
    {
        // Written straight into the store once the burst exists, and drawn with no frame in
        // between, since a step would change the animated velocity.
        store.velocity[i] = cases[i].velocity;
        store.animatedVelocity[i] = cases[i].animated;
    }
    DrawnValues drawn(system);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(drawn.data.sizes[i], 2.0F + 2.0F * cases[i].mapped, 1e-5F) << "particle " << i;
    // The spin of the next step: the initial module zeroes the animated
    // velocity first, so the velocity alone sets the speed.
    for (size_t i = 0; i < 5; ++i)
        store.animatedVelocity[i] = Vector3f(0, 0, 0);
    // Particle 2 owed its speed of 0.75 to both velocities. The velocity alone now has to supply
    // it, so that the expected 0.5 still holds.
    store.velocity[2] = Vector3f(0, 0.75F, 0);
    RunFrame(0.02F);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(store.angularVelocity[i], 1.0F + 2.0F * cases[i].mapped, 1e-4F) << "particle " << i;
}

TEST_F(CurveModuleTest, TheRotationModuleAddsItsCurveToTheSpinOfEveryStepWithoutAccumulating)
{
    ParticleSystem& system = MakeSystem("Spinning", Burst(2, 5.0F));
    RotationModule& rotation = system.GetRotationModule();
    rotation.SetEnabled(true);
    SetConstant(rotation.curve, 2.0F);
    system.Play();
    RunFrame(0.02F);
    ParticleArrays& store = system.GetParticles();
    ASSERT_TRUE(store.UsesAngularVelocity());
    // Taken after the first frame, so the difference below covers exactly the five steps of the
    // loop.
    const float start = store.rotation[0];
    for (int frame = 0; frame < 5; ++frame)
    {
        RunFrame(0.02F);
        // The spin stays at 2 in each step. Were it not reset before the module adds its curve, it
        // would grow to 4, 6 and so on.
        EXPECT_EQ(store.angularVelocity[0], 2.0F);
    }
    EXPECT_NEAR(store.rotation[0] - start, 2.0F * 0.1F, 1e-5F);

    // State 3 without polynomials: maxCurve at the age times the scalar, the same for both.
    rotation.curve.minMaxState = MinMaxCurve::kTwoScalars;
    rotation.curve.maxCurve = Line(1.0F, 3.0F);
    // Far below the upper curve on purpose: any blend towards it would pull the spin under 2, the
    // least the upper curve times the scalar can give.
    rotation.curve.minCurve = Line(-5.0F, -5.0F);
    rotation.curve.scalar = 2.0F;
    rotation.curve.polynomialsReady = false;
    // The step evaluates the curve before it ages the particle.
    const float age = AgeOf(system, 0);
    RunFrame(0.02F);
    EXPECT_NEAR(store.angularVelocity[0], (1.0F + 2.0F * age) * 2.0F, 1e-4F);
    EXPECT_EQ(store.angularVelocity[0], store.angularVelocity[1]);
}

// The modules must neither create the missing angular velocities nor turn the particles
// themselves. The lifetimes give a valid age of (2 - 1) / 2 = 0.5, so the age is no reason for the
// store to stay unchanged.
TEST(RotationModuleStoreTest, AStoreWithoutAngularVelocitiesIsLeftAlone)
{
    ParticleArrays store;
    ASSERT_TRUE(store.Resize(2));
    for (size_t i = 0; i < 2; ++i)
    {
        store.rotation[i] = 0.5F;
        store.lifetime[i] = 1.0F;
        store.startLifetime[i] = 2.0F;
        store.randomSeed[i] = static_cast<uint32_t>(i);
    }
    RotationModule rotation;
    SetConstant(rotation.curve, 4.0F);
    rotation.Update(store, 0, 2);
    RotationBySpeedModule bySpeed;
    SetConstant(bySpeed.curve, 4.0F);
    bySpeed.Update(store, 0, 2);
    EXPECT_FALSE(store.UsesAngularVelocity());
    EXPECT_EQ(store.rotation[0], 0.5F);
}

// A start lifetime of 0 (a lifetime curve at 0 when the burst fires) lets a
// particle live through its emission frame: every module then sees it at the
// end of its life, never 0 / 0.
TEST_F(CurveModuleTest, AParticleBornWithNoLifeIsAtTheEndOfItInEveryModule)
{
    ParticleSystem& system = MakeSystem("Stillborn", Burst(2, 1.0F));
    // Replaces the lifetime of 1 given to the burst, and has to come before Play because the value
    // is read at emission.
    SetLine(system.GetInitialModule().startLifetime, 0.0F, 0.0F);
    system.GetSizeModule().SetEnabled(true);
    // The line's ends differ, as do those of the other modules' curves that are checked, so a
    // result of 3 can only mean age 1; age 0 would draw 1.
    SetLine(system.GetSizeModule().curve, 1.0F, 3.0F);
    ColorModule& color = system.GetColorModule();
    color.SetEnabled(true);
    color.gradient.minMaxState = MinMaxGradient::kGradient;
    color.gradient.maxGradient.m_Keys[1] = PackedColorRGBA(0, 0, 0, 255);
    UVModule& uv = system.GetUVModule();
    uv.SetEnabled(true);
    uv.tilesX = 4;
    SetLine(uv.frameOverTime, 0.0F, 0.75F);
    system.GetRotationModule().SetEnabled(true);
    SetLine(system.GetRotationModule().curve, 0.0F, 5.0F);
    VelocityModule& velocity = system.GetVelocityModule();
    velocity.SetEnabled(true);
    SetLine(velocity.x, 0.0F, 7.0F);
    SetLine(velocity.y, 0.0F, 0.0F);
    SetLine(velocity.z, 0.0F, 0.0F);
    system.Play();
    RunFrame(0.02F);
    ParticleArrays& store = system.GetParticles();
    ASSERT_EQ(store.GetCount(), 2u);
    // Makes sure the zero lifetime really reached the store, without which the checks below would
    // prove nothing about it.
    ASSERT_EQ(store.startLifetime[0], 0.0F);
    DrawnValues drawn(system);
    EXPECT_EQ(drawn.data.sizes[0], 3.0F);
    EXPECT_EQ(drawn.data.colors[0], PackedColorRGBA(0, 0, 0, 255));
    EXPECT_EQ(drawn.data.sheetValues[0], 0.75F);
    EXPECT_EQ(store.angularVelocity[0], 5.0F);
    EXPECT_EQ(store.animatedVelocity[0], Vector3f(7.0F, 0, 0));
    // A NaN age would pass through the velocity curve into the animated velocity and from there
    // into the position.
    EXPECT_TRUE(std::isfinite(store.position[0].x));
}
} // namespace
