#pragma once
#include <cstdint>
#include "ScriptAPI/AudioClip.h"
#include "ScriptAPI/Behaviour.h"

namespace OrvelEngine
{
// How a 3D source fades with distance; handed to the engine unchanged.
enum class AudioRolloffMode : int32_t
{
    Logarithmic = 0,
    Linear = 1,
    Custom = 2,
};

// OrvelEngine.AudioSource: plays clips at its game object. Every member is
// a script call on the engine source; a null or destroyed receiver raises
// the null-reference exception. The engine clamps volume to 0..1 and the
// doppler level to 0..5, ignores infinite and NaN pitches with a warning,
// and keeps the maximum distance at or above a non-negative minimum.
class AudioSource : public Behaviour
{
public:
    float get_volume();
    void set_volume(float value);
    float get_pitch();
    void set_pitch(float value);
    Ref<AudioClip> get_clip();
    // Setting the clip already set does nothing; another one stops the
    // source and its one-shot sounds first.
    void set_clip(Ref<AudioClip> value);

    // Starts after `delay` samples counted at 44100 per second; a non-zero
    // delay is deprecated and warns. A disabled source does not play.
    void Play(uint64_t delay);
    void Play() { Play(0); }
    static void INTERNAL_CALL_Pause(Ref<AudioSource> self);
    void Pause() { INTERNAL_CALL_Pause(Ref<AudioSource>(this)); }
    bool get_isPlaying();
    // Plays the clip once beside the main sound, at the source's volume
    // times `volumeScale`; a null clip does nothing.
    void PlayOneShot(Ref<AudioClip> clip, float volumeScale);
    void PlayOneShot(Ref<AudioClip> clip) { PlayOneShot(clip, 1.0F); }

    void set_loop(bool value);
    void set_playOnAwake(bool value);
    void set_dopplerLevel(float value);
    void set_minDistance(float value);
    void set_maxDistance(float value);
    void set_rolloffMode(AudioRolloffMode value);
};

// After Behaviour and AudioClip are built.
void RegisterAudioSourceClass(Durnex::Image* image);
} // namespace OrvelEngine
