// The touch buttons as the player runs them: a level scene written to disk
// by our scene writer (the UI camera, the kit's UI manager with the game's
// camera binder, the action panel and its three kit buttons with their
// handles, each with a box on the "TouchButtons" layer) is loaded by the
// player's replacing level load, frames run through the player loop, and
// fingers go in at the engine's touch table. The kit casts its ray from the
// bound UI camera into the 3D physics, hands the pointer to the button it
// hit, and the panel's sphere query picks the button whose flag it sets.
#include "Game/Core/TouchActionButtons.h"
#include "Game/Core/UiCameraBinder.h"
#include "Game/Tests/LevelSceneFileBench.h"

namespace GameTest::TouchButtonsPlayerTests
{
namespace
{
class TouchButtonsPlayerTest : public LevelSceneFileTest
{
protected:
    // The level: the UI camera at (0, 0, -10), the UI manager with the
    // camera binder, and the action panel with jump at (3, -2.5), attack at
    // (1.5, -2.5) and ranged at (3, -1); each handle sits on its button.
    void WriteLevelScene(const std::string& fileName)
    {
        SceneFileBuilder scene;
        AddUICamera(scene, Make(scene, "UI Camera", Vector3f(0, 0, -10)));

        GameObject& ui = Make(scene, "UI", Vector3f(0, 0, 0));
        SceneLoadSupport::AddWrittenScriptComponent(scene, ui, kTouchUIImageName, "UIManager");
        SceneLoadSupport::AddWrittenScriptComponent(scene, ui, kGameImageName, "UiCameraBinder");

        GameObject& jump = KitButton(scene, N::kJumpButtonChild, Vector3f(3.0F, -2.5F, 0));
        GameObject& jumpHandle = KitButton(scene, N::kJumpHandleChild, Vector3f(3.0F, -2.5F, 0));
        GameObject& attack = KitButton(scene, N::kAttackButtonChild, Vector3f(1.5F, -2.5F, 0));
        GameObject& attackHandle = KitButton(scene, N::kAttackHandleChild, Vector3f(1.5F, -2.5F, 0));
        GameObject& ranged = KitButton(scene, N::kRangedButtonChild, Vector3f(3.0F, -1.0F, 0));
        GameObject& rangedHandle = KitButton(scene, N::kRangedHandleChild, Vector3f(3.0F, -1.0F, 0));

        GameObject& panel = scene.MakeGameObject("RightPanel", Vector3f(0, 0, 0), false);
        TouchActionButtons& buttons = AddScript<TouchActionButtons>(scene, panel, kGameImageName, "TouchActionButtons");
        buttons.jumpButton = ScriptOf<OrvelEngine::Transform>(*jump.GetTransform());
        buttons.jumpHandle = ScriptOf<OrvelEngine::Transform>(*jumpHandle.GetTransform());
        buttons.attackButton = ScriptOf<OrvelEngine::Transform>(*attack.GetTransform());
        buttons.attackHandle = ScriptOf<OrvelEngine::Transform>(*attackHandle.GetTransform());
        buttons.rangedButton = ScriptOf<OrvelEngine::Transform>(*ranged.GetTransform());
        buttons.rangedHandle = ScriptOf<OrvelEngine::Transform>(*rangedHandle.GetTransform());
        m_Objects.push_back(&panel);

        ASSERT_TRUE(Write(scene, fileName));
    }

};

TEST_F(TouchButtonsPlayerTest, AFingerOnTheJumpButtonSetsTheJumpFlagForOnePointerUpdate)
{
    ASSERT_NO_FATAL_FAILURE(WriteLevelScene("level.scene"));
    SceneLoadSupport::LoadScene("level.scene", "SecondArea_1");
    auto* manager = SceneLoadSupport::Loaded<UIManagerComponent>("UIManager");
    auto* panel = SceneLoadSupport::Loaded<TouchActionButtons>("TouchActionButtons");
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(panel, nullptr);
    Frame();
    ASSERT_NE(manager->GetManager(), nullptr);
    ASSERT_FALSE(manager->GetManager()->uiCameraList.empty());
    EXPECT_EQ(manager->GetManager()->rayCamera, manager->GetManager()->uiCameraList[0].camera)
        << "the binder gave the kit the UI camera";
    EXPECT_NE(manager->GetManager()->rayCamera, nullptr);
    ASSERT_TRUE(panel->jumpTarget) << "the panel wired its controls at Start";

    const int finger = m_Touches->Down(PixelX(3.1F), PixelY(-2.45F));
    Frame();
    EXPECT_TRUE(Mapper().jumpFlag) << "the press reached the panel through the kit's ray and the sphere query";
    EXPECT_FALSE(Mapper().attackFlag);
    EXPECT_TRUE(Mapper().actionButtonsHeld);
    Frame();
    EXPECT_FALSE(Mapper().jumpFlag) << "cleared at the pointer's next update";
    EXPECT_TRUE(Mapper().actionButtonsHeld) << "still held";
    m_Touches->Lift(finger);
    Frame();
    EXPECT_FALSE(Mapper().actionButtonsHeld);

    // A finger nearer the attack button's centre presses attack.
    const int second = m_Touches->Down(PixelX(1.6F), PixelY(-2.5F));
    Frame();
    EXPECT_TRUE(Mapper().attackFlag);
    EXPECT_FALSE(Mapper().jumpFlag);
    m_Touches->Lift(second);
    Frame();
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace GameTest::TouchButtonsPlayerTests
