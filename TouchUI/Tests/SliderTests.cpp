// The slider with its knob and the progress bar on the kit's player bench
// (real controls on objects of their own, the knob and the remainder sprite
// real child objects they make, the value's call asked of the engine for a
// real script, containers as script components): the value's clamp and who
// is told, the split of the bar and its remainder sprite along the knob's
// travel, the knob's rest position per anchor, pressing the bar, dragging
// the knob past its ends and back, a disabled knob, bars without travel or
// width, the parts following the bar, and a finger on the engine's touch
// table pressing the bar and dragging on through the knob.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "TouchUI/Controls/ProgressBar.h"
#include "TouchUI/Controls/Slider.h"
#include "TouchUI/Controls/SliderKnob.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
using E = InputEvent;

// A progress bar that counts the cuts of its own sprite.
class CountingBar : public ProgressBar
{
public:
    int rightCuts = 0;
    void CutRight(float pct) override
    {
        ++rightCuts;
        ProgressBar::CutRight(pct);
    }
};

inline constexpr char kCountingBarClass[] = "SliderTestCountingBar";

void RegisterSliderTestImage(Durnex::Image* image)
{
    kit_player::RegisterControlBenchImage(image);
    Durnex::ClassBuilder<CountingBar>(image, "", kCountingBarClass).Parent<ProgressBar>().Build();
}

// Every local position the kit gives a transform, checked on its way to the
// engine's own call while a test counts: the ones that are not numbers.
struct NonFiniteMoves
{
    static inline bool counting = false;
    static inline int moves = 0;
    static bool Counting() { return counting; }
    static void Count(ScriptingObjectPtr transform, const Vector3f* position)
    {
        if (!std::isfinite(position->x) || !std::isfinite(position->y) || !std::isfinite(position->z))
            ++moves;
        SwitchedInternalCall<&Count>::CallReplaced(transform, position);
    }
    static void InstallSwitch()
    {
        SwitchedInternalCall<&Count>::Install("OrvelEngine.Transform::INTERNAL_set_localPosition", &Counting);
    }
    static inline const bool s_SwitchAdded = InternalCallSwitches::Add(&InstallSwitch);
};

class SliderTest : public kit_player::ControlPlayerBench
{
protected:
    SliderTest() : ControlPlayerBench("slider") {}

    kit_player::BenchInvokeTarget* target = nullptr;
    CallbackLog log;

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.registerImage = &RegisterSliderTestImage;
        ASSERT_NO_FATAL_FAILURE(StartControlBench(parts));
        NonFiniteMoves::moves = 0;
        NonFiniteMoves::counting = true;
    }
    void TearDown() override
    {
        NonFiniteMoves::counting = false;
        log = CallbackLog{};
        StopControlBench();
    }

    // A slider of width 10 and height 4 with end insets of 1, anchored
    // middle left at the origin (knob at rest at x 1, travel 8), calling
    // "OnSlide" on a target; started unless asked not to.
    Slider& MakeSlider(bool start = true, float width = 10.0F, float inset = 1.0F)
    {
        Slider& slider = Make<Slider>("Volume", width, 4.0F, false);
        slider.SetAnchor(SpriteAnchor::MiddleLeft);
        slider.endInset = inset;
        target = NewTarget();
        slider.invokeTarget = target;
        slider.invokeMethod = "OnSlide";
        slider.AddChangeDelegate(log.ChangeEntry());
        if (start)
            slider.Start();
        return slider;
    }
    static float KnobX(Slider& slider) { return slider.knob->get_transform()->get_localPosition().x; }
    static OrvelEngine::GameObject* ObjectOf(OrvelEngine::Component& component) { return component.get_ownerGameObject().Get(); }

    // Share of a sprite kept by its right cut (from the left edge) and by
    // its left cut (up to the right edge).
    static float LeftShare(const SpriteRoot& s) { return s.cutBottomRight.x; }
    static float RightShare(const SpriteRoot& s) { return s.cutTopLeft.x; }
    // A ray straight down +z through a point of the world (as the main
    // camera casts).
    static POINTER_INFO RayPointer(InputEvent kind, float x, float y, int32_t type = kPointerTouch)
    {
        POINTER_INFO ptr = Pointer(kind, type);
        ptr.ray = OrvelEngine::Ray::Make({x, y, -100.0F}, {0.0F, 0.0F, 1.0F});
        return ptr;
    }
};

