#pragma once
// The game's one-shot and looping sound player. Each request makes a short
// lived object with its own AudioSource, set up the same way for every
// sound; a non-looping one is destroyed when its clip has played. A replay
// of the clip just requested within 0.05 s of game time stays silent.
#include <cstdint>
#include "Game/Core/Singleton.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"

class SoundEntry : public System::Object
{
public:
    Durnex::Ref<OrvelEngine::AudioSource> source;
};

class SoundEffects : public Singleton<SoundEffects>
{
public:
    using Entries = System::Collections::Generic::List<Durnex::Ref<SoundEntry>>;
    using AudioClipRef = Durnex::Ref<OrvelEngine::AudioClip>;
    using SourceRef = Durnex::Ref<OrvelEngine::AudioSource>;

    // Fields, in the order scenes store them.
    Durnex::Ref<Entries> entries;
    Durnex::Ref<OrvelEngine::Transform> holder;
    SourceRef lastSource;
    float lastPlayTime = 0.0F;
    float minRepeatInterval = 0.05F;
    float masterVolume = 1.0F;

    // Engine callbacks.
    void Awake();
    void OnEnable();
    void OnDisable();
    void Update();

    SourceRef Play(AudioClipRef clip, bool loop, OrvelEngine::Vector3 position, float volume, float pitch);
    SourceRef PlayAtZero(AudioClipRef clip, float volume);
    SourceRef PlayPitched(AudioClipRef clip, float volume, float pitch);
    SourceRef PlayAt(AudioClipRef clip, OrvelEngine::Vector3 position, float volume);
    SourceRef PlayLooped(AudioClipRef clip, bool loop, OrvelEngine::Vector3 position, float volume);
    SourceRef PlayLoopedAtZero(AudioClipRef clip, bool loop, float volume);
    SourceRef PlayAttached(AudioClipRef clip, Durnex::Ref<OrvelEngine::Transform> target, bool loop, float volume);

    void StopSource(SourceRef source);
    void PauseAll();
    void ResumeAll();
    // Playing sources are scaled by the new volume, not reset: unmuting
    // leaves sources that played through the mute silent.
    void SetMasterVolume(float v);
    void Mute();
    void Unmute();
    void RemoveFinished();

    void ConfigureSource(SourceRef source, AudioClipRef clip, float volume);

    static void ResetStatics() { ForgetInstance(); }

private:
    SourceRef Parented(SourceRef source);
    Durnex::Ref<Durnex::Delegate<void()>> m_MuteHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_UnmuteHandler;
};
