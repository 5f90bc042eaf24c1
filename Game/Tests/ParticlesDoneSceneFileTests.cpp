// A puff of sparks under its owner as the player runs it: the scene written
// to disk by our scene writer, loaded by the player's replacing level load
// and run through the player loop in frames of 0.02 s, whose particle step
// makes the sparks live and die; the owner hears of their end once.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/View/ParticleSwitches.h"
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
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Particles/ParticleSystem.h"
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

class ParticlesDoneSceneFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameTest::UsePrivatePreferencesFolder();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kGameImageName, &GameTest::RegisterGameImageForTests));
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
        GameTest::MessageLog::Reset();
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

    // The owner with a message log; under it a puff of 0.1 s whose sparks
    // live 0.3 s, played on waking, with the notifier.
    void WritePuff()
    {
        SceneFileBuilder scene;
        GameObject& owner = scene.MakeGameObject("Owner", Vector3f(0, 0, 0));
        AddScript<GameTest::MessageLog>(scene, owner, "MessageLog");
        GameObject& sparks = scene.MakeGameObject("Puff", Vector3f(1, 2, 0));
        sparks.GetTransform()->SetParent(owner.GetTransform());
        auto& system = scene.AddComponent<ParticleSystem>(sparks);
        system.GetSettings().looping = false;
        system.GetSettings().lengthInSec = 0.1F;
        system.GetSettings().playOnAwake = true;
        system.GetSettings().randomSeed = 3;
        system.GetInitialModule().startLifetime.SetScalar(0.3F);
        system.GetInitialModule().startSpeed.SetScalar(0.0F);
        system.GetShapeModule().SetEnabled(false);
        system.GetEmissionModule().rate.SetScalar(50.0F);
        Script([&] { AddScript<ParticlesDoneNotifier>(scene, sparks, "ParticlesDoneNotifier").messageName = Durnex::NewString(N::kOnReachedEnd); });
        ASSERT_TRUE(scene.Write(m_Folder.File("puff.scene")));
    }
    static size_t Told()
    {
        GameTest::MessageLog* log = SceneLoadSupport::Loaded<GameTest::MessageLog>("MessageLog");
        return log != nullptr ? log->Entries().size() : 0;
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
    TestSupport::TempDirectory m_Folder{"game-particles-done-scenes"};
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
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
