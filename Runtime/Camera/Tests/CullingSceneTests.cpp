/*
 * Drives the culling scene and the camera cull through whole frames, single culls and direct calls
 * to the per-node and frustum tests. Renderers are put in the scene as nodes whose index is the
 * renderer's handle, and a removal fills the hole with the last node, so handles and bounds have
 * to move together. While the scene is iterated a removal is only queued, and many tests remove
 * renderers from inside a message or event to check who is still told, drawn or counted. The
 * recording render loop and the scene log are shared by the tests that use them, so each case
 * resets them and deletes its objects before the next.
 */
#include <algorithm>
#include "Runtime/Camera/SceneNodeCulling.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
using CullingSceneTest = CameraSceneTest;

// Sorts the names so that a comparison does not depend on the order the cull emits nodes in. The
// cast holds because the nodes come from MakeRenderer; a bare BaseRenderer such as the fakes
// further down must not be passed through here.
std::vector<std::string> VisibleNames(const CameraCullOutput& output)
{
    std::vector<std::string> names;
    for (const VisibleNode& node : output.visibleNodes)
        names.push_back(static_cast<Renderer*>(node.renderer)->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

// Handles start as A 0, B 1, C 2. Removing 0 copies C from slot 2 into slot 0 and leaves B at 1,
// which is then the last node and goes without any move.
TEST_F(CullingSceneTest, RemovalMovesTheLastNodeIntoTheHoleAndTellsItsRenderer)
{
    MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 0));
    MeshRenderer& b = MakeRenderer("B", Vector3f(1, 0, 0));
    MeshRenderer& c = MakeRenderer("C", Vector3f(2, 0, 0));
    for (MeshRenderer* r : {&a, &b, &c})
        AddToScene(*r);
    CullingScene& scene = GetCullingScene();
    EXPECT_EQ(scene.RemoveRenderer(0), &a);
    EXPECT_EQ(scene.GetNodeCount(), 2);
    EXPECT_EQ(scene.GetNode(0).renderer, &c);
    EXPECT_EQ(c.GetSceneHandle(), 0);
    // Bounds sit in an array parallel to the nodes, so the move has to carry both; a stale centre
    // here would be A's (0, 0, 0).
    EXPECT_EQ(scene.GetBounds(0).GetCenter(), Vector3f(2, 0, 0));
    // The last node only shrinks the arrays.
    EXPECT_EQ(scene.RemoveRenderer(1), &b);
    EXPECT_EQ(scene.GetNodeCount(), 1);
    EXPECT_EQ(scene.GetNode(0).renderer, &c);

    TestSupport::LogCapture log;
    // One node is left, so 0 is the sole valid handle: -1 is below the range, 1 equals the count
    // and 7 lies well past it. Each bad call returns null, logs one error and leaves the arrays as
    // they were.
    for (SceneHandle bad : {-1, 1, 7})
        EXPECT_EQ(scene.RemoveRenderer(bad), nullptr);
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message, "Invalid SceneHandle");
    EXPECT_EQ(log.Entries()[0].kind, kLogKindError);
    EXPECT_EQ(scene.GetNodeCount(), 1);
}

// The removal comes from a message sent in the middle of the cull. Shrinking the arrays there
// would shift nodes under the loop that walks them, so the node is flagged and queued, and an
// addition gets no handle.
TEST_F(CullingSceneTest, RemovalInsideWillRenderObjectWaitsForTheCameraAndAdditionsAreRefused)
{
    Camera& camera = MakeCamera("Cam", 0.0F, Vector3f(0, 0, -10));
    MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 0));
    MeshRenderer& b = MakeRenderer("B", Vector3f(1, 0, 0));
    MeshRenderer& late = MakeRenderer("Late", Vector3f(2, 0, 0));
    AddToScene(a);
    AddToScene(b);
    CullingScene& scene = GetCullingScene();
    // The notice is sent for nodes with this flag; without it A's recorder would not hear
    // "OnWillRenderObject" and nothing would be removed.
    scene.GetNodeForWrite(0).wantsWillRenderObject = 1;
    // 99 is neither a handle this scene could give nor the refusal value, so reading -1 afterwards
    // proves that the callback ran and the addition was refused.
    SceneHandle addedDuringNotice = 99;
    size_t nodesAfterRemoval = 0;
    AddRecorder(a).onMessage = [&](const std::string& message) {
        if (message != "OnWillRenderObject")
            return;
        scene.RemoveRenderer(a.GetSceneHandle());
        // Removed twice: queued once.
        scene.RemoveRenderer(a.GetSceneHandle());
        // Still 2 after two removal calls, because both were made while the scene was iterated.
        nodesAfterRemoval = static_cast<size_t>(scene.GetNodeCount());
        addedDuringNotice = scene.AddRenderer(&late);
    };
    bool pendingSeenAfterCamera = true;
    AddRecorder(camera).onMessage = [&](const std::string& message) {
        // By "OnPostRender" the queue has not been flushed yet: it holds one entry, and slot 0 is
        // still A's node with its pending flag set.
        if (message == "OnPostRender")
            pendingSeenAfterCamera = scene.GetPendingRemovals().size() == 1 && scene.GetNode(0).removalPending == 1;
    };
    RenderFrame();
    EXPECT_EQ(addedDuringNotice, -1);
    EXPECT_EQ(nodesAfterRemoval, 2u);
    EXPECT_TRUE(pendingSeenAfterCamera);
    // The flush took A out and moved B from slot 1 to slot 0. The count of 1 also shows that the
    // refused renderer was not added later.
    EXPECT_EQ(scene.GetNodeCount(), 1);
    EXPECT_EQ(scene.GetNode(0).renderer, &b);
    EXPECT_EQ(b.GetSceneHandle(), 0);
    EXPECT_TRUE(scene.GetPendingRemovals().empty());

    // A pending node is never drawn.
    CameraCullOutput output;
    // With iterating set by hand the removal is queued, so B's node still lies in the arrays when
    // Cull runs and its pending flag has to keep it out of the output. B was in view of this
    // camera before.
    scene.SetIterating(true);
    scene.RemoveRenderer(0);
    scene.SetIterating(false);
    camera.Cull(output);
    EXPECT_TRUE(output.visibleNodes.empty());
    scene.FlushPendingRemovals();
    EXPECT_EQ(scene.GetNodeCount(), 0);
}

