// Mouse-event emulation from the player loop: headless frames over real 3D
// and 2D colliders, two cameras and mouse input in the input manager. The
// loop calls the script entry only when the build says scripts use it, and
// a frame whose call raises is logged and followed by the next.
#include <algorithm>
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "ScriptAPI/Tests/MouseEventScriptFixture.h"

namespace MouseEventPlayerLoopTests
{
using namespace MouseTest;

namespace
{
// The GUI layer's hit test raising, as it does for a layer the engine no
// longer knows (which the emulation never reaches otherwise), while on.
bool s_MouseLoopHitTestRaises = false;
bool MouseLoopHitTestRaises()
{
    return s_MouseLoopHitTestRaises;
}
ScriptingObjectPtr MouseLoopRaisingHitTest(ScriptingObjectPtr layer, Vector3f*)
{
    ThrowNullReferenceForObject(layer);
    return nullptr;
}
void InstallMouseLoopRaisingHitTest()
{
    SwitchedInternalCall<&MouseLoopRaisingHitTest>::Install("OrvelEngine.GUILayer::INTERNAL_CALL_HitTest", &MouseLoopHitTestRaises);
}
const bool s_MouseLoopRaisingHitTestAdded = InternalCallSwitches::Add(&InstallMouseLoopRaisingHitTest);

class MouseEventPlayerLoopTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Build.emplace(kBuildSettingsSlot);
        ASSERT_NE(m_Build->Get(), nullptr);
        m_Build->Get()->SetUsesOnMouseEvents(true);
    }
    void TearDown() override
    {
        m_Build.reset();
        Fixture::TearDown();
    }

    // One player frame with the mouse at (x, y); the journal of the frame.
    Lines LoopFrame(float x, float y, bool held)
    {
        Mouse(x, y, held);
        Journal().clear();
        m_Clock->SetTime(m_Clock->GetFrameTime() + 1.0 / 60.0);
        EXPECT_TRUE(PlayerLoop());
        return Journal();
    }

    static std::vector<std::string>& ExceptionEntries()
    {
        static std::vector<std::string> s_Entries;
        return s_Entries;
    }
    static void RecordExceptionEntry(const char* message, const char*, const char*, int, const char*, int, int, int, int)
    {
        ExceptionEntries().emplace_back(message != nullptr ? message : "");
    }

    std::optional<ManagerScope<BuildSettings>> m_Build;
};

// Two cameras: the front one sees a 3D crate and a 2D tile; the second,
// later in camera order, looks elsewhere and clears only depth.
TEST_F(MouseEventPlayerLoopTest, HeadlessFramesSendThePartsSequenceThroughTheLoop)
{
    AddCamera("Front", E::Vector3{0, 0, 0});
    NativeCamera(AddCamera("Overlay", E::Vector3{0, 500, 0})).SetClearFlags(::Camera::kClearDepthOnly);
    AddBox("Crate", E::Vector3{0, 0, 10}, E::Vector3{1, 1, 1});
    AddBox("Barrel", E::Vector3{2, 0, 10}, E::Vector3{1, 1, 1});
    AddBox2D("Tile", E::Vector3{0, 0, 5}, E::Vector2{1, 1});

    EXPECT_EQ(LoopFrame(320, 240, false), (Lines{"Crate enter", "Crate over", "Tile enter", "Tile over"}));
    EXPECT_EQ(LoopFrame(320, 240, true), (Lines{"Crate press", "Crate over", "Tile press", "Tile over"}));
    EXPECT_EQ(LoopFrame(320, 240, true), (Lines{"Crate drag", "Crate over", "Tile drag", "Tile over"}));
    EXPECT_EQ(LoopFrame(320, 240, false),
              (Lines{"Crate click", "Crate release", "Crate over", "Tile click", "Tile release", "Tile over"}));
    // Press on the crate, release over the barrel (beside the tile).
    LoopFrame(320, 240, true);
    EXPECT_EQ(LoopFrame(520, 240, true), (Lines{"Crate drag", "Crate exit", "Barrel enter", "Barrel over", "Tile drag", "Tile exit"}));
    EXPECT_EQ(LoopFrame(520, 240, false), (Lines{"Crate release", "Barrel over", "Tile release"}));
}

