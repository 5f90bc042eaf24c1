// Native bodies of the script calls of AudioClip and AudioSource. The
// call's own target must exist: a destroyed or null one raises the
// null-reference exception.
#include "Runtime/Audio/AudioScriptCalls.h"
#include <cmath>
#include <cstdint>
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
// The cached pointer is tried first as it costs no lookup; the instance id is the fallback for a
// script object that has none. The fallback result goes through the same class test as the cached
// one.
Object* ScriptToObjectOfClass(ScriptingObjectPtr object, ClassID classId)
{
    if (object == nullptr)
        return nullptr;
    auto* native = static_cast<Object*>(GetScriptObjectNativePtr(object));
    if (native == nullptr)
    {
        const InstanceID id = GetScriptObjectInstanceId(object);
        if (id == 0)
            return nullptr;
        native = PPtr<Object>(id).Get();
    }
    // Derived classes pass too, so the static_casts in ScriptToAudioSource and ScriptToAudioClip
    // rest on this test. Dropping it would let a script object of another class be used as a
    // source.
    return native != nullptr && IsClassDerivedFrom(native->GetClassID(), classId) ? native : nullptr;
}

// The reference is formed after the throw, so ThrowNullReferenceForObject must not return. Bodies
// that call this need no null check of their own.
AudioSource& Self(ScriptingObjectPtr self)
{
    AudioSource* source = ScriptToAudioSource(self);
    if (source == nullptr)
        ThrowNullReferenceForObject(self);
    return *source;
}

float AudioClip_get_length(ScriptingObjectPtr self)
{
    AudioClip* clip = ScriptToAudioClip(self);
    if (clip == nullptr)
        ThrowNullReferenceForObject(self);
    return clip->GetLength();
}

float AudioSource_get_volume(ScriptingObjectPtr self)
{
    return Self(self).GetVolume();
}

void AudioSource_set_volume(ScriptingObjectPtr self, float volume)
{
    Self(self).SetVolume(volume);
}

float AudioSource_get_pitch(ScriptingObjectPtr self)
{
    return Self(self).GetPitch();
}

void AudioSource_set_pitch(ScriptingObjectPtr self, float pitch)
{
    // Script-side problems are warnings (the engine's own are errors).
    if (std::isnan(pitch) || std::isinf(pitch))
    {
        // Looked up without Self: for a bad pitch on a null target the warning is logged with
        // context 0 and no exception is raised.
        AudioSource* source = ScriptToAudioSource(self);
        const InstanceID context = source != nullptr ? source->GetInstanceID() : 0;
        WarningStringObject(std::isnan(pitch) ? "Attempt to set pitch to NaN value from script ignored!"
                                              : "Attempt to set pitch to infinite value from script ignored!",
                            context);
        // Leaving here keeps SetPitch from reporting the same value a second time.
        return;
    }
    Self(self).SetPitch(pitch);
}

ScriptingObjectPtr AudioSource_get_clip(ScriptingObjectPtr self)
{
    AudioClip* clip = Self(self).GetClip();
    return clip != nullptr ? GetOrCreateScriptObject(clip) : nullptr;
}

void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    // A null, destroyed or wrongly classed clip arrives as null and clears the source's clip; a
    // change of clip also stops its one-shots.
    Self(self).SetClip(ScriptToAudioClip(clip));
}

void AudioSource_Play(ScriptingObjectPtr self, uint64_t delaySamples)
{
    // A delay of 22050 samples reaches Play as -0.5 seconds. The unsigned count is made a double
    // before the minus sign, since negating it as an integer would wrap around to a huge positive
    // number.
    AudioSource& source = Self(self);
    if (delaySamples != 0)
    {
        // A script log handler may destroy the source at the warning.
        const ObjectLifeCheck life(source);
        WarningStringObject("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                            source.GetInstanceID());
        if (!life.IsAlive())
            return;
    }
    // Samples at the fixed rate of 44100 Hz, whatever the output runs at,
    // counted from now: the schedule reads a negative time as relative (a
    // positive one would be a point on the DSP clock, long past in a game
    // that has run a while).
    source.Play(-static_cast<double>(delaySamples) / 44100.0);
}

void AudioSource_INTERNAL_CALL_Pause(ScriptingObjectPtr self)
{
    // Holds the main channel; one-shots already started go on.
    Self(self).Pause();
}

bool AudioSource_get_isPlaying(ScriptingObjectPtr self)
{
    return Self(self).IsPlaying();
}

void AudioSource_PlayOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    // The target is resolved ahead of the clip, so a null source raises the exception even when
    // the clip is null too. A null clip alone is ignored quietly.
    AudioSource& source = Self(self);
    AudioClip* native = ScriptToAudioClip(clip);
    if (native == nullptr)
        return;
    source.PlayOneShot(*native, volumeScale);
}

