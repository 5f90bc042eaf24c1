// List items and list buttons on the kit's player bench (real items on
// objects of their own, owned by a scroll list on a real object whose rows
// are real objects under its real mover): the list's threshold deciding
// taps, selection keeping an item active, re-tapping, a disabled item still
// scrolling its list, a list button's state after mouse and touch
// releases, and a real box collider brought by the item following its cut.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Lists/ListItem.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/Tests/CallbackDestroyer.h"
#include "TouchUI/Tests/ControlPlayerBench.h"
#include "TouchUI/Tests/ListPlayerRow.h"

namespace kit_test
{
namespace
{
using E = InputEvent;
using OrvelEngine::Vector2;
using OrvelEngine::Vector3;

// Each test makes its own item with Entry and feeds it pointer records directly, or taps it with a
// finger through the UI manager. The item knows the list through SetList but is not one of the ten
// rows, so the scroll range stays the same in every test.
class ListItemTest : public kit_player::ControlPlayerBench
{
protected:
    ListItemTest() : ControlPlayerBench("list item") {}

    Durnex::Ref<OrvelEngine::GameObject> listObject;
    std::unique_ptr<ScrollList> list;
    // The list is handed plain pointers to these rows, so they must live as long as it does.
    // Growing the vector moves the unique_ptrs, not the rows they point to.
    std::vector<std::unique_ptr<kit_player::ListPlayerRow>> rows;
    CallbackLog listLog;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartControlBench({}));
        // Ten rows of height 10 in a view of 36: a scroll range of 64.
        listObject = NewObject("List");
        list = std::make_unique<ScrollList>(listObject->get_transform().Get(), listObject.Get(), "List");
        list->orientation = ScrollList::Vertical;
        list->viewSize = Vector2{20.0F, 36.0F};
        // Taps in these tests are judged against this distance: 0.3 stays a tap, 2.0 does not.
        list->dragThreshold = 0.5F;
        for (int i = 0; i < 10; ++i)
        {
            // The edge offsets make each row 10 by 10 about its origin, so ten rows take 100 and
            // 100 - 36 leaves the 64 that the scroll tests divide by.
            rows.push_back(std::make_unique<kit_player::ListPlayerRow>(NewObject("Row"), Vector2{-5, 5}, Vector2{5, -5}));
            list->AddItem(rows.back().get());
        }
        list->AddChangeDelegate(listLog.ChangeEntry());
    }
    void TearDown() override { StopControlBench(); }
    // The list and its rows go while the engine runs.
    void ReleaseTestStorage() override
    {
        // The list goes before the rows because it still holds their plain pointers. The base
        // class releases its own storage last.
        list.reset();
        rows.clear();
        listObject = {};
        ControlPlayerBench::ReleaseTestStorage();
    }
    // Makes a 4 by 2 control of the given type and only points it at the list. It is never passed
    // to AddItem, so it reports input and choices to the list without taking up a row.
    template<class T>
    T& Entry(const std::string& name)
    {
        T& item = Make<T>(name, 4.0F, 2.0F);
        item.SetList(list.get());
        return item;
    }
    // Builds a pointer record with everything but the three arguments zeroed. Type 2 is a touch
    // and type 1 a mouse; tests that need a drag, a wheel step or a hit fill in those fields
    // themselves.
    static POINTER_INFO Record(E kind, Vector3 pointerPos = {0, 0, 0}, int32_t type = 2)
    {
        POINTER_INFO ptr{};
        ptr.eventKind = kind;
        ptr.pointerType = type;
        ptr.pointerPos = pointerPos;
        return ptr;
    }
};

