// Where every optional module draws its per-particle random values: the
// particle's seed plus the module's fixed offset, the same value in every
// frame, and the three axes of a vector module from one sequence. Observed
// through the system's real frames and draw values.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include "Runtime/Particles/Modules/CurveModules.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/Modules/VelocityModules.h"
#include "Runtime/Particles/Tests/ModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using namespace particle_test;
using ModuleRandomTest = ParticleSceneTest;

// Output n (from 1) of the generator seeded with seed + offset, as a float.
float Output(uint32_t seed, uint32_t offset, int n)
{
    ParticleRandomGenerator generator;
    // The sum is unsigned and wraps at 32 bits, which the large offsets make common. The expected
    // value has to wrap in the same way as the module's.
    generator.Seed(seed + offset);
    uint32_t word = 0;
    for (int i = 0; i < n; ++i)
        word = generator.Next();
    return ParticleRandomBitsToFloat(word);
}

// A colour module between black and white draws 255 x (v + 1) >> 8 per
// channel from white, v = 255 k >> 8 with k = (first output >> 15) & 255.
float DrawnRedFromByte(uint32_t seed, uint32_t offset)
{
    ParticleRandomGenerator generator;
    generator.Seed(seed + offset);
    // Takes bits 15 to 22 of the first output. For k = 128, v = 32640 >> 8 = 127 and the red is
    // 32640 >> 8 = 127. For k = 255 the red is 254, so full white is not reached.
    const uint32_t k = (generator.Next() >> 15) & 255u;
    const uint32_t v = (255u * k) >> 8;
    return static_cast<float>((255u * (v + 1)) >> 8);
}

// One row describes one random draw: how to switch the module on, where its result can be seen and
// which output of the seeded generator it should equal. A new random module needs a row here and
// no new test code.
struct OffsetRow
{
    // Labels the failure messages and the system, and also picks out the force row in the test, so
    // renaming that row changes what is checked.
    const char* name;
    uint32_t offset;
    std::function<void(ParticleSystem&)> configure;
    // What the test reads of particle i after two frames.
    std::function<float(ParticleSystem&, size_t)> observe;
    std::function<float(uint32_t seed, uint32_t offset)> expected;
};

// Velocity x, y and z random between 0 and 1, 2 and 3.
void ConfigureVelocity(ParticleSystem& s)
{
    // The upper bounds differ from axis to axis, so the rows below expect 1, 2 and 3 times their
    // output and a swapped axis does not pass.
    VelocityModule& v = s.GetVelocityModule();
    v.SetEnabled(true);
    SetTwoScalars(v.x, 0, 1);
    SetTwoScalars(v.y, 0, 2);
    SetTwoScalars(v.z, 0, 3);
}

float Drawn(ParticleSystem& system, size_t i, bool color)
{
    // Sizes and colours are worked out for drawing, so they are computed anew on every call from
    // the particles as they are now. The result is returned by value because the arrays belong to
    // this local object.
    DrawnValues drawn(system);
    return color ? static_cast<float>(drawn.data.colors[i].r) : drawn.data.sizes[i];
}

