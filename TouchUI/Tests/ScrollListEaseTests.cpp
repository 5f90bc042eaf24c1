// The scroll list's eased changes on the kit's animator over the fake list
// hierarchy: items moved by an insertion or a removal glide to their new
// places, a full layout ends running glides at their places, a list left
// scrolled past its new end glides back to it, and the UI manager's input
// lock is held once while anything glides.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/TestSupport/FakeListEngine.h"

namespace kit_test
{
namespace
{
using OrvelEngine::Vector2;
using OrvelEngine::Vector3;

class ScrollListEaseTest : public ::testing::Test
{
protected:
    FakeListEngine engine;
    FakeListAnimationEngine animations{engine};
    FakeListNode& listNode = engine.NewNode("List");
    std::unique_ptr<ScrollList> list;
    std::vector<std::unique_ptr<FakeListItem>> items;

    void SetUp() override
    {
        UIManager::blockInput = false;
        UIManager::blockInputCount = 0;
        // Ten items of extent 10 in a vertical view of height 36: overflow 64.
        list = std::make_unique<ScrollList>(listNode.AsTransform(), listNode.AsGameObject(), "List");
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
    }
    FakeListItem& NewItem()
    {
        FakeListNode& node = engine.NewNode("Item" + std::to_string(items.size()));
        items.push_back(std::make_unique<FakeListItem>(node, Vector2{-5.0F, 5.0F}, Vector2{5.0F, -5.0F}));
        return *items.back();
    }
    float Y(int i) { return items[static_cast<size_t>(i)]->node.local.y; }
    // Where a full layout puts the item at place i of the list.
    static float SlotY(int i) { return 18.0F - 5.0F - 10.0F * static_cast<float>(i); }
    // One frame: the list's step, then the animator's.
    void Frame(float seconds = 1.0F / 60.0F)
    {
        engine.now += seconds;
        list->Update();
        animations.Frame(seconds);
    }
    void Run(float seconds)
    {
        for (float t = 0.0F; t < seconds; t += 1.0F / 60.0F)
            Frame();
    }
};

TEST_F(ScrollListEaseTest, ItemsMovedByAnEasedInsertionGlideWhileTheNewOneAppearsInPlace)
{
    FakeListItem& inserted = NewItem();
    list->InsertItem(&inserted, 2, true);
    EXPECT_FLOAT_EQ(inserted.node.local.y, SlotY(2)) << "the new item is placed at once";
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
    ASSERT_FLOAT_EQ(FakeListNode::From(list->mover)->local.y, 64.0F);
    list->RemoveItem(5, false, true);
    ASSERT_FLOAT_EQ(list->GetOverflowLength(), 54.0F);
    EXPECT_NE(list->scrollEase, nullptr);
    EXPECT_FLOAT_EQ(FakeListNode::From(list->mover)->local.y, 64.0F) << "the content stays where it was";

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
    engine.playing = false;
    list->OnDisable();
    EXPECT_FALSE(list->runningEases.empty());
    engine.playing = true;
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
        animations.Frame(1.0F / 60.0F);
    EXPECT_FALSE(UIManager::blockInput);
}
TEST_F(ScrollListEaseTest, AnItemWhoseObjectIsGoneIsPlacedAtOnce)
{
    items[4]->node.destroyed = true;
    list->InsertItem(&NewItem(), 0, true);
    EXPECT_EQ(list->runningEases.size(), 9U);
    EXPECT_FLOAT_EQ(Y(4), SlotY(5)) << "no glide for it";
    EXPECT_FLOAT_EQ(Y(3), SlotY(3)) << "the others still glide";
    Run(0.6F);
    EXPECT_FLOAT_EQ(Y(3), SlotY(4));
    EXPECT_FALSE(UIManager::blockInput);
}
} // namespace
} // namespace kit_test

