// The written first level's pause menu under the arrow keys: the writer's
// bundle, the level loaded by the player's replacing level load and run
// through the player loop with a game controller connected and the bundle's
// inputs, the game paused with the back key (escape), the arrows held on the
// engine's own navigation axes and the submit key pressed. The focus must
// walk the pause menu's column (the touch-only controls button out of its
// reach), show itself on the focused button and submit must press it; while
// the level runs the arrows must move nothing. The controller's own pause
// button must pause and resume the level as the back key does.
#include <gtest/gtest.h>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>
#include "Game/Menus.h"
#include "Game/TestSupport/LoggedScriptExceptions.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "TouchUI/Input/UIManager.h"
#include "tools/GameDataWriter/Tests/WrittenSceneBench.h"

namespace
{
constexpr const char* kPauseLevelName = "FirstArea_1";
constexpr const char* kPauseRefusedStartError = "Controller navigation cannot start: nothing was ever selected.";

// What the level's session and the pause menu's buttons said, in order.
std::vector<std::string>& PauseEvents()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}
void OnPauseEventPaused(bool paused) { PauseEvents().push_back(paused ? "Paused" : "Resumed"); }
void OnPauseEventRestart() { PauseEvents().push_back("RestartRequested"); }
void OnPauseEventMenu() { PauseEvents().push_back("MainMenuRequested"); }
void OnPauseEventControls() { PauseEvents().push_back("ControlsRequested"); }

// The arrows pushed one after another in the paused level, the column's
// button then focused and what its press did.
struct PauseWalk
{
    std::vector<const char*> arrows;
    const char* focused;
    const char* pressed;
};
void PrintTo(const PauseWalk& walk, std::ostream* out)
{
    for (const char* arrow : walk.arrows)
        *out << arrow << " ";
    *out << "-> " << walk.focused;
}

class LevelPauseNavigationDataTest : public WrittenSceneBench::WrittenSceneTest
{
protected:
    LevelPauseNavigationDataTest() : WrittenSceneTest("level-pause-navigation-data") {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadBundleScene({"HudRoot", "KeysHintPanel"}, kPauseLevelName));

        PauseEvents().clear();
        LevelSession::PauseChanged.Add(Durnex::Delegate<void(bool)>::Create<&OnPauseEventPaused>());
        LevelSession::RestartRequested.Add(Durnex::Delegate<void()>::Create<&OnPauseEventRestart>());
        LevelSession::MainMenuRequested.Add(Durnex::Delegate<void()>::Create<&OnPauseEventMenu>());
        PauseControlsButton::add_ControlsRequested(Durnex::Delegate<void()>::Create<&OnPauseEventControls>());
        // The HUD builds its column; the clones' nodes and helpers start.
        ASSERT_NO_FATAL_FAILURE(Frames(3));
        m_Navigator = SceneLoadSupport::LoadedBehaviour("ControllerNavigator");
        ASSERT_NE(m_Navigator, nullptr) << "the level has no controller navigator";
        // This loading has no resource file, so the collection screen's item
        // models are missing (a logged failure of its set-up alone).
        for (const std::string& message : GameTest::LoggedScriptExceptionMessages())
            EXPECT_EQ(message, "ArgumentException: The object you want to instantiate is null.");
        ScriptComponentTest::LoggedExceptions().clear();
    }
    void TearDown() override
    {
        WrittenSceneTest::TearDown();
        PauseEvents().clear();
    }

    // The key of that name held for `frames` frames, then let go for one.
    void HoldKey(const char* keyName, int frames)
    {
        const int32_t key = KeyCodeFromName(keyName);
        ASSERT_NE(key, 0) << keyName;
        m_Input->Get()->SetKeyState(key, true);
        ASSERT_NO_FATAL_FAILURE(Frames(frames));
        m_Input->Get()->SetKeyState(key, false);
        ASSERT_NO_FATAL_FAILURE(Frame());
    }
    // The back key pauses a running level and resumes a paused one.
    void PressBack() { HoldKey("escape", 1); }
    // The controller's pause button as the platform reports a press: down
    // for one poll, then a few frames for the pause to settle.
    void PressControllerPause()
    {
        ASSERT_NO_FATAL_FAILURE(PressControllerButton(WrittenSceneBench::kPadPauseButton));
        ASSERT_NO_FATAL_FAILURE(Frames(5));
    }
    // The horizontal scale of each clone of the pause menu's buttons, by name.
    static std::string PauseButtonScales()
    {
        std::string scales;
        for (const char* script : {"ResumeButton", "RestartButton", "QuitToMenuButton"})
            for (DurnexBehaviour* behaviour : SceneLoadSupport::LoadedBehaviours(script))
            {
                GameObject* button = behaviour->GetGameObjectPtr();
                if (std::string(button->GetName()).find("(Clone)") == std::string::npos)
                    continue;
                char scale[32];
                std::snprintf(scale, sizeof(scale), "%.3f", button->GetTransform()->GetLocalScale().x);
                scales += (scales.empty() ? "" : ", ") + std::string(button->GetName()) + " " + scale;
            }
        return scales;
    }
    size_t ErrorsNaming(const char* text) const
    {
        size_t count = 0;
        for (const std::string& message : m_Log->Messages())
            count += message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    DurnexBehaviour* m_Navigator = nullptr;
};

