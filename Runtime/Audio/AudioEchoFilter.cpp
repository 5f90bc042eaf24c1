/*
 * Holds the delay, decay ratio and mix levels of an echo and copies them to the kit unit owned by
 * the AudioFilter base. A changed field is heard only after the next Update, which the base also
 * runs on a newly made unit so that it does not stay at the kit's defaults.
 */
#include "Runtime/Audio/AudioEchoFilter.h"
#include <algorithm>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/SerializeTraits.h"

AudioEchoFilter::AudioEchoFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode, kAudioKitDSPEcho) {}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioEchoFilter, &ProduceObject<AudioEchoFilter>, false)

template<class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}
ORVEL_INSTANTIATE_TRANSFER(AudioEchoFilter);

void AudioEchoFilter::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    // An integer cannot be NaN, so a plain clamp is enough: 0 becomes 10 and 9000 becomes 5000.
    m_Delay = std::clamp<uint32_t>(m_Delay, 10, 5000);
    m_DecayRatio = ClampOrDefault(m_DecayRatio, 0.0F, 1.0F, 0.5F);
    m_DryMix = ClampOrDefault(m_DryMix, 0.0F, 1.0F, 1.0F);
    m_WetMix = ClampOrDefault(m_WetMix, 0.0F, 1.0F, 1.0F);
}

void AudioEchoFilter::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Delay = 500;
    m_DecayRatio = 0.5F;
    m_DryMix = 1.0F;
    m_WetMix = 1.0F;
}

void AudioEchoFilter::Update()
{
    SetParameter(0, static_cast<float>(m_Delay));
    SetParameter(1, m_DecayRatio);
    // Index 2 is skipped, so these numbers must not be closed up to follow the decay ratio.
    SetParameter(3, m_DryMix);
    SetParameter(4, m_WetMix);
}