// What the camera hands its render loop; compared by address only, as a
// renderer in it may have been freed.
struct HandedToLoop
{
    std::vector<const BaseRenderer*> renderers;
    // Collected over all calls since the last reset: one bad frame turns it false and later good
    // frames cannot turn it back.
    bool lightOffsetsMatch = true;
};

// The state is static because the render loop hook is a plain function without a user pointer. It
// outlives a test, so each case assigns a fresh value first.
HandedToLoop& Handed()
{
    static HandedToLoop s_Handed;
    return s_Handed;
}

// Takes the place of the render loop and stores the node pointers without reading through them.
// The light offsets need one entry more than there are nodes, so two nodes go with three offsets;
// a node dropped after the cull must take its offset along.
void RecordHandedNodes(Camera&, CameraCullOutput& output, int)
{
    for (const VisibleNode& node : output.visibleNodes)
        Handed().renderers.push_back(node.renderer);
    Handed().lightOffsetsMatch = Handed().lightOffsetsMatch &&
                                 output.lightOffsets.size() == output.visibleNodes.size() + 1;
}

// A script on the first renderer disables or destroys the second (or its game
// object) in its "OnWillRenderObject": the second gets no notice once freed and
// is never drawn; the frame, and the next, go on with the others.
TEST_F(CullingSceneTest, ARendererRemovedByAnEarlierWillRenderObjectIsNeitherToldNorDrawn)
{
    enum Action
    {
        kDisable,
        kDestroyRenderer,
        kDestroyGameObject
    };
    struct Case
    {
        const char* name;
        Action action;
        // The full list of notices expected in the first frame, in the order they are sent.
        std::vector<std::string> notices;
    };
    // A disabled B is still a live object and hears its notice although its removal is queued; a
    // destroyed B can no longer be told.
    const Case cases[] = {
        {"disabling the renderer", kDisable, {"OnWillRenderObject A", "OnWillRenderObject B"}},
        {"destroying the renderer", kDestroyRenderer, {"OnWillRenderObject A"}},
        {"destroying the game object", kDestroyGameObject, {"OnWillRenderObject A"}},
    };
    for (const bool realLoop : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (realLoop ? " with the render loop" : " with a recording loop"));
            // Null selects the camera's own loop. Nothing fills the handed list in that mode,
            // which is why the checks on it below are skipped; those runs show that the real loop
            // gets through the frame.
            SetCameraRenderLoop(realLoop ? nullptr : &RecordHandedNodes);
            Handed() = HandedToLoop();
            SceneLog().clear();
            MakeCamera("Cam", 0.0F, Vector3f(0, 0, -10));
            MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 0));
            MeshRenderer& b = MakeRenderer("B", Vector3f(1, 0, 0));
            MeshRenderer& after = MakeRenderer("C", Vector3f(-1, 0, 0));
            CullingScene& scene = GetCullingScene();
            for (MeshRenderer* renderer : {&a, &b})
                scene.GetNodeForWrite(AddToScene(*renderer)).wantsWillRenderObject = 1;
            AddToScene(after);
            // B gets a recorder so that a notice sent to it would appear in the scene log.
            AddRecorder(b);
            GameObject* bObject = &b.GetGameObject();
            // A hears the notice again in the second frame, when B may already be freed, so the
            // action must run once.
            bool acted = false;
            AddRecorder(a).onMessage = [&](const std::string& message) {
                if (message != "OnWillRenderObject" || acted)
                    return;
                acted = true;
                if (c.action == kDisable)
                    b.SetEnabled(false);
                else if (c.action == kDestroyRenderer)
                    DestroyObjectImmediate(&b);
                else
                {
                    // The object leaves the fixture's list before it is freed; otherwise
                    // DeleteMadeObjects would later find a dangling pointer there.
                    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), bObject));
                    DestroyObjectImmediate(bObject);
                }
            };
            RenderFrame();
            EXPECT_TRUE(acted);
            EXPECT_EQ(SceneLogStartingWith("OnWillRenderObject"), c.notices);
            // The vectors are compared in order, so dropping B from between the two must also keep
            // A ahead of C.
            const std::vector<const BaseRenderer*> drawn = {&a, &after};
            if (!realLoop)
            {
                EXPECT_EQ(Handed().renderers, drawn);
            }
            // A, B and C held handles 0, 1 and 2. Once B's removal is flushed, C fills slot 1 and
            // its renderer is told the new handle.
            ASSERT_EQ(scene.GetNodeCount(), 2);
            EXPECT_EQ(scene.GetNode(1).renderer, &after);
            EXPECT_EQ(after.GetSceneHandle(), 1);

            // Clears the renderers alone and keeps the light offset result, so the check after the
            // second frame covers both frames.
            Handed().renderers.clear();
            SceneLog().clear();
            RenderFrame();
            EXPECT_EQ(SceneLogStartingWith("OnWillRenderObject"), (std::vector<std::string>{"OnWillRenderObject A"}));
            if (!realLoop)
            {
                EXPECT_EQ(Handed().renderers, drawn);
                EXPECT_TRUE(Handed().lightOffsetsMatch);
            }
            DeleteMadeObjects();
        }
    }
    // The loop hook lasts beyond this test, so the default is put back for whichever test runs
    // next.
    SetCameraRenderLoop(nullptr);
}

