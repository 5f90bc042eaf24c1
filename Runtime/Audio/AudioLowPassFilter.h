#pragma once
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Core/Math.h"

// A low-pass filter on the kit's DSP type 3: cutoff frequency and resonance.
// Its level curve lets an audio source on the same game object drive the
// cutoff by the listener distance.
class AudioLowPassFilter : public AudioFilter
{
    ORVEL_OBJECT_CLASS(AudioLowPassFilter, AudioFilter, 169)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioLowPassFilter(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Layout version 3: cutoff, resonance, then the level curve.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Without keys the level curve gets (0, 1 - cutoff / 22000).
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Update() override;

    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetCutoffFrequency(float frequency) { m_CutoffFrequency = frequency; }
    float GetLowpassResonanceQ() const { return m_LowpassResonanceQ; }
    AnimationCurve& GetLevelCurve() { return m_LevelCurve; }

private:
    AnimationCurve m_LevelCurve;
    float m_CutoffFrequency = 5000.0F;
    float m_LowpassResonanceQ = 1.0F;
};
