// The scroll list on the kit's player bench (a list on a real object whose
// rows are real objects moved under its real mover, the list's real-time
// clock the time manager's, moved by the test): where items sit after the
// incremental and the full layout in every orientation, direction and
// alignment; dragging, over-scroll, springing back, coasting, the wheel,
// glides and snapping; inserting, removing, clearing over frames and the
// selection; which items the clipping pass shows, clips and hides; entries
// found on real objects and real copies of a prefab; the container above
// the list. Every local position and every destruction the list asks of the
// engine is counted on its way to the engine's own call.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#include "ScriptAPI/SceneClasses.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "TouchUI/Lists/ListItem.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/TestSupport/InertControl.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
using OrvelEngine::Vector2;
using OrvelEngine::Vector3;

// A change delegate is a pair of an object pointer and a plain function, so the count lives in an
// object the test owns and Changed finds it again through the untyped self pointer. The control
// that changed is ignored, so the count says how often the list notified, not about which row.
struct ChangeCount
{
    int changes = 0;
    static void Changed(void* self, IUIObject*) { ++static_cast<ChangeCount*>(self)->changes; }
};

// Stands in for a panel and notes just the objects handed over as children. The calls for affected
// objects do nothing, so they can't disturb the counts the tests compare.
class RecordingListContainer : public IControlContainer
{
public:
    // Kept in call order with repeats, so a row given twice would show up as a second entry. The
    // pointers are borrowed.
    std::vector<OrvelEngine::GameObject*> added, removed;
    void AddChild(OrvelEngine::GameObject* g) override { added.push_back(g); }
    void RemoveChild(OrvelEngine::GameObject* g) override { removed.push_back(g); }
    void AddAffectedObject(OrvelEngine::GameObject*) override {}
    void RemoveAffectedObject(OrvelEngine::GameObject*) override {}
};

// Every transform given a local position and every object destroyed, noted
// on the way to the engine's own calls while a test counts.
struct ScrollListWritesToEngine
{
    // Static, because the replacements for the engine calls are plain functions with no fixture to
    // reach. The flag outlives a test, so SetUp turns it on and TearDown turns it off again.
    static inline bool counting = false;
    // Holds one entry for each write and not for each transform: a row moved three times is in
    // here three times.
    static inline std::vector<ScriptingObjectPtr> moved;
    static inline std::vector<ScriptingObjectPtr> destroyed;
    static bool Counting() { return counting; }
    // The write is noted first and then passed on with the same arguments, so the engine really
    // moves the transform and positions read back later are real ones.
    static void CountMove(ScriptingObjectPtr transform, const Vector3f* position)
    {
        moved.push_back(transform);
        // The function's own address is the template argument that picks which replaced call to go
        // on to. A copy of this function must therefore name itself here, or it would forward to
        // the wrong engine call.
        SwitchedInternalCall<&CountMove>::CallReplaced(transform, position);
    }
    // Notes the request whatever its delay, so an entry means that destruction was asked for, not
    // that the object is already gone. A test that wants to know the latter has to ask whether the
    // object is live.
    static void CountDestroy(ScriptingObjectPtr object, float delay)
    {
        destroyed.push_back(object);
        SwitchedInternalCall<&CountDestroy>::CallReplaced(object, delay);
    }
    static void InstallSwitches()
    {
        // The text has to match the engine's registered name for the call, and the signature of
        // CountMove has to match that call, since the engine reaches it through this name.
        SwitchedInternalCall<&CountMove>::Install("OrvelEngine.Transform::INTERNAL_set_localPosition", &Counting);
        SwitchedInternalCall<&CountDestroy>::Install("OrvelEngine.Object::Destroy", &Counting);
    }
    // The value is of no interest: initialising this static member is what registers
    // InstallSwitches, without any test having to call it.
    static inline const bool s_SwitchAdded = InternalCallSwitches::Add(&InstallSwitches);
};

// A list row on a real object of its own with fixed edges, recording what
// the list tells it. The rows live with the test (the list holds them
// through their interface).
class ScrollListTestRow : public InertControlOf<IUIListObject>
{
public:
    // Only plain pointers are taken from the reference, so the row does not keep its object alive
    // by itself. In the initialisers the name outside the brackets is the member and the one
    // inside is the parameter.
    ScrollListTestRow(Durnex::Ref<OrvelEngine::GameObject> made, Vector2 topLeft, Vector2 bottomRight)
        : object(made.Get()), transform(made->get_transform().Get()), topLeft(topLeft), bottomRight(bottomRight)
    {
    }
    OrvelEngine::GameObject* object;
    OrvelEngine::Transform* transform;
    Vector2 topLeft;
    Vector2 bottomRight;
    ScrollList* list = nullptr;
    // Stays -1 until the list hands out an index, which tells a row that was never added from the
    // row at position 0.
    int32_t index = -1;
    bool hidden = false;
    bool clipped = false;
    // Rows count as batched unless a test says otherwise. With false, the list is expected to
    // deactivate the row's object when it hides the row.
    bool batched = true;
    bool selected = false;
    bool usable = true;
    // Counts calls and not changes: hiding a hidden row again still adds one. Tests use it to show
    // that the list left a row alone, which the hidden flag can't tell.
    int hideCalls = 0;
    // Counts SetClipRect and SetClipped together. RemoveClipping is left out, so a removal leaves
    // no trace here.
    int clipCalls = 0;
    int deleteCalls = 0;
    std::string text;
    Rect3D clip{};

    bool Active() const { return object->get_activeSelf(); }
    OrvelEngine::Transform* Parent() const { return transform->get_parentTransform().Get(); }
    // Looks the object up by address among the destructions noted so far and never reads the
    // object itself, so it can be asked after the engine has destroyed it. An object destroyed by
    // a call other than the switched one is not found.
    bool Destroyed() const
    {
        auto* script = reinterpret_cast<ScriptingObjectPtr>(object);
        return std::count(ScrollListWritesToEngine::destroyed.begin(), ScrollListWritesToEngine::destroyed.end(), script) != 0;
    }

