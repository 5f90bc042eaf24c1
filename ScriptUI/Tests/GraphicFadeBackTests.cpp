// A cross-fade asked for the colour a graphic already shows still replaces
// the fade that was under way: the graphic ends at the colour asked last.
#include <gtest/gtest.h>
#include "ScriptUI/Graphics/UIGraphic.h"
#include "ScriptUI/TestSupport/ControlTestFixture.h"

namespace GraphicFadeBackTests
{
using namespace UITestScene;

namespace
{
class GraphicFadeBackTest : public ControlFixture
{
};

TEST_F(GraphicFadeBackTest, AFadeBackToTheShownColourWhilePausedCancelsTheFadeAway)
{
    Ref<ScriptUI::Selectable> holder = MakeControl<ScriptUI::Selectable>("Faded", E::Vector2{0.0F, 0.0F});
    Ref<ScriptUI::UIGraphic> graphic = holder->highlightGraphic;
    Ref<E::CanvasRenderer> renderer = graphic->GetCanvasRenderer();
    m_Time->Get()->ChangeTimeScale(0.0F);
    Frame(); // a frame on the new scale: its scaled step is 0
    renderer->SetColor(E::Color::get_white());
    const E::Color black{0.0F, 0.0F, 0.0F, 1.0F};
    graphic->FadeColorTo(black, 0.1F, false, true);
    Frames(5);
    ASSERT_TRUE(SameTint(renderer->GetColor(), E::Color::get_white())) << "paused: the fade away has not moved";
    graphic->FadeColorTo(E::Color::get_white(), 0.1F, false, true);
    m_Time->Get()->ChangeTimeScale(1.0F);
    Frames(20);
    EXPECT_TRUE(SameTint(renderer->GetColor(), E::Color::get_white())) << "the fade asked last stands";
}
} // namespace
} // namespace GraphicFadeBackTests
