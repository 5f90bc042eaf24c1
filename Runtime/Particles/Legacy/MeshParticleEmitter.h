/*
 * Declares a concrete emitter whose InitParticles override fills the slots that the base class's
 * Emit has just added to the array. The base decides how many particles appear and when; this
 * class only decides where they start and how they leave the surface.
 */
#pragma once
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

class Mesh;

// Places new particles at the vertices or on the triangles of a mesh (the
// transform's scale applies), optionally pushed along the surface normal.
class MeshParticleEmitter : public ParticleEmitter
{
    ORVEL_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter, 87)
    ORVEL_OBJECT_TRANSFERS()
public:
    MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void ResetToDefaults() override;

    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    bool GetInterpolateTriangles() const { return m_InterpolateTriangles; }
    void SetInterpolateTriangles(bool on) { m_InterpolateTriangles = on; }
    bool GetSystematic() const { return m_Systematic; }
    void SetSystematic(bool on) { m_Systematic = on; }
    // Both bounds are stored as given, without sorting or clamping; they start at 0.
    void SetNormalVelocity(float minimum, float maximum)
    {
        m_MinNormalVelocity = minimum;
        m_MaxNormalVelocity = maximum;
    }
    int GetVertexCursor() const { return m_VertexCursor; }

protected:
    // The index first is the array's size before the emission, so the particles below it are
    // already alive and must stay as they are.
    void InitParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation, size_t first) override;

private:
    // Declared only: InitParticleAt takes it by reference, which needs no complete type.
    struct Placement;
    void InitParticleAt(LegacyParticle& particle, const Placement& place, const Vector3f& point, const Vector3f& normal, bool hasNormal,
                        float energyDrawn);

    bool m_InterpolateTriangles = false;
    bool m_Systematic = false;
    float m_MinNormalVelocity = 0.0F;
    float m_MaxNormalVelocity = 0.0F;
    PPtr<Mesh> m_Mesh;
    // The next vertex of systematic emission; survives between frames.
    int m_VertexCursor = 0;
};
