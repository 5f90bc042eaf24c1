/*
 * Once the switches are on, script calls on a source land in the private static functions, which
 * look up the source's record by instance id and change or read it. Whether a source is playing is
 * not stored: it is worked out at the moment of asking from the record, the clip's length and the
 * active clock. Tests give clip lengths first, let the script run, then read counts, volumes and
 * records through the public methods. Records outlive both Remove and the components themselves,
 * and go only with Clear.
 */
#pragma once
// Stand-in for the audio subsystem's script calls of AudioSource and
// AudioClip, registered under the calls' names: each source keeps the
// settings the script gave it and plays for its clip's length of game time
// (looping ones until stopped). A clip's length is the decoded length the
// test gives it. Sources are the engine's AudioSource components, so they
// live and die with their game objects. Between Install and Remove;
// otherwise the calls reach the engine's own bodies (SwitchedInternalCall.h).
#include <cstdint>
#include <unordered_map>
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"

class FakeAudioSources
{
public:
    // The state of one source, starting from these defaults when a script call first touches it.
    // Only clip, loop, started, paused and startedAt decide whether it plays; pitch does not
    // shorten a clip, and playOnAwake is kept but starts nothing here.
    struct Source
    {
        float volume = 1.0F;
        float pitch = 1.0F;
        // Zero means no clip. An id is kept rather than a pointer, so the record holds no
        // reference to the script object.
        InstanceID clip = 0;
        bool loop = false;
        bool playOnAwake = true;
        float dopplerLevel = 1.0F;
        float minDistance = 1.0F;
        float maxDistance = 500.0F;
        int32_t rolloffMode = 0;
        // Counts Play calls over the record's life; changing the clip does not reset it.
        int32_t plays = 0;
        bool started = false;
        bool paused = false;
        double startedAt = 0.0;
    };

    static FakeAudioSources& Get()
    {
        static FakeAudioSources s_Fake;
        return s_Fake;
    }

    static void Install()
    {
        InstallSwitches();
        On() = true;
    }
    static void Remove() { On() = false; }

