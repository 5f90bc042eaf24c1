// A slider's or scrollbar's handle or fill destroyed while its container
// lives on: the part is no longer placed, and the control, and the scroll
// rect that drives the bar each late update, go on without a script error.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/TestSupport/ControlTestFixture.h"

namespace DestroyedControlPartTests
{
using namespace UITestScene;
using ScriptUI::UIEventDispatch;
using ScriptUI::UIHandlerKind;

namespace
{
// Builds controls whose parts can be destroyed one by one. The tests run each later action through
// ErrorOf and compare its text with an empty string, so a failure shows the script error itself.
class DestroyedPartTest : public ControlFixture
{
protected:
    // The zero size delta makes the element follow its parent's size exactly, so positions along
    // the control can be worked out from the control's own width.
    Ref<E::GameObject> Stretched(const char* name, Ref<E::GameObject> parent)
    {
        Ref<E::GameObject> made = MakeRect(name, parent);
        RectOf(made)->set_anchorMin(E::Vector2{0.0F, 0.0F});
        RectOf(made)->set_anchorMax(E::Vector2{1.0F, 1.0F});
        RectOf(made)->set_sizeDelta(E::Vector2{0.0F, 0.0F});
        return made;
    }
    // The point is in the same coordinates as the positions given to MakeControl: a bar made at
    // (0, -150) has its centre at At(0, -150).
    Ref<ScriptUI::PointerEventInfo> At(float x, float y)
    {
        Ref<ScriptUI::PointerEventInfo> record = Pointer();
        record->pointerPosition = E::Vector2{x, y};
        return record;
    }
    // The call, as the engine makes it: a script error is logged, not raised.
    std::string ErrorOf(const std::function<void()>& call)
    {
        // Counting first keeps errors logged by earlier calls out of this result. A raised error
        // is returned before a logged one, and an empty string means there was neither.
        const size_t logged = LoggedUIExceptions().size();
        const std::string raised = Raised(call);
        if (!raised.empty())
            return raised;
        return LoggedUIExceptions().size() != logged ? "logged: " + LoggedUIExceptions().back().message : "";
    }
};

// A 200 x 20 bar over a sliding area, driven by a scroll rect whose content
// is wider than its view.
TEST_F(DestroyedPartTest, AScrollbarWhoseHandleIsDestroyedKeepsTheScrollRectAndItsOwnEventsRunning)
{
    Ref<ScriptUI::Scrollbar> bar = MakeControl<ScriptUI::Scrollbar>("Bar", E::Vector2{0.0F, -150.0F}, E::Vector2{200.0F, 20.0F});
    Ref<E::GameObject> area = Stretched("Sliding Area", bar->get_ownerGameObject());
    Ref<E::GameObject> handle = Stretched("Handle", area);
    bar->set_handleRect(RectOf(handle));
    Ref<E::GameObject> view = MakeRect("View", m_Canvas);
    // The view is 100 wide and the content 400, which leaves 300 to scroll; without that overhang
    // the coasting step would have nowhere to go.
    RectOf(view)->set_sizeDelta(E::Vector2{100.0F, 100.0F});
    Ref<E::RectTransform> content = RectOf(MakeRect("Content", view));
    content->set_sizeDelta(E::Vector2{400.0F, 100.0F});
    Ref<ScriptUI::ScrollRect> scroll = view->AddComponent<ScriptUI::ScrollRect>();
    scroll->set_content(content);
    scroll->set_horizontalScrollbar(bar);
    // Frames run while the handle is still there, so the scroll rect and the bar are already
    // working together when it goes.
    Frames(2);
    E::Object::DestroyImmediate(Ref<E::Object>(handle));
    // Declared outside the steps because the last one fills it in and the check after the loop
    // reads it.
    float beforeCoast = 0.0F;

    // The steps run in this order on the same bar, so each starts from the state the ones before
    // it left.
    const struct
    {
        const char* step;
        std::function<void()> call;
    } steps[] = {
        {"frames", [&] { Frames(2); }},
        {"value", [&] { bar->set_value(0.25F); }},
        {"size", [&] { bar->set_handleSize(0.5F); }},
        {"drag", [&] {
             UIEventDispatch::ExecuteOn(bar->get_ownerGameObject(), At(0.0F, -150.0F), UIHandlerKind::DragStart);
             UIEventDispatch::ExecuteOn(bar->get_ownerGameObject(), At(50.0F, -150.0F), UIHandlerKind::DragMove);
         }},
        {"held press", [&] {
             // The bar reaches from x -100 to 100, so 90 is close to its right end. The frames
             // between press and release run while the bar is held.
             UIEventDispatch::ExecuteOn(bar->get_ownerGameObject(), At(90.0F, -150.0F), UIHandlerKind::PressDown);
             Frames(2);
             UIEventDispatch::ExecuteOn(bar->get_ownerGameObject(), At(90.0F, -150.0F), UIHandlerKind::PressUp);
         }},
        {"scrolled content", [&] {
             // Read just before the velocity is set, so movement from the earlier steps does not
             // count. A negative velocity moves the content left, which lowers its x.
             beforeCoast = content->get_anchoredPosition().x;
             scroll->set_velocity(E::Vector2{-500.0F, 0.0F});
             Frames(3);
         }},
    };
    for (const auto& s : steps)
        EXPECT_EQ(ErrorOf(s.call), "") << s.step;
    EXPECT_LT(content->get_anchoredPosition().x, beforeCoast) << "the content still coasts";
    EXPECT_FLOAT_EQ(bar->get_value(), scroll->get_horizontalNormalizedPosition()) << "and the bar still follows it";
}

// A 200 x 20 slider with a fill and a handle under their areas; one part is
// destroyed, the other is still placed.
TEST_F(DestroyedPartTest, ASliderPlacesThePartThatIsLeftWhenTheOtherIsDestroyed)
{
    const struct
    {
        const char* destroyed;
        bool handle;
    } cases[] = {{"handle", true}, {"fill", false}};
    for (const auto& c : cases)
    {
        Ref<ScriptUI::Slider> slider = MakeControl<ScriptUI::Slider>("Slider", E::Vector2{0.0F, 0.0F}, E::Vector2{200.0F, 20.0F});
        Ref<E::GameObject> fill = Stretched("Fill", Stretched("Fill Area", slider->get_ownerGameObject()));
        Ref<E::GameObject> handle = MakeRect("Handle", Stretched("Handle Area", slider->get_ownerGameObject()));
        RectOf(handle)->set_sizeDelta(E::Vector2{20.0F, 0.0F});
        slider->set_fillRect(RectOf(fill));
        slider->set_handleRect(RectOf(handle));
        // Taken before the other part is destroyed; the flag names the destroyed part, so the
        // choice here is the opposite one.
        Ref<E::RectTransform> kept = RectOf(c.handle ? fill : handle);
        E::Object::DestroyImmediate(Ref<E::Object>(c.handle ? handle : fill));

        EXPECT_EQ(ErrorOf([&] { slider->set_value(0.25F); }), "") << c.destroyed;
        // At 0.25 the fill ends and the handle stands a quarter of the way along, so one anchor
        // check serves both cases.
        EXPECT_FLOAT_EQ(kept->get_anchorMax().x, 0.25F) << c.destroyed;
        EXPECT_EQ(ErrorOf([&] {
                      // The slider reaches from x -100 to 100, so a press at 50 is (50 + 100) /
                      // 200 = 0.75 of the way. The value was 0.25, so the press has to move it.
                      UIEventDispatch::ExecuteOn(slider->get_ownerGameObject(), At(50.0F, 0.0F), UIHandlerKind::PressDown);
                  }),
                  "")
            << c.destroyed;
        EXPECT_FLOAT_EQ(slider->GetValue(), 0.75F) << c.destroyed << ": the press on the track moved the value";
        // The next case makes its slider in the same place, so this one is removed with what is
        // left under it.
        E::Object::DestroyImmediate(Ref<E::Object>(slider->get_ownerGameObject()));
    }
}
} // namespace
} // namespace DestroyedControlPartTests
