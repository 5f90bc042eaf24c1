// The game-controller framework over SDL's game controllers, driven by
// virtual pads: profiles, the framework's axis directions, names, the pause
// handler once per press, and controllers coming and going.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Platform/DeviceInput/GameControllerFramework.h"
#include "Platform/DeviceInput/TestSupport/VirtualGamePad.h"

namespace
{
// Counts are taken relative to a baseline, so a controller already plugged into the machine does
// not upset the test. New pads are expected at the end of the list in the order they were
// attached.
TEST(GameControllerFramework, ReadsBothProfilesWithYUpAndPicksUpControllersAsTheyCome)
{
    GameControllerFramework* framework = GameControllerFramework::Load();
    ASSERT_NE(framework, nullptr);
    framework->Update();
    const size_t before = framework->Controllers().size();
    {
        // The inner block ends the pads' lives before the last update, which then has to notice
        // that they left.
        VirtualGamePad extended(true, "Pad");
        VirtualGamePad basic(false, "Little Pad");
        ASSERT_TRUE(extended.Attached());
        ASSERT_TRUE(basic.Attached());
        framework->Update(); // a new pad's first update sets its resting values
        extended.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, -1.0F); // pushed up
        extended.SetAxis(SDL_CONTROLLER_AXIS_RIGHTX, 0.5F);
        extended.SetAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0F);
        extended.SetButton(SDL_CONTROLLER_BUTTON_A, true);
        basic.SetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
        framework->Update();
        ASSERT_EQ(framework->Controllers().size(), before + 2);
        // The extended pad was attached first, so it sits at the old count and the basic pad right
        // after it.
        const GameController& first = *framework->Controllers()[before];
        const GameController& second = *framework->Controllers()[before + 1];
        EXPECT_TRUE(first.HasExtendedProfile());
        EXPECT_FALSE(second.HasExtendedProfile());
        EXPECT_EQ(first.VendorName(), "Pad");
        EXPECT_FALSE(first.IsAttachedToDevice()) << "a pad that does not say it is wired counts as wireless";
        // SDL reports a stick pushed up as negative, so -1 set on the pad has to come back as +1.
        EXPECT_NEAR(first.LeftThumbstickY(), 1.0F, 1e-4F) << "up is positive";
        // The pad stores 0.5 as 16383 of 32767, about 0.49998, hence a tolerance instead of
        // equality.
        EXPECT_NEAR(first.RightThumbstickX(), 0.5F, 1e-3F);
        EXPECT_TRUE(first.LeftTriggerPressed());
        EXPECT_FALSE(first.RightTriggerPressed());
        EXPECT_TRUE(first.ButtonA());
        EXPECT_FALSE(first.ButtonB());
        EXPECT_TRUE(second.DirectionPadRight());
        // The direction pad is made of buttons, so its axes take whole values and can be compared
        // exactly.
        EXPECT_EQ(second.DirectionPadX(), 1.0F);
        EXPECT_EQ(second.DirectionPadY(), 0.0F);
    }
    framework->Update();
    EXPECT_EQ(framework->Controllers().size(), before) << "detached pads leave the list";
}

// Each press is followed by an update, since the handler is expected to run from the update that
// first sees the button down.
TEST(GameControllerFramework, ThePauseHandlerRunsOncePerPressOfTheStartButton)
{
    GameControllerFramework* framework = GameControllerFramework::Load();
    ASSERT_NE(framework, nullptr);
    VirtualGamePad pad(true, "Pad");
    framework->Update();
    ASSERT_FALSE(framework->Controllers().empty());
    // The pad made last is the last in the list, whatever else is connected.
    GameController& controller = *framework->Controllers().back();
    static int s_Presses = 0;
    // The static outlives the test body, so a repeated run in the same process has to start again
    // from zero.
    s_Presses = 0;
    controller.SetPauseHandler([](GameController&) { ++s_Presses; });
    EXPECT_TRUE(controller.HasPauseHandler());

    pad.SetButton(SDL_CONTROLLER_BUTTON_START, true);
    framework->Update();
    EXPECT_EQ(s_Presses, 1);
    framework->Update();
    EXPECT_EQ(s_Presses, 1) << "held, not pressed again";
    pad.SetButton(SDL_CONTROLLER_BUTTON_START, false);
    // This update must see the button up. Without it, the release and the second press would fall
    // between two updates and look like one long hold.
    framework->Update();
    pad.SetButton(SDL_CONTROLLER_BUTTON_START, true);
    framework->Update();
    EXPECT_EQ(s_Presses, 2);
}
} // namespace

