// A scroll list as the player runs it: a scene written to disk by our scene
// writer (a main camera, the kit's UI manager, a vertical list and a list
// button to copy) is loaded by the player's level load; thirty buttons are
// made from the copy, frames run through the player loop and fingers go in
// at the engine's touch table. The UI manager's ray casts find the buttons'
// trigger boxes through the 3D physics; the chosen button's method is
// called by the engine's delayed calls.
#include <gtest/gtest.h>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TouchUI/Animation/AnimationScriptCalls.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/Lists/ListItem.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"
#include "TouchUI/Tests/CallbackDestroyer.h"
#include "TouchUI/Tests/KitPlayerBench.h"

namespace ScrollListPlayerTests
{
namespace
{
using kit_player::kScreenHeight;
using kit_player::kScreenWidth;
// Thirty rows of 50 make 1500 of content in a view of 300: six rows fill the view exactly and 1200
// is left to scroll. The run 0 to 5 and the overflow the tests expect follow from these three
// numbers.
constexpr int kRows = 30;
constexpr float kRowHeight = 50.0F;
constexpr float kViewHeight = 300.0F;

using kit_player::FrameClock;
// Built on the first call and shared from then on. KitClock is handed to the bench as a plain
// function without arguments, so the clock it reads has to be reachable without a fixture object.
FrameClock& Clock()
{
    static FrameClock s_Clock;
    return s_Clock;
}
// Reads the very clock object SetUp gives the bench, so the time the kit's animations ask for and
// the bench's own clock cannot drift apart.
float KitClock()
{
    return static_cast<float>(Clock().now);
}

// The game's script told of the chosen row.
class PickCounter : public OrvelEngine::DurnexBehaviour
{
public:
    int32_t picks = 0;
    // Found by name at run time: the name registered with the class builder and the list's
    // invokeMethod both spell it, so a rename has to touch all three places.
    void OnRowPicked() { ++picks; }
};

// The bench takes one function to fill the script image, so the kit's classes and this game class
// go in together. PickCounter thus sits in the image that AddScript names when it looks a class
// up.
void RegisterImageWithCounter(Durnex::Image* image)
{
    RegisterTouchUIScriptImage(image);
    using namespace Durnex;
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<PickCounter>(image, "", "PickCounter").Parent(behaviour).Method<&PickCounter::OnRowPicked>("OnRowPicked").Build();
}

// The scene knobs are read while the scene is being written. A test therefore sets them first and
// then calls LoadList or LoadFilledList, which write the scene, load it and find the list, the
// counter and the row in it. A knob changed after that leaves the loaded scene as it is.
class ScrollListPlayerTest : public kit_player::KitPlayerBench
{
protected:
    ScrollListPlayerTest() : KitPlayerBench("kit-list-scenes") {}

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.registerImage = &RegisterImageWithCounter;
        parts.clock = &Clock();
        parts.animationClock = &KitClock;
        parts.captureLog = false;
        StartBench(parts);
    }
    void TearDown() override { StopBench(); }

    // The scene builder hands out native game objects, while the list's fields hold script ones.
    // This gives the script side of a native object, making it if there is none yet. The casts are
    // unchecked and rest on the argument being a GameObject.
    static Durnex::Ref<OrvelEngine::GameObject> ScriptOf(GameObject& object)
    {
        return Durnex::Ref<OrvelEngine::GameObject>(
            static_cast<OrvelEngine::GameObject*>(static_cast<System::Object*>(GetOrCreateScriptObject(&object))));
    }
    template<class T>
    static T& AddScript(SceneFileBuilder& scene, GameObject& holder, const char* className)
    {
        DurnexBehaviour* behaviour = SceneLoadSupport::AddWrittenScriptComponent(scene, holder, kTouchUIImageName, className);
        // An EXPECT, not an ASSERT: a fatal assertion returns without a value, which a function
        // returning a reference cannot do. The class name is added to the message so that a class
        // that was not registered shows at once.
        EXPECT_NE(behaviour, nullptr) << className;
        return *SceneLoadSupport::InstanceOf<T>(*behaviour);
    }

