// The controls that hold a value: the slider, the scrollbar and the scroll
// rect, built through the script API under an overlay canvas (screen points
// are world points) and run on the time manager's frames.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/TestSupport/ControlTestFixture.h"

namespace ValueControlTests
{
using namespace UITestScene;
using ScriptUI::NavDirection;
using ScriptUI::PointerButton;

// Checks the value controls by calling their setters and pointer, move and wheel handlers
// directly, then reading back values, anchors and positions. Fixtures build on one another: a
// common one makes rects and event records, the slider and scrollbar ones add their controls, and
// the scroll rect one extends the scrollbar's so it can bind bars to a view. Slider and scrollbar
// events end in Report, which appends to one list shared by the whole program. That list has to be
// emptied after any setup that changes a value and before the step whose reports are counted.
std::vector<float>& Reports()
{
    static std::vector<float> s_Reports;
    return s_Reports;
}
// Listeners are created from this function's address as a template argument, so they can carry no
// state of their own; that is why the values go to a shared list.
void Report(float value) { Reports().push_back(value); }

namespace
{
class ValueControlTest : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // The list is a function static and outlives a test, so reports left by an earlier test
        // would otherwise be counted in the next one.
        Reports().clear();
    }
    // A rect stretched over its parent, or of a fixed size at its centre.
    Ref<E::GameObject> Stretched(const char* name, Ref<E::GameObject> parent)
    {
        Ref<E::GameObject> made = MakeRect(name, parent);
        // With the anchors at the parent's corners and a size delta of zero, the rect equals its
        // parent's. A control that later rewrites only the anchors therefore decides the whole
        // rect.
        RectOf(made)->set_anchorMin(E::Vector2{0.0F, 0.0F});
        RectOf(made)->set_anchorMax(E::Vector2{1.0F, 1.0F});
        RectOf(made)->set_sizeDelta(E::Vector2{0.0F, 0.0F});
        return made;
    }
    // Makes a pointer record whose position can be read directly as a point on the control, for
    // example x 50 on a 200 wide slider at the origin is three quarters along it.
    Ref<ScriptUI::PointerEventInfo> At(float x, float y, PointerButton button = PointerButton::Left)
    {
        Ref<ScriptUI::PointerEventInfo> record = Pointer(button);
        record->pointerPosition = E::Vector2{x, y};
        return record;
    }
    // The record is built on the active router, so tests call MakeRouter before their first Move.
    Ref<ScriptUI::AxisEventInfo> Move(NavDirection direction)
    {
        Ref<ScriptUI::AxisEventInfo> move = Durnex::New<ScriptUI::AxisEventInfo>(ScriptUI::UIEventRouter::get_activeRouter());
        move->navDirection = direction;
        return move;
    }
    // Adding the component is enough for the router to become the active one, which the tests then
    // fetch through get_activeRouter. The holder starts as a plain object with no place on the
    // canvas.
    void MakeRouter()
    {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Router"));
        holder->AddComponent<ScriptUI::UIEventRouter>();
    }
};

// ---- Slider ---------------------------------------------------------------------

class SliderTest : public ValueControlTest
{
protected:
    // A 200 x 20 slider at the origin: a fill area and a handle area over
    // it, a fill and a 20 x 20 handle.
    void SetUp() override
    {
        ValueControlTest::SetUp();
        m_Slider = MakeControl<ScriptUI::Slider>("Slider", E::Vector2{0.0F, 0.0F}, E::Vector2{200.0F, 20.0F});
        Ref<E::GameObject> fillArea = Stretched("Fill Area", m_Slider->get_ownerGameObject());
        m_Fill = RectOf(Stretched("Fill", fillArea));
        Ref<E::GameObject> handleArea = Stretched("Handle Area", m_Slider->get_ownerGameObject());
        Ref<E::GameObject> handle = MakeRect("Handle", handleArea);
        // The slider puts both x anchors of the handle at the value, so the width comes from the
        // size delta alone: 20. Across the axis the anchors span the area, so 0 adds nothing to
        // its height.
        RectOf(handle)->set_sizeDelta(E::Vector2{20.0F, 0.0F});
        m_Handle = RectOf(handle);
        m_Slider->set_fillRect(m_Fill);
        m_Slider->set_handleRect(m_Handle);
        // Added after the rects are assigned, so nothing raised while the slider is put together
        // can reach the list.
        m_Slider->valueChanged->AddAction(E::ListenerAction<float>::Create<&Report>());
    }
    Ref<ScriptUI::Slider> m_Slider;
    Ref<E::RectTransform> m_Fill;
    Ref<E::RectTransform> m_Handle;
};

TEST_F(SliderTest, RaisingTheMinimumAboveTheValueClampsItAndReportsOnce)
{
    // The maximum goes up first, since in the default range of 0 to 1 the value 3 would be
    // clamped.
    m_Slider->set_maxValue(10.0F);
    m_Slider->set_value(3.0F);
    Reports().clear();
    // The stored 3 now lies below the range, so the setter itself has to clamp it to 5 and raise
    // the event, without anyone setting a value.
    m_Slider->set_minValue(5.0F);
    EXPECT_EQ(m_Slider->GetValue(), 5.0F);
    EXPECT_EQ(Reports(), std::vector<float>({5.0F}));
    m_Slider->set_value(5.0F);
    EXPECT_EQ(Reports().size(), 1U) << "the same value raises nothing";
    m_Slider->set_value(-100.0F);
    EXPECT_EQ(m_Slider->GetValue(), 5.0F);
}