// A finger on a GUI texture: the loop's touch emulation moves and presses
// the mouse, and the scripts' mouse events find the texture through the
// camera's GUI layer hit test and send its object the press.
TEST_F(MouseEventPlayerLoopTest, AFingerOnAGUITextureReachesItsObjectAsThePress)
{
    Ref<E::Camera> camera = AddCamera("Eye", E::Vector3{0, 0, 0});
    Script([&] { camera->get_ownerGameObject()->AddComponent<E::GUILayer>(); });
    // Over the window's right half: centred at viewport (0.75, 0.5), half as wide.
    Ref<E::GameObject> plate = AddScreenTexture("Plate");
    ASSERT_TRUE(static_cast<bool>(plate));
    Script([&] {
        plate->get_transform()->set_position(E::Vector3{0.75F, 0.5F, 0});
        plate->get_transform()->set_localScale(E::Vector3{0.5F, 1, 1});
    });
    TouchInjector touches;
    touches.Start(static_cast<int>(kWindowWidth), static_cast<int>(kWindowHeight));
    auto fingerFrame = [&] {
        Journal().clear();
        touches.EndFrame();
        m_Clock->SetTime(m_Clock->GetFrameTime() + 1.0 / 60.0);
        EXPECT_TRUE(PlayerLoop());
        return Journal();
    };
    const int finger = touches.Down(480, 240);
    EXPECT_EQ(fingerFrame(), (Lines{"Plate press", "Plate enter", "Plate over"}));
    touches.Lift(finger);
    EXPECT_EQ(fingerFrame(), (Lines{"Plate click", "Plate release", "Plate over"}));
    // On the left half the layer finds nothing.
    const int other = touches.Down(100, 240);
    EXPECT_EQ(fingerFrame(), (Lines{"Plate exit"}));
    touches.Lift(other);
    fingerFrame();
    touches.Stop();
}

TEST_F(MouseEventPlayerLoopTest, TheLoopLeavesTheScriptsAloneWhenTheBuildSaysNoneUseTheMouse)
{
    AddCamera("Front", E::Vector3{0, 0, 0});
    AddBox("Crate", E::Vector3{0, 0, 10}, E::Vector3{1, 1, 1});
    m_Build->Get()->SetUsesOnMouseEvents(false);
    EXPECT_EQ(LoopFrame(320, 240, false), (Lines{}));
    EXPECT_EQ(LoopFrame(320, 240, true), (Lines{}));
    m_Build->Get()->SetUsesOnMouseEvents(true);
    EXPECT_EQ(LoopFrame(320, 240, true), (Lines{"Crate enter", "Crate over"})) << "held, not pressed in this frame";
}

TEST_F(MouseEventPlayerLoopTest, AnExceptionLeavingTheCallIsLoggedAndTheNextFrameRuns)
{
    Ref<E::Camera> front = AddCamera("Front", E::Vector3{0, 0, 0});
    AddBox("Crate", E::Vector3{0, 0, 10}, E::Vector3{1, 1, 1});
    EXPECT_EQ(LoopFrame(320, 240, false), (Lines{"Crate enter", "Crate over"}));

    // The camera's GUI layer raises from its hit test.
    Script([&] { front->get_ownerGameObject()->AddComponent<E::GUILayer>(); });
    s_MouseLoopHitTestRaises = true;
    ExceptionEntries().clear();
    SetScriptExceptionEntryWriter(&RecordExceptionEntry);
    EXPECT_EQ(LoopFrame(320, 240, false), (Lines{})) << "the hit test raises: no channel sends anything";
    SetScriptExceptionEntryWriter(nullptr);
    EXPECT_EQ(ExceptionEntries().size(), 1u) << "one logged script exception";

    s_MouseLoopHitTestRaises = false;
    EXPECT_EQ(LoopFrame(320, 240, false), (Lines{"Crate over"})) << "the stored state is kept";
}
} // namespace
} // namespace MouseEventPlayerLoopTests
