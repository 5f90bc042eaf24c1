// The launched player drives the audio module: its registration installs
// IAudio, the frame moves the listener of the loaded scene, and pausing the
// player pauses all audio.
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/BaseObject/ModuleInterfaces.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/Tests/PlayerStartupTestSupport.h"

using engine_test::FakeGfxDevice;

namespace
{
class PlayerAudioTest : public player_test::PlayerBundleTest
{
protected:
    void SetUp() override
    {
        PlayerBundleTest::SetUp();
        AudioManager::SetRequestedOutput(kAudioKitOutputCapture);
        player_test::StartPlayerClasses();
        {
            DataFolderDescription description;
            DataFolderScene scene;
            scene.path = "Assets/Scenes/Listening.scene";
            scene.gameObjects = {{"Camera", -1, Vector3f(0.0f, 0.0f, -10.0f), {"AudioListener"}, true},
                                 {"Speaker", -1, Vector3f(2.0f, 0.0f, 0.0f), {"AudioSource"}, true}};
            description.scenes = {scene};
            const TestSupport::LogCapture writing;
            EXPECT_TRUE(WriteDataFolder(DataFolder(), description));
        }
        ShutdownEngine();
        {
            const TestSupport::LogCapture launching;
            Launch();
        }
        ASSERT_NE(FakeGfxDevice::Active(), nullptr);
    }
    void TearDown() override
    {
        ShutdownPlayer(true, true);
        FakeGfxDevice::DestroyActive();
        ReleaseRecords();
        ShutdownRuntime();
        AudioManager::SetRequestedOutput(kAudioKitOutputAutoDetect);
        PlayerBundleTest::TearDown();
    }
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
