// Screen placement over perspective stand-in cameras: where each reference
// puts the object, the inverse placement, relative placements and their
// chains (cycles included), keeping depth, the camera at wake-up and the
// authoring tools' snapshot.
#include <gtest/gtest.h>
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/Animation/ScreenPlacementSnapshot.h"
#include "TouchUI/KitAliases.h"
#include "TouchUI/TestSupport/RecordingPlacementEngine.h"

namespace ScreenPlacementTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, const char* what, float tolerance = 1e-3F)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class ScreenPlacementTest : public ::testing::Test
{
protected:
    RecordingPlacementEngine engine;
    PlacementCamera* camera = nullptr;

    void SetUp() override
    {
        camera = engine.NewCamera();
        engine.mainCamera = camera;
    }

    // A placement woken (taking the main camera) with its references set,
    // then started.
    ScreenPlacement* Placed(const std::string& name, HorizontalReference h, VerticalReference v, Vector3 offset,
                            OrvelEngine::Transform* reference = nullptr)
    {
        ScreenPlacement* p = engine.NewPlacement(name, {5.0F, 5.0F, 5.0F});
        p->screenOffset = offset;
        p->anchorObject = reference;
        p->Awake();
        p->placementRef->horizontal = h;
        p->placementRef->vertical = v;
        p->Start();
        return p;
    }
    Vector3 ScreenOf(ScreenPlacement* p) { return camera->WorldToScreen(engine.ObjectOf(p).position); }
    OrvelEngine::Transform* TransformOf(ScreenPlacement* p) { return engine.ObjectOf(p).AsTransform(); }
};

TEST_F(ScreenPlacementTest, ADefaultPlacementSitsAtTheTopLeftCornerOneUnitInFrontOfTheCamera)
{
    ScreenPlacement* p = engine.NewPlacement("Label", {3.0F, 2.0F, 1.0F});
    p->Awake();
    EXPECT_EQ(p->placementRef->horizontal, HorizontalReference::ScreenLeft);
    EXPECT_EQ(p->placementRef->vertical, VerticalReference::ScreenTop);
    ExpectNear(p->screenOffset, {0.0F, 0.0F, 1.0F}, "default offset");
    p->Start();
    ExpectNear(ScreenOf(p), {0.0F, 768.0F, 1.0F}, "screen point");
    ExpectNear(engine.ObjectOf(p).position, {-512.0F / 600.0F, 384.0F / 600.0F, -9.0F}, "world position");
    EXPECT_EQ(p->screenWidth, 1024.0F);
    EXPECT_EQ(p->screenHeight, 768.0F);
    EXPECT_GE(engine.ObjectOf(p).placedMessages, 1);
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
    const Vector3 target{1.25F, -0.5F, 3.0F};
    for (const auto& [h, v] : kinds)
    {
        SCOPED_TRACE(testing::Message() << "h " << static_cast<int>(h) << " v " << static_cast<int>(v));
        ScreenPlacement* p = Placed("Moved", h, v, {0.0F, 0.0F, 1.0F}, TransformOf(reference));
        p->PlaceAtWorldPosition(target);
        ExpectNear(engine.ObjectOf(p).position, target, "world position");
        EXPECT_NEAR(p->screenOffset.z, 13.0F, 1e-4F);
        // Placing again from the offset keeps it there.
        p->ApplyPlacement();
        ExpectNear(engine.ObjectOf(p).position, target, "after placing again");
    }
}

TEST_F(ScreenPlacementTest, AnObjectRelativePlacementFollowsItsReferenceAndKeepsItsScreenPointWhenTheReferenceIsGone)
{
    ScreenPlacement* a = Placed("Anchor", HorizontalReference::ScreenLeft, VerticalReference::ScreenBottom, {300.0F, 200.0F, 5.0F});
    ScreenPlacement* b = Placed("Follower", HorizontalReference::Object, VerticalReference::Object, {20.0F, -5.0F, 5.0F}, TransformOf(a));
    ExpectNear(ScreenOf(b), {320.0F, 195.0F, 5.0F}, "relative to the anchor");

    // Moving the anchor's placement and re-placing the follower with its
    // references first carries it along.
    a->screenOffset = {400.0F, 100.0F, 5.0F};
    b->AttachCamera(camera->AsCamera());
    ExpectNear(ScreenOf(a), {400.0F, 100.0F, 5.0F}, "anchor re-placed first");
    ExpectNear(ScreenOf(b), {420.0F, 95.0F, 5.0F}, "follower");

    // A destroyed reference: the axes keep the current screen x and y.
    engine.Kill(TransformOf(a));
    b->SetScreenPosition(700, 700, 2.0F);
    ExpectNear(ScreenOf(b), {420.0F, 95.0F, 2.0F}, "screen x and y kept, depth taken");
    Vector3 offsetBefore = b->screenOffset;
    b->PlaceAtWorldPosition({0.0F, 0.0F, 0.0F});
    EXPECT_EQ(b->screenOffset.x, offsetBefore.x) << "the inverse leaves the reference's axes unchanged";
    EXPECT_EQ(b->screenOffset.y, offsetBefore.y);
}