    // The ASSERT lines here leave only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE; without that a test would go on to load a scene that was never
    // written.
    void WriteScene()
    {
        SceneFileBuilder scene;
        std::vector<GameObject*> objects;
        // Records each object as it makes it, so that the loop at the end can set the active flag
        // on all of them. An object made past this helper has to be added to the list by hand.
        auto make = [&](const char* name, Vector3f position) -> GameObject& {
            GameObject& made = scene.MakeGameObject(name, position, false);
            objects.push_back(&made);
            return made;
        };
        // The camera looks at the middle of the screen, where the list stands too. At one world
        // unit per pixel a finger's x and y are then also the x and y of the world point under it,
        // which is why the tests can work out finger positions from row sizes.
        const kit_player::WrittenCamera main =
            kit_player::WriteMainCamera(scene, Vector3f(kScreenWidth / 2, kScreenHeight / 2, -10), m_WorldPerPixel);
        GameObject& eye = main.eye;
        Camera& camera = main.camera;
        // The camera's object comes from WriteMainCamera and not from make, so it is added here;
        // otherwise the activation loop would pass it by.
        objects.push_back(&eye);
        GameObject& ui = make("UI", Vector3f(0, 0, 0));
        ASSERT_NE(SceneLoadSupport::AddWrittenScriptComponent(scene, ui, kTouchUIImageName, "UIManager"), nullptr);

        GameObject& game = make("Game", Vector3f(0, 0, 0));
        PickCounter& counter = AddScript<PickCounter>(scene, game, "PickCounter");

        GameObject& listHolder = make("Scores", Vector3f(kScreenWidth / 2, kScreenHeight / 2, 0));
        if (m_InPanel)
        {
            GameObject& panel = make("Scores Panel", Vector3f(0, 0, 0));
            ASSERT_NE(SceneLoadSupport::AddWrittenScriptComponent(scene, panel, kTouchUIImageName, "Panel"), nullptr);
            // The panel stands at the origin, so the list keeps its place in the middle of the
            // screen when it becomes the panel's child, and finger positions mean the same with
            // and without a panel.
            listHolder.GetTransform()->SetParent(panel.GetTransform());
        }
        ScrollList& list = AddScript<ScrollList>(scene, listHolder, "ScrollList");
        list.releasePointerOnDisable = m_ReleaseOnDisable;

        list.orientation = ScrollList::Vertical;
        list.direction = ScrollList::Forward;
        list.viewSize = OrvelEngine::Vector2{200.0F, kViewHeight};
        list.itemSpacing = 0.0F;
        list.invokeTarget = &counter;
        list.invokeMethod = "OnRowPicked";
        // Without this the list has to come by a camera itself: the test with the view in pixels
        // names none and still expects viewCamera to be set.
        if (m_NameCamera)
            list.viewCamera = static_cast<OrvelEngine::Camera*>(static_cast<System::Object*>(GetOrCreateScriptObject(&camera)));
        if (m_ViewInPixels)
        {
            list.viewSizeInPixels = true;
            // The same view told in pixels: at 0.5 units per pixel it is 400 by 600 pixels, which
            // the camera turns back into 200 by 300 units. The expected overflow and visible rows
            // therefore stay those of the plain scene.
            list.viewSize = OrvelEngine::Vector2{200.0F / m_WorldPerPixel, kViewHeight / m_WorldPerPixel};
        }

        // The row to copy waits off screen.
        GameObject& row = make("Row", Vector3f(-5000, 0, 0));
        // Only a pattern for copies: it is put in neither presetItems nor, unless m_MadeRows is
        // set, itemPrefabs. LoadList finds it again by the object name "Row".
        ListButton& button = AddScript<ListButton>(scene, row, "ListButton");
        button.width = m_RowWidth;
        button.height = kRowHeight;
        button.anchor = SpriteAnchor::MiddleCenter;

        // Rows placed in the scene, and rows the list makes of the row at start.
        for (int i = 0; i < m_SceneRows; ++i)
        {
            // The names must differ from "Row", or LoadList could take a placed row for the one to
            // copy.
            GameObject& placed = make(("Placed " + std::to_string(i)).c_str(), Vector3f(-5000, 0, 0));
            ListButton& entry = AddScript<ListButton>(scene, placed, "ListButton");
            entry.width = m_RowWidth;
            entry.height = kRowHeight;
            list.presetItems.push_back(ScriptOf(placed).Get());
        }
        // Only the first entry names the row to copy; the later ones carry just a text. With
        // m_MadeRows at 2 the entries are the row with "Made 0" and null with "Made 1", which
        // covers the list's fallback to the first entry's prefab.
        for (int i = 0; i < m_MadeRows; ++i)
            list.itemPrefabs.push_back(ItemPrefabEntry{i == 0 ? ScriptOf(row).Get() : nullptr, "Made " + std::to_string(i)});

        // Comes last, when every script has been added and its fields and references are filled
        // in.
        for (GameObject* gameObject : objects)
            gameObject->SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File("list.scene")));
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // A finger put down at y, moved by `step` pixels a frame for `frames`
    // frames and lifted.
    void Swipe(float y, float step, int frames)
    {
        // The press gets a frame of its own before the first move, so the kit sees a finger go
        // down at y and then a drag, not a finger that appears already moved.
        const int finger = m_Touches->Down(kScreenWidth / 2, y);
        Frame();
        for (int i = 1; i <= frames; ++i)
        {
            // Counted from the starting point, not added to the last position: a step of 40 over 4
            // frames passes 40, 80 and 120 and ends 160 above y.
            m_Touches->Move(finger, kScreenWidth / 2, y + step * static_cast<float>(i));
            Frame();
        }
        // No still frame comes between the last move and the lift, so the finger leaves with its
        // speed. That makes this a flick, unlike the slow drag in the test below, which waits
        // before it lifts.
        m_Touches->Lift(finger);
        Frame();
    }
    // Grows as the list scrolls towards its end: it equals the overflow length times the scroll
    // position, so a filled list runs from 0 to 1200.
    float MoverY() { return m_List->mover->get_localPosition().y; }
    std::vector<int32_t> VisibleRun()
    {
        // Keeps the order of the list's visibleItems, so a comparison with a whole run fails on a
        // wrong order as well as on a missing or extra row.
        std::vector<int32_t> run;
        for (IUIListObject* item : m_List->visibleItems)
            run.push_back(item->GetIndex());
        return run;
    }

