/*
 * Plays a clip or a script filter on one main channel, plus one-shots on channels of their own,
 * and pushes the component's volume, pitch, distance, cone and routing settings to them. Play and
 * PlayOneShot set up the groups, get a channel, attach the filters, apply the settings and set the
 * pause state near the end. Sound runs from the dry group through the wet group, which holds the
 * filters, into one of the manager's groups; bypassing effects skips the wet group. Update or
 * FixedUpdate moves the channels with the transform and frees finished one-shots. The mixer thread
 * works out rolloff from atomics and a curve snapshot, and finds its source through a locked
 * register. Logging can run script handlers that destroy the source, so many steps check that it
 * is still alive.
 */
#include "Runtime/Audio/AudioSource.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <unordered_set>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioKitVectors.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/ScriptObjectQueries.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
// Lowest bit of a channel's user data: set for a one-shot record, clear for a source. It is free
// because both types are aligned to more than one byte.
constexpr uintptr_t kOneShotTag = 1;
// RigidbodyVelocityOr looks a component up by this number and then treats it as a Rigidbody, so
// the number and that cast must stay in agreement.
constexpr ClassID kRigidbodyClassID = 54;

// The log may run a script handler that destroys the source. A caller that touches members
// afterwards needs an ObjectLifeCheck taken before the call.
void LogKitFailure(int result)
{
    if (result != kAudioKitOk)
        ErrorString(AudioKitResultText(result));
}

// The filter unit of a built-in or script filter; null for other components.
AudioKitDSP* FilterUnitOf(Component& component, bool create)
{
    // Built-in filters and script behaviours share no filter base that one cast could reach, so
    // each kind is tried in turn.
    if (auto* filter = dynamic_cast<AudioFilter*>(&component))
        return filter->GetDSP();
    // Without create the unit is just peeked at, so that stopping a source does not make units
    // merely to remove them.
    if (DurnexBehaviour* behaviour = AsDurnexBehaviour(&component))
        return create ? behaviour->GetOrCreateAudioFilterDSP() : behaviour->PeekAudioFilterDSP();
    return nullptr;
}

Transform* TransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

// A single key gives its value; otherwise the curve at t inside its key range.
float CurveAtClamped(AnimationCurve& curve, float t)
{
    // An empty curve is not expected: the constructor and CheckConsistency leave at least one key
    // in the pan level and spread curves passed here.
    if (curve.KeyCount() == 1)
        return curve.GetKey(0).value;
    return curve.ValueAtClamped(t);
}

// The mixer thread reaches a source, or a one-shot record, through its
// channel's user data while the main thread may be freeing it: stopping a
// channel only queues the stop. Live sources and records are listed here; the
// rolloff callback takes the user data and uses what it names under the lock,
// and the main thread takes an entry out under it before freeing it.
struct RolloffGate
{
    // Not recursive: code that holds it must not call MarkLive, MarkGone or ChannelToSource. Hold
    // it briefly, as the mixer thread waits on it too.
    std::mutex lock;
    // Addresses of sources and of one-shot records together. They are compared and not followed,
    // so looking up a freed address is harmless.
    std::unordered_set<const void*> live;
};

// Never destroyed: sources may outlive static destruction.
RolloffGate& LiveGate()
{
    // The language makes this first-time initialisation thread-safe, so either thread may be the
    // first to ask.
    static RolloffGate* gate = new RolloffGate;
    return *gate;
}

void MarkLive(const void* object)
{
    RolloffGate& gate = LiveGate();
    std::lock_guard<std::mutex> guard(gate.lock);
    gate.live.insert(object);
}

// Once this returns, the rolloff callback no longer uses the object.
void MarkGone(const void* object)
{
    RolloffGate& gate = LiveGate();
    std::lock_guard<std::mutex> guard(gate.lock);
    gate.live.erase(object);
}

// The live source behind a channel, or null; the gate's lock is held.
AudioSource* LiveSourceOf(AudioKitChannel channel, const RolloffGate& gate)
{
    void* userData = nullptr;
    // A channel that has ended, or one whose user data is not set yet, has no source.
    if (channel.IsNull() || channel.GetUserData(&userData) != kAudioKitOk || userData == nullptr)
        return nullptr;
    const auto bits = reinterpret_cast<uintptr_t>(userData);
    AudioSource* source = static_cast<AudioSource*>(userData);
    if ((bits & kOneShotTag) != 0)
    {
        // The tag is cleared before the lookup, because the register holds plain addresses: a
        // record at 0x1000 is stored in the channel as 0x1001 and comes back as 0x1000.
        const auto* record = reinterpret_cast<const OneShotChannel*>(bits & ~kOneShotTag);
        // Membership is tested before the record is read; after FreeOneShot its memory may already
        // be gone.
        if (gate.live.count(record) == 0)
            return nullptr;
        source = record->source;
    }
    // For a one-shot this is a second test: the record may still be listed when its source has
    // already left the register, as happens during the source's destructor.
    return gate.live.count(source) != 0 ? source : nullptr;
}

float InverseFrameTime()
{
    TimeSource* clock = GetTimeSource();
    // Without a clock the factor 0 turns the measured velocity into no movement, and so no
    // doppler.
    return clock != nullptr ? clock->GetActiveInverseDeltaTime() : 0.0F;
}


// A NaN would be kept by every clamp and refused by the kit, so that new
// channels play at the kit's default instead: it is refused here.
bool AcceptsNumber(float value, const char* what, const char* setter, InstanceID context)
{
    // On false the caller must return without touching the source, since the log may have led to
    // its destruction. The context is an id passed by value for the same reason.
    if (!std::isnan(value))
        return true;
    ErrorStringObject(FormatString("Attempt to set %s to NaN value in AudioSource::%s ignored!", what, setter),
                      context);
    return false;
}

float NumberOr(float value, float fallback)
{
    return std::isnan(value) ? fallback : value;
}

// A one-shot is never louder than asked: a negative or NaN scale is silence.
float OneShotVolume(float volume, float scale)
{
    const float product = volume * scale;
    // A comparison with NaN is false, which is what sends NaN to 0. A volume of 0.8 with a scale
    // of 2 gives 1.6 and plays at 1.
    return product > 0 ? std::min(product, 1.0F) : 0.0F;
}

// Gives an empty curve one key and limits a lone key's value to 0 to 1. Curves of two or more keys
// pass unchanged.
void ClampCurveSingleKey(AnimationCurve& curve, float defaultValue)
{
    if (curve.KeyCount() == 0)
        curve.AddKey(Keyframe(0.0F, defaultValue));
    else if (curve.KeyCount() == 1)
    {
        Keyframe key = curve.GetKey(0);
        key.value = std::clamp(key.value, 0.0F, 1.0F);
        // The key is written straight into the curve's array, so the evaluation cache has to be
        // dropped by hand or the old value could still be returned.
        curve.m_Curve[0] = key;
        curve.ResetEvalCache();
    }
}
} // namespace

