// A script filter that takes its time holds up the mix, never the game: while
// "OnAudioFilterRead" waits inside its read on the mixing thread, the main
// thread's calls on other channels return, and the next block shows them.
#include <gtest/gtest.h>
#include <chrono>
#include <thread>
#include "Runtime/Audio/TestSupport/FakeWWW.h"
#include "Runtime/Audio/Tests/AudioSceneFixture.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/ScriptObjectQueries.h"

using namespace audio_scene;

namespace
{
// A download that tells when its last reference went (it would be destroyed
// then) and counts the locks taken on it after that.
class CountedDownload : public FakeWWW
{
public:
    using FakeWWW::FakeWWW;
    void Lock() override
    {
        if (gone.load())
            ++lockedAfterGone;
        FakeWWW::Lock();
    }
    void DropReference() override
    {
        if (--references == 0)
            gone = true;
    }
    std::atomic<bool> gone{false};
    std::atomic<int> lockedAfterGone{0};
};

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

// The script component is destroyed on the main thread while its filter waits
// in its read on the mixing thread: the destruction waits for the read to
// end (it runs on the filter being destroyed) before it lets go of the
// script's instance, and the mix goes on without it.
TEST_F(AudioFilterHold, DestroyingAScriptFilterInItsReadWaitsForTheReadToEnd)
{
    LoadHoldScene();
    IAudio::Get()->StepFrame();
    ASSERT_NEAR(audio_test::SideRms(Mix(4410).data(), 4410, 0), 3 * kFilterHoldRms, 0.01);
    GameObject* camera = LoadedGameObject("Camera");
    ASSERT_NE(camera, nullptr);
    DurnexBehaviour* filter = nullptr;
    for (int i = 0; i < camera->GetComponentCount() && filter == nullptr; ++i)
        filter = AsDurnexBehaviour(camera->GetComponentAtIndex(i));
    ASSERT_NE(filter, nullptr);

    {
        std::lock_guard<std::mutex> guard(Latch().lock);
        Latch().entered = false;
        Latch().open = false;
        Latch().boundOnLeaving = false;
    }
    std::vector<float> held(2 * 1024);
    std::thread mixer([&] { m_Manager->GetKitSystem()->MixFrames(1024, held.data()); });
    {
        std::unique_lock<std::mutex> guard(Latch().lock);
        Latch().changed.wait(guard, [] { return Latch().entered; });
    }
    // The read is let go a little later, from a thread of its own: the main
    // thread is inside the destruction by then.
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        OpenLatch();
    });
    DestroyObjectImmediate(filter);
    bool openWhenDestroyed = false;
    bool boundOnLeaving = false;
    {
        std::lock_guard<std::mutex> guard(Latch().lock);
        openWhenDestroyed = Latch().open;
        boundOnLeaving = Latch().boundOnLeaving;
    }
    opener.join();
    mixer.join();
    EXPECT_TRUE(openWhenDestroyed) << "the destruction returned while the read still ran";
    EXPECT_TRUE(boundOnLeaving) << "the script's instance was released under its running read";
    for (int i = 0; i < camera->GetComponentCount(); ++i)
        EXPECT_EQ(AsDurnexBehaviour(camera->GetComponentAtIndex(i)), nullptr) << "the script component is gone";
    EXPECT_NEAR(audio_test::SideRms(Mix(4410).data(), 4410, 0), 3 * kFilterHoldRms, 0.01) << "the mix goes on";
}

// A clip streamed from a download that has not finished is destroyed while a
// mix block is held up by a script filter: the kit frees the sound at the
// block's end, and its stream goes on asking the download for bytes until
// then. The download stays until that stream is closed, however many
// references its owners drop meanwhile.
TEST_F(AudioFilterHold, AStreamedDownloadOutlivesItsClipUntilTheKitClosesTheStream)
{
    LoadHoldScene();
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 44100, 0.5));
    CountedDownload download("http://example.com/stream.wav");
    // More than the stream decodes at a time: the mixes below never wait for
    // the rest, which the stream polls for.
    download.Receive(wav.data(), wav.size() / 2, 0.5F);
    AudioClip* clip = IAudio::Get()->MakeClipFromDownload(&download, false, true, false, 0);
    ASSERT_NE(clip, nullptr);
    AudioKitChannel channel = clip->CreateChannel();
    ASSERT_FALSE(channel.IsNull()) << m_Manager->GetLastErrorText();
    channel.SetMode(kAudioKitMode2D);
    channel.SetPaused(false);
    Mix(1024);  // the stream opens and reads what has arrived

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
    download.DropReference();  // its request lets go of it
    DestroyObjectImmediate(clip);
    EXPECT_EQ(download.audioClip, nullptr);
    // The stream, still open, waits for more bytes meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    OpenLatch();
    mixer.join();
    EXPECT_EQ(download.lockedAfterGone.load(), 0) << "the stream read a download whose last reference had gone";
    EXPECT_TRUE(download.gone.load()) << "the closed stream gave its reference back";
}
