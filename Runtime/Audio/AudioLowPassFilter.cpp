/*
 * Holds a low-pass filter's settings, stores and loads them, brings them into range and hands them
 * to the unit. Setters change just the members; Update passes the values on, so a change reaches
 * the unit at the next Update.
 */
#include "Runtime/Audio/AudioLowPassFilter.h"
#include <algorithm>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/SerializeTraits.h"

AudioLowPassFilter::AudioLowPassFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode, kAudioKitDSPLowPass) {}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioLowPassFilter, &ProduceObject<AudioLowPassFilter>, false)

template<class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(3);
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    transfer.Transfer(m_LevelCurve, "lowpassLevelCustomCurve");
}
ORVEL_INSTANTIATE_TRANSFER(AudioLowPassFilter);

void AudioLowPassFilter::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    m_CutoffFrequency = ClampOrDefault(m_CutoffFrequency, 10.0F, 22000.0F, 5000.0F);
    m_LowpassResonanceQ = ClampOrDefault(m_LowpassResonanceQ, 1.0F, 10.0F, 1.0F);
    // The cutoff is already clamped here, which keeps the key's value within 0 and 1: 5000 gives
    // about 0.77, 22000 gives 0.
    if (m_LevelCurve.KeyCount() == 0)
        m_LevelCurve.AddKey(Keyframe(0.0F, 1.0F - m_CutoffFrequency / 22000.0F));
}

void AudioLowPassFilter::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_CutoffFrequency = 5000.0F;
    m_LowpassResonanceQ = 1.0F;
    m_LevelCurve = AnimationCurve();
    // Gives the curve just emptied its one key back.
    CheckConsistency();
}

void AudioLowPassFilter::Update()
{
    SetParameter(0, m_CutoffFrequency);
    SetParameter(1, m_LowpassResonanceQ);
}