// Rounding happens in two places: GetValue rounds what it reads, while set_wholeNumbers and
// SetValue round what they store. The first loop covers reading and the rest covers storing.
TEST_F(SliderTest, WholeNumbersRoundHalfToEven)
{
    // The range is widened below zero so that -2.5 is rounded and not clamped to the default
    // minimum of 0.
    m_Slider->set_minValue(-10.0F);
    m_Slider->set_maxValue(10.0F);
    const struct
    {
        float stored;
        float shown;
    } raw[] = {{2.5F, 2.0F}, {3.5F, 4.0F}, {-2.5F, -2.0F}, {2.4F, 2.0F}};
    m_Slider->wholeNumbers = true;
    for (const auto& c : raw)
    {
        // Writing the field skips the setter, so the raw number stays stored and only the getter
        // can round it. Ties go to the even neighbour: 2.5 gives 2 but 3.5 gives 4.
        m_Slider->value = c.stored;
        EXPECT_EQ(m_Slider->GetValue(), c.shown) << c.stored;
    }
    m_Slider->wholeNumbers = false;
    // With the flag off again 2.5 is stored as it is; turning the flag on through its setter must
    // then replace it by 2 and report that change once.
    m_Slider->value = 2.5F;
    Reports().clear();
    m_Slider->set_wholeNumbers(true);
    EXPECT_EQ(m_Slider->value, 2.0F) << "stored rounded";
    EXPECT_EQ(Reports(), std::vector<float>({2.0F}));
    m_Slider->SetValue(3.5F, true);
    EXPECT_EQ(m_Slider->value, 4.0F);
    // Whole numbers step by 1; a tenth of this range of 20 would be 2.
    EXPECT_EQ(m_Slider->StepSize(), 1.0F);
}

// The slider places its parts by anchors alone. The fill runs from the starting end to the
// normalized value, and both handle anchors sit at that value; a reversed direction uses one minus
// the value, here 1 - 0.25 = 0.75.
TEST_F(SliderTest, TheFillAndHandleFollowTheNormalizedValue)
{
    m_Slider->set_value(0.25F);
    EXPECT_FLOAT_EQ(m_Fill->get_anchorMax().x, 0.25F);
    EXPECT_EQ(m_Fill->get_anchorMin().x, 0.0F);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMin().x, 0.25F);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMax().x, 0.25F);
    m_Slider->set_direction(static_cast<int32_t>(ScriptUI::SliderDirection::Leftward));
    EXPECT_FLOAT_EQ(m_Fill->get_anchorMin().x, 0.75F) << "reversed: filled from the right";
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMin().x, 0.75F);
    m_Slider->set_direction(static_cast<int32_t>(ScriptUI::SliderDirection::Upward));
    EXPECT_FLOAT_EQ(m_Fill->get_anchorMax().y, 0.25F);
    // Changing to a vertical axis must also give the x anchors their full span back, or the fill
    // would keep the partial width from the horizontal direction.
    EXPECT_EQ(m_Fill->get_anchorMax().x, 1.0F);
    // The maximum is still 1, so the range is now empty. Normalizing would divide zero by zero,
    // and the slider has to answer 0 instead.
    m_Slider->set_minValue(1.0F);
    EXPECT_EQ(m_Slider->GetNormalizedValue(), 0.0F) << "minimum equal to maximum";
    EXPECT_EQ(m_Fill->get_anchorMax().y, 0.0F) << "shows empty";
}

TEST_F(SliderTest, APressOnTheHandleKeepsTheValueAndOneOnTheTrackJumps)
{
    m_Slider->set_value(0.5F); // the handle spans x -10..10
    Reports().clear();
    // The press lands 5 right of the handle's centre. That offset is kept for the drag, and the
    // value is not touched.
    m_Slider->OnPressDown(At(5.0F, 0.0F));
    EXPECT_EQ(m_Slider->GetValue(), 0.5F);
    EXPECT_TRUE(Reports().empty());
    // Less the offset of 5 the handle's centre goes to x 50, which is (50 + 100) / 200 = 0.75 of
    // the track.
    m_Slider->OnDragMove(At(55.0F, 0.0F));
    EXPECT_FLOAT_EQ(m_Slider->GetValue(), 0.75F) << "the grab point stays under the pointer";
    m_Slider->OnPressUp(At(55.0F, 0.0F));
    // The handle now spans 40 to 60, so this press is on the track and puts the handle's centre
    // under the pointer: (-60 + 100) / 200 = 0.2.
    m_Slider->OnPressDown(At(-60.0F, 0.0F));
    EXPECT_FLOAT_EQ(m_Slider->GetValue(), 0.2F) << "jumped to the pressed point";
    m_Slider->OnPressDown(At(90.0F, 0.0F, PointerButton::Right));
    m_Slider->OnDragMove(At(90.0F, 0.0F, PointerButton::Right));
    EXPECT_FLOAT_EQ(m_Slider->GetValue(), 0.2F) << "only the left button drags";
    Ref<ScriptUI::PointerEventInfo> candidate = At(0.0F, 0.0F);
    // The slider clears this flag on the record it is given, so a drag on it does not wait for the
    // pointer to travel a threshold first.
    candidate->applyDragThreshold = true;
    m_Slider->OnDragCandidate(candidate);
    EXPECT_FALSE(candidate->applyDragThreshold);
}