    bool IsContainer() override { return false; }
    // Nothing to compute: the edges are the ones given to the constructor, so a test knows each
    // row's extent exactly.
    void ComputeEdges() override {}
    Vector2 GetTopLeftExtent() override { return topLeft; }
    Vector2 GetBottomRightExtent() override { return bottomRight; }
    // Records the request without touching the game object. When Active() changes in a test, the
    // row has not done it, so the change shows what was done to the object from outside.
    void Hide(bool hide) override
    {
        ++hideCalls;
        hidden = hide;
    }
    bool IsBatched() override { return batched; }
    Rect3D GetClipRect() override { return clip; }
    // Setting a rectangle also marks the row as clipped, so a test can read clipped without caring
    // which of the two setters was used.
    void SetClipRect(Rect3D rect) override
    {
        ++clipCalls;
        clip = rect;
        clipped = true;
    }
    bool IsClipped() override { return clipped; }
    void SetClipped(bool value) override
    {
        ++clipCalls;
        clipped = value;
    }
    // The old rectangle stays in clip, so clip is only meaningful while clipped is true.
    void RemoveClipping() override { clipped = false; }
    void UpdateCollider() override {}
    void SetList(ScrollList* l) override { list = l; }
    ScrollList* GetList() override { return list; }
    int32_t GetIndex() override { return index; }
    void SetIndex(int32_t i) override { index = i; }
    std::string GetText() override { return text; }
    void SetText(const std::string& t) override { text = t; }
    BitmapText* GetTextMesh() override { return nullptr; }
    bool IsSelected() override { return selected; }
    void SetSelected(bool value) override { selected = value; }
    // Counts the notice and destroys nothing. Destruction of the object is a separate request,
    // seen through Destroyed(), and the tests check the two apart: RemoveItem with true gives
    // both, ClearList with true gives only the destruction.
    void Delete() override { ++deleteCalls; }
    OrvelEngine::Camera* GetViewCamera() override { return nullptr; }
    void SetViewCamera(OrvelEngine::Camera*) override {}
    void RefreshForCamera() override {}
    bool get_isUsable() override { return usable; }
    void set_isUsable(bool value) override { usable = value; }
    IUIObject* GetPointerTarget(POINTER_INFO&) override { return this; }
    OrvelEngine::GameObject* get_gameObject() override { return object; }
    OrvelEngine::Transform* get_transform() override { return transform; }
    std::string get_name() override { return Durnex::StringToUtf8(object->get_name().Get()); }
};

class ScrollListTest : public kit_player::ControlPlayerBench
{
protected:
    ScrollListTest() : ControlPlayerBench("scroll list") {}

    // The bench gets the address of this clock in SetUp, so it has to be a member that lives until
    // the bench has stopped. It moves when a test changes now, which Frame does.
    kit_player::RealTimeClock realTime;
    Durnex::Ref<OrvelEngine::GameObject> listObject;
    std::unique_ptr<ScrollList> list;
    // In order of creation, which is not the order in the list once a test inserts somewhere other
    // than the end. Each row is allocated on its own, so references to rows stay valid while the
    // vector grows.
    std::vector<std::unique_ptr<ScrollListTestRow>> items;

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.realTime = &realTime;
        ASSERT_NO_FATAL_FAILURE(StartControlBench(parts));
        listObject = NewObject("List");
        // The logs are static and are emptied before counting is turned on, after the bench and
        // the list object exist. What the set-up itself writes to the engine thus never reaches a
        // test's counts.
        ScrollListWritesToEngine::moved.clear();
        ScrollListWritesToEngine::destroyed.clear();
        ScrollListWritesToEngine::counting = true;
    }
    void TearDown() override
    {
        // Counting stops first, so what the bench destroys while it shuts down is not noted.
        ScrollListWritesToEngine::counting = false;
        // Swapping with an empty vector gives the memory back, where clear() would keep it. These
        // statics outlive the test, and their blocks have to go before StopControlBench ends the
        // engine run they were made in.
        std::vector<ScriptingObjectPtr>().swap(ScrollListWritesToEngine::destroyed);
        std::vector<ScriptingObjectPtr>().swap(ScrollListWritesToEngine::moved);
        StopControlBench();
    }
    // The list and its rows go while the engine runs.
    void ReleaseTestStorage() override
    {
        // The list points to the rows without owning them, so it goes before them. The reference
        // to the list object is dropped next, and the base class releases its own storage last.
        list.reset();
        items.clear();
        listObject = {};
        ControlPlayerBench::ReleaseTestStorage();
    }

    // A list with a view of (w, h) on the list object, not yet awake.
    ScrollList& MakeList(ScrollList::Orientation o, ScrollList::Direction d, float w, float h, float spacing = 0.0F)
    {
        // Assigning replaces the list of an earlier call, so a loop gets fresh scroll state on the
        // same game object. Everything below is set before any row is added, because adding a row
        // normally lays it out at once with the values of that moment.
        list = std::make_unique<ScrollList>(listObject->get_transform().Get(), listObject.Get(), "List");
        list->orientation = o;
        list->direction = d;
        list->viewSize = Vector2{w, h};
        list->itemSpacing = spacing;
        // Half a unit: the tap test puts its pointer at 0.3 for a tap and at 3.0 for a release,
        // one on either side of this value.
        list->managerDragThreshold = 0.5F;
        return *list;
    }
    // The default edges make a row of 10 by 10 with its origin in the middle, which the arithmetic
    // in most layout tests rests on. The row is made but not added to the list.
    ScrollListTestRow& NewItem(Vector2 topLeft = {-5.0F, 5.0F}, Vector2 bottomRight = {5.0F, -5.0F})
    {
        // Numbered by creation, so after items.clear() the names start again at Item0.
        const std::string name = "Item" + std::to_string(items.size());
        items.push_back(std::make_unique<ScrollListTestRow>(NewObject(name.c_str()), topLeft, bottomRight));
        return *items.back();
    }
    void AddItems(int n)
    {
        for (int i = 0; i < n; ++i)
            list->AddItem(&NewItem());
    }
    // The index is the one in items, not the one in the list. The position is relative to the
    // list's mover, so scrolling does not change it.
    Vector3 At(int i) { return items[static_cast<size_t>(i)]->transform->get_localPosition(); }
    Vector3 Mover() { return list->mover->get_localPosition(); }
    void MoveList(Vector3 to) { listObject->get_transform()->set_localPosition(to); }

    // A pointer that moved from y0 to y1 (or x0 to x1) in the list's plane.
    static POINTER_INFO Move(Vector3 from, Vector3 to, InputEvent kind = InputEvent::Drag)
    {
        // The movement is given twice, as delta and as two rays along +z that start at z = -10 and
        // meet the list's plane at from and to. Both have to agree, so tests build pointer records
        // here and not by hand.
        POINTER_INFO ptr;
        ptr.eventKind = kind;
        ptr.isDown = true;
        // Press and current position are 100 apart whatever the movement, far beyond the drag
        // threshold of 0.5. A release made here can therefore not be taken for a tap that hardly
        // moved.
        ptr.pressPos = Vector3{0.0F, 0.0F, 0.0F};
        ptr.pointerPos = Vector3{100.0F, 0.0F, 0.0F};
        ptr.delta = Vector3::op_Subtraction(to, from);
        ptr.lastRay = OrvelEngine::Ray::Make(Vector3{from.x, from.y, -10.0F}, Vector3{0.0F, 0.0F, 1.0F});
        ptr.ray = OrvelEngine::Ray::Make(Vector3{to.x, to.y, -10.0F}, Vector3{0.0F, 0.0F, 1.0F});
        return ptr;
    }
    void Frame(float seconds = 1.0F / 60.0F)
    {
        // The clock moves before the list updates, so that Update already sees the elapsed time,
        // and the engine's frame follows with the same length. Changing one of the two without the
        // other would let the list's time and the engine's drift apart.
        realTime.now += seconds;
        list->Update();
        ASSERT_NO_FATAL_FAILURE(FrameAfter(seconds));
    }
    // Ten items of extent 10 in a vertical view of height 36: overflow 64.
    void TallVerticalList(ScrollList::Direction d = ScrollList::Forward)
    {
        // Row i has its centre at 18 - 5 - 10i = 13 - 10i, so it is centred in the view when the
        // mover is at 10i - 13. As a scroll position that is (10i - 13) / 64: -13/64 for row 0,
        // 7/64 for row 2, 17/64 for row 3. The gliding and snapping tests below use these numbers.
        MakeList(ScrollList::Vertical, d, 20.0F, 36.0F);
        AddItems(10);
    }
};