// While the level runs the navigator is off: the arrows neither start the
// navigation nor move a focus, before the first pause and after a resume.
TEST_F(LevelPauseNavigationDataTest, TheArrowsMoveNothingWhileTheLevelRuns)
{
    EXPECT_FALSE(m_Navigator->GetEnabled()) << "the gate switches the navigator off as the level starts";
    ASSERT_NO_FATAL_FAILURE(HoldKey("down", 5));
    EXPECT_EQ(Focused(), "");
    EXPECT_EQ(ErrorsNaming(kPauseRefusedStartError), 0U);

    // The pause hands the focus to the resume button, which keeps it
    // after the resume: the arrows must not move it on.
    ASSERT_NO_FATAL_FAILURE(PressBack());
    EXPECT_TRUE(m_Navigator->GetEnabled()) << "on while paused";
    EXPECT_EQ(Focused().rfind("PauseResume", 0), 0U) << Focused();
    ASSERT_NO_FATAL_FAILURE(PressBack());
    EXPECT_FALSE(m_Navigator->GetEnabled()) << "off again after the resume";
    ASSERT_NO_FATAL_FAILURE(HoldKey("down", 5));
    EXPECT_EQ(Focused().rfind("PauseResume", 0), 0U) << Focused();
    EXPECT_EQ(PauseEvents(), (std::vector<std::string>{"Paused", "Resumed"}));

    // Paused again, the same arrow moves on from the resume button.
    ASSERT_NO_FATAL_FAILURE(PressBack());
    ASSERT_NO_FATAL_FAILURE(HoldKey("down", 5));
    EXPECT_EQ(Focused().rfind("PauseRestart", 0), 0U) << Focused();
    EXPECT_EQ(ErrorsNaming(kPauseRefusedStartError), 0U);
    EXPECT_EQ(ErrorsNaming("controller navigator"), 0U);
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}

// The controller was connected before the HUD built its column: the
// touch-only controls button must still take no taps.
TEST_F(LevelPauseNavigationDataTest, TheTouchOnlyControlsButtonTakesNoTapsWithAControllerConnected)
{
    size_t clones = 0;
    for (DurnexBehaviour* behaviour : SceneLoadSupport::LoadedBehaviours("PauseControlsButton"))
    {
        GameObject* button = behaviour->GetGameObjectPtr();
        if (std::string(button->GetName()).find("(Clone)") == std::string::npos)
            continue;
        ++clones;
        const BoxCollider* box = nullptr;
        for (int i = 0; i < button->GetComponentCount() && box == nullptr; ++i)
            box = dynamic_cast<const BoxCollider*>(button->GetComponentAtIndex(i));
        ASSERT_NE(box, nullptr) << button->GetName();
        EXPECT_FALSE(box->GetEnabled()) << button->GetName();
    }
    EXPECT_EQ(clones, 1U);
}