// A visibility notice to the first renderer disables or destroys the second:
// from its removal on the second is told nothing more by the scene (once
// freed it is not even read), and the next frames go on with the first.
TEST_F(CullingSceneTest, ARendererRemovedByAnEarlierVisibilityNoticeIsToldNothingMore)
{
    struct Counts
    {
        int visible = 0, invisible = 0;
    };
    // An event callback receives a single user pointer, so all that the action needs travels in
    // this struct. It has to outlive the callback's registration.
    struct Trigger
    {
        int event;
        bool destroy;
        MeshRenderer* other;
        Counts* otherCounts;
        bool acted;
    };
    // The lambdas capture nothing and get their state through userData; the same callback and
    // pointer are passed to RemoveEvent to undo the registration. An event other than
    // kBecameVisibleEvent is counted as invisible.
    const ObjectEventCallback countEvents = [](void* userData, Object*, int event) {
        auto* c = static_cast<Counts*>(userData);
        (event == Renderer::kBecameVisibleEvent ? c->visible : c->invisible)++;
    };
    const ObjectEventCallback act = [](void* userData, Object*, int event) {
        auto* t = static_cast<Trigger*>(userData);
        if (event != t->event || t->acted)
            return;
        // Set before the removal, so that an event raised while it runs, or in a later frame,
        // cannot start it again.
        t->acted = true;
        if (t->destroy)
            DestroyObjectImmediate(t->other);
        else
            t->other->SetEnabled(false);
        // What the removal itself told it is not the scene's notice.
        *t->otherCounts = Counts();
    };
    struct Case
    {
        const char* name;
        int event;
        bool destroy;
    };
    const Case cases[] = {
        {"disabled when the first becomes visible", Renderer::kBecameVisibleEvent, false},
        {"destroyed when the first becomes visible", Renderer::kBecameVisibleEvent, true},
        {"disabled when the first becomes invisible", Renderer::kBecameInvisibleEvent, false},
        {"destroyed when the first becomes invisible", Renderer::kBecameInvisibleEvent, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Camera& camera = MakeCamera("Cam", 0.0F, Vector3f(0, 0, -10));
        MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 0));
        MeshRenderer& b = MakeRenderer("B", Vector3f(1, 0, 0));
        AddToScene(a);
        AddToScene(b);
        Counts bCounts;
        Trigger trigger{c.event, c.destroy, &b, &bCounts, false};
        a.AddEvent(act, &trigger);
        b.AddEvent(countEvents, &bCounts);
        // A becomes invisible after having been seen: the first frame shows it, the second runs
        // with an empty mask, and the notice comes at the start of the third, which is the shared
        // RenderFrame below. The visible cases need that one frame alone.
        if (c.event == Renderer::kBecameInvisibleEvent)
        {
            RenderFrame();
            camera.SetCullingMask(0);
            RenderFrame();
        }
        RenderFrame();
        ASSERT_TRUE(trigger.acted);
        // Only a disabled B is still alive to be asked and to have its callback taken off; a
        // destroyed one must not be touched.
        if (!c.destroy)
        {
            EXPECT_EQ(bCounts.visible, 0);
            EXPECT_EQ(bCounts.invisible, 0);
            EXPECT_FALSE(b.IsVisibleInScene());
            b.RemoveEvent(countEvents, &bCounts);
        }
        // In the invisible cases this brings A back into view. All four cases can then expect a
        // single node, A's, and that it is visible.
        camera.SetCullingMask(~0u);
        RenderFrame();
        CullingScene& scene = GetCullingScene();
        ASSERT_EQ(scene.GetNodeCount(), 1);
        EXPECT_EQ(scene.GetNode(0).renderer, &a);
        EXPECT_TRUE(a.IsVisibleInScene());
        a.RemoveEvent(act, &trigger);
        DeleteMadeObjects();
    }
}