// The velocity axes share one offset and differ in the output number, as do the two clamp rows.
// The two UV rows have an offset each, since frame and row are separate draws.
const OffsetRow kRows[] = {
    {"SizeModule", 2368504881u,
     [](ParticleSystem& s) {
         s.GetSizeModule().SetEnabled(true);
         // Between the constants 0 and 1 the evaluated value is the random number itself, so it
         // can be compared with the generator's output without further arithmetic.
         SetTwoScalars(s.GetSizeModule().curve, 0, 1);
     },
     [](ParticleSystem& s, size_t i) { return Drawn(s, i, false); }, [](uint32_t seed, uint32_t o) { return Output(seed, o, 1); }},
    {"SizeBySpeedModule", 4085612399u,
     [](ParticleSystem& s) {
         s.GetSizeBySpeedModule().SetEnabled(true);
         // Two constants give the same result at any speed, so the row tests the random draw and
         // not the speed mapping.
         SetTwoScalars(s.GetSizeBySpeedModule().curve, 0, 1);
     },
     [](ParticleSystem& s, size_t i) { return Drawn(s, i, false); }, [](uint32_t seed, uint32_t o) { return Output(seed, o, 1); }},
    {"RotationModule", 1793934638u,
     [](ParticleSystem& s) {
         s.GetRotationModule().SetEnabled(true);
         SetTwoScalars(s.GetRotationModule().curve, 0, 1);
     },
     [](ParticleSystem& s, size_t i) { return s.GetParticles().angularVelocity[i]; },
     [](uint32_t seed, uint32_t o) { return Output(seed, o, 1); }},
    {"RotationBySpeedModule", 3737431713u,
     [](ParticleSystem& s) {
         s.GetRotationBySpeedModule().SetEnabled(true);
         SetTwoScalars(s.GetRotationBySpeedModule().curve, 0, 1);
     },
     [](ParticleSystem& s, size_t i) { return s.GetParticles().angularVelocity[i]; },
     [](uint32_t seed, uint32_t o) { return Output(seed, o, 1); }},
    {"ColorModule", 1494990940u,
     [](ParticleSystem& s) {
         ColorModule& color = s.GetColorModule();
         color.SetEnabled(true);
         color.gradient.minMaxState = MinMaxGradient::kTwoColors;
         // Only the lower colour is set. The upper one keeps its default white, which the expected
         // value counts on.
         color.gradient.minColor = PackedColorRGBA(0, 0, 0, 0);
     },
     [](ParticleSystem& s, size_t i) { return Drawn(s, i, true); }, &DrawnRedFromByte},
    {"ColorBySpeedModule", 1089181156u,
     [](ParticleSystem& s) {
         ColorBySpeedModule& color = s.GetColorBySpeedModule();
         color.SetEnabled(true);
         color.gradient.minMaxState = MinMaxGradient::kTwoColors;
         color.gradient.minColor = PackedColorRGBA(0, 0, 0, 0);
     },
     [](ParticleSystem& s, size_t i) { return Drawn(s, i, true); }, &DrawnRedFromByte},
    // The three axes: first, second and third output of one sequence.
    {"VelocityModule x", 3774601268u, &ConfigureVelocity,
     [](ParticleSystem& s, size_t i) { return s.GetParticles().animatedVelocity[i].x; },
     [](uint32_t seed, uint32_t o) { return Output(seed, o, 1); }},
    {"VelocityModule y", 3774601268u, &ConfigureVelocity,
     [](ParticleSystem& s, size_t i) { return s.GetParticles().animatedVelocity[i].y; },
     [](uint32_t seed, uint32_t o) { return 2 * Output(seed, o, 2); }},
    {"VelocityModule z", 3774601268u, &ConfigureVelocity,
     [](ParticleSystem& s, size_t i) { return s.GetParticles().animatedVelocity[i].z; },
     [](uint32_t seed, uint32_t o) { return 3 * Output(seed, o, 3); }},
    // One step of 0.02 s after the burst: velocity = force x 0.02.
    {"ForceModule", 306581307u,
     [](ParticleSystem& s) {
         ForceModule& f = s.GetForceModule();
         f.SetEnabled(true);
         // All three axes are random though only y is read: y is the second output of the
         // sequence. An output of 0.5 gives a force of 25 and a velocity of 25 x 0.02 = 0.5.
         SetTwoScalars(f.x, 0, 50);
         SetTwoScalars(f.y, 0, 50);
         SetTwoScalars(f.z, 0, 50);
     },
     [](ParticleSystem& s, size_t i) { return s.GetParticles().velocity[i].y; },
     [](uint32_t seed, uint32_t o) { return 50 * Output(seed, o, 2) * 0.02F; }},
    // A speed of 10 is cut to the random limit.
    {"ClampVelocityModule magnitude", 322376503u,
     [](ParticleSystem& s) {
         // Far above the highest limit of 1, so the clamp acts on every particle and the speed
         // left over is the limit itself.
         s.GetInitialModule().startSpeed.SetScalar(10.0F);
         ClampVelocityModule& clamp = s.GetClampVelocityModule();
         clamp.SetEnabled(true);
         SetTwoScalars(clamp.magnitude, 0, 1);
     },
     [](ParticleSystem& s, size_t i) { return Magnitude(s.GetParticles().velocity[i]); },
     [](uint32_t seed, uint32_t o) { return Output(seed, o, 1); }},
    {"ClampVelocityModule separate z", 322376503u,
     [](ParticleSystem& s) {
         s.GetInitialModule().startSpeed.SetScalar(10.0F);
         ClampVelocityModule& clamp = s.GetClampVelocityModule();
         clamp.SetEnabled(true);
         // Each axis now has its own limit, and z takes the third output. The expected value is
         // positive, so the row relies on the particles flying towards +z faster than their limit.
         clamp.separateAxis = true;
         SetTwoScalars(clamp.x, 0, 1);
         SetTwoScalars(clamp.y, 0, 1);
         SetTwoScalars(clamp.z, 0, 1);
     },
     [](ParticleSystem& s, size_t i) { return s.GetParticles().velocity[i].z; },
     [](uint32_t seed, uint32_t o) { return Output(seed, o, 3); }},
    {"UVModule frame", 326370691u,
     [](ParticleSystem& s) {
         UVModule& uv = s.GetUVModule();
         uv.SetEnabled(true);
         SetTwoScalars(uv.frameOverTime, 0, 1);
     },
     [](ParticleSystem& s, size_t i) { return DrawnValues(s).data.sheetValues[i]; },
     [](uint32_t seed, uint32_t o) {
         // Only the fractional part is kept, so an output of exactly 1 would wrap round to the
         // first frame.
         const float r = Output(seed, o, 1);
         return r - std::floor(r);
     }},
    // 256 rows of one tile: the sheet value is the start of the random row.
    {"UVModule row", 2941263940u,
     [](ParticleSystem& s) {
         UVModule& uv = s.GetUVModule();
         uv.SetEnabled(true);
         uv.animationType = UVModule::kSingleRow;
         uv.tilesY = 256;
         // Holds the animation at its first frame, so the sheet value depends on the row alone. An
         // output of 0.3 gives floor(76.8) / 256 = 76 / 256.
         uv.frameOverTime.SetScalar(0.0F);
     },
     [](ParticleSystem& s, size_t i) { return DrawnValues(s).data.sheetValues[i]; },
     [](uint32_t seed, uint32_t o) { return std::floor(256.0F * Output(seed, o, 1)) / 256.0F; }},
};