TEST_F(ListItemTest, AReleaseBeyondTheListsThresholdIsNoTapAndSelectsNothing)
{
    ListItem& item = Entry<ListItem>("Row A");
    CallbackLog itemLog;
    item.AddInputDelegate(itemLog.InputEntry());
    POINTER_INFO far = Record(E::Tap, {2.0F, 0.0F, 0.0F});
    // The record is passed by reference and the list's threshold is applied to it first: 2.0 is
    // more than 0.5, so the item's own input callback already sees a Release where a Tap went in.
    item.OnInputRef(far);
    ASSERT_EQ(itemLog.inputKinds.size(), 1U);
    EXPECT_EQ(itemLog.inputKinds[0], E::Release);
    EXPECT_FALSE(far.tapCandidate);
    EXPECT_FALSE(item.IsSelected());
    EXPECT_EQ(list->get_SelectedItem(), nullptr);

    // 0.3 lies within 0.5, so this one stays a Tap and selects the item.
    POINTER_INFO near = Record(E::Tap, {0.3F, 0.0F, 0.0F});
    item.OnInputRef(near);
    EXPECT_EQ(itemLog.inputKinds[1], E::Tap);
    EXPECT_TRUE(item.IsSelected());
    EXPECT_EQ(list->get_SelectedItem(), &item);
}

TEST_F(ListItemTest, ASelectedItemStaysActiveAndEveryTapReportsItChosen)
{
    ListItem& item = Entry<ListItem>("Row A");
    ListItem& other = Entry<ListItem>("Row B");
    POINTER_INFO tap = Record(E::Tap);
    item.OnInputRef(tap);
    EXPECT_EQ(item.get_shownState(), kButtonActive);
    // These events would move an unselected button between its states; while the item is selected,
    // none of them may take it out of the active state.
    for (E kind : {E::Move, E::LeftTarget, E::Release, E::Press})
    {
        POINTER_INFO ptr = Record(kind);
        item.OnInputRef(ptr);
        EXPECT_EQ(item.get_shownState(), kButtonActive) << static_cast<int>(kind);
    }
    POINTER_INFO again = Record(E::Tap);
    item.OnInputRef(again);
    EXPECT_TRUE(item.IsSelected());
    // One change comes from the first tap and one from the second; the four events between them
    // add none.
    EXPECT_EQ(listLog.changes, 2) << "re-tapping reports the item chosen again";
    EXPECT_EQ(list->get_LastChosenControl(), static_cast<IUIObject*>(static_cast<IUIListObject*>(&item)));
    POINTER_INFO tapOther = Record(E::Tap);
    // Choosing another item makes the list deselect the first, which is what lets it fall back to
    // the normal state.
    other.OnInputRef(tapOther);
    EXPECT_FALSE(item.IsSelected());
    EXPECT_EQ(item.get_shownState(), kButtonNormal);
    EXPECT_EQ(other.get_shownState(), kButtonActive);
}

TEST_F(ListItemTest, ADisabledItemStillScrollsTheListAndCallsNothing)
{
    ListItem& item = Entry<ListItem>("Row A");
    kit_player::BenchInvokeTarget* target = NewTarget();
    item.invokeTarget = target;
    item.invokeMethod = "OnRow";
    CallbackLog itemLog;
    item.AddChangeDelegate(itemLog.ChangeEntry());
    item.AddInputDelegate(itemLog.InputEntry());
    item.set_isUsable(false);
    // Starting in the middle leaves room both ways, so neither the drag nor the wheel step is
    // stopped at an end of the list.
    list->ScrollTo(0.5F);
    POINTER_INFO drag = Record(E::Drag, {5.0F, 0.0F, 0.0F});
    drag.isDown = true;
    // A drag of 6.4 over the range of 64 is a tenth of the way, taking the position from 0.5 to
    // 0.6. The two rays below are parallel and 6.4 apart in y, so they describe the same movement.
    drag.delta = Vector3{0.0F, 6.4F, 0.0F};
    drag.lastRay = OrvelEngine::Ray::Make(Vector3{0, 0, -10}, Vector3{0, 0, 1});
    drag.ray = OrvelEngine::Ray::Make(Vector3{0, 6.4F, -10}, Vector3{0, 0, 1});
    item.OnInputRef(drag);
    EXPECT_NEAR(list->get_ScrollPosition(), 0.6F, 1e-5F);
    // The tap on a disabled item selects nothing, yet the list must still hear that the finger has
    // gone, which noTouch shows.
    POINTER_INFO release = Record(E::Tap);
    item.OnInputRef(release);
    EXPECT_TRUE(list->noTouch);
    // A mouse move with a z delta is a wheel step. It scrolls the other way by a tenth, from 0.6
    // back to 0.5.
    POINTER_INFO wheel = Record(E::Move, {0, 0, 0}, 1);
    wheel.delta = Vector3{0.0F, 0.0F, 0.064F};
    item.OnInputRef(wheel);
    EXPECT_NEAR(list->get_ScrollPosition(), 0.5F, 1e-5F);
    EXPECT_EQ(itemLog.inputs, 0);
    EXPECT_EQ(itemLog.changes, 0);
    EXPECT_TRUE(Invokes().empty());
    EXPECT_EQ(list->get_SelectedItem(), nullptr);
}