// The camera's "OnPreRender" destroys a renderer its cull found visible (after
// an earlier "OnWillRenderObject" maybe removed another): the freed renderer
// is not drawn, the others are, and the scene drops it once the camera is done.
TEST_F(CullingSceneTest, ARendererDestroyedInOnPreRenderIsNotDrawn)
{
    // Four combinations: either loop, with or without another removal already made during the
    // cull. The second removal thereby meets both an empty queue and one that already has an
    // entry.
    for (const bool realLoop : {false, true})
    {
        for (const bool earlierRemoval : {false, true})
        {
            SCOPED_TRACE(std::string(earlierRemoval ? "after a removal in the cull" : "alone") +
                         (realLoop ? " with the render loop" : " with a recording loop"));
            SetCameraRenderLoop(realLoop ? nullptr : &RecordHandedNodes);
            Handed() = HandedToLoop();
            Camera& camera = MakeCamera("Cam", 0.0F, Vector3f(0, 0, -10));
            MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 0));
            MeshRenderer& b = MakeRenderer("B", Vector3f(1, 0, 0));
            MeshRenderer& c = MakeRenderer("C", Vector3f(-1, 0, 0));
            MeshRenderer& d = MakeRenderer("D", Vector3f(0, 1, 0));
            CullingScene& scene = GetCullingScene();
            // Without the flag A hears no "OnWillRenderObject", so C stays enabled and B is the
            // one removal in the frame.
            scene.GetNodeForWrite(AddToScene(a)).wantsWillRenderObject = earlierRemoval ? 1 : 0;
            for (MeshRenderer* renderer : {&b, &c, &d})
                AddToScene(*renderer);
            AddRecorder(a).onMessage = [&](const std::string& message) {
                if (message == "OnWillRenderObject")
                    c.SetEnabled(false);
            };
            bool destroyed = false;
            AddRecorder(camera).onMessage = [&](const std::string& message) {
                if (message != "OnPreRender" || destroyed)
                    return;
                destroyed = true;
                // The cull's output already lists B at this point, so the camera has to take it
                // out of that list before the loop is handed the nodes.
                DestroyObjectImmediate(&b);
            };
            RenderFrame();
            ASSERT_TRUE(destroyed);
            // Index 1 is C. Alone, the list stays A, C, D; after the earlier removal it becomes A,
            // D.
            std::vector<const BaseRenderer*> drawn = {&a, &c, &d};
            if (earlierRemoval)
                drawn.erase(drawn.begin() + 1);
            if (!realLoop)
            {
                EXPECT_EQ(Handed().renderers, drawn);
                EXPECT_TRUE(Handed().lightOffsetsMatch);
            }
            EXPECT_TRUE(scene.GetPendingRemovals().empty());
            ASSERT_EQ(scene.GetNodeCount(), static_cast<int32_t>(drawn.size()));
            // Whatever order the queued removals leave the nodes in, each renderer must hold the
            // index of its own node, or its next removal or refresh would hit another renderer's
            // node.
            for (SceneHandle handle = 0; handle < scene.GetNodeCount(); ++handle)
                EXPECT_EQ(scene.GetNode(handle).renderer->GetSceneHandle(), handle);
            DeleteMadeObjects();
        }
    }
    SetCameraRenderLoop(nullptr);
}

// "OnPreRender" disables or destroys the last node's renderer (its removal
// waits for the camera), then "OnPostRender" destroys the first, removed at
// once: the waiting node moved into the hole still leaves with the camera, and
// its renderer is not handed the hole's handle.
TEST_F(CullingSceneTest, AWaitingRemovalMovedByAnImmediateOneStillLeaves)
{
    for (const bool destroyWaiting : {false, true})
    {
        SCOPED_TRACE(destroyWaiting ? "waiting renderer destroyed" : "waiting renderer disabled");
        Camera& camera = MakeCamera("Cam", 0.0F, Vector3f(0, 0, -10));
        MeshRenderer& first = MakeRenderer("First", Vector3f(0, 0, 0));
        MeshRenderer& kept = MakeRenderer("Kept", Vector3f(1, 0, 0));
        MeshRenderer& waiting = MakeRenderer("Waiting", Vector3f(-1, 0, 0));
        // Handles are First 0, Kept 1, Waiting 2. Removing First moves Waiting's node from 2 to 0,
        // so a queue that still said 2 would point past the two nodes left and Waiting would stay
        // in the scene.
        for (MeshRenderer* renderer : {&first, &kept, &waiting})
            AddToScene(*renderer);
        CullingScene& scene = GetCullingScene();
        bool queuedBeforePostRender = false;
        int postRenders = 0;
        AddRecorder(camera).onMessage = [&](const std::string& message) {
            if (message == "OnPreRender" && postRenders == 0)
            {
                if (destroyWaiting)
                    DestroyObjectImmediate(&waiting);
                else
                    waiting.SetEnabled(false);
            }
            // The counter goes up only for "OnPostRender", because the first test short-circuits
            // for other messages. The removal runs when the count was 0, in the first frame.
            if (message != "OnPostRender" || postRenders++ != 0)
                return;
            queuedBeforePostRender = scene.GetPendingRemovals().size() == 1;
            DestroyObjectImmediate(&first);
        };
        RenderFrame();
        EXPECT_TRUE(queuedBeforePostRender);
        EXPECT_TRUE(scene.GetPendingRemovals().empty());
        // The flush removes Waiting from slot 0, and Kept, by then the last node, moves from 1
        // into 0.
        ASSERT_EQ(scene.GetNodeCount(), 1);
        EXPECT_EQ(scene.GetNode(0).renderer, &kept);
        EXPECT_EQ(kept.GetSceneHandle(), 0);
        if (!destroyWaiting)
        {
            // Read for a disabled renderer only, since a destroyed one is gone. Had the move into
            // the hole told it a handle, this would be 0.
            EXPECT_EQ(waiting.GetSceneHandle(), kInvalidSceneHandle);
        }
        // A second frame shows that no removal is left over; the count of 2 confirms that the
        // camera did render again.
        RenderFrame();
        EXPECT_EQ(postRenders, 2);
        ASSERT_EQ(scene.GetNodeCount(), 1);
        EXPECT_EQ(scene.GetNode(0).renderer, &kept);
        DeleteMadeObjects();
    }
}