// The focus shows on the pause menu: the focused button grows as the
// menu's buttons do on hover, while the level's time stands still, and
// shrinks back when the focus moves on.
TEST_F(LevelPauseNavigationDataTest, TheFocusedPauseButtonGrowsAndShrinksBackWhenTheFocusLeaves)
{
    EXPECT_EQ(PauseButtonScales(), "PauseResume(Clone) 1.000, PauseRestart(Clone) 1.000, PauseMenu(Clone) 1.000");
    ASSERT_NO_FATAL_FAILURE(PressBack());
    ASSERT_NO_FATAL_FAILURE(RealTimeFrames(10));
    EXPECT_EQ(PauseButtonScales(), "PauseResume(Clone) 1.150, PauseRestart(Clone) 1.000, PauseMenu(Clone) 1.000");
    ASSERT_NO_FATAL_FAILURE(HoldKey("down", 3));
    ASSERT_NO_FATAL_FAILURE(RealTimeFrames(10));
    EXPECT_EQ(PauseButtonScales(), "PauseResume(Clone) 1.000, PauseRestart(Clone) 1.150, PauseMenu(Clone) 1.000");
    EXPECT_EQ(PauseEvents(), std::vector<std::string>{"Paused"});
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}

// A controller alone pauses the level with its pause button and resumes it
// with the same button, wherever the focus rests; the press is no submit
// of the focused button.
TEST_F(LevelPauseNavigationDataTest, TheControllersPauseButtonPausesAndResumesTheLevel)
{
    ASSERT_NO_FATAL_FAILURE(PressControllerPause());
    EXPECT_EQ(PauseEvents(), std::vector<std::string>{"Paused"}) << "paused, and not resumed again by the same press";
    EXPECT_TRUE(m_Navigator->GetEnabled());
    EXPECT_EQ(Focused().rfind("PauseResume", 0), 0U) << Focused();

    ASSERT_NO_FATAL_FAILURE(HoldKey("down", 3));
    EXPECT_EQ(Focused().rfind("PauseRestart", 0), 0U) << Focused();
    ASSERT_NO_FATAL_FAILURE(PressControllerPause());
    EXPECT_EQ(PauseEvents(), (std::vector<std::string>{"Paused", "Resumed"})) << "resumed, the focused restart not pressed";
    EXPECT_FALSE(m_Navigator->GetEnabled());
    EXPECT_FALSE(UIManager::blockInput) << "touches reach the kit again";
    EXPECT_EQ(Focused().rfind("PauseRestart", 0), 0U) << "the focus stays where it was: " << Focused();

    ASSERT_NO_FATAL_FAILURE(PressControllerPause());
    EXPECT_EQ(PauseEvents(), (std::vector<std::string>{"Paused", "Resumed", "Paused"}));
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}

class LevelPauseWalkTest : public LevelPauseNavigationDataTest, public ::testing::WithParamInterface<PauseWalk>
{
};

// Paused, the focus starts on the resume button; each arrow moves it along
// the column and submit presses the button it rests on.
TEST_P(LevelPauseWalkTest, TheArrowsWalkThePauseMenuAndSubmitPressesTheFocusedButton)
{
    ASSERT_NO_FATAL_FAILURE(PressBack());
    ASSERT_TRUE(m_Navigator->GetEnabled()) << "the gate lets the navigator run while paused";
    for (const char* arrow : GetParam().arrows)
        ASSERT_NO_FATAL_FAILURE(HoldKey(arrow, 3));
    EXPECT_EQ(Focused().rfind(GetParam().focused, 0), 0U) << Focused();
    EXPECT_EQ(PauseEvents(), std::vector<std::string>{"Paused"}) << "the arrows only move the focus";

    ASSERT_NO_FATAL_FAILURE(HoldKey("enter", 1));
    for (int i = 0; i < 5; ++i)
        ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(PauseEvents(), (std::vector<std::string>{"Paused", GetParam().pressed}));
    EXPECT_EQ(ErrorsNaming(kPauseRefusedStartError), 0U);
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Column, LevelPauseWalkTest,
                         ::testing::Values(PauseWalk{{"down", "up"}, "PauseResume", "Resumed"},
                                           PauseWalk{{"down"}, "PauseRestart", "RestartRequested"},
                                           PauseWalk{{"down", "down"}, "PauseMenu", "MainMenuRequested"},
                                           PauseWalk{{"down", "down", "down"}, "PauseMenu", "MainMenuRequested"},
                                           PauseWalk{{"down", "down", "up"}, "PauseRestart", "RestartRequested"}));
} // namespace
