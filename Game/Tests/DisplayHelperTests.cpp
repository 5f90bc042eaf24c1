// The display helpers beside kit buttons and texts, and the three that tie
// the controller navigation to pausing and to the controllers, on the
// menus' bench with the real level session, director and navigator.
#include <cmath>
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelSession.h"
#include "Game/Menus/ControllerNavigator.h"
#include "Game/Menus/DisplayHelpers.h"
#include "Game/Menus/HudNames.h"
#include "Game/Menus/NavNode.h"
#include "Game/Tests/MenuBench.h"
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/Animation/BitmapFont.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Text/BitmapText.h"

namespace GameTest::DisplayHelperTests
{
namespace
{
namespace N = GameNames;

// Glyph a 80 texels wide, b 81: at 16 texels a unit 5 and 5.0625.
void UseWideFont(const Ref<BitmapText>& text)
{
    // Each glyph's advance equals its width, so a one-letter text measures the same whichever of
    // the two is counted.
    const std::string chars = "char id=97 x=0 y=0 width=80 height=16 xoffset=0 yoffset=0 xadvance=80 page=0 chnl=15\n"
                              "char id=98 x=0 y=0 width=81 height=16 xoffset=0 yoffset=0 xadvance=81 page=0 chnl=15\n";
    text->SetFont(std::make_shared<BitmapFont>("info face=\"Test\" size=16\ncommon lineHeight=16 base=12 scaleW=256 "
                                               "scaleH=256 pages=1\npage id=0 file=\"test.png\"\nchars count=2\n" + chars,
                                               "WideFont"),
                  nullptr);
    // As the font's texture would set it: glyph height 1, so 16 texels a unit.
    text->SetTextureSize(256, 256);
}

class DisplayHelperTest : public MenuBench
{
};

TEST_F(DisplayHelperTest, ButtonsGetTheirPixelSizeAndHalfAPixelOffsetOnOddSides)
{
    struct Case
    {
        float w, h;
        E::Vector3 offset;
    };
    // A side of 33 texels has its middle at 16.5, between two texels, so the button moves by half
    // a texel: 0.5 * 0.0625 = 0.03125. The width moves it left and the height moves it up. The 32
    // x 20 case has two even sides and must stay at zero.
    for (Case c : {Case{33, 20, {-0.03125F, 0.0F, 0.0F}}, Case{32, 21, {0.0F, 0.03125F, 0.0F}}, Case{32, 20, {0, 0, 0}}})
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        Ref<Button> button;
        // The UV rectangle and texel scale are set before the snap component is added, because the
        // size is worked out from them: a UV width of 1 times 33 texels is 33 texels, or 2.0625
        // units.
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Snapped"));
            button = holder->AddComponent<Button>();
            button->frameUVRect = E::Rect{0.0F, 0.0F, 1.0F, 1.0F};
            button->texelsPerUV = E::Vector2{c.w, c.h};
            holder->AddComponent<ButtonPixelSnap>();
        });
        Frame();
        EXPECT_FLOAT_EQ(button->width, c.w * 0.0625F);
        EXPECT_FLOAT_EQ(button->height, c.h * 0.0625F);
        EXPECT_FLOAT_EQ(button->offset.x, c.offset.x);
        EXPECT_FLOAT_EQ(button->offset.y, c.offset.y);
        EXPECT_FLOAT_EQ(button->offset.z, 0.0F);
    }
}

TEST_F(DisplayHelperTest, ATextOfOddHalfWidthMovesHalfAPixelRight)
{
    struct Case
    {
        const char* text;
        float width, moved;
    };
    // Half of a is 2.5 units, which is 40 whole texels, so it stays. Half of b is 2.53125 units,
    // which is 40.5 texels, so it moves right by half a texel, 0.5 / 16 = 0.03125, from x 1 to
    // 1.03125.
    for (Case c : {Case{"a", 5.0F, 0.0F}, Case{"b", 5.0625F, 0.03125F}})
    {
        SCOPED_TRACE(c.text);
        Ref<BitmapText> text;
        Ref<E::GameObject> holder;
        Script([&] {
            holder = Durnex::New<E::GameObject>(S("Text"));
            // A start away from the origin shows that the shift is added to the position the text
            // already has, and that y is left as it was.
            holder->get_transform()->set_localPosition(E::Vector3{1.0F, 2.0F, 0.0F});
            text = holder->AddComponent<BitmapText>();
            UseWideFont(text);
            text->SetText(c.text);
            holder->AddComponent<TextPixelOffset>();
        });
        // Checked first and fatally: with a wrong measured width, the position below would say
        // nothing about the helper.
        ASSERT_FLOAT_EQ(ScriptValue([&] { return text->GetWidth(text->get_Text()); }), c.width);
        Frame();
        const E::Vector3 at = ScriptValue([&] { return holder->get_transform()->get_localPosition(); });
        EXPECT_FLOAT_EQ(at.x, 1.0F + c.moved);
        EXPECT_FLOAT_EQ(at.y, 2.0F);
    }
}