TEST_F(ScreenPlacementTest, NothingIsPlacedBeforeAwake)
{
    ScreenPlacement* p = engine.NewPlacement("Sleeping", {1.0F, 2.0F, 3.0F});
    p->ApplyPlacement();
    p->SetScreenPosition(10.0F, 10.0F, 1.0F);
    ExpectNear(engine.ObjectOf(p).position, {1.0F, 2.0F, 3.0F}, "unmoved");
    EXPECT_EQ(engine.ObjectOf(p).placedMessages, 0);
    EXPECT_EQ(engine.ObjectOf(p).positionWrites, 0);
}

TEST_F(ScreenPlacementTest, KeepingDepthMovesTheOffsetNotTheWorldZ)
{
    ScreenPlacement* p = engine.NewPlacement("Deep", {0.0F, 0.0F, 4.0F});
    p->keepDepth = true;
    p->screenOffset = {100.0F, -100.0F, 1.0F};
    p->Awake();
    p->Start();
    EXPECT_NEAR(p->screenOffset.z, 14.0F, 1e-4F);
    EXPECT_NEAR(engine.ObjectOf(p).position.z, 4.0F, 1e-5F);
    ExpectNear(ScreenOf(p), {100.0F, 668.0F, 14.0F}, "screen point");

    camera->position.z = -6.0F;
    p->ApplyPlacement();
    EXPECT_NEAR(p->screenOffset.z, 10.0F, 1e-4F);
    EXPECT_NEAR(engine.ObjectOf(p).position.z, 4.0F, 1e-5F);
    ExpectNear(ScreenOf(p), {100.0F, 668.0F, 10.0F}, "same screen point after the camera moved");
}

TEST_F(ScreenPlacementTest, CheckRefusesACycleOfReferencesAndDropsUnusedOnes)
{
    engine.playing = false;
    engine.editor = true;
    ScreenPlacement* a = Placed("A", HorizontalReference::Object, VerticalReference::Object, {0.0F, 0.0F, 5.0F});
    ScreenPlacement* b = Placed("B", HorizontalReference::Object, VerticalReference::ScreenTop, {0.0F, 0.0F, 5.0F}, TransformOf(a));
    a->anchorObject = TransformOf(b);
    EXPECT_FALSE(ScreenPlacement::IsReferenceChainValid(a));
    EXPECT_FALSE(ScreenPlacement::IsReferenceChainValid(b));

    EXPECT_TRUE(a->editSnapshot->Check(a));
    EXPECT_EQ(a->anchorObject, nullptr);
    ASSERT_EQ(engine.errors.size(), 1U);
    EXPECT_NE(engine.errors[0].find("\"A\""), std::string::npos) << engine.errors[0];
    EXPECT_NE(engine.errors[0].find("\"B\""), std::string::npos) << engine.errors[0];
    EXPECT_TRUE(ScreenPlacement::IsReferenceChainValid(b));
    EXPECT_EQ(b->anchorObject, TransformOf(a)) << "the valid end keeps its reference";

    // A reference neither alignment uses is dropped without a word.
    ScreenPlacement* c = Placed("C", HorizontalReference::ScreenLeft, VerticalReference::ScreenTop, {0.0F, 0.0F, 5.0F}, TransformOf(b));
    c->CaptureSnapshot();
    EXPECT_EQ(c->anchorObject, nullptr);
    EXPECT_EQ(engine.errors.size(), 1U);
}

