// A scroll list and its entries when the game destroyed an object they
// refer to (a click or hover sound, an invocation target, an entry's own
// box, the list's scroll bar, camera or trigger box, or an entry itself): the choice, the clipping, the
// scrolling and the layout go on, the gone objects are left alone and the
// engine raises nothing.
#include <gtest/gtest.h>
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
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/Tests/ControlPlayerBench.h"
#include "TouchUI/Tests/ListPlayerRow.h"

namespace kit_test
{
namespace
{
using E = InputEvent;
using OrvelEngine::Vector2;

class ScrollListGoneObjectTest : public kit_player::ControlPlayerBench
{
protected:
    ScrollListGoneObjectTest() : ControlPlayerBench("scroll list with gone objects") {}

    Durnex::Ref<OrvelEngine::GameObject> listObject;
    std::unique_ptr<ScrollList> list;
    std::vector<std::unique_ptr<kit_player::ListPlayerRow>> rows;
    CallbackLog listLog;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartControlBench({}));
        listObject = NewObject("Gone Objects List");
        list = std::make_unique<ScrollList>(listObject->get_transform().Get(), listObject.Get(), "Gone Objects List");
        list->orientation = ScrollList::Vertical;
        list->viewSize = Vector2{20.0F, 36.0F};
        list->AddChangeDelegate(listLog.ChangeEntry());
    }
    void TearDown() override { StopControlBench(); }
    // The list and its rows go while the engine runs.
    void ReleaseTestStorage() override
    {
        list.reset();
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
        OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(object));
    }
    static void DestroyObjectOf(OrvelEngine::Component* component) { DestroyObject(component->get_ownerGameObject().Get()); }
    static POINTER_INFO Record(E kind)
    {
        POINTER_INFO ptr{};
        ptr.eventKind = kind;
        ptr.pointerType = 2;
        return ptr;
    }
    // The exceptions raised after the first `before`.
    std::vector<std::string> RaisedSince(size_t before) const
    {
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
        ListItem& entry = kind == Kind::Item ? static_cast<ListItem&>(Make<ListItem>("Gone Row", 4.0F, 2.0F))
                                             : static_cast<ListItem&>(Make<ListButton>("Gone Buy", 4.0F, 2.0F));
        entry.SetList(list.get());
        entry.invokeMethod = "OnChosen";
        entry.invokeOnEvent = static_cast<int32_t>(E::Tap);
        entry.clickSound = NewSound("Gone click");
        entry.hoverSound = NewSound("Gone hover");
        entry.invokeTarget = NewTarget();
        CallbackLog entryLog;
        entry.AddChangeDelegate(entryLog.ChangeEntry());
        DestroyObjectOf(entry.clickSound);
        DestroyObjectOf(entry.hoverSound);
        DestroyObjectOf(entry.invokeTarget);
        const size_t raised = ScriptExceptions().size();
        const size_t invokes = Invokes().size();
        const int listChanges = listLog.changes;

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
    OrvelEngine::BoxCollider* box = item->get_ownerGameObject()->AddComponent<OrvelEngine::BoxCollider>().Get();
    ASSERT_NE(box, nullptr);
    Wake(*item);
    item->Start();
    ASSERT_TRUE(item->hasOwnCollider);
    DestroyObject(box);
    const size_t raised = ScriptExceptions().size();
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
    ASSERT_FLOAT_EQ(slider.get_Value(), 0.25F) << "the bar follows the list while it lives";
    DestroyObjectOf(&slider);
    const size_t raised = ScriptExceptions().size();

    list->ScrollTo(0.5F);
    EXPECT_FLOAT_EQ(list->get_ScrollPosition(), 0.5F);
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
        EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { c.step(*list); })), "(none)") << c.name;
        EXPECT_EQ(RaisedSince(raised), std::vector<std::string>{}) << c.name;
    }
    EXPECT_EQ(list->Count(), 9);
    EXPECT_FALSE(entries[2]->hidden) << "the live entry after it still shows";
}
} // namespace
} // namespace kit_test
