// A slider whose knob the game destroyed on its own counts as a slider
// without a knob: it keeps its value and skips every step on the knob, and
// the engine raises nothing.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/Slider.h"
#include "TouchUI/Controls/SliderKnob.h"
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
// Builds a started slider, destroys only its knob's object, then calls the slider's setters
// directly, with no finger or frame involved. Each test reads its baselines after KnoblessSlider
// returns, because starting the slider already tells the change callback and asks for the invoke.
// Exceptions are compared as the tail of the bench's list past such a baseline.
class SliderGoneKnobTest : public kit_player::ControlPlayerBench
{
protected:
    SliderGoneKnobTest() : ControlPlayerBench("slider with a gone knob") {}

    CallbackLog log;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartControlBench({})); }
    void TearDown() override { StopControlBench(); }

    // A started bar of width 10 with end insets 1, its knob destroyed.
    Slider& KnoblessSlider()
    {
        Slider& slider = Make<Slider>("Gone Knob Bar", 10.0F, 4.0F, false);
        slider.SetAnchor(SpriteAnchor::MiddleLeft);
        slider.endInset = 1.0F;
        slider.invokeTarget = NewTarget();
        slider.invokeMethod = "OnSlide";
        slider.AddChangeDelegate(log.ChangeEntry());
        // Start makes the knob from the anchor and inset set above, so there is nothing to destroy
        // before it.
        slider.Start();
        EXPECT_NE(slider.knob, nullptr);
        OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(slider.knob->get_ownerGameObject().Get()));
        return slider;
    }
    std::vector<std::string> RaisedSince(size_t before) const
    {
        // The given size must come from an earlier read of this same list; a larger one would
        // start the range past its end.
        const std::vector<std::string> all = ScriptExceptions();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }
};

TEST_F(SliderGoneKnobTest, ANewValueIsKeptAsWithoutAKnob)
{
    Slider& slider = KnoblessSlider();
    // Starting at value 0 leaves the cut at 1 / 10 = 0.1. With a knob, 0.5 would move it to 0.1 +
    // 0.5 * 0.8 = 0.5.
    const float cut = slider.cutBottomRight.x;
    const size_t raised = ScriptExceptions().size();
    const size_t invokes = Invokes().size();
    const int changes = log.changes;

    slider.set_Value(0.5F);

    EXPECT_FLOAT_EQ(slider.get_Value(), 0.5F);
    EXPECT_FLOAT_EQ(slider.cutBottomRight.x, cut) << "without a knob the value moves nothing";
    EXPECT_EQ(Invokes().size(), invokes);
    EXPECT_EQ(log.changes, changes);
    EXPECT_EQ(RaisedSince(raised), std::vector<std::string>{});
}

TEST_F(SliderGoneKnobTest, ResizingAndDisablingSkipTheKnob)
{
    Slider& slider = KnoblessSlider();
    const size_t raised = ScriptExceptions().size();
    const struct
    {
        const char* name;
        void (*step)(Slider&);
    } cases[] = {
        {"resize", [](Slider& s) { s.SetSize(12.0F, 4.0F); }},
        {"disable", [](Slider& s) { s.set_isUsable(false); }},
        {"enable", [](Slider& s) { s.set_isUsable(true); }},
    };
    // The steps share one slider and one baseline, so an exception in an early step also fails the
    // later ones: the first name reported is the one that raised it.
    for (const auto& c : cases)
    {
        c.step(slider);
        EXPECT_EQ(RaisedSince(raised), std::vector<std::string>{}) << c.name;
    }
    EXPECT_FLOAT_EQ(slider.width, 12.0F);
    EXPECT_TRUE(slider.get_isUsable());
}
} // namespace
} // namespace kit_test
