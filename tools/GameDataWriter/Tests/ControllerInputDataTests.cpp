// A game controller alone against the written bundle: its scenes loaded by
// the player's replacing level load and run through the player loop with a
// controller connected and the bundle's own inputs, the controller's buttons
// pressed as the platform reports them (down for one poll on the joystick's
// key and on the any-joystick key). In the first level its face buttons must
// jump, strike and shoot; in the menu its pause button must go back a screen
// and nothing else, its A button press the focused control.
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>
#include "Game/Menus.h"
#include "Game/Player.h"
#include "Game/TestSupport/LoggedScriptExceptions.h"
#include "TouchUI/Input/UIManager.h"
#include "tools/GameDataWriter/Tests/WrittenSceneBench.h"

namespace ControllerInputDataTests
{
using WrittenSceneBench::kPadFaceA;
using WrittenSceneBench::kPadFaceB;
using WrittenSceneBench::kPadFaceX;
using WrittenSceneBench::kPadPauseButton;
using WrittenSceneBench::kPadRightButton;

class ControllerSceneTest : public WrittenSceneBench::WrittenSceneTest
{
protected:
    ControllerSceneTest() : WrittenSceneTest("controller-input-data") {}
};

// The first level, the hero standing on its ground.
class ControllerLevelTest : public ControllerSceneTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadBundleScene({"HudRoot", "KeysHintPanel"}, "FirstArea_1"));
        ASSERT_NO_FATAL_FAILURE(Frames(60));
        DurnexBehaviour* hero = SceneLoadSupport::LoadedBehaviour("PlayerController");
        ASSERT_NE(hero, nullptr) << "the level spawned no hero";
        m_HeroObject = hero->GetGameObjectPtr();
        m_Hero = SceneLoadSupport::InstanceOf<PlayerController>(*hero);
        ASSERT_TRUE(m_Hero->mover);
        ASSERT_TRUE(m_Hero->mover->get_State() && m_Hero->mover->get_State()->get_IsOnGround())
            << "the hero has not landed";
        ScriptComponentTest::LoggedExceptions().clear();
    }

    PlayerController* m_Hero = nullptr;
    GameObject* m_HeroObject = nullptr;
};

// What one press of a controller button does to the hero.
struct HeroPress
{
    const char* what;
    int32_t button;
};
void PrintTo(const HeroPress& press, std::ostream* out) { *out << press.what; }

class ControllerHeroPressTest : public ControllerLevelTest, public ::testing::WithParamInterface<HeroPress>
{
protected:
    // The animation the hero's own animator plays ("" for none).
    std::string HeroAnimation() const
    {
        for (DurnexBehaviour* behaviour : SceneLoadSupport::LoadedBehaviours("SpriteAnimator"))
        {
            if (behaviour->GetGameObjectPtr() != m_HeroObject)
                continue;
            SpriteAnimator* animator = SceneLoadSupport::InstanceOf<SpriteAnimator>(*behaviour);
            if (animator->get_Current() && animator->get_Current()->name)
                return Durnex::StringToUtf8(animator->get_Current()->name.Get());
        }
        return {};
    }
    // Whether the hero did what the press asks, in the frame of the press.
    bool Did(const std::string& what) const
    {
        if (what == "jump")
            return m_Hero->mover->get_Velocity().y > 0.0F;
        return HeroAnimation() == what;
    }
};

