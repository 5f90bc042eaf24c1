#pragma once
// Game scenes as the player runs them, frame by frame at the game's nominal
// 0.02 s: the game's image on the player's start-up, scenes written to disk
// by our scene writer and loaded by the player's replacing level load, and
// a clock of our own behind the time manager so that a slow machine sees
// the same frames as a fast one.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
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
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace GameTest
{
// The time the time manager reads: moved on by hand, a frame at a time.
struct NominalFrameClock final : TimeSource
{
    double GetCurTime() const override { return now; }
    int32_t GetFrameCount() const override { return frame; }
    double now = 0.0;
    int32_t frame = 0;
};
inline NominalFrameClock& NominalClock()
{
    static NominalFrameClock s_Clock;
    return s_Clock;
}

// A non-looping burst of sparks that do not move, born at 50 a second for
// `length` seconds and living `sparkLifetime` seconds each, played on waking.
inline ParticleSystem& AddSparkBurst(SceneFileBuilder& scene, GameObject& holder, float length, float sparkLifetime,
                                     uint32_t randomSeed)
{
    auto& system = scene.AddComponent<ParticleSystem>(holder);
    system.GetSettings().looping = false;
    system.GetSettings().lengthInSec = length;
    system.GetSettings().playOnAwake = true;
    system.GetSettings().randomSeed = randomSeed;
    system.GetInitialModule().startLifetime.SetScalar(sparkLifetime);
    system.GetInitialModule().startSpeed.SetScalar(0.0F);
    system.GetShapeModule().SetEnabled(false);
    system.GetEmissionModule().rate.SetScalar(50.0F);
    return system;
}

class NominalFrameSceneFileTest : public ::testing::Test
{
protected:
    using ImageRegistration = void (*)(Durnex::Image*);

    // `folderName` names the temporary folder of the test's scenes;
    // `registerImage` fills the game's image.
    NominalFrameSceneFileTest(const char* folderName, ImageRegistration registerImage)
        : m_RegisterImage(registerImage), m_Folder{folderName}
    {
    }

    void SetUp() override
    {
        TestSupport::UsePrivatePreferencesFolder();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kGameImageName, m_RegisterImage));
        m_Scripts = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", kGameImageName});
        ASSERT_NE(m_Scripts, nullptr);
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        ScriptComponentTest::LoggedExceptions().clear();
        RegisterDefaultTagsAndLayers();
        RegisterDefaultTag(kFirstUserTag, GameNames::kManagersTag);
        RegisterDefaultTag(kFirstUserTag + 1, GameNames::kSoundHolderTag);
        m_DelayedCalls.emplace(kDelayedCallManagerSlot);
        m_Time.emplace(kTimeManagerSlot);
        m_Input.emplace(kInputManagerSlot);
        NominalClock() = NominalFrameClock{};
        SetTimeSource(&NominalClock());
        m_Levels.Start(*m_Scripts, m_Folder.Path(), false);
    }
    void TearDown() override
    {
        m_Levels.StopLoading();
        SetScriptExceptionEntryWriter(nullptr);
        EngineScriptStartup::DestroyScene();
        GameTest::MessageLog::Reset();
        ResetGameStatics();
        RemoveTimeSource(&NominalClock());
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

    // One frame of the game's nominal 0.02 s, whatever the machine's real
    // time did meanwhile: the time manager's step after a pause.
    void Frame()
    {
        ++NominalClock().frame;
        NominalClock().now += 0.02;
        m_Time->Get()->MarkResumed();
        ASSERT_TRUE(PlayerLoop());
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Runs script code, failing the test with the message of what it raised.
    template<class Call>
    static void Script(Call&& call)
    {
        System::Exception* raised = DurnexTest::RaisedBy(call);
        EXPECT_EQ(raised, nullptr) << (raised != nullptr ? Durnex::StringToUtf8(raised->get_Message()) : std::string());
    }

    ImageRegistration m_RegisterImage;
    DurnexManager* m_Scripts = nullptr;
    std::optional<MadeManager<DelayedCallManager>> m_DelayedCalls;
    std::optional<MadeManager<TimeManager>> m_Time;
    std::optional<MadeManager<InputManager>> m_Input;
    TestSupport::TempDirectory m_Folder;
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
};
} // namespace GameTest