float RolloffCurveSnapshot::Evaluate(float t) const
{
    // Evaluations take turns because the curve keeps an evaluation cache that concurrent readers
    // would share.
    std::lock_guard<std::mutex> guard(evaluationLock);
    return curve.ValueAt(t);
}

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    // One key each: pan level 1 and spread 0 at every distance until a file or a reset replaces
    // the curves.
    m_PanLevelCurve.AddKey(Keyframe(0.0F, 1.0F));
    m_SpreadCurve.AddKey(Keyframe(0.0F, 0.0F));
    // Published before the source enters the register, so a rolloff callback that finds the source
    // finds a snapshot as well.
    RolloffCurveChanged();
    MarkLive(this);
    // No channel yet: only the groups are made.
    if (GetAudioManagerIfPresent() != nullptr)
        ApplyProperties();
}

AudioSource::~AudioSource()
{
    // Waits for a rolloff callback still reading this source.
    MarkGone(this);
    // The source has left the register by now, so a callback for a record that is still listed
    // gets no source and a gain of 0.
    for (OneShotChannel* record : m_OneShots)
    {
        if (!record->channel.IsNull())
            record->channel.Stop();
        FreeOneShot(record);
    }
    m_OneShots.clear();
    // Stopped before the groups it plays into are released below.
    if (!m_Channel.IsNull())
        m_Channel.Stop();
    m_Channel = AudioKitChannel();
    // The script filter this source played must not call back into it.
    ReleasePlayedDSP();
    ReleaseGroups();
    // The manager is left last; it must not keep a reference to a destroyed source.
    if (AudioManager* manager = GetAudioManagerIfPresent())
        manager->RemoveSource(*this);
}

void AudioSource::RegisterClass()
{
    RegisterObjectClass<AudioSource>(&ProduceObject<AudioSource>, false);
}

void AudioSource::InitializeClass()
{
    // Lets a filter added to the game object after playback began join the chain at once, without
    // a new Play.
    RegisterMessageHandler(kClassID, kOnDidAddComponent, &DidAddComponentHandler, Component::kClassID);
}

void AudioSource::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void AudioSource::DidAddComponentHandler(Object* receiver, int, MessageData&)
{
    // The result can be ignored because nothing of the source is touched after the call.
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

// The order of the calls, the names and the alignment steps make up the stored layout, so moving a
// field changes the format. The cone settings and the two ignore-listener flags are not part of
// it.
template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(3);
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    // The flag before this takes a single byte, so the floats that follow need realigning.
    transfer.AlignTo4();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.AlignTo4();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    // The distances and the mode are atomics shared with the mixer thread. They go through plain
    // locals, which are stored back below when reading.
    float minDistance = GetMinDistance();
    float maxDistance = GetMaxDistance();
    int32_t rolloffMode = GetRolloffMode();
    transfer.Transfer(minDistance, "MinDistance");
    transfer.Transfer(maxDistance, "MaxDistance");
    transfer.Transfer(m_Pan, "Pan2D");
    transfer.Transfer(rolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.AlignTo4();
    transfer.Transfer(m_RolloffCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCurve, "spreadCustomCurve");
    if constexpr (TransferFunction::kIsReading)
    {
        m_MinDistance.store(minDistance);
        m_MaxDistance.store(maxDistance);
        m_RolloffMode.store(rolloffMode);
        // The curve was just replaced; without a new snapshot the mixer would go on using the old
        // one.
        RolloffCurveChanged();
    }
}
ORVEL_INSTANTIATE_TRANSFER(AudioSource);

// Must follow each change of m_RolloffCurve. The mixer thread does not read that curve, just the
// copy made here, so the main thread can edit the curve freely.
void AudioSource::RolloffCurveChanged()
{
    auto snapshot = std::make_shared<const RolloffCurveSnapshot>(m_RolloffCurve);
    // Swapped in atomically. A callback still using the previous snapshot holds its own reference,
    // and the last holder frees it.
    std::atomic_store(&m_RolloffSnapshot, std::shared_ptr<const RolloffCurveSnapshot>(std::move(snapshot)));
}

void AudioSource::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    // NaNs from a damaged file take the defaults: the clamps would keep them.
    m_Volume = std::clamp(NumberOr(m_Volume, 1.0F), 0.0F, 1.0F);
    m_Priority = std::clamp(m_Priority, 0, 255);
    // The range of -3 to 3 applies to values checked here, such as loaded ones; SetPitch keeps any
    // finite pitch.
    m_Pitch = std::clamp(NumberOr(m_Pitch, 1.0F), -3.0F, 3.0F);
    m_DopplerLevel = std::clamp(NumberOr(m_DopplerLevel, 1.0F), 0.0F, 5.0F);
    m_Pan = NumberOr(m_Pan, 0.0F);
    // Settled first, because the max distance below is bounded by it.
    const float minDistance = std::max(NumberOr(GetMinDistance(), 1.0F), 0.0F);
    m_MinDistance.store(minDistance);
    // Keeps max above min: min 1 with max 0.5 gives about 1.000001. At a min of 32 or more the
    // small addition is lost in float rounding and the two are equal, a case RolloffGain handles
    // itself.
    m_MaxDistance.store(std::max(NumberOr(GetMaxDistance(), 500.0F), minDistance + 1e-6F));
    // The curve is read at distance divided by max distance, so these two keys fade from full gain
    // at the source to silence at the max distance.
    if (m_RolloffCurve.KeyCount() == 0)
    {
        m_RolloffCurve.AddKey(Keyframe(0.0F, 1.0F));
        m_RolloffCurve.AddKey(Keyframe(1.0F, 0.0F));
    }
    else if (m_RolloffCurve.KeyCount() == 1)
        ClampCurveSingleKey(m_RolloffCurve, 1.0F);
    ClampCurveSingleKey(m_PanLevelCurve, 1.0F);
    ClampCurveSingleKey(m_SpreadCurve, 0.0F);
    // The curve may have been repaired above, so the mixer's copy is renewed.
    RolloffCurveChanged();
}

