/*
 * Plays each sound on a game object of its own and keeps a list of the sources, which stopping,
 * pausing, resuming and volume changes walk. The Play variants share Play, which builds the
 * object, decides whether it is heard and records it; they then hang it under the holder or a
 * target. One-shots are destroyed on a timer, and Update later drops their dead entries. Awake has
 * to run first, as it makes the list, finds the holder and loads the master volume.
 */
#include "Game/Core/SoundEffects.h"
#include <algorithm>
#include <cmath>
#include "Game/Core/GameText.h"
#include "Game/Core/MenuEventSource.h"
#include "Game/Core/ParentUtil.h"
#include "Game/Core/PrefsStore.h"
#include "Game/GameNames.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

namespace
{
// The set-up every sound shares.
constexpr float kDopplerLevel = 0.2F;
// With linear rolloff a sound is at full volume up to 13 units from the listener and fades out by
// 15, so at 14 it is about half as loud.
constexpr float kMinDistance = 13.0F;
constexpr float kMaxDistance = 15.0F;

// The stored master volume, mended as the music's is: no number counts as
// none (the default), anything outside 0..1 is brought back into it, so no
// request volume times it gives a source no number.
float SavedMasterVolume()
{
    const float saved = PrefsStore::GetFloat(N::kSfxVolumeKey, 1.0F);
    // Tested before the clamp because every comparison with NaN is false, so clamp would hand it
    // back unchanged.
    if (std::isnan(saved))
        return 1.0F;
    return std::clamp(saved, 0.0F, 1.0F);
}
} // namespace

void SoundEffects::Awake()
{
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
    Ref<E::GameObject> holderObject = E::GameObject::FindGameObjectWithTag(Durnex::NewString(N::kSoundHolderTag));
    if (!holderObject)
        holderObject = Durnex::New<E::GameObject>(Durnex::NewString(N::kSoundHolderName));
    holder = holderObject->get_transform();
    // Needed for a holder made just above, so that a later Awake finds it by tag; on one that was
    // found it changes nothing.
    holderObject->set_tag(Durnex::NewString(N::kSoundHolderTag));
    entries = Durnex::New<Entries>();
    lastSource = nullptr;
    masterVolume = SavedMasterVolume();
}

// The delegates are kept in fields so that OnDisable can hand back the very ones added here.
void SoundEffects::OnEnable()
{
    Ref<SoundEffects> self(this);
    m_MuteHandler = Durnex::Delegate<void()>::Create<&SoundEffects::Mute>(self);
    m_UnmuteHandler = Durnex::Delegate<void()>::Create<&SoundEffects::Unmute>(self);
    AddMenuHandler(MenuEvent::kSoundOff, m_MuteHandler);
    AddMenuHandler(MenuEvent::kSoundOn, m_UnmuteHandler);
}

void SoundEffects::OnDisable()
{
    RemoveMenuHandler(MenuEvent::kSoundOff, m_MuteHandler);
    RemoveMenuHandler(MenuEvent::kSoundOn, m_UnmuteHandler);
}

void SoundEffects::Update()
{
    if (E::Time::get_timeScale() > 0.0F)
        RemoveFinished();
}

void SoundEffects::ConfigureSource(SourceRef source, AudioClipRef clip, float volume)
{
    source->set_rolloffMode(E::AudioRolloffMode::Linear);
    source->set_playOnAwake(false);
    source->set_dopplerLevel(kDopplerLevel);
    source->set_minDistance(kMinDistance);
    source->set_maxDistance(kMaxDistance);
    source->set_clip(clip);
    source->set_volume(volume);
    source->set_loop(false);
}

// Returns null for a null clip, which the callers pass on. A repeat of the last clip inside
// minRepeatInterval still gets an object, an entry and a returned source, but is not started. With
// an interval of 0.1, requests for one clip at 0.00, 0.06 and 0.12 sound only once: each gap is
// 0.06, measured from the previous request and not from the last audible one.
SoundEffects::SourceRef SoundEffects::Play(AudioClipRef clip, bool loop, E::Vector3 position, float volume, float pitch)
{
    if (clip.Get() == nullptr)
        return nullptr;
    Ref<System::String> name = System::String::Concat(Durnex::NewString(N::kSoundObjectPrefix).Get(), clip->get_name().Get());
    Ref<E::GameObject> soundObject = Durnex::New<E::GameObject>(name);
    soundObject->get_transform()->set_position(position);
    SourceRef source = Durnex::Cast<E::AudioSource>(soundObject->AddComponent(Durnex::TypeOf<E::AudioSource>()));
    // The master volume scales the request: 0.5 times 0.8 gives 0.4.
    ConfigureSource(source, clip, masterVolume * volume);
    source->set_loop(loop);
    source->set_pitch(pitch);

    const float now = E::Time::get_time();
    // A destroyed last source tests as null, so its clip is not read below. At time scale 0 the
    // clock stands still, and the elapsed time would stay 0 and silence every repeat of a clip for
    // the whole pause.
    bool start = !lastSource || E::Time::get_timeScale() == 0.0F;
    if (!start)
        start = !E::Object::op_Equality(source->get_clip(), lastSource->get_clip()) || now - lastPlayTime > minRepeatInterval;
    if (start)
        source->Play();
    // A suppressed request moves the window too.
    lastSource = source;
    lastPlayTime = now;

    // A loop gets no timer and lasts until StopSource or the loss of its parent ends it.
    if (!loop)
        E::Object::Destroy(soundObject, clip->get_length());
    Ref<SoundEntry> entry = Durnex::New<SoundEntry>();
    entry->source = source;
    entries->Add(entry);
    return source;
}

