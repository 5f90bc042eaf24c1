/*
 * Holds a cutoff frequency and a resonance and copies them to parameters 0 and 1 of the kit unit
 * owned by the AudioFilter base. The setters change only the fields, so a new value reaches the
 * unit with the next Update.
 */
#include "Runtime/Audio/AudioHighPassFilter.h"
#include <algorithm>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/SerializeTraits.h"

AudioHighPassFilter::AudioHighPassFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode, kAudioKitDSPHighPass) {}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioHighPassFilter, &ProduceObject<AudioHighPassFilter>, false)

template<class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}
ORVEL_INSTANTIATE_TRANSFER(AudioHighPassFilter);

void AudioHighPassFilter::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    // A cutoff of 30000 is cut to 22000 and 0 is raised to 10; NaN gives 5000, the same default
    // that ResetToDefaults sets.
    m_CutoffFrequency = ClampOrDefault(m_CutoffFrequency, 10.0F, 22000.0F, 5000.0F);
    // The default is also the lower bound, so 0.3 and NaN both end as 1.
    m_HighpassResonanceQ = ClampOrDefault(m_HighpassResonanceQ, 1.0F, 10.0F, 1.0F);
}

void AudioHighPassFilter::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_CutoffFrequency = 5000.0F;
    m_HighpassResonanceQ = 1.0F;
}

void AudioHighPassFilter::Update()
{
    SetParameter(0, m_CutoffFrequency);
    SetParameter(1, m_HighpassResonanceQ);
}
