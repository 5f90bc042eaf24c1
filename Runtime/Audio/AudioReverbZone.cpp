/*
 * Places a reverb in the 3D world through one kit reverb object per zone. JoinUpdateLists creates
 * or reactivates that object and lists the zone with the manager; Update then moves it along with
 * the transform, while LeaveUpdateLists only deactivates it so that it can be used again. Its
 * properties come from the preset table when m_ReverbPreset is a table index, and otherwise from
 * the zone's own fields. The object is released at the latest in the destructor.
 */
#include "Runtime/Audio/AudioReverbZone.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/ReverbPresets.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Serialize/SerializeTraits.h"

AudioReverbZone::AudioReverbZone(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_ManagerNode(this)
{
    ApplyPresetToFields();
}

// The node is unlinked directly rather than through the manager, so this also works when the
// manager is already gone.
AudioReverbZone::~AudioReverbZone()
{
    ReleaseReverb();
    m_ManagerNode.RemoveFromList();
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioReverbZone, &ProduceObject<AudioReverbZone>, false)

template<class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}
ORVEL_INSTANTIATE_TRANSFER(AudioReverbZone);

// A table index returns that preset and ignores the zone's fields; another value, negative ones
// included, builds the record from the fields. The members with no matching field get the
// constants below.
AudioKitReverbProperties AudioReverbZone::GetReverbProperties(int preset) const
{
    if (preset >= 0 && preset < kReverbPresetCount)
        return ReverbPreset(preset);
    // The empty braces zero the whole record first, so a member not assigned below is 0 rather
    // than indeterminate.
    AudioKitReverbProperties own{};
    own.instance = 0;
    own.environment = -1;
    own.environmentDiffusion = 1.0F;
    own.room = m_Room;
    own.roomHF = m_RoomHF;
    own.roomLF = m_RoomLF;
    own.decayTime = m_DecayTime;
    own.decayHFRatio = m_DecayHFRatio;
    own.decayLFRatio = 1.0F;
    own.reflections = m_Reflections;
    own.reflectionsDelay = m_ReflectionsDelay;
    own.reverb = m_Reverb;
    own.reverbDelay = m_ReverbDelay;
    own.modulationTime = 0.25F;
    own.modulationDepth = 0;
    own.hfReference = m_HFReference;
    own.lfReference = m_LFReference;
    own.diffusion = m_Diffusion;
    own.density = m_Density;
    own.flags = 831;
    return own;
}

// Makes the fields show what the chosen preset stands for. With an index outside the table,
// GetReverbProperties builds its record from these same fields, so the copied ones simply get
// their own values back. The rolloff factor is not part of that copy and becomes 0 in both cases.
void AudioReverbZone::ApplyPresetToFields()
{
    const AudioKitReverbProperties values = GetReverbProperties(m_ReverbPreset);
    m_Room = values.room;
    m_RoomHF = values.roomHF;
    m_RoomLF = values.roomLF;
    m_DecayTime = values.decayTime;
    m_DecayHFRatio = values.decayHFRatio;
    m_Reflections = values.reflections;
    m_ReflectionsDelay = values.reflectionsDelay;
    m_Reverb = values.reverb;
    m_ReverbDelay = values.reverbDelay;
    m_HFReference = values.hfReference;
    m_LFReference = values.lfReference;
    m_Diffusion = values.diffusion;
    m_Density = values.density;
    m_RoomRolloffFactor = 0;
}

void AudioReverbZone::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    // NaNs take the defaults (the preset a new zone starts with): the kit
    // refuses them, and the zone would have no place or no properties at all.
    const AudioKitReverbProperties& defaults = ReverbPreset(kDefaultPreset);
    // NaN is tested first because std::max(NaN, 0) would return the NaN. A negative distance
    // becomes 0.
    m_MinDistance = std::isnan(m_MinDistance) ? kDefaultMinDistance : std::max(m_MinDistance, 0.0F);
    // Runs after the minimum is settled, so the maximum never ends up below it: a minimum of 20
    // with a maximum of 5 gives 20 for both.
    m_MaxDistance = std::max(std::isnan(m_MaxDistance) ? kDefaultMaxDistance : m_MaxDistance, m_MinDistance);
    // The room and level values are integers and cannot be NaN, so a plain clamp is enough for
    // them.
    m_Room = std::clamp(m_Room, -10000, 0);
    m_RoomHF = std::clamp(m_RoomHF, -10000, 0);
    m_RoomLF = std::clamp(m_RoomLF, -10000, 0);
    m_DecayTime = ClampOrDefault(m_DecayTime, 0.1F, 20.0F, defaults.decayTime);
    m_DecayHFRatio = ClampOrDefault(m_DecayHFRatio, 0.1F, 2.0F, defaults.decayHFRatio);
    m_Reflections = std::clamp(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = ClampOrDefault(m_ReflectionsDelay, 0.0F, 0.3F, defaults.reflectionsDelay);
    m_Reverb = std::clamp(m_Reverb, -10000, 2000);
    m_ReverbDelay = ClampOrDefault(m_ReverbDelay, 0.0F, 0.1F, defaults.reverbDelay);
    m_HFReference = ClampOrDefault(m_HFReference, 1000.0F, 20000.0F, defaults.hfReference);
    m_LFReference = ClampOrDefault(m_LFReference, 20.0F, 1000.0F, defaults.lfReference);
    m_RoomRolloffFactor = ClampOrDefault(m_RoomRolloffFactor, 0.0F, 10.0F, 0.0F);
    m_Diffusion = ClampOrDefault(m_Diffusion, 0.0F, 100.0F, defaults.diffusion);
    m_Density = ClampOrDefault(m_Density, 0.0F, 100.0F, defaults.density);
}

