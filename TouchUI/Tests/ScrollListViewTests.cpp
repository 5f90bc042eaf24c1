// The scroll list's view and start on the kit's player bench (a list on a
// real object, the bench's real main camera and a second real camera, real
// list entries and the copies the engine's instantiation makes, a real
// batch manager): the camera it takes when it names none, a view, spacing
// and padding given in pixels, the real trigger box over the view, the
// scene's items and the prefabs' copies added at start, the two ways the
// sprite manager makes an item, and the editor outline. Every pixel measure
// (two screen points through a camera) and every outline line is counted on
// its way to the engine's own call.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/Math.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "TouchUI/Lists/ListItem.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/Lists/UIListItemContainer.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/Tests/ControlPlayerBench.h"
#include "TouchUI/Tests/ListPlayerRow.h"

namespace kit_test
{
namespace
{
using OrvelEngine::Vector2;
using OrvelEngine::Vector3;

// The cameras screen points are turned into world points through, and the
// outline's lines with the colour they were drawn in, noted on the way to
// the engine's own calls while a test counts.
struct ViewEngineCalls
{
    struct Line
    {
        Vector3f from, to;
        ColorRGBA color;
    };
    static inline bool counting = false;
    static inline std::vector<ScriptingObjectPtr> measuredThrough;
    static inline std::vector<Line> lines;
    // The last colour set while counting. CountLine copies it into the line it stores, so a line
    // is paired with the right colour only when the colour call comes before the line call.
    static inline ColorRGBA color{};
    static bool Counting() { return counting; }
    // Notes the camera first, then forwards to the call it stands in for, so the list still gets
    // the engine's real result. The counter's own address is the template argument, which ties
    // each counter to the one call it replaced.
    static Vector3f CountMeasure(ScriptingObjectPtr camera, const Vector3f* point)
    {
        measuredThrough.push_back(camera);
        return SwitchedInternalCall<&CountMeasure>::CallReplaced(camera, point);
    }
    static void CountLine(const Vector3f* from, const Vector3f* to)
    {
        lines.push_back(Line{*from, *to, color});
        SwitchedInternalCall<&CountLine>::CallReplaced(from, to);
    }
    static void CountColor(const ColorRGBA* value)
    {
        color = *value;
        SwitchedInternalCall<&CountColor>::CallReplaced(value);
    }
    static void InstallSwitches()
    {
        SwitchedInternalCall<&CountMeasure>::Install("OrvelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", &Counting);
        SwitchedInternalCall<&CountLine>::Install("OrvelEngine.Gizmos::INTERNAL_CALL_DrawLine", &Counting);
        SwitchedInternalCall<&CountColor>::Install("OrvelEngine.Gizmos::INTERNAL_set_color", &Counting);
    }
    // The flag's value is not read here. Initialising it is what hands InstallSwitches to the
    // shared switch table, with no call needed from a test.
    static inline const bool s_SwitchAdded = InternalCallSwitches::Add(&InstallSwitches);
};

// A plain row that counts the camera refreshes the list asks of it.
class ViewTestRow : public kit_player::ListPlayerRow
{
public:
    using ListPlayerRow::ListPlayerRow;
    int cameraRefreshes = 0;
    // Overrides the row's own refresh without calling it, so a refresh shows up here as a count
    // and nothing else.
    void RefreshForCamera() override { ++cameraRefreshes; }
};

// SetUp builds the list but runs neither Awake nor Start. A test changes the list's settings first
// and then calls those two itself, because the camera, the sizes, the box and the first items are
// settled there.
class ScrollListViewTest : public kit_player::ControlPlayerBench
{
protected:
    ScrollListViewTest() : ControlPlayerBench("scroll list view") {}

