// A scroll list as scenes carry it: the list with its settings, its scroll
// bar and the method told of a chosen item, a list item and a list button,
// written to disk by our scene writer and read back by the player's level
// load. The engine wakes and starts the list and runs its frames.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/Slider.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Lists/ListItem.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/Tests/KitSceneLoadFixture.h"

namespace ScrollListSceneFileTests
{
namespace
{
using namespace kit_test;

// A test writes one of two scenes, loads it and, where it needs the list started, runs frames.
// Neither scene holds a UI manager, so these tests cover the list's stored fields, its waking, its
// start and its layout, and no touches.
class ScrollListSceneFileTest : public KitSceneLoadFixture
{
protected:
    void SetUp() override
    {
        // The UI manager's instance is static and outlives a test. It is cleared on the way in as
        // well as in TearDown, so that one left by another test in the same process is not picked
        // up here.
        UIManager::ClearInstance();
        StartSceneRuntime(&RegisterTouchUIScriptImage);
    }
    void TearDown() override
    {
        StopSceneRuntime();
        UIManager::ClearInstance();
    }

    // The settings test checks these values one by one, so the two change together. The layout
    // test rests on some of them too: the direction, the spacing, the ends and the queued layout.
    void WriteScene()
    {
        SceneFileBuilder scene;
        GameObject& barHolder = scene.MakeGameObject("Bar", Vector3f(0, 0, 0), false);
        Slider& bar = AddWrittenScript<Slider>(scene, barHolder, "Slider");
        bar.width = 4.0F;

        GameObject& listHolder = scene.MakeGameObject("Scores List", Vector3f(0, 0, 0), false);
        ScrollList& list = AddWrittenScript<ScrollList>(scene, listHolder, "ScrollList");
        list.orientation = ScrollList::Vertical;
        // Shows in two ways after the load: the scroll position starts at 1, and later items are
        // laid out above earlier ones.
        list.direction = ScrollList::Reverse;
        list.alignment = ScrollList::RightOrBottom;
        list.viewSize = OrvelEngine::Vector2{20.0F, 30.0F};
        list.itemSpacing = 2.0F;
        list.spaceAtEnds = false;
        list.endPadding = 1.5F;
        list.scrollByDrag = false;
        list.wheelScrollFactor = 50.0F;
        list.inertiaFriction = 0.1F;
        list.snapToItems = true;
        list.shortestSnapTime = 0.5F;
        // Given by number because only the stored value matters here; the check compares with the
        // same number.
        list.settleEasing = static_cast<EasingKind>(5);
        list.activateOnAdd = false;
        list.clipItems = false;
        // Keeps added items in newItems until a frame runs, which is what the layout test observes
        // between AddItem and Frame.
        list.layOutAtOnce = false;
        list.dragThreshold = 3.0F;
        list.deletesPerFrame = 7;
        list.repositionOnActivate = false;
        // The slider field and the invoke target name the same object on purpose: after the load
        // both have to lead to the one loaded Slider. The tests on this scene choose no item, so
        // the named method is not called.
        list.slider = &bar;
        list.invokeTarget = &bar;
        list.invokeMethod = "OnScorePicked";

        GameObject& rowHolder = scene.MakeGameObject("Row", Vector3f(0, 0, 0), false);
        ListItem& row = AddWrittenScript<ListItem>(scene, rowHolder, "ListItem");
        // Set on the list item only. The button keeps what it was constructed with, and the
        // settings test expects true there, so the two classes are seen to store the field
        // separately.
        row.suppressActiveOnPress = false;
        row.width = 8.0F;
        // The item and the button have different heights, 4 and 6, so a layout that used one
        // height for both would give a wrong distance.
        row.height = 4.0F;
        GameObject& pickHolder = scene.MakeGameObject("Pick", Vector3f(0, 0, 0), false);
        ListButton& pick = AddWrittenScript<ListButton>(scene, pickHolder, "ListButton");
        pick.width = 8.0F;
        pick.height = 6.0F;
        pick.invokeMethod = "OnPick";

        for (GameObject* holder : {&barHolder, &listHolder, &rowHolder, &pickHolder})
            holder->SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File("list.scene")));
    }

    // The start item fields hold script game objects, while the scene builder makes native ones;
    // this returns the script object bound to a native one, or makes it.
    static Durnex::Ref<OrvelEngine::GameObject> ScriptOf(GameObject& object)
    {
        return Durnex::Ref<OrvelEngine::GameObject>(
            static_cast<OrvelEngine::GameObject*>(static_cast<System::Object*>(GetOrCreateScriptObject(&object))));
    }