void AudioReverbZone::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_MinDistance = kDefaultMinDistance;
    m_MaxDistance = kDefaultMaxDistance;
    // The preset must be set before ApplyPresetToFields, which reads it to fill the remaining
    // fields.
    m_ReverbPreset = kDefaultPreset;
    ApplyPresetToFields();
}

void AudioReverbZone::AwakeAfterLoad(AwakeMode mode)
{
    // Joining the update lists makes the kit reverb: see JoinUpdateLists.
    const ObjectLifeCheck life(*this);
    Super::AwakeAfterLoad(mode);
    if (!life.IsAlive())
        return;
    // Loaded data may hold field values that disagree with its preset, so the fields are refreshed
    // before the kit gets anything. ApplyReverb does nothing if the zone has no kit reverb yet.
    ApplyPresetToFields();
    ApplyReverb();
}

// Needs a non-null m_KitReverb, which both callers check. A zone without a game object or
// transform is placed at the origin.
void AudioReverbZone::ApplyPlacement()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const AudioKitVector kitPosition{position.x, position.y, position.z};
    m_KitReverb->Set3DAttributes(&kitPosition, m_MinDistance, m_MaxDistance);
}

// Sends placement and properties together. Properties are resolved from the preset again, so
// changing a field has no audible effect while a table preset is selected.
void AudioReverbZone::ApplyReverb()
{
    if (m_KitReverb == nullptr)
        return;
    ApplyPlacement();
    const AudioKitReverbProperties properties = GetReverbProperties(m_ReverbPreset);
    m_KitReverb->SetProperties(&properties);
}

// Makes the kit reverb once and keeps it, so enabling the zone again only reactivates it. Without
// a manager or kit system the zone stays without a reverb, and a later call can try again.
void AudioReverbZone::CreateReverb()
{
    AudioManager* manager = GetAudioManagerIfPresent();
    if (manager == nullptr || manager->GetKitSystem() == nullptr)
        return;
    if (m_KitReverb == nullptr)
    {
        AudioKitReverb* reverb = nullptr;
        // The result goes to a local first, so m_KitReverb is set only on success. On failure the
        // return touches no member, because the logging inside CheckKitResult may have destroyed
        // this zone.
        if (!manager->CheckKitResult(manager->GetKitSystem()->CreateReverb(&reverb), ""))
            return;
        m_KitReverb = reverb;
    }
    m_KitReverb->SetActive(true);
    ApplyReverb();
    manager->GetKitSystem()->Update();
}

// Clearing the pointer makes a repeated call harmless and lets CreateReverb make a new object.
void AudioReverbZone::ReleaseReverb()
{
    if (m_KitReverb != nullptr)
        m_KitReverb->Release();
    m_KitReverb = nullptr;
}

// Only the position and distances are refreshed here; a changed preset or property reaches the kit
// through ApplyReverb.
void AudioReverbZone::Update()
{
    if (m_KitReverb != nullptr)
        ApplyPlacement();
}

void AudioReverbZone::JoinUpdateLists()
{
    // The kit's refusal is logged, and a script log handler may destroy this
    // zone there: it is not listed then.
    const ObjectLifeCheck life(*this);
    CreateReverb();
    if (!life.IsAlive())
        return;
    // The zone is listed even if no kit reverb could be made, provided it is still alive; Update
    // then skips it.
    if (AudioManager* manager = GetAudioManagerIfPresent())
        manager->AddReverbZone(m_ManagerNode);
}

// The kit reverb is silenced but kept for the next JoinUpdateLists. The node leaves its list even
// when there is no manager to ask.
void AudioReverbZone::LeaveUpdateLists()
{
    if (m_KitReverb != nullptr)
        m_KitReverb->SetActive(false);
    if (AudioManager* manager = GetAudioManagerIfPresent())
        manager->RemoveReverbZone(m_ManagerNode);
    else
        m_ManagerNode.RemoveFromList();
}
