#pragma once
// The level music: one object, kept across scene loads, that picks its clip
// by the area being played, fades out when an area boss falls and ducks
// briefly when a level is completed. It removes itself in the menu and the
// ending. MusicVolume plays a scene's music source at the saved volume and
// follows the menu's music button.
#include <string>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"

// The fade both classes run on their source, one step per frame.
Durnex::Enumerator FadeSourceVolume(Durnex::Ref<OrvelEngine::AudioSource> source, float duration, float target);

class MusicPlayer : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::AudioSource> source;
    float volume = 0.0F;
    Durnex::Ref<OrvelEngine::Coroutine> fadeRoutine;
    Durnex::Ref<System::String> lastArea;
    Durnex::Ref<OrvelEngine::AudioClip> clip;

    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void OnLevelWasLoaded(int32_t level);

    void SelectAndPlay();
    void SetVolume(float v);
    void StartFade(float duration, float target);
    void FadeToSaved(float duration);
    void FadeOutLong();
    void DuckForJingle();
    Durnex::Enumerator RestoreVolumeRoutine();

    // The music resource of a level, or null for no level.
    static const char* MusicResourceFor(const std::string& area, int32_t levelNumber);

private:
    Durnex::Ref<Durnex::Delegate<void()>> m_FadeOutHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_DuckHandler;
};

class MusicVolume : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::AudioSource> source;
    float volume = 0.0F;
    Durnex::Ref<OrvelEngine::Coroutine> fadeRoutine;

    void Awake();
    void OnEnable();
    void OnDisable();

    void ApplySavedVolume();
    void SetVolume(float v);
    void StartFade(float duration, float target);
    void FadeToSaved(float duration);
    void MuteMusic();
    void UnmuteMusic();

private:
    Durnex::Ref<Durnex::Delegate<void()>> m_MuteHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_UnmuteHandler;
};
