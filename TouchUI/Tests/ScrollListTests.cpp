// The scroll list over a fake hierarchy: where items sit after the
// incremental and the full layout in every orientation, direction and
// alignment; dragging, over-scroll, springing back, coasting, the wheel,
// glides and snapping; inserting, removing, clearing over frames and the
// selection; and which items the clipping pass shows, clips and hides.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/TestSupport/FakeListEngine.h"

namespace kit_test
{
namespace
{
using OrvelEngine::Vector2;
using OrvelEngine::Vector3;

struct ChangeCount
{
    int changes = 0;
    static void Changed(void* self, IUIObject*) { ++static_cast<ChangeCount*>(self)->changes; }
};

class RecordingListContainer : public IControlContainer
{
public:
    std::vector<OrvelEngine::GameObject*> added, removed;
    void AddChild(OrvelEngine::GameObject* g) override { added.push_back(g); }
    void RemoveChild(OrvelEngine::GameObject* g) override { removed.push_back(g); }
    void AddAffectedObject(OrvelEngine::GameObject*) override {}
    void RemoveAffectedObject(OrvelEngine::GameObject*) override {}
};

class ScrollListTest : public ::testing::Test
{
protected:
    FakeListEngine engine;
    FakeListNode& listNode = engine.NewNode("List");
    std::unique_ptr<ScrollList> list;
    std::vector<std::unique_ptr<FakeListItem>> items;

    // A list with a view of (w, h), not yet awake.
    ScrollList& MakeList(ScrollList::Orientation o, ScrollList::Direction d, float w, float h, float spacing = 0.0F)
    {
        list = std::make_unique<ScrollList>(listNode.AsTransform(), listNode.AsGameObject(), "List");
        list->orientation = o;
        list->direction = d;
        list->viewSize = Vector2{w, h};
        list->itemSpacing = spacing;
        list->managerDragThreshold = 0.5F;
        return *list;
    }
    FakeListItem& NewItem(Vector2 topLeft = {-5.0F, 5.0F}, Vector2 bottomRight = {5.0F, -5.0F})
    {
        FakeListNode& node = engine.NewNode("Item" + std::to_string(items.size()));
        items.push_back(std::make_unique<FakeListItem>(node, topLeft, bottomRight));
        return *items.back();
    }
    void AddItems(int n)
    {
        for (int i = 0; i < n; ++i)
            list->AddItem(&NewItem());
    }
    Vector3 At(int i) { return items[static_cast<size_t>(i)]->node.local; }
    Vector3 Mover() { return FakeListNode::From(list->mover)->local; }

    // A pointer that moved from y0 to y1 (or x0 to x1) in the list's plane.
    static POINTER_INFO Move(Vector3 from, Vector3 to, InputEvent kind = InputEvent::Drag)
    {
        POINTER_INFO ptr;
        ptr.eventKind = kind;
        ptr.isDown = true;
        ptr.pressPos = Vector3{0.0F, 0.0F, 0.0F};
        ptr.pointerPos = Vector3{100.0F, 0.0F, 0.0F};
        ptr.delta = Vector3::op_Subtraction(to, from);
        ptr.lastRay = OrvelEngine::Ray::Make(Vector3{from.x, from.y, -10.0F}, Vector3{0.0F, 0.0F, 1.0F});
        ptr.ray = OrvelEngine::Ray::Make(Vector3{to.x, to.y, -10.0F}, Vector3{0.0F, 0.0F, 1.0F});
        return ptr;
    }
    void Frame(float seconds = 1.0F / 60.0F)
    {
        engine.now += seconds;
        list->Update();
    }
    // Ten items of extent 10 in a vertical view of height 36: overflow 64.
    void TallVerticalList(ScrollList::Direction d = ScrollList::Forward)
    {
        MakeList(ScrollList::Vertical, d, 20.0F, 36.0F);
        AddItems(10);
    }
};

// ---- data model ----------------------------------------------------------------

TEST_F(ScrollListTest, ANewListStartsAtTheStartOfItsDirectionWithNoItems)
{
    for (auto [dir, expected] : {std::pair{ScrollList::Forward, 0.0F}, std::pair{ScrollList::Reverse, 1.0F}})
    {
        MakeList(ScrollList::Vertical, dir, 10.0F, 10.0F);
        EXPECT_EQ(list->Count(), 0);
        EXPECT_TRUE(list->get_isUsable());
        EXPECT_TRUE(list->noTouch);
        list->Awake();
        EXPECT_EQ(list->get_ScrollPosition(), expected);
    }
}

TEST_F(ScrollListTest, SettingTheSameContainerAgainChangesNothingAndANewOneTakesEveryItem)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    AddItems(3);
    RecordingListContainer first, second;
    list->set_Container(&first);
    ASSERT_EQ(first.added.size(), 3U);
    list->set_Container(&first);
    EXPECT_EQ(first.added.size(), 3U);
    EXPECT_TRUE(first.removed.empty());
    list->set_Container(&second);
    EXPECT_EQ(first.removed.size(), 3U);
    EXPECT_EQ(second.added.size(), 3U);
    EXPECT_EQ(second.added[2], items[2]->get_gameObject());
}

TEST_F(ScrollListTest, TheUsableFlagReachesEveryItem)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    list->set_isUsable(false);
    EXPECT_FALSE(list->get_isUsable());
    AddItems(2);
    list->set_isUsable(false);
    EXPECT_FALSE(items[0]->usable);
    EXPECT_FALSE(items[1]->usable);
}