    // Puts a finger down on the list where no row is and drags it 20 pixels:
    // the list then holds it. The finger's id.
    static constexpr float kHeldFingerX = kScreenWidth / 2 + 75.0F;
    // Needs m_RowWidth at 100. Rows then end 50 from the centre while the view reaches 100, so the
    // finger at 75 lands on the list's own box; with the default width of 200 a row would lie
    // under it. The finger is still down on return, and the caller lifts it.
    int HoldFingerOnList()
    {
        const int finger = m_Touches->Down(kHeldFingerX, kScreenHeight / 2);
        Frame();
        m_Touches->Move(finger, kHeldFingerX, kScreenHeight / 2 + 20.0F);
        Frame();
        return finger;
    }
    // Loads the scene and fills the list with copies of the row.
    void LoadFilledList()
    {
        // A fatal failure inside LoadList ends only LoadList, so it is checked here before m_List
        // and m_Prefab are used.
        ASSERT_NO_FATAL_FAILURE(LoadList());
        for (int i = 0; i < kRows; ++i)
            ASSERT_NE(m_List->CreateItem(m_Prefab->get_gameObject(), "Row " + std::to_string(i)), nullptr) << i;
        Frames(2);
    }
    // Loads the scene and runs its first frame.
    void LoadList()
    {
        ASSERT_NO_FATAL_FAILURE(WriteScene());
        SceneLoadSupport::LoadScene("list.scene", "Menu");
        m_List = SceneLoadSupport::Loaded<ScrollList>("ScrollList");
        m_Counter = SceneLoadSupport::Loaded<PickCounter>("PickCounter");
        // Cleared because one test loads twice with the same fixture. If the loop found no match,
        // the pointer from the earlier scene would remain and pass the null check below.
        m_Prefab = nullptr;
        // The row to copy is the one off screen that is not in the list.
        for (ListButton* button : SceneLoadSupport::AllLoaded<ListButton>("ListButton"))
            if (button->get_name() == "Row")
                m_Prefab = button;
        ASSERT_NE(m_List, nullptr);
        ASSERT_NE(m_Counter, nullptr);
        ASSERT_NE(m_Prefab, nullptr);
        Frame();
    }
    // Measured from the mover the rows hang on, so scrolling does not change it, while inserting
    // or removing rows above does. Rows run downwards: each lies 50 below the one before it. The
    // index has to be a row the list holds.
    float RowY(int index) { return m_List->GetItem(index)->get_transform()->get_localPosition().y; }