TEST_F(SliderTest, TheValueIsClampedAndTheSameValueAgainCallsNobody)
{
    Slider& slider = MakeSlider();
    const size_t invokesAtStart = Invokes().size();
    const int changesAtStart = log.changes;
    EXPECT_EQ(changesAtStart, 1) << "start applies the default value once";

    slider.set_Value(1.7F);
    EXPECT_FLOAT_EQ(slider.get_Value(), 1.0F);
    EXPECT_EQ(Invokes().size(), invokesAtStart + 1);
    EXPECT_EQ(Invokes().back().method, "OnSlide");
    EXPECT_EQ(Invokes().back().delay, 0.0F);
    EXPECT_EQ(log.changes, changesAtStart + 1);
    slider.set_Value(1.0F);
    slider.set_Value(3.0F);
    EXPECT_EQ(Invokes().size(), invokesAtStart + 1) << "the same value again calls nobody";
    EXPECT_EQ(log.changes, changesAtStart + 1);
    slider.set_Value(-0.2F);
    EXPECT_FLOAT_EQ(slider.get_Value(), 0.0F);
    EXPECT_EQ(log.changes, changesAtStart + 2);
    EXPECT_FLOAT_EQ(slider.defaultValue, 0.0F) << "after start the default stays";
}

TEST_F(SliderTest, AValueThatIsNoNumberIsKeptInsideTheRangeOfBothBars)
{
    const float nan = std::nanf("");
    Slider& slider = MakeSlider();
    slider.set_Value(0.5F);
    const int changes = log.changes;
    slider.set_Value(nan);
    EXPECT_FLOAT_EQ(slider.get_Value(), 0.0F) << "no number reads back as the split shows it";
    EXPECT_EQ(log.changes, changes + 1);
    EXPECT_NEAR(LeftShare(slider), slider.endFraction, 1e-5F);
    slider.set_Value(nan);
    EXPECT_EQ(log.changes, changes + 1) << "0 again calls nobody";
    Slider& unstarted = MakeSlider(false);
    unstarted.set_Value(nan);
    EXPECT_FLOAT_EQ(unstarted.defaultValue, 0.0F);

    ProgressBar* bar = NewControl<ProgressBar>("Loading", 10.0F, 2.0F);
    ASSERT_NE(bar, nullptr);
    bar->value = nan; // as a scene may carry it
    Wake(*bar);
    bar->Start();
    EXPECT_FLOAT_EQ(bar->get_Value(), 0.0F);
    bar->set_Value(0.3F);
    bar->set_Value(nan);
    EXPECT_FLOAT_EQ(bar->get_Value(), 0.0F);
    EXPECT_FLOAT_EQ(LeftShare(*bar), 0.0F);
}

TEST_F(SliderTest, AValueSetBeforeStartBecomesTheDefaultTheSliderStartsAt)
{
    Slider& slider = MakeSlider(false);
    slider.set_Value(0.3F);
    EXPECT_FLOAT_EQ(slider.defaultValue, 0.3F);
    EXPECT_EQ(log.changes, 0) << "no knob yet: nothing to tell";
    slider.Start();
    ASSERT_NE(slider.knob, nullptr);
    EXPECT_FLOAT_EQ(slider.get_Value(), 0.3F);
    EXPECT_NEAR(KnobX(slider), 1.0F + 0.3F * 8.0F, 1e-5F);
    EXPECT_EQ(log.changes, 1);
    EXPECT_EQ(Invokes().size(), 1U);
}