    // A list with its easing settings, a scene row to
    // add at start and a prefab entry with a text.
    void WriteSceneWithStartItems()
    {
        SceneFileBuilder scene;
        GameObject& listHolder = scene.MakeGameObject("Start List", Vector3f(0, 0, 0), false);
        ScrollList& list = AddWrittenScript<ScrollList>(scene, listHolder, "ScrollList");
        list.orientation = ScrollList::Vertical;
        // No item spacing is set in this scene, and the start test counts on there being none: its
        // content length is just 4 + 6.
        list.viewSize = OrvelEngine::Vector2{20.0F, 30.0F};
        list.relayoutEasing = static_cast<EasingKind>(3);
        list.relayoutEaseDuration = 0.25F;
        list.relayoutEaseDelay = 0.125F;
        list.lockInputWhileEasing = false;
        list.releasePointerOnDisable = true;
        list.clipDuringMotion = true;
        GameObject& rowHolder = scene.MakeGameObject("Row", Vector3f(0, 0, 0), false);
        ListItem& row = AddWrittenScript<ListItem>(scene, rowHolder, "ListItem");
        row.width = 8.0F;
        row.height = 4.0F;
        GameObject& pickHolder = scene.MakeGameObject("Pick", Vector3f(0, 0, 0), false);
        ListButton& pick = AddWrittenScript<ListButton>(scene, pickHolder, "ListButton");
        pick.width = 8.0F;
        pick.height = 6.0F;
        // The row goes in as itself and is the object the list will hold, while the button goes in
        // as a prefab, which the list copies and gives the text.
        list.presetItems.push_back(ScriptOf(rowHolder).Get());
        list.itemPrefabs.push_back(ItemPrefabEntry{ScriptOf(pickHolder).Get(), "Made"});
        for (GameObject* holder : {&listHolder, &rowHolder, &pickHolder})
            holder->SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File("start.scene")));
    }
};

TEST_F(ScrollListSceneFileTest, TheListComesBackWithItsSettingsAndReferences)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene());
    // No frame follows in this test, so what it checks is the state after loading and waking
    // alone, before the list has started.
    LoadScene("list.scene");

    ScrollList* list = Loaded<ScrollList>("ScrollList");
    Slider* bar = Loaded<Slider>("Slider");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(list->orientation, ScrollList::Vertical);
    EXPECT_EQ(list->direction, ScrollList::Reverse);
    EXPECT_EQ(list->alignment, ScrollList::RightOrBottom);
    EXPECT_EQ(list->viewSize.x, 20.0F);
    EXPECT_EQ(list->viewSize.y, 30.0F);
    EXPECT_EQ(list->itemSpacing, 2.0F);
    EXPECT_FALSE(list->spaceAtEnds);
    EXPECT_EQ(list->endPadding, 1.5F);
    EXPECT_FALSE(list->scrollByDrag);
    EXPECT_EQ(list->wheelScrollFactor, 50.0F);
    // An exact comparison is right even for 0.1: the same float is written and read back, with no
    // arithmetic in between.
    EXPECT_EQ(list->inertiaFriction, 0.1F);
    EXPECT_TRUE(list->snapToItems);
    EXPECT_EQ(list->shortestSnapTime, 0.5F);
    EXPECT_EQ(list->settleEasing, static_cast<EasingKind>(5));
    EXPECT_FALSE(list->activateOnAdd);
    EXPECT_FALSE(list->clipItems);
    EXPECT_FALSE(list->layOutAtOnce);
    EXPECT_EQ(list->dragThreshold, 3.0F);
    EXPECT_EQ(list->deletesPerFrame, 7);
    EXPECT_FALSE(list->repositionOnActivate);
    EXPECT_EQ(list->slider, bar);
    EXPECT_EQ(list->invokeTarget, bar);
    EXPECT_EQ(list->invokeMethod, "OnScorePicked");
    EXPECT_EQ(list->scrollPosition, 1.0F) << "woken by the engine: a reversed list starts at its end";

    ListItem* row = Loaded<ListItem>("ListItem");
    ListButton* pick = Loaded<ListButton>("ListButton");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(pick, nullptr);
    EXPECT_FALSE(row->suppressActiveOnPress);
    EXPECT_TRUE(pick->suppressActiveOnPress);
    EXPECT_EQ(pick->invokeMethod, "OnPick");
    // Compared with an empty list rather than by size, so that a failure prints the messages
    // themselves.
    EXPECT_EQ(ExceptionMessages(), std::vector<std::string>());
}