// If handle 0 were queued twice, the flush would remove A, move C into slot 0 and then remove C as
// well. Queued once, it leaves C in slot 0 and B in slot 1.
TEST_F(CullingSceneTest, AHandleRemovedTwiceWhileIteratingLeavesTheMovedNodeAlone)
{
    std::vector<MeshRenderer*> renderers;
    for (const char* name : {"A", "B", "C"})
    {
        renderers.push_back(&MakeRenderer(name, Vector3f(0, 0, 0)));
        AddToScene(*renderers.back());
    }
    CullingScene& scene = GetCullingScene();
    scene.SetIterating(true);
    scene.RemoveRenderer(0);
    scene.RemoveRenderer(0);
    scene.SetIterating(false);
    scene.FlushPendingRemovals();
    ASSERT_EQ(scene.GetNodeCount(), 2);
    EXPECT_EQ(scene.GetNode(0).renderer, renderers[2]);
    EXPECT_EQ(scene.GetNode(1).renderer, renderers[1]);
}

// "OnWillRenderObject" moves the second renderer, disables or destroys it and
// then culls another camera (a reflection, say): that cull's bounds refresh
// must not reach the renderer whose node only waits for its removal.
TEST_F(CullingSceneTest, ABoundsRefreshPassesOverANodeWaitingForItsRemoval)
{
    for (const bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destroyed" : "disabled");
        MakeCamera("Cam", 0.0F, Vector3f(0, 0, -10));
        Camera& mirror = MakeCamera("Mirror", 1.0F, Vector3f(0, 0, -10));
        MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 0));
        MeshRenderer& b = MakeRenderer("B", Vector3f(1, 0, 0));
        CullingScene& scene = GetCullingScene();
        scene.GetNodeForWrite(AddToScene(a)).wantsWillRenderObject = 1;
        // Kept in a local because B loses its own handle when disabled and cannot be read when
        // destroyed, while its node stays at this index until the flush.
        const SceneHandle bHandle = AddToScene(b);
        bool acted = false;
        bool mirrorCulled = false;
        Vector3f waitingCenter;
        bool leftDirty = false;
        AddRecorder(a).onMessage = [&](const std::string& message) {
            if (message != "OnWillRenderObject" || acted)
                return;
            // Set before the nested cull, which may send A the same notice again; without it the
            // callback would call itself and use B once more.
            acted = true;
            // Moving B first makes its stored bounds stale, so the nested cull has a reason to
            // refresh them.
            TransformOf(b.GetGameObject()).SetLocalPosition(Vector3f(5, 0, 0));
            if (destroy)
                DestroyObjectImmediate(&b);
            else
                b.SetEnabled(false);
            CameraCullOutput output;
            // Another camera may cull while the first is still culling; the refusal tested further
            // down concerns the same camera.
            mirror.Cull(output);
            mirrorCulled = output.isCulled;
            // The old centre (1, 0, 0) shows that the refresh skipped the node; (5, 0, 0) would
            // mean that it had read a renderer on its way out.
            waitingCenter = scene.GetBounds(bHandle).GetCenter();
            // The test for destroy comes first so that a freed B is not read. A renderer still
            // marked dirty is a second sign that no refresh reached it.
            leftDirty = !destroy && b.IsTransformOrBoundsDirty();
        };
        RenderFrame();
        ASSERT_TRUE(acted);
        EXPECT_TRUE(mirrorCulled);
        EXPECT_EQ(waitingCenter, Vector3f(1, 0, 0));
        if (!destroy)
        {
            EXPECT_TRUE(leftDirty);
            EXPECT_EQ(b.GetSceneHandle(), kInvalidSceneHandle);
        }
        EXPECT_TRUE(scene.GetPendingRemovals().empty());
        ASSERT_EQ(scene.GetNodeCount(), 1);
        EXPECT_EQ(scene.GetNode(0).renderer, &a);
        DeleteMadeObjects();
    }
}

