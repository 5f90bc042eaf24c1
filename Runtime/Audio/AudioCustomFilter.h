#pragma once
#include <atomic>
#include <cstdint>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

class AudioSource;
class DurnexBehaviour;

// The kit DSP unit that runs a script component's "OnAudioFilterRead" on the
// kit's mixer thread. Made (bypassed) with the filter; the component enables
// it while it is in its lists and owns the filter.
class AudioCustomFilter : public ScriptAudioFilter
{
public:
    explicit AudioCustomFilter(DurnexBehaviour* behaviour);
    ~AudioCustomFilter() override;
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    void CreateDSP();
    AudioKitDSP* GetOrCreateDSP();
    AudioKitDSP* PeekDSP() const { return m_DSP; }
    // A source that plays the unit stops everything first.
    void ReleaseDSP();

    DurnexBehaviour* GetBehaviour() const { return m_Behaviour; }
    bool IsInCallback() const { return m_InCallback.load(); }
    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }
    AudioSource* GetPlayingSource() const { return m_PlayingSource; }

    // The mixer-thread body of the unit's read.
    int Read(const float* input, float* output, unsigned int length, int channels);

private:
    ScriptDomain m_Domain = nullptr;
    AudioKitDSP* m_DSP = nullptr;
    DurnexBehaviour* m_Behaviour;
    std::atomic<bool> m_InCallback{false};
    AudioSource* m_PlayingSource = nullptr;
};

// The unit's read callback (the kit's mixer thread).
int AudioCustomFilterRead(AudioKitDSP* dsp, float* inBuffer, float* outBuffer, unsigned int length, int inChannels,
                          int outChannels);

// The managed float array the script filters share: the kit's DSP block
// times the larger of its output and maximum input channels, pinned for as
// long as the audio system runs.
class ScriptAudioBuffers
{
public:
    explicit ScriptAudioBuffers(AudioKitSystem* system);
    ~ScriptAudioBuffers();
    ScriptAudioBuffers(const ScriptAudioBuffers&) = delete;
    ScriptAudioBuffers& operator=(const ScriptAudioBuffers&) = delete;

    // The shared array when its length is `length`. Blocks of another length
    // (a stereo block is shorter than the shared array) get an array of
    // their own that is kept for the next block of that length, so the
    // mixer does not allocate script memory every block. Mixer thread.
    ScriptingArrayPtr GetFilterArray(int32_t length);
    int32_t GetSharedLength() const { return m_Length; }

private:
    int32_t m_Length = 0;
    ScriptingArrayPtr m_Array = nullptr;
    ScriptObjectHandle m_Handle = 0;
    ScriptingArrayPtr m_OtherArray = nullptr;
    ScriptObjectHandle m_OtherHandle = 0;
};

// The float element class of the filter arrays (null before the script runtime starts).
ScriptClass ScriptFloatClass();