TEST_F(SliderTest, TheSplitFollowsTheKnobsTravelBetweenTheEndInsets)
{
    Slider& slider = MakeSlider();
    EXPECT_FLOAT_EQ(slider.endFraction, 0.1F);
    EXPECT_FLOAT_EQ(slider.travelFraction, 0.8F);
    ASSERT_NE(slider.remainderSprite, nullptr);
    const struct
    {
        float value, split, knobX;
    } cases[] = {{0.5F, 0.5F, 5.0F}, {0.0F, 0.1F, 1.0F}, {1.0F, 0.9F, 9.0F}, {0.25F, 0.3F, 3.0F}};
    for (const auto& c : cases)
    {
        slider.set_Value(c.value);
        EXPECT_NEAR(LeftShare(slider), c.split, 1e-5F) << "value " << c.value;
        EXPECT_NEAR(RightShare(*slider.remainderSprite), 1.0F - c.split, 1e-5F) << "value " << c.value;
        EXPECT_NEAR(KnobX(slider), c.knobX, 1e-5F) << "value " << c.value;
        EXPECT_NEAR(slider.knob->GetValue(), c.value, 1e-5F);
    }
}

TEST_F(SliderTest, TheKnobRestsWhereTheTenAnchorTableSays)
{
    // Width 10, height 4, end inset 1.
    const struct
    {
        int32_t anchor;
        float x, y;
    } table[] = {{0, 1, -2}, {1, -4, -2}, {2, -9, -2}, {3, 1, 0}, {4, -4, 0}, {5, -9, 0},
                 {6, 1, 2},  {7, -4, 2},  {8, -9, 2},  {9, -4, 0}, {12, 0, 0}};
    for (const auto& row : table)
    {
        Slider& slider = Make<Slider>("Slider " + std::to_string(row.anchor), 10.0F, 4.0F, false);
        slider.anchor = static_cast<SpriteAnchor>(row.anchor);
        slider.endInset = 1.0F;
        const OrvelEngine::Vector3 rest = slider.ComputeKnobStartPosition();
        EXPECT_FLOAT_EQ(rest.x, row.x) << "anchor " << row.anchor;
        EXPECT_FLOAT_EQ(rest.y, row.y) << "anchor " << row.anchor;
        EXPECT_FLOAT_EQ(rest.z, 0.0F);
    }
    Slider& slider = MakeSlider();
    ASSERT_NE(slider.knob, nullptr);
    EXPECT_FLOAT_EQ(slider.knob->restPosition.x, 1.0F) << "the knob woke where the slider put it";
    EXPECT_FLOAT_EQ(slider.knob->travelLength, 8.0F);
    EXPECT_EQ(slider.knob->slider, &slider);
    EXPECT_EQ(Durnex::StringToUtf8(ObjectOf(*slider.knob)->get_name().Get()), std::string("Volume") + KitLiterals::kKnobObjectSuffix);
    EXPECT_EQ(slider.knob->get_transform()->get_parentTransform()->get_ownerGameObject().Get(), ObjectOf(slider));
}

TEST_F(SliderTest, APressOnTheBarSetsTheValueAndTheKnobTakesTheDragFromThere)
{
    Slider& slider = MakeSlider();
    const int changesAtStart = log.changes;
    POINTER_INFO press = RayPointer(E::Press, 6.0F, 0.0F);
    slider.OnInput(press);
    EXPECT_FLOAT_EQ(slider.get_Value(), 0.625F);
    EXPECT_NEAR(KnobX(slider), 6.0F, 1e-5F);
    EXPECT_EQ(log.changes, changesAtStart + 1);
    // The knob noted where the drag starts: a step of 1 moves it by 1.
    slider.knob->OnInput(RayPointer(E::Drag, 7.0F, 0.0F));
    EXPECT_NEAR(KnobX(slider), 7.0F, 1e-5F);
    EXPECT_FLOAT_EQ(slider.get_Value(), 0.75F);
}

