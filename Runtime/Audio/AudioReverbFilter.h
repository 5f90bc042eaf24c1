#pragma once
#include <cstdint>
#include "Runtime/Audio/AudioFilter.h"

// A reverb on the kit's DSP type 17. A preset of 0-26 replaces the room,
// decay, reflection, reverb, diffusion, density and reference values with the
// preset's before they go to the unit; dry level, room rolloff and the
// reflections delay stay the component's own.
class AudioReverbFilter : public AudioFilter
{
    ORVEL_OBJECT_CLASS(AudioReverbFilter, AudioFilter, 164)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioReverbFilter(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Update() override;
    void ApplyPreset();

    float m_DryLevel = 0;
    float m_Room = 0;
    float m_RoomHF = 0;
    float m_RoomRolloff = 10.0F;
    float m_DecayTime = 1.0F;
    float m_DecayHFRatio = 0.5F;
    float m_ReflectionsLevel = -10000.0F;
    float m_ReflectionsDelay = 0;
    float m_ReverbLevel = 0;
    float m_ReverbDelay = 0.04F;
    float m_Diffusion = 100.0F;
    float m_Density = 100.0F;
    float m_HFReference = 5000.0F;
    float m_RoomLF = 0;
    float m_LFReference = 250.0F;
    int32_t m_ReverbPreset = 27;
};
