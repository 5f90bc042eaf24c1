// A puff of sparks under its owner as the player runs it: the scene written
// to disk by our scene writer, loaded by the player's replacing level load
// and run through the player loop in frames of 0.02 s, whose particle step
// makes the sparks live and die; the owner hears of their end once.
#include <gtest/gtest.h>
#include "Game/GameNames.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/Tests/NominalFrameSceneFileBench.h"
#include "Game/View/ParticleSwitches.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace ParticlesDoneSceneFileTests
{
namespace
{
namespace N = GameNames;

class ParticlesDoneSceneFileTest : public GameTest::NominalFrameSceneFileTest
{
protected:
    ParticlesDoneSceneFileTest() : NominalFrameSceneFileTest("game-particles-done-scenes", &GameTest::RegisterGameImageForTests) {}

    // The owner with a message log; under it a puff of 0.1 s whose sparks
    // live 0.3 s, played on waking, with the notifier.
    void WritePuff()
    {
        SceneFileBuilder scene;
        GameObject& owner = scene.MakeGameObject("Owner", Vector3f(0, 0, 0));
        AddScript<GameTest::MessageLog>(scene, owner, "MessageLog");
        GameObject& sparks = scene.MakeGameObject("Puff", Vector3f(1, 2, 0));
        sparks.GetTransform()->SetParent(owner.GetTransform());
        GameTest::AddSparkBurst(scene, sparks, 0.1F, 0.3F, 3);
        Script([&] { AddScript<ParticlesDoneNotifier>(scene, sparks, "ParticlesDoneNotifier").messageName = Durnex::NewString(N::kOnReachedEnd); });
        ASSERT_TRUE(scene.Write(m_Folder.File("puff.scene")));
    }
    static size_t Told()
    {
        GameTest::MessageLog* log = SceneLoadSupport::Loaded<GameTest::MessageLog>("MessageLog");
        return log != nullptr ? log->Entries().size() : 0;
    }
};

TEST_F(ParticlesDoneSceneFileTest, TheOwnerHearsOnceWhenTheLoadedPuffHasDiedOut)
{
    ASSERT_NO_FATAL_FAILURE(WritePuff());
    SceneLoadSupport::LoadScene("puff.scene", "Cave");
    ParticlesDoneNotifier* notifier = SceneLoadSupport::Loaded<ParticlesDoneNotifier>("ParticlesDoneNotifier");
    ASSERT_NE(notifier, nullptr);
    ASSERT_NE(SceneLoadSupport::Loaded<GameTest::MessageLog>("MessageLog"), nullptr);
    Script([&] { EXPECT_EQ(Durnex::StringToUtf8(notifier->messageName.Get()), N::kOnReachedEnd) << "the stored name came back"; });

    Frames(5);
    EXPECT_GT(notifier->particleSystem->get_particleCount(), 0) << "the puff is out";
    EXPECT_FALSE(notifier->notified) << "armed by the live sparks";
    EXPECT_EQ(Told(), 0U);
    // The last sparks are born by 0.1 s and gone by 0.4 s.
    Frames(25);
    EXPECT_EQ(notifier->particleSystem->get_particleCount(), 0);
    ASSERT_EQ(Told(), 1U);
    EXPECT_EQ(SceneLoadSupport::Loaded<GameTest::MessageLog>("MessageLog")->Entries()[0].name, N::kOnReachedEnd);
    Frames(30);
    EXPECT_EQ(Told(), 1U) << "exactly once";
    EXPECT_TRUE(ScriptComponentTest::LoggedExceptions().empty());
}
} // namespace
} // namespace ParticlesDoneSceneFileTests