TEST_F(SliderTest, TheKnobClampsAtBothEndsTellsEveryStepAndMovesAgainOverTheTrack)
{
    Slider& slider = MakeSlider();
    slider.set_Value(0.5F);
    SliderKnob& knob = *slider.knob;
    const int changesBefore = log.changes;
    const size_t invokesBefore = Invokes().size();

    knob.OnInput(RayPointer(E::Press, 5.0F, 0.0F));
    EXPECT_EQ(log.changes, changesBefore) << "a press alone reports nothing";
    EXPECT_EQ(Invokes().size(), invokesBefore);

    const struct
    {
        float pointerX, knobX, value;
    } steps[] = {{20.0F, 9.0F, 1.0F}, {25.0F, 9.0F, 1.0F}, {8.0F, 8.0F, 0.875F},
                 {-30.0F, 1.0F, 0.0F}, {-40.0F, 1.0F, 0.0F}, {2.0F, 2.0F, 0.125F}};
    int told = 0;
    for (const auto& s : steps)
    {
        knob.OnInput(RayPointer(E::Drag, s.pointerX, 0.0F));
        ++told;
        EXPECT_NEAR(KnobX(slider), s.knobX, 1e-5F) << "pointer at " << s.pointerX;
        EXPECT_NEAR(slider.get_Value(), s.value, 1e-5F) << "pointer at " << s.pointerX;
        EXPECT_EQ(log.changes, changesBefore + told) << "every step tells, moved or not";
        EXPECT_EQ(Invokes().size(), invokesBefore + static_cast<size_t>(told));
    }
    EXPECT_NEAR(LeftShare(slider), 0.1F + 0.125F * 0.8F, 1e-5F);
}

TEST_F(SliderTest, ADisabledKnobNeitherMovesNorReportsButPassesInputUp)
{
    Slider& slider = MakeSlider();
    kit_player::BenchContainer& panel = AddContainer(*NewObject("Panel"));
    slider.knob->set_Container(&panel);
    slider.set_isUsable(false);
    EXPECT_FALSE(slider.knob->get_isUsable());
    const int changesBefore = log.changes;
    const float x = KnobX(slider);

    slider.knob->OnInput(RayPointer(E::Press, 1.0F, 0.0F));
    slider.knob->OnInput(RayPointer(E::Drag, 6.0F, 0.0F));
    EXPECT_FLOAT_EQ(KnobX(slider), x);
    EXPECT_EQ(log.changes, changesBefore);
    ASSERT_EQ(panel.record->received.size(), 2U);
    EXPECT_TRUE(panel.record->received[1].passedUp);
    EXPECT_EQ(panel.record->received[1].eventKind, E::Drag);

    slider.set_isUsable(true);
    slider.knob->OnInput(RayPointer(E::Press, 1.0F, 0.0F));
    slider.knob->OnInput(RayPointer(E::Drag, 3.0F, 0.0F));
    EXPECT_NEAR(KnobX(slider), 3.0F, 1e-5F) << "enabled again, it moves";
}

TEST_F(SliderTest, APointerRayAlongTheKnobsPlaneMeasuresAtItsOrigin)
{
    Slider& slider = MakeSlider();
    POINTER_INFO press = Pointer(E::Press, kPointerTouch);
    press.ray = OrvelEngine::Ray::Make({4.0F, 0.0F, 0.0F}, {1.0F, 0.0F, 0.0F});
    const OrvelEngine::Vector3 hit = slider.knob->LocalHitPoint(press.ray);
    EXPECT_FLOAT_EQ(slider.knob->hitDistance, 0.0F);
    EXPECT_FLOAT_EQ(hit.x, 4.0F);
}

// A bar no wider than its two insets leaves the knob no travel, and a bar of
// no width has no fraction to compute: neither divides by zero.
TEST_F(SliderTest, ABarWithoutTravelOrWidthKeepsTheValueAtZeroAndNoNaNReachesAPosition)
{
    const struct
    {
        float width, inset;
    } bars[] = {{2.0F, 1.0F}, {0.0F, 0.0F}};
    for (const auto& b : bars)
    {
        const float width = b.width;
        log = CallbackLog{};
        Slider& slider = MakeSlider(true, width, b.inset);
        ASSERT_NE(slider.knob, nullptr);
        EXPECT_FALSE(std::isnan(slider.endFraction)) << "width " << width;
        EXPECT_FALSE(std::isnan(slider.travelFraction));
        slider.OnInput(RayPointer(E::Press, 0.5F, 0.0F));
        EXPECT_FLOAT_EQ(slider.get_Value(), 0.0F) << "width " << width;
        slider.knob->OnInput(RayPointer(E::Drag, 5.0F, 0.0F));
        EXPECT_FLOAT_EQ(slider.get_Value(), 0.0F) << "width " << width;
        EXPECT_FALSE(std::isnan(LeftShare(slider)));
        slider.SetSize(width, 4.0F);
        slider.set_Value(0.7F);
        EXPECT_FALSE(std::isnan(slider.knob->GetValue()));
    }
    EXPECT_EQ(NonFiniteMoves::moves, 0) << "every position given was a number";
}

