#pragma once
#include "Runtime/Audio/AudioFilter.h"

// A high-pass filter on the kit's DSP type 5: its fields go to the unit's
// parameters in parameter order.
class AudioHighPassFilter : public AudioFilter
{
    ORVEL_OBJECT_CLASS(AudioHighPassFilter, AudioFilter, 165)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioHighPassFilter(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CheckConsistency() override;
    void ResetToDefaults() override;
    // Pushes the parameters to the unit.
    void Update() override;

    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetCutoffFrequency(float value) { m_CutoffFrequency = value; }
    float GetHighpassResonanceQ() const { return m_HighpassResonanceQ; }
    void SetHighpassResonanceQ(float value) { m_HighpassResonanceQ = value; }

private:
    float m_CutoffFrequency = 5000.0F;
    float m_HighpassResonanceQ = 1.0F;
};