void AudioSource::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Pitch = 1.0F;
    m_Volume = 1.0F;
    m_Priority = 128;
    m_Loop = false;
    m_Mute = false;
    m_BypassEffects = false;
    m_BypassListenerEffects = false;
    m_BypassReverbZones = false;
    m_IgnoreListenerPause = false;
    m_Pan = 0;
    m_DopplerLevel = 1.0F;
    m_MinDistance.store(1.0F);
    m_MaxDistance.store(500.0F);
    m_InsideConeAngle = 360.0F;
    m_OutsideConeAngle = 360.0F;
    m_OutsideConeVolume = 1.0F;
    m_RolloffMode.store(kRolloffLogarithmic);
    m_PlayOnAwake = true;
    // Emptied on purpose: CheckConsistency below fills in the default keys and publishes the new
    // rolloff snapshot. Channels already playing keep their settings until ApplyProperties runs.
    m_RolloffCurve = AnimationCurve();
    m_PanLevelCurve = AnimationCurve();
    m_SpreadCurve = AnimationCurve();
    CheckConsistency();
}

// ---- Lifecycle --------------------------------------------------------------------------
bool AudioSource::IsActiveAndEnabledForPlay() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return GetEnabled() && gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void AudioSource::AwakeAfterLoad(AwakeMode mode)
{
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
    // False means the source was destroyed on the way, so even the base class must not be called.
    if (active && !SetupGroups())
        return;
    // Sets up the groups itself, so an inactive source gets them as well.
    if (!ApplyProperties())
        return;
    if (active && (mode & (0x1 | 0x4 | 0x8)) != 0)
    {
        // Seeds the position that Update3D measures from. Otherwise the first velocity would be
        // the jump from a stale position, heard as a burst of doppler.
        if (Transform* transform = TransformOf(*this))
            m_LastPosition = transform->GetPosition();
    }
    Super::AwakeAfterLoad(mode);
}

void AudioSource::JoinUpdateLists()
{
    // The IsPlaying test keeps a source that is already sounding from being restarted when it
    // joins the lists.
    if (m_PlayOnAwake && !IsPlaying() && IsActiveAndEnabledForPlay())
        Play(0);
}

void AudioSource::LeaveUpdateLists()
{
    // Disabling ends the one-shots too, and with none left Stop also takes the source off the
    // manager's list.
    Stop(true);
}

void AudioSource::Deactivate(DeactivateMode mode)
{
    // The groups outlive this kind of deactivation, so a source enabled again can reuse them.
    if (mode == kDeactivateBehaviourOnly)
        return;
    Super::Deactivate(mode);
    ReleaseGroups();
}

void AudioSource::Cleanup()
{
    // Playback ends first, so the units released below are already out of the chain.
    Stop(true);
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        // Goes through the whole game object: built-in filters release their unit directly, script
        // behaviours through the filter they hold.
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentAtIndex(i);
            if (auto* filter = dynamic_cast<AudioFilter*>(component))
                filter->ReleaseDSP();
            else if (DurnexBehaviour* behaviour = AsDurnexBehaviour(component))
            {
                if (auto* scriptFilter = dynamic_cast<AudioCustomFilter*>(behaviour->GetAudioFilter()))
                    scriptFilter->ReleaseDSP();
            }
        }
    }
    ReleaseGroups();
}

void AudioSource::ReleaseGroups()
{
    // Walks the addresses of the members so that each can be set to null; SetupGroups makes a
    // group again just where it finds null.
    for (AudioKitChannelGroup** group : {&m_DryGroup, &m_WetGroup})
    {
        if (*group != nullptr)
            LogKitFailure((*group)->Release());
        *group = nullptr;
    }
}

// ---- Settings ------------------------------------------------------------------------------
template<class F>
void AudioSource::ForEachChannel(F&& action)
{
    // The main channel is passed with a null record, which is how an action tells it from a
    // one-shot. Actions must not add or remove one-shots, because the list is being walked.
    if (!m_Channel.IsNull())
        action(m_Channel, static_cast<OneShotChannel*>(nullptr));
    for (OneShotChannel* record : m_OneShots)
        action(record->channel, record);
}

AudioClip* AudioSource::GetClip() const
{
    return m_AudioClip.Get();
}

void AudioSource::SetClip(AudioClip* clip)
{
    // Compares ids, with 0 for no clip, so the stored clip need not be loaded. Setting the same
    // clip again leaves it playing.
    if (m_AudioClip.GetInstanceID() == (clip != nullptr ? clip->GetInstanceID() : 0))
        return;
    // Also ends one-shots, although they play clips of their own.
    Stop(true);
    m_AudioClip = clip;
}

void AudioSource::SetVolume(float volume)
{
    if (!AcceptsNumber(volume, "volume", "SetVolume", GetInstanceID()))
        return;
    m_Volume = std::clamp(volume, 0.0F, 1.0F);
    ForEachChannel([this](AudioKitChannel channel, OneShotChannel* record) {
        // The main channel takes the volume itself, a one-shot the product with its scale: volume
        // 0.5 and scale 0.5 play at 0.25.
        channel.SetVolume(record != nullptr ? OneShotVolume(m_Volume, record->volumeScale) : m_Volume);
    });
}

void AudioSource::ApplyPitchToChannel(AudioKitChannel channel)
{
    AudioKitSound* sound = nullptr;
    // A channel that plays a filter unit has no sound, and so no base rate to scale; it is left
    // alone.
    if (channel.GetCurrentSound(&sound) != kAudioKitOk || sound == nullptr)
        return;
    float frequency = 0;
    int priority = 0;
    // Starts from the sound's own rate and not the channel's present one, so repeated calls do not
    // compound. A 44100 Hz sound at pitch 0.5 plays at 22050, and at -1 the rate is -44100.
    if (sound->GetDefaults(&frequency, &priority) != kAudioKitOk)
        return;
    // A pitch whose rate overflows plays at the kit's nearest rate, as a
    // merely large one does: the kit refuses an infinite rate.
    const float largest = std::numeric_limits<float>::max();
    channel.SetFrequency(std::clamp(frequency * m_Pitch, -largest, largest));
}

void AudioSource::SetPitch(float pitch)
{
    ORVEL_GUARD_OBJECT(!std::isnan(pitch), "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!",
                       GetInstanceID());
    ORVEL_GUARD_OBJECT(!std::isinf(pitch), "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!",
                       GetInstanceID());
    m_Pitch = pitch;
    // Without a clip the main channel can be playing a filter unit, which has no pitch. One-shots
    // carry their own clips and are handled below.
    if (!m_Channel.IsNull() && GetClip() != nullptr)
        ApplyPitchToChannel(m_Channel);
    for (OneShotChannel* record : m_OneShots)
        ApplyPitchToChannel(record->channel);
}

void AudioSource::SetPan(float pan)
{
    if (!AcceptsNumber(pan, "pan", "SetPan", GetInstanceID()))
        return;
    m_Pan = std::clamp(pan, -1.0F, 1.0F);
    ForEachChannel([this](AudioKitChannel channel, OneShotChannel*) { channel.SetPan(m_Pan); });
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::clamp(priority, 0, 255);
    ForEachChannel([this](AudioKitChannel channel, OneShotChannel*) { channel.SetPriority(m_Priority); });
}