TEST_P(ControllerHeroPressTest, TheControllersFaceButtonActsThroughTheGamesInputs)
{
    // A shot spends a charge: the hero has one.
    LevelSession::get_instance()->charges = 1;
    const std::string what = GetParam().what;
    EXPECT_FALSE(Did(what)) << "before the press";
    ASSERT_NO_FATAL_FAILURE(PressControllerButton(GetParam().button));
    EXPECT_TRUE(Did(what)) << "button " << GetParam().button << ", the hero plays \"" << HeroAnimation() << "\"";
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(FaceButtons, ControllerHeroPressTest,
                         ::testing::Values(HeroPress{"jump", kPadFaceA}, HeroPress{"Strike", kPadFaceX},
                                           HeroPress{"Shoot", kPadFaceB}));

// The d-pad walks the hero as the stick does.
TEST_F(ControllerLevelTest, TheDirectionPadWalksTheHero)
{
    const float start = m_HeroObject->GetTransform()->GetPosition().x;
    ASSERT_NO_FATAL_FAILURE(SetControllerButton(kPadRightButton, true));
    ASSERT_NO_FATAL_FAILURE(Frames(20));
    EXPECT_GT(m_HeroObject->GetTransform()->GetPosition().x, start + 0.1F);
    ASSERT_NO_FATAL_FAILURE(SetControllerButton(kPadRightButton, false));
}

// The menu scene, on its main menu (state 1) with the focus on a button.
class ControllerMenuTest : public ControllerSceneTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadBundleScene({"MenuDirector"}, "MainMenu"));
        ASSERT_NO_FATAL_FAILURE(RealTimeFrames(10));
        m_Director = SceneLoadSupport::Loaded<MenuDirector>("MenuDirector");
        ASSERT_NE(m_Director, nullptr);
        ASSERT_EQ(m_Director->get_MenuState(), 0);
        ASSERT_NO_FATAL_FAILURE(PressKey("return"));
        ASSERT_NO_FATAL_FAILURE(RealTimeFrames(60));
        ASSERT_EQ(m_Director->get_MenuState(), 1);
        ASSERT_FALSE(Focused().empty()) << "the main menu hands the controller a focus";
        ScriptComponentTest::LoggedExceptions().clear();
    }

    // The objects of the kit buttons that show their pressed look.
    static std::string Pressed() { return ButtonsShowing(kButtonActive); }
    // The menu states the director went through while the frames ran, and
    // every button that showed its pressed look meanwhile.
    std::vector<int32_t> StatesOver(int frames, std::string& pressed)
    {
        std::vector<int32_t> states;
        pressed = Pressed();
        for (int i = 0; i < frames; ++i)
        {
            SleepSeconds(0.015);
            Frame();
            if (states.empty() || states.back() != m_Director->get_MenuState())
                states.push_back(m_Director->get_MenuState());
            const std::string now = Pressed();
            if (!now.empty() && pressed.find(now) == std::string::npos)
                pressed += (pressed.empty() ? "" : ", ") + now;
        }
        return states;
    }

    MenuDirector* m_Director = nullptr;
};

// One press of the pause button goes back from the main menu to the title,
// and presses no focused control on the way.
TEST_F(ControllerMenuTest, ThePauseButtonGoesBackAScreenAndPressesNothing)
{
    const std::string focused = Focused();
    ASSERT_NO_FATAL_FAILURE(PressControllerButton(kPadPauseButton));
    // A press of the focused control holds the kit's touches off until its tap.
    EXPECT_FALSE(UIManager::blockInput) << "the pause button started a press of " << focused;
    std::string pressed;
    EXPECT_EQ(StatesOver(60, pressed), std::vector<int32_t>{0}) << "focused before: " << focused;
    EXPECT_EQ(pressed, "") << "the pause button pressed the focused control too";
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}

// The A button presses the focused control: the menu leaves its state for
// the one that control opens, and does not go back.
TEST_F(ControllerMenuTest, TheAButtonPressesTheFocusedControl)
{
    const std::string focused = Focused();
    ASSERT_NO_FATAL_FAILURE(PressControllerButton(kPadFaceA));
    EXPECT_TRUE(UIManager::blockInput) << "the A button started no press of " << focused;
    std::string pressed;
    const std::vector<int32_t> states = StatesOver(60, pressed);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(pressed, focused);
    EXPECT_NE(states.back(), 1) << "the focused " << focused << " was not pressed";
    EXPECT_NE(states.back(), 0) << "went back instead of pressing " << focused;
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}
// On the area selection the d-pad walks the focus along the row of areas,
// as the stick and the arrows do.
TEST_F(ControllerMenuTest, TheDirectionPadWalksTheAreaRow)
{
    ASSERT_NO_FATAL_FAILURE(PressKey("enter"));
    ASSERT_NO_FATAL_FAILURE(RealTimeFrames(60));
    ASSERT_EQ(m_Director->get_MenuState(), 2);
    ASSERT_EQ(Focused().rfind("FirstAreaButton", 0), 0U) << Focused();
    ASSERT_NO_FATAL_FAILURE(SetControllerButton(kPadRightButton, true));
    ASSERT_NO_FATAL_FAILURE(Frames(3));
    ASSERT_NO_FATAL_FAILURE(SetControllerButton(kPadRightButton, false));
    ASSERT_NO_FATAL_FAILURE(Frames(3));
    EXPECT_EQ(Focused().rfind("SecondAreaButton", 0), 0U) << Focused();
    EXPECT_EQ(m_Director->get_MenuState(), 2);
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}
} // namespace ControllerInputDataTests
