/*
 * Plays the level music and controls its volume through two behaviours that share FadeSourceVolume
 * and one stored volume entry. MusicPlayer survives scene loads, picks its clip from the area and
 * level number, and ducks or fades on game events. MusicVolume plays the clip its source already
 * has and answers the music buttons. In both, the volume field holds the level to return to while
 * fades move just the source, so FadeToSaved can bring it back.
 */
#include "Game/Core/MusicPlayer.h"
#include <algorithm>
#include <cmath>
#include "ScriptAPI/EngineServices.h"
#include "Game/Core/GameText.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/MenuEventSource.h"
#include "Game/Core/PrefsStore.h"
#include "Game/GameNames.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
using GameText::Std;
namespace E = OrvelEngine;
namespace N = GameNames;

namespace
{
constexpr float kLongFadeSeconds = 3.0F;
constexpr float kDuckVolume = 0.35F;
constexpr float kDuckHoldSeconds = 1.75F;
constexpr float kDuckRestoreSeconds = 0.4F;

using Plain = Durnex::Delegate<void()>;

Ref<E::Coroutine> StartFadeOn(E::DurnexBehaviour& owner, Ref<E::AudioSource> source, float duration, float target)
{
    Durnex::Enumerator fade = FadeSourceVolume(source, duration, target);
    return owner.StartCoroutine(Ref<System::Object>(fade.Object()));
}

// The stored music volume. A damaged entry is mended: no number counts as
// none (the default), anything outside 0..1 is brought back into it, so a
// fade back to it ends where the source can go.
float SavedMusicVolume()
{
    const float saved = PrefsStore::GetFloat(N::kMusicVolumeKey, 1.0F);
    // Tested before the clamp, because std::clamp hands not-a-number back unchanged.
    if (std::isnan(saved))
        return 1.0F;
    return std::clamp(saved, 0.0F, 1.0F);
}

void StopFade(E::DurnexBehaviour& owner, Ref<E::Coroutine>& fadeRoutine)
{
    if (fadeRoutine.Get() != nullptr)
        owner.StopCoroutine(fadeRoutine);
    fadeRoutine = nullptr;
}
} // namespace

// Moves the volume in a straight line from its current value to the target, one step per frame.
// Going from 0.8 to 0 over 3 s, the source is at 0.4 after 1.5 s. Without a source the steps still
// run but write nothing.
Durnex::Enumerator FadeSourceVolume(Ref<E::AudioSource> source, float duration, float target)
{
    const float start = source ? source->get_volume() : 0.0F;
    float t = 0.0F;
    for (;;)
    {
        // Reached one frame after the step that took t to 1 or beyond; it writes the target
        // itself, free of rounding from the interpolation.
        if (t >= 1.0F)
        {
            if (source)
                source->set_volume(target);
            co_return;
        }
        // A zero duration reaches the target in the first step, also in a
        // paused frame, where dividing would give not a number for ever.
        t = duration > 0.0F ? t + E::Time::get_deltaTime() / duration : 1.0F;
        if (source)
        {
            const float clamped = t < 0.0F ? 0.0F : (t > 1.0F ? 1.0F : t);
            source->set_volume(start + (target - start) * clamped);
        }
        co_yield nullptr;
    }
}

// ---- MusicPlayer -----------------------------------------------------------------------------
const char* MusicPlayer::MusicResourceFor(const std::string& area, int32_t levelNumber)
{
    if (area == N::kFirstArea)
        return N::kFirstAreaMusic;
    if (area == N::kSecondArea)
        return N::kSecondAreaMusic;
    if (area == N::kThirdArea)
        return N::kThirdAreaMusic;
    if (area == N::kFourthArea)
        return N::kFourthAreaMusic;
    // The final area borrows music by level number: level 5 gets the second area's, level 8 the
    // third's, and numbers outside 4 to 9 the first's.
    if (area == N::kFinalArea)
    {
        if (levelNumber >= 4 && levelNumber <= 6)
            return N::kSecondAreaMusic;
        if (levelNumber >= 7 && levelNumber <= 9)
            return N::kThirdAreaMusic;
        return N::kFirstAreaMusic;
    }
    // For an unknown area SelectAndPlay keeps the clip it has.
    return nullptr;
}

void MusicPlayer::Awake()
{
    // Keeps the object through scene loads so the music is not cut off; OnLevelWasLoaded then
    // decides whether it still fits.
    E::Object::DontDestroyOnLoad(get_ownerGameObject());
    source = GetComponent<E::AudioSource>();
}

void MusicPlayer::OnEnable()
{
    Ref<MusicPlayer> self(this);
    m_FadeOutHandler = Plain::Create<&MusicPlayer::FadeOutLong>(self);
    m_DuckHandler = Plain::Create<&MusicPlayer::DuckForJingle>(self);
    AddMenuHandler(MenuEvent::kAreaBossDefeated, m_FadeOutHandler);
    LevelSession::add_LevelCompleted(m_DuckHandler);
}