SoundEffects::SourceRef SoundEffects::Parented(SourceRef source)
{
    if (source.Get() != nullptr)
        source->get_transform()->set_parentTransform(holder);
    return source;
}

SoundEffects::SourceRef SoundEffects::PlayAtZero(AudioClipRef clip, float volume)
{
    return Parented(Play(clip, false, E::Vector3{0.0F, 0.0F, 0.0F}, volume, 1.0F));
}

SoundEffects::SourceRef SoundEffects::PlayPitched(AudioClipRef clip, float volume, float pitch)
{
    return Parented(Play(clip, false, E::Vector3{0.0F, 0.0F, 0.0F}, volume, pitch));
}

SoundEffects::SourceRef SoundEffects::PlayAt(AudioClipRef clip, E::Vector3 position, float volume)
{
    return Parented(Play(clip, false, position, volume, 1.0F));
}

SoundEffects::SourceRef SoundEffects::PlayLooped(AudioClipRef clip, bool loop, E::Vector3 position, float volume)
{
    return Parented(Play(clip, loop, position, volume, 1.0F));
}

SoundEffects::SourceRef SoundEffects::PlayLoopedAtZero(AudioClipRef clip, bool loop, float volume)
{
    return Parented(Play(clip, loop, E::Vector3{0.0F, 0.0F, 0.0F}, volume, 1.0F));
}

// Under the target the sound moves with it and is destroyed with it; the entry then goes at the
// next pruning. The target's position is read before the clip is checked, so the target must exist
// even for a null clip.
SoundEffects::SourceRef SoundEffects::PlayAttached(AudioClipRef clip, Ref<E::Transform> target, bool loop, float volume)
{
    SourceRef source = Play(clip, loop, target->get_position(), volume, 1.0F);
    if (source.Get() != nullptr)
        source->get_transform()->set_parentTransform(target);
    return source;
}

// Destroys the sound's object but leaves its entry, which RemoveFinished drops once the source
// tests as null. A source that is not in the list is ignored.
void SoundEffects::StopSource(SourceRef source)
{
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<SoundEntry> entry = entries->get_Item(i);
        if (E::Object::op_Equality(entry->source, source))
        {
            E::Object::Destroy(entry->source->get_ownerGameObject());
            return;
        }
    }
}

void SoundEffects::PauseAll()
{
    // A sound that ended since the last pruning is skipped.
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        SourceRef source = entries->get_Item(i)->source;
        if (source)
            source->Pause();
    }
}

void SoundEffects::ResumeAll()
{
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        SourceRef source = entries->get_Item(i)->source;
        // Sources still playing are passed over, since Play would start them again from the
        // beginning.
        if (source && !source->get_isPlaying())
            source->Play();
    }
}

void SoundEffects::SetMasterVolume(float v)
{
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        SourceRef source = entries->get_Item(i)->source;
        if (source)
            source->set_volume(source->get_volume() * v);
    }
    // Play reads this for sounds made from now on; the loop above reaches only those already
    // listed.
    masterVolume = v;
    PrefsStore::SetFloat(N::kSfxVolumeKey, v, true);
}

void SoundEffects::Mute()
{
    SetMasterVolume(0.0F);
    PrefsStore::SetBool(N::kSfxMutedKey, true, false);
}

void SoundEffects::Unmute()
{
    SetMasterVolume(1.0F);
    PrefsStore::SetBool(N::kSfxMutedKey, false, false);
}

// The test is whether the source still exists, not whether it is playing, so paused sounds and
// silent repeats keep their entries until their objects are destroyed.
void SoundEffects::RemoveFinished()
{
    // From the end, so that taking an entry out moves none that is still to
    // be looked at, and no list of the finished ones is built.
    for (int32_t i = entries->get_Count() - 1; i >= 0; --i)
    {
        if (!entries->get_Item(i)->source)
            entries->RemoveAt(i);
    }
}
