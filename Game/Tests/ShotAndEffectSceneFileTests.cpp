// A boss room's guided shot, crumbling ledge and spark burst as the player runs them: the
// scene written to disk by our scene writer (the components' settings in
// their stored fields), loaded by the player's replacing level load and run
// through the player loop in frames of 0.02 s.
#include <gtest/gtest.h>
#include <cmath>
#include <optional>
#include <string>
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/View/ParticleSelfDestroy.h"
#include "Game/View/VanishingObject.h"
#include "Game/World/Enemies/SeekingShot.h"
#include "Runtime/BaseObject/DelayedCallManager.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/BaseObject/TimeSource.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "ScriptAPI/BoxCollider2D.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "tools/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
namespace N = GameNames;

struct FrameClock final : TimeSource
{
    double GetCurTime() const override { return now; }
    int32_t GetFrameCount() const override { return frame; }
    double now = 0.0;
    int32_t frame = 0;
};
FrameClock& Clock()
{
    static FrameClock s_Clock;
    return s_Clock;
}

class ShotAndEffectSceneFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameTest::UsePrivatePreferencesFolder();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kGameImageName, &RegisterGameScriptImage));
        BuildMessageHandlerTables();
        m_Scripts = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", kGameImageName});
        ASSERT_NE(m_Scripts, nullptr);
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        ScriptComponentTest::LoggedExceptions().clear();
        RegisterDefaultTagsAndLayers();
        RegisterDefaultTag(kFirstUserTag, N::kManagersTag);
        RegisterDefaultTag(kFirstUserTag + 1, N::kSoundHolderTag);
        m_DelayedCalls.emplace(kDelayedCallManagerSlot);
        m_Time.emplace(kTimeManagerSlot);
        m_Input.emplace(kInputManagerSlot);
        Clock() = FrameClock{};
        SetTimeSource(&Clock());
        m_Levels.Start(*m_Scripts, m_Folder.Path(), false);
    }
    void TearDown() override
    {
        m_Levels.StopLoading();
        SetScriptExceptionEntryWriter(nullptr);
        EngineScriptStartup::DestroyScene();
        ResetGameStatics();
        RemoveTimeSource(&Clock());
        m_Levels.ReleaseManagers(m_Scripts);
        m_Input.reset();
        m_Time.reset();
        m_DelayedCalls.reset();
        EngineScriptStartup::StopEngine(m_Scripts);
    }

    template<class T>
    static T& AddScript(SceneFileBuilder& scene, GameObject& holder, const char* className)
    {
        DurnexBehaviour* behaviour = SceneLoadSupport::AddWrittenScriptComponent(scene, holder, kGameImageName, className);
        EXPECT_NE(behaviour, nullptr) << className;
        return *SceneLoadSupport::InstanceOf<T>(*behaviour);
    }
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
        auto& system = scene.AddComponent<ParticleSystem>(sparks);
        system.GetSettings().looping = false;
        system.GetSettings().lengthInSec = 0.2F;
        system.GetSettings().playOnAwake = true;
        system.GetSettings().randomSeed = 7;
        system.GetInitialModule().startLifetime.SetScalar(0.3F);
        system.GetInitialModule().startSpeed.SetScalar(0.0F);
        system.GetShapeModule().SetEnabled(false);
        system.GetEmissionModule().rate.SetScalar(50.0F);
        AddScript<ParticleSelfDestroy>(scene, sparks, "ParticleSelfDestroy").checkInterval = 0.4F;
        ASSERT_TRUE(scene.Write(m_Folder.File("room.scene")));
    }

    // One frame of the game's nominal 0.02 s, whatever the machine's real
    // time did meanwhile: the time manager's step after a pause.
    void Frame()
    {
        ++Clock().frame;
        Clock().now += 0.02;
        m_Time->Get()->MarkResumed();
        ASSERT_TRUE(PlayerLoop());
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    template<class Call>
    static void Script(Call&& call)
    {
        System::Exception* raised = DurnexTest::RaisedBy(call);
        EXPECT_EQ(raised, nullptr) << (raised != nullptr ? Durnex::StringToUtf8(raised->get_Message()) : std::string());
    }

    DurnexManager* m_Scripts = nullptr;
    std::optional<MadeManager<DelayedCallManager>> m_DelayedCalls;
    std::optional<MadeManager<TimeManager>> m_Time;
    std::optional<MadeManager<InputManager>> m_Input;
    TestSupport::TempDirectory m_Folder{"game-effect-scenes"};
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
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