void MusicPlayer::OnDisable()
{
    RemoveMenuHandler(MenuEvent::kAreaBossDefeated, m_FadeOutHandler);
    LevelSession::remove_LevelCompleted(m_DuckHandler);
}

void MusicPlayer::Start()
{
    lastArea = LevelSession::get_instance()->get_AreaName();
    SelectAndPlay();
}

void MusicPlayer::OnLevelWasLoaded(int32_t)
{
    const std::string scene = LevelSession::CurrentLevelName();
    if (scene == N::kMainMenuScene || scene == N::kEndingScene)
    {
        // The menu and ending scenes do not keep this player; returning here skips the clip choice
        // for an object about to go.
        E::Object::Destroy(get_ownerGameObject());
        return;
    }
    // The new scene's session has not started yet; its area comes from the
    // scene name.
    if (Std(LevelSession::get_instance()->get_AreaName()) != Std(lastArea))
        SelectAndPlay();
}

void MusicPlayer::SelectAndPlay()
{
    Ref<LevelSession> session = LevelSession::get_instance();
    Ref<System::String> area = session->get_AreaName();
    if (area.Get() != nullptr)
    {
        if (const char* resource = MusicResourceFor(Std(area), session->get_LevelNumber()))
            clip = Durnex::As<E::AudioClip>(E::Resources::Load(Durnex::NewString(resource)));
    }
    volume = SavedMusicVolume();
    source->set_volume(volume);
    // Play is called just for a different clip, so selecting the same music again resets the
    // volume but does not restart the track.
    if (!E::Object::op_Equality(source->get_clip(), clip))
    {
        source->set_clip(clip);
        source->Play();
    }
}

void MusicPlayer::SetVolume(float v)
{
    // A fade still running would overwrite the new volume on its next step, so it is stopped
    // first.
    StopFade(*this, fadeRoutine);
    volume = v;
    source->set_volume(v);
    PrefsStore::SetFloat(N::kMusicVolumeKey, v, false);
}

void MusicPlayer::StartFade(float duration, float target)
{
    fadeRoutine = StartFadeOn(*this, source, duration, target);
}

void MusicPlayer::FadeToSaved(float duration)
{
    // The target is the volume field, not the source's current level, which a duck or fade-out may
    // have lowered.
    StartFade(duration, volume);
}

void MusicPlayer::FadeOutLong()
{
    StartFade(kLongFadeSeconds, 0.0F);
}

void MusicPlayer::DuckForJingle()
{
    // A zero duration makes the drop immediate. With a volume of 1, the source falls to 0.35,
    // stays there for 1.75 s, then climbs back to 1 over 0.4 s.
    StartFade(0.0F, kDuckVolume);
    StartCoroutine(Durnex::NewString(N::kRestoreVolumeRoutine));
}

Durnex::Enumerator MusicPlayer::RestoreVolumeRoutine()
{
    co_yield Durnex::New<E::WaitForSeconds>(kDuckHoldSeconds);
    FadeToSaved(kDuckRestoreSeconds);
}

// ---- MusicVolume -----------------------------------------------------------------------------
void MusicVolume::Awake()
{
    // Must come before ApplySavedVolume, which uses the source without a null check.
    source = GetComponent<E::AudioSource>();
    ApplySavedVolume();
}

void MusicVolume::OnEnable()
{
    Ref<MusicVolume> self(this);
    m_MuteHandler = Plain::Create<&MusicVolume::MuteMusic>(self);
    m_UnmuteHandler = Plain::Create<&MusicVolume::UnmuteMusic>(self);
    AddMenuHandler(MenuEvent::kMusicOff, m_MuteHandler);
    AddMenuHandler(MenuEvent::kMusicOn, m_UnmuteHandler);
}

void MusicVolume::OnDisable()
{
    RemoveMenuHandler(MenuEvent::kMusicOff, m_MuteHandler);
    RemoveMenuHandler(MenuEvent::kMusicOn, m_UnmuteHandler);
}

void MusicVolume::ApplySavedVolume()
{
    volume = SavedMusicVolume();
    source->set_volume(volume);
    source->Play();
}

void MusicVolume::SetVolume(float v)
{
    StopFade(*this, fadeRoutine);
    volume = v;
    source->set_volume(v);
    PrefsStore::SetFloat(N::kMusicVolumeKey, v, false);
    // Unlike MusicPlayer::SetVolume, this one also calls Save after each change.
    PrefsStore::Save();
}

void MusicVolume::StartFade(float duration, float target)
{
    fadeRoutine = StartFadeOn(*this, source, duration, target);
}

void MusicVolume::FadeToSaved(float duration)
{
    StartFade(duration, volume);
}

void MusicVolume::MuteMusic()
{
    // Muting stores 0 as the music volume itself, so the earlier level is not remembered.
    SetVolume(0.0F);
    PrefsStore::SetInt(N::kMusicMutedKey, 1, false);
}

void MusicVolume::UnmuteMusic()
{
    // Goes to full volume whatever was set before muting: a former 0.6 comes back as 1.
    SetVolume(1.0F);
    PrefsStore::SetInt(N::kMusicMutedKey, 0, false);
}
