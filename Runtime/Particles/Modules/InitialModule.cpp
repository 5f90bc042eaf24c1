/*
 * Gives new particles their first values and begins each step's velocity work. Start fills slots
 * that already exist, while StartBatch grows the store itself and keeps only particles still
 * alive. Both go through DrawStartValues and then WriteParticle, which share one generator, so the
 * number and order of draws decide what every later particle looks like. Update applies the
 * gravity that CaptureGravity stored earlier in the play state, then zeroes the velocities that
 * are rebuilt each step.
 */
#include "Runtime/Particles/Modules/InitialModule.h"
#include <algorithm>
#include <cmath>
#include <utility>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleSystemSettings.h"
#include "Runtime/Serialize/SerializeTraits.h"

InitialModule::InitialModule() : ParticleSystemModule(true)
{
}

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    // The module always runs: it is written as enabled whatever it held.
    m_Enabled = true;
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(gravityModifier, "gravityModifier");
    transfer.Transfer(inheritVelocity, "inheritVelocity");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
}
ORVEL_INSTANTIATE_TRANSFER(InitialModule);

void InitialModule::CheckConsistency()
{
    // Comparisons that a NaN fails leave the lower bound.
    const float lifetime = startLifetime.scalar;
    // A NaN or negative lifetime becomes 0.05 and an infinite one 100000.
    startLifetime.SetScalar(lifetime >= 0.05F ? std::min(lifetime, 100000.0F) : 0.05F);
    startSize.SetScalar(startSize.scalar >= 0.0F ? startSize.scalar : 0.0F);
    maxNumParticles = std::max(maxNumParticles, 0);
}

int InitialModule::TakeNonFiniteValuesAsZero(const char* outNames[kFiniteFields])
{
    int count = 0;
    // Returns true only when it replaced the value. It also records the name, so names fill the
    // array from index 0 without gaps.
    const auto takeAsZero = [&](float& value, const char* name) {
        if (std::isfinite(value))
            return false;
        value = 0.0F;
        outNames[count++] = name;
        return true;
    };
    for (auto [curve, name] : {std::pair<MinMaxCurve*, const char*>{&startSpeed, "startSpeed"},
                                {&startSize, "startSize"},
                                {&startRotation, "startRotation"}})
    {
        // Works on a copy, so that a curve is touched, through SetScalar, only when its scalar was
        // replaced.
        float scalar = curve->scalar;
        if (takeAsZero(scalar, name))
            curve->SetScalar(scalar);
    }
    takeAsZero(gravityModifier, "gravityModifier");
    takeAsZero(inheritVelocity, "inheritVelocity");
    return count;
}

void InitialModule::Reseed(const ParticleSystemSettings& settings)
{
    // With a non-zero seed each call restarts the same sequence, so the same emission calls give
    // the same particles.
    m_Random.Seed(settings.randomSeed != 0 ? settings.randomSeed : NextAutomaticParticleSeed());
}

namespace
{
// The colour time of a cycle fraction u as 16 bits (not clamped below 1 for the curves).
uint32_t ColorTimeOf(float u)
{
    // Adding 0.5 rounds to nearest: u = 0.5 gives 32767.5 + 0.5 = 32768. Negative fractions give
    // 0.
    return u > 1.0F ? 65535u : static_cast<uint32_t>(std::max(u, 0.0F) * 65535.0F + 0.5F);
}
} // namespace

InitialModule::StartValues InitialModule::DrawStartValues(float u, uint32_t colorTime)
{
    // The only generator step in this method; the colour byte below comes from this same step. An
    // extra draw here would shift the values of every particle that follows.
    const float r = ParticleRandomBitsToFloat(m_Random.Next());
    // One random byte for all four channels.
    const int32_t k = static_cast<int32_t>(m_Random.LastStepByte());
    StartValues values;
    values.color = startColor.EvaluateAtTime(colorTime, k);
    // One random value serves size, lifetime and rotation.
    values.size = startSize.Evaluate(u, r);
    // A curve without a number gives no life rather than one that never ends.
    const float lifetime = startLifetime.Evaluate(u, r);
    values.lifetime = lifetime >= 0.0F ? lifetime : 0.0F;
    values.rotation = startRotation.Evaluate(u, r);
    return values;
}

// Overwrites each per-particle array the store uses, since a slot may still hold an earlier
// particle's data.
void InitialModule::WriteParticle(ParticleArrays& store, size_t i, const StartValues& values, const Vector3f& origin, const Vector3f& forward,
                                  float remainingLifetime)
{
    store.position[i] = origin;
    // Only the emission direction goes in here; the start speed is not applied in this method.
    store.velocity[i] = forward;
    store.animatedVelocity[i] = Vector3f(0, 0, 0);
    // Remaining and full life are stored apart because age is derived from both: 3 left of 5 is a
    // normalised age of 0.4.
    store.lifetime[i] = remainingLifetime;
    store.startLifetime[i] = values.lifetime;
    store.size[i] = values.size >= 0.0F ? values.size : 0.0F;
    store.rotation[i] = values.rotation;
    if (store.UsesAngularVelocity())
        store.angularVelocity[i] = 0;
    store.color[i] = PackedColorRGBA::FromUInt32(values.color);
    // The second draw for a particle, made only once it is known to be written.
    store.randomSeed[i] = m_Random.Next();
    if (store.UsesRotationAxis())
        store.rotationAxis[i] = Vector3f(0, 0, 1);
    for (int a = 0; a < store.GetAccumulatorCount(); ++a)
        store.emitAccumulator[a][i] = 0;
}