TEST_F(ListItemTest, AListButtonEndsOverAfterAMouseReleaseAndNormalAfterATouch)
{
    ListButton& button = Entry<ListButton>("Buy");
    ASSERT_NE(button.collider, nullptr);
    const struct
    {
        int32_t type;
        int32_t expected;
    } cases[] = {{1, kButtonOver}, {2, kButtonNormal}};
    for (const auto& c : cases)
    {
        POINTER_INFO press = Record(E::Press, {0, 0, 0}, c.type);
        button.OnInputRef(press);
        EXPECT_EQ(button.get_shownState(), kButtonActive);
        POINTER_INFO tap = Record(E::Tap, {0, 0, 0}, c.type);
        // The release has to hit the button's own collider to count as over it. With the same hit,
        // a mouse still hovers there and leaves the over state, while a lifted finger leaves
        // normal.
        tap.hit.m_Collider = Durnex::Ref<OrvelEngine::Collider>(button.collider);
        button.OnInputRef(tap);
        EXPECT_EQ(button.get_shownState(), c.expected) << "pointer type " << c.type;
    }
    // A list button is reported as the last choice but never becomes the selection; the two
    // changes are one for each pointer type.
    EXPECT_FALSE(button.IsSelected());
    EXPECT_EQ(list->get_SelectedItem(), nullptr);
    EXPECT_EQ(listLog.changes, 2);
    EXPECT_EQ(list->get_LastChosenControl(), static_cast<IUIObject*>(static_cast<IUIListObject*>(&button)));
}

TEST_F(ListItemTest, ABoxBroughtByTheItemIsCutWithTheSprite)
{
    // Made with NewControl and not Entry so that the box can be added before Wake and Start, where
    // the item has to find it and take it as its own.
    ListItem* item = NewControl<ListItem>("Row Box", 4.0F, 2.0F);
    ASSERT_NE(item, nullptr);
    OrvelEngine::BoxCollider* box = item->get_ownerGameObject()->AddComponent<OrvelEngine::BoxCollider>().Get();
    ASSERT_NE(box, nullptr);
    box->set_size(Vector3{6.0F, 2.0F, 1.0F});
    box->set_center(Vector3{0.0F, 0.0F, 0.0F});
    Wake(*item);
    item->Start();
    ASSERT_TRUE(item->hasOwnCollider);
    // A box of 6 by 2 about the origin reaches from -3 to 3 across and from 1 down to -1.
    EXPECT_FLOAT_EQ(item->colliderTopLeft.x, -3.0F);
    EXPECT_FLOAT_EQ(item->colliderBottomRight.y, -1.0F);
    // Cutting half off one side halves that size and moves the centre away from the cut. CutRight
    // leaves x from -3 to 0: width 3, centre -1.5.
    const struct
    {
        void (ListItem::*cut)(float);
        Vector3 center;
        Vector3 size;
    } cases[] = {
        {&ListItem::CutRight, {-1.5F, 0, 0}, {3.0F, 2.0F, 1.0F}},
        {&ListItem::CutLeft, {1.5F, 0, 0}, {3.0F, 2.0F, 1.0F}},
        {&ListItem::CutTop, {0, -0.5F, 0}, {6.0F, 1.0F, 1.0F}},
        {&ListItem::CutBottom, {0, 0.5F, 0}, {6.0F, 1.0F, 1.0F}},
    };
    for (const auto& c : cases)
    {
        // The box is put back to its full size before each cut, so no case builds on the one
        // before.
        box->set_size(Vector3{6.0F, 2.0F, 1.0F});
        box->set_center(Vector3{0.0F, 0.0F, 0.0F});
        (item->*c.cut)(0.5F);
        EXPECT_FLOAT_EQ(box->get_center().x, c.center.x);
        EXPECT_FLOAT_EQ(box->get_center().y, c.center.y);
        EXPECT_FLOAT_EQ(box->get_size().x, c.size.x);
        EXPECT_FLOAT_EQ(box->get_size().y, c.size.y);
    }
}