    // These point at objects of the loaded scene, so they hold nothing until LoadList has run. A
    // test that destroys the list must not go through m_List afterwards.
    ScrollList* m_List = nullptr;
    PickCounter* m_Counter = nullptr;
    ListButton* m_Prefab = nullptr;
    // Scene knobs: the camera's world units per pixel (the view then given
    // in pixels), the rows' width, and the rows placed in the scene and made
    // of the row at start.
    float m_WorldPerPixel = 1.0F;
    bool m_ViewInPixels = false;
    // At 200 the rows cover the view's whole width and a finger in the view lands on one. Tests
    // that need to touch the list itself set 100, which leaves a strip of 50 free on either side.
    float m_RowWidth = 200.0F;
    int m_SceneRows = 0;
    int m_MadeRows = 0;
    bool m_NameCamera = false;
    bool m_InPanel = false;
    bool m_ReleaseOnDisable = false;
};

TEST_F(ScrollListPlayerTest, ThirtyCopiesOfTheRowFillTheListAndOnlyTheFirstSixShow)
{
    ASSERT_NO_FATAL_FAILURE(LoadFilledList());
    ASSERT_EQ(m_List->Count(), kRows);
    EXPECT_FLOAT_EQ(m_List->GetContentLength(), kRows * kRowHeight);
    // 1500 of content less the view's 300 gives 1200.
    EXPECT_FLOAT_EQ(m_List->GetOverflowLength(), kRows * kRowHeight - kViewHeight);
    EXPECT_EQ(m_List->get_ScrollPosition(), 0.0F);
    EXPECT_EQ(VisibleRun(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(m_List->GetItem(7)->GetText(), "Row 7");
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions().size(), 0U);
}

TEST_F(ScrollListPlayerTest, AFingerDraggedUpRaisesTheMoverAndAFlickCoastsOn)
{
    ASSERT_NO_FATAL_FAILURE(LoadFilledList());
    const float before = MoverY();

    // A slow drag: the finger stops before it lifts, so nothing coasts.
    const int finger = m_Touches->Down(kScreenWidth / 2, kScreenHeight / 2);
    // Lets the press be handled where it happened before the first move of 10 pixels.
    Frame();
    for (int i = 1; i <= 10; ++i)
    {
        m_Touches->Move(finger, kScreenWidth / 2, kScreenHeight / 2 + 10.0F * static_cast<float>(i));
        Frame();
    }
    // The list samples the finger's speed on the real-time clock: held
    // still for a quarter of a second of it.
    for (int i = 0; i < 50; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Frame();
    }
    const float dragged = MoverY();
    // Ten moves of 10 pixels make 100; the tolerance is one of those moves.
    EXPECT_NEAR(dragged - before, 100.0F, 10.0F) << "the mover follows the finger";
    m_Touches->Lift(finger);
    Frames(30);
    EXPECT_NEAR(MoverY(), dragged, 1.0F) << "a finger held still gives no coasting";
    EXPECT_GT(m_List->get_ScrollPosition(), 0.0F);
    EXPECT_FALSE(VisibleRun().empty());
    // About 100 of upward travel is two rows of 50, so the run no longer starts at row 0.
    EXPECT_GT(VisibleRun().front(), 0) << "the first row went out of view";

    // A flick: the list keeps moving after the finger lifts.
    Swipe(kScreenHeight / 2, 40.0F, 4);
    const float lifted = MoverY();
    Frames(20);
    EXPECT_GT(MoverY(), lifted + 1.0F) << "coasting after the flick";
    // The list eases by the real-time clock, not the frames' one: frames a
    // few milliseconds apart until it rests (two seconds at most).
    for (int i = 0; i < 400 && m_List->isScrolling; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Frame();
    }
    EXPECT_FALSE(m_List->isScrolling);
    EXPECT_GE(m_List->get_ScrollPosition(), 0.0F);
    EXPECT_LE(m_List->get_ScrollPosition(), 1.001F);
    EXPECT_EQ(m_Counter->picks, 0) << "drags choose nothing";
}

TEST_F(ScrollListPlayerTest, ATapOnARowCallsTheGamesMethodWithThatRowChosen)
{
    ASSERT_NO_FATAL_FAILURE(LoadFilledList());
    // The third row's centre: the view's top, two and a half rows down.
    const float y = kScreenHeight / 2 + kViewHeight / 2 - 2.5F * kRowHeight;
    // Measured from the view's centre, the top is at 150 and row 2 covers 50 down to 0, so y is
    // 150 - 125 = 25, its middle. The finger does not move before it lifts, which keeps this a tap
    // and not a drag.
    const int finger = m_Touches->Down(kScreenWidth / 2, y);
    Frame();
    m_Touches->Lift(finger);
    // The game's method is reached by a delayed call, so it gets frames beyond the one that
    // handles the lift.
    Frames(3);
    EXPECT_EQ(m_Counter->picks, 1);
    ASSERT_NE(m_List->get_LastChosenControl(), nullptr);
    EXPECT_EQ(m_List->get_LastChosenControl()->get_gameObject(), m_List->GetItem(2)->get_gameObject());
    EXPECT_EQ(m_List->get_SelectedItem(), nullptr) << "a list button is never selected";
}

TEST_F(ScrollListPlayerTest, AFingerPutDownBesideTheRowsDragsTheListThroughItsOwnBox)
{
    m_RowWidth = 100.0F;
    ASSERT_NO_FATAL_FAILURE(LoadFilledList());
    ASSERT_NE(m_List->listCollider, nullptr);
    const Vector3f boxSize = Vector3f(static_cast<OrvelEngine::BoxCollider*>(m_List->listCollider)->get_size().x,
                                      static_cast<OrvelEngine::BoxCollider*>(m_List->listCollider)->get_size().y, 0.0F);
    // The box has the size of the view, not of the rows, which are only 100 wide here. That
    // difference is what lets a finger beside the rows reach the list.
    EXPECT_FLOAT_EQ(boxSize.x, 200.0F);
    EXPECT_FLOAT_EQ(boxSize.y, kViewHeight);
    const float before = MoverY();
    // Three quarters of the way to the view's right edge: no row is there.
    const float x = kScreenWidth / 2 + 75.0F;
    const int finger = m_Touches->Down(x, kScreenHeight / 2);
    Frame();
    for (int i = 1; i <= 10; ++i)
    {
        m_Touches->Move(finger, x, kScreenHeight / 2 + 10.0F * static_cast<float>(i));
        Frame();
    }
    EXPECT_NEAR(MoverY() - before, 100.0F, 10.0F) << "the list follows a finger that started on it";
    m_Touches->Lift(finger);
    Frames(3);
    EXPECT_EQ(m_Counter->picks, 0);
    EXPECT_EQ(m_List->get_LastChosenControl(), nullptr);
}

TEST_F(ScrollListPlayerTest, AnEasedInsertionGlidesTheRowsBelowWhileInputIsLocked)
{
    ASSERT_NO_FATAL_FAILURE(LoadFilledList());
    IUIListObject* pushed = m_List->GetItem(1);
    // Taken before the insertion, and the item itself is kept as well: afterwards index 1 is the
    // new row, and the pushed one answers to index 2.
    const float from = RowY(1);
    IUIListObject* made = m_List->CreateItem(m_Prefab->get_gameObject(), 1, true);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->get_transform()->get_localPosition().y, from) << "the new row appears in place";
    EXPECT_TRUE(UIManager::blockInput);
    // Six frames land inside the glide, so the pushed row has to be strictly between its old place
    // and the one 50 below. A row that jumped to its end, or had not left yet, would fail one of
    // the two checks.
    Frames(6);
    const float midway = pushed->get_transform()->get_localPosition().y;
    EXPECT_LT(midway, from);
    EXPECT_GT(midway, from - kRowHeight);
    Frames(30);
    EXPECT_FLOAT_EQ(pushed->get_transform()->get_localPosition().y, from - kRowHeight);
    // The list now has 31 rows, so kRows is a valid index: that of the last row.
    EXPECT_FLOAT_EQ(RowY(kRows), RowY(kRows - 1) - kRowHeight) << "the last row moved down as well";
    EXPECT_TRUE(m_List->runningEases.empty());
    EXPECT_FALSE(UIManager::blockInput) << "the lock goes with the last glide";
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions().size(), 0U);
}