// ---- data model ----------------------------------------------------------------

TEST_F(ScrollListTest, ANewListStartsAtTheStartOfItsDirectionWithNoItems)
{
    for (auto [dir, expected] : {std::pair{ScrollList::Forward, 0.0F}, std::pair{ScrollList::Reverse, 1.0F}})
    {
        // The flags below are read before Awake and the position after it, since Awake is what
        // puts a reverse list at 1.
        MakeList(ScrollList::Vertical, dir, 10.0F, 10.0F);
        EXPECT_EQ(list->Count(), 0);
        EXPECT_TRUE(list->get_isUsable());
        EXPECT_TRUE(list->noTouch);
        list->Awake();
        EXPECT_EQ(list->get_ScrollPosition(), expected);
    }
}

// Handing a container over again must not add the rows a second time. A new one takes all three,
// in list order, after the old one was told to remove them.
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
    // The flag is already false here, yet the two new rows must still receive it. A setter that
    // returned early on an unchanged value would fail this.
    list->set_isUsable(false);
    EXPECT_FALSE(items[0]->usable);
    EXPECT_FALSE(items[1]->usable);
}

// ---- layout ------------------------------------------------------------------------

TEST_F(ScrollListTest, AppendedItemsSitOneSpacingApartAndAFullLayoutCountsOneSpacingMore)
{
    // The first row sits at -15 + 2 + 5 = -8: the view's left edge, one spacing, half a row. Three
    // rows and two gaps make 34, the space at both ends adds 4, and the view of 30 leaves 8. A
    // full layout counts a spacing for the last row too, so 36 + 4 - 30 = 10, while the rows stay
    // where they are.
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

// With no space at the ends, the spacing of 3 shows nowhere for a single row: neither in the
// content length of 10 nor in its position, which is the view's top at 15 less half a row.
TEST_F(ScrollListTest, WithoutSpaceAtTheEndsOneItemsContentIsItsExtent)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F, 3.0F);
    list->spaceAtEnds = false;
    AddItems(1);
    list->LayOutItems();
    EXPECT_FLOAT_EQ(list->GetContentLength(), 10.0F);
    EXPECT_FLOAT_EQ(At(0).y, 15.0F - 5.0F);
}

// Two rows make 20 in a view of 50, an overflow of -30. Multiplying a scroll position by that
// would push the content the wrong way, so the mover must stay at 0 even for positions outside 0
// to 1.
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
    // A plain integer and not the enum, so that the table can hold 7, which no alignment has. That
    // row expects the same places as Center.
    int32_t alignment;
    // Expected local positions of the two rows, the same after the incremental and after the full
    // layout.
    Vector2 first;
    Vector2 second;
};

// The origin is off the middle: 2 from the left edge, 6 from the right, 3 from the top, 5 from the
// bottom. Horizontal and forward, the first x is -20 + 2 + 2 = -16 and the next is 8 + 2 further,
// at -6. Reversed, it is 20 - 2 - 6 = 12 and then 2. Across, the top gives 15 - 3 = 12 and the
// bottom -15 + 5 = -10. Center puts the origin at 0, not the middle of the row.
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
            // Run after the checks, so the first pass sees what AddItem alone produced and the
            // second sees the full layout.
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
        // Where the mover must be at scroll position 1. Ten rows in a view of 36 overflow by 64 in
        // either orientation, so only axis and sign differ.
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
        // A position that is not a number must leave the last good one in place, here the 1 set
        // just before.
        list->ScrollTo(std::nanf(""));
        EXPECT_EQ(list->get_ScrollPosition(), 1.0F);
    }
}

// After the insertion the order is rows 0, 3, 1, 2 by creation. Row 2 already stands at position 3
// but still says 2, and all four wait in newItems until the frame's layout pass renumbers and
// places them.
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
    // The fourth place: the view's top at 15, less half a row, less three rows of 10, which is
    // -20.
    EXPECT_FLOAT_EQ(list->GetItem(3)->get_transform()->get_localPosition().y, 15.0F - 5.0F - 30.0F);
}

// ---- scrolling and input -----------------------------------------------------------

TEST_F(ScrollListTest, DraggingUpRaisesAForwardListAndLowersAReverseOne)
{
    for (auto [dir, sign] : {std::pair{ScrollList::Forward, 1.0F}, std::pair{ScrollList::Reverse, -1.0F}})
    {
        items.clear();
        TallVerticalList(dir);
        list->ScrollTo(0.5F);
        // The 6.4 units are a tenth of the overflow of 64, so the position goes from 0.5 to 0.6
        // forward and to 0.4 in reverse. The content follows the finger either way; it is the
        // meaning of the position that turns round.
        list->OnInput(Move({0, 0, 0}, {0, 6.4F, 0}));
        EXPECT_NEAR(list->get_ScrollPosition(), 0.5F + sign * 0.1F, 1e-5F);
        EXPECT_TRUE(list->isScrolling);
        EXPECT_FALSE(list->noTouch);
    }
}