// Moves along the slider's axis are used up as value steps, and moves across it go on to the
// neighbouring control. The step is a tenth of the range, so 1 for 0 to 10.
TEST_F(SliderTest, AutomaticMovesAlongTheAxisChangeTheValueByATenthOfTheRange)
{
    MakeRouter();
    Ref<ScriptUI::Selectable> above = MakeControl<ScriptUI::Selectable>("Above", E::Vector2{0.0F, 100.0F});
    // A neighbour on the right gives the selection somewhere to go, so the later check would
    // notice a move to the right that changed the selection as well.
    MakeControl<ScriptUI::Selectable>("Beside", E::Vector2{300.0F, 0.0F});
    m_Slider->set_maxValue(10.0F);
    m_Slider->set_value(5.0F);
    ScriptUI::UIEventRouter::get_activeRouter()->SetSelection(m_Slider->get_ownerGameObject());
    m_Slider->OnNavigate(Move(NavDirection::Right));
    EXPECT_FLOAT_EQ(m_Slider->GetValue(), 6.0F);
    m_Slider->OnNavigate(Move(NavDirection::Left));
    m_Slider->OnNavigate(Move(NavDirection::Left));
    EXPECT_FLOAT_EQ(m_Slider->GetValue(), 4.0F);
    EXPECT_EQ(ScriptUI::UIEventRouter::get_activeRouter()->get_currentSelection().Get(), m_Slider->get_ownerGameObject().Get());
    m_Slider->OnNavigate(Move(NavDirection::Up));
    EXPECT_FLOAT_EQ(m_Slider->GetValue(), 4.0F);
    EXPECT_EQ(ScriptUI::UIEventRouter::get_activeRouter()->get_currentSelection().Get(), above->get_ownerGameObject().Get());
}

TEST_F(SliderTest, ANotifiedChangeWithoutAnEventStoresAndPlacesOnly)
{
    // A script can set the event to null, and the setter must still store the value and place the
    // fill without raising an exception.
    m_Slider->set_valueChanged(nullptr);
    Script([&] { m_Slider->set_value(0.4F); });
    EXPECT_FLOAT_EQ(m_Slider->GetValue(), 0.4F);
    EXPECT_FLOAT_EQ(m_Fill->get_anchorMax().x, 0.4F);
    EXPECT_TRUE(LoggedUIExceptions().empty());
}

TEST_F(SliderTest, ChangingTheAxisWithLayoutsSwapsTheSlidersRect)
{
    // The slider starts horizontal, so going to a vertical direction with the layout flag set
    // exchanges width and height: 200 x 20 becomes 20 x 200.
    m_Slider->SetDirectionAndLayout(static_cast<int32_t>(ScriptUI::SliderDirection::Downward), true);
    const E::Vector2 size = RectOf(m_Slider->get_ownerGameObject())->get_sizeDelta();
    EXPECT_EQ(size.x, 20.0F);
    EXPECT_EQ(size.y, 200.0F);
    EXPECT_EQ(m_Slider->direction, static_cast<int32_t>(ScriptUI::SliderDirection::Downward));
}

// ---- Scrollbar ---------------------------------------------------------------------

class ScrollbarTest : public ValueControlTest
{
protected:
    // A bar of the size with a handle over a sliding area stretched over it.
    Ref<ScriptUI::Scrollbar> MakeBar(E::Vector2 size, ScriptUI::ScrollbarDirection direction, Ref<E::GameObject> parent = nullptr)
    {
        Ref<ScriptUI::Scrollbar> bar = MakeControl<ScriptUI::Scrollbar>("Scrollbar", E::Vector2{0.0F, 0.0F}, size, parent);
        Ref<E::GameObject> area = Stretched("Sliding Area", bar->get_ownerGameObject());
        // The handle has no size of its own, unlike the slider's. Its length along the bar comes
        // from the distance between its anchors, which the bar sets from its handle size.
        Ref<E::GameObject> handle = Stretched("Handle", area);
        bar->set_direction(static_cast<int32_t>(direction));
        bar->set_handleRect(RectOf(handle));
        // Added last, so the direction and handle setters above cannot leave reports in the list.
        bar->valueChanged->AddAction(E::ListenerAction<float>::Create<&Report>());
        return bar;
    }
};

TEST_F(ScrollbarTest, StepsRoundHalfToEvenAndTheStepSizeFollowsTheCount)
{
    Ref<ScriptUI::Scrollbar> bar = MakeBar(E::Vector2{200.0F, 20.0F}, ScriptUI::ScrollbarDirection::LeftToRight);
    bar->stepCount = 5;
    const struct
    {
        float raw;
        float stepped;
    } steps[] = {{0.0F, 0.0F}, {0.25F, 0.25F}, {0.5F, 0.5F}, {0.75F, 0.75F}, {1.0F, 1.0F}, {0.375F, 0.5F}, {0.125F, 0.0F}, {0.6F, 0.5F}};
    for (const auto& c : steps)
    {
        bar->scrollValue = c.raw;
        EXPECT_FLOAT_EQ(bar->get_value(), c.stepped) << c.raw;
    }
    const struct
    {
        int32_t count;
        // Below two steps there is no interval to divide by, so the step falls back to 0.1.
        float size;
    } sizes[] = {{0, 0.1F}, {1, 0.1F}, {2, 1.0F}, {3, 0.5F}, {5, 0.25F}};
    for (const auto& c : sizes)
    {
        bar->stepCount = c.count;
        EXPECT_FLOAT_EQ(bar->StepSize(), c.size) << c.count;
    }
}

TEST_F(ScrollbarTest, TheRawPreviousValueIsComparedWithTheSteppedNewOne)
{
    Ref<ScriptUI::Scrollbar> bar = MakeBar(E::Vector2{200.0F, 20.0F}, ScriptUI::ScrollbarDirection::LeftToRight);
    bar->SetValue(0.3F, false);
    Reports().clear();
    bar->set_stepCount(5);
    EXPECT_EQ(Reports(), std::vector<float>({0.25F})) << "the stepped value differs from the raw one";
    bar->SetValue(0.3F, true);
    EXPECT_EQ(Reports(), std::vector<float>({0.25F, 0.25F})) << "the same input notifies again";
    // Without steps the raw and the read value are both 0.3 again, so neither this call nor the
    // next one adds a report.
    bar->set_stepCount(0);
    bar->SetValue(0.3F, true);
    EXPECT_EQ(Reports().size(), 2U) << "continuous: no change, no report";
    // With the event set to none a change is stored and shown, and raises nothing.
    bar->set_valueChanged(nullptr);
    Script([&] { bar->set_value(0.9F); });
    EXPECT_FLOAT_EQ(bar->get_value(), 0.9F);
    // The upper anchor is value * (1 - size) + size. At the default size of 0.2 that is 0.72 + 0.2
    // = 0.92.
    EXPECT_FLOAT_EQ(bar->handleRect->get_anchorMax().x, 0.9F * 0.8F + 0.2F);
    EXPECT_TRUE(LoggedUIExceptions().empty());
}

