/*
 * Declares a chorus filter that holds its settings as plain fields, separate from the audio unit.
 * The accessors touch the fields alone, CheckConsistency brings them into range and Update passes
 * them on, so a change is heard only after an Update.
 */
#pragma once
#include "Runtime/Audio/AudioFilter.h"

// A chorus on the kit's DSP type 12: its fields go to the unit's
// parameters in parameter order.
class AudioChorusFilter : public AudioFilter
{
    ORVEL_OBJECT_CLASS(AudioChorusFilter, AudioFilter, 166)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioChorusFilter(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CheckConsistency() override;
    void ResetToDefaults() override;
    // Pushes the parameters to the unit.
    void Update() override;

    float GetDryMix() const { return m_DryMix; }
    // Like the other setters, stores the value as given: it is neither limited to the range nor
    // sent to the unit here.
    void SetDryMix(float value) { m_DryMix = value; }
    float GetWetMix1() const { return m_WetMix1; }
    void SetWetMix1(float value) { m_WetMix1 = value; }
    float GetWetMix2() const { return m_WetMix2; }
    void SetWetMix2(float value) { m_WetMix2 = value; }
    float GetWetMix3() const { return m_WetMix3; }
    void SetWetMix3(float value) { m_WetMix3 = value; }
    float GetDelay() const { return m_Delay; }
    void SetDelay(float value) { m_Delay = value; }
    float GetRate() const { return m_Rate; }
    void SetRate(float value) { m_Rate = value; }
    float GetDepth() const { return m_Depth; }
    void SetDepth(float value) { m_Depth = value; }

private:
    // These starting values equal those of ResetToDefaults and the fallbacks in CheckConsistency;
    // change them together.
    float m_DryMix = 0.5F;
    float m_WetMix1 = 0.5F;
    float m_WetMix2 = 0.5F;
    float m_WetMix3 = 0.5F;
    float m_Delay = 40.0F;
    float m_Rate = 0.8F;
    float m_Depth = 0.03F;
};
