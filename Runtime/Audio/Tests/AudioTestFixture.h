/*
 * Settings become a byte stream that is read into a new manager, which then awakes, so each
 * manager starts along the loading path. SetUp selects the capture output before the engine
 * starts. Tests call StartManager before Mix, which reaches the kit system through m_Manager.
 * TearDown deletes the clips first, then the manager, and finally resets the static audio
 * settings.
 */
#pragma once
// The engine with the audio manager and clip classes, the manager in its slot
// on the kit's capture sink (mixed by hand), and helpers to stream it.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <vector>
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseObject/TestSupport/ManagerTestSupport.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

// The seven serialized values of the manager.
struct AudioManagerValues
{
    float volume = 1.0F;
    float rolloffScale = 1.0F;
    float speedOfSound = 347.0F;
    float dopplerFactor = 1.0F;
    int32_t defaultSpeakerMode = 2;
    int32_t dspBufferSize = 0;
    bool disableAudio = false;
};

// Packs the values without padding, six of four bytes and one flag byte, 25 in all. The order has
// to match the one in which ReadObjectData consumes them.
inline std::vector<uint8_t> AudioManagerBytes(const AudioManagerValues& values)
{
    std::vector<uint8_t> bytes;
    auto put = [&bytes](const void* value, size_t size) {
        const auto* raw = static_cast<const uint8_t*>(value);
        bytes.insert(bytes.end(), raw, raw + size);
    };
    put(&values.volume, 4);
    put(&values.rolloffScale, 4);
    put(&values.speedOfSound, 4);
    put(&values.dopplerFactor, 4);
    put(&values.defaultSpeakerMode, 4);
    put(&values.dspBufferSize, 4);
    bytes.push_back(values.disableAudio ? 1 : 0);
    return bytes;
}

class AudioFixture : public ManagerFixture
{
protected:
    void SetUp() override
    {
        AudioKitClearInjectedFailures();
        AudioManager::SetRequestedOutput(kAudioKitOutputCapture);
        StartEngine({kAudioManagerSlot}, {&AudioManager::RegisterClassCallbacks, &AudioClip::RegisterClassCallbacks});
    }

    void TearDown() override
    {
        for (AudioClip* clip : m_Clips)
            DeleteObject(clip);
        m_Clips.clear();
        StopManager();
        // These settings are static and outlive the fixture, so they are put back for the next
        // test.
        AudioManager::SetRequestedOutput(kAudioKitOutputAutoDetect);
        AudioManager::SetPlayerSettingsReader(nullptr);
    }

    // Destroys the manager (and the kit system with it) and clears injected failures.
    void StopManager()
    {
        if (m_Manager != nullptr)
        {
            // The slot is emptied before the delete so the context never points at a destroyed
            // manager. Nulling m_Manager lets TearDown follow a test's own StopManager call.
            SetManagerInContext(kAudioManagerSlot, nullptr);
            DeleteObject(m_Manager);
            m_Manager = nullptr;
        }
        AudioKitClearInjectedFailures();
    }

    // A manager read from `values` into slot 3 and awoken as after loading.
    AudioManager& StartManager(const AudioManagerValues& values = {})
    {
        // Overwrites m_Manager, so a second start needs StopManager first.
        m_Manager = static_cast<AudioManager*>(manager_test::Create(AudioManager::kClassID));
        EXPECT_NE(m_Manager, nullptr);
        EXPECT_TRUE(ReadBytes(AudioManagerBytes(values), 0, [this](BinaryReadTransfer& transfer) { m_Manager->ReadObjectData(transfer); }));
        // Filling the slot before the awake lets lookups made during it find this manager.
        SetManagerInContext(kAudioManagerSlot, m_Manager);
        m_Manager->AwakeAfterLoad(kAwakeLoadedFromFile);
        return *m_Manager;
    }

    AudioClip& NewClip()
    {
        auto* clip = static_cast<AudioClip*>(manager_test::Create(AudioClip::kClassID));
        // The fixture owns the clip from here; a test that deleted it would cause a second delete
        // in TearDown.
        m_Clips.push_back(clip);
        return *clip;
    }

    std::vector<float> Mix(unsigned int frames)
    {
        // Two floats per frame: 256 frames need 512.
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(m_Manager->GetKitSystem()->MixFrames(frames, out.data()), kAudioKitOk);
        return out;
    }

    AudioManager* m_Manager = nullptr;
    std::vector<AudioClip*> m_Clips;
};