TEST_F(SliderTest, AResizeMovesTheKnobsRestAndTravel)
{
    Slider& slider = MakeSlider();
    slider.set_Value(0.5F);
    slider.SetAnchor(SpriteAnchor::MiddleCenter);
    slider.SetSize(20.0F, 4.0F);
    EXPECT_FLOAT_EQ(slider.knob->restPosition.x, 1.0F - 10.0F);
    EXPECT_FLOAT_EQ(slider.knob->travelLength, 18.0F);
    EXPECT_NEAR(KnobX(slider), -9.0F + 9.0F, 1e-5F);
    EXPECT_FLOAT_EQ(slider.remainderSprite->width, 20.0F);
}

TEST_F(SliderTest, TheMadePartsFollowTheBarsVisibilityColourClippingAndContainer)
{
    kit_player::BenchContainer& panel = AddContainer(*NewObject("Panel"));
    Slider& slider = MakeSlider(false);
    slider.container = &panel;
    slider.Start();
    ASSERT_GE(panel.record->added.size(), 2U);
    EXPECT_EQ(panel.record->added[panel.record->added.size() - 2], ObjectOf(*slider.knob)) << "the knob first";
    EXPECT_EQ(panel.record->added.back(), ObjectOf(*slider.remainderSprite));

    slider.Hide(true);
    EXPECT_TRUE(slider.knob->IsHidden());
    EXPECT_TRUE(slider.remainderSprite->IsHidden());
    slider.Hide(false);
    EXPECT_FALSE(slider.remainderSprite->IsHidden());
    const OrvelEngine::Color red{1.0F, 0.0F, 0.0F, 1.0F};
    slider.SetColor(red);
    EXPECT_EQ(slider.remainderSprite->get_Color().g, 0.0F);
    EXPECT_EQ(slider.knob->get_Color().g, 0.0F);
    slider.set_ClipOn(true);
    EXPECT_TRUE(slider.remainderSprite->get_ClipOn());
    EXPECT_TRUE(slider.knob->get_ClipOn());

    kit_player::BenchContainer& other = AddContainer(*NewObject("Other"));
    slider.set_Container(&other);
    EXPECT_EQ(panel.record->removed.size() >= 2, true);
    EXPECT_NE(std::find(other.record->added.begin(), other.record->added.end(), ObjectOf(*slider.remainderSprite)), other.record->added.end());
    EXPECT_NE(std::find(other.record->added.begin(), other.record->added.end(), ObjectOf(*slider.knob)), other.record->added.end());
}

TEST_F(SliderTest, InputCallbacksLiveOnTheKnob)
{
    Slider& slider = MakeSlider();
    CallbackLog input;
    slider.AddInputDelegate(input.InputEntry());
    slider.knob->OnInput(RayPointer(E::Press, 3.0F, 0.0F));
    EXPECT_EQ(input.inputs, 1);
    slider.RemoveInputDelegate(input.InputEntry());
    slider.knob->OnInput(RayPointer(E::Drag, 4.0F, 0.0F));
    EXPECT_EQ(input.inputs, 1);
}

