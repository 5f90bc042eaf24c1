// A scroll list with a slider as its scroll bar, on the kit's player bench
// (a real slider whose knob is the real child object it makes, a list on a
// real object whose rows are real objects moved under its real mover): the
// bar follows the list, dragging the knob scrolls the list, a list without
// a scroll range keeps its bar at 0, and releasing the knob snaps the list
// to an item when it snaps to items.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/Slider.h"
#include "TouchUI/Controls/SliderKnob.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/Tests/ControlPlayerBench.h"
#include "TouchUI/Tests/ListPlayerRow.h"

namespace kit_test
{
namespace
{
using E = InputEvent;
using OrvelEngine::Vector2;

class ScrollListSliderTest : public kit_player::ControlPlayerBench
{
protected:
    ScrollListSliderTest() : ControlPlayerBench("scroll list slider") {}

    std::unique_ptr<ScrollList> list;
    std::vector<std::unique_ptr<kit_player::ListPlayerRow>> rows;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartControlBench({})); }
    void TearDown() override { StopControlBench(); }
    // The list and its rows go while the engine runs.
    void ReleaseTestStorage() override
    {
        list.reset();
        rows.clear();
        ControlPlayerBench::ReleaseTestStorage();
    }

    // A bar of width 10 with end insets 1 (knob travel 1..9) driving a list
    // of `count` rows of height 10 in a view of 36.
    Slider& Build(int count)
    {
        Slider& slider = Make<Slider>("Scroll Bar", 10.0F, 4.0F, false);
        slider.SetAnchor(SpriteAnchor::MiddleLeft);
        slider.endInset = 1.0F;
        slider.Start();
        Durnex::Ref<OrvelEngine::GameObject> listObject = NewObject("List");
        list = std::make_unique<ScrollList>(listObject->get_transform().Get(), listObject.Get(), "List");
        list->orientation = ScrollList::Vertical;
        list->viewSize = Vector2{20.0F, 36.0F};
        list->slider = &slider;
        for (int i = 0; i < count; ++i)
        {
            rows.push_back(std::make_unique<kit_player::ListPlayerRow>(NewObject("Row"), Vector2{-5, 5}, Vector2{5, -5}));
            list->AddItem(rows.back().get());
        }
        return slider;
    }
    float MoverY() const { return list->mover->get_localPosition().y; }

    // A ray straight down +z through a point of the world.
    static POINTER_INFO RayPointer(InputEvent kind, float x, float y, int32_t type = kPointerTouch)
    {
        POINTER_INFO ptr = Pointer(kind, type);
        ptr.ray = OrvelEngine::Ray::Make({x, y, -100.0F}, {0.0F, 0.0F, 1.0F});
        return ptr;
    }
};

TEST_F(ScrollListSliderTest, TheBarFollowsTheListAndTheKnobScrollsIt)
{
    Slider& slider = Build(10);
    list->ScrollTo(0.25F);
    EXPECT_FLOAT_EQ(slider.get_Value(), 0.25F);
    slider.knob->OnInput(RayPointer(E::Press, 3.0F, 0.0F));
    slider.knob->OnInput(RayPointer(E::Drag, 7.0F, 0.0F));
    EXPECT_FLOAT_EQ(slider.get_Value(), 0.75F);
    EXPECT_FLOAT_EQ(list->get_ScrollPosition(), 0.75F);
    EXPECT_FLOAT_EQ(MoverY(), 48.0F);
}

TEST_F(ScrollListSliderTest, ADestroyedListNoLongerListensToItsBar)
{
    Slider& slider = Build(10);
    list->OnDestroy();
    slider.knob->OnInput(RayPointer(E::Press, 3.0F, 0.0F));
    slider.knob->OnInput(RayPointer(E::Drag, 7.0F, 0.0F));
    EXPECT_GT(slider.get_Value(), 0.25F) << "the bar itself still moves";
    EXPECT_FLOAT_EQ(list->get_ScrollPosition(), 0.0F);
}

TEST_F(ScrollListSliderTest, ReleasingTheKnobSnapsOnlyAListThatSnaps)
{
    for (bool snaps : {false, true})
    {
        rows.clear();
        Slider& slider = Build(10);
        list->snapToItems = snaps;
        slider.knob->OnInput(RayPointer(E::Press, 1.0F, 0.0F));
        // Rows 2 and 3 sit at 7/64 and 17/64; the knob stops at 0.25.
        slider.knob->OnInput(RayPointer(E::Drag, 3.0F, 0.0F));
        slider.knob->OnInput(RayPointer(E::Release, 3.0F, 0.0F));
        EXPECT_EQ(list->autoScrolling, snaps);
        EXPECT_EQ(list->GetSnappedItem(), snaps ? rows[3].get() : nullptr);
    }
}

TEST_F(ScrollListSliderTest, AListWithoutScrollRangeKeepsItsBarAtZero)
{
    Slider& slider = Build(2);
    ASSERT_LT(list->GetOverflowLength(), 0.0F);
    slider.set_Value(0.6F);
    EXPECT_EQ(slider.get_Value(), 0.0F);
    EXPECT_EQ(MoverY(), 0.0F);
}
} // namespace
} // namespace kit_test