// ---- layout ------------------------------------------------------------------------

TEST_F(ScrollListTest, AppendedItemsSitOneSpacingApartAndAFullLayoutCountsOneSpacingMore)
{
    MakeList(ScrollList::Horizontal, ScrollList::Forward, 30.0F, 10.0F, 2.0F);
    AddItems(3);
    EXPECT_FLOAT_EQ(At(1).x - At(0).x, 12.0F);
    EXPECT_FLOAT_EQ(At(2).x - At(1).x, 12.0F);
    EXPECT_FLOAT_EQ(At(0).x, -15.0F + 2.0F + 5.0F);
    EXPECT_FLOAT_EQ(list->GetOverflowLength(), 34.0F + 4.0F - 30.0F);
    list->LayOutItems();
    EXPECT_FLOAT_EQ(list->GetOverflowLength(), 36.0F + 4.0F - 30.0F);
    EXPECT_FLOAT_EQ(At(1).x - At(0).x, 12.0F);
}

TEST_F(ScrollListTest, WithoutSpaceAtTheEndsOneItemsContentIsItsExtent)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F, 3.0F);
    list->spaceAtEnds = false;
    AddItems(1);
    list->LayOutItems();
    EXPECT_FLOAT_EQ(list->GetContentLength(), 10.0F);
    EXPECT_FLOAT_EQ(At(0).y, 15.0F - 5.0F);
}

TEST_F(ScrollListTest, ContentShorterThanTheViewKeepsTheMoverAtTheOrigin)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 50.0F);
    AddItems(2);
    ASSERT_LT(list->GetOverflowLength(), 0.0F);
    for (float p : {0.0F, 0.5F, 1.0F, 3.0F, -2.0F})
    {
        list->ScrollTo(p);
        EXPECT_EQ(Mover().x, 0.0F);
        EXPECT_EQ(Mover().y, 0.0F);
    }
}

struct PlacementCase
{
    ScrollList::Orientation orientation;
    ScrollList::Direction direction;
    int32_t alignment;
    Vector2 first;
    Vector2 second;
};

TEST_F(ScrollListTest, ItemsArePlacedByOrientationDirectionAndAlignment)
{
    using S = ScrollList;
    // View 40 x 30, spacing 2 at the ends; items with edges (-2, 3)..(6, -5).
    const PlacementCase cases[] = {
        {S::Horizontal, S::Forward, S::LeftOrTop, {-16, 12}, {-6, 12}},
        {S::Horizontal, S::Forward, S::Center, {-16, 0}, {-6, 0}},
        {S::Horizontal, S::Forward, S::RightOrBottom, {-16, -10}, {-6, -10}},
        {S::Horizontal, S::Reverse, S::LeftOrTop, {12, 12}, {2, 12}},
        {S::Horizontal, S::Reverse, S::Center, {12, 0}, {2, 0}},
        {S::Horizontal, S::Reverse, S::RightOrBottom, {12, -10}, {2, -10}},
        {S::Vertical, S::Forward, S::LeftOrTop, {-18, 10}, {-18, 0}},
        {S::Vertical, S::Forward, S::Center, {0, 10}, {0, 0}},
        {S::Vertical, S::Forward, S::RightOrBottom, {14, 10}, {14, 0}},
        {S::Vertical, S::Reverse, S::LeftOrTop, {-18, -8}, {-18, 2}},
        {S::Vertical, S::Reverse, S::Center, {0, -8}, {0, 2}},
        {S::Vertical, S::Reverse, S::RightOrBottom, {14, -8}, {14, 2}},
        {S::Vertical, S::Forward, 7, {0, 10}, {0, 0}},
    };
    for (const PlacementCase& c : cases)
    {
        const std::string placement = (testing::Message() << "orientation " << c.orientation << " direction " << c.direction
                                                          << " alignment " << c.alignment)
                                          .GetString();
        items.clear();
        MakeList(c.orientation, c.direction, 40.0F, 30.0F, 2.0F);
        list->alignment = static_cast<ScrollList::Alignment>(c.alignment);
        list->AddItem(&NewItem({-2.0F, 3.0F}, {6.0F, -5.0F}));
        list->AddItem(&NewItem({-2.0F, 3.0F}, {6.0F, -5.0F}));
        // One trace level: the test framework's trace stack lives as long as
        // the process, and a deeper one would grow it outside the engine run
        // of an earlier test that made it (a block the engine cannot give back).
        for (int pass = 0; pass < 2; ++pass)
        {
            SCOPED_TRACE(placement + (pass == 0 ? ", incremental" : ", full"));
            EXPECT_FLOAT_EQ(At(0).x, c.first.x);
            EXPECT_FLOAT_EQ(At(0).y, c.first.y);
            EXPECT_FLOAT_EQ(At(1).x, c.second.x);
            EXPECT_FLOAT_EQ(At(1).y, c.second.y);
            list->LayOutItems();
        }
    }
}

