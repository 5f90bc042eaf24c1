/*
 * Holds one distortion level and feeds it to parameter 0 of the kit unit that the AudioFilter base
 * makes and owns. The methods here that load, check and reset set just the field; the unit gets
 * the value when Update runs, which the base calls after making a unit, on awake and on joining
 * the update lists.
 */
#include "Runtime/Audio/AudioDistortionFilter.h"
#include <algorithm>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/SerializeTraits.h"

AudioDistortionFilter::AudioDistortionFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode, kAudioKitDSPDistortion) {}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioDistortionFilter, &ProduceObject<AudioDistortionFilter>, false)

template<class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}
ORVEL_INSTANTIATE_TRANSFER(AudioDistortionFilter);

void AudioDistortionFilter::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    // 1.7 becomes 1 and -0.2 becomes 0, while NaN becomes 0.5.
    m_DistortionLevel = ClampOrDefault(m_DistortionLevel, 0.0F, 1.0F, 0.5F);
}

void AudioDistortionFilter::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_DistortionLevel = 0.5F;
}

void AudioDistortionFilter::Update()
{
    SetParameter(0, m_DistortionLevel);
}
