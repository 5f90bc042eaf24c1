// A scroll list and its entries when the game destroyed an object they
// refer to (a click or hover sound, an invocation target, an entry's own
// box, the list's scroll bar, camera or trigger box, or an entry itself): the choice, the clipping, the
// scrolling and the layout go on, the gone objects are left alone and the
// engine raises nothing.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/Slider.h"
#include "TouchUI/Lists/ListItem.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/Tests/ControlPlayerBench.h"
#include "TouchUI/Tests/ListPlayerRow.h"

namespace kit_test
{
namespace
{
using E = InputEvent;
using OrvelEngine::Vector2;

// The tests share one pattern: wire a live object to the list or an entry, destroy it, count the
// exceptions so far, then act and expect none beyond that count. The count is taken after the
// destruction, so only what the list or entry does with the gone object is measured.
class ScrollListGoneObjectTest : public kit_player::ControlPlayerBench
{
protected:
    ScrollListGoneObjectTest() : ControlPlayerBench("scroll list with gone objects") {}

    Durnex::Ref<OrvelEngine::GameObject> listObject;
    std::unique_ptr<ScrollList> list;
    // Lists made by a test beyond the first; their entries refer to them
    // until the scene goes.
    std::vector<std::unique_ptr<ScrollList>> moreLists;
    // The rows are owned here and the list is given raw pointers. Each row sits behind its own
    // unique_ptr, so its address stays put when the vector grows.
    std::vector<std::unique_ptr<kit_player::ListPlayerRow>> rows;
    CallbackLog listLog;