void AudioSource::SetDopplerLevel(float level)
{
    if (!AcceptsNumber(level, "doppler level", "SetDopplerLevel", GetInstanceID()))
        return;
    m_DopplerLevel = std::clamp(level, 0.0F, 5.0F);
    ForEachChannel([this](AudioKitChannel channel, OneShotChannel*) { channel.Set3DDopplerLevel(m_DopplerLevel); });
}

void AudioSource::ApplyDistancesToChannels()
{
    // The kit takes both distances in one call, so changing either one sends the pair.
    const float minDistance = GetMinDistance();
    const float maxDistance = GetMaxDistance();
    ForEachChannel([&](AudioKitChannel channel, OneShotChannel*) { channel.Set3DMinMaxDistance(minDistance, maxDistance); });
}

void AudioSource::SetMinDistance(float distance)
{
    if (!AcceptsNumber(distance, "min distance", "SetMinDistance", GetInstanceID()))
        return;
    m_MinDistance.store(std::max(distance, 0.0F));
    ApplyDistancesToChannels();
}

void AudioSource::SetMaxDistance(float distance)
{
    if (!AcceptsNumber(distance, "max distance", "SetMaxDistance", GetInstanceID()))
        return;
    // With a min of 10, asking for 5 stores 10.
    m_MaxDistance.store(std::max(distance, GetMinDistance()));
    ApplyDistancesToChannels();
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    ForEachChannel([this](AudioKitChannel channel, OneShotChannel* record) {
        // One-shots are kept from looping whatever the source's flag says. A looping one would not
        // end, and UpdateChannels frees a record when its channel stops playing.
        channel.SetMode(record == nullptr && m_Loop ? kAudioKitModeLoopNormal : kAudioKitModeLoopOff);
    });
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([this](AudioKitChannel channel, OneShotChannel*) { channel.SetMute(m_Mute); });
}

void AudioSource::SetRolloffMode(int mode)
{
    // No channel needs telling: the rolloff callback reads the mode each time it works out a gain.
    m_RolloffMode.store(mode);
}

void AudioSource::ApplyConeToChannels()
{
    // The setter stores the volume as given and the limit is applied here; the angles are passed
    // on unchanged.
    m_OutsideConeVolume = std::clamp(m_OutsideConeVolume, 0.0F, 1.0F);
    ForEachChannel([this](AudioKitChannel channel, OneShotChannel*) {
        channel.Set3DConeSettings(m_InsideConeAngle, m_OutsideConeAngle, m_OutsideConeVolume);
    });
}

void AudioSource::SetInsideConeAngle(float angle)
{
    m_InsideConeAngle = angle;
    ApplyConeToChannels();
}

void AudioSource::SetOutsideConeAngle(float angle)
{
    m_OutsideConeAngle = angle;
    ApplyConeToChannels();
}

void AudioSource::SetOutsideConeVolume(float volume)
{
    m_OutsideConeVolume = volume;
    ApplyConeToChannels();
}

// Sends each stored setting through its own setter, which both checks it and reaches the channels
// that exist. False means the source was destroyed, and the caller must return without touching a
// member.
bool AudioSource::ApplyProperties()
{
    // The cone setters log nothing themselves, so they can run before the life check is taken.
    SetOutsideConeAngle(m_OutsideConeAngle);
    SetInsideConeAngle(m_InsideConeAngle);
    SetOutsideConeVolume(m_OutsideConeVolume);
    if (!SetupGroups())
        return false;
    // A value read from a file may be refused with an error, and a script log
    // handler may destroy the source there.
    const ObjectLifeCheck life(*this);
    SetDopplerLevel(m_DopplerLevel);
    if (!life.IsAlive())
        return false;
    SetPitch(m_Pitch);
    if (!life.IsAlive())
        return false;
    // No life check follows, as SetPriority has nothing to refuse.
    SetPriority(m_Priority);
    SetMinDistance(GetMinDistance());
    if (!life.IsAlive())
        return false;
    // Comes after the min distance, because SetMaxDistance raises its value to the min in force.
    SetMaxDistance(GetMaxDistance());
    if (!life.IsAlive())
        return false;
    SetPan(m_Pan);
    if (!life.IsAlive())
        return false;
    SetVolume(m_Volume);
    if (!life.IsAlive())
        return false;
    SetLoop(m_Loop);
    SetMute(m_Mute);
    AudioClip* clip = GetClip();
    // The clip decides between 2D and 3D. A channel playing a filter unit has no clip here and
    // keeps the 3D mode that Play gave it.
    if (clip != nullptr && !m_Channel.IsNull())
        m_Channel.SetMode(clip->Is3D() ? kAudioKitMode3D : kAudioKitMode2D);
    return true;
}

// ---- Routing ------------------------------------------------------------------------------
AudioKitChannelGroup* AudioSource::TargetGroup() const
{
    // Two flags pick one of four manager groups: listener effects or none, listener volume used or
    // ignored. Without a manager there is no target, and SetupGroups skips the linking.
    AudioManager* manager = GetAudioManagerIfPresent();
    if (manager == nullptr)
        return nullptr;
    if (m_BypassListenerEffects)
        return m_IgnoreListenerVolume ? manager->GetNoFXIgnoreVolumeGroup() : manager->GetNoFXUseVolumeGroup();
    return m_IgnoreListenerVolume ? manager->GetFXIgnoreVolumeGroup() : manager->GetFXUseVolumeGroup();
}

