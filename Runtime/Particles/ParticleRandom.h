#pragma once
#include <cstdint>

// The particle code's random numbers: xorshift128 generators seeded from one
// word (x = seed, each next word = previous x 1812433253 + 1, mod 2^32).

// The single-precision number just above 2^-23 (bits 0x34000001): 23 random
// bits times it span [0, 1] with 0x7FFFFF giving exactly 1.0.
inline constexpr float kParticleRandomScale = 1.1920930e-7F;

inline float ParticleRandomBitsToFloat(uint32_t word)
{
    return static_cast<float>(word & 0x7FFFFFu) * kParticleRandomScale;
}

struct ParticleRandomGenerator
{
    uint32_t x = 0, y = 1, z = 1812433254u, w = 1900727103u;

    void Seed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    // One step; returns the new w.
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    float NextFloat() { return ParticleRandomBitsToFloat(Next()); }
    // Bits 15..22 of the last step's value before its final mix with w >> 19
    // (z holds the previous w after a step).
    uint32_t LastStepByte() const { return ((w ^ (z >> 19)) >> 15) & 255u; }
};

// The first output of a generator seeded with seed + offset: a particle's
// value for one property, the same on every call.
inline uint32_t ParticleRandomWord(uint32_t seed, uint32_t offset)
{
    const uint32_t x = seed + offset;
    const uint32_t w = x * 1790253981u + 1900727103u;
    const uint32_t t = x ^ (x << 11);
    return w ^ (w >> 19) ^ t ^ (t >> 8);
}

inline float ParticleRandomValue(uint32_t seed, uint32_t offset)
{
    return ParticleRandomBitsToFloat(ParticleRandomWord(seed, offset));
}

// Bits 15..22 of the first output: the random factor of a colour.
inline uint32_t ParticleRandomByte(uint32_t seed, uint32_t offset)
{
    return (ParticleRandomWord(seed, offset) >> 15) & 255u;
}

// The first three outputs of the sequence seeded with seed + offset, as
// floats: one value per axis (x, y, z in that order) for the modules that
// draw three.
inline void ParticleRandomTriple(uint32_t seed, uint32_t offset, float out[3])
{
    ParticleRandomGenerator generator;
    generator.Seed(seed + offset);
    out[0] = generator.NextFloat();
    out[1] = generator.NextFloat();
    out[2] = generator.NextFloat();
}

// The process-wide counter of automatic seeds (systems with randomSeed 0):
// 4919 at start, incremented before each use, so the first seed is 4920.
uint32_t NextAutomaticParticleSeed();
// Back to the start value, as at process start.
void ResetAutomaticParticleSeeds();