TEST_F(ScrollListTest, AScrollPositionMovesTheMoverAgainstTheDirectionOfReading)
{
    using S = ScrollList;
    const struct
    {
        S::Orientation o;
        S::Direction d;
        Vector3 atOne;
    } cases[] = {
        {S::Vertical, S::Forward, {0, 64, 0}},
        {S::Vertical, S::Reverse, {0, -64, 0}},
        {S::Horizontal, S::Forward, {-64, 0, 0}},
        {S::Horizontal, S::Reverse, {64, 0, 0}},
    };
    for (const auto& c : cases)
    {
        items.clear();
        MakeList(c.o, c.d, 36.0F, 36.0F);
        AddItems(10);
        list->ScrollTo(1.0F);
        EXPECT_FLOAT_EQ(Mover().x, c.atOne.x);
        EXPECT_FLOAT_EQ(Mover().y, c.atOne.y);
        list->ScrollTo(std::nanf(""));
        EXPECT_EQ(list->get_ScrollPosition(), 1.0F);
    }
}

TEST_F(ScrollListTest, ItemsAddedWhileLayoutWaitsAreAllPlacedByTheNextFrame)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    list->layOutAtOnce = false;
    AddItems(3);
    list->InsertItem(&NewItem(), 1);
    EXPECT_EQ(items[2]->GetIndex(), 2) << "the following items keep their old indices until the pass";
    EXPECT_EQ(list->newItems.size(), 4U);
    Frame();
    EXPECT_TRUE(list->newItems.empty());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->GetItem(i)->GetIndex(), i);
    EXPECT_FLOAT_EQ(FakeListNode::From(list->GetItem(3)->get_transform())->local.y, 15.0F - 5.0F - 30.0F);
}

// ---- scrolling and input -----------------------------------------------------------

TEST_F(ScrollListTest, DraggingUpRaisesAForwardListAndLowersAReverseOne)
{
    for (auto [dir, sign] : {std::pair{ScrollList::Forward, 1.0F}, std::pair{ScrollList::Reverse, -1.0F}})
    {
        items.clear();
        TallVerticalList(dir);
        list->ScrollTo(0.5F);
        list->OnInput(Move({0, 0, 0}, {0, 6.4F, 0}));
        EXPECT_NEAR(list->get_ScrollPosition(), 0.5F + sign * 0.1F, 1e-5F);
        EXPECT_TRUE(list->isScrolling);
        EXPECT_FALSE(list->noTouch);
    }
}

TEST_F(ScrollListTest, ADragBeyondEitherEndStopsFollowingHalfAViewPast)
{
    TallVerticalList();
    const float allowance = 36.0F / 64.0F * 0.5F;
    ASSERT_FLOAT_EQ(list->overscrollAllowance, allowance);
    list->ScrollTo(1.0F);
    list->OnInput(Move({0, 0, 0}, {0, 6.4F, 0}));
    float firstStep = list->get_ScrollPosition() - 1.0F;
    EXPECT_GT(firstStep, 0.0F);
    EXPECT_LT(firstStep, 0.1F) << "the movement past the end is scaled down";
    for (int i = 0; i < 200; ++i)
        list->OnInput(Move({0, 0, 0}, {0, 6.4F, 0}));
    EXPECT_LE(list->get_ScrollPosition(), 1.0F + allowance + 1e-5F);
    list->ScrollTo(1.0F + allowance);
    list->OnInput(Move({0, 0, 0}, {0, 6.4F, 0}));
    EXPECT_FLOAT_EQ(list->get_ScrollPosition(), 1.0F + allowance);

    list->ScrollTo(-allowance);
    list->OnInput(Move({0, 0, 0}, {0, -6.4F, 0}));
    EXPECT_FLOAT_EQ(list->get_ScrollPosition(), -allowance);
}