// Can be run again at any time: groups are made just where missing, while links, filter states and
// reverb are set anew. False means that the source was destroyed; true does not promise that the
// groups exist.
bool AudioSource::SetupGroups()
{
    AudioManager* manager = GetAudioManagerIfPresent();
    if (manager == nullptr || manager->GetKitSystem() == nullptr)
        return true;
    AudioKitSystem* system = manager->GetKitSystem();
    // A refusal logs, and a script log handler may destroy the source there.
    const ObjectLifeCheck life(*this);
    // Returns early just when the kit refused the group and the logging of it destroyed the
    // source. A refusal alone leaves the pointer as it is and goes on.
    if (m_DryGroup == nullptr && !manager->CheckKitResult(system->CreateChannelGroup("Dry Group", &m_DryGroup), "") &&
        !life.IsAlive())
        return false;
    if (m_WetGroup == nullptr && !manager->CheckKitResult(system->CreateChannelGroup("Wet Group", &m_WetGroup), "") &&
        !life.IsAlive())
        return false;

    // A group the kit refused is left out; the filter and reverb settings
    // below still reach the units and channels there are.
    if (AudioKitChannelGroup* target = TargetGroup())
    {
        // With effects bypassed the dry group feeds the target directly, leaving out the wet group
        // and the filters in it. Otherwise the path is dry, wet, target.
        if (m_BypassEffects)
        {
            if (m_DryGroup != nullptr)
                LogKitFailure(target->AddGroup(m_DryGroup));
        }
        else
        {
            if (m_DryGroup != nullptr && m_WetGroup != nullptr)
                LogKitFailure(m_WetGroup->AddGroup(m_DryGroup));
            if (!life.IsAlive())
                return false;
            if (m_WetGroup != nullptr)
                LogKitFailure(target->AddGroup(m_WetGroup));
        }
        if (!life.IsAlive())
            return false;
    }

    if (GameObject* gameObject = GetGameObjectPtr())
    {
        // A filter's unit is made here, and the kit's refusal of it logs: the
        // components are taken as they stand, as in ApplyFilters.
        ObjectSnapshot<Component> components;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            components.Add(*gameObject->GetComponentAtIndex(i));
        for (size_t i = 0; i < components.Size(); ++i)
        {
            // LiveAt gives null for a component destroyed since the list was taken. Script filters
            // do not derive from AudioFilter here and are passed over.
            auto* filter = dynamic_cast<AudioFilter*>(components.LiveAt(i));
            AudioKitDSP* dsp = filter != nullptr ? filter->GetDSP() : nullptr;
            if (!life.IsAlive())
                return false;
            if (dsp != nullptr)
                dsp->SetActive(!m_BypassEffects);
        }
    }

    const AudioKitChannelReverb reverb{0, m_BypassReverbZones ? -10000 : 0, 0, -1};
    // Reaches channels that already exist. A new channel gets it because Play and PlayOneShot
    // store the channel first and then call ApplyProperties, which comes through here again.
    ForEachChannel([&reverb](AudioKitChannel channel, OneShotChannel*) { channel.SetReverbProperties(&reverb); });
    return true;
}

// Appends the units of the game object's filters in component order. False stands both for no
// units and for a destroyed source, so a caller that goes on must hold its own life check.
bool AudioSource::CollectFilterDSPs(std::vector<AudioKitDSP*>& units, bool create)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    // Making a unit logs the kit's refusal, and a script log handler may
    // destroy this source, its game object or a filter there: the components
    // are taken as they stand, the walk ends with this source, and the unit
    // of a filter destroyed meanwhile (freed with it) is left out.
    const ObjectLifeCheck life(*this);
    ObjectSnapshot<Component> components;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        components.Add(*gameObject->GetComponentAtIndex(i));
    // The index is kept beside each unit so that its filter can be checked again once all units
    // are made.
    std::vector<std::pair<size_t, AudioKitDSP*>> found;
    for (size_t i = 0; i < components.Size(); ++i)
    {
        Component* component = components.LiveAt(i);
        AudioKitDSP* dsp = component != nullptr ? FilterUnitOf(*component, create) : nullptr;
        if (!life.IsAlive())
            return false;
        if (dsp != nullptr)
            found.emplace_back(i, dsp);
    }
    // A second pass is needed because making a later filter's unit can destroy an earlier filter,
    // whose unit is already in the list.
    for (const auto& [index, dsp] : found)
        if (components.LiveAt(index) != nullptr)
            units.push_back(dsp);
    return !units.empty();
}

bool AudioSource::ApplyFilters()
{
    GameObject* gameObject = GetGameObjectPtr();
    // Nothing to attach to is not a failure: true lets Play go on, and false is kept for a
    // destroyed source.
    if (m_WetGroup == nullptr || gameObject == nullptr)
        return true;
    // A refusal logs, and a script log handler may destroy the source or a
    // filter there: the components are taken as they stand, and a destroyed
    // filter's unit (freed with it) is not used.
    const ObjectLifeCheck life(*this);
    ObjectSnapshot<Component> components;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        components.Add(*gameObject->GetComponentAtIndex(i));
    for (size_t i = 0; i < components.Size(); ++i)
    {
        Component* component = components.LiveAt(i);
        AudioKitDSP* dsp = component != nullptr ? FilterUnitOf(*component, true) : nullptr;
        // Making a unit logs the kit's refusal.
        if (!life.IsAlive())
            return false;
        // The unit being played is the origin of the sound and not an effect on it, so it stays
        // out of the wet group.
        if (dsp == nullptr || dsp == m_PlayedDSP)
            continue;
        // Taken out of wherever it sits before being added, since this runs on each Play,
        // PlayOneShot and added component.
        LogKitFailure(dsp->Remove());
        if (!life.IsAlive())
            return false;
        // The removal may have logged and so destroyed the filter, which takes its unit along.
        if (components.LiveAt(i) == nullptr)
            continue;
        LogKitFailure(m_WetGroup->AddDSP(dsp));
        if (!life.IsAlive())
            return false;
    }
    return true;
}

void AudioSource::StopFilterUnits()
{
    std::vector<AudioKitDSP*> units;
    // The result is not needed: an empty list makes the loop do nothing.
    CollectFilterDSPs(units, false);
    for (AudioKitDSP* dsp : units)
        LogKitFailure(dsp->Remove());
}

