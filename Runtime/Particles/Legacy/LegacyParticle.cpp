/*
 * Holds the storage of the legacy particles and the random generators the legacy classes share.
 * The array moves its particles bytewise into larger blocks as it grows, and the generators are
 * seeded on first use, then restarted one at a time through the Reseed functions.
 */
#include "Runtime/Particles/Legacy/LegacyParticle.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Memory.h"

LegacyParticleArray::~LegacyParticleArray()
{
    FreeWithLabel(m_Data, kMemParticles);
}

bool LegacyParticleArray::Reserve(size_t count)
{
    if (count <= m_Capacity)
        return true;
    auto* block = static_cast<LegacyParticle*>(
        AllocateWithLabel(count * sizeof(LegacyParticle), 16, kMemParticles, kAllocateOptionNone, __FILE__, __LINE__));
    // The old block is still in place here, so a failed allocation leaves the particles and
    // capacity as they were.
    if (block == nullptr)
        return false;
    if (m_Size != 0)
        std::memcpy(block, m_Data, m_Size * sizeof(LegacyParticle));
    FreeWithLabel(m_Data, kMemParticles);
    m_Data = block;
    m_Capacity = count;
    return true;
}

bool LegacyParticleArray::Resize(size_t count)
{
    // Size 100 grown to 101 reserves 200, so repeated appends rarely reallocate; size 10 grown to
    // 50 reserves exactly 50.
    if (count > m_Capacity && !Reserve(m_Size + std::max(m_Size, count - m_Size)))
        return false;
    if (count > m_Size)
        std::memset(static_cast<void*>(m_Data + m_Size), 0, (count - m_Size) * sizeof(LegacyParticle));
    m_Size = count;
    return true;
}

void LegacyParticleArray::Append(const LegacyParticle& particle)
{
    // Without memory the particle is dropped and the caller is not told.
    if (!Resize(m_Size + 1))
        return;
    m_Data[m_Size - 1] = particle;
}

namespace
{
// Indexed by LegacyRandomKind, so the order must follow that enum.
constexpr uint32_t kLegacySeeds[kLegacyRandomCount] = {5, 3, 4, 2};

ParticleRandomGenerator* SeededGenerators()
{
    static ParticleRandomGenerator s_Generators[kLegacyRandomCount];
    // The static's initializer runs once, so the first caller gets seeded generators even before a
    // level has loaded.
    static bool s_Seeded = [] {
        for (int i = 0; i < kLegacyRandomCount; ++i)
            s_Generators[i].Seed(kLegacySeeds[i]);
        return true;
    }();
    (void)s_Seeded;
    return s_Generators;
}
} // namespace

ParticleRandomGenerator& GetLegacyRandom(LegacyRandomKind kind)
{
    return SeededGenerators()[kind];
}

void ReseedLegacyRandom(LegacyRandomKind kind)
{
    SeededGenerators()[kind].Seed(kLegacySeeds[kind]);
}

void ReseedEmissionRandom()
{
    ReseedLegacyRandom(kLegacyEmissionRandom);
}
void ReseedEllipsoidRandom()
{
    ReseedLegacyRandom(kLegacyEllipsoidRandom);
}
void ReseedMeshRandom()
{
    ReseedLegacyRandom(kLegacyMeshRandom);
}
void ReseedAnimatorRandom()
{
    ReseedLegacyRandom(kLegacyAnimatorRandom);
}