TEST_F(ScrollListTest, ADragBeyondEitherEndStopsFollowingHalfAViewPast)
{
    TallVerticalList();
    // Half a view is 18 units, which in scroll positions is 18 / 64 = 0.28125. The allowance
    // depends on the overflow, so it changes when rows are added.
    const float allowance = 36.0F / 64.0F * 0.5F;
    ASSERT_FLOAT_EQ(list->overscrollAllowance, allowance);
    list->ScrollTo(1.0F);
    list->OnInput(Move({0, 0, 0}, {0, 6.4F, 0}));
    float firstStep = list->get_ScrollPosition() - 1.0F;
    EXPECT_GT(firstStep, 0.0F);
    EXPECT_LT(firstStep, 0.1F) << "the movement past the end is scaled down";
    // Enough drags to run far past the limit if the scaling did not shrink to nothing there:
    // unscaled, they would add 20 to the position.
    for (int i = 0; i < 200; ++i)
        list->OnInput(Move({0, 0, 0}, {0, 6.4F, 0}));
    EXPECT_LE(list->get_ScrollPosition(), 1.0F + allowance + 1e-5F);
    // Exactly on the limit a further pull must add nothing at all; the other end below mirrors
    // this at -0.28125.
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
        // Pulls away from the content at whichever end the list starts: up at the far end, down at
        // the near one.
        float dy = start > 0.5F ? 6.4F : -6.4F;
        for (int i = 0; i < 4; ++i)
        {
            list->OnInput(Move({0, 0, 0}, {0, dy, 0}));
            Frame(0.03F);
        }
        list->OnInput(Move({0, 0, 0}, {0, 0, 0}, InputEvent::Release));
        ASSERT_TRUE(list->isScrolling);
        int frames = 0;
        // The frame cap keeps a spring that never settles from hanging the run; the check after
        // the loop then reports it.
        while (list->isScrolling && frames < 2000)
        {
            Frame();
            ++frames;
        }
        EXPECT_FALSE(list->isScrolling);
        EXPECT_GE(list->get_ScrollPosition(), 0.0F);
        // The far end may come to rest a trace beyond 1, while the near end may not fall below 0.
        EXPECT_LE(list->get_ScrollPosition(), 1.001F);
    }
}

// Both runs drag from 0.2 to 0.25 and release with no movement of their own. The release must not
// wipe the speed of the drag before it, or the flick would stop dead. In the second run the still
// pointer in between has already set the speed to 0, so half a second of frames changes nothing.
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

// The drag is worth 0.0005 / 64, about 0.0000078 of the range. A dead zone for small movements
// would swallow it and make a slow finger slip over the content.
TEST_F(ScrollListTest, ASubPixelDragStillMovesTheList)
{
    // Only a movement the engine's near-equality calls zero counts as a
    // pointer held still; a tiny one moves the content with the finger.
    TallVerticalList();
    list->ScrollTo(0.5F);
    list->OnInput(Move({0, 0, 0}, {0, 0.0005F, 0}));
    EXPECT_NEAR(list->get_ScrollPosition(), 0.5F + 0.0005F / 64.0F, 1e-7F);
    EXPECT_GT(list->get_ScrollPosition(), 0.5F);
    EXPECT_TRUE(list->dragMoved);
    EXPECT_TRUE(list->isScrolling);

    list->OnInput(Move({0, 0, 0}, {0, 0, 0}, InputEvent::None));
    EXPECT_EQ(list->scrollDelta, 0.0F) << "a pointer that did not move zeroes the speed";
}

TEST_F(ScrollListTest, TheWheelNeverLeavesTheRange)
{
    TallVerticalList();
    // The large amounts would carry the content far outside the range, so they show the clamp at
    // both ends, and the small ones show steps inside it.
    for (float amount : {0.1F, -0.1F, 5.0F, -5.0F, 0.3F})
    {
        list->OnWheel(amount);
        EXPECT_GE(list->get_ScrollPosition(), 0.0F);
        EXPECT_LE(list->get_ScrollPosition(), 1.0F);
    }
    list->ScrollTo(0.5F);
    // A negative amount goes towards the end of the list. Here 0.064 moves the content by 6.4
    // units, a tenth of the overflow.
    list->OnWheel(-0.064F);
    EXPECT_NEAR(list->get_ScrollPosition(), 0.6F, 1e-5F);
    list->ScrollTo(1.5F);
    EXPECT_EQ(list->get_ScrollPosition(), 1.5F) << "only the wheel clamps";
}

