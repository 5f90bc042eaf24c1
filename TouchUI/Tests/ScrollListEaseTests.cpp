// The scroll list's eased changes on the kit's player bench (a list on a
// real object whose rows are real objects under its real mover, the kit's
// animator a real component pumped by player frames on the kit's animation
// clock, the list's real-time clock the time manager's, moved with it):
// items moved by an insertion or a removal glide to their new places, a
// full layout ends running glides at their places, a list left scrolled
// past its new end glides back to it, and the UI manager's input lock is
// held once while anything glides.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/Tests/ControlPlayerBench.h"
#include "TouchUI/Tests/ListPlayerRow.h"

namespace kit_test
{
namespace
{
using OrvelEngine::Vector2;
using OrvelEngine::Vector3;

class ScrollListEaseTest : public kit_player::ControlPlayerBench
{
protected:
    ScrollListEaseTest() : ControlPlayerBench("scroll list ease") {}

    kit_player::RealTimeClock realTime;
    Durnex::Ref<OrvelEngine::GameObject> listObject;
    std::unique_ptr<ScrollList> list;
    std::vector<std::unique_ptr<kit_player::ListPlayerRow>> items;

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.realTime = &realTime;
        ASSERT_NO_FATAL_FAILURE(StartAnimatedControlBench(parts));
        UIManager::blockInput = false;
        UIManager::blockInputCount = 0;
        // Ten items of extent 10 in a vertical view of height 36: overflow 64.
        listObject = NewObject("List");
        list = std::make_unique<ScrollList>(listObject->get_transform().Get(), listObject.Get(), "List");
        list->orientation = ScrollList::Vertical;
        list->viewSize = Vector2{20.0F, 36.0F};
        list->managerDragThreshold = 0.5F;
        for (int i = 0; i < 10; ++i)
            list->AddItem(&NewItem());
    }
    void TearDown() override
    {
        UIManager::blockInput = false;
        UIManager::blockInputCount = 0;
        StopControlBench();
    }
    // The list and its rows go while the engine runs.
    void ReleaseTestStorage() override
    {
        list.reset();
        items.clear();
        listObject = {};
        ControlPlayerBench::ReleaseTestStorage();
    }
    kit_player::ListPlayerRow& NewItem()
    {
        items.push_back(std::make_unique<kit_player::ListPlayerRow>(NewObject(("Item" + std::to_string(items.size())).c_str()),
                                                                    Vector2{-5.0F, 5.0F}, Vector2{5.0F, -5.0F}));
        return *items.back();
    }
    static float LocalY(OrvelEngine::Transform* transform) { return transform->get_localPosition().y; }
    float Y(int i) { return LocalY(items[static_cast<size_t>(i)]->get_transform()); }
    // Where a full layout puts the item at place i of the list.
    static float SlotY(int i) { return 18.0F - 5.0F - 10.0F * static_cast<float>(i); }
    // One frame: the list's step, then the player's frame with the animator's.
    void Frame(float seconds = 1.0F / 60.0F)
    {
        realTime.now += seconds;
        list->Update();
        ASSERT_NO_FATAL_FAILURE(FrameAfter(seconds));
    }
    void Run(float seconds)
    {
        for (float t = 0.0F; t < seconds; t += 1.0F / 60.0F)
            ASSERT_NO_FATAL_FAILURE(Frame());
    }
};

TEST_F(ScrollListEaseTest, ItemsMovedByAnEasedInsertionGlideWhileTheNewOneAppearsInPlace)
{
    kit_player::ListPlayerRow& inserted = NewItem();
    list->InsertItem(&inserted, 2, true);
    EXPECT_FLOAT_EQ(LocalY(inserted.get_transform()), SlotY(2)) << "the new item is placed at once";
    EXPECT_FLOAT_EQ(Y(2), SlotY(2)) << "the items it pushes down have not moved yet";
    EXPECT_EQ(list->runningEases.size(), 10U);
    EXPECT_TRUE(UIManager::blockInput);
    EXPECT_EQ(UIManager::blockInputCount, 1);

    Run(0.2F);
    EXPECT_LT(Y(2), SlotY(2));
    EXPECT_GT(Y(2), SlotY(3)) << "half way it is still on its way";
    EXPECT_TRUE(UIManager::blockInput);

    Run(0.4F);
    for (int i = 2; i < 10; ++i)
        EXPECT_FLOAT_EQ(Y(i), SlotY(i + 1)) << i;
    EXPECT_FLOAT_EQ(Y(0), SlotY(0));
    EXPECT_TRUE(list->runningEases.empty());
    EXPECT_FALSE(UIManager::blockInput) << "the lock goes with the last glide";
    EXPECT_EQ(UIManager::blockInputCount, 0);
}

TEST_F(ScrollListEaseTest, TheGlideWaitsItsDelayAndTakesItsEasing)
{
    list->relayoutEaseDelay = 0.25F;
    list->relayoutEasing = EasingKind::Linear;
    list->InsertItem(&NewItem(), 0, true);
    Run(0.2F);
    EXPECT_FLOAT_EQ(Y(0), SlotY(0)) << "still waiting";
    // Linear from the end of the delay: half way after a further quarter second.
    Run(0.3F);
    EXPECT_NEAR(Y(0), (SlotY(0) + SlotY(1)) / 2.0F, 0.6F);
}

TEST_F(ScrollListEaseTest, AFullLayoutEndsRunningGlidesAtTheirPlacesAndGivesTheLockBack)
{
    // Another control holds the lock too.
    UIManager::blockInput = true;
    UIManager::blockInputCount = 1;
    list->InsertItem(&NewItem(), 0, true);
    EXPECT_EQ(UIManager::blockInputCount, 2);
    Run(0.1F);
    list->LayOutItems();
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(Y(i), SlotY(i + 1)) << i;
    EXPECT_TRUE(list->runningEases.empty());
    EXPECT_EQ(UIManager::blockInputCount, 1) << "only the list's own lock is given back";
    EXPECT_TRUE(UIManager::blockInput);
    Run(0.6F);
    EXPECT_EQ(UIManager::blockInputCount, 1) << "stopped glides report nothing later";
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(Y(i), SlotY(i + 1)) << i;
}

TEST_F(ScrollListEaseTest, WithoutTheLockSettingGlidesLeaveInputAlone)
{
    list->lockInputWhileEasing = false;
    list->InsertItem(&NewItem(), 3, true);
    EXPECT_FALSE(list->runningEases.empty());
    EXPECT_FALSE(UIManager::blockInput);
    Run(0.6F);
    EXPECT_FALSE(UIManager::blockInput);
    EXPECT_EQ(UIManager::blockInputCount, 0);
}

TEST_F(ScrollListEaseTest, AListScrolledPastItsNewEndGlidesBackToIt)
{
    list->ScrollTo(1.0F);
    ASSERT_FLOAT_EQ(LocalY(list->mover), 64.0F);
    list->RemoveItem(5, false, true);
    ASSERT_FLOAT_EQ(list->GetOverflowLength(), 54.0F);
    EXPECT_NE(list->scrollEase, nullptr);
    EXPECT_FLOAT_EQ(LocalY(list->mover), 64.0F) << "the content stays where it was";

    Run(0.1F);
    const float early = list->get_ScrollPosition();
    EXPECT_GT(early, 1.0F);
    EXPECT_LT(early, 64.0F / 54.0F);
    Run(0.6F);
    EXPECT_GE(list->get_ScrollPosition(), 1.0F);
    EXPECT_LE(list->get_ScrollPosition(), 1.001F) << "close to the new end";
    EXPECT_LT(list->get_ScrollPosition(), early);
    EXPECT_TRUE(list->runningEases.empty());
    EXPECT_FALSE(list->isScrolling);
    EXPECT_FALSE(UIManager::blockInput);
    // The items after the removed one moved up with it.
    for (int i = 6; i < 10; ++i)
        EXPECT_FLOAT_EQ(Y(i), SlotY(i - 1)) << i;
}

TEST_F(ScrollListEaseTest, RemovingTheLastItemWithEaseMovesNoItemButMayCorrectTheScroll)
{
    list->ScrollTo(1.0F);
    std::vector<float> before;
    for (int i = 0; i < 9; ++i)
        before.push_back(Y(i));
    list->RemoveItem(9, false, true);
    ASSERT_EQ(list->runningEases.size(), 1U);
    EXPECT_EQ(list->runningEases.front(), list->scrollEase) << "only the scroll correction";
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(Y(i), before[static_cast<size_t>(i)]);
}

TEST_F(ScrollListEaseTest, WithoutEaseTheListJumpsToItsNewEnd)
{
    list->ScrollTo(1.0F);
    list->RemoveItem(5, false);
    EXPECT_TRUE(list->runningEases.empty());
    EXPECT_FLOAT_EQ(list->get_ScrollPosition(), 1.0F);
    EXPECT_FLOAT_EQ(Y(6), SlotY(5));
    EXPECT_FALSE(UIManager::blockInput);
}

TEST_F(ScrollListEaseTest, DisablingTheListStopsItsScrollCorrectionWhereItIs)
{
    list->ScrollTo(1.0F);
    list->RemoveItem(9, false, true);
    Run(0.1F);
    const float stopped = list->get_ScrollPosition();
    // In the editor at rest disabling touches no animation.
    runMode.playing = false;
    list->OnDisable();
    EXPECT_FALSE(list->runningEases.empty());
    runMode.playing = true;
    list->OnDisable();
    EXPECT_TRUE(list->runningEases.empty());
    EXPECT_FALSE(UIManager::blockInput);
    Run(0.5F);
    EXPECT_FLOAT_EQ(list->get_ScrollPosition(), stopped);
}
TEST_F(ScrollListEaseTest, ADestroyedListEndsItsGlidesAndGivesTheLockBack)
{
    list->InsertItem(&NewItem(), 0, true);
    Run(0.1F);
    ASSERT_TRUE(UIManager::blockInput);
    list->OnDestroy();
    EXPECT_FALSE(UIManager::blockInput);
    EXPECT_TRUE(list->runningEases.empty());
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(Y(i), SlotY(i + 1)) << "ended at its place: " << i;
    // Nothing reports to the list once it is gone.
    list.reset();
    for (int i = 0; i < 40; ++i)
        ASSERT_NO_FATAL_FAILURE(FrameAfter(1.0F / 60.0F));
    EXPECT_FALSE(UIManager::blockInput);
}
// An item whose object was destroyed has no place to take: the others
// glide on and the layout goes on past it, with no script exception.
TEST_F(ScrollListEaseTest, AnItemWhoseObjectIsGoneIsLeftOutAndTheOthersGlide)
{
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(items[4]->get_gameObject()));
    list->InsertItem(&NewItem(), 0, true);
    EXPECT_EQ(list->runningEases.size(), 9U) << "no glide for it";
    EXPECT_FLOAT_EQ(Y(3), SlotY(3)) << "the others still glide";
    Run(0.6F);
    EXPECT_FLOAT_EQ(Y(3), SlotY(4));
    EXPECT_FLOAT_EQ(Y(5), SlotY(6)) << "the items after it took their places";
    EXPECT_FALSE(UIManager::blockInput);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace kit_test