    // Given to the bench by address in SetUp, so it has to outlive the running bench. Time moves
    // only where a test moves it, which here is in Frame.
    kit_player::RealTimeClock realTime;
    Durnex::Ref<OrvelEngine::GameObject> listObject;
    std::unique_ptr<ScrollList> list;
    std::vector<std::unique_ptr<ViewTestRow>> items;
    OrvelEngine::Camera* uiCamera = nullptr;
    OrvelEngine::Camera* otherCamera = nullptr;

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.realTime = &realTime;
        ASSERT_NO_FATAL_FAILURE(StartControlBench(parts));
        uiCamera = camera;
        ::Camera* other = kit_player::AddCameraObject("Other Camera", Vector3f(0, 0, -10), 0.25F, false);
        ASSERT_NE(other, nullptr);
        // The list's camera fields hold script objects, so the native camera is exchanged for its
        // script side. The 0.25 it was added with is world units per pixel: 80 by 100 pixels
        // through it measure 20 by 25.
        otherCamera = reinterpret_cast<OrvelEngine::Camera*>(GetOrCreateScriptObject(other));
        listObject = NewObject("List");
        // Made directly on the object's transform instead of through AddComponent, so Awake, Start
        // and Update are called by hand in these tests.
        list = std::make_unique<ScrollList>(listObject->get_transform().Get(), listObject.Get(), "List");
        list->orientation = ScrollList::Vertical;
        // The view is centred on the list, so its top edge is at y 18 and its bottom edge at -18.
        // A first row 10 high with no gaps therefore has its centre at 18 - 5 = 13.
        list->viewSize = Vector2{20.0F, 36.0F};
        list->managerDragThreshold = 0.5F;
        // Swapping with an empty vector gives the memory back, where clear would keep the
        // capacity. These records are static and would otherwise carry over from test to test.
        std::vector<ScriptingObjectPtr>().swap(ViewEngineCalls::measuredThrough);
        ViewEngineCalls::lines.clear();
        // Turned on last, so that calls made while the bench and the list are being built stay out
        // of the totals.
        ViewEngineCalls::counting = true;
    }
    void TearDown() override
    {
        // Turned off before the records are emptied and the bench stops, so nothing called during
        // the shutdown fills them again.
        ViewEngineCalls::counting = false;
        std::vector<ScriptingObjectPtr>().swap(ViewEngineCalls::measuredThrough);
        std::vector<ViewEngineCalls::Line>().swap(ViewEngineCalls::lines);
        StopControlBench();
    }
    // The list and its rows go while the engine runs.
    void ReleaseTestStorage() override
    {
        // The list goes first because it holds plain pointers to the rows, then the rows, then the
        // object the list was built on. The base class releases its own storage last.
        list.reset();
        items.clear();
        listObject = {};
        ControlPlayerBench::ReleaseTestStorage();
    }
    // The rows are held by unique_ptr, so a reference returned here, and the pointer the list
    // keeps, stay valid when the vector grows. The corners (-5, 5) and (5, -5) make a row of 10 by
    // 10 centred on its origin.
    ViewTestRow& NewItem()
    {
        const std::string name = "Item" + std::to_string(items.size());
        items.push_back(std::make_unique<ViewTestRow>(NewObject(name.c_str()), Vector2{-5.0F, 5.0F}, Vector2{5.0F, -5.0F}));
        return *items.back();
    }
    // A real list entry of extent 10 on an object of its own, awake.
    ListItem& Entry(const std::string& name) { return Make<ListItem>(name, 10.0F, 10.0F); }
    static OrvelEngine::GameObject* ObjectOf(OrvelEngine::Component& component) { return component.get_ownerGameObject().Get(); }
    static float LocalY(IUIListObject* item) { return item->get_transform()->get_localPosition().y; }

    // The pixel measures taken (two screen points each), and whether every
    // point of them went through that camera.
    static size_t Measures() { return ViewEngineCalls::measuredThrough.size() / 2; }
    // Pass the earlier record count as from to leave out measures already taken. An empty range
    // gives true, so a test has to check separately that something was measured.
    static bool AllMeasuredThrough(OrvelEngine::Camera* camera, size_t from = 0)
    {
        for (size_t i = from; i < ViewEngineCalls::measuredThrough.size(); ++i)
            if (ViewEngineCalls::measuredThrough[i] != reinterpret_cast<ScriptingObjectPtr>(camera))
                return false;
        return true;
    }
    // The world per pixel of the bench's main camera.
    void SetMainWorldPerPixel(float worldPerPixel) { kit_player::SetWorldPerPixel(*mainCamera, worldPerPixel); }

