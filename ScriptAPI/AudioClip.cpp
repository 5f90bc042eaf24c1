/*
 * Backs the script clip class with one engine call for the length and two invokers that run script
 * delegates held in the object's own fields. Registration binds those same fields and methods to
 * their script names.
 */
#include "ScriptAPI/AudioClip.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetLength("OrvelEngine.AudioClip::get_length()");
} // namespace

float AudioClip::get_length() { return s_GetLength(this); }

void AudioClip::InvokeSampleReader(Ref<Durnex::Array<float>> data)
{
    // Read once: a handler that swaps the callback does not change this call.
    Ref<AudioSampleReaderHandler> callback = m_SampleReaderCallback;
    if (callback.Get() != nullptr)
        callback->Invoke(data);
}

void AudioClip::InvokeSamplePosition(int32_t position)
{
    // The copy is both tested and invoked, so the null check holds for the very delegate that gets
    // called.
    Ref<AudioSamplePositionHandler> callback = m_SamplePositionCallback;
    if (callback.Get() != nullptr)
        callback->Invoke(position);
}

void RegisterAudioClipClass(Durnex::Image* image)
{
    using namespace Durnex;
    // The callback fields are public in C++ but private to script code, as are the two invokers.
    ClassBuilder<AudioClip>(image, "OrvelEngine", "AudioClip")
        .Parent<Object>()
        .Field("m_SampleReaderCallback", &AudioClip::m_SampleReaderCallback, {.flags = kFieldPrivate})
        .Field("m_SamplePositionCallback", &AudioClip::m_SamplePositionCallback, {.flags = kFieldPrivate})
        .Method<&AudioClip::get_length>("get_length")
        .Method<&AudioClip::InvokeSampleReader>("InvokeSampleReader", {.flags = kMethodPrivate})
        .Method<&AudioClip::InvokeSamplePosition>("InvokeSamplePosition", {.flags = kMethodPrivate})
        .Build();
}
} // namespace OrvelEngine
