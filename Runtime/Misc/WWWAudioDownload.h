#pragma once
#include <atomic>
#include "Runtime/Audio/AudioDownload.h"

class WWW;

// A web request as the audio code reads it: clips made from downloads reach
// the request through this object, which holds one reference on it for as
// long as the object lives. Its own references are counted apart; the last
// drop destroys it and releases the request.
class WWWAudioDownload : public AudioDownload
{
public:
    // Starts with one reference, held by the caller.
    static WWWAudioDownload* Create(WWW* request);

    void Lock() override;
    void Unlock() override;
    const char* GetUrl() const override;
    float GetProgress() const override;
    const uint8_t* GetPartialBytes() const override;
    size_t GetPartialSize() const override;
    bool IsDone() const override;
    void AddReference() override;
    void DropReference() override;
    void SetAudioClip(AudioClip* clip) override { m_Clip = clip; }
    AudioClip* GetAudioClip() const override { return m_Clip; }

    WWW* GetRequest() const { return m_Request; }

private:
    explicit WWWAudioDownload(WWW* request);
    ~WWWAudioDownload() override;

    WWW* m_Request;
    AudioClip* m_Clip = nullptr;
    std::atomic<int> m_References{1};
};

// What the audio start-up reads of the player settings, from the loaded
// PlayerSettings (both off without them); installed with the audio module.
void InstallAudioPlayerSettingsReader();