    // One frame of 1/60 second: the clock moves first, then the list updates, then the bench runs
    // the rest of the frame. A fatal failure in FrameAfter returns from this helper only; the test
    // that called it carries on.
    void Frame()
    {
        realTime.now += 1.0F / 60.0F;
        list->Update();
        ASSERT_NO_FATAL_FAILURE(FrameAfter(1.0F / 60.0F));
    }
    OrvelEngine::BoxCollider* Box() { return listObject->GetComponent<OrvelEngine::BoxCollider>().Get(); }
    // Counts the boxes on the list's object and below it, so a second box would be noticed, which
    // Box alone would not show. A null array counts as none.
    int Boxes()
    {
        Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::BoxCollider>>> boxes =
            listObject->GetComponentsInSelfAndChildren<OrvelEngine::BoxCollider>(true);
        return boxes.Get() != nullptr ? boxes->Length() : 0;
    }
};

// ---- camera, sizes and the trigger box ----------------------------------------

TEST_F(ScrollListViewTest, AListWithoutCameraTakesTheDefaultOneAndAPixelViewIsMeasuredThroughIt)
{
    list->viewSizeInPixels = true;
    list->itemSpacing = 4.0F;
    list->endPadding = 2.0F;
    // Set ahead of Awake and Start because the measure is taken during them. At 0.5 a pixel the
    // view of 20 by 36 becomes 10 by 18.
    SetMainWorldPerPixel(0.5F);
    list->Awake();
    list->Start();
    EXPECT_EQ(list->viewCamera, uiCamera);
    // A single measure serves the view, the spacing and the padding alike: 4 pixels of spacing
    // become 2 and 2 of padding become 1.
    ASSERT_EQ(Measures(), 1U);
    EXPECT_TRUE(AllMeasuredThrough(uiCamera));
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
    // The top edge is 9, half of the converted height 18. Taking off the 3 of gaps and half the
    // row's height, 5, leaves the centre at y 1.
    EXPECT_FLOAT_EQ(LocalY(items[0].get()), 9.0F - 3.0F - 5.0F);
}

TEST_F(ScrollListViewTest, ANamedCameraIsKeptAndLocalSizesAreCopied)
{
    list->viewCamera = otherCamera;
    list->itemSpacing = 4.0F;
    list->Awake();
    list->Start();
    EXPECT_EQ(list->viewCamera, otherCamera);
    EXPECT_EQ(Measures(), 0U) << "a view in local units needs no measure";
    // The named camera shows 0.25 units a pixel, so a conversion made by mistake would give 9 here
    // and 1 for the spacing.
    EXPECT_FLOAT_EQ(list->worldViewSize.y, 36.0F);
    EXPECT_FLOAT_EQ(list->worldItemSpacing, 4.0F);
}

TEST_F(ScrollListViewTest, AListScrolledByDragCoversItsViewWithATriggerBoxBehindItsItems)
{
    list->Awake();
    list->Start();
    EXPECT_EQ(Boxes(), 1);
    ASSERT_NE(list->listCollider, nullptr);
    OrvelEngine::BoxCollider* box = Box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(static_cast<OrvelEngine::Collider*>(box), list->listCollider);
    EXPECT_TRUE(box->get_isTrigger());
    EXPECT_FLOAT_EQ(box->get_size().x, 20.0F);
    EXPECT_FLOAT_EQ(box->get_size().y, 36.0F);
    EXPECT_FLOAT_EQ(box->get_size().z, 0.001F);
    // With a depth of 0.001 round z 0.01 the box reaches from 0.0095 to 0.0105, entirely beyond
    // the list's own plane at 0.
    EXPECT_FLOAT_EQ(box->get_center().z, 0.01F);

    // A new measure refits the same box.
    list->viewSize = Vector2{30.0F, 40.0F};
    list->RefreshLayout();
    EXPECT_EQ(Boxes(), 1);
    EXPECT_EQ(static_cast<OrvelEngine::Collider*>(Box()), list->listCollider);
    // Read through the pointer taken before the refresh, which shows that the existing component
    // was resized and not replaced.
    EXPECT_FLOAT_EQ(box->get_size().x, 30.0F);
    EXPECT_FLOAT_EQ(box->get_size().y, 40.0F);
}

TEST_F(ScrollListViewTest, AListNotScrolledByDragAddsNoBoxButFindsItsOwn)
{
    list->scrollByDrag = false;
    list->Awake();
    list->Start();
    EXPECT_EQ(Boxes(), 0);
    EXPECT_EQ(list->listCollider, nullptr);

    Durnex::Ref<OrvelEngine::GameObject> other = NewObject("Other List");
    // Added before the second list wakes, so there is a box to find. Its odd size of 1, 2, 3 makes
    // any refit visible.
    OrvelEngine::BoxCollider* own = other->AddComponent<OrvelEngine::BoxCollider>().Get();
    ASSERT_NE(own, nullptr);
    own->set_size(Vector3{1.0F, 2.0F, 3.0F});
    // Declared after the object it sits on, so it is destroyed before that reference is let go.
    ScrollList second(other->get_transform().Get(), other.Get(), "Other List");
    second.scrollByDrag = false;
    second.Awake();
    second.Start();
    EXPECT_EQ(second.listCollider, static_cast<OrvelEngine::Collider*>(own));
    EXPECT_FLOAT_EQ(own->get_size().y, 2.0F) << "found, not refitted";
}

TEST_F(ScrollListViewTest, APixelSizeThroughAnotherCameraResizesTheViewAndLaysItOutAgain)
{
    list->Awake();
    list->Start();
    for (int i = 0; i < 10; ++i)
        list->AddItem(&NewItem());
    // Start may already have recorded points through the main camera. Only those after this mark
    // have to belong to the other one.
    const size_t before = ViewEngineCalls::measuredThrough.size();
    list->SetViewPixelSize(otherCamera, 80.0F, 100.0F);
    ASSERT_GT(ViewEngineCalls::measuredThrough.size(), before);
    EXPECT_TRUE(AllMeasuredThrough(otherCamera, before));
    EXPECT_FLOAT_EQ(list->worldViewSize.x, 20.0F);
    EXPECT_FLOAT_EQ(list->worldViewSize.y, 25.0F);
    // Ten rows of 10 without spacing are 100 long, so 75 lies outside the view of 25.
    EXPECT_FLOAT_EQ(list->GetOverflowLength(), 100.0F - 25.0F);
    // The resized view has its top at 12.5, which puts the first row's centre at 7.5 and shows
    // that the rows were laid out again.
    EXPECT_FLOAT_EQ(LocalY(items[0].get()), 12.5F - 5.0F);
    EXPECT_FLOAT_EQ(list->viewSize.y, 36.0F);
    ASSERT_NE(Box(), nullptr);
    EXPECT_FLOAT_EQ(Box()->get_size().y, 36.0F) << "the box keeps the set view";
}

TEST_F(ScrollListViewTest, ARefreshGivesEveryItemItsCameraAgain)
{
    list->Awake();
    list->Start();
    list->AddItem(&NewItem());
    list->AddItem(&NewItem());
    list->RefreshLayout();
    // The count runs from the row's creation, so exactly 1 also means that adding the row asked
    // for no refresh.
    EXPECT_EQ(items[0]->cameraRefreshes, 1);
    EXPECT_EQ(items[1]->cameraRefreshes, 1);
}

// ---- items at start ----------------------------------------------------------

TEST_F(ScrollListViewTest, SceneItemsThenPrefabCopiesAreAddedAtStartAndLaidOutByTheFirstFrame)
{
    ListItem& first = Entry("First");
    ListItem& second = Entry("Second");
    Durnex::Ref<OrvelEngine::GameObject> plain = NewObject("Plain");
    ListItem& prefab = Entry("Prefab");
    prefab.SetText("own");
    // The empty slot is passed over silently and the plain object, which has no list entry, is
    // passed over with a warning. That leaves two scene items, in this order.
    list->presetItems = {ObjectOf(first), nullptr, plain.Get(), ObjectOf(second)};
    // The second entry has no prefab and takes the first entry's.
    list->itemPrefabs = {ItemPrefabEntry{ObjectOf(prefab), "Made"}, ItemPrefabEntry{nullptr, ""}};
    list->Awake();
    list->Start();
    // Two scene items and two copies. The prefab itself is not added.
    ASSERT_EQ(list->Count(), 4);
    EXPECT_EQ(list->GetItem(0), static_cast<IUIListObject*>(&first));
    EXPECT_EQ(list->GetItem(1), static_cast<IUIListObject*>(&second));
    IUIListObject* copyA = list->GetItem(2);
    IUIListObject* copyB = list->GetItem(3);
    for (IUIListObject* copy : {copyA, copyB})
    {
        EXPECT_NE(copy, static_cast<IUIListObject*>(&prefab));
        EXPECT_NE(copy->get_gameObject(), ObjectOf(prefab)) << "a copy on an object of its own";
    }
    EXPECT_NE(copyA, copyB);
    EXPECT_EQ(copyA->GetText(), "Made");
    EXPECT_EQ(copyB->GetText(), "own") << "an empty text leaves the copy's own";
    EXPECT_EQ(Logged(kLogKindWarning).size(), 1U) << "the object without an entry is logged";
    EXPECT_TRUE(list->layOutAtOnce) << "the setting comes back";
    // Start holds back the layout even though layOutAtOnce is on, so positions may be read only
    // after a frame has run.
    EXPECT_EQ(list->newItems.size(), 4U) << "positioned by the first frame, not at once";
    Frame();
    EXPECT_TRUE(list->newItems.empty());
    EXPECT_FLOAT_EQ(LocalY(&first), 18.0F - 5.0F);
    // The fourth row lies below three others: 3 x 10 + 5 = 35 under the top edge, at y -17.
    EXPECT_FLOAT_EQ(LocalY(copyB), 18.0F - 35.0F);
    EXPECT_FLOAT_EQ(list->GetContentLength(), 40.0F);
}

TEST_F(ScrollListViewTest, PrefabEntriesWithoutAnyPrefabAreSkipped)
{
    // The first entry has no prefab to lend, so the second has nothing to fall back on and neither
    // makes an item.
    list->itemPrefabs = {ItemPrefabEntry{nullptr, "a"}, ItemPrefabEntry{nullptr, "b"}};
    list->Awake();
    list->Start();
    EXPECT_EQ(list->Count(), 0);
}

// ---- creating items ------------------------------------------------------------

TEST_F(ScrollListViewTest, ThePrefabTakesTheListsCameraBeforeItIsCopied)
{
    ListItem& prefab = Entry("Prefab");
    list->viewCamera = otherCamera;
    IUIListObject* copy = list->CreateItem(ObjectOf(prefab));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->get_gameObject(), ObjectOf(prefab));
    // CreateItem changes the prefab it is given: the list's camera is written to the source object
    // and reaches the copy through the copying.
    EXPECT_EQ(prefab.GetViewCamera(), otherCamera);
    auto* copiedItem = dynamic_cast<ListItem*>(copy);
    ASSERT_NE(copiedItem, nullptr);
    EXPECT_EQ(copiedItem->GetViewCamera(), otherCamera) << "the copy starts with the camera the prefab was given";
}