// Three frames in view give one notice, not three. Leaving the view is found out a frame late,
// since a frame has to pass without any camera seeing the box, and coming back starts a new run
// with a second notice.
TEST_F(CullingSceneTest, VisibilityNoticesOncePerRunOfVisibleFrames)
{
    Camera& camera = MakeCamera("Cam", 0.0F, Vector3f(0, 0, -10));
    MeshRenderer& box = MakeRenderer("Box", Vector3f(0, 0, 0));
    AddToScene(box);
    struct Counts
    {
        int visible = 0, invisible = 0;
    } counts;
    const ObjectEventCallback countEvents = [](void* userData, Object*, int event) {
        auto* c = static_cast<Counts*>(userData);
        (event == Renderer::kBecameVisibleEvent ? c->visible : c->invisible)++;
    };
    box.AddEvent(countEvents, &counts);
    int& becameVisible = counts.visible;
    int& becameInvisible = counts.invisible;
    RenderFrame();
    RenderFrame();
    RenderFrame();
    EXPECT_EQ(becameVisible, 1);
    EXPECT_EQ(becameInvisible, 0);
    camera.SetCullingMask(0);
    RenderFrame(); // unseen
    EXPECT_EQ(becameInvisible, 0) << "told at the start of the next rendered frame";
    RenderFrame();
    EXPECT_EQ(becameInvisible, 1);
    EXPECT_FALSE(box.IsVisibleInScene());
    camera.SetCullingMask(~0u);
    RenderFrame();
    EXPECT_EQ(becameVisible, 2);
    // The counts live on this stack: the box's removal at teardown must not reach them.
    box.RemoveEvent(countEvents, &counts);
}

// The box's notice calls Cull on the camera that is already culling. The inner call logs one error
// with that camera's id and leaves its output unculled, while the outer cull carries on to the
// end.
TEST_F(CullingSceneTest, RecursiveCullingWithTheSameCameraIsRefused)
{
    Camera& camera = MakeCamera("Cam", 0.0F, Vector3f(0, 0, -10));
    MeshRenderer& box = MakeRenderer("Box", Vector3f(0, 0, 0));
    const SceneHandle handle = AddToScene(box);
    GetCullingScene().GetNodeForWrite(handle).wantsWillRenderObject = 1;
    CameraCullOutput inner;
    AddRecorder(box).onMessage = [&](const std::string& message) {
        if (message == "OnWillRenderObject")
            camera.Cull(inner);
    };
    TestSupport::LogCapture log;
    CameraCullOutput outer;
    camera.Cull(outer);
    EXPECT_TRUE(outer.isCulled);
    EXPECT_FALSE(inner.isCulled);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Recursive culling with the same camera is not possible.");
    EXPECT_EQ(log.Entries()[0].instanceId, camera.GetInstanceID());
    // The culling mark has to be cleared once the outer cull returns, or the camera would refuse
    // later culls too.
    EXPECT_FALSE(camera.IsCulling());
}

TEST_F(CullingSceneTest, FrustumLayerMaskAndDistances)
{
    Camera& camera = MakeCamera("Cam", 0.0F, Vector3f(0, 0, 0));
    // The far plane at 100 cuts Beyond at z 150, and Behind at z -10 lies at the camera's back.
    // The other four are in the frustum and on visible layers.
    camera.SetFar(100.0F);
    AddToScene(MakeRenderer("Near0", Vector3f(0, 0, 10), 0));
    AddToScene(MakeRenderer("Far0", Vector3f(0, 0, 50), 0));
    AddToScene(MakeRenderer("Near3", Vector3f(0, 0, 10), 3));
    AddToScene(MakeRenderer("Far3", Vector3f(0, 0, 50), 3));
    AddToScene(MakeRenderer("Behind", Vector3f(0, 0, -10), 0));
    AddToScene(MakeRenderer("Beyond", Vector3f(0, 0, 150), 0));
    {
        CameraCullOutput output;
        camera.Cull(output);
        EXPECT_EQ(VisibleNames(output), (std::vector<std::string>{"Far0", "Far3", "Near0", "Near3"}));
    }
    // One entry per layer. Zero means that a layer has no distance of its own, so layer 0 still
    // reaches the far plane and Far0 stays.
    float distances[32] = {};
    // On layer 3, Near3 at 10 is inside the 20 and Far3 at 50 is cut.
    distances[3] = 20.0F;
    camera.SetLayerCullDistances(distances);
    {
        CameraCullOutput output;
        camera.Cull(output);
        EXPECT_EQ(output.sceneCullParameters.layerCullType, kLayerCullPlanar);
        EXPECT_EQ(VisibleNames(output), (std::vector<std::string>{"Far0", "Near0", "Near3"}));
    }
    // Spherical: the distance from the camera; layers without one are not cut.
    camera.SetLayerCullSpherical(true);
    // From x 15, Near3 is about 18.0 away (15 across, 10 ahead) and stays within 20, while Far3 is
    // about 52.2 away.
    TransformOf(camera.GetGameObject()).SetLocalPosition(Vector3f(15, 0, 0));
    // From the new place the near boxes lie about 56 degrees off the view axis, so the view is
    // opened wide and the frustum does not decide the result.
    camera.SetFov(179.0F);
    {
        CameraCullOutput output;
        camera.Cull(output);
        EXPECT_EQ(output.sceneCullParameters.layerCullType, kLayerCullSpherical);
        EXPECT_EQ(VisibleNames(output), (std::vector<std::string>{"Far0", "Near0", "Near3"}));
    }
    // Leaves layer 3 alone. Far3 passes the mask but is still cut by its distance, so both tests
    // have to apply.
    camera.SetCullingMask(1u << 3);
    {
        CameraCullOutput output;
        camera.Cull(output);
        EXPECT_EQ(VisibleNames(output), (std::vector<std::string>{"Near3"}));
    }
}

