// The achievement reporter of a level, as the player runs it: the scene
// written by our scene writer, loaded by the player's replacing level load
// and started by the player loop. The reporter puts itself under the scene's
// shared container with the game's own helper, as the game's managers do.
#include <gtest/gtest.h>
#include "Game/GameNames.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/Tests/NominalFrameSceneFileBench.h"
#include "GameServices/AchievementReporter.h"
#include "GameServices/GameServicesScriptImage.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace ReporterContainerSceneFileTests
{
namespace
{
namespace N = GameNames;

class ReporterContainerSceneFileTest : public GameTest::NominalFrameSceneFileTest
{
protected:
    ReporterContainerSceneFileTest() : NominalFrameSceneFileTest("game-reporter-container-scenes", &GameTest::RegisterGameImageForTests) {}

    // The services' image beside the game's, as the player declares both.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NominalFrameSceneFileTest::SetUp());
        Durnex::DeclareImage(kGameServicesImageName, &RegisterGameServicesScriptImage);
        // The level bench's own manager holds the slot by now.
        DurnexManager* manager = DurnexManagerInstance();
        ASSERT_NE(manager, nullptr);
        manager->GetAssemblyNames().push_back(kGameServicesImageName);
        manager->AwakeAfterLoad(kAwakeFromCode);
        ASSERT_NE(FindScriptClass(kGameServicesImageName, "", "AchievementReporter"), nullptr);
    }

    void WriteLevel()
    {
        SceneFileBuilder scene;
        GameObject& holder = scene.MakeGameObject("Achievements", Vector3f(0, 0, 0));
        ASSERT_NE(SceneLoadSupport::AddWrittenScriptComponent(scene, holder, kGameServicesImageName, "AchievementReporter"), nullptr);
        ASSERT_TRUE(scene.Write(m_Folder.File("level.scene")));
    }
};

TEST_F(ReporterContainerSceneFileTest, TheLoadedReporterEndsUnderTheScenesManagersContainer)
{
    ASSERT_NO_FATAL_FAILURE(WriteLevel());
    SceneLoadSupport::LoadScene("level.scene", "FirstArea_1");
    DurnexBehaviour* reporter = SceneLoadSupport::LoadedBehaviour("AchievementReporter");
    ASSERT_NE(reporter, nullptr);
    Frames(3);
    Transform* parent = reporter->GetGameObject().GetTransform()->GetParent();
    ASSERT_NE(parent, nullptr) << "the reporter stayed a root";
    EXPECT_STREQ(parent->GetGameObject().GetName(), "MANAGERS");
    EXPECT_EQ(parent->GetGameObject().GetTag(), kFirstUserTag) << "tagged " << N::kManagersTag;
    EXPECT_TRUE(ScriptComponentTest::LoggedExceptions().empty());
}
} // namespace
} // namespace ReporterContainerSceneFileTests