    // Forgets clip lengths too, so they must be set again afterwards. Whether the fake is switched
    // on is left as it is.
    void Clear()
    {
        m_Sources.clear();
        m_ClipLengths.clear();
        m_OneShots.clear();
    }
    // One-shots of a clip over every source (PlayOneShot, the source's
    // settings and current clip untouched).
    int32_t OneShotsOf(InstanceID clip) const
    {
        auto found = m_OneShots.find(clip);
        return found != m_OneShots.end() ? found->second : 0;
    }
    void SetClipLength(InstanceID clip, float seconds) { m_ClipLengths[clip] = seconds; }
    // A clip given no length counts as 0 seconds long, so a source that does not loop is never
    // playing it, even right after Play.
    float LengthOf(InstanceID clip) const
    {
        auto found = m_ClipLengths.find(clip);
        return found != m_ClipLengths.end() ? found->second : 0.0F;
    }
    // Plays of a clip over every source.
    int32_t PlaysOf(InstanceID clip) const
    {
        int32_t plays = 0;
        for (const auto& entry : m_Sources)
            plays += entry.second.clip == clip ? entry.second.plays : 0;
        return plays;
    }
    // The volume of the played source of a clip that started last.
    float VolumeOfLatest(InstanceID clip) const
    {
        // Gives the source's present volume, not the one it had when it started. The answer is -1
        // when no source holding the clip was played, a value SetVolume's clamping can never
        // store. Among sources started at the same time, the one the map happens to visit last
        // wins.
        const Source* latest = nullptr;
        for (const auto& entry : m_Sources)
            if (entry.second.clip == clip && entry.second.plays > 0 && (latest == nullptr || entry.second.startedAt >= latest->startedAt))
                latest = &entry.second;
        return latest != nullptr ? latest->volume : -1.0F;
    }
    // Null for a source no script call has touched.
    const Source* Find(InstanceID source) const
    {
        auto found = m_Sources.find(source);
        return found != m_Sources.end() ? &found->second : nullptr;
    }
    bool Playing(InstanceID source) const
    {
        const Source* state = Find(source);
        if (state == nullptr || !state->started || state->paused)
            return false;
        // A 2 second clip played at 10.0 is playing at 11.9 (1.9 < 2) and over at 12.0 (2 < 2 is
        // false). A looping source skips the length test, so it plays on even with no clip.
        return state->loop || GetActiveClockTime() - state->startedAt < LengthOf(state->clip);
    }

private:
    // Read through IsOn by the switched calls, so Install and Remove flip the whole set at once.
    static bool& On()
    {
        static bool s_On = false;
        return s_On;
    }
    static bool IsOn() { return On(); }
    static void InstallSwitches()
    {
        SwitchedInternalCall<&ClipLength>::Install("OrvelEngine.AudioClip::get_length", &IsOn);
        SwitchedInternalCall<&GetVolume>::Install("OrvelEngine.AudioSource::get_volume", &IsOn);
        SwitchedInternalCall<&SetVolume>::Install("OrvelEngine.AudioSource::set_volume", &IsOn);
        SwitchedInternalCall<&GetPitch>::Install("OrvelEngine.AudioSource::get_pitch", &IsOn);
        SwitchedInternalCall<&SetPitch>::Install("OrvelEngine.AudioSource::set_pitch", &IsOn);
        SwitchedInternalCall<&GetClip>::Install("OrvelEngine.AudioSource::get_clip", &IsOn);
        SwitchedInternalCall<&SetClip>::Install("OrvelEngine.AudioSource::set_clip", &IsOn);
        SwitchedInternalCall<&Play>::Install("OrvelEngine.AudioSource::Play", &IsOn);
        SwitchedInternalCall<&PlayOneShot>::Install("OrvelEngine.AudioSource::PlayOneShot", &IsOn);
        SwitchedInternalCall<&Pause>::Install("OrvelEngine.AudioSource::INTERNAL_CALL_Pause", &IsOn);
        SwitchedInternalCall<&IsPlaying>::Install("OrvelEngine.AudioSource::get_isPlaying", &IsOn);
        SwitchedInternalCall<&SetLoop>::Install("OrvelEngine.AudioSource::set_loop", &IsOn);
        SwitchedInternalCall<&SetPlayOnAwake>::Install("OrvelEngine.AudioSource::set_playOnAwake", &IsOn);
        SwitchedInternalCall<&SetDoppler>::Install("OrvelEngine.AudioSource::set_dopplerLevel", &IsOn);
        SwitchedInternalCall<&SetMinDistance>::Install("OrvelEngine.AudioSource::set_minDistance", &IsOn);
        SwitchedInternalCall<&SetMaxDistance>::Install("OrvelEngine.AudioSource::set_maxDistance", &IsOn);
        SwitchedInternalCall<&SetRolloff>::Install("OrvelEngine.AudioSource::set_rolloffMode", &IsOn);
    }
    // Creates the record on first use, which is why a mere getter also makes Find answer for that
    // source. The reference stays valid when other records are added.
    static Source& Self(ScriptingObjectPtr self)
    {
        AudioSource* source = ScriptObjectToNativeOrThrow<AudioSource>(self);
        return Get().m_Sources[source->GetInstanceID()];
    }
    static float ClipLength(ScriptingObjectPtr self)
    {
        // Rejects both a null reference and an object whose instance id is 0, as neither names a
        // clip whose length could be looked up.
        if (self == nullptr || GetScriptObjectInstanceId(self) == 0)
            ThrowNullReferenceForObject(self);
        return Get().LengthOf(GetScriptObjectInstanceId(self));
    }
    static float GetVolume(ScriptingObjectPtr self) { return Self(self).volume; }
    // The engine's source keeps its volume in 0..1.
    static void SetVolume(ScriptingObjectPtr self, float v) { Self(self).volume = v < 0.0F ? 0.0F : (v > 1.0F ? 1.0F : v); }
    static float GetPitch(ScriptingObjectPtr self) { return Self(self).pitch; }
    static void SetPitch(ScriptingObjectPtr self, float v) { Self(self).pitch = v; }
    static ScriptingObjectPtr GetClip(ScriptingObjectPtr self)
    {
        const InstanceID clip = Self(self).clip;
        return clip != 0 ? ScriptObjectFromInstanceId(clip) : nullptr;
    }
    static void SetClip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
    {
        Source& state = Self(self);
        const InstanceID id = clip != nullptr ? GetScriptObjectInstanceId(clip) : 0;
        // Setting the clip already held leaves playback running; only a different clip, or null in
        // place of one, stops the source.
        if (id == state.clip)
            return;
        state.clip = id;
        state.started = false;
    }
    static void Play(ScriptingObjectPtr self, uint64_t)
    {
        Source& state = Self(self);
        state.started = true;
        state.paused = false;
        // Restarts the clip from its beginning, also after Pause: the time played before is not
        // carried over.
        state.startedAt = GetActiveClockTime();
        ++state.plays;
    }
    static void PlayOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clip, float)
    {
        // Called for its check of the source and to enter it in the map; the returned record is
        // left unchanged. The volume argument is ignored, and a null clip counts nothing.
        Self(self);
        if (clip != nullptr)
            ++Get().m_OneShots[GetScriptObjectInstanceId(clip)];
    }
    // Leaves started and startedAt alone; the source counts as silent until Play clears the flag.
    static void Pause(ScriptingObjectPtr self) { Self(self).paused = true; }
    // Asks without going through Self, so a source that was only queried gets no record and reads
    // as not playing.
    static bool IsPlaying(ScriptingObjectPtr self)
    {
        return Get().Playing(ScriptObjectToNativeOrThrow<AudioSource>(self)->GetInstanceID());
    }
    static void SetLoop(ScriptingObjectPtr self, bool v) { Self(self).loop = v; }
    static void SetPlayOnAwake(ScriptingObjectPtr self, bool v) { Self(self).playOnAwake = v; }
    static void SetDoppler(ScriptingObjectPtr self, float v) { Self(self).dopplerLevel = v; }
    static void SetMinDistance(ScriptingObjectPtr self, float v) { Self(self).minDistance = v; }
    static void SetMaxDistance(ScriptingObjectPtr self, float v) { Self(self).maxDistance = v; }
    static void SetRolloff(ScriptingObjectPtr self, int32_t v) { Self(self).rolloffMode = v; }

    std::unordered_map<InstanceID, Source> m_Sources;
    std::unordered_map<InstanceID, float> m_ClipLengths;
    std::unordered_map<InstanceID, int32_t> m_OneShots;
    // The value itself is of no interest: its initializer passes InstallSwitches on during static
    // initialization, and being inline it can be defined in the header.
    static inline const bool s_SwitchesAdded = InternalCallSwitches::Add(&InstallSwitches);
};
