// A boss room's guided shot, crumbling ledge and spark burst as the player runs them: the
// scene written to disk by our scene writer (the components' settings in
// their stored fields), loaded by the player's replacing level load and run
// through the player loop in frames of 0.02 s.
#include <gtest/gtest.h>
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/Tests/NominalFrameSceneFileBench.h"
#include "Game/View/ParticleSelfDestroy.h"
#include "Game/View/VanishingObject.h"
#include "Game/World/Enemies/SeekingShot.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace ShotAndEffectSceneFileTests
{
namespace
{
namespace N = GameNames;

class ShotAndEffectSceneFileTest : public GameTest::NominalFrameSceneFileTest
{
protected:
    ShotAndEffectSceneFileTest() : NominalFrameSceneFileTest("game-effect-scenes", &RegisterGameScriptImage) {}

    // The holder's "Graphics" child with a sprite renderer.
    static void AddGraphics(SceneFileBuilder& scene, GameObject& holder)
    {
        GameObject& graphics = scene.MakeGameObject(N::kGraphicsChild);
        graphics.GetTransform()->SetParent(holder.GetTransform());
        scene.AddComponent<SpriteRenderer>(graphics);
    }

    void WriteRoom()
    {
        SceneFileBuilder scene;
        GameObject& shotHolder = scene.MakeGameObject("SpiralShot", Vector3f(1, 1, 0));
        AddGraphics(scene, shotHolder);
        SeekingShot& shot = AddScript<SeekingShot>(scene, shotHolder, "SeekingShot");
        shot.steer = true;
        shot.steerSpeed = 5.0F;
        shot.lifetime = 1.5F;
        shot.target = OrvelEngine::Vector3{1, 11, 0};

        GameObject& ledge = scene.MakeGameObject("CrumblingLedge", Vector3f(4, 0, 0));
        // Made by class name: the 2D physics keeps its collider header to itself.
        Component* box = AddComponentByName(ledge, "BoxCollider2D", nullptr);
        ASSERT_NE(box, nullptr);
        scene.Add(*box);
        AddGraphics(scene, ledge);
        VanishingObject& vanishing = AddScript<VanishingObject>(scene, ledge, "VanishingObject");
        vanishing.vanishDelay = 0.3F;
        vanishing.respawn = true;
        vanishing.respawnTime = 0.5F;

        // A burst of 0.2 s whose sparks live 0.3 s, played on waking.
        GameObject& sparks = scene.MakeGameObject("Sparks", Vector3f(-3, 2, 0));
        GameTest::AddSparkBurst(scene, sparks, 0.2F, 0.3F, 7);
        AddScript<ParticleSelfDestroy>(scene, sparks, "ParticleSelfDestroy").checkInterval = 0.4F;
        ASSERT_TRUE(scene.Write(m_Folder.File("room.scene")));
    }
};

TEST_F(ShotAndEffectSceneFileTest, TheLoadedShotSteersUpToItsEndTheLedgeCrumblesAndReturnsAndTheSparksClearAway)
{
    ASSERT_NO_FATAL_FAILURE(WriteRoom());
    SceneLoadSupport::LoadScene("room.scene", "BossRoom");
    ASSERT_NE(SceneLoadSupport::LoadedBehaviour("ParticleSelfDestroy"), nullptr);
    SeekingShot* shot = SceneLoadSupport::Loaded<SeekingShot>("SeekingShot");
    VanishingObject* ledge = SceneLoadSupport::Loaded<VanishingObject>("VanishingObject");
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(ledge, nullptr);
    EXPECT_TRUE(shot->steer) << "the stored settings came back";
    EXPECT_FLOAT_EQ(shot->target.y, 11.0F);
    EXPECT_FLOAT_EQ(ledge->respawnTime, 0.5F);

    Frames(1);
    EXPECT_TRUE(static_cast<bool>(shot->graphics)) << "woken with its graphics child";
    ASSERT_TRUE(static_cast<bool>(ledge->renderers));
    EXPECT_EQ(ledge->renderers->Length(), 1);
    // The sparks: alive at the check of 0.4 s, gone at the one of 0.8 s.
    Frames(21);
    ASSERT_NE(SceneLoadSupport::LoadedBehaviour("ParticleSelfDestroy"), nullptr);
    EXPECT_GT(SceneLoadSupport::Loaded<ParticleSelfDestroy>("ParticleSelfDestroy")->particleSystem->get_particleCount(), 0);
    Frames(17);
    ASSERT_NE(SceneLoadSupport::LoadedBehaviour("ParticleSelfDestroy"), nullptr);
    Frames(4);
    EXPECT_EQ(SceneLoadSupport::LoadedBehaviour("ParticleSelfDestroy"), nullptr) << "no sparks left at 0.8 s";
    Frames(8);
    Script([&] {
        const OrvelEngine::Vector3 at = shot->get_transform()->get_position();
        EXPECT_NEAR(at.x, 1.0F, 1e-3F);
        EXPECT_NEAR(at.y, 6.0F, 0.15F) << "a second at 5 units a second along its turned body";
    });
    Frames(30);
    EXPECT_TRUE(SceneLoadSupport::LoadedBehaviours("SeekingShot").empty()) << "its lifetime ran out";

    Script([&] { ledge->Trigger(); });
    Frames(20);
    auto solid = [&] {
        bool enabled = false;
        Script([&] { enabled = ledge->GetComponent<OrvelEngine::BoxCollider2D>()->get_enabled(); });
        return enabled;
    };
    EXPECT_FALSE(solid()) << "vanished after 0.3 s";
    Frames(30);
    EXPECT_TRUE(solid()) << "back after another 0.5 s";
    EXPECT_FALSE(ledge->busy);
    EXPECT_TRUE(ScriptComponentTest::LoggedExceptions().empty());
}
} // namespace
} // namespace ShotAndEffectSceneFileTests