TEST_F(ModuleRandomTest, EachModuleDrawsFromTheParticleSeedPlusItsOwnOffset)
{
    for (const OffsetRow& row : kRows)
    {
        SCOPED_TRACE(row.name);
        SystemSpec spec;
        spec.bursts = {{0.0F, 8}};
        // Long enough that no particle dies in the frames run here, so the count stays at 8 and
        // index i means the same particle throughout.
        spec.lifetime = 100.0F;
        ParticleSystem& system = MakeSystem(row.name, spec);
        row.configure(system);
        system.Play();
        // The first frame brings the burst out and the second is the first full step the particles
        // take. The force row needs exactly this: another frame would add to its velocity.
        RunFrame(0.02F);
        RunFrame(0.02F);
        ASSERT_EQ(system.GetParticleCount(), 8u);
        for (size_t i = 0; i < 8; ++i)
        {
            // Read from the particle and not computed, so the test depends only on how modules use
            // the seed and not on how seeds are handed out.
            const uint32_t seed = system.GetParticles().randomSeed[i];
            EXPECT_NEAR(row.observe(system, i), row.expected(seed, row.offset), 2e-5F) << "particle " << i;
        }
        // The same values in the next frame: nothing random is stored or advanced.
        const float before = row.observe(system, 3);
        RunFrame(0.02F);
        // A constant force adds to the velocity in every frame, so that row's reading grows even
        // though its random value stays the same. The name is a plain char pointer, and wrapping
        // it in a string compares the text and not the address.
        if (std::string(row.name) != "ForceModule")
        {
            EXPECT_NEAR(row.observe(system, 3), before, 2e-5F) << "the next frame";
        }
    }
}