// Attaching and detaching are requests whose effect on the list shows at the following update, so
// an update comes before each count. The framework owns at most the one controller it attached
// here, and must tell it apart from pads that came through SDL by other means.
TEST(GameControllerFramework, ASoftwareControllerComesAtTheNextUpdateAndGoesWhenDetached)
{
    GameControllerFramework* framework = GameControllerFramework::Load();
    ASSERT_NE(framework, nullptr);
    framework->Update();
    const size_t before = framework->Controllers().size();
    EXPECT_FALSE(framework->DetachVirtualController()) << "none attached yet";
    // A pad of its own beside it: not one the framework plugged in.
    VirtualGamePad pad(true, "Pad");
    ASSERT_TRUE(framework->AttachVirtualController("Recorded Controller"));
    framework->Update();
    // Two more than before: the test's own pad and the software controller.
    ASSERT_EQ(framework->Controllers().size(), before + 2);
    // Attached after the pad, so it is last in the list. The reference is not used after the
    // update that removes the controller.
    const GameController& controller = *framework->Controllers().back();
    EXPECT_EQ(controller.VendorName(), "Recorded Controller");
    EXPECT_FALSE(controller.HasExtendedProfile()) << "the basic profile";
    EXPECT_TRUE(framework->IsVirtual(controller));
    for (const GameController* other : framework->Controllers())
        if (other != &controller)
        {
            EXPECT_FALSE(framework->IsVirtual(*other)) << "a pad plugged in otherwise";
        }
    // Succeeds once; the same call after the update returns false, as it did before anything was
    // attached.
    EXPECT_TRUE(framework->DetachVirtualController());
    framework->Update();
    EXPECT_EQ(framework->Controllers().size(), before + 1);
    EXPECT_FALSE(framework->DetachVirtualController()) << "the one attached is gone";
}

// A pause handler may hand the pause button to another handler, or drop it,
// while it runs (a one-shot prompt): the running one finishes with what it
// holds, and the next press goes to its replacement.
TEST(GameControllerFramework, APauseHandlerThatReplacesItselfFinishesAndTheNextPressGoesToItsReplacement)
{
    GameControllerFramework* framework = GameControllerFramework::Load();
    ASSERT_NE(framework, nullptr);
    // The first pass swaps in a second handler, the other clears it with null. Each pass makes a
    // new pad, so no handler or held button carries over.
    for (const bool dropped : {false, true})
    {
        SCOPED_TRACE(dropped ? "dropped" : "replaced");
        VirtualGamePad pad(true, "Pad");
        framework->Update();
        ASSERT_FALSE(framework->Controllers().empty());
        GameController& controller = *framework->Controllers().back();
        // Shared by the test and both handlers, so the record survives whichever handler is
        // destroyed.
        auto seen = std::make_shared<std::vector<std::string>>();
        auto label = std::make_shared<std::string>("first");
        controller.SetPauseHandler([seen, label, dropped](GameController& self) {
            if (dropped)
                self.SetPauseHandler(nullptr);
            else
                self.SetPauseHandler([seen](GameController&) { seen->push_back("second"); });
            // Its own captures are still there after the swap.
            seen->push_back(*label);
        });
        // Leaves the handler's capture as the only owner of the label. If replacing the handler
        // destroyed the running one, the string would be gone before the handler reads it.
        label.reset();
        // The first press runs the original handler, the second whatever it left behind. The
        // update after each release lets the next press count as new.
        for (int press = 0; press < 2; ++press)
        {
            pad.SetButton(SDL_CONTROLLER_BUTTON_START, true);
            framework->Update();
            pad.SetButton(SDL_CONTROLLER_BUTTON_START, false);
            framework->Update();
        }
        // When dropped, the second press finds no handler, so only "first" is recorded.
        const std::vector<std::string> expected = dropped ? std::vector<std::string>{"first"}
                                                          : std::vector<std::string>{"first", "second"};
        EXPECT_EQ(*seen, expected);
        EXPECT_EQ(controller.HasPauseHandler(), !dropped);
    }
}