TEST_F(ScrollListViewTest, AStartedEntryGivenACameraIsSizedForItAtOnce)
{
    ListItem& prefab = Entry("Prefab");
    // Pins the starting value, so that the 0.25 below can only come from a new measure.
    ASSERT_NEAR(prefab.worldPerScreenPixel, 0.01F, 1e-5F) << "sized for the main camera at start";
    list->viewCamera = otherCamera;
    // The copy is not looked at further; what counts here is the effect of the call on the prefab.
    ASSERT_NE(list->CreateItem(ObjectOf(prefab)), nullptr);
    EXPECT_NEAR(prefab.worldPerScreenPixel, 0.25F, 1e-5F) << "the entry measured a pixel through the list's camera";

    ListItem& entry = Entry("Entry");
    entry.SetViewCamera(uiCamera);
    EXPECT_NEAR(entry.worldPerScreenPixel, 0.01F, 1e-5F);
    // The same entry goes from one camera to the other with no frame in between, so the setter
    // itself has to measure again.
    entry.SetViewCamera(otherCamera);
    EXPECT_EQ(entry.GetViewCamera(), otherCamera);
    EXPECT_NEAR(entry.worldPerScreenPixel, 0.25F, 1e-5F);
}

TEST_F(ScrollListViewTest, TheSpriteManagerMakesASingleEntryAndTakesAContainersSprites)
{
    Durnex::Ref<OrvelEngine::GameObject> holder = NewObject("Row Batch");
    // Added ahead of the manager, so the renderer is already on the object when the manager
    // arrives.
    ASSERT_NE(holder->AddComponent<OrvelEngine::SkinnedMeshRenderer>().Get(), nullptr);
    SpriteBatchManager* manager = holder->AddComponent<SpriteBatchManager>().Get();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->IsSetUp());
    list->spriteManager = manager;

    ListItem& single = Entry("Single");
    IUIListObject* managed = list->CreateItem(ObjectOf(single));
    ASSERT_NE(managed, nullptr);
    EXPECT_NE(managed->get_gameObject(), ObjectOf(single));
    auto* managedSprite = dynamic_cast<ListItem*>(managed);
    ASSERT_NE(managedSprite, nullptr);
    EXPECT_TRUE(manager->HoldsSprite(managedSprite)) << "the manager made the copy itself";
    EXPECT_FALSE(manager->HoldsSprite(&single));

    // A container with a sprite entry below it.
    Durnex::Ref<OrvelEngine::GameObject> containerObject = kit_player::NewInactiveObject("Container");
    ListItemContainer* container = containerObject->AddComponent<ListItemContainer>().Get();
    ASSERT_NE(container, nullptr);
    ListItem& inner = Entry("Inner");
    // The entry is hung below the container while that object is still inactive, so the child is
    // in place by the time the container is activated.
    inner.get_transform()->set_parentTransform(containerObject->get_transform());
    containerObject->SetActive(true);
    IUIListObject* copied = list->CreateItem(containerObject.Get());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->get_gameObject(), containerObject.Get()) << "a container is copied whole";
    ASSERT_EQ(copied->get_transform()->get_childCount(), 1);
    ListItem* innerCopy = copied->get_transform()->GetChild(0)->GetComponent<ListItem>().Get();
    ASSERT_NE(innerCopy, nullptr);
    // The inner sprite is part of a whole copied object, so the manager did not create it and has
    // to take it in afterwards. The source's own sprite stays out.
    EXPECT_TRUE(manager->HoldsSprite(innerCopy)) << "the copy's sprites join the shared mesh";
    EXPECT_FALSE(manager->HoldsSprite(&inner));
    // CreateItem also adds what it makes: AddItem is not called in this test, yet both results are
    // in the list.
    EXPECT_EQ(list->Count(), 2);
}
// ---- editor outline ------------------------------------------------------------