TEST_F(ModuleRandomTest, TwoParticlesWithTheSameSeedGetTheSameSizeColourAndSpin)
{
    SystemSpec spec;
    spec.bursts = {{0.0F, 2}};
    spec.lifetime = 10.0F;
    ParticleSystem& system = MakeSystem("Twins", spec);
    system.GetSizeModule().SetEnabled(true);
    SetTwoScalars(system.GetSizeModule().curve, 0.5F, 3.0F);
    system.GetRotationModule().SetEnabled(true);
    SetTwoScalars(system.GetRotationModule().curve, -2.0F, 2.0F);
    ColorModule& color = system.GetColorModule();
    color.SetEnabled(true);
    color.gradient.minMaxState = MinMaxGradient::kTwoColors;
    color.gradient.minColor = PackedColorRGBA(10, 20, 30, 40);
    system.Play();
    RunFrame(0.02F);
    ParticleArrays& store = system.GetParticles();
    ASSERT_EQ(store.GetCount(), 2u);
    {
        DrawnValues drawn(system);
        // Shows first that two seeds do give different sizes. Without this the equalities at the
        // end would also hold if the seed were ignored.
        ASSERT_NE(drawn.data.sizes[0], drawn.data.sizes[1]) << "different seeds differ";
    }
    // Nothing drawn from the old seed is kept, so overwriting it is enough to make the second
    // particle a twin of the first.
    store.randomSeed[1] = store.randomSeed[0];
    // The spin is stored in the particle arrays during a frame, so it needs one more frame to
    // follow the new seed. Sizes and colours are computed afresh by the DrawnValues below.
    RunFrame(0.02F);
    DrawnValues drawn(system);
    EXPECT_EQ(drawn.data.sizes[0], drawn.data.sizes[1]);
    EXPECT_EQ(drawn.data.colors[0], drawn.data.colors[1]);
    EXPECT_EQ(store.angularVelocity[0], store.angularVelocity[1]);
}

TEST_F(ModuleRandomTest, RandomizePerFrameGivesAParticleANewForceEachFrameAndWithoutItNever)
{
    for (const bool randomize : {false, true})
    {
        SCOPED_TRACE(randomize ? "per frame" : "per particle");
        SystemSpec spec;
        spec.bursts = {{0.0F, 1}};
        spec.lifetime = 100.0F;
        ParticleSystem& system = MakeSystem("Gusty", spec);
        ForceModule& force = system.GetForceModule();
        force.SetEnabled(true);
        force.randomizePerFrame = randomize;
        // Only x is random. With y and z held at zero the whole effect can be read from one
        // velocity component.
        SetTwoScalars(force.x, 0, 10);
        SetConstant(force.y, 0);
        SetConstant(force.z, 0);
        system.Play();
        RunFrame(0.02F);
        std::vector<float> changes;
        // Taken after the frame that emits the particle, so each change recorded below comes from
        // one full step.
        float previous = system.GetParticles().velocity[0].x;
        for (int frame = 0; frame < 5; ++frame)
        {
            RunFrame(0.02F);
            const float now = system.GetParticles().velocity[0].x;
            // The change in one frame is the force times 0.02, between 0 and 0.2, so equal changes
            // mean equal forces.
            changes.push_back(now - previous);
            previous = now;
        }
        // Counts how many of the later four changes differ from the first. The threshold of 1e-5
        // absorbs the rounding of the summed velocity and corresponds to a difference in force of
        // 0.0005.
        int distinct = 0;
        for (size_t i = 1; i < changes.size(); ++i)
            distinct += std::fabs(changes[i] - changes[0]) > 1e-5F ? 1 : 0;
        if (randomize)
            EXPECT_EQ(distinct, 4) << "a new force every frame";
        else
            EXPECT_EQ(distinct, 0) << "the same random mix all its life";
    }
}
} // namespace
