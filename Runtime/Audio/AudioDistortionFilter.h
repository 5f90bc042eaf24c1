#pragma once
#include "Runtime/Audio/AudioFilter.h"

// A distortion on the kit's DSP type 8: its fields go to the unit's
// parameters in parameter order.
class AudioDistortionFilter : public AudioFilter
{
    ORVEL_OBJECT_CLASS(AudioDistortionFilter, AudioFilter, 170)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioDistortionFilter(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CheckConsistency() override;
    void ResetToDefaults() override;
    // Pushes the parameters to the unit.
    void Update() override;

    float GetDistortionLevel() const { return m_DistortionLevel; }
    void SetDistortionLevel(float value) { m_DistortionLevel = value; }

private:
    float m_DistortionLevel = 0.5F;
};
