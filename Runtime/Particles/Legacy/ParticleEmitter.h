#pragma once
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/Legacy/LegacyParticle.h"

class ParticleEmitter;
typedef ListHead<ParticleEmitter> LegacyEmitterList;
// The emitters whose game object was active at their last awake or
// activation, in the order they joined.
LegacyEmitterList& GetLegacyEmitters();

// The per-frame pass over every listed emitter: emission, then its
// animator, collider and renderer queueing. Nothing when the frame's delta
// is below 0.0001 (paused time).
void UpdateLegacyParticleEmitters();

// The base of the legacy emitters: owns the particles, decides each frame
// how many to emit and has its shape subclass place them. The animator,
// collider and renderer on the same game object work on its array and info.
class ParticleEmitter : public Component
{
    ORVEL_OBJECT_CLASS(ParticleEmitter, Component, 88)
    ORVEL_OBJECT_TRANSFERS()
public:
    ParticleEmitter(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void Deactivate(DeactivateMode mode) override;

    // The frame's work for this emitter.
    void Update(float dt);
    // Drops all particles, then lists or unlists the emitter by its game object's activity.
    void ClearParticles();
    // Emits n particles now.
    void Emit(int n, float invDt);

    LegacyParticleArray& GetParticles() { return m_Particles; }
    const LegacyParticleArray& GetParticles() const { return m_Particles; }
    ParticleEmitterInfo& GetInfo() { return m_Info; }
    const ParticleEmitterInfo& GetInfo() const { return m_Info; }
    bool IsListed() const { return m_ListNode.IsInList(); }

    // Settings (the serialized fields).
    struct Settings
    {
        bool enabled = true;
        bool emit = true;
        float minSize = 0.1F;
        float maxSize = 0.1F;
        float minEnergy = 3.0F;
        float maxEnergy = 3.0F;
        float minEmission = 50.0F;
        float maxEmission = 50.0F;
        Vector3f worldVelocity = Vector3f(0, 0, 0);
        Vector3f localVelocity = Vector3f(0, 0, 0);
        Vector3f rndVelocity = Vector3f(0, 0, 0);
        float emitterVelocityScale = 0.05F;
        Vector3f tangentVelocity = Vector3f(0, 0, 0);
        float angularVelocity = 0.0F;
        float rndAngularVelocity = 0.0F;
        bool rndRotation = false;
        bool useWorldSpace = true;
        bool oneShot = false;
    };
    Settings& GetSettings() { return m_Settings; }
    const Settings& GetSettings() const { return m_Settings; }
    const Vector3f& GetEmitterPosition() const { return m_EmitterPosition; }
    const Vector3f& GetPreviousEmitterPosition() const { return m_PreviousEmitterPosition; }
    float GetEmissionRemainder() const { return m_EmissionRemainder; }

protected:
    // Places particles [first, end) of the array, following the common start.
    virtual void InitParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                               size_t first) = 0;

    // Common start steps, drawn from the shape's generator.
    void InitParticleEnergy(ParticleRandomGenerator& random, LegacyParticle& particle, float dt) const;
    // Step 2 without the shape's offset.
    Vector3f EmitPosition(ParticleRandomGenerator& random, const Vector3f& baseVelocity, float dt) const;
    // Step 3's random velocity inside the ellipsoid of half-axes rndVelocity.
    Vector3f RandomVelocity(ParticleRandomGenerator& random, const Matrix3x3f& rotation) const;
    // Steps 4 and 5.
    void InitRotation(ParticleRandomGenerator& random, LegacyParticle& particle) const;
    // Steps 6 and 7.
    void InitColorAndSize(ParticleRandomGenerator& random, LegacyParticle& particle) const;

    ParticleEmitterInfo m_Info;
    // The delta of the frame that emits, for the particles' first step.
    float m_EmitDelta = 0.0F;

private:
    void UpdateEmission(float dt);
    void ResetEmitterPosition();
    void ComputeEmitFrame(float invDt, Vector3f& baseVelocity, Matrix3x3f& rotation);
    void UpdateListing();

    Settings m_Settings;
    Vector3f m_EmitterPosition = Vector3f(0, 0, 0);
    Vector3f m_PreviousEmitterPosition = Vector3f(0, 0, 0);
    float m_EmissionRemainder = 0.0F;
    LegacyParticleArray m_Particles;
    bool m_FirstFrame = true;
    // The frame walk that last updated this emitter (0: none yet).
    uint32_t m_UpdateRound = 0;
    ListNode<ParticleEmitter> m_ListNode;
    friend void UpdateLegacyParticleEmitters();
};