// Planar layer distances are measured along the view from the camera (its
// far plane's offset is added), spherical ones round the camera's position.
TEST_F(CullingSceneTest, LayerDistancesAreMeasuredFromTheCamera)
{
    // The camera stands away from the origin so that distances measured from the world's origin
    // would give other results. A planar 20 cuts at z -10: Ahead3 is 15 ahead and stays, Past3 is
    // 30 ahead and goes, and Ahead0 is on a layer without a distance.
    Camera& camera = MakeCamera("Cam", 0.0F, Vector3f(0, 0, -30));
    camera.SetFar(100.0F);
    camera.SetFov(90.0F);
    AddToScene(MakeRenderer("Ahead3", Vector3f(0, 0, -15), 3));
    AddToScene(MakeRenderer("Past3", Vector3f(0, 0, 0), 3));
    AddToScene(MakeRenderer("Ahead0", Vector3f(0, 0, 0), 0));
    // 17 ahead but 20.8 away.
    AddToScene(MakeRenderer("Side3", Vector3f(12, 0, -13), 3));
    float distances[32] = {};
    distances[3] = 20.0F;
    camera.SetLayerCullDistances(distances);
    struct Case
    {
        bool spherical;
        int type;
        std::vector<std::string> visible;
    };
    const Case cases[] = {
        {false, kLayerCullPlanar, {"Ahead0", "Ahead3", "Side3"}},
        {true, kLayerCullSpherical, {"Ahead0", "Ahead3"}},
    };
    for (const Case& c : cases)
    {
        camera.SetLayerCullSpherical(c.spherical);
        CameraCullOutput output;
        camera.Cull(output);
        EXPECT_EQ(output.sceneCullParameters.layerCullType, c.type);
        EXPECT_EQ(VisibleNames(output), c.visible) << (c.spherical ? "spherical" : "planar");
    }
}

// Calls IsNodeVisible on one node at a time. The first case, at z 50 with the far plane at 10, is
// visible without layer culling: this test leaves the frustum planes to the kernel and deals with
// mask, pending flag, renderer, layer distance and LOD.
TEST(SceneNodeCullingTest, PerNodeTest)
{
    CullingParameters parameters;
    parameters.cullingPlanes[5] = Plane(Vector3f(0, 0, -1), 10.0F); // far: z <= 10
    parameters.layerCullDistances[1] = 10.0F;
    // Zero switches the distance off, which the case at x 800 on layer 2 relies on.
    parameters.layerCullDistances[2] = 0.0F;
    // One byte per LOD group, matched against the node's own mask bits. In group 1, mask 2 shares
    // a bit with byte 2 and shows, mask 1 does not and hides. A node whose mask is 0 belongs to no
    // group and is visible despite byte 0. The array must outlive the parameters that point at it.
    uint8_t lodMasks[2] = {0, 2};
    parameters.lodMasks = lodMasks;
    parameters.lodMaskCount = 2;
    struct FakeRenderer : BaseRenderer
    {
        FakeRenderer() : BaseRenderer(0) {}
        int GetLayer() const override { return 0; }
        int GetMaterialCount() const override { return 0; }
        PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    } renderer;
    struct Case
    {
        int type;
        uint32_t layer;
        Vector3f centre;
        uint32_t lodGroup, lodMask;
        bool pending, hasRenderer;
        uint32_t cullingMask;
        bool visible;
    };
    // The mask ~0u ^ 2u clears bit 1, which is layer 1. The spherical pairs lie on either side of
    // the limit of 10: (7, 0, 7) is about 9.9 away and (8, 0, 8) about 11.3.
    const Case cases[] = {
        {kLayerCullNone, 1, Vector3f(0, 0, 50), 0, 0, false, true, ~0u, true},
        {kLayerCullNone, 1, Vector3f(0, 0, 0), 0, 0, false, true, ~0u ^ 2u, false},
        {kLayerCullNone, 1, Vector3f(0, 0, 0), 0, 0, true, true, ~0u, false},
        {kLayerCullNone, 1, Vector3f(0, 0, 0), 0, 0, false, false, ~0u, false},
        {kLayerCullPlanar, 1, Vector3f(0, 0, 9), 0, 0, false, true, ~0u, true},
        {kLayerCullPlanar, 1, Vector3f(0, 0, 12), 0, 0, false, true, ~0u, false},
        {kLayerCullSpherical, 1, Vector3f(7, 0, 7), 0, 0, false, true, ~0u, true},
        {kLayerCullSpherical, 1, Vector3f(8, 0, 8), 0, 0, false, true, ~0u, false},
        {kLayerCullSpherical, 2, Vector3f(800, 0, 8), 0, 0, false, true, ~0u, true},
        // A disabled LOD group (index 0, mask byte 0) hides its renderers.
        {kLayerCullNone, 1, Vector3f(0, 0, 0), 0, 1, false, true, ~0u, false},
        {kLayerCullNone, 1, Vector3f(0, 0, 0), 1, 2, false, true, ~0u, true},
        {kLayerCullNone, 1, Vector3f(0, 0, 0), 1, 1, false, true, ~0u, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        parameters.layerCullType = c.type;
        parameters.cullingMask = c.cullingMask;
        SceneNode node;
        node.renderer = c.hasRenderer ? &renderer : nullptr;
        node.layer = c.layer;
        node.lodGroupIndex = c.lodGroup;
        node.lodMask = c.lodMask;
        node.removalPending = c.pending ? 1 : 0;
        const AABB bounds(c.centre, Vector3f(0.5F, 0.5F, 0.5F));
        EXPECT_EQ(IsNodeVisible(node, bounds, parameters), c.visible) << "case " << i;
    }
}
} // namespace