TEST_F(ScrollListPlayerTest, RemovingRowsAtTheEndGlidesTheListBackToItsNewEnd)
{
    ASSERT_NO_FATAL_FAILURE(LoadFilledList());
    m_List->ScrollTo(1.0F);
    Frame();
    const float shown = MoverY();
    m_List->RemoveItem(10, true, true);
    // The same index again, because the first removal moved the next row up to 10. Two rows go,
    // which leaves 1400 of content and 1100 of overflow.
    m_List->RemoveItem(10, true, true);
    // The mover still stands near 1200 although the list now ends at 1100. The frames below carry
    // it the remaining 100, two row heights, back.
    EXPECT_NEAR(MoverY(), shown, 0.01F) << "nothing jumps";
    Frames(40);
    EXPECT_GE(m_List->get_ScrollPosition(), 1.0F);
    EXPECT_LE(m_List->get_ScrollPosition(), 1.001F);
    EXPECT_NEAR(MoverY(), m_List->GetOverflowLength() * m_List->get_ScrollPosition(), 0.01F);
    EXPECT_NEAR(MoverY(), shown - 2.0F * kRowHeight, 0.2F);
    EXPECT_FALSE(UIManager::blockInput);
    ASSERT_EQ(m_List->Count(), kRows - 2);
    // 28 rows are left, so the last one in view at the end has index 27.
    EXPECT_EQ(VisibleRun().back(), kRows - 3);
}