TEST_F(ScrollListTest, BothGlideFormsTakeHalfASecondWithTheExponentialEasing)
{
    // The two forms take duration and easing in opposite order. The duration's own type keeps them
    // apart as long as a float does not turn into it implicitly, and this stops the build if that
    // changes.
    static_assert(!std::is_invocable_v<void (ScrollList::*)(IUIListObject*, GlideSeconds, EasingKind), ScrollList&, IUIListObject*, float, int>,
                  "a bare float never binds as the game form's duration");
    const EasingKind easing = static_cast<EasingKind>(22);
    std::vector<std::vector<float>> tracks;
    for (int form = 0; form < 2; ++form)
    {
        items.clear();
        // Both forms have to start from the same clock value. The tracks are compared for exact
        // equality below, and adding 0.1 to a different start would round differently.
        realTime.now = 0.0F;
        TallVerticalList();
        if (form == 0)
            list->ScrollToItem(items[5].get(), easing, 0.5F);
        else
            list->ScrollToItem(items[5].get(), GlideSeconds(0.5F), easing);
        EXPECT_FLOAT_EQ(list->autoScrollDuration, 0.5F);
        EXPECT_EQ(list->autoScrollEasing, KitoAnimation::GetInterpolator(easing));
        std::vector<float> track;
        // Six frames of 0.1 go past the half second, so the last sample is the resting place: row
        // 5 centred, at 37/64.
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

// Centring row 0 needs the mover at -13, which is before the start of the range. The glide must go
// there unclamped, and the row stays the snapped one after the glide has ended.
TEST_F(ScrollListTest, AGlideToTheFirstItemIsNotClamped)
{
    TallVerticalList();
    list->ScrollToItem(items[0].get(), 0.2F);
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_FLOAT_EQ(list->get_ScrollPosition(), -13.0F / 64.0F);
    EXPECT_EQ(list->GetSnappedItem(), items[0].get());
}

// At 12/64 both rows are 5 units away, and a later row has to be strictly nearer to win. At
// 12.5/64 row 2 is 5.5 away and row 3 is 4.5, so the choice moves on. These fractions are exact in
// a float, so the tie is a real one.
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

// Without friction a coasting list has no place where it would stop. The speed of 0.05 must
// therefore be left out, and the row is chosen from the present position, where row 3 is exactly
// centred.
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

// From 0 itself row 1 would be nearest, 3 units away against 7 for row 2. The coast of 0.1 is
// worth 6.4 units, and from there row 2 is 0.6 away and row 1 is 9.4. So the result shows that the
// choice uses the predicted end and not the current position.
TEST_F(ScrollListTest, AFlickWithFrictionSnapsWhereCoastingWouldEnd)
{
    TallVerticalList();
    list->ScrollTo(0.0F);
    list->scrollDelta = 0.004F; // coasting would carry it 0.1 further
    list->SnapToNearestItem();
    EXPECT_EQ(list->GetSnappedItem(), items[2].get());
    EXPECT_GT(list->autoScrollDuration, list->shortestSnapTime);
}

// Three rows fill the view exactly, so the overflow is 0. Scroll positions and the over-scroll
// allowance are lengths divided by the overflow, and each kind of movement here would turn into
// infinity or no number if that case were not caught.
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
        // Keeps copies, because each record reaches the delegate by reference and is only sure to
        // hold these values during the call.
        static void Input(void* self, POINTER_INFO& ptr) { static_cast<Seen*>(self)->records.push_back(ptr); }
    } seen;
    list->AddInputDelegate({&seen, &Seen::Input});
    POINTER_INFO ptr;
    ptr.eventKind = InputEvent::Tap;
    ptr.pointerPos = Vector3{0.3F, 0.0F, 0.0F};
    list->OnInput(ptr);
    // The record still says Tap here, since OnInput does not write back to the caller's copy. The
    // change to Release seen below is the list's own decision from the distance.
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
    // Position 99 becomes the end and -4 the front. Reading is stricter than inserting: GetItem
    // does not clamp and gives null on both sides of the valid range 0 to 3.
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    AddItems(2);
    ScrollListTestRow& late = NewItem();
    list->InsertItem(&late, 99);
    EXPECT_EQ(list->GetItem(2), &late);
    ScrollListTestRow& early = NewItem();
    list->InsertItem(&early, -4);
    EXPECT_EQ(list->GetItem(0), &early);
    EXPECT_EQ(early.GetList(), list.get());
    EXPECT_EQ(early.Parent(), list->mover);
    EXPECT_EQ(list->GetItem(4), nullptr);
    EXPECT_EQ(list->GetItem(-1), nullptr);
}

TEST_F(ScrollListTest, AppendingWithEaseMovesNoOtherItem)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    AddItems(3);
    Vector3 firstBefore = At(0);
    ScrollListTestRow& appended = NewItem();
    // Drops the moves made by adding the first three rows, so that what follows is due to this one
    // insertion.
    ScrollListWritesToEngine::moved.clear();
    list->InsertItem(&appended, list->Count(), true);
    // Nothing comes after an appended row, so there is nothing to ease, and the flag must not stay
    // set for a later layout.
    EXPECT_FALSE(list->easeItemsNow);
    // The new item and the mover (scroll correction) are the only transforms written.
    for (ScriptingObjectPtr moved : ScrollListWritesToEngine::moved)
        EXPECT_TRUE(moved == reinterpret_cast<ScriptingObjectPtr>(appended.transform) ||
                    moved == reinterpret_cast<ScriptingObjectPtr>(list->mover));
    // Without this the loop above would also pass on an empty log, for instance if the counting
    // were not in place.
    EXPECT_FALSE(ScrollListWritesToEngine::moved.empty());
    EXPECT_EQ(At(0).y, firstBefore.y);
    EXPECT_FLOAT_EQ(At(3).y, 15.0F - 5.0F - 30.0F);
}

TEST_F(ScrollListTest, AnInsertionAtTheFrontIsNotEnteredAmongTheVisibleItems)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    // No layout or clipping pass runs in between, so what visibleItems holds comes from the
    // insertions themselves.
    list->layOutAtOnce = false;
    AddItems(2);
    ScrollListTestRow& front = NewItem();
    list->InsertItem(&front, 0);
    EXPECT_EQ(std::count(list->visibleItems.begin(), list->visibleItems.end(), &front), 0);
    ScrollListTestRow& middle = NewItem();
    // Position 2 now lies between the first two rows, because the front insertion pushed both back
    // by one. A row that lands inside the run joins it.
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
    // Selecting through the setter notifies once, which takes the count from 2 to 3, and clearing
    // through it adds nothing. SetSelectedItem(-1) above does notify, so the two ways of clearing
    // can't be swapped freely.
    list->set_SelectedItem(items[2].get());
    list->set_SelectedItem(nullptr);
    EXPECT_EQ(count.changes, 3) << "clearing through the setter notifies nobody";
    EXPECT_EQ(list->get_SelectedItem(), nullptr);

    list->SetSelectedItem(3);
    int before = count.changes;
    // With false the row is given back and not destroyed: it is deselected, deactivated and taken
    // off the mover, and the test still owns it.
    list->RemoveItem(3, false);
    EXPECT_EQ(list->get_SelectedItem(), nullptr);
    EXPECT_FALSE(items[3]->selected);
    EXPECT_EQ(count.changes, before) << "removing the selected item clears it silently";
    EXPECT_FALSE(items[3]->Active());
    EXPECT_EQ(items[3]->Parent(), nullptr);
}

