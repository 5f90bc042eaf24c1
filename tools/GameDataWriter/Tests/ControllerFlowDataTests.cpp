// A player with a game controller and nothing else, against the written
// bundle: the screens of the game's flow that wait for a named input, loaded
// by the player's replacing level load with a controller connected and the
// bundle's own inputs, the controller's buttons pressed as the platform
// reports them. Each must move on for a controller button.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Game/Menus.h"
#include "Game/TestSupport/LoggedScriptExceptions.h"
#include "tools/GameDataWriter/Tests/WrittenSceneBench.h"

namespace ControllerFlowDataTests
{
using WrittenSceneBench::kPadFaceA;
using WrittenSceneBench::kPadPauseButton;

class ControllerFlowSceneTest : public WrittenSceneBench::WrittenSceneTest
{
protected:
    ControllerFlowSceneTest() : WrittenSceneTest("controller-flow-data") {}
};

// The intro, its first story page showing: the pages step on by taps only,
// so a controller leaves through the skip input.
TEST_F(ControllerFlowSceneTest, TheAButtonSkipsTheIntro)
{
    ASSERT_NO_FATAL_FAILURE(LoadBundleScene({"IntroScene", "StoryPages"}, "Intro"));
    ASSERT_NO_FATAL_FAILURE(Frames(10));
    IntroScene* intro = SceneLoadSupport::Loaded<IntroScene>("IntroScene");
    ASSERT_NE(intro, nullptr);
    ASSERT_FALSE(intro->finished);
    ScriptComponentTest::LoggedExceptions().clear();
    ASSERT_NO_FATAL_FAILURE(PressControllerButton(kPadFaceA));
    EXPECT_TRUE(intro->finished) << "the A button did not skip the intro";
    EXPECT_EQ(PlayerPrefs::GetInt(GameNames::kIntroSeenKey, 0), 1);
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}

// The title: its start prompt takes no controller focus, so the confirm
// input is a controller's only way into the menus. One press of A starts,
// on the first title of the run as on one gone back to (where the options
// button holds the focus), and goes no further than the main menu.
TEST_F(ControllerFlowSceneTest, TheAButtonLeavesTheTitle)
{
    ASSERT_NO_FATAL_FAILURE(LoadBundleScene({"MenuDirector"}, "MainMenu"));
    ASSERT_NO_FATAL_FAILURE(RealTimeFrames(10));
    MenuDirector* director = SceneLoadSupport::Loaded<MenuDirector>("MenuDirector");
    ASSERT_NE(director, nullptr);
    ASSERT_EQ(director->get_MenuState(), 0);
    ScriptComponentTest::LoggedExceptions().clear();
    for (const char* title : {"the first title", "the title gone back to"})
    {
        ASSERT_NO_FATAL_FAILURE(PressControllerButton(kPadFaceA));
        std::vector<int32_t> states{director->get_MenuState()};
        for (int i = 0; i < 60; ++i)
        {
            ASSERT_NO_FATAL_FAILURE(RealTimeFrames(1));
            if (states.back() != director->get_MenuState())
            {
                states.push_back(director->get_MenuState());
            }
        }
        EXPECT_EQ(states, std::vector<int32_t>{1}) << "one A press on " << title;
        if (director->get_MenuState() != 1)
        {
            break;
        }
        // Back to the title, the main menu's focus handed out.
        ASSERT_NO_FATAL_FAILURE(PressControllerButton(kPadPauseButton));
        ASSERT_NO_FATAL_FAILURE(RealTimeFrames(60));
        ASSERT_EQ(director->get_MenuState(), 0);
    }
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}
} // namespace ControllerFlowDataTests