// The handle takes up its size and the value shares out the rest: 0.25 * (1 - 0.2) = 0.2 of the
// bar lies before it. From the top that gives 1 - 0.2 - 0.2 = 0.6 up to 0.8, and from the bottom
// 0.2 up to 0.4.
TEST_F(ScrollbarTest, TheHandleAnchorsFollowValueSizeAndDirection)
{
    Ref<ScriptUI::Scrollbar> bar = MakeBar(E::Vector2{20.0F, 200.0F}, ScriptUI::ScrollbarDirection::TopToBottom);
    bar->set_value(0.25F);
    Ref<E::RectTransform> handle = bar->handleRect;
    EXPECT_FLOAT_EQ(handle->get_anchorMin().y, 0.6F);
    EXPECT_FLOAT_EQ(handle->get_anchorMax().y, 0.8F);
    EXPECT_EQ(handle->get_anchorMin().x, 0.0F);
    EXPECT_EQ(handle->get_anchorMax().x, 1.0F);
    bar->set_direction(static_cast<int32_t>(ScriptUI::ScrollbarDirection::BottomToTop));
    EXPECT_FLOAT_EQ(handle->get_anchorMin().y, 0.2F);
    EXPECT_FLOAT_EQ(handle->get_anchorMax().y, 0.4F);
    bar->set_handleSize(3.0F);
    EXPECT_EQ(bar->handleSize, 1.0F) << "clamped";
}

// A drag keeps the offset between the pointer and the handle's centre taken at OnDragStart. The
// handle is 40 long on a bar of 200, so its centre travels 160 units, from -80 to 80.
TEST_F(ScrollbarTest, DragsMoveTheHandleUnderTheGrabPointAndAFullHandleDragsNothing)
{
    Ref<ScriptUI::Scrollbar> bar = MakeBar(E::Vector2{200.0F, 20.0F}, ScriptUI::ScrollbarDirection::LeftToRight);
    bar->set_value(0.0F); // the handle spans x -100..-60
    Reports().clear();
    bar->OnDragStart(At(-80.0F, 0.0F));
    // Grabbed at its centre, the handle is centred at 0 now: (0 + 80) / 160 = 0.5.
    bar->OnDragMove(At(0.0F, 0.0F));
    EXPECT_FLOAT_EQ(bar->get_value(), 0.5F);
    bar->OnDragStart(At(-10.0F, 0.0F)); // 10 left of the handle's centre
    // With the grab 10 left of the centre, the centre goes to 40: (40 + 80) / 160 = 0.75.
    bar->OnDragMove(At(30.0F, 0.0F));
    EXPECT_FLOAT_EQ(bar->get_value(), 0.75F);
    // A handle as long as the bar leaves a travel of 0 to divide by, so the drag that is still
    // going on must leave the value alone.
    bar->set_handleSize(1.0F);
    const float before = bar->get_value();
    bar->OnDragMove(At(-90.0F, 0.0F));
    EXPECT_EQ(bar->get_value(), before) << "no room to move";
}

