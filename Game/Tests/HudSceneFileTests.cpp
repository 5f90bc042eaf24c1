// A level with its HUD as the player runs it: the scene written to disk by
// our scene writer (UI camera and root, the level session, the HUD root
// and the timed results screen with their templates), loaded by the
// player's replacing level load and run through the player loop with the
// back key held at the engine's input manager.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Game/Core/LevelSession.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus/HudNames.h"
#include "Game/Menus/HudRoot.h"
#include "Game/Menus/ResultsScreens.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace HudSceneFileTests
{
namespace
{
namespace N = GameNames;

// Time moves only when the test's Frame() advances it, so delays can be counted in frames and do
// not depend on the speed of the machine.
struct FrameClock final : TimeSource
{
    double GetCurTime() const override { return now; }
    int32_t GetFrameCount() const override { return frame; }
    double now = 0.0;
    int32_t frame = 0;
};
// The time source is registered by address, so there is one static clock. SetUp resets it by
// assigning new values, which keeps that address valid.
FrameClock& Clock()
{
    static FrameClock s_Clock;
    return s_Clock;
}

// The axis in SetUp and the presses in the test must use the same key code, or the HUD never sees
// the back key.
constexpr int32_t kBackKey = 27;

// Brings up the script engine, the managers the player loop needs and the level loader by hand. A
// test first writes the scene, then loads it, and from there on acts only through frames, keys and
// the loaded scripts.
class HudSceneFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the PlayerPrefs::DeleteAll() calls, which wipe whichever store is in
        // use.
        TestSupport::UsePrivatePreferencesFolder();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kGameImageName, &RegisterGameScriptImage));
        m_Scripts = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", kGameImageName, "TouchUI.dll"});
        ASSERT_NE(m_Scripts, nullptr);
        // Exceptions raised in scripts are recorded instead of ending the test, so it can check at
        // the end that there were none. The list is shared between tests and is emptied first.
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        ScriptComponentTest::LoggedExceptions().clear();
        m_Log.emplace();
        RegisterDefaultTagsAndLayers();
        // The scene's objects are tagged by these same offsets in WriteLevelScene, +2 for the UI
        // root and +3 for the camera, so the two places must agree.
        RegisterDefaultTag(kFirstUserTag, N::kManagersTag);
        RegisterDefaultTag(kFirstUserTag + 2, N::kUIRootTag);
        RegisterDefaultTag(kFirstUserTag + 3, N::kUICameraTag);
        RegisterDefaultTag(kFirstUserTag + 6, N::kSpawnContainerTag);
        m_DelayedCalls.emplace(kDelayedCallManagerSlot);
        m_Time.emplace(kTimeManagerSlot);
        m_Input.emplace(kInputManagerSlot);
        InputAxis back;
        back.m_Name = std::string(N::kBackInput) + N::kPlayerInputSuffix;
        // At 1000 per second a frame of 0.02 s can move the axis by 20, far beyond its full value
        // of 1. One frame is therefore enough to press it fully and one to let it go.
        back.positiveButton = kBackKey;
        back.gravity = 1000.0F;
        back.sensitivity = 1000.0F;
        // The default axes are dropped so that the back key is the only input the scripts can
        // read.
        m_Input->Get()->GetAxes().clear();
        m_Input->Get()->GetAxes().push_back(back);
        Clock() = FrameClock{};
        SetTimeSource(&Clock());
        m_Levels.Start(*m_Scripts, m_Folder.Path(), false);
        PlayerPrefs::DeleteAll();
    }
    void TearDown() override
    {
        // Loading stops first so that nothing new arrives while the scene goes. Scene objects are
        // destroyed while the managers and the clock still exist, the managers then go in the
        // reverse order of their creation, and the engine stops last.
        m_Levels.StopLoading();
        SetScriptExceptionEntryWriter(nullptr);
        m_Log.reset();
        EngineScriptStartup::DestroyScene();
        ResetGameStatics();
        RemoveTimeSource(&Clock());
        m_Levels.ReleaseManagers(m_Scripts);
        m_Input.reset();
        m_Time.reset();
        m_DelayedCalls.reset();
        PlayerPrefs::DeleteAll();
        EngineScriptStartup::StopEngine(m_Scripts);
    }

    template<class T>
    static T& AddScript(SceneFileBuilder& scene, GameObject& holder, const char* image, const char* className)
    {
        // The returned reference is the script instance inside the scene being built, so fields
        // set on it before Write end up in the file.
        DurnexBehaviour* behaviour = SceneLoadSupport::AddWrittenScriptComponent(scene, holder, image, className);
        EXPECT_NE(behaviour, nullptr) << className;
        return *SceneLoadSupport::InstanceOf<T>(*behaviour);
    }
    // Gives the script-side object for a native one, creating it on first use, because the
    // scripts' prefab fields refer to script objects.
    static Durnex::Ref<OrvelEngine::GameObject> ScriptOf(GameObject& object)
    {
        return Durnex::Ref<OrvelEngine::GameObject>(
            static_cast<OrvelEngine::GameObject*>(static_cast<System::Object*>(GetOrCreateScriptObject(&object))));
    }

    // The level: camera and UI root, the session, the HUD (every slot one
    // template with a sprite) and the timed results screen, whose panels
    // are live kit panels far out of view.
    void WriteLevelScene()
    {
        SceneFileBuilder scene;
        // Everything made through make() is listed here and switched on just before writing.
        // Objects made directly on the scene, such as Element, stay inactive templates.
        std::vector<GameObject*> live;
        auto make = [&](const char* name, Vector3f at = Vector3f(0, 0, 0)) -> GameObject& {
            GameObject& made = scene.MakeGameObject(name, at, false);
            live.push_back(&made);
            return made;
        };
        GameObject& eye = make("UI Camera", Vector3f(0, 0, -10));
        eye.SetTag(kFirstUserTag + 3);
        auto& camera = scene.AddComponent<::Camera>(eye);
        camera.SetOrthographic(true);
        // Size 5 shows y from -5 to 5, so the panels at 500 are out of view. From z = -10 the
        // objects at z = 0 lie 10 units ahead, inside the 0.3 to 1000 range.
        camera.SetOrthographicSize(5.0F);
        camera.SetNear(0.3F);
        camera.SetFar(1000.0F);
        camera.SetEnabled(true);
        make("UI Root").SetTag(kFirstUserTag + 2);
        AddScript<LevelSession>(scene, make("Session"), kGameImageName, "LevelSession");

        GameObject& element = scene.MakeGameObject("Element", Vector3f(0, 0, 0), false);
        scene.AddComponent<SpriteRenderer>(element);
        const Durnex::Ref<OrvelEngine::GameObject> prefab = ScriptOf(element);
        HudRoot& hud = AddScript<HudRoot>(scene, make("Hud"), kGameImageName, "HudRoot");
        // A prefab field added to HudRoot needs an entry here as well, or it is written to the
        // scene as null.
        for (Durnex::Ref<OrvelEngine::GameObject>* slot :
             {&hud.spawnPrefab, &hud.sharedPrefab, &hud.hitPointIconPrefab, &hud.hitPointSlotPrefab, &hud.shieldIconPrefab,
              &hud.chargeIconPrefab, &hud.chargeSlotPrefab, &hud.carriedItemIconPrefab, &hud.itemFoundIconPrefab,
              &hud.itemSlotPrefab, &hud.secretSlotPrefab, &hud.secretFoundIconPrefab, &hud.counterPrefabRight,
              &hud.counterPrefabLeft, &hud.cornerPrefab, &hud.firstAreaTopPrefab, &hud.firstAreaCornerPrefab,
              &hud.centerPrefab, &hud.columnItem1, &hud.columnItem2, &hud.columnItem3, &hud.columnItem4, &hud.columnRoot,
              &hud.columnHeader, &hud.pairUpper, &hud.pairLower, &hud.pairRoot, &hud.overlayPrefabA, &hud.overlayPrefabB,
              &hud.overlayCornerPrefab})
            *slot = prefab;

        auto panel = [&](const char* name) -> GameObject& {
            GameObject& made = make(name, Vector3f(500, 500, 0));
            SceneLoadSupport::AddWrittenScriptComponent(scene, made, "TouchUI.dll", "Panel");
            return made;
        };
        GameObject& results = panel("ResultsPanel");
        GameObject& group = make(N::kResultsGroupChild);
        // The star anchors sit under the group and the group under the panel, so a clone of the
        // panel brings the whole tree along. The names come from the game's constants, so a
        // changed name reaches this scene too.
        group.GetTransform()->SetParent(results.GetTransform());
        for (const char* anchor : {N::kStarAnchor0, N::kStarAnchor1, N::kStarAnchor2})
            make(anchor).GetTransform()->SetParent(group.GetTransform());
        TimeResultsScreen& screen = AddScript<TimeResultsScreen>(scene, make("Results"), kGameImageName, "TimeResultsScreen");
        screen.resultsPanelPrefab = ScriptOf(results);
        screen.backdropPanelPrefab = ScriptOf(panel("BackdropPanel"));
        screen.buttonBarPrefab = ScriptOf(panel("ButtonBar"));
        screen.timeUpPanelPrefab = ScriptOf(panel("TimeUpPanel"));
        screen.centreButtonPrefab = prefab;
        screen.leftButtonPrefab = prefab;
        screen.rightButtonPrefab = prefab;
        screen.starPrefab = prefab;
        screen.firstPlayHintPrefab = prefab;
        // Only the flag is set, and only after all components and references are in place.
        for (GameObject* object : live)
            object->SetActiveFlagInternal(true);
        // A fatal assertion leaves only this function, so the caller wraps the call to stop the
        // test as well.
        ASSERT_TRUE(scene.Write(m_Folder.File("level.scene")));
    }

    // The clock moves before the loop runs, so scripts in this frame already see the new time and
    // frame number.
    void Frame()
    {
        ++Clock().frame;
        Clock().now += 0.02;
        ASSERT_TRUE(PlayerLoop());
    }
    // The second frame lets the release be seen. Without it, two presses in a row would look like
    // one key held down.
    void Press(int32_t key)
    {
        m_Input->Get()->SetKeyState(key, true);
        Frame();
        m_Input->Get()->SetKeyState(key, false);
        Frame();
    }
    std::vector<std::string> ScriptExceptions() const
    {
        std::vector<std::string> messages;
        for (const auto& logged : ScriptComponentTest::LoggedExceptions())
            messages.push_back(logged.message);
        return messages;
    }

    DurnexManager* m_Scripts = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
    // The managers are optional so that TearDown can end them while the engine still runs; plain
    // members would live until the fixture is destroyed, after StopEngine.
    std::optional<MadeManager<DelayedCallManager>> m_DelayedCalls;
    std::optional<MadeManager<TimeManager>> m_Time;
    std::optional<MadeManager<InputManager>> m_Input;
    TestSupport::TempDirectory m_Folder{"game-hud-scenes"};
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
};