TEST_F(ScrollListPlayerTest, RowsPlacedInTheSceneAndRowsMadeAtStartFillTheList)
{
    m_SceneRows = 3;
    m_MadeRows = 2;
    m_NameCamera = true;
    ASSERT_NO_FATAL_FAILURE(LoadList());
    EXPECT_EQ(m_List->viewCamera, OrvelEngine::Camera::get_main().Get()) << "the named camera comes back from the scene";
    // One more frame after the one in LoadList before the rows are counted and measured.
    Frame();
    ASSERT_EQ(m_List->Count(), 5);
    // Placed rows come first, at 0 to 2, and the rows made from prefabs follow at 3 and 4.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_List->GetItem(i)->get_name(), "Placed " + std::to_string(i));
    EXPECT_EQ(m_List->GetItem(3)->GetText(), "Made 0");
    EXPECT_EQ(m_List->GetItem(4)->GetText(), "Made 1") << "an entry without a prefab copies the first entry's";
    EXPECT_FLOAT_EQ(m_List->GetContentLength(), 5 * kRowHeight);
    for (int i = 1; i < 5; ++i)
        EXPECT_FLOAT_EQ(RowY(i), RowY(i - 1) - kRowHeight) << i;
    // Five rows take 250 of the view's 300, so all of them show.
    EXPECT_EQ(VisibleRun(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions().size(), 0U);
}

TEST_F(ScrollListPlayerTest, AViewGivenInPixelsIsMeasuredThroughTheCamera)
{
    m_WorldPerPixel = 0.5F;
    m_ViewInPixels = true;
    ASSERT_NO_FATAL_FAILURE(LoadFilledList());
    EXPECT_NEAR(m_List->worldUnitsPerPixel, 0.5F, 1e-4F);
    EXPECT_NEAR(m_List->worldViewSize.x, 200.0F, 0.05F);
    EXPECT_NEAR(m_List->worldViewSize.y, kViewHeight, 0.05F);
    EXPECT_NEAR(m_List->GetOverflowLength(), kRows * kRowHeight - kViewHeight, 0.05F);
    EXPECT_EQ(VisibleRun(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_NE(m_List->viewCamera, nullptr);
}

TEST_F(ScrollListPlayerTest, AListInAPanelBelongsToItAndSoDoItsRows)
{
    m_InPanel = true;
    ASSERT_NO_FATAL_FAILURE(LoadFilledList());
    UIPanelBase* panel = SceneLoadSupport::Loaded<UIPanelBase>("Panel");
    ASSERT_NE(panel, nullptr);
    // The cast turns the panel into the same interface pointer the list returns, so that both
    // sides compare the same part of the object.
    EXPECT_EQ(m_List->get_Container(), static_cast<IControlContainer*>(panel)) << "the panel collected the list";
    EXPECT_EQ(m_List->GetItem(3)->get_Container(), static_cast<IControlContainer*>(panel)) << "rows added later join it";
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions().size(), 0U);
}

TEST_F(ScrollListPlayerTest, ADisabledListLetsGoOfItsFingerOnlyWhenAsked)
{
    m_RowWidth = 100.0F;
    for (bool release : {false, true})
    {
        SCOPED_TRACE(release ? "releasing" : "keeping");
        if (release)
        {
            // The second round needs a fresh bench, and GoogleTest calls these two only once for a
            // test. They are called by hand here, and the closing TearDown then belongs to the
            // second round. The knobs are fixture members, so the row width carries over.
            TearDown();
            SetUp();
        }
        m_ReleaseOnDisable = release;
        ASSERT_NO_FATAL_FAILURE(LoadFilledList());
        const int finger = HoldFingerOnList();
        POINTER_INFO held{};
        ASSERT_TRUE(UIManager::get_instance()->GetPointerFor(m_List, held)) << "the finger started on the list";
        m_List->get_gameObject()->SetActive(false);
        // The finger is still down on the screen, so only the list's own setting decides whether
        // the UI manager goes on tying it to the list.
        EXPECT_EQ(UIManager::get_instance()->GetPointerFor(m_List, held), !release);
        m_Touches->Lift(finger);
        Frame();
    }
}

TEST_F(ScrollListPlayerTest, AListDestroyedUnderAHeldFingerTakesNoMoreInput)
{
    m_RowWidth = 100.0F;
    ASSERT_NO_FATAL_FAILURE(LoadFilledList());
    const int finger = HoldFingerOnList();
    // Destroys the object at once and not at the end of the frame, so the very next move comes
    // from a finger whose list is already gone.
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(m_List->get_gameObject()));
    // HoldFingerOnList stopped at 20 pixels, so counting from 2 goes on smoothly with 40, 60, 80
    // and 100.
    for (int i = 2; i <= 5; ++i)
    {
        m_Touches->Move(finger, kHeldFingerX, kScreenHeight / 2 + 20.0F * static_cast<float>(i));
        Frame();
    }
    m_Touches->Lift(finger);
    Frames(3);
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions().size(), 0U);
}

