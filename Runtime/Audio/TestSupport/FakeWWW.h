#pragma once
// A download as the audio code sees it, driven by hand: bytes arrive when the
// test appends them, progress and completion are set directly, and the lock,
// references and the clip field are counted.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/Audio/AudioDownload.h"

class FakeWWW : public AudioDownload
{
public:
    explicit FakeWWW(std::string url) : m_Url(std::move(url)) {}

    void Lock() override
    {
        m_Mutex.lock();
        ++lockCount;
    }
    void Unlock() override { m_Mutex.unlock(); }
    const char* GetUrl() const override { return m_Url.c_str(); }
    float GetProgress() const override { return progress; }
    const uint8_t* GetPartialBytes() const override { return bytes.data(); }
    size_t GetPartialSize() const override { return bytes.size(); }
    bool IsDone() const override { return done; }
    void AddReference() override { ++references; }
    void DropReference() override { --references; }
    void SetAudioClip(AudioClip* clip) override { audioClip = clip; }
    AudioClip* GetAudioClip() const override { return audioClip; }

    // Appends bytes under the lock, as the download thread would.
    void Receive(const uint8_t* data, size_t count, float newProgress)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        bytes.insert(bytes.end(), data, data + count);
        progress = newProgress;
    }
    void Finish()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        progress = 1.0F;
        done = true;
    }

    std::vector<uint8_t> bytes;
    float progress = 0;
    bool done = false;
    // Counted from the kit's stream threads too.
    std::atomic<int> references{1};
    int lockCount = 0;
    AudioClip* audioClip = nullptr;

private:
    std::string m_Url;
    std::mutex m_Mutex;
};