TEST_F(ScreenPlacementTest, ACycleThatReachesTheRunningGamePlacesEachPlacementOnce)
{
    ScreenPlacement* a = Placed("A", HorizontalReference::Object, VerticalReference::Object, {10.0F, 10.0F, 5.0F});
    ScreenPlacement* b = Placed("B", HorizontalReference::Object, VerticalReference::Object, {10.0F, 10.0F, 5.0F}, TransformOf(a));
    ScreenPlacement* c = Placed("C", HorizontalReference::Object, VerticalReference::Object, {10.0F, 10.0F, 5.0F}, TransformOf(b));
    a->anchorObject = TransformOf(c);
    for (ScreenPlacement* p : {a, b, c})
        engine.ObjectOf(p).placedMessages = 0;
    a->AttachCamera(camera->AsCamera());
    for (ScreenPlacement* p : {a, b, c})
        EXPECT_EQ(engine.ObjectOf(p).placedMessages, 1) << engine.ObjectOf(p).name;
    a->PlaceAtWorldPosition({0.0F, 0.0F, 0.0F});
    EXPECT_EQ(engine.ObjectOf(a).placedMessages, 2);
}

TEST_F(ScreenPlacementTest, WakingTakesTheCameraUsersCameraOrTheMainOneAndAnOwnReferenceRecord)
{
    PlacementCamera* uiCamera = engine.NewCamera();
    ScreenPlacement* withUser = engine.NewPlacement("Sprite");
    engine.ObjectOf(withUser).hasCameraUser = true;
    engine.ObjectOf(withUser).cameraUserCamera = uiCamera->AsCamera();
    withUser->Awake();
    EXPECT_EQ(withUser->viewCamera, uiCamera->AsCamera());

    ScreenPlacement* withDeadUser = engine.NewPlacement("Dead camera");
    engine.ObjectOf(withDeadUser).hasCameraUser = true;
    engine.ObjectOf(withDeadUser).cameraUserCamera = engine.NewCamera()->AsCamera();
    engine.Kill(engine.ObjectOf(withDeadUser).cameraUserCamera);
    withDeadUser->Awake();
    EXPECT_EQ(withDeadUser->viewCamera, camera->AsCamera());

    // A copied component shares the original's record until it wakes.
    withUser->placementRef->horizontal = HorizontalReference::ScreenRight;
    ScreenPlacement* copy = engine.NewPlacement("Copy");
    copy->placementRef = withUser->placementRef;
    copy->Awake();
    ASSERT_NE(copy->placementRef, withUser->placementRef);
    EXPECT_EQ(copy->placementRef->get_script(), copy);
    EXPECT_EQ(copy->placementRef->horizontal, HorizontalReference::ScreenRight);
    EXPECT_TRUE(copy->placementRef->Equals(withUser->placementRef));
    copy->placementRef->set_script(withUser);
    EXPECT_EQ(copy->placementRef->get_script(), copy) << "the owner is fixed";
    PlacementReference* own = copy->placementRef;
    copy->Awake();
    EXPECT_EQ(copy->placementRef, own) << "wakes once";
}

TEST_F(ScreenPlacementTest, AttachingACameraCachesItsSizeAndIgnoresDeadCamerasAndDisabledPlacements)
{
    ScreenPlacement* p = Placed("Item", HorizontalReference::ScreenRight, VerticalReference::ScreenTop, {-10.0F, -10.0F, 2.0F});
    PlacementCamera* small = engine.NewCamera();
    small->pixelWidth = 320.0F;
    small->pixelHeight = 480.0F;
    p->SetCamera(small->AsCamera());
    EXPECT_EQ(p->viewCamera, small->AsCamera());
    EXPECT_EQ(p->screenWidth, 320.0F);
    ExpectNear(small->WorldToScreen(engine.ObjectOf(p).position), {310.0F, 470.0F, 2.0F}, "on the new camera");

    PlacementCamera* dead = engine.NewCamera();
    engine.Kill(dead);
    p->AttachCamera(dead->AsCamera());
    p->AttachCamera(static_cast<OrvelEngine::Camera*>(nullptr));
    engine.ObjectOf(p).enabled = false;
    p->AttachCamera(camera->AsCamera());
    EXPECT_EQ(p->viewCamera, small->AsCamera());
    EXPECT_EQ(p->screenWidth, 320.0F);

    // The placement converts with the size it cached, not the live one.
    engine.ObjectOf(p).enabled = true;
    small->pixelWidth = 640.0F;
    p->ApplyPlacement();
    ExpectNear(small->WorldToScreen(engine.ObjectOf(p).position), {310.0F, 470.0F, 2.0F}, "cached size");
    p->RefreshCamera();
    ExpectNear(small->WorldToScreen(engine.ObjectOf(p).position), {630.0F, 470.0F, 2.0F}, "size read again");
}