TEST_F(HudSceneFileTest, AWrittenLevelBuildsItsHudPausesOnBackAndShowsItsResultsAfterTwoSeconds)
{
    ASSERT_NO_FATAL_FAILURE(WriteLevelScene());
    // The level's name is given apart from the file's name and decides which groups the HUD
    // builds. The first special area still has its three hit points.
    const std::string level = std::string(N::kFirstSpecialArea) + "_1";
    SceneLoadSupport::LoadScene("level.scene", level.c_str());
    // The load and the scripts' start take place inside the player loop, so nothing can be looked
    // up before these frames have run.
    for (int i = 0; i < 2; ++i)
        ASSERT_NO_FATAL_FAILURE(Frame());
    // These are the instances read back from the file, not the ones filled in by WriteLevelScene.
    HudRoot* hud = SceneLoadSupport::Loaded<HudRoot>("HudRoot");
    LevelSession* session = SceneLoadSupport::Loaded<LevelSession>("LevelSession");
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(session, nullptr);
    // An exception while the HUD builds its groups would leave this array null, so the recorded
    // messages are printed with the failure.
    ASSERT_TRUE(hud->hitPointIcons) << ::testing::PrintToString(ScriptExceptions());
    for (int32_t i = 0; i < 3; ++i)
    {
        ASSERT_TRUE((*hud->hitPointIcons)[i]) << i << ::testing::PrintToString(ScriptExceptions());
        EXPECT_TRUE((*hud->hitPointIcons)[i]->get_enabled()) << i;
    }
    EXPECT_EQ(hud->hudState, 0);

    Press(kBackKey);
    EXPECT_EQ(hud->hudState, 1);
    EXPECT_EQ(OrvelEngine::Time::get_timeScale(), 0.0F);
    // This press is read although the time scale is 0: input follows frames, not scaled time.
    Press(kBackKey);
    EXPECT_EQ(hud->hudState, 0);
    EXPECT_EQ(OrvelEngine::Time::get_timeScale(), 1.0F);

    // No new star: the results end with the bar 2.0 s after completion.
    session->CompleteLevel();
    // The state changes within CompleteLevel() itself, before another frame runs.
    EXPECT_EQ(hud->hudState, 2);
    int frames = 0;
    // The limit of 200 frames is 4 s of game time, twice the expected wait, so results that never
    // appear fail the check below instead of hanging the test.
    while (!hud->get_ResultsShown() && frames < 200)
    {
        ASSERT_NO_FATAL_FAILURE(Frame());
        ++frames;
    }
    // 100 frames make 2.0 s. The tolerance allows one frame either way, 1.98 or 2.02, while 102
    // frames give 2.04 and fail.
    EXPECT_NEAR(frames * 0.02, 2.0, 0.03);
    // Comparing whole lists prints the messages themselves when a script has raised.
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace HudSceneFileTests