// The list's own input callback destroys it on the release that ends a
// drag: the destroyed list snaps to no row and its container still hears
// the release.
TEST_F(ScrollListPlayerTest, AListItsInputCallbackDestroysOnTheReleaseSnapsToNoRow)
{
    m_RowWidth = 100.0F;
    ASSERT_NO_FATAL_FAILURE(LoadFilledList());
    // Makes the end of a drag a moment at which the list would look for a row to settle on, the
    // work a destroyed list must not begin.
    m_List->snapToItems = true;
    kit_test::CallbackDestroyer destroyer;
    destroyer.onInput = InputEvent::Release;
    // The object to destroy. It reads null once that has happened, which is how the test tells
    // that the release arrived.
    destroyer.owner = m_List->get_gameObject();
    m_List->AddInputDelegate(destroyer.InputEntry());
    const int finger = HoldFingerOnList();
    for (int i = 2; i <= 4; ++i)
    {
        m_Touches->Move(finger, kHeldFingerX, kScreenHeight / 2 + 20.0F * static_cast<float>(i));
        Frame();
    }
    m_Touches->Lift(finger);
    // Long enough for a snap begun by the release to run and leave an exception in the log.
    Frames(30);
    EXPECT_EQ(destroyer.owner, nullptr) << "the release reached the list";
    EXPECT_EQ(destroyer.inputsAfter, 0);
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions().size(), 0U);
}

