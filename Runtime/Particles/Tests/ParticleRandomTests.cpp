/*
 * Pins the particle random numbers to exact values: the seeded state, the words drawn from it,
 * their mapping to floats and bytes, and the counter behind automatic seeds. A word for a seed and
 * an offset is checked against the first output of a generator seeded with their sum.
 */
#include <gtest/gtest.h>
#include "Runtime/Particles/ParticleRandom.h"

namespace
{
TEST(ParticleRandomTest, SeedZeroOffsetZeroGivesTheFirstOutputOfTheSeededState)
{
    EXPECT_EQ(ParticleRandomWord(0, 0), 0x714AC516u);
    // The low 23 bits of the word are 0x4AC516 = 4900118, and 4900118 / 8388607 is about 0.58414.
    EXPECT_NEAR(ParticleRandomValue(0, 0), 0.5841396F, 1e-7F);
    ParticleRandomGenerator generator;
    generator.Seed(0);
    EXPECT_EQ(generator.x, 0u);
    EXPECT_EQ(generator.y, 1u);
    EXPECT_EQ(generator.z, 1812433254u);
    // Each state word is the previous one times 1812433253 plus 1, modulo 2^32.
    EXPECT_EQ(generator.w, 1900727103u);
    EXPECT_EQ(generator.Next(), 0x714AC516u);
}

TEST(ParticleRandomTest, TheValueSpansZeroToExactlyOne)
{
    EXPECT_EQ(ParticleRandomBitsToFloat(0x7FFFFFu), 1.0F);
    // Only bits above the low 23 are set here, and they do not count.
    EXPECT_EQ(ParticleRandomBitsToFloat(0xFF800000u), 0.0F);
    EXPECT_LT(ParticleRandomBitsToFloat(0x7FFFFEu), 1.0F);
}

TEST(ParticleRandomTest, OneSeedAndOffsetAlwaysGiveTheSameValueAndOffsetsDiffer)
{
    for (uint32_t seed : {0u, 1u, 4920u, 0xFFFFFFFFu})
    {
        ParticleRandomGenerator generator;
        // Only the last seed passes 2^32: 0xFFFFFFFF gives 2527743458.
        generator.Seed(seed + 2527743459u); // wraps around
        EXPECT_EQ(ParticleRandomWord(seed, 2527743459u), generator.Next()) << seed;
        EXPECT_EQ(ParticleRandomValue(seed, 17), ParticleRandomValue(seed, 17));
        EXPECT_NE(ParticleRandomWord(seed, 17), ParticleRandomWord(seed, 18));
        EXPECT_EQ(ParticleRandomByte(seed, 5), (ParticleRandomWord(seed, 5) >> 15) & 255u);
    }
}

TEST(ParticleRandomTest, AutomaticSeedsStartAt4920AndCountUp)
{
    // The counter outlives a test, so it is reset before the first value is checked.
    ResetAutomaticParticleSeeds();
    EXPECT_EQ(NextAutomaticParticleSeed(), 4920u);
    EXPECT_EQ(NextAutomaticParticleSeed(), 4921u);
    ResetAutomaticParticleSeeds();
    EXPECT_EQ(NextAutomaticParticleSeed(), 4920u);
}
} // namespace