TEST_F(ScrollListTest, AReleasePastTheEndSpringsBackAndComesToRest)
{
    for (float start : {1.0F, 0.0F})
    {
        items.clear();
        TallVerticalList();
        list->ScrollTo(start);
        float dy = start > 0.5F ? 6.4F : -6.4F;
        for (int i = 0; i < 4; ++i)
        {
            list->OnInput(Move({0, 0, 0}, {0, dy, 0}));
            Frame(0.03F);
        }
        list->OnInput(Move({0, 0, 0}, {0, 0, 0}, InputEvent::Release));
        ASSERT_TRUE(list->isScrolling);
        int frames = 0;
        while (list->isScrolling && frames < 2000)
        {
            Frame();
            ++frames;
        }
        EXPECT_FALSE(list->isScrolling);
        EXPECT_GE(list->get_ScrollPosition(), 0.0F);
        EXPECT_LE(list->get_ScrollPosition(), 1.001F);
    }
}

TEST_F(ScrollListTest, APointerHeldStillBeforeReleaseGivesNoCoasting)
{
    for (bool holdStill : {false, true})
    {
        items.clear();
        TallVerticalList();
        list->ScrollTo(0.2F);
        list->OnInput(Move({0, 0, 0}, {0, 3.2F, 0}));
        Frame(0.07F);
        if (holdStill)
        {
            list->OnInput(Move({0, 0, 0}, {0, 0, 0}, InputEvent::None));
            Frame(0.07F);
        }
        list->OnInput(Move({0, 0, 0}, {0, 0, 0}, InputEvent::Release));
        float released = list->get_ScrollPosition();
        for (int i = 0; i < 30; ++i)
            Frame();
        if (holdStill)
            EXPECT_FLOAT_EQ(list->get_ScrollPosition(), released);
        else
            EXPECT_GT(list->get_ScrollPosition(), released + 0.01F) << "a flick coasts on";
    }
}

TEST_F(ScrollListTest, TheWheelNeverLeavesTheRange)
{
    TallVerticalList();
    for (float amount : {0.1F, -0.1F, 5.0F, -5.0F, 0.3F})
    {
        list->OnWheel(amount);
        EXPECT_GE(list->get_ScrollPosition(), 0.0F);
        EXPECT_LE(list->get_ScrollPosition(), 1.0F);
    }
    list->ScrollTo(0.5F);
    list->OnWheel(-0.064F);
    EXPECT_NEAR(list->get_ScrollPosition(), 0.6F, 1e-5F);
    list->ScrollTo(1.5F);
    EXPECT_EQ(list->get_ScrollPosition(), 1.5F) << "only the wheel clamps";
}

TEST_F(ScrollListTest, BothGlideFormsTakeHalfASecondWithTheExponentialEasing)
{
    static_assert(!std::is_invocable_v<void (ScrollList::*)(IUIListObject*, GlideSeconds, EasingKind), ScrollList&, IUIListObject*, float, int>,
                  "a bare float never binds as the game form's duration");
    const EasingKind easing = static_cast<EasingKind>(22);
    std::vector<std::vector<float>> tracks;
    for (int form = 0; form < 2; ++form)
    {
        items.clear();
        engine.now = 0.0F;
        TallVerticalList();
        if (form == 0)
            list->ScrollToItem(items[5].get(), easing, 0.5F);
        else
            list->ScrollToItem(items[5].get(), GlideSeconds(0.5F), easing);
        EXPECT_FLOAT_EQ(list->autoScrollDuration, 0.5F);
        EXPECT_EQ(list->autoScrollEasing, KitoAnimation::GetInterpolator(easing));
        std::vector<float> track;
        for (int i = 0; i < 6; ++i)
        {
            Frame(0.1F);
            track.push_back(list->get_ScrollPosition());
        }
        EXPECT_FALSE(list->autoScrolling);
        EXPECT_FLOAT_EQ(track.back(), (50.0F - 13.0F) / 64.0F);
        EXPECT_LT(track[0], track[1]);
        tracks.push_back(track);
    }
    EXPECT_EQ(tracks[0], tracks[1]);
}

TEST_F(ScrollListTest, AGlideToTheFirstItemIsNotClamped)
{
    TallVerticalList();
    list->ScrollToItem(items[0].get(), 0.2F);
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_FLOAT_EQ(list->get_ScrollPosition(), -13.0F / 64.0F);
    EXPECT_EQ(list->GetSnappedItem(), items[0].get());
}

TEST_F(ScrollListTest, SnappingBetweenTwoEquallyNearItemsStaysOnTheLowerIndex)
{
    TallVerticalList();
    // Items 2 and 3 are at 7/64 and 17/64: 12/64 lies halfway.
    list->ScrollTo(12.0F / 64.0F);
    list->SnapToNearestItem();
    EXPECT_EQ(list->GetSnappedItem(), items[2].get());
    EXPECT_FLOAT_EQ(list->autoScrollDuration, list->shortestSnapTime);
    list->ScrollTo(12.5F / 64.0F);
    list->SnapToNearestItem();
    EXPECT_EQ(list->GetSnappedItem(), items[3].get());
}