TEST_F(ScrollListSceneFileTest, TheEngineStartsTheListAndItsFramesLayOutQueuedItems)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene());
    LoadScene("list.scene");
    ScrollList* list = Loaded<ScrollList>("ScrollList");
    ListItem* row = Loaded<ListItem>("ListItem");
    ListButton* pick = Loaded<ListButton>("ListButton");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(pick, nullptr);

    // The first frame starts the list, and that is when the mover is made and the view size worked
    // out; both are needed before items are added.
    Frame();
    ASSERT_NE(list->mover, nullptr) << "started by the engine";
    EXPECT_EQ(list->mover->get_parentTransform().Get(), list->get_transform());
    EXPECT_EQ(list->get_name(), "Scores List");
    EXPECT_EQ(list->worldViewSize.y, 30.0F);

    list->AddItem(row);
    list->AddItem(pick);
    // Queued items count at once, although they have no place in the layout yet.
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->newItems.size(), 2U) << "laid out by the next frame, not at once";
    Frame();
    EXPECT_TRUE(list->newItems.empty());
    // Layout also moves the items under the mover, so that they scroll with it. These are the
    // scene's own objects, not copies.
    EXPECT_EQ(row->get_transform()->get_parentTransform().Get(), list->mover);
    EXPECT_EQ(pick->get_transform()->get_parentTransform().Get(), list->mover);
    // Heights 4 and 6 with spacing 2 between them and none at the ends.
    EXPECT_FLOAT_EQ(list->GetContentLength(), 4.0F + 2.0F + 6.0F);
    // A reversed vertical list runs upwards: centre to centre is half of
    // each extent plus the spacing.
    EXPECT_FLOAT_EQ(pick->get_transform()->get_localPosition().y - row->get_transform()->get_localPosition().y, 2.0F + 2.0F + 3.0F);
    EXPECT_EQ(ExceptionMessages(), std::vector<std::string>());
}

TEST_F(ScrollListSceneFileTest, TheListsStartItemsAndEasingSettingsComeBackAndStartWithIt)
{
    ASSERT_NO_FATAL_FAILURE(WriteSceneWithStartItems());
    LoadScene("start.scene");
    ScrollList* list = Loaded<ScrollList>("ScrollList");
    ListItem* row = Loaded<ListItem>("ListItem");
    ListButton* pick = Loaded<ListButton>("ListButton");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(pick, nullptr);
    // Read before any frame, so these are the values from the file and not something the start has
    // changed.
    EXPECT_EQ(list->relayoutEasing, static_cast<EasingKind>(3));
    EXPECT_EQ(list->relayoutEaseDuration, 0.25F);
    EXPECT_EQ(list->relayoutEaseDelay, 0.125F);
    EXPECT_FALSE(list->lockInputWhileEasing);
    EXPECT_TRUE(list->releasePointerOnDisable);
    EXPECT_TRUE(list->clipDuringMotion);
    // The sizes are asserted, not merely expected, because the next lines index into the vectors.
    ASSERT_EQ(list->presetItems.size(), 1U);
    EXPECT_EQ(list->presetItems[0], row->get_gameObject());
    ASSERT_EQ(list->itemPrefabs.size(), 1U);
    EXPECT_EQ(list->itemPrefabs[0].item, pick->get_gameObject());
    EXPECT_EQ(list->itemPrefabs[0].itemText, "Made");

    // Two frames pass before the list is measured, so that it has started, taken in its start
    // items and laid them out.
    Frame();
    Frame();
    ASSERT_EQ(list->Count(), 2) << "the scene row and a copy of the prefab";
    // Preset items go in before the prefab copies, so index 0 is the scene row itself. The casts
    // bring both sides to the interface type that GetItem returns.
    EXPECT_EQ(list->GetItem(0), static_cast<IUIListObject*>(row));
    IUIListObject* made = list->GetItem(1);
    EXPECT_NE(made, static_cast<IUIListObject*>(pick)) << "a copy, not the prefab";
    EXPECT_EQ(made->get_transform()->get_parentTransform().Get(), list->mover);
    EXPECT_FLOAT_EQ(list->GetContentLength(), 4.0F + 6.0F);
    EXPECT_EQ(ExceptionMessages(), std::vector<std::string>());
}
} // namespace
} // namespace ScrollListSceneFileTests