namespace
{
// The frustum kernel keeps exactly the boxes the plane test keeps, touching
// boxes included, for every plane count it accepts.
TEST(SceneNodeCullingTest, FrustumKernelAgreesWithThePlaneTest)
{
    struct KeepAll : BaseRenderer
    {
        KeepAll() : BaseRenderer(0) {}
        int GetLayer() const override { return 0; }
        int GetMaterialCount() const override { return 0; }
        PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    } renderer;
    std::vector<AABB> bounds;
    std::vector<SceneNode> nodes;
    // A fixed seed gives the same boxes on each run, so a failure can be repeated. The unsigned
    // product simply wraps.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly, so the result lies in [0, 1). Box
        // centres then fall within -30 to 30 on each axis and extents below 2.
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 3000; ++i)
    {
        bounds.emplace_back(Vector3f(next() * 60 - 30, next() * 60 - 30, next() * 60 - 30),
                            Vector3f(next() * 2, next() * 2, next() * 2));
        SceneNode node;
        node.renderer = &renderer;
        nodes.push_back(node);
    }
    // A box exactly touching the left plane x = -10 from behind.
    bounds.emplace_back(Vector3f(-11, 0, 0), Vector3f(1, 1, 1));
    nodes.emplace_back();
    nodes.back().renderer = &renderer;

    Matrix4x4f projection, view;
    projection.MakePerspective(70.0F, 1.3F, 0.5F, 40.0F);
    view.MakeScale(Vector3f(1, 1, -1));
    Plane frustum[kClipPlaneCount];
    ComputeClipPlanes(projection * view, frustum);
    // The frustum fills the first six entries and the extra planes follow at fixed indices 6 to 9,
    // so the counts tested below take in a partial frustum, the whole one, and the whole one with
    // one to four extra planes.
    Plane planes[CullingParameters::kMaxPlanes];
    for (int i = 0; i < kClipPlaneCount; ++i)
        planes[i] = frustum[i];
    planes[6] = Plane(Vector3f(1, 0, 0), 10.0F); // x >= -10
    planes[7] = Plane(Vector3f(0, 1, 0), 5.0F);
    planes[8] = Plane(Vector3f(0, -1, 0), 5.0F);
    planes[9] = Plane(Vector3f(0, 0, 1), 2.0F);
    // With 0 planes nothing is cut and all 3001 boxes are expected.
    for (int planeCount : {0, 1, 6, 7, 8, 9, 10})
    {
        CullingParameters parameters;
        for (int i = 0; i < planeCount; ++i)
            parameters.cullingPlanes[i] = planes[i];
        parameters.cullingPlaneCount = planeCount;
        // The list points into the vectors, so they must not grow from here on. The boxes are
        // passed as the dynamic list only.
        parameters.renderers[kDynamicRenderers] =
            RendererList{bounds.data(), nodes.data(), static_cast<int32_t>(bounds.size())};
        CameraCullOutput output;
        // The kernel is handed the whole array of index lists and writes into them, so each gets
        // room for as many indices as its renderer list has nodes.
        for (int list = 0; list < kCullingListCount; ++list)
            output.AllocateIndexList(list, parameters.renderers[list].count);
        CullNodesFrustum(parameters, output.visibleIndices);
        // The plain plane test, run box by box, gives the expected indices in ascending order; the
        // kernel must match the order as well as the set.
        std::vector<int32_t> expected;
        for (int32_t i = 0; i < static_cast<int32_t>(bounds.size()); ++i)
            if (AABBInsidePlanes(bounds[static_cast<size_t>(i)], planes, planeCount))
                expected.push_back(i);
        const IndexList& kept = output.visibleIndices[kDynamicRenderers];
        EXPECT_EQ(std::vector<int32_t>(kept.indices, kept.indices + kept.count), expected) << planeCount;
    }
    // The touching box stays.
    CullingParameters parameters;
    parameters.cullingPlanes[0] = planes[6];
    parameters.cullingPlaneCount = 1;
    // A list of one that starts at the touching box. It needs its own run because with the full
    // frustum the box is rejected anyway: it lies at x -10 or less and z 1 or less, where the view
    // is only about a unit wide to each side.
    parameters.renderers[kDynamicRenderers] = RendererList{bounds.data() + 3000, nodes.data() + 3000, 1};
    CameraCullOutput output;
    output.AllocateIndexList(kDynamicRenderers, 1);
    CullNodesFrustum(parameters, output.visibleIndices);
    EXPECT_EQ(output.visibleIndices[kDynamicRenderers].count, 1);
}
} // namespace