TEST_F(SliderTest, AProgressBarAppliesEverySplitAndTellsNobody)
{
    CountingBar* bar = NewControl<CountingBar>("Health", 10.0F, 2.0F);
    ASSERT_NE(bar, nullptr);
    StateSprite& barLayer = Layer("Shine", {KitLiterals::kBarLayerStateNames[0]});
    StateSprite& restLayer = Layer("Shadow", {KitLiterals::kBarLayerStateNames[1]});
    bar->barLayers.push_back(&barLayer);
    bar->remainderLayers.push_back(&restLayer);
    bar->AddChangeDelegate(log.ChangeEntry());
    Wake(*bar);
    bar->Start();
    ASSERT_NE(bar->remainderSprite, nullptr);
    EXPECT_EQ(bar->barLayerStates, std::vector<int32_t>({0}));
    EXPECT_EQ(bar->remainderLayerStates, std::vector<int32_t>({0}));
    EXPECT_EQ(bar->GetTransitions(0), nullptr) << "no control states";

    bar->set_Value(0.4F);
    const int cuts = bar->rightCuts;
    bar->set_Value(0.4F);
    EXPECT_EQ(bar->rightCuts, cuts + 1) << "set twice to one value, the split is applied twice";
    EXPECT_NEAR(LeftShare(*bar), 0.4F, 1e-5F);
    EXPECT_NEAR(RightShare(*bar->remainderSprite), 0.6F, 1e-5F);
    EXPECT_NEAR(LeftShare(barLayer), 0.4F, 1e-5F);
    EXPECT_NEAR(RightShare(restLayer), 0.6F, 1e-5F) << "the remainder layer keeps 1 - a on the right";
    EXPECT_FLOAT_EQ(LeftShare(restLayer), 1.0F) << "its later left cut won";
    bar->set_Value(7.0F);
    EXPECT_FLOAT_EQ(bar->get_Value(), 1.0F);
    EXPECT_EQ(log.changes, 0);
    EXPECT_TRUE(Invokes().empty());
}

TEST_F(SliderTest, ANullBarLayerIsReportedAndSkipped)
{
    ProgressBar& bar = Make<ProgressBar>("Fuel", 10.0F, 2.0F, false);
    bar.barLayers.push_back(nullptr);
    bar.Start();
    const std::vector<std::string> errors = Logged(kLogKindError);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("Fuel"), std::string::npos);
    bar.set_Value(0.5F);
    EXPECT_NEAR(LeftShare(bar), 0.5F, 1e-5F);
}

TEST_F(SliderTest, WithoutARemainderSpriteOnlyTheKnobIsMade)
{
    Slider& slider = MakeSlider(false);
    slider.noRemainderSprite = true;
    slider.Start();
    EXPECT_EQ(slider.remainderSprite, nullptr);
    ASSERT_NE(slider.knob, nullptr);
    slider.set_Value(0.5F);
    EXPECT_NEAR(LeftShare(slider), 0.5F, 1e-5F);
}

