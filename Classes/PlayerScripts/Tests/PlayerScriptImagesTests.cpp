// The player's launch with its script start: a bundle whose script manager
// lists the engine's image and the player's, started through the engine's
// entry points as the shell starts it. The manager opens each listed image
// and finds its classes there; without the player's start only the
// engine's image opens.
#include <gtest/gtest.h>
#include <string>
#include "Classes/PlayerScripts/PlayerScriptImages.h"
#include "Game/GameScriptImage.h"
#include "GameServices/GameServicesScriptImage.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Misc/TestSupport/FakeGfxDevice.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "Runtime/Writers/DataFolderWriter/DataFolderWriter.h"
#include "tools/GameProbe/GameProbeScriptImage.h"

namespace
{
// Each image the player declares, with one class a scene may name from it.
struct PlayerImage
{
    const char* image;
    const char* nameSpace;
    const char* className;
};
const PlayerImage kPlayerImages[] = {
    {kScriptUIImageName, kScriptUINamespace, "Mask"},
    {kTouchUIImageName, "", "ActionButton"},
    {kGameServicesImageName, "", "AchievementReporter"},
    {kGameImageName, "", "PlayerController"},
    {kGameProbeImageName, "", "FrameProbe"},
};

class PlayerScriptImagesTest : public ::testing::Test
{
protected:
    static constexpr const char* kProgramArguments[] = {"player"};

    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryRecursive(m_Bundle.File("Data")));
        WriteBundle();
    }

    void TearDown() override
    {
        if (m_Launched)
            StopPlayer();
        SetScriptRuntimeStarter(nullptr);
        engine_test::FakeGfxDevice::RemoveFactory();
    }

    // One scene; the script manager lists "OrvelEngine.dll" first, then the
    // player's images, as the game's bundle does.
    void WriteBundle()
    {
        RuntimeInitialize();
        RegisterPlayerClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        {
            DataFolderDescription description;
            DataFolderScene first;
            first.path = "Assets/Scenes/Title.scene";
            first.gameObjects = {{"Camera", -1, Vector3f(0.0f, 0.0f, -10.0f), {}, true}};
            description.scenes = {first};
            description.prepareGlobalManager = [](Object& manager) {
                auto* scripts = dynamic_cast<DurnexManager*>(&manager);
                if (scripts == nullptr)
                    return;
                scripts->GetAssemblyNames().push_back(kEngineScriptImageFileName);
                for (const PlayerImage& row : kPlayerImages)
                    scripts->GetAssemblyNames().push_back(row.image);
            };
            const TestSupport::LogCapture writing;
            EXPECT_TRUE(WriteDataFolder(m_Bundle.File("Data"), description));
        }
        ShutdownEngine();
    }

    // The shell's launch steps on the stand-in graphics device: the command
    // line, the engine without graphics (the script start), graphics (the
    // bundle's other global managers, the script manager among them) and
    // the first scene.
    void Launch()
    {
        const TestSupport::LogCapture launching;
        EngineSetCommandLine(1, kProgramArguments);
        // Every engine start hands the script start the engine image's
        // registration.
        ASSERT_EQ(GetEngineScriptImageRegistration(), &RegisterEngineScriptImage);
        EngineStartWithoutGraphics(m_Bundle.Path().c_str());
        m_Launched = true;
        engine_test::FakeGfxDevice::InstallFactory();
        EngineStartGraphics();
        EngineLoadFirstScene();
    }

    static void StopPlayer()
    {
        const TestSupport::LogCapture stopping;
        ShutdownPlayer(true, true);
        engine_test::FakeGfxDevice::DestroyActive();
        ShutdownRuntime();
    }

    static ScriptImage ListedImage(int32_t index)
    {
        const DurnexManager* manager = DurnexManagerInstance();
        return manager != nullptr ? manager->AssemblyImageAt(index) : nullptr;
    }

    TestSupport::TempDirectory m_Bundle{"player-script-images"};
    bool m_Launched = false;
};

TEST_F(PlayerScriptImagesTest, PlayerLaunchOpensEveryImageTheBundleListsWithItsClasses)
{
    InstallPlayerScriptImages();
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(DurnexManagerInstance(), nullptr);
    ASSERT_EQ(DurnexManagerInstance()->GetAssemblyImages().size(), std::size(kPlayerImages) + 1);
    ScriptImage engine = ListedImage(0);
    ASSERT_NE(engine, nullptr);
    EXPECT_STREQ(ScriptImageName(engine), kEngineScriptImageFileName);
    EXPECT_EQ(GetEngineScriptImage(), engine);
    for (int32_t index = 0; index < static_cast<int32_t>(std::size(kPlayerImages)); ++index)
    {
        const PlayerImage& row = kPlayerImages[index];
        SCOPED_TRACE(row.image);
        ScriptImage image = ListedImage(index + 1);
        ASSERT_NE(image, nullptr);
        EXPECT_STREQ(ScriptImageName(image), row.image);
        ScriptClass klass = FindScriptClassInImage(image, row.nameSpace, row.className);
        ASSERT_NE(klass, nullptr) << row.className;
        EXPECT_EQ(ScriptClassImage(klass), image);
        // A scene's script names the class; the manager finds it among its
        // images.
        EXPECT_EQ(DurnexManagerInstance()->FindClassInAssemblies(row.image, row.nameSpace, row.className), klass);
    }
}

TEST_F(PlayerScriptImagesTest, EngineStartAloneOpensOnlyTheEngineImage)
{
    SetScriptRuntimeStarter(nullptr);
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(DurnexManagerInstance(), nullptr);
    EXPECT_NE(ListedImage(0), nullptr);
    for (int32_t index = 0; index < static_cast<int32_t>(std::size(kPlayerImages)); ++index)
        EXPECT_EQ(ListedImage(index + 1), nullptr) << kPlayerImages[index].image;
}

TEST_F(PlayerScriptImagesTest, PlayerStartDeclaresItsImagesAgainAfterARestart)
{
    // A second launch in the same process starts the runtime from nothing:
    // the player's start declares its images for that run too.
    InstallPlayerScriptImages();
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(ListedImage(1), nullptr);
    StopPlayer();
    m_Launched = false;
    WriteBundle();
    ASSERT_NO_FATAL_FAILURE(Launch());
    for (int32_t index = 0; index < static_cast<int32_t>(std::size(kPlayerImages)); ++index)
        EXPECT_NE(ListedImage(index + 1), nullptr) << kPlayerImages[index].image;
}
} // namespace