TEST_F(ScrollListViewTest, TheEditorOutlineGoesRoundTheViewWhereTheListIs)
{
    listObject->get_transform()->set_localPosition(Vector3{100.0F, 50.0F, 2.0F});
    // Called without Awake or Start, so the outline has to come from the settings and the
    // transform alone.
    list->OnDrawGizmos();
    ASSERT_EQ(ViewEngineCalls::lines.size(), 4U);
    // The corners are 100 ± 10 across and 50 ± 18 up, clockwise from the top left, at the list's
    // own depth.
    const Vector3 corners[] = {{90, 68, 2}, {110, 68, 2}, {110, 32, 2}, {90, 32, 2}};
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& line = ViewEngineCalls::lines[i];
        EXPECT_FLOAT_EQ(line.from.x, corners[i].x) << i;
        EXPECT_FLOAT_EQ(line.from.y, corners[i].y) << i;
        // Each line ends where the next begins. The remainder takes the fourth line back to corner
        // 0, which closes the outline.
        EXPECT_FLOAT_EQ(line.to.x, corners[(i + 1) % 4].x) << i;
        EXPECT_FLOAT_EQ(line.to.y, corners[(i + 1) % 4].y) << i;
        EXPECT_FLOAT_EQ(line.from.z, 2.0F);
        EXPECT_EQ(line.color.g, 0.0F);
        EXPECT_EQ(line.color.b, 0.5F);
    }
}
} // namespace
} // namespace kit_test