// A finger goes down over the bar through the engine's touch table: the
// scene UI manager's ray through the main camera (a hundredth of a unit per
// pixel) finds the slider's own trigger box, the press sets the value and
// hands the pointer to the knob, and the finger's drags then move the knob.
TEST_F(SliderTest, AFingerOnTheTouchTablePressesTheBarAndDragsTheKnob)
{
    RemoveUIManager(uiManager);
    uiManager = AddUIManager(true, PointerMode::Touch);
    ASSERT_NO_FATAL_FAILURE(Frame());
    Slider& slider = MakeSlider(false);
    // The bar from x -5 to 5: a slider x of u is screen pixel 512 + 100 (u - 5).
    slider.get_transform()->set_position(OrvelEngine::Vector3{-5.0F, 0.0F, 0.0F});
    slider.Start();
    // A trigger box over the whole bar, as a scene gives it one (the box the
    // slider fits itself covers only the part of the bar left of the knob).
    slider.AddCollider();
    ASSERT_NE(slider.collider, nullptr);
    kit_player::EngineBox(slider.collider).SetSize(Vector3f(10.0F, 4.0F, 1.0F));
    kit_player::EngineBox(slider.collider).SetCenter(Vector3f(5.0F, 0.0F, 0.0F));
    auto pixel = [](float u) { return kit_player::kScreenWidth / 2 + 100.0F * (u - 5.0F); };
    const float y = kit_player::kScreenHeight / 2;

    const int finger = m_Touches->Down(pixel(6.0F), y);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_FLOAT_EQ(slider.get_Value(), 0.625F);
    POINTER_INFO record{};
    ASSERT_TRUE(UIManager::get_instance()->GetPointerFor(slider.knob, record)) << "the pointer now targets the knob";
    EXPECT_FALSE(UIManager::get_instance()->GetPointerFor(&slider, record));

    m_Touches->Move(finger, pixel(9.5F), y);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_NEAR(KnobX(slider), 9.0F, 1e-4F);
    EXPECT_FLOAT_EQ(slider.get_Value(), 1.0F);
    m_Touches->Move(finger, pixel(4.0F), y);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_NEAR(KnobX(slider), 4.0F, 1e-4F);
    EXPECT_NEAR(slider.get_Value(), 0.375F, 1e-5F);
    m_Touches->Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// The finger that pressed the bar and drags the knob is still down when the
// slider's object, or only its knob's, is destroyed: the UI manager keeps
// handing the finger's records to the knob until it lifts, and the gone
// parts neither move nor report; a later press on a bar whose knob is gone
// raises nothing either.
TEST_F(SliderTest, ASliderOrKnobDestroyedUnderAHeldFingerTakesNoMoreInput)
{
    RemoveUIManager(uiManager);
    uiManager = AddUIManager(true, PointerMode::Touch);
    ASSERT_NO_FATAL_FAILURE(Frame());
    auto pixel = [](float u) { return kit_player::kScreenWidth / 2 + 100.0F * (u - 5.0F); };
    const float y = kit_player::kScreenHeight / 2;
    for (const bool onlyTheKnob : {false, true})
    {
        SCOPED_TRACE(onlyTheKnob ? "knob destroyed" : "slider destroyed");
        const size_t raised = ScriptExceptions().size();
        Slider& slider = MakeSlider(false);
        slider.get_transform()->set_position(OrvelEngine::Vector3{-5.0F, 0.0F, 0.0F});
        slider.Start();
        slider.AddCollider();
        ASSERT_NE(slider.collider, nullptr);
        kit_player::EngineBox(slider.collider).SetSize(Vector3f(10.0F, 4.0F, 1.0F));
        kit_player::EngineBox(slider.collider).SetCenter(Vector3f(5.0F, 0.0F, 0.0F));
        const int finger = m_Touches->Down(pixel(6.0F), y);
        ASSERT_NO_FATAL_FAILURE(Frame());
        m_Touches->Move(finger, pixel(7.0F), y);
        ASSERT_NO_FATAL_FAILURE(Frame());
        ASSERT_NEAR(KnobX(slider), 7.0F, 1e-4F) << "the knob follows the finger";
        const int changes = log.changes;
        OrvelEngine::GameObject* gone = onlyTheKnob ? ObjectOf(*slider.knob) : ObjectOf(slider);
        OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(gone));
        for (const float u : {8.0F, 3.0F, 9.0F})
        {
            m_Touches->Move(finger, pixel(u), y);
            ASSERT_NO_FATAL_FAILURE(Frame());
        }
        m_Touches->Lift(finger);
        ASSERT_NO_FATAL_FAILURE(Frame());
        EXPECT_EQ(log.changes, changes);
        if (onlyTheKnob)
        {
            const int again = m_Touches->Down(pixel(3.0F), y);
            ASSERT_NO_FATAL_FAILURE(Frame());
            m_Touches->Move(again, pixel(4.0F), y);
            ASSERT_NO_FATAL_FAILURE(Frame());
            m_Touches->Lift(again);
            ASSERT_NO_FATAL_FAILURE(Frame());
            OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(ObjectOf(slider)));
        }
        const std::vector<std::string> exceptions = ScriptExceptions();
        EXPECT_EQ(std::vector<std::string>(exceptions.begin() + static_cast<std::ptrdiff_t>(raised), exceptions.end()),
                  std::vector<std::string>{});
    }
}
} // namespace
} // namespace kit_test
