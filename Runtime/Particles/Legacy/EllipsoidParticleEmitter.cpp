/*
 * Starts new legacy particles at random points of an ellipsoid shell and gives them optional
 * speeds around and away from its centre. InitParticles fills the entries from first to the end in
 * one pass, and widens the emitter's bounds by each position. Its draws come from one shared
 * generator that a level-loaded callback reseeds, so changing the order or number of draws changes
 * what every later particle gets.
 */
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Particles/Legacy/LegacyParticle.h"
#include "Runtime/Particles/StripTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
constexpr float kMinTangentLength = 0.00001F;
} // namespace

void EllipsoidParticleEmitter::RegisterClass()
{
    RegisterObjectClass<EllipsoidParticleEmitter>(&ProduceObject<EllipsoidParticleEmitter>, false);
}

void EllipsoidParticleEmitter::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass);
}

void EllipsoidParticleEmitter::InitializeClass()
{
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Register(&ReseedEllipsoidRandom);
}

void EllipsoidParticleEmitter::CleanupClass()
{
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Unregister(&ReseedEllipsoidRandom);
}

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The base class's data may end off a 4-byte boundary; the floats below start on one.
    transfer.AlignTo4();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", strip_transfer::kShownInInspector);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}
ORVEL_INSTANTIATE_TRANSFER(EllipsoidParticleEmitter);

void EllipsoidParticleEmitter::InitParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                                             size_t first)
{
    ParticleRandomGenerator& random = GetLegacyRandom(kLegacyEllipsoidRandom);
    const float dt = m_EmitDelta;
    const Vector3f& tangent = GetSettings().tangentVelocity;
    for (size_t i = first; i < particles.size(); ++i)
    {
        LegacyParticle& p = particles[i];
        InitParticleEnergy(random, p, dt);

        Vector3f position = EmitPosition(random, baseVelocity, dt);
        // A uniform height with a uniform angle covers the unit sphere evenly, before the half
        // axes stretch it.
        const float z = 1.0F - 2.0F * random.NextFloat();
        const float theta = (1.0F - random.NextFloat()) * kLegacyFullTurn;
        const float r = random.NextFloat();
        // The cube root spreads points evenly through the volume instead of crowding them at the
        // centre. With m_MinEmitterRange 0.125, r = 1 gives 0.5 and r = 0 gives 1, so nothing
        // starts within half the radius.
        const float rho = std::cbrt(m_MinEmitterRange * r + (1.0F - r));
        const float ring = std::sqrt(std::max(0.0F, 1.0F - z * z));
        // Kept in local axes: the speeds below are worked out from it and rotated separately.
        const Vector3f offset(ring * std::cos(theta) * m_Ellipsoid.x * rho, ring * std::sin(theta) * m_Ellipsoid.y * rho, z * m_Ellipsoid.z * rho);
        position += rotation.MultiplyVector3(offset);
        p.position = position;

        Vector3f velocity = baseVelocity + RandomVelocity(random, rotation);
        InitRotation(random, p);

        // Speeds about the local Y axis, in the XY plane and away from the centre; none at the centre.
        const float aroundY = std::sqrt(offset.x * offset.x + offset.z * offset.z);
        // An offset of (3, 0, 4) has aroundY 5 and direction (0.8, 0, -0.6): unit length, so
        // tangent.x is the speed itself.
        if (aroundY > kMinTangentLength)
            velocity += rotation.MultiplyVector3(Vector3f(offset.z, 0, -offset.x) / aroundY * tangent.x);
        const float inPlane = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        if (inPlane > kMinTangentLength)
            velocity += rotation.MultiplyVector3(Vector3f(offset.x, 0, -offset.y) / inPlane * tangent.y);
        const float radius = std::sqrt(SqrMagnitude(offset));
        if (radius > kMinTangentLength)
            velocity += rotation.MultiplyVector3(offset / radius * tangent.z);
        p.velocity = velocity;

        InitColorAndSize(random, p);
        m_Info.Encapsulate(p.position);
    }
}
