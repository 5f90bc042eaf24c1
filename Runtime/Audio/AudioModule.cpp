/*
 * Connects the IAudio interface to the audio classes and installs both at start-up. Pause, step
 * and settings calls go to the AudioManager only when one is already present, so none of them
 * loads it, and without one they do nothing. The two clip makers return a clip whose init
 * succeeded or null, deleting the object they had created when the init fails. RegisterAudioModule
 * must run before callers can reach this module through IAudio.
 */
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Audio/AudioDownload.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioScriptCalls.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Graphics/VideoTextures.h"
#include "Runtime/Graphics/WebCamTexture.h"

namespace
{
// Defaults are applied by hand because a clip made at run time has no loaded data to fill it; null
// is passed on to the caller.
AudioClip* NewRuntimeClip()
{
    auto* clip = static_cast<AudioClip*>(CreateObjectOfClass(AudioClip::kClassID, 0, kMemAudio, kCreateObjectDefault));
    if (clip != nullptr)
        clip->ResetToDefaults();
    return clip;
}

// The cast is unchecked, so the filter must really be an AudioCustomFilter, the type
// MakeScriptFilter creates.
AudioCustomFilter* AsCustomFilter(ScriptAudioFilter* filter)
{
    return static_cast<AudioCustomFilter*>(filter);
}
} // namespace

void AudioModule::PauseAll(bool pause)
{
    if (AudioManager* manager = GetAudioManagerIfPresent())
        manager->SetPause(pause);
}

void AudioModule::StepFixed()
{
    if (AudioManager* manager = GetAudioManagerIfPresent())
        manager->FixedUpdate();
}

void AudioModule::StepFrame()
{
    if (AudioManager* manager = GetAudioManagerIfPresent())
        manager->Update();
}

void AudioModule::StopEveryVideoTexture()
{
    VideoTextures::StopAll();
}

void AudioModule::RefreshVideoTextures()
{
    VideoTextures::RefreshAll();
}

void AudioModule::PauseEveryVideoTexture()
{
    VideoTextures::PauseAll();
}

AudioClip* AudioModule::MakeClipFromDownload(AudioDownload* download, bool is3D, bool streaming, bool compressed, int type)
{
    AudioClip* clip = NewRuntimeClip();
    if (clip == nullptr)
        return nullptr;
    clip->Set3D(is3D);
    if (!clip->InitFromDownload(download, streaming, compressed, type))
    {
        DeleteObject(clip);
        return nullptr;
    }
    return clip;
}

AudioClip* AudioModule::MakeClipFromPathSource(AudioDownload* download)
{
    if (download == nullptr)
        return nullptr;
    AudioClip* clip = NewRuntimeClip();
    if (clip == nullptr)
        return nullptr;
    const std::string url = download->GetUrl() != nullptr ? download->GetUrl() : "";
    const size_t slash = url.rfind('/');
    // The text after the last slash becomes the name: "music/theme.ogg" gives "theme.ogg", a
    // string without a slash is used whole, and one ending in a slash gives an empty name.
    clip->SetName((slash == std::string::npos ? url : url.substr(slash + 1)).c_str());
    // The lock spans both the pointer and the size, so the pair describes the same bytes while the
    // clip is built from them. It is released before the result is tested, so the failure path
    // leaves nothing locked.
    download->Lock();
    const bool made = clip->InitFromMemory(download->GetPartialBytes(), download->GetPartialSize(), false, false,
                                           AudioClip::kCompressedInMemory, kAudioKitSoundTypeOggVorbis, kAudioKitFormatPCM16);
    download->Unlock();
    if (!made)
    {
        DeleteObject(clip);
        return nullptr;
    }
    return clip;
}

bool AudioModule::AcceptsAudioFormat(const char* extension)
{
    return AudioClipTypeAccepted(extension);
}

AudioKitDSP* AudioModule::QueryFilterDSP(ScriptAudioFilter* filter)
{
    return filter != nullptr ? AsCustomFilter(filter)->GetOrCreateDSP() : nullptr;
}

ScriptAudioFilter* AudioModule::MakeScriptFilter(DurnexBehaviour* behaviour)
{
    return new AudioCustomFilter(behaviour);
}

AudioKitDSP* AudioModule::PeekFilterDSP(ScriptAudioFilter* filter)
{
    return filter != nullptr ? AsCustomFilter(filter)->PeekDSP() : nullptr;
}

// True switches the bypass on, which takes the effect out of the signal; pass false to make the
// filter heard.
void AudioModule::EnableScriptFilterDSP(AudioKitDSP* dsp, bool bypass)
{
    if (dsp != nullptr)
        dsp->SetBypass(bypass);
}

void AudioModule::ReapplyAudioSettings(int mode)
{
    if (AudioManager* manager = GetAudioManagerIfPresent())
        manager->AwakeAfterLoad(static_cast<AwakeMode>(mode));
}

// The function-local static is built on the first call and shared by later ones, so callers must
// not delete the result.
AudioModule* CreateAudioModule()
{
    static AudioModule s_Module;
    return &s_Module;
}

// The order is not base first: AudioReverbFilter, for one, comes well before its base AudioFilter.
void RegisterAudioClasses()
{
    AudioManager::RegisterClassCallbacks();
    AudioListener::RegisterClassCallbacks();
    AudioSource::RegisterClassCallbacks();
    AudioClip::RegisterClassCallbacks();
    AudioBehaviour::RegisterClassCallbacks();
    AudioReverbFilter::RegisterClassCallbacks();
    AudioHighPassFilter::RegisterClassCallbacks();
    AudioChorusFilter::RegisterClassCallbacks();
    AudioReverbZone::RegisterClassCallbacks();
    AudioEchoFilter::RegisterClassCallbacks();
    AudioLowPassFilter::RegisterClassCallbacks();
    AudioDistortionFilter::RegisterClassCallbacks();
    AudioFilter::RegisterClassCallbacks();
    WebCamTexture::RegisterClassCallbacks();
}

void RegisterAudioModule()
{
    // Both functions are handed over as pointers; neither is called here.
    ModuleRegistry::AddModule(&RegisterAudioClasses, &RegisterAudioInternalCalls);
    IAudio::Set(CreateAudioModule());
}