TEST_F(ScrollListTest, SnappingWithoutFrictionSnapsFromWhereTheListIs)
{
    TallVerticalList();
    list->inertiaFriction = 0.0F;
    list->ScrollTo(17.0F / 64.0F);
    list->scrollDelta = 0.05F;
    list->SnapToNearestItem();
    EXPECT_EQ(list->GetSnappedItem(), items[3].get());
    EXPECT_FLOAT_EQ(list->autoScrollDuration, list->shortestSnapTime);
    EXPECT_TRUE(std::isfinite(list->autoScrollTarget));
}

TEST_F(ScrollListTest, AFlickWithFrictionSnapsWhereCoastingWouldEnd)
{
    TallVerticalList();
    list->ScrollTo(0.0F);
    list->scrollDelta = 0.004F; // coasting would carry it 0.1 further
    list->SnapToNearestItem();
    EXPECT_EQ(list->GetSnappedItem(), items[2].get());
    EXPECT_GT(list->autoScrollDuration, list->shortestSnapTime);
}

TEST_F(ScrollListTest, AListWithoutScrollRangeIgnoresMovementAndStaysFinite)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    AddItems(3);
    ASSERT_EQ(list->GetOverflowLength(), 0.0F);
    list->OnInput(Move({0, 0, 0}, {0, 5.0F, 0}));
    list->OnWheel(1.0F);
    list->ScrollToItem(items[2].get(), 0.5F);
    list->scrollDelta = 0.1F;
    list->SnapToNearestItem();
    list->OnInput(Move({0, 0, 0}, {0, 0, 0}, InputEvent::Release));
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_TRUE(std::isfinite(list->get_ScrollPosition()));
    EXPECT_EQ(Mover().y, 0.0F);
    EXPECT_TRUE(std::isfinite(list->overscrollAllowance));
}

TEST_F(ScrollListTest, ATapWithinTheThresholdStaysATapAndALongerOneBecomesARelease)
{
    TallVerticalList();
    struct Seen
    {
        std::vector<POINTER_INFO> records;
        static void Input(void* self, POINTER_INFO& ptr) { static_cast<Seen*>(self)->records.push_back(ptr); }
    } seen;
    list->AddInputDelegate({&seen, &Seen::Input});
    POINTER_INFO ptr;
    ptr.eventKind = InputEvent::Tap;
    ptr.pointerPos = Vector3{0.3F, 0.0F, 0.0F};
    list->OnInput(ptr);
    ptr.pointerPos = Vector3{3.0F, 0.0F, 0.0F};
    list->OnInput(ptr);
    ASSERT_EQ(seen.records.size(), 2U);
    EXPECT_EQ(seen.records[0].eventKind, InputEvent::Tap);
    EXPECT_TRUE(seen.records[0].tapCandidate);
    EXPECT_EQ(seen.records[1].eventKind, InputEvent::Release);
    EXPECT_FALSE(seen.records[1].tapCandidate);
}

// ---- items and selection -------------------------------------------------------------

TEST_F(ScrollListTest, InsertionPositionsOutsideTheListAreClamped)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    AddItems(2);
    FakeListItem& late = NewItem();
    list->InsertItem(&late, 99);
    EXPECT_EQ(list->GetItem(2), &late);
    FakeListItem& early = NewItem();
    list->InsertItem(&early, -4);
    EXPECT_EQ(list->GetItem(0), &early);
    EXPECT_EQ(early.GetList(), list.get());
    EXPECT_EQ(early.node.parent, FakeListNode::From(list->mover));
    EXPECT_EQ(list->GetItem(4), nullptr);
    EXPECT_EQ(list->GetItem(-1), nullptr);
}

TEST_F(ScrollListTest, AppendingWithEaseMovesNoOtherItem)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    AddItems(3);
    int writesBefore = engine.positionWrites;
    Vector3 firstBefore = At(0);
    list->InsertItem(&NewItem(), list->Count(), true);
    EXPECT_FALSE(list->easeItemsNow);
    // The new item and the mover (scroll correction) are the only writes.
    EXPECT_LE(engine.positionWrites - writesBefore, 2);
    EXPECT_EQ(At(0).y, firstBefore.y);
    EXPECT_FLOAT_EQ(At(3).y, 15.0F - 5.0F - 30.0F);
}