// Paging adds one handle size, 0.2, at the press and again on later frames while the pointer is
// off the handle. At 0.8 the handle spans y 28 to 68 and misses the pointer at 90; at 1.0 it spans
// 60 to 100 and covers it, so paging ends.
TEST_F(ScrollbarTest, AHeldPressBesideTheHandlePagesOnceAFrameUntilTheHandleIsUnderIt)
{
    Ref<ScriptUI::Scrollbar> bar = MakeBar(E::Vector2{20.0F, 200.0F}, ScriptUI::ScrollbarDirection::BottomToTop);
    bar->set_value(0.0F); // the handle spans y -100..-60
    Reports().clear();
    Ref<ScriptUI::PointerEventInfo> press = At(0.0F, 90.0F);
    bar->OnPressDown(press);
    EXPECT_EQ(Reports(), std::vector<float>({0.2F})) << "the first page at once";
    // Four more pages are due, and the spare frames would show one too many.
    Frames(6);
    const std::vector<float> expected = {0.2F, 0.4F, 0.6F, 0.8F, 1.0F};
    // The count is asserted first because the loop below indexes the list by the expected length.
    ASSERT_EQ(Reports().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(Reports()[i], expected[i], 1e-5F);
    bar->OnPressUp(press);
    // Takes the handle away from the pointer again. If the release had not ended the paging, the
    // next frames would report new pages; the report of this call itself is cleared below.
    bar->set_value(0.0F);
    Reports().clear();
    Frames(3);
    EXPECT_TRUE(Reports().empty()) << "released: the paging stopped";
}

// With no steps set a move changes the value by 0.1. In a right to left bar the left move adds, so
// the value runs 0.5, 0.6, 0.5, 0.4, and the move up leaves it alone and selects the neighbour.
TEST_F(ScrollbarTest, AutomaticMovesAlongTheAxisChangeTheValueAndOthersGoToTheSelectable)
{
    MakeRouter();
    Ref<ScriptUI::Scrollbar> bar = MakeBar(E::Vector2{200.0F, 20.0F}, ScriptUI::ScrollbarDirection::RightToLeft);
    Ref<ScriptUI::Selectable> above = MakeControl<ScriptUI::Selectable>("Above", E::Vector2{0.0F, 100.0F});
    bar->set_value(0.5F);
    bar->OnNavigate(Move(NavDirection::Left));
    EXPECT_FLOAT_EQ(bar->get_value(), 0.6F) << "reversed: left adds";
    bar->OnNavigate(Move(NavDirection::Right));
    bar->OnNavigate(Move(NavDirection::Right));
    EXPECT_FLOAT_EQ(bar->get_value(), 0.4F);
    bar->OnNavigate(Move(NavDirection::Up));
    EXPECT_FLOAT_EQ(bar->get_value(), 0.4F);
    EXPECT_EQ(ScriptUI::UIEventRouter::get_activeRouter()->get_currentSelection().Get(), above->get_ownerGameObject().Get());
}

TEST_F(ScrollbarTest, ChangingTheAxisWithLayoutsSwapsAndMirrorsTheBarsRect)
{
    Ref<ScriptUI::Scrollbar> bar = MakeBar(E::Vector2{200.0F, 20.0F}, ScriptUI::ScrollbarDirection::LeftToRight);
    Ref<E::RectTransform> rect = RectOf(bar->get_ownerGameObject());
    // An off-centre pivot makes both changes visible: swapping the axes gives (0.5, 0.25), and
    // mirroring y for the top to bottom direction gives 1 - 0.25 = 0.75.
    rect->set_pivot(E::Vector2{0.25F, 0.5F});
    bar->SetDirectionAndLayout(static_cast<int32_t>(ScriptUI::ScrollbarDirection::TopToBottom), true);
    EXPECT_EQ(rect->get_sizeDelta().x, 20.0F);
    EXPECT_EQ(rect->get_sizeDelta().y, 200.0F) << "the axes swapped";
    EXPECT_FLOAT_EQ(rect->get_pivot().y, 0.75F) << "swapped to y, then mirrored for the reversed direction";
    bar->SetDirectionAndLayout(static_cast<int32_t>(ScriptUI::ScrollbarDirection::BottomToTop), false);
    EXPECT_FLOAT_EQ(rect->get_pivot().y, 0.75F) << "without layouts only the direction changes";
    EXPECT_EQ(bar->direction, static_cast<int32_t>(ScriptUI::ScrollbarDirection::BottomToTop));
}

TEST_F(ScrollbarTest, ScrollbarsAndScrollRectsBringTheirRectTransform)
{
    // Made as a plain object and not through MakeRect, so a RectTransform found afterwards can
    // only have come with the added component.
    Ref<E::GameObject> barHolder = Durnex::New<E::GameObject>(S("Bar"));
    barHolder->AddComponent<ScriptUI::Scrollbar>();
    EXPECT_TRUE(Durnex::As<E::RectTransform>(barHolder->get_transform()));
    Ref<E::GameObject> viewHolder = Durnex::New<E::GameObject>(S("View"));
    viewHolder->AddComponent<ScriptUI::ScrollRect>();
    EXPECT_TRUE(Durnex::As<E::RectTransform>(viewHolder->get_transform()));
}

// ---- Scroll rect ---------------------------------------------------------------------

class ScrollRectTest : public ScrollbarTest
{
protected:
    // A 300 x 300 view at the origin with a content of the size at its centre.
    void MakeView(E::Vector2 contentSize)
    {
        Ref<E::GameObject> view = MakeRect("View", m_Canvas);
        RectOf(view)->set_sizeDelta(E::Vector2{300.0F, 300.0F});
        m_Content = RectOf(MakeRect("Content", view));
        m_Content->set_sizeDelta(contentSize);
        m_Scroll = view->AddComponent<ScriptUI::ScrollRect>();
        m_Scroll->set_content(m_Content);
    }
    float ContentX() { return m_Content->get_anchoredPosition().x; }

    Ref<ScriptUI::ScrollRect> m_Scroll;
    Ref<E::RectTransform> m_Content;
};

// The speed is multiplied by the deceleration rate over each second, so the default turns 1000
// into about 135 after one second. The way covered stays near 500 units in all, far from the 9850
// this content can move, so no edge takes part in stopping it.
TEST_F(ScrollRectTest, AReleasedContentCoastsWithTheDecelerationRateAndStopsBelowOneUnitASecond)
{
    MakeView(E::Vector2{20000.0F, 300.0F});
    Frames(2); // the time manager's first frames are done: frames are 0.02 s from here
    m_Scroll->set_velocity(E::Vector2{1000.0F, 0.0F});
    Frames(50); // one second
    EXPECT_NEAR(m_Scroll->get_velocity().x, 135.0F, 0.5F);
    EXPECT_GT(ContentX(), 300.0F);
    // Falling from 1000 to 1 takes about three and a half seconds, and these frames bring the
    // total to five.
    Frames(200);
    EXPECT_EQ(m_Scroll->get_velocity().x, 0.0F) << "cut once below 1";
    // Compared exactly afterwards, so a velocity that was merely tiny and still moved the content
    // would be noticed.
    const float rest = ContentX();
    Frames(5);
    EXPECT_EQ(ContentX(), rest);
}

// The motion settings have plain setters, so a script or a file can give
// them anything; where they are used, one that is no usable number stops or
// shortens the motion instead of carrying the content off to no number.
TEST_F(ScrollRectTest, ADecelerationRateThatIsNoFractionStopsTheCoastWhereItIs)
{
    MakeView(E::Vector2{20000.0F, 300.0F});
    Frames(2);
    // A negative rate raised to a fraction of a second is not a number, and one above 1 would
    // speed the content up; both have to end like the values that are not finite.
    const float rates[] = {std::nanf(""), -0.5F, 1.5F, INFINITY};
    for (float rate : rates)
    {
        // A new log for this rate, so an error logged for the previous one cannot satisfy the
        // check below.
        m_Log.emplace();
        m_Scroll->set_decelerationRate(rate);
        // A value that is not a number is unequal even to itself, so that case needs its own test.
        EXPECT_TRUE(std::isnan(rate) ? std::isnan(m_Scroll->get_decelerationRate()) : m_Scroll->get_decelerationRate() == rate)
            << "the setter stores the value as given";
        const float start = ContentX();
        // Set again for each rate, because the bad rate before it left the velocity at zero.
        m_Scroll->set_velocity(E::Vector2{1000.0F, 0.0F});
        Frames(5);
        EXPECT_EQ(ContentX(), start) << "rate " << rate;
        EXPECT_TRUE(m_Scroll->get_velocity() == (E::Vector2{0.0F, 0.0F})) << "rate " << rate;
        EXPECT_GE(ErrorsContaining("The scroll rect's deceleration rate is not between 0 and 1"), 1u) << "rate " << rate;
    }
}

// The axes are judged separately: a bad component is set to zero while a usable one goes on. The y
// component is zero or bad in all five cases, so y has to stay where it was.
TEST_F(ScrollRectTest, AVelocityThatIsNotFiniteLeavesItsAxisAtRestAndTheOtherCoasting)
{
    MakeView(E::Vector2{20000.0F, 300.0F});
    Frames(2);
    const struct
    {
        E::Vector2 given;
        bool xCoasts;
    } cases[] = {{{std::nanf(""), 0.0F}, false},
                 {{INFINITY, 0.0F}, false},
                 {{-INFINITY, std::nanf("")}, false},
                 {{1000.0F, std::nanf("")}, true},
                 {{-1000.0F, INFINITY}, true}};
    for (const auto& c : cases)
    {
        m_Log.emplace();
        m_Scroll->set_velocity(c.given);
        const E::Vector2 start = m_Content->get_anchoredPosition();
        Frames(5);
        const E::Vector2 now = m_Content->get_anchoredPosition();
        const E::Vector2 velocity = m_Scroll->get_velocity();
        ASSERT_TRUE(std::isfinite(now.x) && std::isfinite(now.y)) << "velocity x " << c.given.x;
        ASSERT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.y)) << "velocity x " << c.given.x;
        if (c.xCoasts)
        {
            EXPECT_NE(now.x, start.x) << "velocity x " << c.given.x;
            EXPECT_NE(velocity.x, 0.0F) << "velocity x " << c.given.x;
        }
        else
        {
            EXPECT_EQ(now.x, start.x) << "velocity x " << c.given.x;
            EXPECT_EQ(velocity.x, 0.0F) << "velocity x " << c.given.x;
        }
        EXPECT_EQ(now.y, start.y) << "velocity x " << c.given.x;
        EXPECT_EQ(velocity.y, 0.0F) << "velocity x " << c.given.x;
        // Exactly one message, even with both axes bad and five frames run, because the bad
        // components are replaced by zero when first met.
        EXPECT_EQ(ErrorsContaining("The scroll rect's velocity is not a finite number"), 1u) << "velocity x " << c.given.x;
        // Brings a coasting case to rest, so its motion does not run on into the next one.
        m_Scroll->set_velocity(E::Vector2{0.0F, 0.0F});
        Frames(1);
    }
}

