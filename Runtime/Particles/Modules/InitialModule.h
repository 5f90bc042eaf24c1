#pragma once
#include <cstddef>
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleRandom.h"

class ParticleArrays;
struct EmissionBatch;
struct ParticleSystemPlayState;
struct ParticleSystemSettings;

// The start values of new particles (lifetime, speed, colour, size,
// rotation), the particle cap and the per-step gravity. Always enabled.
class InitialModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "InitialModule"; }
    static constexpr bool kMayHoldReferences = false;

    InitialModule();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // startLifetime's scalar into 0.05 .. 100000, startSize's at least 0,
    // a negative particle cap 0.
    void CheckConsistency();
    // After a read: a start speed, size or rotation, gravity modifier or
    // inherited velocity that is no finite number (what the checks above
    // leave) would make every particle NaN or infinite. Each is taken as 0;
    // their field names go to `outNames` in field order, and the count is
    // returned, for the caller to report once the read is done.
    static constexpr int kFiniteFields = 5;
    int TakeNonFiniteValuesAsZero(const char* outNames[kFiniteFields]);

    // The start generator from randomSeed, or from the next automatic seed when it is 0.
    void Reseed(const ParticleSystemSettings& settings);
    // Initialises particles [first, count) emitted at `emissionTime` into the cycle.
    void Start(const ParticleSystemSettings& settings, ParticleArrays& store, const Matrix4x4f& emissionMatrix, size_t first, float emissionTime);
    // Appends the particles of one emission batch that are still alive at
    // the batch's age, each with the start values of its draw and the life
    // it has left; a dead one costs one draw, a live one two, as at emission.
    void StartBatch(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store, const EmissionBatch& batch);
    // Gravity onto the velocities of [first, end), then the per-step accumulators to 0.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store, size_t first, size_t end, float dt) const;
    // Main thread: the physics gravity into the play state (none without a physics module).
    static void CaptureGravity(ParticleSystemPlayState& state);
    // The captured world gravity times the modifier, in the simulation space.
    Vector3f GetGravity(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state) const;

    const ParticleRandomGenerator& GetGenerator() const { return m_Random; }

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float gravityModifier = 0;
    float inheritVelocity = 0;
    int32_t maxNumParticles = 1000;

private:
    // One draw's start values.
    struct StartValues
    {
        uint32_t color;
        float size, lifetime, rotation;
    };
    StartValues DrawStartValues(float u, uint32_t colorTime);
    // Writes particle i from its start values; the seed is the next draw.
    void WriteParticle(ParticleArrays& store, size_t i, const StartValues& values, const Vector3f& origin, const Vector3f& forward,
                       float remainingLifetime);

    ParticleRandomGenerator m_Random;
};

// The offset of the start speed's per-particle random value.
inline constexpr uint32_t kStartSpeedRandomOffset = 2527743459u;
