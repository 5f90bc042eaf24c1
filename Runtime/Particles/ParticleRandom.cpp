/*
 * Hands out seeds from one resettable atomic counter.
 */
#include "Runtime/Particles/ParticleRandom.h"
#include <atomic>

namespace
{
constexpr uint32_t kAutomaticSeedStart = 4919;
std::atomic<uint32_t> g_AutomaticSeed{kAutomaticSeedStart};
} // namespace

uint32_t NextAutomaticParticleSeed()
{
    // One atomic step, so concurrent calls draw different seeds; 0xFFFFFFFF wraps to 0.
    return ++g_AutomaticSeed;
}

void ResetAutomaticParticleSeeds()
{
    g_AutomaticSeed = kAutomaticSeedStart;
}