    void SetUp() override
    {
        // A fatal failure inside a helper returns only from that helper. The wrapper makes SetUp
        // stop as well, so no list is built on a bench that failed to start.
        ASSERT_NO_FATAL_FAILURE(StartControlBench({}));
        listObject = NewObject("Gone Objects List");
        list = std::make_unique<ScrollList>(listObject->get_transform().Get(), listObject.Get(), "Gone Objects List");
        list->orientation = ScrollList::Vertical;
        list->viewSize = Vector2{20.0F, 36.0F};
        // Added once for the whole test and never reset, so a test that makes several choices must
        // compare listLog with an earlier count.
        list->AddChangeDelegate(listLog.ChangeEntry());
    }
    void TearDown() override { StopControlBench(); }
    // The list and its rows go while the engine runs.
    void ReleaseTestStorage() override
    {
        // Lists go before the rows they point to. Left to the member destructors the order would
        // be the reverse, since rows is declared after both list members. The base class releases
        // its own storage last.
        list.reset();
        moreLists.clear();
        rows.clear();
        listObject = {};
        ControlPlayerBench::ReleaseTestStorage();
    }
    // Ten rows of height 10 in the view of 36: a scroll range of 64.
    void AddTenRows()
    {
        for (int i = 0; i < 10; ++i)
        {
            rows.push_back(std::make_unique<kit_player::ListPlayerRow>(NewObject("Row"), Vector2{-5, 5}, Vector2{5, -5}));
            list->AddItem(rows.back().get());
        }
    }
    static void DestroyObject(OrvelEngine::Object* object)
    {
        // The tests act on the list straight after this without running a frame, so the object has
        // to be gone when the call returns.
        OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(object));
    }
    // Takes the whole game object, and the component with it. To lose a single component and keep
    // its object, as the box tests need, pass the component itself to DestroyObject.
    static void DestroyObjectOf(OrvelEngine::Component* component) { DestroyObject(component->get_ownerGameObject().Get()); }
    static POINTER_INFO Record(E kind)
    {
        // The empty braces zero every field that is not set below, so the entry reads no leftover
        // values from the record.
        POINTER_INFO ptr{};
        ptr.eventKind = kind;
        ptr.pointerType = 2;
        return ptr;
    }
    // The exceptions raised after the first `before`.
    std::vector<std::string> RaisedSince(size_t before) const
    {
        // `before` must be a size read earlier from this same log: with 2 noted and 3 there now,
        // the result is the third alone. A number larger than the log would step past its end.
        const std::vector<std::string> all = ScriptExceptions();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }
};

TEST_F(ScrollListGoneObjectTest, AnEntryWithGoneSoundsAndTargetStillReportsItsChoice)
{
    enum class Kind
    {
        Item,
        Button
    };
    for (const Kind kind : {Kind::Item, Kind::Button})
    {
        SCOPED_TRACE(kind == Kind::Item ? "list item" : "list button");
        // Make needs its type at compile time, so each kind has its own call. Both are then held
        // as ListItem, and the remaining steps run unchanged for either.
        ListItem& entry = kind == Kind::Item ? static_cast<ListItem&>(Make<ListItem>("Gone Row", 4.0F, 2.0F))
                                             : static_cast<ListItem&>(Make<ListButton>("Gone Buy", 4.0F, 2.0F));
        // The entry is told its list but never added to it, so the list's layout plays no part and
        // the choice reaches the list through this reference alone.
        entry.SetList(list.get());
        entry.invokeMethod = "OnChosen";
        entry.invokeOnEvent = static_cast<int32_t>(E::Tap);
        entry.clickSound = NewSound("Gone click");
        entry.hoverSound = NewSound("Gone hover");
        entry.invokeTarget = NewTarget();
        CallbackLog entryLog;
        entry.AddChangeDelegate(entryLog.ChangeEntry());
        // Destroyed only after being assigned, so the entry still holds pointers that are not
        // null. A plain null check would not notice that these objects are gone.
        DestroyObjectOf(entry.clickSound);
        DestroyObjectOf(entry.hoverSound);
        DestroyObjectOf(entry.invokeTarget);
        const size_t raised = ScriptExceptions().size();
        const size_t invokes = Invokes().size();
        // entryLog is new in each pass and can be compared with 1, but listLog carries over from
        // the first kind to the second, so its check is relative.
        const int listChanges = listLog.changes;

        // The move comes first to reach the hover sound, then the tap reaches the click sound and,
        // being the event in invokeOnEvent, the invocation. One change after both events means
        // that only one of them counted as a choice.
        POINTER_INFO move = Record(E::Move);
        entry.OnInputRef(move);
        EXPECT_EQ(entry.get_shownState(), kButtonOver);
        POINTER_INFO tap = Record(E::Tap);
        entry.OnInputRef(tap);

        EXPECT_EQ(entryLog.changes, 1) << "the entry tells its change callbacks";
        EXPECT_EQ(listLog.changes, listChanges + 1) << "the list reports the choice";
        EXPECT_EQ(list->get_LastChosenControl(), static_cast<IUIObject*>(static_cast<IUIListObject*>(&entry)));
        EXPECT_EQ(Invokes().size(), invokes) << "a gone target is asked for nothing";
        EXPECT_EQ(RaisedSince(raised), std::vector<std::string>{});
    }
}

TEST_F(ScrollListGoneObjectTest, AListWithAGoneTargetStillTellsItsChangeCallbacks)
{
    ListItem& entry = Make<ListItem>("Gone Target Row", 4.0F, 2.0F);
    list->AddItem(&entry);
    list->invokeMethod = "OnChosen";
    list->invokeTarget = NewTarget();
    DestroyObjectOf(list->invokeTarget);
    const size_t raised = ScriptExceptions().size();
    const size_t invokes = Invokes().size();

    // Called directly, without an input event, so the target under test is the list's own and not
    // the entry's. The single change expected below also shows that AddItem reported none.
    list->ItemChosen(static_cast<IUIListObject*>(&entry));

    EXPECT_EQ(listLog.changes, 1);
    EXPECT_EQ(list->get_LastChosenControl(), static_cast<IUIObject*>(static_cast<IUIListObject*>(&entry)));
    EXPECT_EQ(Invokes().size(), invokes);
    EXPECT_EQ(RaisedSince(raised), std::vector<std::string>{});
}

TEST_F(ScrollListGoneObjectTest, AnEntryWhoseOwnBoxWasDestroyedIsStillCutAtTheViewsEdges)
{
    ListItem* item = NewControl<ListItem>("Gone Box Row", 4.0F, 2.0F);
    ASSERT_NE(item, nullptr);
    // The box is added before Wake and Start, and the assertion on hasOwnCollider confirms the
    // entry took it as its own. Otherwise the cuts below would have no gone box to deal with.
    OrvelEngine::BoxCollider* box = item->get_ownerGameObject()->AddComponent<OrvelEngine::BoxCollider>().Get();
    ASSERT_NE(box, nullptr);
    Wake(*item);
    item->Start();
    ASSERT_TRUE(item->hasOwnCollider);
    DestroyObject(box);
    const size_t raised = ScriptExceptions().size();
    // The cases run in order on the same item and nothing is reset between them, so the cuts add
    // up and "uncut" has to stay last.
    const struct
    {
        const char* name;
        void (*cut)(ListItem&);
    } cases[] = {
        {"right", [](ListItem& i) { i.CutRight(0.5F); }},
        {"left", [](ListItem& i) { i.CutLeft(0.5F); }},
        {"top", [](ListItem& i) { i.CutTop(0.5F); }},
        {"bottom", [](ListItem& i) { i.CutBottom(0.5F); }},
        {"uncut", [](ListItem& i) { i.Uncut(); }},
    };
    for (const auto& c : cases)
    {
        c.cut(*item);
        // The starting count is not moved between cases, so an exception from one case fails the
        // later ones too. The first name reported is the one to look at.
        EXPECT_EQ(RaisedSince(raised), std::vector<std::string>{}) << c.name;
    }
}

TEST_F(ScrollListGoneObjectTest, AListWhoseBarWasDestroyedStillScrollsAndRelaysOut)
{
    Slider& slider = Make<Slider>("Gone Bar", 10.0F, 4.0F, false);
    slider.Start();
    list->slider = &slider;
    AddTenRows();
    list->ScrollTo(0.25F);
    // Proves that the bar was really connected. Without this the steps after its destruction could
    // pass with a bar the list never used.
    ASSERT_FLOAT_EQ(slider.get_Value(), 0.25F) << "the bar follows the list while it lives";
    DestroyObjectOf(&slider);
    const size_t raised = ScriptExceptions().size();

    list->ScrollTo(0.5F);
    EXPECT_FLOAT_EQ(list->get_ScrollPosition(), 0.5F);
    // Half of the range of 64: ten rows of 10 make 100, less the view of 36, and 0.5 of that moves
    // the content by 32.
    EXPECT_FLOAT_EQ(list->mover->get_localPosition().y, 32.0F);
    list->RemoveItem(0, false);
    EXPECT_EQ(list->Count(), 9);
    EXPECT_EQ(RaisedSince(raised), std::vector<std::string>{});
}

TEST_F(ScrollListGoneObjectTest, APixelSizedListWhoseCameraWasDestroyedIsMeasuredThroughTheDefaultOne)
{
    ::Camera* made = kit_player::AddCameraObject("Gone Camera", Vector3f(0, 0, -10), 0.25F, false);
    ASSERT_NE(made, nullptr);
    auto* gone = reinterpret_cast<OrvelEngine::Camera*>(GetOrCreateScriptObject(made));
    // The two cameras get different scales so that the measured height tells which one was used:
    // 36 pixels give 9 at 0.25 and 18 at 0.5.
    kit_player::SetWorldPerPixel(*mainCamera, 0.5F);
    list->viewCamera = gone;
    list->viewSizeInPixels = true;
    AddTenRows();
    ASSERT_FLOAT_EQ(list->worldViewSize.y, 9.0F) << "measured through the list's own camera";
    DestroyObjectOf(gone);
    const size_t raised = ScriptExceptions().size();

    list->RefreshLayout();

    EXPECT_EQ(list->viewCamera, camera) << "the UI manager's first camera stands in";
    EXPECT_FLOAT_EQ(list->worldViewSize.y, 18.0F);
    EXPECT_EQ(RaisedSince(raised), std::vector<std::string>{});
}

TEST_F(ScrollListGoneObjectTest, AListWhoseTriggerBoxWasDestroyedCoversItsViewWithANewOne)
{
    AddTenRows();
    OrvelEngine::Collider* first = list->listCollider;
    ASSERT_NE(first, nullptr) << "a list scrolled by drag covers its view";
    DestroyObject(first);
    const size_t raised = ScriptExceptions().size();

    list->RefreshLayout();

    EXPECT_EQ(RaisedSince(raised), std::vector<std::string>{});
    // Looked up through the game object rather than the list, then compared with listCollider,
    // which shows that the new box is really on the object and that the list's field was moved to
    // it.
    OrvelEngine::BoxCollider* box = listObject->GetComponent<OrvelEngine::BoxCollider>().Get();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(static_cast<OrvelEngine::Collider*>(box), list->listCollider);
    EXPECT_FLOAT_EQ(box->get_size().y, 36.0F);
    EXPECT_TRUE(box->get_isTrigger());
}
// Kit list buttons whose objects the game destroyed without taking them
// out: the list asks the entry itself whether it lives (a destroyed
// component raises when asked for its object) and goes on past it.
TEST_F(ScrollListGoneObjectTest, AListStepsOverAKitEntryTheGameDestroyed)
{
    std::vector<ListButton*> entries;
    for (int i = 0; i < 10; ++i)
    {
        ListButton& entry = Make<ListButton>("Kit Row " + std::to_string(i), 4.0F, 10.0F);
        list->AddItem(&entry);
        entries.push_back(&entry);
    }
    list->ScrollTo(0.0F);
    // In view, so the list showed it.
    DestroyObjectOf(entries[1]);
    const size_t raised = ScriptExceptions().size();
    // Scrolling to 0.5 moves the content by 32, so the view covers 32 to 68 and the gone entry at
    // 10 to 20 leaves it. Scrolling back brings its place into view again, so both hiding and
    // showing have to pass over it.
    const struct
    {
        const char* name;
        void (*step)(ScrollList&);
    } cases[] = {
        {"scroll", [](ScrollList& l) { l.ScrollTo(0.5F); }},
        {"scroll back", [](ScrollList& l) { l.ScrollTo(0.0F); }},
        {"relayout", [](ScrollList& l) { l.RefreshLayout(); }},
        {"remove the entry before it", [](ScrollList& l) { l.RemoveItem(0, false); }},
    };
    for (const auto& c : cases)
    {
        // Two separate checks: this one catches an exception that leaves the step itself, the next
        // one those noted in the bench's log.
        EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { c.step(*list); })), "(none)") << c.name;
        EXPECT_EQ(RaisedSince(raised), std::vector<std::string>{}) << c.name;
    }
    // Ten less the one removed by the last case. The destroyed entry still counts, because nothing
    // took it out of the list.
    EXPECT_EQ(list->Count(), 9);
    EXPECT_FALSE(entries[2]->hidden) << "the live entry after it still shows";
}
// The controls a panel holds, in no set order.
std::vector<IUIObject*> GoneObjectPanelChildren(UIPanelBase& panel)
{
    std::vector<IUIObject*> children;
    for (LinkedListNode<IUIObject*>* node = panel.get_ChildControls().get_Head(); node != nullptr; node = node->get_next())
        children.push_back(node->val);
    // Sorted by address so that two sets of children can be compared as vectors. The expected
    // side, built by heldOf, must be sorted the same way.
    std::sort(children.begin(), children.end());
    return children;
}