// ---- Playback ------------------------------------------------------------------------------
void AudioSource::Play(double delay)
{
    AudioManager* manager = GetAudioManagerIfPresent();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    if (!IsActiveAndEnabledForPlay())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    if (!SetupGroups())
        return;
    AudioClip* clip = GetClip();
    // Tested before the current channel is touched, so a clip that cannot provide a sound leaves
    // present playback as it was.
    if (clip != nullptr && !clip->EnsureSound())
        return;

    // The manager's pause holds the new sound too, unless this source ignores it.
    const bool pausedByManager = manager->IsPaused() && !m_IgnoreListenerPause;
    if (!m_Channel.IsNull())
    {
        m_Channel.SetChannelGroup(m_DryGroup);
        bool channelPaused = false;
        // GetPaused fails for a channel that has ended by itself; that case falls through to Stop
        // and a fresh start.
        if (m_Channel.GetPaused(&channelPaused) == kAudioKitOk && channelPaused)
        {
            // Paused (by the source or the manager): the same channel goes on.
            if (!ApplyProperties())
                return;
            // Goes on from where it was held; neither the delay nor the start sample is applied
            // again.
            m_Channel.SetPaused(pausedByManager);
            if (clip != nullptr)
                m_Channel.SetMode(clip->Is3D() ? kAudioKitMode3D : kAudioKitMode2D);
            manager->AddSource(*this, pausedByManager);
            return;
        }
        // A channel still sounding is restarted while the one-shots go on. Stop may take the
        // source off the manager's list, and AddSource at the end puts it back.
        Stop(false);
    }

    if (clip != nullptr)
    {
        // The clip logs when the kit refuses it one more stream, and a script
        // log handler may destroy this source there.
        const ObjectLifeCheck life(*this);
        AudioKitChannel channel = clip->CreateChannel();
        if (!life.IsAlive())
        {
            // The channel is known to this function alone, so the destructor could not stop it.
            if (!channel.IsNull())
                channel.Stop();
            return;
        }
        m_Channel = channel;
    }
    else
    {
        std::vector<AudioKitDSP*> units;
        const ObjectLifeCheck collecting(*this);
        // Without a clip the first filter unit found becomes the sound itself, so missing units
        // are made here.
        CollectFilterDSPs(units, true);
        if (!collecting.IsAlive())
            return;
        if (!units.empty())
        {
            AudioKitDSP* first = units.front();
            // Starts at -1 so that a failed GetType is not mistaken for type 0, the one accepted
            // below.
            int type = -1;
            void* userData = nullptr;
            first->GetType(&type);
            first->GetUserData(&userData);
            if (type == 0 && userData != nullptr)
            {
                auto* scriptFilter = static_cast<AudioCustomFilter*>(userData);
                // Another source of the game object played the unit: its
                // channel ends as the unit moves here, and it must keep no
                // hold on a unit its filter may release without telling it.
                AudioSource* previous = scriptFilter->GetPlayingSource();
                if (previous != nullptr && previous != this)
                    previous->ReleasePlayedDSP();
                scriptFilter->SetPlayingSource(this);
                // Recorded before the calls that may log: if a handler destroys this source, its
                // destructor finds the unit and releases its hold on it.
                m_PlayedDSP = first;
                // A refusal logs, and a script log handler may destroy the
                // source or the filter there; the unit goes with the filter.
                const ObjectLifeCheck life(*this);
                const ObjectLifeCheck filterLife(*scriptFilter->GetBehaviour());
                // The unit is taken out of its old place in a chain before it is played as a
                // sound.
                LogKitFailure(first->Remove());
                if (!life.IsAlive() || !filterLife.IsAlive())
                    return;
                AudioKitChannel channel;
                const int result = manager->GetKitSystem()->PlayDSP(-1, first, true, &channel);
                LogKitFailure(result);
                if (!life.IsAlive())
                    return;
                if (result == kAudioKitOk)
                {
                    m_Channel = channel;
                    LogKitFailure(m_Channel.SetMode(kAudioKitMode3D));
                    if (!life.IsAlive())
                        return;
                }
            }
            else
            {
                GameObject* gameObject = GetGameObjectPtr();
                // A script log handler may destroy the source at the warning.
                const ObjectLifeCheck life(*this);
                WarningString(FormatString("Only custom filters can be played. Please add a custom filter or an audioclip "
                                           "to the audiosource (%s).",
                                           gameObject != nullptr ? gameObject->GetName() : ""));
                if (!life.IsAlive())
                    return;
            }
        }
    }
    // Reached with a null channel when there is no clip and no playable unit, or when the clip or
    // the kit gave none.
    if (m_Channel.IsNull())
        return;

    m_Channel.SetChannelGroup(m_DryGroup);
    if (!ApplyFilters())
        return;
    // From here the rolloff callback can trace the channel to this source; until then it answers
    // 0. The pointer goes in without the tag, which marks it as a source.
    m_Channel.SetUserData(this);
    if (!ApplyProperties())
        return;
    // Places the channel before it is heard, since the next frame's update would come too late for
    // the first samples.
    Update3D(m_Channel, nullptr);
    m_Channel.SetPosition(static_cast<unsigned int>(m_StartSample), kAudioKitTimePCM);
    // The schedule is set while the channel has yet to be unpaused below; the other way round,
    // sound could start before its time.
    manager->ScheduleSource(*this, delay);
    m_Paused = false;
    m_Channel.SetPaused(pausedByManager);
    manager->AddSource(*this, pausedByManager);
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = GetAudioManagerIfPresent();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    if (!IsActiveAndEnabledForPlay())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    if (!SetupGroups())
        return;
    // As in Play: the clip may log, and the handler may destroy this source.
    const ObjectLifeCheck life(*this);
    AudioKitChannel channel = clip.CreateChannel();
    if (!life.IsAlive())
    {
        if (!channel.IsNull())
            channel.Stop();
        return;
    }
    // Until it is put on the list below, the record belongs to this function, so the early exits
    // have to stop the channel and delete the record themselves.
    auto* record = new OneShotChannel{channel, &clip, volumeScale, this};
    if (!ApplyFilters())
    {
        if (!record->channel.IsNull())
            record->channel.Stop();
        // A plain delete is enough, as the record is not in the register yet.
        delete record;
        return;
    }
    // A null channel is dropped here, so the entries of m_OneShots hold a channel that was real
    // when made.
    if (record->channel.IsNull())
    {
        delete record;
        return;
    }
    // Listed before the channel carries its address, so that a callback which reads the address
    // also finds it in the register.
    MarkLive(record);
    record->channel.SetUserData(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(record) | kOneShotTag));
    if (m_DryGroup != nullptr)
        record->channel.SetChannelGroup(m_DryGroup);
    Vector3f position(0, 0, 0);
    if (Transform* transform = TransformOf(*this))
        position = transform->GetPosition();
    const AudioKitVector kitPosition = ToAudioKitVector(position);
    const AudioKitVector still{0, 0, 0};
    // Starts at the source's position with no velocity; the first UpdateChannels brings in the
    // doppler.
    record->channel.Set3DAttributes(&kitPosition, &still);
    // The source owns the record from here on. It must be on the list before ApplyProperties runs,
    // as that is what gives it volume, pitch and distances.
    m_OneShots.push_back(record);
    // Destroyed meanwhile: the record went with the source's one-shots.
    if (!ApplyProperties())
        return;
    const bool paused = manager->IsPaused() && !m_IgnoreListenerPause;
    record->channel.SetPaused(paused);
    manager->AddSource(*this, paused);
}

void AudioSource::Pause()
{
    // Set even when there is no channel. One-shots are not held.
    m_Paused = true;
    if (!m_Channel.IsNull())
        m_Channel.SetPaused(true);
}

// While m_Paused is clear, a channel that still answers counts as playing, even one the manager
// has paused. After Pause the flag can outlive a resume, as Play does not clear it on that path,
// so the channel itself is asked.
bool AudioSource::IsPlaying()
{
    if (m_Channel.IsNull())
        return false;
    bool channelPaused = false;
    if (m_Channel.GetPaused(&channelPaused) != kAudioKitOk)
        return false;
    if (!m_Paused)
        return true;
    bool playing = false;
    return m_Channel.IsPlaying(&playing) == kAudioKitOk && playing && !channelPaused;
}

