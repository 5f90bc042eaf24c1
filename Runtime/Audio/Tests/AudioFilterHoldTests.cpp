// A script filter that takes its time holds up the mix, never the game: while
// "OnAudioFilterRead" waits inside its read on the mixing thread, the main
// thread's calls on other channels return, and the next block shows them.
#include <gtest/gtest.h>
#include <thread>
#include "Runtime/Audio/Tests/AudioSceneFixture.h"

using namespace audio_scene;

namespace
{
// Four speakers in phase stay below full scale at this amplitude.
constexpr double kFilterHoldAmplitude = 0.2;
constexpr double kFilterHoldRms = kFilterHoldAmplitude * M_SQRT1_2;

class AudioFilterHold : public AudioSceneTest
{
protected:
    // The listener with the latched script filter on the camera, and four 2D
    // speakers of one sine; all but "Second" play when loaded.
    void LoadHoldScene()
    {
        SceneFile scene;
        GameObject& camera = scene.MakeGameObject("Camera", Vector3f(0, 0, 0));
        scene.AddComponent<AudioListener>(camera);
        for (const char* name : {"First", "Second", "Third", "Fourth"})
        {
            GameObject& speaker = scene.MakeGameObject(name, Vector3f(0, 0, 0));
            AudioSource& source = scene.AddComponent<AudioSource>(speaker);
            source.SetPlayOnAwake(std::string(name) != "Second");
            source.SetLoop(true);
            AudioClip& clip = *Make<AudioClip>();
            scene.AddWithBody(clip, ClipBody(name, kAudioKitSoundTypeWAV, false, AudioClip::kDecompressOnLoad,
                                             audio_test::MonoWav(audio_test::Sine(440, 44100, kFilterHoldAmplitude))));
            scene.Keep(clip);
            source.SetClip(&clip);
        }
        WriteAndLoad(scene);
        GameObject* cameraObject = LoadedGameObject("Camera");
        ASSERT_NE(cameraObject, nullptr);
        ScriptClass latched = FindScriptClassInImage(Durnex::FindOpenImage(kScriptImage), "", "LatchedFilter");
        std::string error;
        ASSERT_NE(AddComponent(*cameraObject, DurnexBehaviour::kClassID, latched, &error), nullptr) << error;
        auto* listener = static_cast<AudioListener*>(cameraObject->FindComponent(AudioListener::kClassID));
        ASSERT_NE(listener, nullptr);
        listener->SetEnabled(false);
        listener->SetEnabled(true);  // takes the camera's filters
    }

    AudioSource& Source(const char* name)
    {
        GameObject* gameObject = LoadedGameObject(name);
        EXPECT_NE(gameObject, nullptr);
        return *static_cast<AudioSource*>(gameObject->FindComponent(AudioSource::kClassID));
    }

    void SetUp() override
    {
        AudioSceneTest::SetUp();
        Latch().entered = false;
        Latch().open = true;
    }
    void TearDown() override
    {
        OpenLatch();
        AudioSceneTest::TearDown();
    }
    static void OpenLatch()
    {
        std::lock_guard<std::mutex> guard(Latch().lock);
        Latch().open = true;
        Latch().changed.notify_all();
    }
};
} // namespace

TEST_F(AudioFilterHold, MainThreadCallsReturnWhileAScriptFilterWaitsInItsRead)
{
    LoadHoldScene();
    IAudio::Get()->StepFrame();
    std::vector<float> before = Mix(4410);
    ASSERT_NEAR(audio_test::SideRms(before.data(), 4410, 0), 3 * kFilterHoldRms, 0.01) << "three speakers in phase";

    {
        std::lock_guard<std::mutex> guard(Latch().lock);
        Latch().entered = false;
        Latch().open = false;
    }
    std::vector<float> held(2 * 1024);
    std::thread mixer([&] { m_Manager->GetKitSystem()->MixFrames(1024, held.data()); });
    {
        std::unique_lock<std::mutex> guard(Latch().lock);
        Latch().changed.wait(guard, [] { return Latch().entered; });
    }

    // The filter waits in its read; every call on the other channels returns.
    AudioSource& first = Source("First");
    AudioSource& second = Source("Second");
    AudioSource& third = Source("Third");
    AudioSource& fourth = Source("Fourth");
    first.SetVolume(0.0F);
    AudioKitChannel fourthChannel = fourth.GetMainChannel();
    EXPECT_EQ(fourthChannel.SetPaused(true), kAudioKitOk);
    third.Stop(true);
    second.Play(0);
    const AudioKitVector place{3, 0, 0}, speed{0, 0, 0};
    EXPECT_EQ(second.GetMainChannel().Set3DAttributes(&place, &speed), kAudioKitOk);
    EXPECT_TRUE(second.IsPlaying());
    EXPECT_FALSE(third.IsPlaying());
    {
        std::lock_guard<std::mutex> guard(Latch().lock);
        EXPECT_FALSE(Latch().open) << "the filter was still waiting when they all returned";
    }

    OpenLatch();
    mixer.join();
    // The next block shows them all: "Second" alone sounds, at its dry level.
    const std::vector<float> after = Mix(4410);
    EXPECT_NEAR(audio_test::SideRms(after.data(), 4410, 0), kFilterHoldRms, 0.01);
    EXPECT_NEAR(audio_test::SideRms(after.data(), 4410, 1), kFilterHoldRms, 0.01);
    const AudioKitChannelState secondState = AudioKitGetChannelState(second.GetMainChannel());
    EXPECT_TRUE(secondState.valid);
    EXPECT_EQ(secondState.position.x, 3.0F);
    EXPECT_TRUE(AudioKitGetChannelState(fourthChannel).paused);
    EXPECT_EQ(AudioKitGetChannelState(first.GetMainChannel()).volume, 0.0F);
}