TEST_F(ScrollListTest, AnInsertionAtTheFrontIsNotEnteredAmongTheVisibleItems)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    list->layOutAtOnce = false;
    AddItems(2);
    FakeListItem& front = NewItem();
    list->InsertItem(&front, 0);
    EXPECT_EQ(std::count(list->visibleItems.begin(), list->visibleItems.end(), &front), 0);
    FakeListItem& middle = NewItem();
    list->InsertItem(&middle, 2);
    EXPECT_EQ(std::count(list->visibleItems.begin(), list->visibleItems.end(), &middle), 1);
}

TEST_F(ScrollListTest, SelectionNotifiesOnlyRealChanges)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    AddItems(4);
    ChangeCount count;
    list->AddChangeDelegate({&count, &ChangeCount::Changed});
    list->SetSelectedItem(1);
    EXPECT_EQ(count.changes, 1);
    EXPECT_TRUE(items[1]->selected);
    list->SetSelectedItem(1);
    EXPECT_EQ(count.changes, 1) << "the same item again";
    list->SetSelectedItem(-1);
    EXPECT_EQ(count.changes, 2);
    EXPECT_FALSE(items[1]->selected);
    list->SetSelectedItem(-1);
    EXPECT_EQ(count.changes, 2);
    list->set_SelectedItem(items[2].get());
    list->set_SelectedItem(nullptr);
    EXPECT_EQ(count.changes, 3) << "clearing through the setter notifies nobody";
    EXPECT_EQ(list->get_SelectedItem(), nullptr);

    list->SetSelectedItem(3);
    int before = count.changes;
    list->RemoveItem(3, false);
    EXPECT_EQ(list->get_SelectedItem(), nullptr);
    EXPECT_FALSE(items[3]->selected);
    EXPECT_EQ(count.changes, before) << "removing the selected item clears it silently";
    EXPECT_FALSE(items[3]->node.active);
    EXPECT_EQ(items[3]->node.parent, nullptr);
}

TEST_F(ScrollListTest, AnItemTappedIntoSelectionIsChosenEveryTime)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    AddItems(2);
    ChangeCount count;
    list->AddChangeDelegate({&count, &ChangeCount::Changed});
    FakeListNode& targetNode = engine.NewNode("Target");
    auto* target = reinterpret_cast<OrvelEngine::DurnexBehaviour*>(&targetNode);
    list->invokeTarget = target;
    list->invokeMethod = "OnPicked";
    list->SelectFromItem(items[0].get());
    list->SelectFromItem(items[0].get());
    EXPECT_EQ(count.changes, 2);
    ASSERT_EQ(engine.invokes.size(), 2U);
    EXPECT_EQ(engine.invokes[1].method, "OnPicked");
    EXPECT_EQ(engine.invokes[1].delay, 0.0F);
    EXPECT_EQ(list->get_LastChosenControl(), items[0].get());
    list->SelectFromItem(items[1].get());
    EXPECT_FALSE(items[0]->selected);
    EXPECT_TRUE(items[1]->selected);
    list->RemoveItem(items[1].get(), true);
    EXPECT_EQ(list->get_LastChosenControl(), nullptr);
    EXPECT_EQ(items[1]->deleteCalls, 1);
    EXPECT_TRUE(items[1]->node.destroyed);
}

TEST_F(ScrollListTest, ClearingTwelveItemsDestroysFiveFiveAndTwoOverThreeFrames)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    AddItems(12);
    list->ClearList(true);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(list->visibleItems.empty());
    EXPECT_EQ(engine.destroyed.size(), 5U);
    Frame();
    EXPECT_EQ(engine.destroyed.size(), 10U);
    Frame();
    EXPECT_EQ(engine.destroyed.size(), 12U);
    Frame();
    Frame();
    EXPECT_EQ(engine.destroyed.size(), 12U);
    for (auto& item : items)
    {
        EXPECT_EQ(item->deleteCalls, 0);
        EXPECT_FALSE(item->node.active);
    }
}

// ---- clipping ---------------------------------------------------------------------------

TEST_F(ScrollListTest, OnlyTheTwoEndItemsOfTheVisibleRunAreClipped)
{
    TallVerticalList();
    list->ScrollTo(0.5F); // the mover is at 32: the view spans -50..-14 in mover space
    std::vector<int> visible;
    for (IUIListObject* item : list->visibleItems)
        visible.push_back(item->GetIndex());
    EXPECT_EQ(visible, (std::vector<int>{3, 4, 5, 6}));
    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE(i);
        bool inRun = i >= 3 && i <= 6;
        EXPECT_EQ(items[i]->hidden, !inRun);
        if (inRun)
        {
            EXPECT_EQ(items[i]->clipped, i == 3 || i == 6);
        }
    }
}