TEST_F(DisplayHelperTest, APromptPulsesWithTheEngineTimeUntilStoppedThenIsOpaqueWhite)
{
    SetScene(N::kMainMenuScene);
    Ref<PulsingText> pulse;
    Ref<BitmapText> text;
    // The alpha follows (sin(3t) + 1) / 2, which gives the 0.5 expected below at t = 0, so the
    // clock must not have moved yet.
    ASSERT_EQ(ScriptValue([] { return E::Time::get_time(); }), 0.0F);
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Prompt"));
        text = holder->AddComponent<BitmapText>();
        pulse = holder->AddComponent<PulsingText>();
        // The title's event starts the pulse at engine time 0: half way.
        pulse->text = text;
        MenuDirector::EnteredState0.Raise();
    });
    EXPECT_FLOAT_EQ(ScriptValue([&] { return text->get_Color().a; }), 0.5F);
    for (int f = 0; f < 20; ++f)
    {
        Frame();
        const float t = ScriptValue([] { return E::Time::get_time(); });
        // The alpha is compared with the clock read after the same frame. At t = 0.1, for example,
        // sin(0.3) is 0.2955 and the alpha 0.648.
        EXPECT_NEAR(ScriptValue([&] { return text->get_Color().a; }), (std::sin(3.0F * t) + 1.0F) * 0.5F, 1e-5F) << t;
    }
    EXPECT_TRUE(ScriptValue([&] { return pulse->pulsing; }));
    // No frame runs between this event and the reads below, so the handler itself has to turn the
    // text white.
    Script([] { MenuDirector::EnteredState8.Raise(); });
    // The helper holds a colour of its own beside the text's. Stopping writes opaque white to the
    // text only, so the two differ from here until the pulse starts again.
    const float kept = ScriptValue([&] { return pulse->color.a; });
    const E::Color shown = ScriptValue([&] { return text->get_Color(); });
    EXPECT_EQ(shown.r, 1.0F);
    EXPECT_EQ(shown.a, 1.0F);
    EXPECT_LT(kept, 1.0F) << "the field keeps its last alpha";
    // Further frames show that a stopped pulse no longer writes its alpha over the white.
    Run(0.2F);
    EXPECT_EQ(ScriptValue([&] { return text->get_Color(); }).a, 1.0F);
    Script([] { MenuDirector::EnteredState0.Raise(); });
    Frame();
    EXPECT_LT(ScriptValue([&] { return text->get_Color(); }).a, 1.0F) << "the title pulses again";
}

TEST_F(DisplayHelperTest, InALevelTheNavigatorRunsOnlyWhilePausedAndThePauseFocusTakesIt)
{
    Ref<LevelSession> session = StartLevel("SecondArea_1");
    Ref<ControllerNavigator> navigator;
    Ref<E::GameObject> focus;
    Script([&] {
        navigator = Durnex::New<E::GameObject>(S("Navigator"))->AddComponent<ControllerNavigator>();
        Durnex::New<E::GameObject>(S("Gate"))->AddComponent<NavigatorPauseGate>();
        focus = Durnex::New<E::GameObject>(S("ResumeButton"));
        focus->AddComponent<PauseFocus>();
    });
    // The new components get one frame to start. The level is running and not paused, so the gate
    // must turn the navigator off without any pause event.
    Frame();
    auto enabled = [&] { return ScriptValue([&] { return navigator->get_enabled(); }); };
    EXPECT_FALSE(enabled());
    // The checks follow without a frame between, so the gate and the focus must both have acted by
    // the time Pause returns.
    Script([&] { session->Pause(); });
    EXPECT_TRUE(enabled());
    EXPECT_EQ(ScriptValue([&] { return navigator->defaultObject; }).Get(), focus.Get()) << "focus on pause";
    Script([&] { session->Resume(); });
    EXPECT_FALSE(enabled());
}

TEST_F(DisplayHelperTest, InTheMenuTheGateLeavesTheNavigatorAlone)
{
    SetScene(N::kMainMenuScene);
    Ref<ControllerNavigator> navigator;
    Script([&] {
        navigator = Durnex::New<E::GameObject>(S("Navigator"))->AddComponent<ControllerNavigator>();
        Durnex::New<E::GameObject>(S("Gate"))->AddComponent<NavigatorPauseGate>();
    });
    Frame();
    // In a level, not being paused goes with a disabled navigator. The same signal in the menu
    // scene must not turn it off, or the menu could not be steered by controller.
    Script([] { LevelSession::PauseChanged.Raise(false); });
    EXPECT_TRUE(ScriptValue([&] { return navigator->get_enabled(); }));
}

TEST_F(DisplayHelperTest, TheLinkSwitchDropsTheWayDownWhileAControllerIsConnected)
{
    Ref<NavNode> node;
    Ref<E::GameObject> below;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Item3"));
        node = holder->AddComponent<NavNode>();
        below = Durnex::New<E::GameObject>(S("Item4"));
        // The test sets only downTarget and never the node's own down link, so the link found at
        // the end must have been written by the switch.
        holder->AddComponent<ControllerLinkSwitch>()->downTarget = below;
    });
    Frame();
    // The event is raised by hand, so the test needs no real controller. Connecting clears the
    // link, and disconnecting must bring back the same target, which the switch therefore has to
    // keep.
    Script([] { ControllerWatcher::ConnectionChanged.Raise(true); });
    EXPECT_EQ(ScriptValue([&] { return node->down; }).Get(), nullptr);
    Script([] { ControllerWatcher::ConnectionChanged.Raise(false); });
    EXPECT_EQ(ScriptValue([&] { return node->down; }).Get(), below.Get());
}
} // namespace
} // namespace GameTest::DisplayHelperTests
