// The scroll list's view and start over the fake list hierarchy: the camera
// it takes when it names none, a view, spacing and padding given in pixels,
// the trigger box over the view, the scene's items and the prefabs' copies
// added at start, and the two ways the sprite manager makes an item.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/TestSupport/FakeListEngine.h"

namespace kit_test
{
namespace
{
using OrvelEngine::Vector2;
using OrvelEngine::Vector3;

template<class T>
T* Dummy(int& tag)
{
    return reinterpret_cast<T*>(&tag);
}

class ScrollListViewTest : public ::testing::Test
{
protected:
    FakeListEngine engine;
    FakeListNode& listNode = engine.NewNode("List");
    std::unique_ptr<ScrollList> list;
    std::vector<std::unique_ptr<FakeListItem>> items;
    int cameraTag = 0;
    int otherCameraTag = 0;
    OrvelEngine::Camera* uiCamera = Dummy<OrvelEngine::Camera>(cameraTag);
    OrvelEngine::Camera* otherCamera = Dummy<OrvelEngine::Camera>(otherCameraTag);

    void SetUp() override
    {
        engine.defaultCamera = uiCamera;
        list = std::make_unique<ScrollList>(listNode.AsTransform(), listNode.AsGameObject(), "List");
        list->orientation = ScrollList::Vertical;
        list->viewSize = Vector2{20.0F, 36.0F};
        list->managerDragThreshold = 0.5F;
    }
    FakeListItem& NewItem(const std::string& name = "Item")
    {
        FakeListNode& node = engine.NewNode(name + std::to_string(items.size()));
        items.push_back(std::make_unique<FakeListItem>(node, Vector2{-5.0F, 5.0F}, Vector2{5.0F, -5.0F}));
        return *items.back();
    }
    // An object in the scene carrying a list entry.
    FakeListItem& SceneItem(const std::string& name)
    {
        FakeListItem& item = NewItem(name);
        engine.listObjects[item.get_gameObject()] = &item;
        return item;
    }
    // A prefab whose engine copy is `copy`.
    FakeListItem& Prefab(FakeListItem& copy)
    {
        FakeListItem& prefab = SceneItem("Prefab");
        engine.copies[prefab.get_gameObject()] = copy.get_gameObject();
        engine.listObjects[copy.get_gameObject()] = &copy;
        return prefab;
    }
    void Frame()
    {
        engine.now += 1.0F / 60.0F;
        list->Update();
    }
    const FakeListEngine::FakeBox& Box() { return engine.boxes[listNode.AsGameObject()]; }
};

// ---- camera, sizes and the trigger box ----------------------------------------

TEST_F(ScrollListViewTest, AListWithoutCameraTakesTheDefaultOneAndAPixelViewIsMeasuredThroughIt)
{
    list->viewSizeInPixels = true;
    list->itemSpacing = 4.0F;
    list->endPadding = 2.0F;
    engine.unitsPerPixel = 0.5F;
    list->Awake();
    list->Start();
    EXPECT_EQ(list->viewCamera, uiCamera);
    ASSERT_EQ(engine.measuredWith.size(), 1U);
    EXPECT_EQ(engine.measuredWith.front(), uiCamera);
    EXPECT_FLOAT_EQ(list->worldUnitsPerPixel, 0.5F);
    EXPECT_FLOAT_EQ(list->worldViewSize.x, 10.0F);
    EXPECT_FLOAT_EQ(list->worldViewSize.y, 18.0F);
    EXPECT_FLOAT_EQ(list->worldItemSpacing, 2.0F);
    EXPECT_FLOAT_EQ(list->worldEndPadding, 1.0F);
    EXPECT_FLOAT_EQ(list->viewSize.y, 36.0F) << "the setting keeps its pixels";
    // The clip rectangle is the converted view.
    EXPECT_FLOAT_EQ(list->clipRect.topLeft.y, 9.0F);
    // And the items follow the converted gaps: start gap 2 + padding 1.
    list->AddItem(&NewItem());
    EXPECT_FLOAT_EQ(items[0]->node.local.y, 9.0F - 3.0F - 5.0F);
}

TEST_F(ScrollListViewTest, ANamedCameraIsKeptAndLocalSizesAreCopied)
{
    list->viewCamera = otherCamera;
    list->itemSpacing = 4.0F;
    list->Awake();
    list->Start();
    EXPECT_EQ(list->viewCamera, otherCamera);
    EXPECT_TRUE(engine.measuredWith.empty()) << "a view in local units needs no measure";
    EXPECT_FLOAT_EQ(list->worldViewSize.y, 36.0F);
    EXPECT_FLOAT_EQ(list->worldItemSpacing, 4.0F);
}

TEST_F(ScrollListViewTest, AListScrolledByDragCoversItsViewWithATriggerBoxBehindItsItems)
{
    list->Awake();
    list->Start();
    EXPECT_EQ(engine.boxesAdded, 1);
    EXPECT_NE(list->listCollider, nullptr);
    EXPECT_TRUE(Box().trigger);
    EXPECT_FLOAT_EQ(Box().size.x, 20.0F);
    EXPECT_FLOAT_EQ(Box().size.y, 36.0F);
    EXPECT_FLOAT_EQ(Box().size.z, 0.001F);
    EXPECT_FLOAT_EQ(Box().center.z, 0.01F);

    // A new measure refits the same box.
    list->viewSize = Vector2{30.0F, 40.0F};
    list->RefreshLayout();
    EXPECT_EQ(engine.boxesAdded, 1);
    EXPECT_FLOAT_EQ(Box().size.x, 30.0F);
    EXPECT_FLOAT_EQ(Box().size.y, 40.0F);
}

TEST_F(ScrollListViewTest, AListNotScrolledByDragAddsNoBoxButFindsItsOwn)
{
    list->scrollByDrag = false;
    list->Awake();
    list->Start();
    EXPECT_EQ(engine.boxesAdded, 0);
    EXPECT_EQ(list->listCollider, nullptr);

    FakeListNode& other = engine.NewNode("Other List");
    engine.boxes[other.AsGameObject()].size = Vector3{1.0F, 2.0F, 3.0F};
    ScrollList second(other.AsTransform(), other.AsGameObject(), "Other List");
    second.scrollByDrag = false;
    second.Awake();
    second.Start();
    EXPECT_NE(second.listCollider, nullptr);
    EXPECT_FLOAT_EQ(engine.boxes[other.AsGameObject()].size.y, 2.0F) << "found, not refitted";
}

TEST_F(ScrollListViewTest, APixelSizeThroughAnotherCameraResizesTheViewAndLaysItOutAgain)
{
    list->Awake();
    list->Start();
    for (int i = 0; i < 10; ++i)
        list->AddItem(&NewItem());
    engine.unitsPerPixel = 0.25F;
    list->SetViewPixelSize(otherCamera, 80.0F, 100.0F);
    EXPECT_EQ(engine.measuredWith.back(), otherCamera);
    EXPECT_FLOAT_EQ(list->worldViewSize.x, 20.0F);
    EXPECT_FLOAT_EQ(list->worldViewSize.y, 25.0F);
    EXPECT_FLOAT_EQ(list->GetOverflowLength(), 100.0F - 25.0F);
    EXPECT_FLOAT_EQ(items[0]->node.local.y, 12.5F - 5.0F);
    EXPECT_FLOAT_EQ(list->viewSize.y, 36.0F);
    EXPECT_FLOAT_EQ(Box().size.y, 36.0F) << "the box keeps the set view";
}

TEST_F(ScrollListViewTest, ARefreshGivesEveryItemItsCameraAgain)
{
    list->Awake();
    list->Start();
    list->AddItem(&NewItem());
    list->AddItem(&NewItem());
    list->RefreshLayout();
    EXPECT_EQ(items[0]->cameraRefreshes, 1);
    EXPECT_EQ(items[1]->cameraRefreshes, 1);
}

// ---- items at start ----------------------------------------------------------

TEST_F(ScrollListViewTest, SceneItemsThenPrefabCopiesAreAddedAtStartAndLaidOutByTheFirstFrame)
{
    FakeListItem& first = SceneItem("First");
    FakeListItem& second = SceneItem("Second");
    FakeListNode& plain = engine.NewNode("Plain");
    FakeListItem& prefab = SceneItem("Prefab");
    FakeListItem& copyA = NewItem("CopyA");
    FakeListItem& copyB = NewItem("CopyB");
    copyA.text = "own";
    copyB.text = "own";
    for (FakeListItem* copy : {&copyA, &copyB})
    {
        engine.copyQueue[prefab.get_gameObject()].push_back(copy->get_gameObject());
        engine.listObjects[copy->get_gameObject()] = copy;
    }
    list->presetItems = {first.get_gameObject(), nullptr, plain.AsGameObject(), second.get_gameObject()};
    // The second entry has no prefab and takes the first entry's.
    list->itemPrefabs = {ItemPrefabEntry{prefab.get_gameObject(), "Made"}, ItemPrefabEntry{nullptr, ""}};
    list->Awake();
    list->Start();
    ASSERT_EQ(list->Count(), 4);
    EXPECT_EQ(list->GetItem(0), &first);
    EXPECT_EQ(list->GetItem(1), &second);
    EXPECT_EQ(list->GetItem(2), &copyA);
    EXPECT_EQ(list->GetItem(3), &copyB);
    EXPECT_EQ(copyA.text, "Made");
    EXPECT_EQ(copyB.text, "own") << "an empty text leaves the copy's own";
    EXPECT_EQ(engine.warnings.size(), 1U) << "the object without an entry is logged";
    EXPECT_TRUE(list->layOutAtOnce) << "the setting comes back";
    EXPECT_EQ(list->newItems.size(), 4U) << "positioned by the first frame, not at once";
    Frame();
    EXPECT_TRUE(list->newItems.empty());
    EXPECT_FLOAT_EQ(first.node.local.y, 18.0F - 5.0F);
    EXPECT_FLOAT_EQ(copyB.node.local.y, 18.0F - 35.0F);
    EXPECT_FLOAT_EQ(list->GetContentLength(), 40.0F);
}

TEST_F(ScrollListViewTest, PrefabEntriesWithoutAnyPrefabAreSkipped)
{
    list->itemPrefabs = {ItemPrefabEntry{nullptr, "a"}, ItemPrefabEntry{nullptr, "b"}};
    list->Awake();
    list->Start();
    EXPECT_EQ(list->Count(), 0);
}

// ---- creating items ------------------------------------------------------------

TEST_F(ScrollListViewTest, ThePrefabTakesTheListsCameraBeforeItIsCopied)
{
    FakeListItem& copy = NewItem("Copy");
    FakeListItem& prefab = Prefab(copy);
    list->viewCamera = otherCamera;
    ASSERT_EQ(list->CreateItem(prefab.get_gameObject()), &copy);
    EXPECT_EQ(prefab.camera, otherCamera);
}

TEST_F(ScrollListViewTest, TheSpriteManagerMakesASingleEntryAndTakesAContainersSprites)
{
    alignas(SpriteBatchManager) static unsigned char managerBytes[sizeof(SpriteBatchManager)] = {};
    auto* manager = reinterpret_cast<SpriteBatchManager*>(managerBytes);
    list->spriteManager = manager;

    FakeListItem& managedCopy = NewItem("Managed Copy");
    FakeListItem& single = SceneItem("Single");
    engine.managedCopies[single.get_gameObject()] = managedCopy.get_gameObject();
    engine.listObjects[managedCopy.get_gameObject()] = &managedCopy;
    ASSERT_EQ(list->CreateItem(single.get_gameObject()), &managedCopy);
    EXPECT_TRUE(engine.spritesAdded.empty()) << "the manager made the copy itself";

    FakeListItem& containerCopy = NewItem("Container Copy");
    FakeListItem& container = Prefab(containerCopy);
    container.container = true;
    ASSERT_EQ(list->CreateItem(container.get_gameObject()), &containerCopy);
    ASSERT_EQ(engine.spritesAdded.size(), 1U);
    EXPECT_EQ(engine.spritesAdded.front(), containerCopy.get_gameObject()) << "a container is copied whole";
    EXPECT_EQ(engine.managedBy, (std::vector<SpriteBatchManager*>{manager, manager}));

    // A manager that makes nothing: no item.
    FakeListItem& refused = SceneItem("Refused");
    EXPECT_EQ(list->CreateItem(refused.get_gameObject()), nullptr);
    EXPECT_EQ(list->Count(), 2);
}
// ---- editor outline ------------------------------------------------------------

TEST_F(ScrollListViewTest, TheEditorOutlineGoesRoundTheViewWhereTheListIs)
{
    listNode.local = Vector3{100.0F, 50.0F, 2.0F};
    list->OnDrawGizmos();
    ASSERT_EQ(engine.gizmoLines.size(), 4U);
    const Vector3 corners[] = {{90, 68, 2}, {110, 68, 2}, {110, 32, 2}, {90, 32, 2}};
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& line = engine.gizmoLines[i];
        EXPECT_FLOAT_EQ(line.from.x, corners[i].x) << i;
        EXPECT_FLOAT_EQ(line.from.y, corners[i].y) << i;
        EXPECT_FLOAT_EQ(line.to.x, corners[(i + 1) % 4].x) << i;
        EXPECT_FLOAT_EQ(line.to.y, corners[(i + 1) % 4].y) << i;
        EXPECT_FLOAT_EQ(line.from.z, 2.0F);
        EXPECT_EQ(line.color.g, 0.0F);
        EXPECT_EQ(line.color.b, 0.5F);
    }
}
} // namespace
} // namespace kit_test