// A list inside a panel whose middle entry the game destroyed: clearing the
// list, moving it to another panel or taking the entry out raises nothing,
// the live entries move as before and the panel that held the destroyed one
// forgets it (the panel looks a control up through its object, which a
// destroyed one no longer answers).
TEST_F(ScrollListGoneObjectTest, AListInAPanelLetsGoOfAnEntryTheGameDestroyed)
{
    // leftInFirst and inOther hold indexes of entries, while count is the list's own count. They
    // differ on purpose in the move case: the list still counts 3, but only entries 0 and 2 arrive
    // in the other panel.
    const struct
    {
        const char* name;
        void (*step)(ScrollList&, UIPanelBase& other);
        std::vector<int> leftInFirst;
        std::vector<int> inOther;
        int count;
    } cases[] = {
        {"clear", [](ScrollList& l, UIPanelBase&) { l.ClearList(false); }, {}, {}, 0},
        {"move to another panel", [](ScrollList& l, UIPanelBase& other) { l.set_Container(&other); }, {}, {0, 2}, 3},
        {"remove the destroyed entry", [](ScrollList& l, UIPanelBase&) { l.RemoveItem(1, false); }, {0, 2}, {}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UIPanelBase& first = MakePanel(std::string("First Panel ") + c.name);
        UIPanelBase& other = MakePanel(std::string("Other Panel ") + c.name);
        moreLists.push_back(std::make_unique<ScrollList>(listObject->get_transform().Get(), listObject.Get(), "Paneled List"));
        ScrollList& paneled = *moreLists.back();
        // Set before any entry is added, so that AddItem brings each entry into the first panel.
        paneled.set_Container(&first);
        std::vector<ListButton*> entries;
        for (int i = 0; i < 3; ++i)
        {
            ListButton& entry = Make<ListButton>("Paneled Row " + std::to_string(i), 4.0F, 10.0F);
            paneled.AddItem(&entry);
            entries.push_back(&entry);
        }
        // The panel's own pointers to the entries, taken while they live.
        std::vector<IUIObject*> held(entries.size(), nullptr);
        // Panel children are matched to entries by game object, which a destroyed component can no
        // longer give. The pointers are therefore collected now and only compared as addresses
        // afterwards.
        for (IUIObject* child : GoneObjectPanelChildren(first))
            for (size_t i = 0; i < entries.size(); ++i)
                if (child->get_gameObject() == entries[i]->get_ownerGameObject().Get())
                    held[i] = child;
        ASSERT_EQ(std::count(held.begin(), held.end(), nullptr), 0) << "the panel holds every entry";
        // Read while the object lives, since it is the key for looking the entry up later. Finding
        // it once here makes the zero at the end a real removal.
        const int32_t goneId = entries[1]->get_ownerGameObject()->get_instanceIdValue();
        ASSERT_EQ(first.get_AffectedObjects().count(goneId), 1U);
        DestroyObjectOf(entries[1]);
        const size_t raised = ScriptExceptions().size();

        EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { c.step(paneled, other); })), "(none)");

        EXPECT_EQ(RaisedSince(raised), std::vector<std::string>{});
        EXPECT_EQ(paneled.Count(), c.count);
        auto heldOf = [&](const std::vector<int>& indexes) {
            std::vector<IUIObject*> expected;
            for (int i : indexes)
                expected.push_back(held[static_cast<size_t>(i)]);
            std::sort(expected.begin(), expected.end());
            return expected;
        };
        EXPECT_EQ(GoneObjectPanelChildren(first), heldOf(c.leftInFirst));
        EXPECT_EQ(GoneObjectPanelChildren(other), heldOf(c.inOther));
        EXPECT_EQ(first.get_AffectedObjects().count(goneId), 0U) << "the destroyed object is no longer animated";
        for (int i : {0, 2})
        {
            const bool inFirst = std::find(c.leftInFirst.begin(), c.leftInFirst.end(), i) != c.leftInFirst.end();
            const bool inOther = std::find(c.inOther.begin(), c.inOther.end(), i) != c.inOther.end();
            // An entry in neither panel, as after clearing the list, must have no container at
            // all. Entry 1 is left out of this loop because its object is gone.
            IControlContainer* expected = inFirst ? &first : inOther ? &other : nullptr;
            EXPECT_EQ(entries[static_cast<size_t>(i)]->get_Container(), expected) << "entry " << i;
        }
    }
}
} // namespace
} // namespace kit_test