void AudioSource_set_loop(ScriptingObjectPtr self, bool loop)
{
    Self(self).SetLoop(loop);
}

void AudioSource_set_playOnAwake(ScriptingObjectPtr self, bool play)
{
    // Read when the source joins the update lists; setting it on a source that is already enabled
    // starts nothing.
    Self(self).SetPlayOnAwake(play);
}

void AudioSource_set_dopplerLevel(ScriptingObjectPtr self, float level)
{
    Self(self).SetDopplerLevel(level);
}

void AudioSource_set_minDistance(ScriptingObjectPtr self, float distance)
{
    Self(self).SetMinDistance(distance);
}

void AudioSource_set_maxDistance(ScriptingObjectPtr self, float distance)
{
    // A value below the current min distance is raised to it, so the order of two script calls
    // matters: with min 20 still set, asking for 10 stores 20.
    Self(self).SetMaxDistance(distance);
}

void AudioSource_set_rolloffMode(ScriptingObjectPtr self, int32_t mode)
{
    // The number is stored as given; RolloffGain answers a mode it does not know with full gain.
    Self(self).SetRolloffMode(mode);
}

struct AudioCall
{
    const char* name;
    // Bodies of differing signatures share this one type, so the compiler cannot tell when a row
    // pairs a name with the wrong body.
    InternalCallBody function;
};

#define AUDIO_CALL(name, function) {name, &function}
// A new call needs its body above and a row here; registration walks the table by range and needs
// no count.
const AudioCall kAudioCalls[] = {
    AUDIO_CALL("OrvelEngine.AudioClip::get_length", AudioClip_get_length),
    AUDIO_CALL("OrvelEngine.AudioSource::get_volume", AudioSource_get_volume),
    AUDIO_CALL("OrvelEngine.AudioSource::set_volume", AudioSource_set_volume),
    AUDIO_CALL("OrvelEngine.AudioSource::get_pitch", AudioSource_get_pitch),
    AUDIO_CALL("OrvelEngine.AudioSource::set_pitch", AudioSource_set_pitch),
    AUDIO_CALL("OrvelEngine.AudioSource::get_clip", AudioSource_get_clip),
    AUDIO_CALL("OrvelEngine.AudioSource::set_clip", AudioSource_set_clip),
    AUDIO_CALL("OrvelEngine.AudioSource::Play", AudioSource_Play),
    AUDIO_CALL("OrvelEngine.AudioSource::INTERNAL_CALL_Pause", AudioSource_INTERNAL_CALL_Pause),
    AUDIO_CALL("OrvelEngine.AudioSource::get_isPlaying", AudioSource_get_isPlaying),
    AUDIO_CALL("OrvelEngine.AudioSource::PlayOneShot", AudioSource_PlayOneShot),
    AUDIO_CALL("OrvelEngine.AudioSource::set_loop", AudioSource_set_loop),
    AUDIO_CALL("OrvelEngine.AudioSource::set_playOnAwake", AudioSource_set_playOnAwake),
    AUDIO_CALL("OrvelEngine.AudioSource::set_dopplerLevel", AudioSource_set_dopplerLevel),
    AUDIO_CALL("OrvelEngine.AudioSource::set_minDistance", AudioSource_set_minDistance),
    AUDIO_CALL("OrvelEngine.AudioSource::set_maxDistance", AudioSource_set_maxDistance),
    AUDIO_CALL("OrvelEngine.AudioSource::set_rolloffMode", AudioSource_set_rolloffMode),
};
// Names and native bodies only: addresses in the program, never a script object.
[[maybe_unused]] const bool s_AudioCallsUnscanned = Durnex::ExcludeStaticDataFromCollection(std::begin(kAudioCalls), std::end(kAudioCalls));
#undef AUDIO_CALL
} // namespace

AudioSource* ScriptToAudioSource(ScriptingObjectPtr object)
{
    return static_cast<AudioSource*>(ScriptToObjectOfClass(object, AudioSource::kClassID));
}

AudioClip* ScriptToAudioClip(ScriptingObjectPtr object)
{
    return static_cast<AudioClip*>(ScriptToObjectOfClass(object, AudioClip::kClassID));
}

void RegisterAudioInternalCalls()
{
    // The name pointers come from string literals, so they stay valid for the whole run.
    for (const AudioCall& call : kAudioCalls)
        RegisterInternalCall(call.name, call.function);
}