// Leaves the register first, which waits for a callback using the record, and deletes it
// afterwards. The caller still has to take the pointer off m_OneShots.
void AudioSource::FreeOneShot(OneShotChannel* record)
{
    MarkGone(record);
    delete record;
}

void AudioSource::ReleasePlayedDSP()
{
    if (m_PlayedDSP == nullptr)
        return;
    // The filter is found through the unit's user data and told that no source plays it, so it
    // keeps no pointer to this one. Calling this with nothing played does nothing.
    void* userData = nullptr;
    m_PlayedDSP->GetUserData(&userData);
    m_PlayedDSP->Remove();
    if (userData != nullptr)
        static_cast<AudioCustomFilter*>(userData)->SetPlayingSource(nullptr);
    m_PlayedDSP = nullptr;
}

void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStart = false;
    m_HasScheduledEnd = false;
    if (!m_Channel.IsNull())
        m_Channel.Stop();
    // The handle is cleared at once, so later setters and updates skip the main channel.
    m_Channel = AudioKitChannel();
    if (stopOneShots)
    {
        for (OneShotChannel* record : m_OneShots)
        {
            record->channel.Stop();
            FreeOneShot(record);
        }
        m_OneShots.clear();
    }
    ReleasePlayedDSP();
    // One-shots share the dry and wet groups with the main channel. While one is left, the filters
    // stay in place and the source stays on the manager's list.
    if (m_OneShots.empty())
    {
        StopFilterUnits();
        if (AudioManager* manager = GetAudioManagerIfPresent())
            manager->RemoveSource(*this);
    }
}

// Ends the one channel given, main or one-shot. A channel that is not this source's matches
// nothing in the loop.
void AudioSource::StopChannel(AudioKitChannel channel)
{
    if (channel.IsNull())
        return;
    if (channel == m_Channel)
    {
        m_HasScheduledStart = false;
        m_HasScheduledEnd = false;
        m_Channel.Stop();
        m_Channel = AudioKitChannel();
        ReleasePlayedDSP();
    }
    else
    {
        for (auto it = m_OneShots.begin(); it != m_OneShots.end(); ++it)
        {
            if ((*it)->channel == channel)
            {
                (*it)->channel.Stop();
                FreeOneShot(*it);
                m_OneShots.erase(it);
                // The erase has invalidated the iterator, so the walk must end here.
                break;
            }
        }
    }
    // Same closing step as in Stop: once nothing plays, the filter units come out and the manager
    // lets the source go.
    if (m_Channel.IsNull() && m_OneShots.empty())
    {
        StopFilterUnits();
        if (AudioManager* manager = GetAudioManagerIfPresent())
            manager->RemoveSource(*this);
    }
}

// Moves the pending start and end of the main channel by the given number of clock ticks.
// One-shots have no schedule here.
void AudioSource::ShiftSchedule(uint64_t ticks)
{
    if (m_Channel.IsNull())
        return;
    const int types[2] = {kAudioKitDelayStart, kAudioKitDelayEnd};
    const bool has[2] = {m_HasScheduledStart, m_HasScheduledEnd};
    for (int i = 0; i < 2; ++i)
    {
        if (!has[i])
            continue;
        // The kit hands a 64-bit time over as two 32-bit halves. High 1 and low 0 is 4294967296;
        // 44100 ticks later it goes back as high 1 and low 44100.
        unsigned int high = 0, low = 0;
        if (m_Channel.GetDelay(types[i], &high, &low) != kAudioKitOk)
            continue;
        // A start held at the clock's end stays there.
        const uint64_t at = (uint64_t(high) << 32) | low;
        // Compares against the room left, because the sum itself could wrap around to a small
        // time, long past.
        const uint64_t shifted = at > ~uint64_t(0) - ticks ? ~uint64_t(0) : at + ticks;
        m_Channel.SetDelay(types[i], static_cast<unsigned int>(shifted >> 32), static_cast<unsigned int>(shifted));
    }
}

void AudioSource::PauseOneShots()
{
    for (OneShotChannel* record : m_OneShots)
        record->channel.SetPaused(true);
}

void AudioSource::ResumeOneShots()
{
    AudioManager* manager = GetAudioManagerIfPresent();
    // One-shots stay held if the manager is still paused and this source does not ignore that.
    const bool paused = manager != nullptr && manager->IsPaused() && !m_IgnoreListenerPause;
    for (OneShotChannel* record : m_OneShots)
        record->channel.SetPaused(paused);
}

// ---- Per frame -------------------------------------------------------------------------------
int AudioSource::GetUpdateStep()
{
    // 0 means not chosen yet. The choice is made once and kept; without a game object it stays 0,
    // and neither Update nor FixedUpdate moves the channels.
    if (m_UpdateStep == 0)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
            m_UpdateStep = AudioManager::SelectUpdateStep(*gameObject);
    }
    return m_UpdateStep;
}

void AudioSource::Update()
{
    // Step 2 belongs to Update and step 1 to FixedUpdate, so the channels are moved in one of them
    // and not in both.
    if (GetUpdateStep() == 2)
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    if (GetUpdateStep() == 1)
        UpdateChannels();
}

void AudioSource::UpdateChannels()
{
    if (!IsActiveAndEnabledForPlay())
        return;
    for (auto it = m_OneShots.begin(); it != m_OneShots.end();)
    {
        OneShotChannel* record = *it;
        bool playing = false;
        if (record->channel.IsPlaying(&playing) == kAudioKitOk && playing && Update3D(record->channel, record))
        {
            ++it;
            continue;
        }
        // Reached when the channel has ended, its handle is no longer valid or the kit gave an
        // error. The record is freed before erase hands back the next iterator.
        record->channel.Stop();
        FreeOneShot(record);
        it = m_OneShots.erase(it);
    }
    if (m_Channel.IsNull())
        return;
    bool paused = false;
    // Just an invalid handle counts as ended; after other errors the channel is kept for the next
    // frame.
    const int result = m_Channel.GetPaused(&paused);
    if (result == kAudioKitErrInvalidHandle)
    {
        // Ended by itself: forgotten, never stopped twice.
        m_HasScheduledStart = false;
        m_HasScheduledEnd = false;
        m_Channel = AudioKitChannel();
    }
    else if (result == kAudioKitOk && !paused)
        Update3D(m_Channel, nullptr);
}

