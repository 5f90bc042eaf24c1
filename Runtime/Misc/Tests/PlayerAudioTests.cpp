// The launched player drives the audio module: its registration installs
// IAudio, the frame moves the listener of the loaded scene, and pausing the
// player pauses all audio. It plays what a scene file holds: an MP3 clip and
// an XM clip on two sources, loaded through the PersistentManager and driven
// by the real player loop into the capture output; and a source under a
// rigid body hands the kit the body's velocity for the doppler shift.
#include <algorithm>
#include <cmath>
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Platform/AudioKit/TestSupport/AudioKitEncodedSounds.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/TestSupport/AudioClipBody.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/Tests/PlayerStartupTestSupport.h"

namespace
{
// The player launched on the capture output with one scene.
class PlayerAudioFixture : public player_test::PlayerBundleTest
{
protected:
    // The order matters here. The classes have to be up before the data folder can be written, and
    // the engine is shut down afterwards so that the launch loads the scene from its files, not
    // from objects left in memory. Tests therefore look their objects up after this returns.
    void LaunchWith(const DataFolderScene& scene)
    {
        PlayerBundleTest::SetUp();
        // Chosen before the launch, so that the player's audio starts on an output the test can
        // pull samples from.
        AudioManager::SetRequestedOutput(kAudioKitOutputCapture);
        player_test::StartPlayerClasses();
        {
            DataFolderDescription description;
            description.scenes = {scene};
            // Lives only to the end of this block, so it covers the writing and not the shutdown
            // or the launch that follow.
            const TestSupport::LogCapture writing;
            EXPECT_TRUE(WriteDataFolder(DataFolder(), description));
        }
        ShutdownEngine();
        LaunchQuietly();
    }
    void TearDown() override
    {
        ShutdownLaunchedPlayer();
        // The request is static and outlives the fixture. Left on capture, it would carry over to
        // later tests in the same process.
        AudioManager::SetRequestedOutput(kAudioKitOutputAutoDetect);
        PlayerBundleTest::TearDown();
    }
};

class PlayerAudioTest : public PlayerAudioFixture
{
protected:
    void SetUp() override
    {
        DataFolderScene scene;
        scene.path = "Assets/Scenes/Listening.scene";
        // The camera's z of -10 is the value the test expects back as the listener's position; a
        // listener that was never moved from the origin would give 0. The speaker has no clip.
        scene.gameObjects = {{"Camera", -1, Vector3f(0.0f, 0.0f, -10.0f), {"AudioListener"}, true},
                             {"Speaker", -1, Vector3f(2.0f, 0.0f, 0.0f), {"AudioSource"}, true}};
        LaunchWith(scene);
    }
};

// One second of this tone holds 440 whole cycles, so the source sine ends where it begins and can
// loop without a jump.
constexpr double kCodecMp3Hz = 440.0;
// The XM's one-cycle sample of 32 frames played at C-4 (8363 Hz).
constexpr double kCodecXmHz = 8363.0 / audiokit_test::kTrackerSampleFrames;

// Goes through the live game objects and returns the first whose name matches exactly, or null
// when there is none. Names in a scene should be unique for the answer to be clear.
GameObject* CodecFindGameObject(const char* name)
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(GameObject::kClassID, &objects, false);
    auto found = std::find_if(objects.begin(), objects.end(), [&](Object* object) { return std::string(object->GetName()) == name; });
    return found == objects.end() ? nullptr : static_cast<GameObject*>(*found);
}

// The power of one frequency in the left side of a stereo capture (Goertzel).
double CodecTonePower(const std::vector<float>& stereo, double hz)
{
    // Two floats, left then right, make one frame. The capture must hold at least one, because the
    // result is divided by the square of this count.
    const size_t frames = stereo.size() / 2;
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * hz / kAudioKitSampleRate);
    double previous = 0, beforePrevious = 0;
    for (size_t i = 0; i < frames; ++i)
    {
        // A resonator tuned to the wanted frequency: each step needs only the two values before
        // it, so no table or full transform is built. The even index picks the left sample.
        const double value = stereo[2 * i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = value;
    }
    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // Makes the result independent of the capture's length. A steady sine of amplitude A gives
    // about A * A / 4, so an amplitude of 0.25 gives about 0.0156.
    return power / (double(frames) * double(frames));
}

