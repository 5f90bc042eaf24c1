// A virtual screen the game destroyed while the controls it showed live
// on, and one whose surface collider alone was destroyed: the controls'
// input no longer goes through the gone screen, the screen without its
// collider still rewrites records, and the engine raises nothing.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Input/VirtualScreen.h"
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
// Both tests build the surface in the same order: an inactive object, its collider, the screen,
// the screen's fields, then activation. If SetUp fails fatally, the test body is skipped but
// TearDown still runs.
class VirtualScreenGoneTest : public kit_player::ControlPlayerBench
{
protected:
    VirtualScreenGoneTest() : ControlPlayerBench("virtual screen gone") {}

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartControlBench({})); }
    void TearDown() override { StopControlBench(); }
};

TEST_F(VirtualScreenGoneTest, ControlsOfADestroyedScreenStillActOnTheirOwnRecords)
{
    Button& button = Make<Button>("Shown Button", 4.0F, 2.0F);
    CallbackLog log;
    button.AddChangeDelegate(log.ChangeEntry());
    // Kept inactive while it is put together, so the camera and control root are already set when
    // the screen wakes.
    Durnex::Ref<OrvelEngine::GameObject> surface = kit_player::NewInactiveObject("Gone Surface");
    ASSERT_NE(surface->AddComponent<OrvelEngine::MeshCollider>().Get(), nullptr);
    VirtualScreen* screen = surface->AddComponent<VirtualScreen>().Get();
    ASSERT_NE(screen, nullptr);
    screen->screenCamera = Durnex::Ref<OrvelEngine::Camera>(camera);
    screen->controlRoot = Durnex::Ref<OrvelEngine::GameObject>(button.get_ownerGameObject().Get());
    surface->SetActive(true);
    ASSERT_EQ(screen->controls.size(), 1U) << "the screen listens to the button";
    // DestroyImmediate acts at once rather than at the end of the frame, so the tap below meets a
    // screen already gone. The raw screen pointer must not be used after this.
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(surface.Get()));
    // Marks where the exception list ends now; only entries past this count are compared below.
    // With 2 before and 2 after, the slice is empty.
    const size_t raised = ScriptExceptions().size();

    POINTER_INFO tap{};
    tap.eventKind = InputEvent::Tap;
    tap.pointerType = kPointerTouch;
    tap.pointerPos = OrvelEngine::Vector3{7.0F, 9.0F, 0.0F};
    // The record is passed by reference, so a rewrite by a listener would show in tap afterwards.
    button.OnInputRef(tap);

    EXPECT_EQ(log.changes, 1) << "the button acts";
    EXPECT_FLOAT_EQ(tap.pointerPos.x, 7.0F) << "no gone screen rewrote the record";
    const std::vector<std::string> all = ScriptExceptions();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(raised), all.end()), std::vector<std::string>{});
}

TEST_F(VirtualScreenGoneTest, AScreenWhoseSurfaceColliderWasDestroyedStillRewritesTheRecord)
{
    Button& button = Make<Button>("Shown Button", 4.0F, 2.0F);
    Durnex::Ref<OrvelEngine::GameObject> surface = kit_player::NewInactiveObject("Bare Surface");
    OrvelEngine::MeshCollider* collider = surface->AddComponent<OrvelEngine::MeshCollider>().Get();
    ASSERT_NE(collider, nullptr);
    VirtualScreen* screen = surface->AddComponent<VirtualScreen>().Get();
    ASSERT_NE(screen, nullptr);
    screen->screenCamera = Durnex::Ref<OrvelEngine::Camera>(camera);
    screen->controlRoot = Durnex::Ref<OrvelEngine::GameObject>(button.get_ownerGameObject().Get());
    surface->SetActive(true);
    // Shows the screen had found its collider, as otherwise destroying it would prove nothing.
    ASSERT_NE(screen->surfaceCollider, nullptr);
    // Only the collider goes; the surface object and its screen stay alive.
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(collider));
    const size_t raised = ScriptExceptions().size();

    POINTER_INFO drag{};
    drag.eventKind = InputEvent::Drag;
    drag.pointerType = kPointerTouch;
    // From z = -10 along +z with length 100, the ray reaches z = 90.
    drag.lastRay = OrvelEngine::Ray::Make(OrvelEngine::Vector3{0, 0, -10}, OrvelEngine::Vector3{0, 0, 1});
    drag.rayLength = 100.0F;
    // Starts with no zero part, so a rewrite can be told from an untouched record: x drops from 7
    // to 0 while z keeps its 3.
    drag.delta = OrvelEngine::Vector3{7.0F, 7.0F, 3.0F};
    // Called on the screen directly, so the result does not depend on how the button passes input
    // on.
    screen->OnControlInput(drag);

    EXPECT_FLOAT_EQ(drag.delta.x, 0.0F) << "no previous point without a surface";
    EXPECT_FLOAT_EQ(drag.delta.z, 3.0F);
    // No camera was put in the record above, so a match means the screen filled it in even without
    // its collider.
    EXPECT_EQ(drag.camera, camera);
    const std::vector<std::string> all = ScriptExceptions();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(raised), all.end()), std::vector<std::string>{});
}
} // namespace
} // namespace kit_test
