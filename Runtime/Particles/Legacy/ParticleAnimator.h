#pragma once
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/Legacy/LegacyParticle.h"

// Gives the legacy emitter's particles their life: ages and removes them,
// colours them through five keys, applies force, random force, damping and
// a rotation of the velocity, moves, grows and turns them. Works in place on
// the emitter's array when the emitter calls it; can destroy its game object
// once the particles are gone.
class ParticleAnimator : public Component
{
    ORVEL_OBJECT_CLASS(ParticleAnimator, Component, 12)
    ORVEL_OBJECT_TRANSFERS()
public:
    static constexpr int kColorKeys = 5;
    enum AutodestructState
    {
        kAutodestructOff = 0,
        kAutodestructArmed = 1,
        kAutodestructSeenParticles = 2,
    };

    ParticleAnimator(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Update(LegacyParticleArray& particles, ParticleEmitterInfo& info, float dt);
    bool WillAutodestruct(const ParticleEmitterInfo& info) const;

    struct Settings
    {
        bool doesAnimateColor = true;
        PackedColorRGBA colorAnimation[kColorKeys] = {PackedColorRGBA(255, 255, 255, 10), PackedColorRGBA(255, 255, 255, 180),
                                                      PackedColorRGBA(255, 255, 255, 255), PackedColorRGBA(255, 255, 255, 180),
                                                      PackedColorRGBA(255, 255, 255, 10)};
        Vector3f worldRotationAxis = Vector3f(0, 0, 0);
        Vector3f localRotationAxis = Vector3f(0, 0, 0);
        float sizeGrow = 0.0F;
        Vector3f rndForce = Vector3f(0, 0, 0);
        Vector3f force = Vector3f(0, 0, 0);
        // Share of velocity kept per second, in [0, 1].
        float damping = 1.0F;
        bool stopSimulation = false;
    };
    Settings& GetSettings() { return m_Settings; }
    const Settings& GetSettings() const { return m_Settings; }
    void SetAutodestruct(bool on) { m_Autodestruct = on ? (m_Autodestruct == kAutodestructOff ? kAutodestructArmed : m_Autodestruct) : kAutodestructOff; }
    int GetAutodestructState() const { return m_Autodestruct; }

    // The two-channels-at-a-time colour lerp: c0 moved w/256 toward c1.
    static uint32_t LerpPackedColor(uint32_t c0, uint32_t c1, uint32_t w);

private:
    void UpdateParticles(LegacyParticleArray& particles, ParticleEmitterInfo& info, float dt);
    void ClampDamping();

    Settings m_Settings;
    int m_Autodestruct = kAutodestructOff;
};
