#pragma once
#include <cstdint>
#include "Runtime/Audio/AudioFilter.h"

// An echo on the kit's DSP type 6: delay (ms), decay ratio, dry and wet mix.
// The file stores the wet mix before the dry mix.
class AudioEchoFilter : public AudioFilter
{
    ORVEL_OBJECT_CLASS(AudioEchoFilter, AudioFilter, 168)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioEchoFilter(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Update() override;

    uint32_t GetDelay() const { return m_Delay; }
    void SetDelay(uint32_t delay) { m_Delay = delay; }
    float GetDecayRatio() const { return m_DecayRatio; }
    float GetDryMix() const { return m_DryMix; }
    float GetWetMix() const { return m_WetMix; }

private:
    uint32_t m_Delay = 500;
    float m_DecayRatio = 0.5F;
    float m_DryMix = 1.0F;
    float m_WetMix = 1.0F;
};
