/*
 * Serialises seven chorus settings, keeps them in range and hands them to the kit's chorus unit.
 * Loading and the setters only change the fields; CheckConsistency limits them, and the unit hears
 * of a change when Update runs. The defaults stand in the header, in ResetToDefaults and as
 * fallbacks in CheckConsistency, and the three must agree.
 */
#include "Runtime/Audio/AudioChorusFilter.h"
#include <algorithm>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/SerializeTraits.h"

AudioChorusFilter::AudioChorusFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode, kAudioKitDSPChorus) {}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioChorusFilter, &ProduceObject<AudioChorusFilter>, false)

template<class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
}
ORVEL_INSTANTIATE_TRANSFER(AudioChorusFilter);

void AudioChorusFilter::CheckConsistency()
{
    // Must be made before the base call, while this object is certain to exist.
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    m_DryMix = ClampOrDefault(m_DryMix, 0.0F, 1.0F, 0.5F);
    m_WetMix1 = ClampOrDefault(m_WetMix1, 0.0F, 1.0F, 0.5F);
    m_WetMix2 = ClampOrDefault(m_WetMix2, 0.0F, 1.0F, 0.5F);
    m_WetMix3 = ClampOrDefault(m_WetMix3, 0.0F, 1.0F, 0.5F);
    // The lower limit is 0.1, so unlike the other settings the delay cannot be 0.
    m_Delay = ClampOrDefault(m_Delay, 0.1F, 100.0F, 40.0F);
    m_Rate = ClampOrDefault(m_Rate, 0.0F, 20.0F, 0.8F);
    m_Depth = ClampOrDefault(m_Depth, 0.0F, 1.0F, 0.03F);
}

void AudioChorusFilter::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_DryMix = 0.5F;
    m_WetMix1 = 0.5F;
    m_WetMix2 = 0.5F;
    m_WetMix3 = 0.5F;
    m_Delay = 40.0F;
    m_Rate = 0.8F;
    m_Depth = 0.03F;
}

void AudioChorusFilter::Update()
{
    // The first argument is the unit's parameter number, so reordering the numbers would send a
    // setting to the wrong control.
    SetParameter(0, m_DryMix);
    SetParameter(1, m_WetMix1);
    SetParameter(2, m_WetMix2);
    SetParameter(3, m_WetMix3);
    SetParameter(4, m_Delay);
    SetParameter(5, m_Rate);
    SetParameter(6, m_Depth);
}
