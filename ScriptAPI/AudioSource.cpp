/*
 * Forwards audio source members from script code to the engine through one typed call slot per
 * engine entry. AudioSource adds no data members: a setter passes its value straight on without
 * checking or caching it, and a getter asks the engine again each time. The shorter overloads in
 * the header funnel into the full ones here, so Play and PlayOneShot each need a single slot.
 * Registration then publishes the rolloff enum and the class under their script names.
 */
#include "ScriptAPI/AudioSource.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
// In each slot the C++ signature starts with the receiver, which the quoted name leaves out for
// instance members; the remaining parameters must match the quoted list in order and width, as
// float does for System.Single. Change both together.
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetVolume("OrvelEngine.AudioSource::get_volume()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, float)> s_SetVolume("OrvelEngine.AudioSource::set_volume(System.Single)");
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetPitch("OrvelEngine.AudioSource::get_pitch()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, float)> s_SetPitch("OrvelEngine.AudioSource::set_pitch(System.Single)");
// Script objects cross as plain System::Object pointers, so the slot's type does not say that a
// clip comes back; get_clip restores it.
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetClip("OrvelEngine.AudioSource::get_clip()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*)> s_SetClip("OrvelEngine.AudioSource::set_clip(OrvelEngine.AudioClip)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, uint64_t)> s_Play("OrvelEngine.AudioSource::Play(System.UInt64)");
// This entry is static on the script side, so the receiver appears in the quoted parameter list,
// unlike in the other slots.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_Pause("OrvelEngine.AudioSource::INTERNAL_CALL_Pause(OrvelEngine.AudioSource)");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetIsPlaying("OrvelEngine.AudioSource::get_isPlaying()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*, float)> s_PlayOneShot(
    "OrvelEngine.AudioSource::PlayOneShot(OrvelEngine.AudioClip,System.Single)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, bool)> s_SetLoop("OrvelEngine.AudioSource::set_loop(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, bool)> s_SetPlayOnAwake("OrvelEngine.AudioSource::set_playOnAwake(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, float)> s_SetDopplerLevel("OrvelEngine.AudioSource::set_dopplerLevel(System.Single)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, float)> s_SetMinDistance("OrvelEngine.AudioSource::set_minDistance(System.Single)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, float)> s_SetMaxDistance("OrvelEngine.AudioSource::set_maxDistance(System.Single)");
// The quoted name carries the enum type, while the value itself travels as its 32-bit underlying
// integer.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, int32_t)> s_SetRolloffMode(
    "OrvelEngine.AudioSource::set_rolloffMode(OrvelEngine.AudioRolloffMode)");
} // namespace

float AudioSource::get_volume() { return s_GetVolume(this); }
void AudioSource::set_volume(float value) { s_SetVolume(this, value); }
float AudioSource::get_pitch() { return s_GetPitch(this); }
void AudioSource::set_pitch(float value) { s_SetPitch(this, value); }
// The cast is unchecked and relies on the engine returning a clip or null; null stays null through
// it.
Ref<AudioClip> AudioSource::get_clip() { return Ref<AudioClip>(static_cast<AudioClip*>(s_GetClip(this))); }
void AudioSource::set_clip(Ref<AudioClip> value) { s_SetClip(this, value.Get()); }
void AudioSource::Play(uint64_t delay) { s_Play(this, delay); }
// Being static, it has no this and takes the source from its argument. Pause() wraps its own
// object and passes it in, so both routes end in the same slot.
void AudioSource::INTERNAL_CALL_Pause(Ref<AudioSource> self) { s_Pause(self.Get()); }
bool AudioSource::get_isPlaying() { return s_GetIsPlaying(this); }
void AudioSource::PlayOneShot(Ref<AudioClip> clip, float volumeScale) { s_PlayOneShot(this, clip.Get(), volumeScale); }
void AudioSource::set_loop(bool value) { s_SetLoop(this, value); }
void AudioSource::set_playOnAwake(bool value) { s_SetPlayOnAwake(this, value); }
void AudioSource::set_dopplerLevel(float value) { s_SetDopplerLevel(this, value); }
void AudioSource::set_minDistance(float value) { s_SetMinDistance(this, value); }
void AudioSource::set_maxDistance(float value) { s_SetMaxDistance(this, value); }
// The enum is declared over int32_t, so the cast loses nothing: Linear crosses as 1. Values
// outside the named ones are passed on too.
void AudioSource::set_rolloffMode(AudioRolloffMode value) { s_SetRolloffMode(this, static_cast<int32_t>(value)); }

void RegisterAudioSourceClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<AudioRolloffMode>(image, "OrvelEngine", "AudioRolloffMode")
        .Value("Logarithmic", AudioRolloffMode::Logarithmic)
        .Value("Linear", AudioRolloffMode::Linear)
        .Value("Custom", AudioRolloffMode::Custom)
        .Build();
    using PlayDelayed = void (AudioSource::*)(uint64_t);
    using PlayNow = void (AudioSource::*)();
    using OneShotScaled = void (AudioSource::*)(Ref<AudioClip>, float);
    using OneShot = void (AudioSource::*)(Ref<AudioClip>);
    // Play and PlayOneShot are overloaded, so each address needs a cast to one exact member type
    // to be a valid template argument. Both overloads share one script name and differ in
    // parameters: Play() runs Play(0), and PlayOneShot(clip) runs PlayOneShot(clip, 1.0F).
    ClassBuilder<AudioSource>(image, "OrvelEngine", "AudioSource")
        .Parent<Behaviour>()
        .Method<&AudioSource::get_volume>("get_volume")
        .Method<&AudioSource::set_volume>("set_volume")
        .Method<&AudioSource::get_pitch>("get_pitch")
        .Method<&AudioSource::set_pitch>("set_pitch")
        .Method<&AudioSource::get_clip>("get_clip")
        .Method<&AudioSource::set_clip>("set_clip")
        .Method<static_cast<PlayDelayed>(&AudioSource::Play)>("Play")
        .Method<static_cast<PlayNow>(&AudioSource::Play)>("Play")
        .Method<&AudioSource::INTERNAL_CALL_Pause>("INTERNAL_CALL_Pause", {.flags = kMethodPrivate})
        .Method<&AudioSource::Pause>("Pause")
        .Method<&AudioSource::get_isPlaying>("get_isPlaying")
        .Method<static_cast<OneShotScaled>(&AudioSource::PlayOneShot)>("PlayOneShot")
        .Method<static_cast<OneShot>(&AudioSource::PlayOneShot)>("PlayOneShot")
        .Method<&AudioSource::set_loop>("set_loop")
        .Method<&AudioSource::set_playOnAwake>("set_playOnAwake")
        .Method<&AudioSource::set_dopplerLevel>("set_dopplerLevel")
        .Method<&AudioSource::set_minDistance>("set_minDistance")
        .Method<&AudioSource::set_maxDistance>("set_maxDistance")
        .Method<&AudioSource::set_rolloffMode>("set_rolloffMode")
        .Build();
}
} // namespace OrvelEngine
