#pragma once
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

// Places new particles inside an ellipsoid shell in the emitter's local
// axes (not scaled by the transform), with optional speeds about and away
// from its centre.
class EllipsoidParticleEmitter : public ParticleEmitter
{
    ORVEL_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter, 15)
    ORVEL_OBJECT_TRANSFERS()
public:
    EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector3f& GetEllipsoid() const { return m_Ellipsoid; }
    void SetEllipsoid(const Vector3f& halfAxes) { m_Ellipsoid = halfAxes; }
    float GetMinEmitterRange() const { return m_MinEmitterRange; }
    void SetMinEmitterRange(float range) { m_MinEmitterRange = range; }

protected:
    void InitParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation, size_t first) override;

private:
    Vector3f m_Ellipsoid = Vector3f(1, 1, 1);
    // The radial fraction runs from the cube root of this to 1.
    float m_MinEmitterRange = 0.0F;
};
