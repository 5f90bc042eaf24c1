// Screen placement on the real engine's perspective cameras, in a loaded
// scene: where each reference puts the object, the inverse placement,
// relative placements and their chains (cycles included), keeping depth,
// the camera at wake-up and the authoring tools' snapshot.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/Animation/ScreenPlacementSnapshot.h"
#include "TouchUI/KitAliases.h"
#include "TouchUI/Sprites/SpriteRoot.h"
#include "TouchUI/Tests/PlacementSceneBench.h"

namespace ScreenPlacementTests
{
namespace
{
using Durnex::Ref;
using OrvelEngine::Vector3;

// World lengths are near 1, screen ones near 1000: the camera's matrices
// keep each to about a millionth of its size.
void ExpectNear(Vector3 actual, Vector3 expected, const char* what, float tolerance = 2e-3F)
{
    // Each axis is checked by itself, so a failure shows which one is off. The same tolerance
    // serves pixels in x and y and world units in depth.
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The authoring tools with the game stopped, while it lives.
class ScreenPlacementEditing
{
public:
    // The stated run mode is a shared pointer, set here and cleared by the destructor. Copying is
    // deleted because a copy's destructor would clear the mode while the first object still lives.
    ScreenPlacementEditing() { KitScriptApi::StatedRunMode() = &kMode; }
    ~ScreenPlacementEditing() { KitScriptApi::StatedRunMode() = nullptr; }
    ScreenPlacementEditing(const ScreenPlacementEditing&) = delete;
    ScreenPlacementEditing& operator=(const ScreenPlacementEditing&) = delete;

private:
    // Static storage keeps the mode alive for as long as the shared pointer can refer to it.
    static constexpr KitScriptApi::RunMode kMode{false, true};
};

// The expected numbers in these tests rest on a main camera of 1024 by 768 pixels at (0, 0, -10),
// looking along +z. One world unit at depth 1 covers 600 pixels, and at depth d it covers 600 / d.
// Screen y grows upwards from the bottom edge.
class ScreenPlacementTest : public kit_placement::PlacementBench
{
protected:
    void SetUp() override
    {
        StartPlacementBench();
        // Remembers how many entries the bench's own start has logged, so that Errors() can leave
        // them out.
        if (m_Log)
            m_EntriesBefore = m_Log->Count();
    }
    void TearDown() override { StopBench(); }

    // A placement woken (taking the main camera) with its references set,
    // then started.
    ScreenPlacement* Placed(const char* name, HorizontalReference h, VerticalReference v, Vector3 offset,
                            OrvelEngine::Transform* reference = nullptr)
    {
        // The object starts at (5, 5, 5), away from the points the tests expect, and wakes inside
        // NewPlacement. The offset and references must be set before Start, which places the
        // object from them.
        ScreenPlacement* p = NewPlacement(name, {5.0F, 5.0F, 5.0F});
        p->screenOffset = offset;
        p->anchorObject = reference;
        p->placementRef->horizontal = h;
        p->placementRef->vertical = v;
        p->Start();
        return p;
    }
    // Converts with the main camera, so it suits only placements that use that one. Tests with
    // another camera ask that camera directly.
    Vector3 ScreenOf(ScreenPlacement* p) { return m_Camera->WorldToScreenPoint(PositionOf(p)); }
    // The errors logged since the scene loaded.
    std::vector<std::string> Errors() const
    {
        const std::vector<TestSupport::LoggedEntry> entries = m_Log->Entries();
        std::vector<std::string> errors;
        for (size_t i = m_EntriesBefore; i < entries.size(); ++i)
            if (entries[i].kind == kLogKindError)
                errors.push_back(entries[i].message);
        return errors;
    }
    size_t m_EntriesBefore = 0;
};

TEST_F(ScreenPlacementTest, ADefaultPlacementSitsAtTheTopLeftCornerOneUnitInFrontOfTheCamera)
{
    ScreenPlacement* p = NewPlacement("Label", {3.0F, 2.0F, 1.0F});
    EXPECT_EQ(p->placementRef->horizontal, HorizontalReference::ScreenLeft);
    EXPECT_EQ(p->placementRef->vertical, VerticalReference::ScreenTop);
    ExpectNear(p->screenOffset, {0.0F, 0.0F, 1.0F}, "default offset");
    p->Start();
    // Left is x 0 and the top edge is y 768, while the default depth of 1 is taken as it stands.
    ExpectNear(ScreenOf(p), {0.0F, 768.0F, 1.0F}, "screen point");
    // The corner is 512 pixels left of and 384 above the centre. At 600 pixels to the unit that is
    // about (-0.853, 0.64), and the depth of 1 from the camera's z of -10 gives -9.
    ExpectNear(PositionOf(p), {-512.0F / 600.0F, 384.0F / 600.0F, -9.0F}, "world position");
    EXPECT_EQ(p->screenWidth, 1024.0F);
    EXPECT_EQ(p->screenHeight, 768.0F);
    EXPECT_GE(CounterOf(p).heard, 1);
}

TEST_F(ScreenPlacementTest, EachReferenceMeasuresFromItsEdgeOrTheCentre)
{
    struct Case
    {
        HorizontalReference h;
        VerticalReference v;
        Vector3 offset;
        Vector3 screen;
    };
    // The offset is added to the edge or centre: right and bottom with (-10, 20) give 1024 - 10 =
    // 1014 and 0 + 20 = 20, and top with -40 gives 728. In the last row the value 9 selects no
    // base, so the offset itself is the screen point.
    const Case cases[] = {
        {HorizontalReference::ScreenRight, VerticalReference::ScreenBottom, {-10.0F, 20.0F, 4.0F}, {1014.0F, 20.0F, 4.0F}},
        {HorizontalReference::ScreenCenter, VerticalReference::ScreenCenter, {0.0F, 0.0F, 2.0F}, {512.0F, 384.0F, 2.0F}},
        {HorizontalReference::ScreenLeft, VerticalReference::ScreenTop, {30.0F, -40.0F, 7.0F}, {30.0F, 728.0F, 7.0F}},
        {HorizontalReference::ScreenCenter, VerticalReference::ScreenTop, {-12.0F, -8.0F, 1.5F}, {500.0F, 760.0F, 1.5F}},
        {static_cast<HorizontalReference>(9), static_cast<VerticalReference>(9), {33.0F, 44.0F, 3.0F}, {33.0F, 44.0F, 3.0F}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "h " << static_cast<int>(c.h) << " v " << static_cast<int>(c.v));
        ScreenPlacement* p = Placed("Item", c.h, c.v, c.offset);
        ExpectNear(ScreenOf(p), c.screen, "screen point");
    }
}

TEST_F(ScreenPlacementTest, PlacingAtAWorldPositionLeavesTheObjectThere)
{
    ScreenPlacement* reference = Placed("Reference", HorizontalReference::ScreenLeft, VerticalReference::ScreenBottom, {200.0F, 100.0F, 6.0F});
    const std::pair<HorizontalReference, VerticalReference> kinds[] = {
        {HorizontalReference::ScreenLeft, VerticalReference::ScreenTop},
        {HorizontalReference::ScreenRight, VerticalReference::ScreenBottom},
        {HorizontalReference::ScreenCenter, VerticalReference::ScreenCenter},
        {HorizontalReference::Object, VerticalReference::Object},
    };
    // With the camera at z -10, a target at z 3 has depth 13. Its screen point is about (512 +
    // 1.25 * 600 / 13, 384 - 0.5 * 600 / 13) = (569.7, 360.9). From the left and top edges that
    // makes an offset of about (569.7, -407.1), and from the reference at (200, 100) about (369.7,
    // 260.9).
    const Vector3 target{1.25F, -0.5F, 3.0F};
    for (const auto& [h, v] : kinds)
    {
        SCOPED_TRACE(testing::Message() << "h " << static_cast<int>(h) << " v " << static_cast<int>(v));
        ScreenPlacement* p = Placed("Moved", h, v, {0.0F, 0.0F, 1.0F}, TransformOf(reference));
        // The inverse has to rewrite the offset as well as move the object. If it only moved the
        // object, the second placement below would pull it back to the old offset.
        p->PlaceAtWorldPosition(target);
        ExpectNear(PositionOf(p), target, "world position");
        EXPECT_NEAR(p->screenOffset.z, 13.0F, 1e-4F);
        // Placing again from the offset keeps it there.
        p->ApplyPlacement();
        ExpectNear(PositionOf(p), target, "after placing again");
    }
}

TEST_F(ScreenPlacementTest, AnObjectRelativePlacementFollowsItsReferenceAndKeepsItsScreenPointWhenTheReferenceIsGone)
{
    ScreenPlacement* a = Placed("Anchor", HorizontalReference::ScreenLeft, VerticalReference::ScreenBottom, {300.0F, 200.0F, 5.0F});
    // Only x and y are measured from the reference: 300 + 20 = 320 and 200 - 5 = 195. The depth is
    // the follower's own 5, not the sum of both.
    ScreenPlacement* b = Placed("Follower", HorizontalReference::Object, VerticalReference::Object, {20.0F, -5.0F, 5.0F}, TransformOf(a));
    ExpectNear(ScreenOf(b), {320.0F, 195.0F, 5.0F}, "relative to the anchor");

    // Moving the anchor's placement and re-placing the follower with its
    // references first carries it along.
    a->screenOffset = {400.0F, 100.0F, 5.0F};
    // Attaching the camera to the follower re-places its reference first. In the other order the
    // follower would be measured from the anchor's old point and land at (320, 195).
    b->AttachCamera(m_Camera);
    ExpectNear(ScreenOf(a), {400.0F, 100.0F, 5.0F}, "anchor re-placed first");
    ExpectNear(ScreenOf(b), {420.0F, 95.0F, 5.0F}, "follower");

    // A destroyed reference: the axes keep the current screen x and y.
    Destroy(a->get_ownerGameObject().Get());
    // Both axes are measured from an object that no longer exists, so the two 700s have no base
    // and must not show up on screen. Depth needs no reference and still changes to 2.
    b->SetScreenPosition(700, 700, 2.0F);
    ExpectNear(ScreenOf(b), {420.0F, 95.0F, 2.0F}, "screen x and y kept, depth taken");
    Vector3 offsetBefore = b->screenOffset;
    b->PlaceAtWorldPosition({0.0F, 0.0F, 0.0F});
    EXPECT_EQ(b->screenOffset.x, offsetBefore.x) << "the inverse leaves the reference's axes unchanged";
    EXPECT_EQ(b->screenOffset.y, offsetBefore.y);
}

TEST_F(ScreenPlacementTest, NothingIsPlacedBeforeAwake)
{
    // The last argument keeps the object inactive, so Awake has not run when the next two calls
    // are made.
    ScreenPlacement* p = NewPlacement("Sleeping", {1.0F, 2.0F, 3.0F}, false);
    p->ApplyPlacement();
    p->SetScreenPosition(10.0F, 10.0F, 1.0F);
    ExpectNear(PositionOf(p), {1.0F, 2.0F, 3.0F}, "unmoved");
    // The counter stays at zero as well, so neither call went through a placement that was then
    // undone.
    EXPECT_EQ(CounterOf(p).heard, 0);
    // Woken, it places.
    p->get_ownerGameObject()->SetActive(true);
    p->ApplyPlacement();
    // SetScreenPosition stored its offset even while the object slept. The default top reference
    // then gives 768 + 10 = 778, above the top edge: placements are not clamped to the screen.
    ExpectNear(ScreenOf(p), {10.0F, 778.0F, 1.0F}, "placed once awake");
    EXPECT_GE(CounterOf(p).heard, 1);
}

TEST_F(ScreenPlacementTest, KeepingDepthMovesTheOffsetNotTheWorldZ)
{
    ScreenPlacement* p = NewPlacement("Deep", {0.0F, 0.0F, 4.0F}, false);
    p->keepDepth = true;
    p->screenOffset = {100.0F, -100.0F, 1.0F};
    p->get_ownerGameObject()->SetActive(true);
    p->Start();
    // The world z of 4 seen from the camera at -10 is a depth of 14, which replaces the 1 set
    // above. Without keepDepth the object would move to z -9 instead.
    EXPECT_NEAR(p->screenOffset.z, 14.0F, 1e-4F);
    EXPECT_NEAR(PositionOf(p).z, 4.0F, 1e-5F);
    ExpectNear(ScreenOf(p), {100.0F, 668.0F, 14.0F}, "screen point");

    // Now the depth is 4 + 6 = 10. World x and y have to change with it so that the object stays
    // on the same pixel.
    m_Camera->get_transform()->set_position({0.0F, 0.0F, -6.0F});
    p->ApplyPlacement();
    EXPECT_NEAR(p->screenOffset.z, 10.0F, 1e-4F);
    EXPECT_NEAR(PositionOf(p).z, 4.0F, 1e-5F);
    ExpectNear(ScreenOf(p), {100.0F, 668.0F, 10.0F}, "same screen point after the camera moved");
}

TEST_F(ScreenPlacementTest, CheckRefusesACycleOfReferencesAndDropsUnusedOnes)
{
    const ScreenPlacementEditing editing;
    // A is placed without a reference because B does not exist yet. The loop is closed by writing
    // the field directly, after both have started.
    ScreenPlacement* a = Placed("A", HorizontalReference::Object, VerticalReference::Object, {0.0F, 0.0F, 5.0F});
    // B measures only its horizontal axis from A. One axis is enough for the reference to count as
    // a link in the chain.
    ScreenPlacement* b = Placed("B", HorizontalReference::Object, VerticalReference::ScreenTop, {0.0F, 0.0F, 5.0F}, TransformOf(a));
    a->anchorObject = TransformOf(b);
    EXPECT_FALSE(ScreenPlacement::IsReferenceChainValid(a));
    EXPECT_FALSE(ScreenPlacement::IsReferenceChainValid(b));

    // Checking A cuts the loop at A: its reference is cleared and one error names both members.
    // B's chain then ends at A, which makes it valid again without B being touched.
    EXPECT_TRUE(a->editSnapshot->Check(a));
    EXPECT_EQ(a->anchorObject, nullptr);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("\"A\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("\"B\""), std::string::npos) << errors[0];
    EXPECT_TRUE(ScreenPlacement::IsReferenceChainValid(b));
    EXPECT_EQ(b->anchorObject, TransformOf(a)) << "the valid end keeps its reference";

    // A reference neither alignment uses is dropped without a word.
    ScreenPlacement* c = Placed("C", HorizontalReference::ScreenLeft, VerticalReference::ScreenTop, {0.0F, 0.0F, 5.0F}, TransformOf(b));
    // Both of C's alignments use screen edges, so its reference to B has no effect on where it
    // sits. The count of errors below stays at the one from the cycle.
    c->CaptureSnapshot();
    EXPECT_EQ(c->anchorObject, nullptr);
    EXPECT_EQ(Errors().size(), 1U);
}

TEST_F(ScreenPlacementTest, ACycleThatReachesTheRunningGamePlacesEachPlacementOnce)
{
    ScreenPlacement* a = Placed("A", HorizontalReference::Object, VerticalReference::Object, {10.0F, 10.0F, 5.0F});
    ScreenPlacement* b = Placed("B", HorizontalReference::Object, VerticalReference::Object, {10.0F, 10.0F, 5.0F}, TransformOf(a));
    ScreenPlacement* c = Placed("C", HorizontalReference::Object, VerticalReference::Object, {10.0F, 10.0F, 5.0F}, TransformOf(b));
    // Closes a loop of three: A is measured from C, C from B and B from A. No editing mode is
    // stated here, so no check cuts it.
    a->anchorObject = TransformOf(c);
    // Start has already placed each of them, so the counters are reset to count the next call
    // alone.
    for (ScreenPlacement* p : {a, b, c})
        CounterOf(p).heard = 0;
    // The walk places references first, and in a loop it would come back to A without end. Each
    // counter at exactly 1 shows that it stops at a member already visited and still reaches all
    // three.
    a->AttachCamera(m_Camera);
    for (ScreenPlacement* p : {a, b, c})
        EXPECT_EQ(CounterOf(p).heard, 1) << ScreenPlacement::NameOf(TransformOf(p));
    a->PlaceAtWorldPosition({0.0F, 0.0F, 0.0F});
    // One from the attach above and one from the inverse placement.
    EXPECT_EQ(CounterOf(a).heard, 2);
}

TEST_F(ScreenPlacementTest, WakingTakesTheCameraUsersCameraOrTheMainOneAndAnOwnReferenceRecord)
{
    // A camera user (the sprite root) on the placement's object, given its
    // render camera before the object wakes.
    auto withCameraUser = [this](const char* name, OrvelEngine::Camera* userCamera) {
        // The object stays inactive while the sprite root is added and given its camera, so the
        // placement's Awake is the first to read that field.
        ScreenPlacement* p = NewPlacement(name, {}, false);
        auto* user = static_cast<SpriteRoot*>(p->get_ownerGameObject()->AddComponent(KitScriptApi::KitType("SpriteRoot")).Get());
        user->viewCamera = userCamera;
        return p;
    };
    OrvelEngine::Camera* uiCamera = NewCamera();
    ScreenPlacement* withUser = withCameraUser("Sprite", uiCamera);
    withUser->get_ownerGameObject()->SetActive(true);
    EXPECT_EQ(withUser->viewCamera, uiCamera);

    OrvelEngine::Camera* goneCamera = NewCamera();
    ScreenPlacement* withDeadUser = withCameraUser("Dead camera", goneCamera);
    // The sprite root still refers to the destroyed camera. Waking has to treat it as absent and
    // fall back to the main one.
    Destroy(goneCamera);
    withDeadUser->get_ownerGameObject()->SetActive(true);
    EXPECT_EQ(withDeadUser->viewCamera, m_Camera);

    // A copied component shares the original's record until it wakes.
    withUser->placementRef->horizontal = HorizontalReference::ScreenRight;
    ScreenPlacement* copy = NewPlacement("Copy", {}, false);
    // Sharing one record would let a change to the copy's alignment alter the original's too.
    // Awake therefore gives the copy a record of its own with the same values: a different object,
    // yet equal by content.
    copy->placementRef = withUser->placementRef;
    copy->get_ownerGameObject()->SetActive(true);
    ASSERT_NE(copy->placementRef, withUser->placementRef);
    EXPECT_EQ(copy->placementRef->get_script(), copy);
    EXPECT_EQ(copy->placementRef->horizontal, HorizontalReference::ScreenRight);
    EXPECT_TRUE(copy->placementRef->Equals(withUser->placementRef.Get()));
    // Setting another owner on a record that already has one does nothing.
    copy->placementRef->set_script(withUser);
    EXPECT_EQ(copy->placementRef->get_script(), copy) << "the owner is fixed";
    PlacementReference* own = copy->placementRef.Get();
    // A second Awake must not make another record, or references already held to the first would
    // go stale.
    copy->Awake();
    EXPECT_EQ(copy->placementRef, own) << "wakes once";
}

TEST_F(ScreenPlacementTest, AttachingACameraCachesItsSizeAndIgnoresDeadCamerasAndDisabledPlacements)
{
    ScreenPlacement* p = Placed("Item", HorizontalReference::ScreenRight, VerticalReference::ScreenTop, {-10.0F, -10.0F, 2.0F});
    OrvelEngine::Camera* small = NewCamera(320.0F, 480.0F);
    p->SetCamera(small);
    EXPECT_EQ(p->viewCamera, small);
    EXPECT_EQ(p->screenWidth, 320.0F);
    // The offset is now taken from the small camera's edges: 320 - 10 = 310 and 480 - 10 = 470.
    ExpectNear(small->WorldToScreenPoint(PositionOf(p)), {310.0F, 470.0F, 2.0F}, "on the new camera");

    OrvelEngine::Camera* dead = NewCamera();
    Destroy(dead);
    // Three attaches in a row must change nothing: a destroyed camera, a null one, and a live one
    // while the placement is disabled. The two checks after them cover all three.
    p->AttachCamera(dead);
    p->AttachCamera(static_cast<OrvelEngine::Camera*>(nullptr));
    p->set_enabled(false);
    p->AttachCamera(m_Camera);
    EXPECT_EQ(p->viewCamera, small);
    EXPECT_EQ(p->screenWidth, 320.0F);

    // The placement converts with the size it cached, not the live one.
    p->set_enabled(true);
    // The camera is now 640 wide but the cached width is still 320, so placing again keeps x at
    // 310. RefreshCamera reads the size anew and x becomes 640 - 10 = 630.
    SetPixelSize(small, 640.0F, 480.0F);
    p->ApplyPlacement();
    ExpectNear(small->WorldToScreenPoint(PositionOf(p)), {310.0F, 470.0F, 2.0F}, "cached size");
    p->RefreshCamera();
    ExpectNear(small->WorldToScreenPoint(PositionOf(p)), {630.0F, 470.0F, 2.0F}, "size read again");
}

TEST_F(ScreenPlacementTest, ASpriteOnThePlacementsObjectHandsItEveryCameraItTakes)
{
    ScreenPlacement* p = NewPlacement("Placed sprite", {}, false);
    p->screenOffset = {-10.0F, -10.0F, 2.0F};
    // The sprite is added while the object is inactive, so both components wake together when it
    // is activated.
    auto* sprite = static_cast<SpriteRoot*>(p->get_ownerGameObject()->AddComponent(KitScriptApi::KitType("StateSprite")).Get());
    p->get_ownerGameObject()->SetActive(true);
    p->placementRef->horizontal = HorizontalReference::ScreenRight;
    p->placementRef->vertical = VerticalReference::ScreenTop;
    sprite->Start();
    // The placement begins on the main camera, so the later switch can only come from the sprite.
    ASSERT_EQ(p->viewCamera, m_Camera);

    OrvelEngine::Camera* small = NewCamera(320.0F, 480.0F);
    sprite->set_ViewCamera(small);
    EXPECT_EQ(p->viewCamera, small);
    EXPECT_EQ(p->screenWidth, 320.0F);
    ExpectNear(small->WorldToScreenPoint(PositionOf(p)), {310.0F, 470.0F, 2.0F}, "placed on the sprite's camera");

    // Re-initialising the sprite hands over the camera it holds.
    OrvelEngine::Camera* other = NewCamera(640.0F, 480.0F);
    // The field is written directly, which by itself tells the placement nothing. Init is the step
    // that passes the camera on.
    sprite->viewCamera = other;
    sprite->Init();
    EXPECT_EQ(p->viewCamera, other);
    EXPECT_EQ(p->screenWidth, 640.0F);
}

TEST_F(ScreenPlacementTest, WithoutACameraConversionsLogAndTheObjectStays)
{
    // The main camera goes before the placement is made, so waking finds none to take.
    Destroy(m_Camera->get_ownerGameObject().Get());
    ScreenPlacement* p = NewPlacement("Lost", {1.0F, 2.0F, 3.0F});
    p->Start();
    ExpectNear(PositionOf(p), {1.0F, 2.0F, 3.0F}, "unmoved");
    const std::vector<std::string> errors = Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("\"Lost\""), std::string::npos) << errors[0];
    // With no camera to convert with, the object's current position is returned, so a caller that
    // assigns the result leaves the object where it is.
    ExpectNear(p->ScreenToWorldPosition({5.0F, 5.0F, 5.0F}), {1.0F, 2.0F, 3.0F}, "current position");
    p->PlaceAtWorldPosition({9.0F, 9.0F, 9.0F});
    ExpectNear(PositionOf(p), {1.0F, 2.0F, 3.0F}, "the inverse does nothing");
}

TEST_F(ScreenPlacementTest, LocalPositionsAreTheWorldPointInTheObjectsFrame)
{
    ScreenPlacement* p = Placed("Item", HorizontalReference::ScreenCenter, VerticalReference::ScreenCenter, {0.0F, 0.0F, 10.0F});
    Ref<OrvelEngine::GameObject> parent = Durnex::New<OrvelEngine::GameObject>(Durnex::NewString("Parent"));
    parent->get_transform()->set_position({1.0F, 1.0F, 0.0F});
    TransformOf(p)->set_parentTransform(parent->get_transform());
    // The offset is measured from the centre, as the references say. At depth 10 one unit covers
    // 60 pixels, so the point lies 1 unit to the right of the camera's axis, at about (1, 0, 0).
    const Vector3 world = m_Camera->ScreenToWorldPoint({512.0F + 60.0F, 384.0F, 10.0F});
    const Vector3 own = PositionOf(p);
    ExpectNear(p->ScreenToLocalPosition({60.0F, 0.0F, 10.0F}), world - own, "own frame");
    // The parent is neither turned nor scaled, so the object's local position is its world
    // position less the parent's (1, 1, 0). This variant adds it to the result checked above.
    ExpectNear(p->ScreenToLocalPositionFromCurrent({60.0F, 0.0F, 10.0F}), world - own + (own - Vector3{1.0F, 1.0F, 0.0F}), "plus local");
    ExpectNear(p->GetScreenPoint(), {512.0F, 384.0F, 10.0F}, "screen point");
}

TEST_F(ScreenPlacementTest, TheSnapshotReplacesAfterEditsAndFollowsOrUndoesHandMoves)
{
    // Held in an optional so that the stopped mode can end partway through the test, before the
    // placement goes.
    std::optional<ScreenPlacementEditing> editing;
    editing.emplace();
    // The main camera starts on half the screen's width, to be resized.
    SetPixelSize(m_Camera, 512.0F, 768.0F);
    ScreenPlacement* p = Placed("Edited", HorizontalReference::ScreenLeft, VerticalReference::ScreenBottom, {100.0F, 100.0F, 5.0F});
    // The first captures may still place the object while the snapshot takes in its state. Only
    // the third is held to placing nothing.
    p->CaptureSnapshot();
    p->CaptureSnapshot();
    const int settled = CounterOf(p).heard;
    p->CaptureSnapshot();
    EXPECT_EQ(CounterOf(p).heard, settled) << "nothing changed, nothing placed";

    // An offset edited in the field.
    p->screenOffset = {200.0F, 100.0F, 5.0F};
    p->CaptureSnapshot();
    ExpectNear(ScreenOf(p), {200.0F, 100.0F, 5.0F}, "edited offset applied");

    // A hand move snaps back...
    SetPositionOf(p, m_Camera->ScreenToWorldPoint({300.0F, 300.0F, 5.0F}));
    p->CaptureSnapshot();
    ExpectNear(ScreenOf(p), {200.0F, 100.0F, 5.0F}, "snapped back");
    // ...or, tracking moves, rewrites the offset.
    p->trackTransformMoves = true;
    SetPositionOf(p, m_Camera->ScreenToWorldPoint({300.0F, 250.0F, 4.0F}));
    p->CaptureSnapshot();
    // The references are the left and bottom edges, both 0, so the new offset equals the screen
    // point the object was moved to, depth included.
    ExpectNear(p->screenOffset, {300.0F, 250.0F, 4.0F}, "offset follows");

    // A resized camera places again with the new size.
    p->placementRef->horizontal = HorizontalReference::ScreenRight;
    // Takes in the new alignment while the camera is still 512 wide, so the next capture meets a
    // changed size.
    p->CaptureSnapshot();
    SetPixelSize(m_Camera, 1024.0F, 768.0F);
    p->screenOffset = {-10.0F, 250.0F, 4.0F};
    p->CaptureSnapshot();
    // From the new width, 1024 - 10 = 1014. The old width would have given 502.
    ExpectNear(ScreenOf(p), {1014.0F, 250.0F, 4.0F}, "new width");

    // While playing the snapshot is left alone.
    editing.reset();
    p->screenOffset = {-50.0F, 250.0F, 4.0F};
    p->CaptureSnapshot();
    // Applying the edited offset would have moved the object to 1024 - 50 = 974.
    ExpectNear(ScreenOf(p), {1014.0F, 250.0F, 4.0F}, "not re-placed while playing");
}
} // namespace
} // namespace ScreenPlacementTests
