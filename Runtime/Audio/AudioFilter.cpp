#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/SerializeTraits.h"

AudioFilter::AudioFilter(MemoryLabel label, ObjectCreationMode mode, int dspType) : Behaviour(label, mode), m_DSPType(dspType) {}

AudioFilter::~AudioFilter()
{
    ReleaseDSP();
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioFilter, nullptr, true)

template<class TransferFunction>
void AudioFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
ORVEL_INSTANTIATE_TRANSFER(AudioFilter);

void AudioFilter::CreateDSP()
{
    if (m_DSP != nullptr || m_DSPType == kNoDSPType)
        return;
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->GetKitSystem() == nullptr)
        return;
    AudioKitDSP* dsp = nullptr;
    if (!manager->CheckKitResult(manager->GetKitSystem()->CreateDSPByType(m_DSPType, &dsp), ""))
        return;
    m_DSP = dsp;
    m_DSP->SetBypass(!GetEnabled());
    // A unit made again after the audio system restarted starts from the
    // kit's defaults: it gets the filter's own values at once.
    Update();
}

AudioKitDSP* AudioFilter::GetDSP()
{
    if (m_DSP == nullptr)
    {
        // The kit's refusal is logged, and a script log handler may destroy
        // this filter there: it has no unit then.
        const ObjectLifeCheck life(*this);
        CreateDSP();
        if (!life.IsAlive())
            return nullptr;
    }
    return m_DSP;
}

void AudioFilter::ReleaseDSP()
{
    if (m_DSP == nullptr)
        return;
    m_DSP->Release();
    m_DSP = nullptr;
}

void AudioFilter::SetParameter(int index, float value)
{
    if (m_DSP != nullptr)
        m_DSP->SetParameter(index, value);
}

void AudioFilter::AwakeAfterLoad(AwakeMode mode)
{
    // Joining the update lists makes the unit: see JoinUpdateLists.
    const ObjectLifeCheck life(*this);
    Super::AwakeAfterLoad(mode);
    if (!life.IsAlive())
        return;
    Update();
}

void AudioFilter::JoinUpdateLists()
{
    if (m_DSP == nullptr)
    {
        // As in GetDSP: the handler of a logged refusal may destroy this filter.
        const ObjectLifeCheck life(*this);
        CreateDSP();
        if (!life.IsAlive())
            return;
    }
    Update();
    if (m_DSP != nullptr)
        m_DSP->SetBypass(false);
}

void AudioFilter::LeaveUpdateLists()
{
    if (m_DSP != nullptr)
        m_DSP->SetBypass(true);
}