// Does not resize: the caller must already have grown the store to cover the new particles. If
// `first` is at or past the count, nothing is drawn or written.
void InitialModule::Start(const ParticleSystemSettings& settings, ParticleArrays& store, const Matrix4x4f& emissionMatrix, size_t first, float emissionTime)
{
    const float u = emissionTime / settings.lengthInSec;
    const uint32_t colorTime = ColorTimeOf(u);
    const Vector3f origin = emissionMatrix.GetPosition();
    const Vector3f forward = emissionMatrix.GetAxisZ();
    const size_t count = store.GetCount();
    for (size_t i = first; i < count; ++i)
    {
        const StartValues values = DrawStartValues(u, colorTime);
        WriteParticle(store, i, values, origin, forward, values.lifetime);
    }
}

void InitialModule::StartBatch(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store,
                               const EmissionBatch& batch)
{
    const size_t old = store.GetCount();
    // Clamped before the cast, as a negative count would turn into a huge size_t.
    const size_t batchCount = static_cast<size_t>(std::max(batch.count, 0));
    // Leaves before any draw, so an empty batch or a failed resize does not advance the generator.
    if (batchCount == 0 || !store.Resize(old + batchCount))
        return;
    const float u = batch.time / settings.lengthInSec;
    const uint32_t colorTime = ColorTimeOf(u);
    // Particles that move with the transform live in local space, where the emitter sits at the
    // origin facing +Z.
    const Matrix4x4f emissionMatrix = settings.moveWithTransform ? Matrix4x4f::Identity() : state.localToWorld;
    const Vector3f origin = emissionMatrix.GetPosition();
    const Vector3f forward = emissionMatrix.GetAxisZ();
    // Moves on only for survivors, so a dead particle's slot goes to the next live one and no
    // holes remain.
    size_t written = old;
    for (size_t k = 0; k < batchCount; ++k)
    {
        const StartValues values = DrawStartValues(u, colorTime);
        // Rate particles were spread over their step; burst ones came at its end.
        const float offset = static_cast<int32_t>(k) < batch.rateCount ? (static_cast<float>(k) + batch.carry) * batch.intervalStep : 0.0F;
        // With a lifetime of 5, a batch age of 2, k = 1, a carry of 0.5 and a step of 0.1, the
        // offset is 0.15 and 2.85 remains. A particle with exactly 0 left is still written.
        const float remaining = values.lifetime - batch.age - offset;
        if (remaining < 0.0F)
            continue;
        WriteParticle(store, written++, values, origin, forward, remaining);
    }
    // Cuts off the slots that dead particles did not use: 10 old particles and a batch of 4 with
    // one dead end at 13.
    store.Resize(written);
}

void InitialModule::CaptureGravity(ParticleSystemPlayState& state)
{
    IPhysics* physics = IPhysics::Get();
    state.worldGravity = physics != nullptr ? physics->QueryGravity() : Vector3f(0, 0, 0);
}

Vector3f InitialModule::GetGravity(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state) const
{
    // No gravity stays none, whatever the modifier holds.
    if (state.worldGravity == Vector3f(0, 0, 0))
        return Vector3f(0, 0, 0);
    const Vector3f gravity = state.worldGravity * gravityModifier;
    // Gravity is a direction, so it is converted as a vector, without the transform's translation.
    return settings.moveWithTransform ? state.worldToLocal.MultiplyVector3(gravity) : gravity;
}

void InitialModule::Update(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store, size_t first, size_t end, float dt) const
{
    if (first >= end)
        return;
    const Vector3f dv = GetGravity(settings, state) * dt;
    // Skips velocity changes shorter than about 0.0001, and NaN ones, which fail the comparison.
    // Gravity of 9.81 over 0.02 s gives 0.196, whose square of 0.038 is well above the limit.
    if (SqrMagnitude(dv) >= 9.999999e-9F)
    {
        for (size_t i = first; i < end; ++i)
            store.velocity[i] = store.velocity[i] + dv;
    }
    // Both are sums for one step only. This must run before the modules that add to them, or their
    // contribution would be erased; without it, each step would pile onto the last.
    std::fill(store.animatedVelocity.begin() + first, store.animatedVelocity.begin() + end, Vector3f(0, 0, 0));
    if (store.UsesAngularVelocity())
        std::fill(store.angularVelocity.begin() + first, store.angularVelocity.begin() + end, 0.0F);
}
