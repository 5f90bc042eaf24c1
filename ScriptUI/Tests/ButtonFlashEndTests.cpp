// What a submit's pressed flash returns to when the button changed while it
// ran: the look the button shows by then, not the look it had when submitted.
#include <gtest/gtest.h>
#include "ScriptUI/Controls/UIButton.h"
#include "ScriptUI/TestSupport/ControlTestFixture.h"

namespace ButtonFlashEndTests
{
using namespace UITestScene;

namespace
{
class ButtonFlashEndTest : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Button = MakeControl<ScriptUI::UIButton>("Button", E::Vector2{0.0F, 0.0F});
        m_Colours = ScriptUI::TransitionColors::get_DefaultColors();
        m_Colours.fadeDuration = 0.1F;
        m_Colours.highlightedColor = E::Color{0.0F, 1.0F, 0.0F, 1.0F};
        m_Colours.pressedColor = E::Color{0.0F, 0.0F, 0.0F, 1.0F};
        m_Button->set_colors(m_Colours);
        // Hovered: the current state is highlighted.
        m_Button->OnHoverEnter(Pointer());
        Frames(20);
    }
    void TearDown() override
    {
        m_Button = nullptr;
        ControlFixture::TearDown();
    }
    Ref<ScriptUI::UIButton> m_Button;
    ScriptUI::TransitionColors m_Colours;
};

TEST_F(ButtonFlashEndTest, AButtonMadeNonInteractableDuringTheFlashStaysShownDisabled)
{
    m_Button->OnSubmitAction(Pointer());
    Frame();
    m_Button->set_interactable(false);
    Frames(30);
    EXPECT_TRUE(SameTint(Tint(m_Button), m_Colours.disabledColor));
}

TEST_F(ButtonFlashEndTest, AButtonSwitchedOffDuringTheFlashKeepsTheNormalLookItsSwitchOffShowed)
{
    ASSERT_TRUE(SameTint(Tint(m_Button), m_Colours.highlightedColor));
    m_Button->OnSubmitAction(Pointer());
    Frame();
    m_Button->set_enabled(false);
    ASSERT_TRUE(SameTint(Tint(m_Button), E::Color{1.0F, 1.0F, 1.0F, 1.0F})) << "switched off: the normal look at once";
    Frames(30);
    EXPECT_TRUE(SameTint(Tint(m_Button), E::Color{1.0F, 1.0F, 1.0F, 1.0F}));
}
} // namespace
} // namespace ButtonFlashEndTests