// The content is as large as the view, so its displacement of 100 lies wholly past the edge. The
// elasticity is the time of the pull back, and one that is no number must not spread into the
// position.
TEST_F(ScrollRectTest, AnElasticityThatIsNotANumberReturnsTheContentAtOnce)
{
    MakeView(E::Vector2{300.0F, 300.0F});
    Frames(2);
    m_Scroll->set_elasticity(std::nanf(""));
    m_Content->set_anchoredPosition(E::Vector2{100.0F, 0.0F});
    Frames(50);
    EXPECT_TRUE(std::isfinite(ContentX()));
    EXPECT_NEAR(ContentX(), 0.0F, 0.5F) << "back in the view";
    EXPECT_GE(ErrorsContaining("The scroll rect's elasticity is not a number"), 1u);
}

TEST_F(ScrollRectTest, AWheelStepThatIsNotFiniteLeavesTheContentWhereItIs)
{
    MakeView(E::Vector2{900.0F, 900.0F});
    const struct
    {
        float sensitivity;
        // The last pair is finite in both factors, but 1e30 * 1e10 is beyond the range of a float.
        // The product has to be checked, not just what goes into it.
        E::Vector2 amount;
    } cases[] = {{std::nanf(""), {0.0F, 1.0F}}, {INFINITY, {1.0F, 1.0F}}, {1.0F, {std::nanf(""), 0.0F}}, {1e30F, {1e10F, 0.0F}}};
    for (const auto& c : cases)
    {
        m_Log.emplace();
        m_Scroll->set_scrollSensitivity(c.sensitivity);
        Ref<ScriptUI::PointerEventInfo> wheel = At(0.0F, 0.0F);
        wheel->scrollAmount = c.amount;
        const E::Vector2 before = m_Content->get_anchoredPosition();
        m_Scroll->OnScrollWheel(wheel);
        EXPECT_TRUE(m_Content->get_anchoredPosition() == before) << "sensitivity " << c.sensitivity;
        EXPECT_EQ(ErrorsContaining("The scroll rect's scroll step is not a finite number"), 1u) << "sensitivity " << c.sensitivity;
    }
}

