// A curve mover as a level scene carries it: its curves are serialized
// fields our scene writer stores with the scene, read back into the
// engine's curves by the player's level load; the activation message runs
// it along the stored curve on the frames of the player loop.
#include "Game/Tests/LevelSceneFileBench.h"
#include "Game/World/Level/CurveMover.h"
#include "ScriptAPI/AnimationClasses.h"

namespace GameTest::CurveMoverSceneFileTests
{
namespace
{
class CurveMoverSceneFileTest : public LevelSceneFileTest
{
protected:
    // A frame of 0.02 s of game time (and the engine's least step), however
    // fast the machine runs the loop.
    void Step()
    {
        TimeManager* time = m_Time->Get();
        time->JumpToTime(time->GetCurTime() + 0.02);
        Frame();
    }
};

TEST_F(CurveMoverSceneFileTest, TheStoredCurvesComeBackWithTheSceneAndDriveTheMover)
{
    SceneFileBuilder scene;
    Make(scene, "Level", Vector3f(0, 0, 0));
    GameObject& platform = Make(scene, "Platform", Vector3f(10, 0, 0));
    CurveMover& mover = *SceneLoadSupport::InstanceOf<CurveMover>(
        *SceneLoadSupport::AddWrittenScriptComponent(scene, platform, kGameImageName, "CurveMover"));
    mover.length = 4;
    mover.speed = 2.0F;
    // An eased leg: 0.8 of the way at half time.
    mover.forwardCurve = OrvelEngine::AnimationCurve::FromKeys({{0.0F, 0.0F, 0.0F, 0.0F}, {0.5F, 0.8F, 0.6F, 0.6F}, {1.0F, 1.0F, 0.0F, 0.0F}});
    mover.backwardCurve = OrvelEngine::AnimationCurve::FromKeys({{0.0F, 1.0F, 0.0F, 0.0F}, {1.0F, 0.0F, 0.0F, 0.0F}});
    ASSERT_TRUE(Write(scene, "movers.scene"));

    SceneLoadSupport::LoadScene("movers.scene", "FirstArea_2");
    CurveMover* loaded = SceneLoadSupport::Loaded<CurveMover>("CurveMover");
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->forwardCurve) << "the curve field was read with the scene";
    EXPECT_NEAR(loaded->forwardCurve->Evaluate(0.5F), 0.8F, 1e-4F);
    EXPECT_NEAR(loaded->forwardCurve->Evaluate(1.0F), 1.0F, 1e-4F);
    Step();
    EXPECT_FLOAT_EQ(loaded->pointA.x, 8.0F);
    EXPECT_FLOAT_EQ(loaded->get_transform()->get_position().x, 8.0F);

    loaded->SendMessage(Durnex::NewString(GameNames::kSetActivated), Durnex::Box<bool>(true),
                        OrvelEngine::SendMessageOptions::DontRequireReceiver);
    float atHalf = 0.0F;
    for (int frame = 0; frame < 51; ++frame)
    {
        Step();
        if (frame == 50)
            atHalf = loaded->get_transform()->get_position().x;
    }
    // A second into the two-second leg: 8 + 4 x 0.8, give or take a frame.
    EXPECT_NEAR(atHalf, 11.2F, 0.12F);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace GameTest::CurveMoverSceneFileTests