// Unlike SetSelectedItem, a choice that comes from the row itself notifies and invokes again even
// when the row is already selected, so tapping the same row twice acts twice.
TEST_F(ScrollListTest, AnItemTappedIntoSelectionIsChosenEveryTime)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    AddItems(2);
    ChangeCount count;
    list->AddChangeDelegate({&count, &ChangeCount::Changed});
    kit_player::BenchInvokeTarget* target = NewTarget();
    list->invokeTarget = target;
    list->invokeMethod = "OnPicked";
    // The list of requests is static, so anything noted earlier is dropped before the count.
    kit_player::InvokeRequests::requests.clear();
    list->SelectFromItem(items[0].get());
    list->SelectFromItem(items[0].get());
    EXPECT_EQ(count.changes, 2);
    ASSERT_EQ(kit_player::InvokeRequests::requests.size(), 2U);
    EXPECT_EQ(kit_player::InvokeRequests::requests[1].method, "OnPicked");
    EXPECT_EQ(kit_player::InvokeRequests::requests[1].delay, 0.0F);
    EXPECT_EQ(list->get_LastChosenControl(), items[0].get());
    list->SelectFromItem(items[1].get());
    EXPECT_FALSE(items[0]->selected);
    EXPECT_TRUE(items[1]->selected);
    // Removing the row that was chosen last must also clear that pointer, since its object is
    // about to be destroyed.
    list->RemoveItem(items[1].get(), true);
    EXPECT_EQ(list->get_LastChosenControl(), nullptr);
    EXPECT_EQ(items[1]->deleteCalls, 1);
    EXPECT_TRUE(items[1]->Destroyed());
}

// The first five are destroyed inside ClearList and the rest by later updates, five at a time. The
// list is empty to its callers at once, and the waiting rows are already inactive, so none is seen
// while it waits.
TEST_F(ScrollListTest, ClearingTwelveItemsDestroysFiveFiveAndTwoOverThreeFrames)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    AddItems(12);
    list->ClearList(true);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(list->visibleItems.empty());
    // Every item is put away at once (read before the engine destroys them).
    for (auto& item : items)
        EXPECT_FALSE(item->Active());
    EXPECT_EQ(ScrollListWritesToEngine::destroyed.size(), 5U);
    Frame();
    EXPECT_EQ(ScrollListWritesToEngine::destroyed.size(), 10U);
    Frame();
    EXPECT_EQ(ScrollListWritesToEngine::destroyed.size(), 12U);
    // Two frames more than needed, to show that the work ends and no row is destroyed twice.
    Frame();
    Frame();
    EXPECT_EQ(ScrollListWritesToEngine::destroyed.size(), 12U);
    for (auto& item : items)
    {
        EXPECT_EQ(item->deleteCalls, 0);
        EXPECT_FALSE(KitScriptApi::IsLive(item->object)) << "destroyed by the engine";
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
    // Row 3 reaches from -12 to -22 and is cut by the view's top at -14; row 6 reaches from -42 to
    // -52 and is cut by the bottom at -50. Rows 4 and 5 lie wholly inside, while row 2 ends at -12
    // and row 7 starts at -52, both outside.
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
    ScrollListTestRow& late = NewItem();
    late.batched = false;
    list->layOutAtOnce = false;
    list->AddItem(&late);
    EXPECT_TRUE(late.hidden);
    EXPECT_FALSE(late.Active()) << "an unbatched item is deactivated when hidden";
    Frame();
    EXPECT_TRUE(late.hidden) << "still beyond the view";
    // Eleven rows overflow by 74, so at the end the view covers -56 to -92 in mover space. The
    // late row, from -82 to -92, is then the last one in it.
    list->ScrollTo(1.0F);
    EXPECT_FALSE(late.hidden);
    EXPECT_TRUE(late.Active());
}

// At 10 the content is hundreds of units beyond the view and no row can be found in it. The run is
// kept as it was, and comparing call counts shows that no row was even told the same thing again.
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
    // Row 3 is the top end of the run and so carries a clip rectangle, which makes it the row to
    // watch for a new clipping.
    int clipCalls = items[3]->clipCalls;
    MoveList(Vector3{0.0F, 30.0F, 0.0F});
    Frame();
    EXPECT_FLOAT_EQ(list->clipRect.topLeft.y, 48.0F);
    EXPECT_EQ(list->visibleItems, run);
    EXPECT_EQ(items[3]->clipCalls, clipCalls) << "the run is not clipped again without clipDuringMotion";
    EXPECT_FLOAT_EQ(items[3]->clip.topLeft.y, 18.0F);
    // With this set, a moved list also renews the rectangles of its run: the top edge goes to 18 +
    // 40 = 58 in both the list and the row. Before, only the list's own rectangle had followed.
    list->clipDuringMotion = true;
    MoveList(Vector3{0.0F, 40.0F, 0.0F});
    Frame();
    EXPECT_GT(items[3]->clipCalls, clipCalls);
    EXPECT_FLOAT_EQ(items[3]->clip.topLeft.y, 58.0F);
    Frame();
    EXPECT_FLOAT_EQ(list->clipRect.topLeft.y, 58.0F);
}

TEST_F(ScrollListTest, AnInactiveListClipsNothingUntilItIsShown)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 20.0F, 36.0F);
    listObject->SetActive(false);
    ScrollListTestRow& first = NewItem();
    list->AddItem(&first);
    EXPECT_FALSE(first.Active()) << "an item added to an inactive list stays inactive";
    AddItems(9);
    EXPECT_TRUE(first.hidden);
    // ShowList activates the object and runs the pass that was held back. At the start the view of
    // 36 takes in rows 0 to 3, the last of them in part, which gives the four visible ones.
    list->ShowList();
    EXPECT_TRUE(listObject->get_activeSelf());
    EXPECT_FALSE(first.hidden);
    EXPECT_TRUE(first.Active());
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
        // Calls are counted here because the flags would look the same if a row were hidden and
        // shown again.
        EXPECT_EQ(item->hideCalls, 0);
        EXPECT_EQ(item->clipCalls, 0);
    }
}

// Entries by their objects and copies of a prefab: real list entries on
// objects of their own, the copies the engine's instantiation makes.
class ScrollListObjectEntryTest : public ScrollListTest
{
protected:
    // A list entry on an object of its own, awake: the prefab the list copies.
    ListItem& Prefab() { return Make<ListItem>("Prefab", 10.0F, 10.0F); }
    static OrvelEngine::GameObject* ObjectOf(OrvelEngine::Component& component) { return component.get_ownerGameObject().Get(); }
};