// The content is exactly as large as the view, so the whole drag goes past the edge.
TEST_F(ScrollRectTest, AnElasticDragPastTheEdgeIsHeldBackByTheRubberBand)
{
    MakeView(E::Vector2{300.0F, 300.0F});
    Frame();
    m_Scroll->OnDragCandidate(At(0.0F, 0.0F));
    m_Scroll->OnDragStart(At(0.0F, 0.0F));
    m_Scroll->OnDragMove(At(100.0F, 0.0F));
    // The pull of 100 is damped towards the view's length of 300: 55 / 300 + 1 = 1.1833, and 300 *
    // (1 - 1 / 1.1833) is about 46.5.
    const float rubber = 300.0F * (1.0F - 1.0F / (100.0F * 0.55F / 300.0F + 1.0F));
    EXPECT_NEAR(ContentX(), rubber, 0.01F);
    EXPECT_NEAR(100.0F - ContentX(), 53.5F, 0.05F) << "the content stays about 53.5 behind the pointer";
    // The drag has to end before the frames run, since the content is pulled back once it is
    // released.
    m_Scroll->OnDragStop(At(100.0F, 0.0F));
    Frames(100);
    EXPECT_NEAR(ContentX(), 0.0F, 0.5F) << "pulled back into the view";
    m_Scroll->set_movementKind(static_cast<int32_t>(ScriptUI::ScrollMovementKind::Clamped));
    m_Scroll->OnDragStart(At(0.0F, 0.0F));
    m_Scroll->OnDragMove(At(100.0F, 0.0F));
    EXPECT_NEAR(ContentX(), 0.0F, 0.5F) << "clamped: never past the edge";
    m_Scroll->set_movementKind(static_cast<int32_t>(ScriptUI::ScrollMovementKind::Unrestricted));
    // Unrestricted movement has no edge, so even a shift of 500 asks for no correction.
    EXPECT_TRUE(m_Scroll->ComputeOffset(E::Vector2{500.0F, 500.0F}) == (E::Vector2{0.0F, 0.0F}));
}

// When one axis is switched off, the vertical wheel amount drives the one that is left, so the
// same record scrolls x first and y later. The step is the amount times the sensitivity with the
// sign turned: -(1 * 5) = -5.
TEST_F(ScrollRectTest, TheWheelScrollsTheAllowedAxisOnly)
{
    MakeView(E::Vector2{900.0F, 900.0F});
    m_Scroll->set_scrollSensitivity(5.0F);
    m_Scroll->set_vertical(false);
    Ref<ScriptUI::PointerEventInfo> wheel = At(0.0F, 0.0F);
    wheel->scrollAmount = E::Vector2{0.0F, 1.0F};
    m_Scroll->OnScrollWheel(wheel);
    EXPECT_FLOAT_EQ(ContentX(), -5.0F);
    EXPECT_EQ(m_Content->get_anchoredPosition().y, 0.0F);
    m_Scroll->set_vertical(true);
    m_Scroll->set_horizontal(false);
    m_Scroll->OnScrollWheel(wheel);
    EXPECT_FLOAT_EQ(m_Content->get_anchoredPosition().y, -5.0F);
    EXPECT_FLOAT_EQ(ContentX(), -5.0F);
    EXPECT_TRUE(m_Scroll->get_velocity() == (E::Vector2{0.0F, 0.0F})) << "no velocity";
}

// Content of 200 in a view of 300 is treated as 300 wide, and its pivot decides where the missing
// 100 goes. With the pivot at its left edge all of it is added on the right, so -100 to 100
// becomes -100 to 200 with its centre at 50.
TEST_F(ScrollRectTest, ContentSmallerThanTheViewIsPaddedByItsPivot)
{
    MakeView(E::Vector2{200.0F, 300.0F});
    m_Content->set_pivot(E::Vector2{0.0F, 0.5F});
    m_Content->set_anchoredPosition(E::Vector2{-100.0F, 0.0F}); // its rect spans x -100..100
    // The bounds field is read directly below, so it has to be brought up to date with the new
    // pivot and position first.
    m_Scroll->RefreshBounds();
    EXPECT_FLOAT_EQ(m_Scroll->contentBounds.get_center().x, 50.0F) << "shifted by +50";
    EXPECT_FLOAT_EQ(m_Scroll->contentBounds.get_fullSize().x, 300.0F);
    EXPECT_EQ(m_Scroll->get_horizontalNormalizedPosition(), 0.0F) << "the view's min lies before the content's";
    // The padded content now spans -200 to 100 and begins before the view's -150, so the answer
    // turns to 1. No value between is possible, as there is nothing hidden to divide by.
    m_Content->set_anchoredPosition(E::Vector2{-200.0F, 0.0F});
    EXPECT_EQ(m_Scroll->get_horizontalNormalizedPosition(), 1.0F);
}

// The handle size is the view over the content, 300 / 600, and the bar's value is the normalized
// position. At 1 the top edge, 300 above the content's centre, meets the view's top at 150, which
// puts the content at -150.
TEST_F(ScrollRectTest, ABoundScrollbarShowsTheViewOverTheContentAndMovesIt)
{
    MakeView(E::Vector2{300.0F, 600.0F});
    Ref<ScriptUI::Scrollbar> bar = MakeBar(E::Vector2{20.0F, 300.0F}, ScriptUI::ScrollbarDirection::BottomToTop);
    m_Scroll->set_verticalScrollbar(bar);
    Frame();
    EXPECT_FLOAT_EQ(bar->handleSize, 0.5F);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.5F) << "the content's middle is in view";
    bar->set_value(1.0F);
    Frame();
    EXPECT_FLOAT_EQ(m_Content->get_anchoredPosition().y, -150.0F) << "top edge at the view's top";
    EXPECT_FLOAT_EQ(m_Scroll->get_verticalNormalizedPosition(), 1.0F);
    // Overstretched: a smaller handle.
    m_Scroll->OnDragStart(At(0.0F, 0.0F));
    // Pulls the top edge down below the view's top, so less of the content is in view and the
    // handle shrinks in turn.
    m_Scroll->OnDragMove(At(0.0F, -100.0F));
    Frame();
    EXPECT_LT(bar->handleSize, 0.5F);
}

