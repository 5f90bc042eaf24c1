/*
 * Holds the settings of a reverb effect and sends them to its DSP unit. Loaded values pass through
 * Transfer and are brought into range by CheckConsistency; Update then lets a selected preset
 * overwrite the fields and sends the result as numbered parameters. The fields are thus both the
 * stored settings and the working copy, and a preset leaves its values in them.
 */
#include "Runtime/Audio/AudioReverbFilter.h"
#include <algorithm>
#include <cmath>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/ReverbPresets.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/SerializeTraits.h"

AudioReverbFilter::AudioReverbFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode, kAudioKitDSPReverb) {}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioReverbFilter, &ProduceObject<AudioReverbFilter>, false)

template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    // The base's fields go first, then these in a fixed sequence that differs from the declaration
    // order: m_ReflectionsDelay comes near the end. Keep the sequence and the names in step with
    // stored data.
    Super::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}
ORVEL_INSTANTIATE_TRANSFER(AudioReverbFilter);

// Limits numeric settings and repairs NaNs; a decay time of 25, for example, becomes 20, and a NaN
// there becomes 1. m_ReverbPreset is left alone, since ApplyPreset ignores an index outside its
// table.
void AudioReverbFilter::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    m_DryLevel = ClampOrDefault(m_DryLevel, -10000.0F, 0.0F, 0.0F);
    m_Room = ClampOrDefault(m_Room, -10000.0F, 0.0F, 0.0F);
    m_RoomHF = ClampOrDefault(m_RoomHF, -10000.0F, 0.0F, 0.0F);
    m_RoomRolloff = ClampOrDefault(m_RoomRolloff, -10000.0F, 0.0F, 10.0F);
    m_DecayTime = ClampOrDefault(m_DecayTime, 0.1F, 20.0F, 1.0F);
    m_DecayHFRatio = ClampOrDefault(m_DecayHFRatio, 0.1F, 2.0F, 0.5F);
    m_ReflectionsLevel = ClampOrDefault(m_ReflectionsLevel, -10000.0F, 1000.0F, -10000.0F);
    m_ReverbLevel = ClampOrDefault(m_ReverbLevel, -10000.0F, 2000.0F, 0.0F);
    m_ReverbDelay = ClampOrDefault(m_ReverbDelay, 0.0F, 0.1F, 0.04F);
    m_Diffusion = ClampOrDefault(m_Diffusion, 0.0F, 100.0F, 100.0F);
    m_Density = ClampOrDefault(m_Density, 0.0F, 100.0F, 100.0F);
    m_HFReference = ClampOrDefault(m_HFReference, 20.0F, 20000.0F, 5000.0F);
    m_RoomLF = ClampOrDefault(m_RoomLF, -10000.0F, 0.0F, 0.0F);
    m_LFReference = ClampOrDefault(m_LFReference, 20.0F, 10000.0F, 250.0F);
    // Kept as written, unclamped; only a NaN is repaired.
    if (std::isnan(m_ReflectionsDelay))
        m_ReflectionsDelay = 0;
}

// Repeats the member initialisers of the class, so a change to a default has to be made in both
// places. Preset 27 lies just past the table, which leaves the values set here in force.
void AudioReverbFilter::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_DryLevel = 0;
    m_Room = 0;
    m_RoomHF = 0;
    m_RoomRolloff = 10.0F;
    m_DecayTime = 1.0F;
    m_DecayHFRatio = 0.5F;
    m_ReflectionsLevel = -10000.0F;
    m_ReflectionsDelay = 0;
    m_ReverbLevel = 0;
    m_ReverbDelay = 0.04F;
    m_Diffusion = 100.0F;
    m_Density = 100.0F;
    m_HFReference = 5000.0F;
    m_RoomLF = 0;
    m_LFReference = 250.0F;
    m_ReverbPreset = 27;
}

// Overwrites the fields themselves, so going back from a preset to 27 keeps the preset's values
// rather than restoring the earlier ones. The level values are cast because the component stores
// them as floats.
void AudioReverbFilter::ApplyPreset()
{
    if (m_ReverbPreset < 0 || m_ReverbPreset >= kReverbPresetCount)
        return;
    const AudioKitReverbProperties& preset = ReverbPreset(m_ReverbPreset);
    m_Room = static_cast<float>(preset.room);
    m_RoomHF = static_cast<float>(preset.roomHF);
    m_RoomLF = static_cast<float>(preset.roomLF);
    m_DecayTime = preset.decayTime;
    m_DecayHFRatio = preset.decayHFRatio;
    m_ReflectionsLevel = static_cast<float>(preset.reflections);
    m_ReverbLevel = static_cast<float>(preset.reverb);
    m_ReverbDelay = preset.reverbDelay;
    m_Diffusion = preset.diffusion;
    m_Density = preset.density;
    m_HFReference = preset.hfReference;
    m_LFReference = preset.lfReference;
}

void AudioReverbFilter::Update()
{
    // Must come before the array is filled, or the unit would get the values from before the
    // preset. It runs on each update, so edits to fields the preset covers do not last while one
    // is selected.
    ApplyPreset();
    // The position in the array is the parameter index sent to the unit: 0 is the dry level, 3 the
    // decay time, 13 the low-frequency reference. m_RoomRolloff has no slot, and a new entry also
    // needs the loop's 14 changed.
    const float parameters[] = {m_DryLevel,        m_Room,        m_RoomHF,      m_DecayTime,   m_DecayHFRatio,
                                m_ReflectionsLevel, m_ReflectionsDelay, m_ReverbLevel, m_ReverbDelay, m_Diffusion,
                                m_Density,         m_HFReference, m_RoomLF,      m_LFReference};
    for (int i = 0; i < 14; ++i)
        SetParameter(i, parameters[i]);
}