TEST_F(ScrollListObjectEntryTest, AnObjectIsAddedByItsEntryAndOneWithoutIsLoggedAndLeftOut)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 20.0F, 36.0F);
    ListItem& known = Make<ListItem>("Known", 10.0F, 10.0F);
    Durnex::Ref<OrvelEngine::GameObject> bare = NewObject("Bare");

    list->AddItem(ObjectOf(known));
    list->AddItem(bare.Get());

    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0), static_cast<IUIListObject*>(&known));
    // One warning is expected, and it has to name both the object and the list, so that whoever
    // reads the log can find them in the scene.
    const std::vector<std::string> warnings = Logged(kLogKindWarning);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("\"Bare\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("\"List\""), std::string::npos) << warnings[0];
}

TEST_F(ScrollListTest, MissingArgumentsRaiseTheRuntimesNullReferenceError)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 20.0F, 36.0F);
    // Keeps the row added further down waiting, so the test can see whether the failing call still
    // lays it out.
    list->layOutAtOnce = false;
    AddItems(10);
    list->ScrollTo(0.25F);
    list->ScrollToItem(items[3].get(), 0.5F);
    ASSERT_EQ(list->GetSnappedItem(), items[3].get());
    ScrollListTestRow& waiting = NewItem();
    list->AddItem(&waiting);
    const float target = list->autoScrollTarget;

    // The order inside the call matters: the snapped row is cleared and the pending layout runs
    // before the null row raises the error. The running glide has to survive it with its old
    // target.
    System::Exception* raised = DurnexTest::RaisedBy([&] { list->ScrollToItem(nullptr, 0.5F); });
    EXPECT_EQ(DurnexTest::RaisedClassName(raised), "System.NullReferenceException");
    EXPECT_EQ(list->GetSnappedItem(), nullptr) << "cleared before the error";
    EXPECT_TRUE(list->newItems.empty()) << "the pending layout ran before the error";
    EXPECT_FLOAT_EQ(At(10).y, 13.0F - 100.0F) << "the waiting item is in its place";
    EXPECT_EQ(list->autoScrollTarget, target) << "the glide is left as it was";
    EXPECT_TRUE(list->autoScrolling);

    // The cast picks the overload for game objects; a bare nullptr would fit the one for list rows
    // as well. Nothing is added, so the count stays at the ten rows and the waiting one.
    raised = DurnexTest::RaisedBy([&] { list->AddItem(static_cast<OrvelEngine::GameObject*>(nullptr)); });
    EXPECT_EQ(DurnexTest::RaisedClassName(raised), "System.NullReferenceException");
    EXPECT_EQ(list->Count(), 11);
}

// The copy must be an entry of its own on its own object. If the prefab itself went into the list,
// a later removal or clearing would hit the prefab.
TEST_F(ScrollListObjectEntryTest, APrefabsCopyIsInsertedWhereAskedWithItsText)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 20.0F, 36.0F);
    AddItems(2);
    ListItem& prefab = Prefab();

    IUIListObject* copy = list->CreateItem(ObjectOf(prefab), 1, "Third");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, static_cast<IUIListObject*>(&prefab));
    EXPECT_NE(copy->get_gameObject(), ObjectOf(prefab)) << "a copy on an object of its own";
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetItem(1), copy);
    EXPECT_EQ(copy->GetText(), "Third");
    EXPECT_EQ(copy->GetList(), list.get());
    EXPECT_EQ(prefab.GetList(), nullptr) << "the prefab itself stays out of the list";
}

TEST_F(ScrollListObjectEntryTest, TheShortFormsAppendAndWakeTheList)
{
    MakeList(ScrollList::Vertical, ScrollList::Reverse, 20.0F, 36.0F);
    ListItem& prefab = Prefab();

    IUIListObject* copy = list->CreateItem(ObjectOf(prefab));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, static_cast<IUIListObject*>(&prefab));
    // Nothing has called Awake or Start in this test, so these flags and the mover show that
    // CreateItem brings the list up before it adds the copy.
    EXPECT_TRUE(list->awakened);
    EXPECT_TRUE(list->started);
    EXPECT_NE(list->mover, nullptr);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0), copy);
}

TEST_F(ScrollListObjectEntryTest, NoEntryOnThePrefabInsertsNothing)
{
    MakeList(ScrollList::Vertical, ScrollList::Forward, 20.0F, 36.0F);
    Durnex::Ref<OrvelEngine::GameObject> bare = NewObject("Bare");

    EXPECT_EQ(list->CreateItem(bare.Get(), 0), nullptr);
    // A null prefab gives null back without an error, where AddItem with a null object raises one.
    EXPECT_EQ(list->CreateItem(nullptr, 0), nullptr);
    EXPECT_EQ(list->Count(), 0);
}

// ---- the list inside a container ------------------------------------------------

TEST_F(ScrollListTest, AContainerAboveTheListIsTakenUnlessAnotherOneIsInBetween)
{
    Durnex::Ref<OrvelEngine::GameObject> panelObject = NewObject("Panel");
    Durnex::Ref<OrvelEngine::GameObject> holder = NewObject("Holder", panelObject.Get());
    // The chain is now panel, holder, list. The holder has no container at first and gets one
    // further down, to stand in between.
    listObject->get_transform()->set_parentTransform(holder->get_transform());
    kit_player::BenchContainer& panel = AddContainer(*panelObject.Get());
    kit_player::BenchContainer& beside = AddContainer(*NewObject("Beside").Get());
    MakeList(ScrollList::Vertical, ScrollList::Forward, 10.0F, 30.0F);
    AddItems(2);

    EXPECT_FALSE(list->AcceptContainer(&beside)) << "not above the list";
    EXPECT_EQ(list->get_Container(), nullptr);

    kit_player::BenchContainer& between = AddContainer(*holder.Get());
    EXPECT_FALSE(list->AcceptContainer(&panel)) << "the holder's container keeps the list";
    EXPECT_EQ(list->get_Container(), nullptr);

    // The immediate form takes the container away before the next line runs; a delayed destruction
    // would leave it in the way until the frame ends.
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(&between));
    EXPECT_TRUE(list->AcceptContainer(&panel));
    EXPECT_EQ(list->get_Container(), &panel);
    // Accepting only records the container. Handing over the rows is what set_Container does, so a
    // caller that needs them there can't rely on this call.
    EXPECT_TRUE(panel.record->added.empty()) << "accepting adds none of the items";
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
    ScrollListTestRow& dragged = NewItem();
    POINTER_INFO ptr;
    ptr.pointerPos = Vector3{3.0F, 4.0F, 0.0F};
    list->HandleDragDrop(KitoDragDropParams(DragDropEvent::Dropped, &dragged, ptr));
    ASSERT_EQ(log.seen.size(), 1U);
    EXPECT_EQ(log.seen[0].draggedObject, &dragged);
    EXPECT_EQ(log.seen[0].ptr.pointerPos.y, 4.0F);
    EXPECT_FALSE(list->get_IsDraggable());
    EXPECT_EQ(list->get_DropLayers(), -1);
    // The delegate is found again by its object and function, so an equal pair built on the spot
    // is enough to remove it.
    list->RemoveDragDropDelegate({&log, &DropLog::Seen});
    list->HandleDragDrop(KitoDragDropParams(DragDropEvent::Dropped, &dragged, ptr));
    EXPECT_EQ(log.seen.size(), 1U);
}