TEST_F(ScrollListTest, AnItemAddedWhileClippingStartsHiddenUntilAPassFindsItInView)
{
    TallVerticalList();
    FakeListItem& late = NewItem();
    late.batched = false;
    list->layOutAtOnce = false;
    list->AddItem(&late);
    EXPECT_TRUE(late.hidden);
    EXPECT_FALSE(late.node.active) << "an unbatched item is deactivated when hidden";
    Frame();
    EXPECT_TRUE(late.hidden) << "still beyond the view";
    list->ScrollTo(1.0F);
    EXPECT_FALSE(late.hidden);
    EXPECT_TRUE(late.node.active);
}

TEST_F(ScrollListTest, ContentCarriedPastItsEndLeavesTheVisibleRunAlone)
{
    TallVerticalList();
    list->ScrollTo(1.0F);
    std::vector<IUIListObject*> before = list->visibleItems;
    std::vector<int> hideCalls;
    for (auto& item : items)
        hideCalls.push_back(item->hideCalls);
    list->ScrollTo(10.0F);
    EXPECT_EQ(list->visibleItems, before);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->hideCalls, hideCalls[i]);
}

TEST_F(ScrollListTest, MovingTheListMovesItsViewAndReclipsOnlyWhenAsked)
{
    TallVerticalList();
    list->ScrollTo(0.5F);
    Frame();
    EXPECT_FLOAT_EQ(list->clipRect.topLeft.y, 18.0F);
    std::vector<IUIListObject*> run = list->visibleItems;
    int clipCalls = items[3]->clipCalls;
    listNode.local = Vector3{0.0F, 30.0F, 0.0F};
    Frame();
    EXPECT_FLOAT_EQ(list->clipRect.topLeft.y, 48.0F);
    EXPECT_EQ(list->visibleItems, run);
    EXPECT_EQ(items[3]->clipCalls, clipCalls) << "the run is not clipped again without clipDuringMotion";
    EXPECT_FLOAT_EQ(items[3]->clip.topLeft.y, 18.0F);
    list->clipDuringMotion = true;
    listNode.local = Vector3{0.0F, 40.0F, 0.0F};
    Frame();
    EXPECT_GT(items[3]->clipCalls, clipCalls);
    EXPECT_FLOAT_EQ(items[3]->clip.topLeft.y, 58.0F);
    Frame();
    EXPECT_FLOAT_EQ(list->clipRect.topLeft.y, 58.0F);
}

TEST_F(ScrollListTest, AnInactiveListClipsNothingUntilItIsShown)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 20.0F, 36.0F);
    listNode.active = false;
    FakeListItem& first = NewItem();
    list->AddItem(&first);
    EXPECT_FALSE(first.node.active) << "an item added to an inactive list stays inactive";
    AddItems(9);
    EXPECT_TRUE(first.hidden);
    list->ShowList();
    EXPECT_TRUE(listNode.active);
    EXPECT_FALSE(first.hidden);
    EXPECT_TRUE(first.node.active);
    EXPECT_EQ(list->visibleItems.size(), 4U);
    EXPECT_TRUE(items[9]->hidden);
}

TEST_F(ScrollListTest, WithoutClippingNoItemIsHiddenShownOrClipped)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 20.0F, 36.0F);
    list->clipItems = false;
    AddItems(10);
    for (float p : {0.0F, 0.5F, 1.0F})
        list->ScrollTo(p);
    for (auto& item : items)
    {
        EXPECT_EQ(item->hideCalls, 0);
        EXPECT_EQ(item->clipCalls, 0);
    }
}

// Entries by their objects and copies of a prefab.
class ScrollListObjectEntryTest : public ScrollListTest
{
protected:
    // An entry known to the engine by its object, with a copy ready.
    FakeListItem& Prefab(FakeListItem*& copy)
    {
        FakeListItem& prefab = NewItem();
        copy = &NewItem();
        engine.listObjects[prefab.node.AsGameObject()] = &prefab;
        engine.listObjects[copy->node.AsGameObject()] = copy;
        engine.copies[prefab.node.AsGameObject()] = copy->node.AsGameObject();
        return prefab;
    }
};

TEST_F(ScrollListObjectEntryTest, AnObjectIsAddedByItsEntryAndOneWithoutIsLoggedAndLeftOut)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 20.0F, 36.0F);
    FakeListItem& known = NewItem();
    engine.listObjects[known.node.AsGameObject()] = &known;
    FakeListNode& bare = engine.NewNode("Bare");

    list->AddItem(known.node.AsGameObject());
    list->AddItem(bare.AsGameObject());

    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0), &known);
    ASSERT_EQ(engine.warnings.size(), 1U);
    EXPECT_NE(engine.warnings[0].find("\"Bare\""), std::string::npos) << engine.warnings[0];
    EXPECT_NE(engine.warnings[0].find("\"List\""), std::string::npos) << engine.warnings[0];
}

