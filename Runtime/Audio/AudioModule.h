#pragma once
#include "Runtime/BaseObject/Managers.h"

// The audio module's side of IAudio: the player loop, the player state and
// the scripting bridge reach audio only through it. One instance lives for
// the process.
class AudioModule : public IAudio
{
public:
    void PauseAll(bool pause) override;
    void StepFixed() override;
    void StepFrame() override;
    void StopEveryVideoTexture() override;
    void RefreshVideoTextures() override;
    void PauseEveryVideoTexture() override;
    AudioClip* MakeClipFromDownload(AudioDownload* download, bool is3D, bool streaming, bool compressed, int type) override;
    AudioClip* MakeClipFromPathSource(AudioDownload* download) override;
    bool AcceptsAudioFormat(const char* extension) override;
    AudioKitDSP* QueryFilterDSP(ScriptAudioFilter* filter) override;
    ScriptAudioFilter* MakeScriptFilter(DurnexBehaviour* behaviour) override;
    AudioKitDSP* PeekFilterDSP(ScriptAudioFilter* filter) override;
    void EnableScriptFilterDSP(AudioKitDSP* dsp, bool bypass) override;
    void ReapplyAudioSettings(int mode) override;
};

// The process's module object.
AudioModule* CreateAudioModule();

// The audio classes in registration order (the class step of the module).
void RegisterAudioClasses();

// Adds the audio module to the module registry (its class step and its
// script calls), then installs its IAudio.
void RegisterAudioModule();