// ---- damaged sizes and items destroyed behind the list's back ----------------

// An item whose edges are not finite numbers takes no room: the items after it
// keep their places and the list keeps a scroll range and a finite mover.
TEST_F(ScrollListTest, AnItemOfDamagedSizeTakesNoRoomAndTheListStillScrolls)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        Vector2 topLeft, bottomRight;
    } cases[] = {{"not numbers", {-5.0F, nan}, {5.0F, nan}},
                 {"endless", {-5.0F, inf}, {5.0F, -inf}},
                 {"both", {nan, nan}, {5.0F, -inf}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        items.clear();
        MakeList(ScrollList::Vertical, ScrollList::Forward, 20.0F, 36.0F);
        AddItems(3);
        list->AddItem(&NewItem(c.topLeft, c.bottomRight));
        AddItems(3);
        // Six sound rows of 10 remain, less the view of 36. The damaged row adds 0, since a single
        // value that is not a number would spread through the sum to every later position.
        EXPECT_FLOAT_EQ(list->GetOverflowLength(), 60.0F - 36.0F);
        EXPECT_FLOAT_EQ(At(4).y, At(2).y - 10.0F) << "the item after it sits below the one before it";
        list->RefreshLayout();
        EXPECT_FLOAT_EQ(At(4).y, At(2).y - 10.0F) << "also after a full layout";
        list->ScrollTo(1.0F);
        EXPECT_FLOAT_EQ(Mover().y, list->GetOverflowLength());
        // The last row is the sixth with a size, centred at -37, so it ends at -42, exactly where
        // the view ends with the mover at 24. It is clipped because it is the end of the run.
        EXPECT_TRUE(items[6]->clipped && !items[6]->hidden) << "the last item shows at the end";
    }
}

// A view, spacing or padding that is not a number is taken as 0 with a
// warning; the mover stays finite whatever position is asked for.
TEST_F(ScrollListTest, ADamagedViewSizeIsTakenAsZeroAndTheMoverStaysFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        Vector2 view;
        float spacing;
    } cases[] = {{"view", {nan, nan}, 0.0F}, {"spacing", {20.0F, 36.0F}, nan}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        items.clear();
        // The log goes on over both cases, so the count is taken before each. One warning is
        // allowed for each list, although the view has two damaged numbers and five rows are
        // added.
        const size_t warned = Logged(kLogKindWarning).size();
        MakeList(ScrollList::Vertical, ScrollList::Forward, c.view.x, c.view.y, c.spacing);
        AddItems(5);
        EXPECT_EQ(Logged(kLogKindWarning).size(), warned + 1);
        EXPECT_TRUE(std::isfinite(list->GetOverflowLength()));
        for (float position : {0.5F, std::numeric_limits<float>::infinity(), nan})
        {
            list->ScrollTo(position);
            EXPECT_TRUE(std::isfinite(Mover().y)) << position;
        }
        EXPECT_TRUE(std::isfinite(At(4).y));
        list->OnInput(Move({0, 0, 0}, {0, 5.0F, 0}));
        for (int i = 0; i < 5; ++i)
            Frame();
        EXPECT_TRUE(std::isfinite(Mover().y));
        EXPECT_TRUE(std::isfinite(list->get_ScrollPosition()));
    }
}

// Items whose objects the game destroyed without removing them: scrolling,
// clipping, appending, removing and clearing go on past them with no
// script exception, and the live items are still shown and hidden.
TEST_F(ScrollListTest, ItemsDestroyedBehindTheListsBackAreSteppedOver)
{
    TallVerticalList();
    list->SetSelectedItem(4);
    auto destroy = [&](int i) {
        // Goes straight to the engine and past the list. The test's row is still there to be
        // called, but its object and transform are dead, which is the state the list has to cope
        // with.
        OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(items[static_cast<size_t>(i)]->object));
    };
    destroy(0);
    destroy(4);
    destroy(9);
    list->ScrollTo(0.5F);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(items[3]->hidden) << "the live items in view still show";
    EXPECT_TRUE(items[1]->hidden) << "and those out of view are hidden";
    list->ScrollTo(0.0F);
    EXPECT_FALSE(items[1]->hidden) << "the walk back steps over the destroyed first item";
    list->ScrollTo(0.0F);
    list->SnapToNearestItem();
    EXPECT_EQ(list->GetSnappedItem(), items[1].get()) << "snapping to the start passes the destroyed first item";
    list->ScrollTo(1.0F);
    list->SnapToNearestItem();
    EXPECT_EQ(list->GetSnappedItem(), items[8].get()) << "and to the end the destroyed last one";
    // The mover is at about 28.4, and row 4 would be centred at 27, nearer than row 3 at 17 or row
    // 5 at 37. It would win if destroyed rows were not left out.
    list->ScrollTo(4.0F / 9.0F);
    list->SnapToNearestItem();
    EXPECT_NE(list->GetSnappedItem(), items[4].get()) << "a destroyed item is never the nearest";
    list->AddItem(&NewItem());
    // The destroyed row 9 keeps its slot of 10 units: row 8 is at -67, so the new row is at -87.
    EXPECT_FLOAT_EQ(At(10).y, At(8).y - 20.0F) << "an item appended after a destroyed one takes its place";
    // Row 4 is both selected and destroyed, so this removal has to clear the selection without a
    // live object behind it.
    list->RemoveItem(4, false);
    EXPECT_EQ(list->get_SelectedItem(), nullptr);
    list->RemoveItem(0, true);
    EXPECT_EQ(list->Count(), 9);
    list->ClearList(true);
    // Nine rows are left, so the clearing needs a pass of five and one of four; the extra frames
    // let any late error come up before the exceptions are read.
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(items[5]->Destroyed());
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

} // namespace
} // namespace kit_test