TEST_F(ScrollListPlayerTest, ACodeMadeListLivesOnItsOwnObjectAndTakesRows)
{
    ASSERT_NO_FATAL_FAILURE(LoadList());
    const OrvelEngine::Quaternion turned = OrvelEngine::Quaternion::get_identityRotation();
    ScrollList* made = ScrollList::Create("Made List", OrvelEngine::Vector3{10.0F, 20.0F, 0.0F});
    ScrollList* turnedList = ScrollList::Create("Turned List", OrvelEngine::Vector3{0.0F, 0.0F, 5.0F}, turned);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(turnedList, nullptr);
    EXPECT_EQ(made->get_name(), "Made List");
    EXPECT_FLOAT_EQ(made->get_transform()->get_position().y, 20.0F);
    EXPECT_FLOAT_EQ(turnedList->get_transform()->get_position().z, 5.0F);
    // Set before the first CreateItem, because that call starts the list without waiting for a
    // frame, and starting is when the list takes up its settings.
    made->orientation = ScrollList::Vertical;
    made->viewSize = OrvelEngine::Vector2{200.0F, 100.0F};
    ASSERT_NE(made->CreateItem(m_Prefab->get_gameObject(), "Only"), nullptr);
    EXPECT_NE(made->mover, nullptr) << "creating an item started the list";
    EXPECT_EQ(made->GetItem(0)->get_transform()->get_parentTransform().Get(), made->mover);
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions().size(), 0U);
}

TEST_F(ScrollListPlayerTest, RowsMadeThroughTheSpriteManagerShareItsMesh)
{
    namespace E = OrvelEngine;
    ASSERT_NO_FATAL_FAILURE(LoadList());
    Durnex::Ref<E::GameObject> holder = Durnex::New<E::GameObject>(Durnex::NewString("Row Batch"));
    // The renderer is on the object before the batch manager is added, and the manager has to
    // report itself set up before the list is given it.
    ASSERT_NE(holder->AddComponent<E::SkinnedMeshRenderer>().Get(), nullptr);
    SpriteBatchManager* batch = holder->AddComponent<SpriteBatchManager>().Get();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(batch->IsSetUp());
    // Has to be set before the rows are made, so that each copy joins the batch as it is created.
    m_List->spriteManager = batch;
    for (int i = 0; i < kRows; ++i)
        ASSERT_NE(m_List->CreateItem(m_Prefab->get_gameObject(), "Row " + std::to_string(i)), nullptr) << i;
    Frames(2);
    ASSERT_EQ(m_List->Count(), kRows);
    for (int i = 0; i < kRows; ++i)
    {
        // A list item comes back as an interface, so the checked cast also proves that the copy is
        // a ListButton.
        auto* row = dynamic_cast<ListButton*>(m_List->GetItem(i));
        ASSERT_NE(row, nullptr) << i;
        EXPECT_TRUE(batch->HoldsSprite(row)) << i;
        EXPECT_NE(row->get_gameObject(), m_Prefab->get_gameObject());
    }
    EXPECT_FALSE(batch->HoldsSprite(m_Prefab)) << "the prefab itself stays out of the mesh";
    // Each row holds a slot, in view or not: 30 slots while only six rows show.
    EXPECT_EQ(batch->ActiveSlots(), kRows);
    EXPECT_EQ(VisibleRun(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions().size(), 0U);
}
} // namespace
} // namespace ScrollListPlayerTests