TEST_F(ListItemTest, ItemTextsAreClippedToTheListsView)
{
    ListItem& item = Entry<ListItem>("Row Text");
    item.set_Text("Row");
    ASSERT_NE(item.GetTextMesh(), nullptr);
    // The item is not a row itself, so a row lends its text to the list, which clips the texts its
    // rows answer with.
    rows[4]->textMesh = item.GetTextMesh();
    // With the list at x = 3, the view 20 wide and 36 high runs from 3 - 10 = -7 on the left down
    // to -18 at the bottom.
    listObject->get_transform()->set_localPosition(Vector3{3.0F, 0.0F, 0.0F});
    list->UpdateClipRect();
    EXPECT_TRUE(item.GetTextMesh()->IsClipped());
    EXPECT_FLOAT_EQ(item.GetTextMesh()->get_ClipRect().topLeft.x, -7.0F);
    EXPECT_FLOAT_EQ(item.GetTextMesh()->get_ClipRect().bottomRight.y, -18.0F);
}

TEST_F(ListItemTest, AnOwnColliderlessItemTakesItsOuterEdgesAsItsBox)
{
    ListItem& item = Entry<ListItem>("Row Plain");
    item.ComputeEdges();
    EXPECT_EQ(item.GetTopLeftExtent().x, item.colliderTopLeft.x);
    EXPECT_EQ(item.GetBottomRightExtent().y, item.colliderBottomRight.y);
    EXPECT_FLOAT_EQ(item.GetBottomRightExtent().x - item.GetTopLeftExtent().x, 4.0F);
}