Vector3f AudioSource::RigidbodyVelocityOr(const Vector3f& measured) const
{
    const GameObject* gameObject = GetGameObjectPtr();
    IPhysics* physics = IPhysics::Get();
    // Falls back to the measured velocity when the game object, the physics or the body is
    // missing.
    Component* body = gameObject != nullptr && physics != nullptr ? gameObject->FindComponent(kRigidbodyClassID) : nullptr;
    if (body == nullptr)
        return measured;
    // Class 54 derives from Component alone, so the component is the body.
    return physics->QueryBodyVelocity(*reinterpret_cast<Rigidbody*>(body));
}

bool AudioSource::Update3D(AudioKitChannel channel, OneShotChannel*)
{
    if (channel.IsNull())
        return false;
    bool playing = false;
    // The result matters here and not the playing flag: false tells the caller that the handle is
    // dead, while a channel that merely fell silent still gets true.
    if (channel.IsPlaying(&playing) == kAudioKitErrInvalidHandle)
        return false;
    Transform* transform = TransformOf(*this);
    // Without a transform the channel keeps its last placement and stays in use.
    if (transform == nullptr)
        return true;
    // The measured velocity is the move since the last update times the inverse frame time: 0.5
    // units in a sixtieth of a second gives 30 units per second.
    const Vector3f position = transform->GetPosition();

    // Under a rigid body the doppler velocity is the body's own, whatever the
    // interpolation does to the transform; elsewhere it is measured.
    const Vector3f velocity = DopplerVelocity(RigidbodyVelocityOr((position - m_LastPosition) * InverseFrameTime()));

    Vector3f orientation = EulerFromQuaternion(transform->GetRotation());
    const float length = Magnitude(orientation);
    // Near-zero angles would make the division blow up, so a zero vector is sent instead.
    orientation = length > 1e-5F ? orientation / length : Vector3f(0, 0, 0);
    const AudioKitVector kitOrientation = ToAudioKitVector(orientation);
    channel.Set3DConeOrientation(&kitOrientation);
    const AudioKitVector kitPosition = ToAudioKitVector(position);
    const AudioKitVector kitVelocity = ToAudioKitVector(velocity);
    channel.Set3DAttributes(&kitPosition, &kitVelocity);

    AudioManager* manager = GetAudioManagerIfPresent();
    AudioListener* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    if (listener != nullptr)
    {
        // The listener's last recorded position is used, so pan level, spread and cutoff follow
        // from the same distance.
        const float distance = Magnitude(position - listener->GetLastPosition());
        // A max distance of 0 (allowed once the min distance is 0) with the
        // listener on the source gives 0 / 0: the source's own spot, not a NaN
        // that the low-pass filter would keep as its cutoff.
        const float ratio = distance / GetMaxDistance();
        const float t = std::isnan(ratio) ? 0.0F : ratio;
        // Beyond the max distance t exceeds 1 and the curve is held inside its key range.
        channel.Set3DPanLevel(CurveAtClamped(m_PanLevelCurve, t));
        if (GetClip() != nullptr)
            channel.Set3DSpread(CurveAtClamped(m_SpreadCurve, t) * 360.0F);
        GameObject* gameObject = GetGameObjectPtr();
        auto* lowPass = gameObject != nullptr
                            ? static_cast<AudioLowPassFilter*>(gameObject->FindComponent(AudioLowPassFilter::kClassID))
                            : nullptr;
        // A level curve with a single key does not depend on distance, so the filter's cutoff is
        // left as it was set.
        if (lowPass != nullptr && lowPass->GetLevelCurve().KeyCount() > 1)
        {
            const float level = lowPass->GetLevelCurve().ValueAtClamped(t);
            // Level 0 gives 22000 Hz, 1 gives 10 Hz and 0.5 gives 11005 Hz.
            lowPass->SetCutoffFrequency(22000.0F - 21990.0F * level);
            lowPass->Update();
        }
    }
    m_LastPosition = position;
    return true;
}

// ---- Rolloff (mixer thread) ------------------------------------------------------------------
float AudioSource::RolloffGain(float distance) const
{
    // Relaxed loads are enough, since each value is used by itself. A new min may briefly meet an
    // old max, and the limits at the end keep the gain between 0 and 1.
    const float minDistance = m_MinDistance.load(std::memory_order_relaxed);
    const float maxDistance = m_MaxDistance.load(std::memory_order_relaxed);
    float gain = 1.0F;
    switch (m_RolloffMode.load(std::memory_order_relaxed))
    {
    case kRolloffLogarithmic:
    {
        // With min 1, distance 4 and scale 1 the gain is 1/4. At scale 2 the distance past the min
        // is doubled, so x is 7 and the gain about 0.14.
        const float scale = AudioManager::GetMixerRolloffScale();
        float x = distance;
        if (x > minDistance && scale != 1.0F)
            x = minDistance + scale * (x - minDistance);
        // The small floor avoids a division by zero at the source's own position. Distances inside
        // the min give more than 1 and are limited below.
        gain = minDistance / std::max(x, 1e-6F);
        break;
    }
    case kRolloffLinear:
        // With min 1 and max 5, distance 2 gives 3/4. Past the max the result is negative and ends
        // as 0; an empty range gives full gain instead of a division by zero.
        gain = maxDistance - minDistance <= 0 ? 1.0F : (maxDistance - distance) / (maxDistance - minDistance);
        break;
    case kRolloffCustom:
    {
        if (maxDistance <= 0)
            gain = 1.0F;
        else
        {
            // This reference keeps the snapshot alive if the main thread publishes another one
            // while it is being evaluated.
            std::shared_ptr<const RolloffCurveSnapshot> snapshot = std::atomic_load(&m_RolloffSnapshot);
            gain = snapshot != nullptr ? snapshot->Evaluate(distance / maxDistance) : 1.0F;
        }
        break;
    }
    default: gain = 1.0F; break;
    }
    // Infinite distances give inf / inf: a source that never fades (the limit
    // is 1), where the kit would take the NaN for silence.
    return std::isnan(gain) ? 1.0F : std::clamp(gain, 0.0F, 1.0F);
}

// The lock is released on return, so the pointer stays good just as long as the source is not
// freed. That suits the thread that frees sources, not the mixer.
AudioSource* ChannelToSource(AudioKitChannel channel)
{
    RolloffGate& gate = LiveGate();
    std::lock_guard<std::mutex> guard(gate.lock);
    return LiveSourceOf(channel, gate);
}

float AudioRolloffCallback(AudioKitChannel channel, float distance)
{
    // The lock is held while the gain is worked out: a source or record being
    // freed meanwhile waits for it.
    RolloffGate& gate = LiveGate();
    std::lock_guard<std::mutex> guard(gate.lock);
    AudioSource* source = LiveSourceOf(channel, gate);
    // A channel with no live source is silent, which covers one being stopped after its source or
    // record was freed.
    return source != nullptr ? source->RolloffGain(distance) : 0.0F;
}
