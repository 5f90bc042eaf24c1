#pragma once
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
// Handed a block of samples to fill or read in place.
using AudioSampleReaderHandler = Durnex::Delegate<void(Ref<Durnex::Array<float>>)>;
// Told the sample position playback moved to.
using AudioSamplePositionHandler = Durnex::Delegate<void(int32_t)>;

// OrvelEngine.AudioClip: a sound asset. Its length comes from the engine;
// the two sample callbacks belong to script code alone (the engine never
// sets or calls them).
class AudioClip : public Object
{
public:
    // Null when none is set.
    Ref<AudioSampleReaderHandler> m_SampleReaderCallback;
    Ref<AudioSamplePositionHandler> m_SamplePositionCallback;

    // Seconds; 0 for a clip without sound data or a streamed one.
    float get_length();

    // Each calls its callback's handlers in subscription order, or does
    // nothing while no callback is set.
    void InvokeSampleReader(Ref<Durnex::Array<float>> data);
    void InvokeSamplePosition(int32_t position);
};

// After Object is built.
void RegisterAudioClipClass(Durnex::Image* image);
} // namespace OrvelEngine