TEST_F(ScreenPlacementTest, WithoutACameraConversionsLogAndTheObjectStays)
{
    engine.mainCamera = nullptr;
    ScreenPlacement* p = engine.NewPlacement("Lost", {1.0F, 2.0F, 3.0F});
    p->Awake();
    p->Start();
    ExpectNear(engine.ObjectOf(p).position, {1.0F, 2.0F, 3.0F}, "unmoved");
    ASSERT_FALSE(engine.errors.empty());
    EXPECT_NE(engine.errors[0].find("\"Lost\""), std::string::npos);
    ExpectNear(p->ScreenToWorldPosition({5.0F, 5.0F, 5.0F}), {1.0F, 2.0F, 3.0F}, "current position");
    p->PlaceAtWorldPosition({9.0F, 9.0F, 9.0F});
    ExpectNear(engine.ObjectOf(p).position, {1.0F, 2.0F, 3.0F}, "the inverse does nothing");
}

TEST_F(ScreenPlacementTest, LocalPositionsAreTheWorldPointInTheObjectsFrame)
{
    ScreenPlacement* p = Placed("Item", HorizontalReference::ScreenCenter, VerticalReference::ScreenCenter, {0.0F, 0.0F, 10.0F});
    engine.ObjectOf(p).parentPosition = {1.0F, 1.0F, 0.0F};
    const Vector3 world = camera->ScreenToWorld({512.0F + 60.0F, 384.0F, 10.0F});
    const Vector3 own = engine.ObjectOf(p).position;
    ExpectNear(p->ScreenToLocalPosition({60.0F, 0.0F, 10.0F}), world - own, "own frame");
    ExpectNear(p->ScreenToLocalPositionFromCurrent({60.0F, 0.0F, 10.0F}), world - own + (own - Vector3{1.0F, 1.0F, 0.0F}), "plus local");
    ExpectNear(p->GetScreenPoint(), {512.0F, 384.0F, 10.0F}, "screen point");
}

TEST_F(ScreenPlacementTest, TheSnapshotReplacesAfterEditsAndFollowsOrUndoesHandMoves)
{
    engine.playing = false;
    engine.editor = true;
    ScreenPlacement* p = Placed("Edited", HorizontalReference::ScreenLeft, VerticalReference::ScreenBottom, {100.0F, 100.0F, 5.0F});
    p->CaptureSnapshot();
    p->CaptureSnapshot();
    const int settled = engine.ObjectOf(p).placedMessages;
    p->CaptureSnapshot();
    EXPECT_EQ(engine.ObjectOf(p).placedMessages, settled) << "nothing changed, nothing placed";

    // An offset edited in the field.
    p->screenOffset = {200.0F, 100.0F, 5.0F};
    p->CaptureSnapshot();
    ExpectNear(ScreenOf(p), {200.0F, 100.0F, 5.0F}, "edited offset applied");

    // A hand move snaps back...
    engine.ObjectOf(p).position = camera->ScreenToWorld({300.0F, 300.0F, 5.0F});
    p->CaptureSnapshot();
    ExpectNear(ScreenOf(p), {200.0F, 100.0F, 5.0F}, "snapped back");
    // ...or, tracking moves, rewrites the offset.
    p->trackTransformMoves = true;
    engine.ObjectOf(p).position = camera->ScreenToWorld({300.0F, 250.0F, 4.0F});
    p->CaptureSnapshot();
    ExpectNear(p->screenOffset, {300.0F, 250.0F, 4.0F}, "offset follows");

    // A resized camera places again with the new size.
    p->placementRef->horizontal = HorizontalReference::ScreenRight;
    p->CaptureSnapshot();
    camera->pixelWidth = 2048.0F;
    p->screenOffset = {-10.0F, 250.0F, 4.0F};
    p->CaptureSnapshot();
    ExpectNear(ScreenOf(p), {2038.0F, 250.0F, 4.0F}, "new width");

    // While playing the snapshot is left alone.
    engine.playing = true;
    p->screenOffset = {-50.0F, 250.0F, 4.0F};
    p->CaptureSnapshot();
    ExpectNear(ScreenOf(p), {2038.0F, 250.0F, 4.0F}, "not re-placed while playing");
}
} // namespace
} // namespace ScreenPlacementTests