TEST_F(ScrollListObjectEntryTest, APrefabsCopyIsInsertedWhereAskedWithItsText)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 20.0F, 36.0F);
    AddItems(2);
    FakeListItem* copy = nullptr;
    FakeListItem& prefab = Prefab(copy);

    EXPECT_EQ(list->CreateItem(prefab.node.AsGameObject(), 1, "Third"), copy);
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetItem(1), copy);
    EXPECT_EQ(copy->GetText(), "Third");
    EXPECT_EQ(copy->GetList(), list.get());
    EXPECT_EQ(prefab.GetList(), nullptr) << "the prefab itself stays out of the list";
}

TEST_F(ScrollListObjectEntryTest, TheShortFormsAppendAndWakeTheList)
{
    MakeList(ScrollList::Vertical, ScrollList::Reverse, 20.0F, 36.0F);
    FakeListItem* copy = nullptr;
    FakeListItem& prefab = Prefab(copy);

    EXPECT_EQ(list->CreateItem(prefab.node.AsGameObject()), copy);
    EXPECT_TRUE(list->awakened);
    EXPECT_TRUE(list->started);
    EXPECT_NE(list->mover, nullptr);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0), copy);
}

TEST_F(ScrollListObjectEntryTest, NoEntryOnThePrefabOrItsCopyInsertsNothing)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 20.0F, 36.0F);
    FakeListNode& bare = engine.NewNode("Bare");
    FakeListItem& prefab = NewItem();
    engine.listObjects[prefab.node.AsGameObject()] = &prefab;
    engine.copies[prefab.node.AsGameObject()] = bare.AsGameObject();

    EXPECT_EQ(list->CreateItem(bare.AsGameObject(), 0), nullptr);
    EXPECT_EQ(list->CreateItem(prefab.node.AsGameObject(), 0), nullptr) << "the copy carries no entry";
    EXPECT_EQ(list->Count(), 0);
}
// ---- the list inside a container ------------------------------------------------

// A container that is a control on a node of the fake hierarchy.
class NodeContainer : public FakeListItem, public IControlContainer
{
public:
    explicit NodeContainer(FakeListNode& node) : FakeListItem(node, Vector2{0, 0}, Vector2{0, 0}) {}
    std::vector<OrvelEngine::GameObject*> added;
    void AddChild(OrvelEngine::GameObject* g) override { added.push_back(g); }
    void RemoveChild(OrvelEngine::GameObject*) override {}
    void AddAffectedObject(OrvelEngine::GameObject*) override {}
    void RemoveAffectedObject(OrvelEngine::GameObject*) override {}
};

TEST_F(ScrollListTest, AContainerAboveTheListIsTakenUnlessAnotherOneIsInBetween)
{
    FakeListNode& panelNode = engine.NewNode("Panel");
    FakeListNode& holder = engine.NewNode("Holder", &panelNode);
    listNode.parent = &holder;
    NodeContainer panel(panelNode);
    NodeContainer beside(engine.NewNode("Beside"));
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    AddItems(2);

    EXPECT_FALSE(list->AcceptContainer(&beside)) << "not above the list";
    EXPECT_EQ(list->get_Container(), nullptr);

    engine.containerNodes.insert(&holder);
    EXPECT_FALSE(list->AcceptContainer(&panel)) << "the holder's container keeps the list";
    EXPECT_EQ(list->get_Container(), nullptr);

    engine.containerNodes.clear();
    EXPECT_TRUE(list->AcceptContainer(&panel));
    EXPECT_EQ(list->get_Container(), &panel);
    EXPECT_TRUE(panel.added.empty()) << "accepting adds none of the items";
}

TEST_F(ScrollListTest, ADropNotificationReachesTheDragAndDropCallbacksAndNothingElseIsDraggable)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    struct DropLog
    {
        std::vector<KitoDragDropParams> seen;
        static void Seen(void* self, KitoDragDropParams p) { static_cast<DropLog*>(self)->seen.push_back(p); }
    } log;
    list->AddDragDropDelegate({&log, &DropLog::Seen});
    FakeListItem& dragged = NewItem();
    POINTER_INFO ptr;
    ptr.pointerPos = Vector3{3.0F, 4.0F, 0.0F};
    list->HandleDragDrop(KitoDragDropParams(DragDropEvent::Dropped, &dragged, ptr));
    ASSERT_EQ(log.seen.size(), 1U);
    EXPECT_EQ(log.seen[0].draggedObject, &dragged);
    EXPECT_EQ(log.seen[0].ptr.pointerPos.y, 4.0F);
    EXPECT_FALSE(list->get_IsDraggable());
    EXPECT_EQ(list->get_DropLayers(), -1);
    list->RemoveDragDropDelegate({&log, &DropLog::Seen});
    list->HandleDragDrop(KitoDragDropParams(DragDropEvent::Dropped, &dragged, ptr));
    EXPECT_EQ(log.seen.size(), 1U);
}
} // namespace
} // namespace kit_test