// An entry destroyed on a finger's tap through the UI manager, by its own
// input callback or by the list's choice callback: the entry acts no
// further (no action, no change callback); destroyed before the choice, it
// is not chosen and the list still hears the release.
TEST_F(ListItemTest, AnEntryDestroyedByACallbackOnTheTapActsNoFurther)
{
    const struct
    {
        const char* kind;
        bool listButton;
        bool byTheList;
    } cases[] = {{"list item", false, false},
                 {"list button", true, false},
                 {"list item chosen", false, true},
                 {"list button chosen", true, true}};
    // The bench's manager is replaced by one in touch mode so that fingers drive the input, and a
    // frame is run before the first tap.
    RemoveUIManager(uiManager);
    uiManager = AddUIManager(true, PointerMode::Touch);
    ASSERT_NO_FATAL_FAILURE(Frame());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Both kinds are handled through a ListItem reference, so the steps below are the same for
        // each.
        ListItem& item = c.listButton ? Entry<ListButton>("Buy") : Entry<ListItem>("Row A");
        kit_player::BenchInvokeTarget* target = NewTarget();
        item.invokeTarget = target;
        item.invokeMethod = "OnRow";
        CallbackLog itemLog;
        item.AddChangeDelegate(itemLog.ChangeEntry());
        CallbackDestroyer destroyer;
        destroyer.owner = item.get_gameObject();
        // Chooses the moment of destruction: in the list's change callback, when the entry has
        // already been chosen, or in the entry's input callback, before any choice.
        destroyer.onChange = c.byTheList;
        if (c.byTheList)
            list->AddChangeDelegate(destroyer.ChangeEntry());
        else
            item.AddInputDelegate(destroyer.InputEntry());
        // The log is cleared in place because the list's change callback, added in SetUp, still
        // reports to it. The invoke requests are shared by all cases and are cleared as well.
        listLog = CallbackLog{};
        kit_player::InvokeRequests::requests.clear();
        const int finger = m_Touches->Down(kit_player::kScreenWidth / 2, kit_player::kScreenHeight / 2);
        ASSERT_NO_FATAL_FAILURE(Frame());
        // As though the finger had dragged the list: only a release clears it.
        list->noTouch = false;
        // The tap comes with this lift, and the entry is destroyed within the frame that follows.
        // From then on item must not be used, so the checks ask only the list, the logs and the
        // destroyer.
        m_Touches->Lift(finger);
        ASSERT_NO_FATAL_FAILURE(Frame());
        // The destroyer ends with this pass of the loop while the list lives on, so its callback
        // must not stay registered.
        list->RemoveChangeDelegate(destroyer.ChangeEntry());
        ASSERT_EQ(destroyer.owner, nullptr) << "the tap reached the entry";
        EXPECT_TRUE(list->noTouch) << "the list heard the release";
        EXPECT_EQ(itemLog.changes, 0);
        EXPECT_TRUE(Invokes().empty());
        // Only an entry destroyed by its input callback goes unchosen; in the other two cases the
        // list had already made its choice.
        if (!c.byTheList)
        {
            EXPECT_EQ(list->get_SelectedItem(), nullptr);
            EXPECT_EQ(list->get_LastChosenControl(), nullptr);
            EXPECT_EQ(listLog.changes, 0);
        }
        list->lastChosenControl = nullptr;
        list->selectedItem = nullptr;
    }
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// The list lets go of an entry that is destroyed once it is selected or
// chosen, by the list's own change callback on the tap or later by a
// script: the list keeps no selection and no last choice, and the next tap
// selects a new entry without calling into the destroyed one.
TEST_F(ListItemTest, AChosenEntryThatIsDestroyedIsNoLongerTheListsSelectionOrChoice)
{
    const struct
    {
        const char* kind;
        bool listButton;
        bool byTheList;
    } cases[] = {{"list item, by the list's change callback", false, true},
                 {"list button, by the list's change callback", true, true},
                 {"list item, by a script afterwards", false, false},
                 {"list button, by a script afterwards", true, false}};
    RemoveUIManager(uiManager);
    uiManager = AddUIManager(true, PointerMode::Touch);
    ASSERT_NO_FATAL_FAILURE(Frame());
    // An ASSERT inside a lambda leaves only the lambda, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    auto tap = [this] {
        const int finger = m_Touches->Down(kit_player::kScreenWidth / 2, kit_player::kScreenHeight / 2);
        ASSERT_NO_FATAL_FAILURE(Frame());
        m_Touches->Lift(finger);
        ASSERT_NO_FATAL_FAILURE(Frame());
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ListItem& item = c.listButton ? Entry<ListButton>("Buy") : Entry<ListItem>("Row A");
        CallbackDestroyer destroyer;
        destroyer.owner = item.get_gameObject();
        destroyer.onChange = true;
        if (c.byTheList)
            list->AddChangeDelegate(destroyer.ChangeEntry());
        ASSERT_NO_FATAL_FAILURE(tap());
        list->RemoveChangeDelegate(destroyer.ChangeEntry());
        if (!c.byTheList)
        {
            // Without the list's callback the entry outlives the tap, so the choice can be checked
            // first and the entry destroyed afterwards.
            ASSERT_EQ(list->get_LastChosenControl(), static_cast<IUIObject*>(static_cast<IUIListObject*>(&item)));
            destroyer.DestroyNow();
        }
        ASSERT_EQ(destroyer.owner, nullptr) << "the tap reached the entry";
        EXPECT_EQ(list->get_SelectedItem(), nullptr);
        EXPECT_EQ(list->get_LastChosenControl(), nullptr);

        // The new entry takes the place under the finger. Selecting it makes the list drop its old
        // selection, which would call into the destroyed entry if the list still held it.
        ListItem& next = Entry<ListItem>("Row B");
        ASSERT_NO_FATAL_FAILURE(tap());
        EXPECT_EQ(list->get_SelectedItem(), static_cast<IUIListObject*>(&next));
        EXPECT_TRUE(next.IsSelected());
        // Clearing the selection first leaves only the last choice pointing at this entry, so the
        // check after its destruction covers that pointer alone. Destroying it also clears the
        // spot for the next case.
        list->SetSelectedItem(-1);
        OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(next.get_gameObject()));
        EXPECT_EQ(list->get_LastChosenControl(), nullptr);
    }
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace kit_test
