#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/ParticleRandom.h"

// One particle of the legacy emitter, shared by its animator, collider and renderer.
struct LegacyParticle
{
    // World space, or the emitter's local space when it simulates locally.
    Vector3f position;
    Vector3f velocity;
    // Full width of the drawn quad.
    float size;
    // Radians about the view axis, and radians per second.
    float rotation;
    float angularVelocity;
    // Remaining life and life at birth, seconds.
    float energy;
    float startEnergy;
    PackedColorRGBA color;
};

// A full turn in radians: the legacy emitters draw their random angles in [0, it].
inline constexpr float kLegacyFullTurn = 6.2831855F;

// The most particles one emitter holds.
constexpr size_t kMaxLegacyParticles = 16250;

// The emitter's particles: contiguous, 16-byte aligned, capacity only grows;
// removal moves the last particle into the hole.
class LegacyParticleArray
{
public:
    LegacyParticleArray() = default;
    ~LegacyParticleArray();
    LegacyParticleArray(const LegacyParticleArray&) = delete;
    LegacyParticleArray& operator=(const LegacyParticleArray&) = delete;

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    LegacyParticle* begin() { return m_Data; }
    LegacyParticle* end() { return m_Data + m_Size; }
    const LegacyParticle* begin() const { return m_Data; }
    const LegacyParticle* end() const { return m_Data + m_Size; }
    LegacyParticle& operator[](size_t i) { return m_Data[i]; }
    const LegacyParticle& operator[](size_t i) const { return m_Data[i]; }

    // Moves the particles into a block of exactly `count` when that is more
    // than the capacity. False when the memory could not be had.
    bool Reserve(size_t count);
    // Grows (zero-filled) or shrinks; growing past the capacity takes
    // size + max(size, added). False when the memory could not be had.
    bool Resize(size_t count);
    void Clear() { m_Size = 0; }
    // Copies the last particle over particle i and drops the last slot.
    void RemoveSwapLast(size_t i)
    {
        m_Data[i] = m_Data[m_Size - 1];
        --m_Size;
    }
    void Append(const LegacyParticle& particle);

private:
    LegacyParticle* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

// What the emitter's companions read and write each frame.
struct ParticleEmitterInfo
{
    // Particle positions in simulation space; empty is +inf / -inf.
    Vector3f boundsMin;
    Vector3f boundsMax;
    float maxEmitterParticleSize = 0.0F;
    float maxParticleSize = 0.0F;
    float maxEnergy = 0.0F;
    bool useWorldSpace = true;
    bool hadEverEmitOn = false;
    bool isEmitOn = false;

    ParticleEmitterInfo() { ResetBounds(); }
    void ResetBounds()
    {
        const float inf = std::numeric_limits<float>::infinity();
        boundsMin = Vector3f(inf, inf, inf);
        boundsMax = Vector3f(-inf, -inf, -inf);
    }
    void Encapsulate(const Vector3f& p)
    {
        boundsMin = Vector3f(p.x < boundsMin.x ? p.x : boundsMin.x, p.y < boundsMin.y ? p.y : boundsMin.y, p.z < boundsMin.z ? p.z : boundsMin.z);
        boundsMax = Vector3f(p.x > boundsMax.x ? p.x : boundsMax.x, p.y > boundsMax.y ? p.y : boundsMax.y, p.z > boundsMax.z ? p.z : boundsMax.z);
    }
};

// The legacy classes' four generators, each restarted from its fixed seed
// after every level load.
enum LegacyRandomKind
{
    kLegacyEmissionRandom = 0, // seed 5
    kLegacyEllipsoidRandom = 1, // seed 3
    kLegacyMeshRandom = 2, // seed 4
    kLegacyAnimatorRandom = 3, // seed 2
    kLegacyRandomCount = 4,
};
ParticleRandomGenerator& GetLegacyRandom(LegacyRandomKind kind);
void ReseedLegacyRandom(LegacyRandomKind kind);
void ReseedEmissionRandom();
void ReseedEllipsoidRandom();
void ReseedMeshRandom();
void ReseedAnimatorRandom();

// "A random value between a and b": a·r + b·(1 − r), the weight of r on a.
inline float LegacyRandomBetween(ParticleRandomGenerator& random, float a, float b)
{
    const float r = random.NextFloat();
    return a * r + b * (1.0F - r);
}