// A clip read from its serialized body, as the editor wrote it.
AudioClip& CodecClip(const char* name, int type, int32_t loadType, const std::vector<uint8_t>& bytes)
{
    auto* clip = static_cast<AudioClip*>(CreateObjectOfClass(AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // EXPECT and not ASSERT, since an ASSERT can only return from a void function. A failed read
    // is reported, yet the clip is still returned.
    EXPECT_TRUE(ReadBytes(ClipBody(name, type, false, loadType, bytes), 0,
                          [&](BinaryReadTransfer& transfer) { clip->ReadObjectData(transfer); }));
    return *clip;
}

class PlayerAudioCodecTest : public PlayerAudioFixture
{
protected:
    void SetUp() override
    {
        DataFolderScene scene;
        scene.path = "Assets/Scenes/Codecs.scene";
        // The listener and the two speakers share the origin, so no distance weakens their tones.
        // The ball hangs 5 units above and carries a source of its own.
        scene.gameObjects = {{"Camera", -1, Vector3f(0.0f, 0.0f, 0.0f), {"AudioListener"}, true},
                             {"Mp3Speaker", -1, Vector3f(0.0f, 0.0f, 0.0f), {"AudioSource"}, true},
                             {"XmSpeaker", -1, Vector3f(0.0f, 0.0f, 0.0f), {"AudioSource"}, true},
                             {"Ball", -1, Vector3f(0.0f, 5.0f, 0.0f), {"Rigidbody", "AudioSource"}, true}};
        // Runs while the data folder is being written, before the launch, so whatever it sets
        // reaches the tests only through the saved scene.
        scene.prepareComponent = [](Component& component, const std::function<void(Object&)>& addToFile) {
            const std::string owner = component.GetGameObject().GetName();
            if (component.GetClassID() == 54)
            {
                auto& body = static_cast<Rigidbody&>(component);
                // With gravity the y velocity would change at every fixed step, and the doppler
                // test expects it to stay 0.
                body.SetUseGravity(false);
                body.SetInterpolation(1);
                return;
            }
            if (component.GetClassID() != AudioSource::kClassID)
                return;
            auto& source = static_cast<AudioSource&>(component);
            AudioClip* clip = nullptr;
            // Only this speaker gets the tune. Both Mp3Speaker and Ball fall to the other branch,
            // each with a clip object of its own, so the 440 Hz tone in the capture has two
            // sources.
            if (owner == "XmSpeaker")
                clip = &CodecClip("tune", kAudioKitSoundTypeXM, AudioClip::kDecompressOnLoad, audiokit_test::MakeXmModule());
            else
                clip = &CodecClip("hum", kAudioKitSoundTypeMPEG, AudioClip::kCompressedInMemory,
                                  audiokit_test::EncodeMp3(SineOf(kCodecMp3Hz, 0.25), 1, kAudioKitSampleRate));
            // The source refers to the clip, so the clip has to be in the file as well for the
            // loaded source to find it.
            addToFile(*clip);
            source.SetClip(clip);
            // The MP3 lasts one second and the capture two; without looping the channel would end
            // before the test checks it.
            source.SetLoop(true);
            // No test starts a source by hand; this is what makes them sound once the scene is
            // loaded.
            source.SetPlayOnAwake(true);
        };
        LaunchWith(scene);
        // Fetched only now, because LaunchWith shuts the engine down once before the player
        // starts.
        m_Manager = GetAudioManager();
        ASSERT_NE(m_Manager, nullptr);
        ASSERT_NE(m_Manager->GetKitSystem(), nullptr);
    }

    // One second of a mono sine. It is static so that the scene's lambda, which captures nothing,
    // can call it.
    static std::vector<float> SineOf(double hz, double amplitude)
    {
        std::vector<float> out(kAudioKitSampleRate);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * double(i) / kAudioKitSampleRate));
        return out;
    }

    AudioSource* SourceOf(const char* name)
    {
        GameObject* gameObject = CodecFindGameObject(name);
        return gameObject != nullptr ? static_cast<AudioSource*>(gameObject->FindComponent(AudioSource::kClassID)) : nullptr;
    }

    // Frames of the player, each followed by its share of the capture.
    std::vector<float> RunAndCapture(int frames, unsigned int perFrame)
    {
        std::vector<float> all;
        std::vector<float> block(size_t(perFrame) * 2);
        for (int f = 0; f < frames; ++f)
        {
            EngineRunFrame();
            // The same block is refilled on each pass, so it is appended to the result before the
            // next mix. The frame runs first, so its changes are in place when its share is mixed.
            EXPECT_EQ(m_Manager->GetKitSystem()->MixFrames(perFrame, block.data()), kAudioKitOk);
            all.insert(all.end(), block.begin(), block.end());
        }
        return all;
    }

    AudioManager* m_Manager = nullptr;
};
} // namespace

TEST_F(PlayerAudioTest, TheFrameMovesTheListenerAndThePlayerStatePausesAudio)
{
    EXPECT_EQ(IAudio::Get(), CreateAudioModule()) << "installed by the module's registration";
    AudioManager* manager = GetAudioManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->GetKitSystem(), nullptr);
    AudioListener* listener = manager->GetActiveListener();
    ASSERT_NE(listener, nullptr) << "the scene's listener registered when it woke";

    EngineRunFrame();
    EXPECT_EQ(AudioKitGetListenerState(manager->GetKitSystem()).position.z, -10.0f);

    EngineSetPaused(1);
    EXPECT_TRUE(manager->IsPaused());
    EngineSetPaused(0);
    EXPECT_FALSE(manager->IsPaused());
}