// With 600 units hidden the content runs from x 300 at value 0 to -300 at value 1. No frame is run
// after the bar values are set, so the content has to follow within the bar's own event.
TEST_F(ScrollRectTest, ScrollbarsAreBoundWhileEnabledAndReplacedOnesAreLetGo)
{
    MakeView(E::Vector2{900.0F, 300.0F});
    Ref<ScriptUI::Scrollbar> first = MakeBar(E::Vector2{300.0F, 20.0F}, ScriptUI::ScrollbarDirection::LeftToRight);
    Ref<ScriptUI::Scrollbar> second = MakeBar(E::Vector2{300.0F, 20.0F}, ScriptUI::ScrollbarDirection::LeftToRight);
    m_Scroll->set_horizontalScrollbar(first);
    Frame();
    EXPECT_FLOAT_EQ(first->handleSize, 300.0F / 900.0F);
    first->set_value(1.0F);
    EXPECT_FLOAT_EQ(ContentX(), -300.0F) << "the right edge at the view's right";
    m_Scroll->set_horizontalScrollbar(second);
    first->set_value(0.0F);
    EXPECT_FLOAT_EQ(ContentX(), -300.0F) << "a replaced scrollbar moves nothing";
    second->set_value(0.0F);
    EXPECT_FLOAT_EQ(ContentX(), 300.0F);
    m_Scroll->set_enabled(false);
    second->set_value(0.5F);
    EXPECT_FLOAT_EQ(ContentX(), 300.0F) << "disabled: let go";
    m_Scroll->set_enabled(true);
    second->set_value(1.0F);
    EXPECT_FLOAT_EQ(ContentX(), -300.0F) << "enabled again: bound again";
    // A scrollbar whose event was set to none is bound and let go without one.
    second->set_valueChanged(nullptr);
    Script([&] { m_Scroll->set_horizontalScrollbar(first); });
    Script([&] { m_Scroll->set_horizontalScrollbar(second); });
    Script([&] { m_Scroll->set_enabled(false); });
    EXPECT_TRUE(LoggedUIExceptions().empty());
}

TEST_F(ScrollRectTest, AViewWithoutContentTakesItsScrollbarsReportsAndMovesNothing)
{
    // Built by hand because MakeView always assigns a content.
    Ref<E::GameObject> view = MakeRect("View", m_Canvas);
    RectOf(view)->set_sizeDelta(E::Vector2{300.0F, 300.0F});
    Ref<ScriptUI::Scrollbar> across = MakeBar(E::Vector2{300.0F, 20.0F}, ScriptUI::ScrollbarDirection::LeftToRight);
    Ref<ScriptUI::Scrollbar> down = MakeBar(E::Vector2{20.0F, 300.0F}, ScriptUI::ScrollbarDirection::BottomToTop);
    Script([&] {
        m_Scroll = view->AddComponent<ScriptUI::ScrollRect>();
        m_Scroll->set_horizontalScrollbar(across);
        m_Scroll->set_verticalScrollbar(down);
    });
    Frame(); // the layout pass hands the bars their size and position
    Frame();
    EXPECT_FLOAT_EQ(down->handleSize, 1.0F) << "nothing to scroll";
    // Covers both ways to a position, through the bars' events and through the setter, since each
    // would otherwise reach for the content that is not there.
    Script([&] {
        down->set_value(0.3F);
        across->set_value(0.7F);
        m_Scroll->set_normalizedPosition(E::Vector2{0.25F, 0.75F});
    });
    Frame();
    EXPECT_TRUE(LoggedUIExceptions().empty())
        << (LoggedUIExceptions().empty() ? "" : LoggedUIExceptions()[0].message);
    // A content given later is scrolled by the bars as usual.
    m_Content = RectOf(MakeRect("Content", view));
    m_Content->set_sizeDelta(E::Vector2{300.0F, 600.0F});
    m_Scroll->set_content(m_Content);
    Frame();
    Script([&] { down->set_value(1.0F); });
    EXPECT_FLOAT_EQ(m_Content->get_anchoredPosition().y, -150.0F) << "top edge at the view's top";
}

TEST_F(ScrollRectTest, ScrollbarReportsWithinAHundredthOfAUnitMoveNothing)
{
    MakeView(E::Vector2{300.0F, 3000.0F});
    Frame();
    m_Scroll->set_velocity(E::Vector2{0.0F, 400.0F});
    const float y = m_Content->get_anchoredPosition().y;
    const float now = m_Scroll->get_verticalNormalizedPosition();
    const float hidden = 3000.0F - 300.0F;
    // This asks for 0.005 units, too little to move the content or to clear its velocity.
    m_Scroll->set_verticalNormalizedPosition(now + 0.005F / hidden);
    EXPECT_EQ(m_Content->get_anchoredPosition().y, y);
    EXPECT_EQ(m_Scroll->get_velocity().y, 400.0F) << "the motion goes on";
    // A whole unit is a real move: the content goes down by 1, as a higher normalized position
    // shows more of the top, and the vertical velocity is dropped.
    m_Scroll->set_verticalNormalizedPosition(now + 1.0F / hidden);
    EXPECT_NEAR(m_Content->get_anchoredPosition().y, y - 1.0F, 1e-3F);
    EXPECT_EQ(m_Scroll->get_velocity().y, 0.0F);
    // A moved content with the event set to none notifies nothing and goes on.
    m_Scroll->set_valueChanged(nullptr);
    // The upward coast has to make up for the unit lost above before the content is past its first
    // position.
    m_Scroll->set_velocity(E::Vector2{0.0F, 200.0F});
    Frames(3);
    EXPECT_GT(m_Content->get_anchoredPosition().y, y);
    EXPECT_TRUE(LoggedUIExceptions().empty());
}
} // namespace
} // namespace ValueControlTests