TEST_F(PlayerAudioCodecTest, Mp3AndXmClipsOfASceneFileAreBothAudible)
{
    AudioSource* mp3 = SourceOf("Mp3Speaker");
    AudioSource* xm = SourceOf("XmSpeaker");
    ASSERT_NE(mp3, nullptr);
    ASSERT_NE(xm, nullptr);
    ASSERT_NE(mp3->GetClip(), nullptr);
    ASSERT_NE(xm->GetClip(), nullptr);
    EXPECT_EQ(mp3->GetClip()->GetType(), kAudioKitSoundTypeMPEG);
    EXPECT_EQ(xm->GetClip()->GetType(), kAudioKitSoundTypeXM);
    // MP3 stores samples in whole frames, so an exact one-second count shows that the encoder's
    // padding is not part of the clip's length.
    EXPECT_EQ(mp3->GetClip()->GetLengthSamples(), unsigned(kAudioKitSampleRate));
    EXPECT_NEAR(xm->GetClip()->GetLength(), audiokit_test::kTrackerModuleSeconds, 0.002);

    // Two seconds of play: past the end of both clips, which loop.
    const std::vector<float> heard = RunAndCapture(120, kAudioKitSampleRate / 60);
    EXPECT_TRUE(AudioKitGetChannelState(mp3->GetMainChannel()).valid);
    EXPECT_TRUE(AudioKitGetChannelState(xm->GetMainChannel()).valid);
    // The reference for what is neither tone: 350 Hz lies between the XM's roughly 261 Hz and the
    // MP3's 440 Hz and is a multiple of neither.
    const double quiet = CodecTonePower(heard, 350.0);
    const double mp3Power = CodecTonePower(heard, kCodecMp3Hz);
    const double xmPower = CodecTonePower(heard, kCodecXmHz);
    // By the A * A / 4 rule this asks for an amplitude above about 0.063, and the XM's limit below
    // for one above 0.02.
    EXPECT_GT(mp3Power, 1e-3);
    EXPECT_GT(xmPower, 1e-4);
    // A hundred times the power is ten times the amplitude, so broadband noise that is merely loud
    // cannot pass for a tone.
    EXPECT_GT(mp3Power, 100 * quiet);
    EXPECT_GT(xmPower, 100 * quiet);
}

TEST_F(PlayerAudioCodecTest, UnderARigidBodyTheDopplerVelocityIsTheBodys)
{
    GameObject* ball = CodecFindGameObject("Ball");
    ASSERT_NE(ball, nullptr);
    auto* body = static_cast<Rigidbody*>(ball->FindComponent(54));
    ASSERT_NE(body, nullptr);
    // The value set while the scene was written, read back to show that the body's settings came
    // through the file.
    ASSERT_EQ(body->GetInterpolation(), 1);
    body->SetVelocity(Vector3f(10.0f, 0.0f, 0.0f));
    AudioSource* source = SourceOf("Ball");
    ASSERT_NE(source, nullptr);
    float lastX = ball->GetTransform()->GetPosition().x;
    bool moved = false;
    for (int frame = 0; frame < 30; ++frame)
    {
        // Lets real time pass between frames: thirty sleeps make at least 0.12 seconds, enough for
        // the body to travel. Single frames can be shorter than a fixed step, and the velocity
        // must hold in those too.
        SleepSeconds(0.004);
        EngineRunFrame();
        const AudioKitChannelState state = AudioKitGetChannelState(source->GetMainChannel());
        ASSERT_TRUE(state.valid);
        EXPECT_FLOAT_EQ(state.velocity.x, 10.0f) << "frame " << frame;
        EXPECT_FLOAT_EQ(state.velocity.y, 0.0f);
        EXPECT_FLOAT_EQ(state.velocity.z, 0.0f);
        const float x = ball->GetTransform()->GetPosition().x;
        // Once true it stays true. Frames in which the transform stands still are allowed, as long
        // as one of the thirty moved it.
        moved = moved || x != lastX;
        lastX = x;
    }
    EXPECT_TRUE(moved) << "the body moved its transform";

    // Elsewhere the velocity is the motion of the transform over the frame.
    AudioSource* still = SourceOf("Mp3Speaker");
    ASSERT_NE(still, nullptr);
    // This speaker has no body and nothing moves it, so its motion over the frame, and with it the
    // velocity, is 0.
    EngineRunFrame();
    EXPECT_FLOAT_EQ(AudioKitGetChannelState(still->GetMainChannel()).velocity.x, 0.0f);
}
