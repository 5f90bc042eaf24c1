/*
 * Runs whole frames through the camera registry and checks which cameras draw, in what order, and
 * which one is current, also when callbacks enable, disable, destroy or nest cameras on the way. A
 * test builds its scene with the fixture's makers, installs a render loop that only logs, and
 * hooks handlers to the recorders of cameras and renderers. RenderFrame then runs the off-screen
 * pass and after it the screen pass, and the handlers act in the middle of them. Logs and shared
 * state sit in function-local statics, which outlive any object a handler destroys. Callbacks,
 * listener nodes and m_Made must be put in order before a test or case ends.
 */
#include <algorithm>
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
using CameraRegistryTest = CameraSceneTest;

// The list lasts across tests, so a test that compares it clears it first.
std::vector<std::string>& Rendered()
{
    static std::vector<std::string> s_Rendered;
    return s_Rendered;
}

// Takes the place of the drawing loop. A camera that is culled but never drawn leaves no entry,
// which is how the tests tell the two apart.
void RecordRender(Camera& camera, CameraCullOutput&, int)
{
    Rendered().push_back(camera.GetName());
}

// Resolves ids instead of holding pointers, so a list that still names a dead camera shows up as
// "(destroyed)" in the comparison and no freed memory is read.
std::vector<std::string> Names(const std::vector<InstanceID>& ids)
{
    std::vector<std::string> names;
    for (InstanceID id : ids)
    {
        const Camera* camera = PPtr<Camera>(id).Get();
        names.push_back(camera != nullptr ? camera->GetName() : "(destroyed)");
    }
    return names;
}

TEST_F(CameraRegistryTest, CamerasOfEqualDepthKeepTheOrderTheyWereAddedIn)
{
    MakeCamera("B", 1.0F);
    MakeCamera("A", 0.0F);
    MakeCamera("C", 1.0F);
    MakeCamera("D", -1.0F);
    MakeCamera("E", 1.0F);
    // Depth sorts first: D at -1, then A at 0. B, C and E share depth 1 and keep the order in
    // which they were made.
    EXPECT_EQ(Names(GetCameraRegistry().GetOnScreenCameras()), (std::vector<std::string>{"D", "A", "B", "C", "E"}));
}

TEST_F(CameraRegistryTest, OffScreenCamerasRenderFirstAndTargetChangesMoveCameras)
{
    Rendered().clear();
    SetCameraRenderLoop(&RecordRender);
    Camera& screen = MakeCamera("Screen", -5.0F);
    Camera& offscreen = MakeCamera("Offscreen", 3.0F);
    RenderTexture& texture = Make<RenderTexture>();
    offscreen.SetTargetTexture(&texture);
    EXPECT_EQ(Names(GetCameraRegistry().GetOffScreenCameras()), (std::vector<std::string>{"Offscreen"}));
    RenderFrame();
    // The off-screen camera draws first although its depth of 3 is greater than the screen
    // camera's -5: depth orders cameras only within their own list.
    EXPECT_EQ(Rendered(), (std::vector<std::string>{"Offscreen", "Screen"}));
    EXPECT_EQ(GetCameraRegistry().CountCameras(), 2);

    // The current camera drawing to the screen again stays current.
    GetCameraRegistry().SetCurrentCamera(&offscreen);
    // Clearing the target moves the camera to the on-screen list, where depth 3 puts it behind
    // "Screen". The move must not count as a removal, which would hand the current role to another
    // camera.
    offscreen.SetTargetTexture(nullptr);
    EXPECT_TRUE(GetCameraRegistry().GetOffScreenCameras().empty());
    EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), &offscreen);
    EXPECT_EQ(Names(GetCameraRegistry().GetOnScreenCameras()), (std::vector<std::string>{"Screen", "Offscreen"}));
    (void)screen;
    DeleteObject(&texture);
}

TEST_F(CameraRegistryTest, ACameraEnabledInAnotherCamerasPreRenderRendersFromTheNextFrame)
{
    Rendered().clear();
    SetCameraRenderLoop(&RecordRender);
    Camera& first = MakeCamera("First", 0.0F);
    Camera& late = MakeCamera("Late", 1.0F);
    late.SetEnabled(false);
    // The change arrives while the screen pass runs over its list, so it has to wait for the end
    // of that pass. The first frame draws "First" alone, though "Late" would come after it by
    // depth.
    AddRecorder(first).onMessage = [&](const std::string& message) {
        if (message == "OnPreRender")
            late.SetEnabled(true);
    };
    RenderFrame();
    EXPECT_EQ(Rendered(), (std::vector<std::string>{"First"}));
    Rendered().clear();
    RenderFrame();
    EXPECT_EQ(Rendered(), (std::vector<std::string>{"First", "Late"}));
}

TEST_F(CameraRegistryTest, RemovingTheCurrentCameraMakesTheFirstOnScreenOneCurrent)
{
    Camera& a = MakeCamera("A", 0.0F);
    Camera& b = MakeCamera("B", 1.0F);
    GetCameraRegistry().SetCurrentCamera(&b);
    // Disabling a camera removes it from the registry. The current role falls to the first
    // on-screen camera left, and to id 0 once none is left.
    b.SetEnabled(false);
    EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), &a);
    GetCameraRegistry().SetCurrentCamera(&a);
    a.SetEnabled(false);
    EXPECT_EQ(GetCameraRegistry().GetCurrentCameraID(), 0);
    // With no cameras, a frame leaves the current camera as it was.
    GetCameraRegistry().SetCurrentCamera(&a);
    RenderFrame();
    EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), &a);
}

// The role goes to an on-screen camera only, even when an off-screen one
// comes first in the render order.
TEST_F(CameraRegistryTest, RemovingTheCurrentCameraPassesOverOffScreenCameras)
{
    // Depth -3 and a target texture put this camera at the head of the render order, so a registry
    // that simply took the first camera would pick it.
    Camera& offscreen = MakeCamera("Offscreen", -3.0F);
    RenderTexture& texture = Make<RenderTexture>();
    offscreen.SetTargetTexture(&texture);
    Camera& a = MakeCamera("A", 0.0F);
    Camera& b = MakeCamera("B", 1.0F);
    ASSERT_EQ(Names(GetCameraRegistry().GetOffScreenCameras()), (std::vector<std::string>{"Offscreen"}));
    GetCameraRegistry().SetCurrentCamera(&b);
    b.SetEnabled(false);
    EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), &a);
    a.SetEnabled(false);
    EXPECT_EQ(GetCameraRegistry().GetCurrentCameraID(), 0) << "no on-screen camera is left";
    // The camera lets go of the texture before the texture is deleted.
    offscreen.SetTargetTexture(nullptr);
    DeleteObject(&texture);
}

TEST_F(CameraRegistryTest, CameraArrayMustHoldEveryCamera)
{
    Camera& screen = MakeCamera("Screen", 0.0F);
    Camera& offscreen = MakeCamera("Offscreen", -1.0F);
    RenderTexture& texture = Make<RenderTexture>();
    offscreen.SetTargetTexture(&texture);
    // One slot for two cameras: the call must report failure and not fill in part of them.
    Camera* small[1] = {nullptr};
    EXPECT_FALSE(GetCameraRegistry().FillCameraArray(small, 1));
    EXPECT_STREQ(kCameraArrayTooSmallMessage,
                 "Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                 "Camera.allCamerasCount to get the needed size.");
    // The last slot starts with a camera in it, so the null expected there shows that the call
    // clears the slots it does not need. On-screen cameras are written first, the reverse of the
    // render order, even though the off-screen one has the lower depth.
    Camera* big[3] = {nullptr, nullptr, &screen};
    ASSERT_TRUE(GetCameraRegistry().FillCameraArray(big, 3));
    EXPECT_EQ(big[0], &screen);
    EXPECT_EQ(big[1], &offscreen);
    EXPECT_EQ(big[2], nullptr);
    DeleteObject(&texture);
}

TEST_F(CameraRegistryTest, OneRenderSendsTheMessagesInOrder)
{
    Camera& camera = MakeCamera("Cam", 0.0F, Vector3f(0, 0, -10));
    AddRecorder(camera);
    MeshRenderer& renderer = MakeRenderer("Box", Vector3f(0, 0, 0));
    AddRecorder(renderer);
    const SceneHandle handle = AddToScene(renderer);
    // A node has to ask for the will-render notice. Without this flag the renderer's recorder
    // would hear nothing during the cull.
    GetCullingScene().GetNodeForWrite(handle).wantsWillRenderObject = 1;
    // The lambda below captures nothing, and a static can be used without a capture. SceneLog
    // returns the same list on each call, so the pointer stays good.
    static std::vector<std::string>* s_Log = &SceneLog();
    SetRenderObjectCall([](Behaviour&) { s_Log->push_back("OnRenderObject"); });
    GameObject& listenerObject = MakeGameObject("Listener");
    m_Made.push_back(&listenerObject);
    Camera& listener = AddComponent<Camera>(listenerObject);
    // The listener is a camera only to have a behaviour for the list. Disabled, it stays out of
    // the registry and adds no messages of its own.
    listener.SetEnabled(false);
    BehaviourListNode node(&listener);
    GetCameraRegistry().AddRenderObjectListener(node);
    // Cleared after the setup, so that the comparison covers the messages of this one frame.
    SceneLog().clear();
    RenderFrame();
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"OnPreCull Cam", "OnWillRenderObject Box", "OnPreRender Cam",
                                                    "OnPostRender Cam", "OnRenderObject"}));
    EXPECT_TRUE(renderer.IsVisibleInScene());
    // The node lives on this stack frame, so it leaves the registry's list before the function
    // returns.
    node.RemoveFromList();
}

TEST_F(CameraRegistryTest, RenderingFromOwnPostRenderWarnsOncePerAttemptAndTheOuterRenderCompletes)
{
    Camera& camera = MakeCamera("Cam");
    int attempts = 0;
    AddRecorder(camera).onMessage = [&](const std::string& message) {
        // The handler stops after two attempts. The refused render sends no "OnPostRender" of its
        // own, so each frame makes exactly one attempt, as the counts after the two frames show.
        if (message != "OnPostRender" || attempts >= 2)
            return;
        ++attempts;
        CameraCullOutput output;
        // The output is marked as culled by hand and is otherwise empty. The attempt is refused
        // because the camera is already rendering, whatever the output holds.
        output.isCulled = true;
        camera.Render(output, 0);
    };
    TestSupport::LogCapture log;
    SceneLog().clear();
    RenderFrame();
    EXPECT_EQ(attempts, 1);
    RenderFrame();
    EXPECT_EQ(attempts, 2);
    int warnings = 0;
    for (const auto& entry : log.Entries())
    {
        EXPECT_EQ(entry.message, "Attempting to render from a camera that is currently rendering. Create a copy of the "
                                 "camera (Camear.CopyFrom) if you wish to do this.");
        EXPECT_EQ(entry.instanceId, camera.GetInstanceID());
        ++warnings;
    }
    EXPECT_EQ(warnings, 2);
    // The refused inner call must not clear or leave behind the rendering flag that belongs to the
    // outer render.
    EXPECT_FALSE(camera.IsRendering());
    EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), &camera);
}

// A pass started from a camera callback of the other pass (a screenshot's
// tile render, a script asking for the cameras to render) nests: the outer
// pass still counts as rendering when the inner one ends, and what its
// callbacks change waits for the outer pass's end.
TEST_F(CameraRegistryTest, APassStartedInsideAnotherLeavesTheOuterPassRendering)
{
    struct NestingCase
    {
        const char* name;
        bool innerIsScreenPass;
    };
    for (const NestingCase& nesting : {NestingCase{"screen pass inside off-screen", true},
                                       NestingCase{"off-screen pass inside screen", false}})
    {
        SCOPED_TRACE(nesting.name);
        Rendered().clear();
        SetCameraRenderLoop(&RecordRender);
        Camera& screen = MakeCamera("Screen", 0.0F);
        Camera& target = MakeCamera("Target", 0.0F);
        RenderTexture& texture = Make<RenderTexture>();
        target.SetTargetTexture(&texture);
        Camera& late = MakeCamera("Late", 1.0F);
        late.SetEnabled(false);
        // The outer pass's camera starts the inner pass; the screen pass's
        // camera is the other one, so that no camera renders from its own render.
        Camera& outerCamera = nesting.innerIsScreenPass ? target : screen;
        bool nested = false;
        bool renderingAfterInner = false;
        std::vector<std::string> onScreenAfterChange;
        AddRecorder(outerCamera).onMessage = [&](const std::string& message) {
            if (message != "OnPostRender" || nested)
                return;
            nested = true;
            if (nesting.innerIsScreenPass)
                GetCameraRegistry().RenderScreenCameras();
            else
                GetCameraRegistry().RenderTargetTextureCameras();
            // Read between the end of the inner pass and the end of the outer one. A plain on/off
            // flag would already be false here.
            renderingAfterInner = GetCameraRegistry().IsRendering();
            // The registry is still rendering, so the camera is queued: the list read on the next
            // line holds "Screen" alone, and "Late" joins when the outer pass is over.
            late.SetEnabled(true);
            onScreenAfterChange = Names(GetCameraRegistry().GetOnScreenCameras());
        };
        RenderFrame();
        EXPECT_TRUE(nested);
        EXPECT_TRUE(renderingAfterInner);
        EXPECT_EQ(onScreenAfterChange, (std::vector<std::string>{"Screen"}));
        EXPECT_FALSE(GetCameraRegistry().IsRendering());
        EXPECT_EQ(Names(GetCameraRegistry().GetOnScreenCameras()), (std::vector<std::string>{"Screen", "Late"}));
        // Enabled inside the off-screen pass, the camera joins the screen
        // pass of the same frame; inside the screen pass, the next frame's.
        const std::vector<std::string> expected = nesting.innerIsScreenPass
                                                      ? std::vector<std::string>{"Target", "Screen", "Screen", "Late"}
                                                      : std::vector<std::string>{"Target", "Screen", "Target"};
        // With the screen pass inside, "Target" draws, its callback draws "Screen", and the
        // frame's own screen pass then draws "Screen" and "Late". With the off-screen pass inside,
        // "Target" and "Screen" draw in their normal passes and the callback of "Screen" draws
        // "Target" again.
        EXPECT_EQ(Rendered(), expected);
        // The test's deletion skips the cameras' removal: the next case
        // starts with empty lists.
        for (Camera* camera : {&screen, &target, &late})
            camera->SetEnabled(false);
        DeleteMadeObjects();
        DeleteObject(&texture);
    }
}

TEST_F(CameraRegistryTest, AnInvalidCameraNeitherCullsNorRenders)
{
    Rendered().clear();
    SetCameraRenderLoop(&RecordRender);
    Camera& camera = MakeCamera("Flat", 0.0F, Vector3f(0, 0, 0));
    AddRecorder(camera);
    // A viewport of width 0 makes the camera invalid. The empty scene log shows that it is turned
    // away before "OnPreCull", not merely before drawing.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0, 1));
    SceneLog().clear();
    RenderFrame();
    EXPECT_TRUE(Rendered().empty());
    EXPECT_TRUE(SceneLog().empty());
}

TEST_F(CameraRegistryTest, ACameraDisabledDuringItsOwnCullIsCulledButNotRendered)
{
    Rendered().clear();
    SetCameraRenderLoop(&RecordRender);
    Camera& camera = MakeCamera("Cam");
    // The camera switches itself off after its cull has begun. The cull message is still logged
    // once, but the check before drawing finds it disabled and the loop is never called.
    AddRecorder(camera).onMessage = [&](const std::string& message) {
        if (message == "OnPreCull")
            camera.SetEnabled(false);
    };
    RenderFrame();
    EXPECT_TRUE(Rendered().empty());
    EXPECT_EQ(SceneLogStartingWith("OnPreCull"), (std::vector<std::string>{"OnPreCull Cam"}));
}
// A camera destroyed while another one renders is passed over in this pass
// and the next; the cameras after it still render.
TEST_F(CameraRegistryTest, ACameraDestroyedDuringAnotherCamerasRenderIsSkipped)
{
    Rendered().clear();
    SetCameraRenderLoop(&RecordRender);
    Camera& first = MakeCamera("First", 0.0F);
    Camera& doomed = MakeCamera("Doomed", 1.0F);
    MakeCamera("Last", 2.0F);
    GameObject* doomedObject = &doomed.GetGameObject();
    AddRecorder(first).onMessage = [&](const std::string& message) {
        if (message != "OnPostRender" || doomedObject == nullptr)
            return;
        // The fixture deletes whatever is in m_Made at the end, so the object is taken off that
        // list before it is destroyed here. Otherwise it would be deleted twice.
        m_Made.erase(std::find(m_Made.begin(), m_Made.end(), doomedObject));
        DestroyObjectImmediate(doomedObject);
        // The null pointer marks the job as done. The handler runs again in the second frame and
        // must not touch the freed object.
        doomedObject = nullptr;
    };
    RenderFrame();
    EXPECT_EQ(Rendered(), (std::vector<std::string>{"First", "Last"}));
    EXPECT_EQ(Names(GetCameraRegistry().GetOnScreenCameras()), (std::vector<std::string>{"First", "Last"}));
    Rendered().clear();
    RenderFrame();
    EXPECT_EQ(Rendered(), (std::vector<std::string>{"First", "Last"}));
}
} // namespace

namespace
{
// A camera destroyed by a script in one of its own callbacks: the steps of
// the frame that still reach a camera log "<step> <name>", or
// "<step> destroyed" when they reach the destroyed one. Plain globals, as the
// callback that destroys may belong to the destroyed game object.
struct DoomedCamera
{
    Camera* camera = nullptr;
    GameObject* gameObject = nullptr;
    // Kept apart from the pointer so that the current camera can be compared with this one after
    // it is gone.
    InstanceID id = 0;
    // The name of a message, or "RenderLoop" or "GUILayer" for the two steps that are plain
    // callbacks and send no message.
    std::string trigger;
    bool wholeObject = false;
    bool destroyed = false;
    std::vector<std::string> steps;
};

DoomedCamera& Doomed()
{
    static DoomedCamera s_Doomed;
    return s_Doomed;
}

// Compares the address before asking for the name, so a destroyed camera is reported without being
// read. The check needs destroyed to be set before the object is freed.
std::string StepTarget(const Camera& camera)
{
    return Doomed().destroyed && &camera == Doomed().camera ? "destroyed" : camera.GetName();
}

void DestroyDoomedOn(const std::string& message)
{
    DoomedCamera& doomed = Doomed();
    if (message != doomed.trigger || doomed.destroyed)
        return;
    // Set ahead of the destruction, so a message sent while the object is being torn down returns
    // at the guard and does not destroy it twice.
    doomed.destroyed = true;
    if (doomed.wholeObject)
        DestroyObjectImmediate(doomed.gameObject);
    else
        DestroyObjectImmediate(doomed.camera);
}

// As the loop's visibility notices run scripts: "RenderLoop" destroys there.
void LoopStep(Camera& camera, CameraCullOutput&, int)
{
    // The step is logged while the camera is still alive. Nothing after DestroyDoomedOn touches
    // the camera, which may be freed by then.
    Doomed().steps.push_back("loop " + StepTarget(camera));
    if (&camera == Doomed().camera)
        DestroyDoomedOn("RenderLoop");
}

// As the GUI layer's font rebuild runs scripts: "GUILayer" destroys there.
void GUILayerStep(Camera& camera)
{
    Doomed().steps.push_back("gui " + StepTarget(camera));
    if (&camera == Doomed().camera)
        DestroyDoomedOn("GUILayer");
}

void RenderObjectStep(Behaviour&)
{
    // The callback receives the listener, not the camera being rendered, so the camera is told by
    // the current id. The result is taken before the destruction and used after it, as the
    // registry may then name another camera.
    const bool forDoomed = GetCameraRegistry().GetCurrentCameraID() == Doomed().id;
    Doomed().steps.push_back(forDoomed && Doomed().destroyed ? "render object destroyed" : "render object");
    if (forDoomed)
        DestroyDoomedOn("OnRenderObject");
}

TEST_F(CameraRegistryTest, ACameraDestroyedInItsOwnCallbacksStopsRenderingAndTheFrameGoesOn)
{
    struct Case
    {
        const char* trigger;
        bool wholeObject;
        std::vector<std::string> steps;
    };
    const std::vector<std::string> lastOnly = {"loop Last", "render object", "gui Last"};
    const std::vector<std::string> doomedThenLast = {"loop Doomed", "loop Last", "render object", "gui Last"};
    // The expected steps end where the camera dies. Destroyed before its loop, it logs nothing;
    // destroyed in its loop or in "OnPostRender", it logs the loop only; destroyed in
    // "OnRenderObject", it loses its GUI step; destroyed in "GUILayer", it has gone through all
    // three. "Last" runs in full in every row.
    const Case cases[] = {
        {"OnPreCull", false, lastOnly},
        {"OnPreCull", true, lastOnly},
        {"OnWillRenderObject", false, lastOnly},
        {"OnWillRenderObject", true, lastOnly},
        {"OnPreRender", false, lastOnly},
        {"OnPreRender", true, lastOnly},
        {"RenderLoop", false, doomedThenLast},
        {"RenderLoop", true, doomedThenLast},
        {"OnPostRender", false, doomedThenLast},
        {"OnPostRender", true, doomedThenLast},
        {"OnRenderObject", false, {"loop Doomed", "render object", "loop Last", "render object", "gui Last"}},
        {"OnRenderObject", true, {"loop Doomed", "render object", "loop Last", "render object", "gui Last"}},
        {"GUILayer", false, {"loop Doomed", "render object", "gui Doomed", "loop Last", "render object", "gui Last"}},
        {"GUILayer", true, {"loop Doomed", "render object", "gui Doomed", "loop Last", "render object", "gui Last"}},
    };
    SetCameraRenderLoop(&LoopStep);
    SetCameraGUILayerRenderer(&GUILayerStep);
    SetRenderObjectCall(&RenderObjectStep);
    GameObject& listenerObject = MakeGameObject("Listener");
    m_Made.push_back(&listenerObject);
    Camera& listener = AddComponent<Camera>(listenerObject);
    listener.SetEnabled(false);
    BehaviourListNode node(&listener);
    GetCameraRegistry().AddRenderObjectListener(node);
    MeshRenderer& renderer = MakeRenderer("Box", Vector3f(0, 0, 0));
    // "OnWillRenderObject" goes to the renderer, so that trigger is heard here and not on the
    // camera. The handler is a plain function with no captures, so it needs nothing from the
    // objects it frees.
    AddRecorder(renderer).onMessage = &DestroyDoomedOn;
    GetCullingScene().GetNodeForWrite(AddToScene(renderer)).wantsWillRenderObject = 1;
    // Depth 1 makes this camera follow the doomed one at depth 0, so its steps show that the frame
    // went on after the destruction.
    Camera& last = MakeCamera("Last", 1.0F, Vector3f(0, 0, -10));

    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.trigger) +
                     (c.wholeObject ? " destroying the game object" : " destroying the camera"));
        Camera& camera = MakeCamera("Doomed", 0.0F, Vector3f(0, 0, -10));
        AddRecorder(camera).onMessage = &DestroyDoomedOn;
        DoomedCamera& doomed = Doomed();
        // The reset clears the flag and the steps of the previous case. It must come before the
        // frame, or the guard in DestroyDoomedOn would still see the last camera as destroyed.
        doomed = DoomedCamera();
        doomed.camera = &camera;
        doomed.gameObject = &camera.GetGameObject();
        doomed.id = camera.GetInstanceID();
        doomed.trigger = c.trigger;
        doomed.wholeObject = c.wholeObject;

        RenderFrame();
        EXPECT_TRUE(doomed.destroyed);
        EXPECT_EQ(doomed.steps, c.steps);
        EXPECT_EQ(Names(GetCameraRegistry().GetOnScreenCameras()), (std::vector<std::string>{"Last"}));
        EXPECT_FALSE(last.IsRendering());
        doomed.steps.clear();
        // A second frame with the camera gone: any entry besides those of "Last" would mean that
        // the registry still holds something of it.
        RenderFrame();
        EXPECT_EQ(doomed.steps, lastOnly);

        // The camera's game object goes with the test when only the camera died.
        if (c.wholeObject)
            m_Made.erase(std::find(m_Made.begin(), m_Made.end(), doomed.gameObject));
    }
    node.RemoveFromList();
    // The callbacks are global and would go on running in later tests.
    SetCameraGUILayerRenderer(nullptr);
    SetRenderObjectCall(nullptr);
    Doomed() = DoomedCamera();
}

// An off-screen camera's "OnPreRender" destroys a renderer (its node waits for
// the flush); then another camera's "OnPostRender" destroys a second renderer,
// whose immediate removal moves the last node, or no camera follows at all.
// The freed renderer's node is gone after the frame and every handle matches.
TEST_F(CameraRegistryTest, NodesOfRenderersFreedByAnOffScreenCameraLeaveTheScene)
{
    enum Follower
    {
        kNone,
        kOffScreen,
        kOnScreen
    };
    struct Case
    {
        const char* name;
        Follower follower;
        int32_t nodesLeft;
    };
    // "Doomed" always goes, and "Kept" goes only when a second camera is there to destroy it. That
    // leaves one node in the first case and none in the others.
    const Case cases[] = {
        {"no other camera", kNone, 1},
        {"a later off-screen camera destroys another", kOffScreen, 0},
        {"the screen camera destroys another", kOnScreen, 0},
    };
    SetCameraRenderLoop(&RecordRender);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rendered().clear();
        RenderTexture& texture = Make<RenderTexture>();
        Camera& first = MakeCamera("First", 0.0F, Vector3f(0, 0, -10));
        first.SetTargetTexture(&texture);
        MeshRenderer& kept = MakeRenderer("Kept", Vector3f(0, 0, 0));
        MeshRenderer& doomed = MakeRenderer("Doomed", Vector3f(1, 0, 0));
        CullingScene& scene = GetCullingScene();
        AddToScene(kept);
        const SceneHandle doomedHandle = AddToScene(doomed);
        bool doomedGone = false;
        // Only the renderer component is destroyed, not its game object, so m_Made needs no
        // change. The flag keeps the second frame from destroying it again.
        AddRecorder(first).onMessage = [&](const std::string& message) {
            if (message != "OnPreRender" || doomedGone)
                return;
            doomedGone = true;
            // Bounds still to refresh: the next cull must not reach the freed renderer.
            scene.MarkBoundsDirty(doomedHandle);
            DestroyObjectImmediate(&doomed);
        };
        bool keptGone = false;
        if (c.follower != kNone)
        {
            Camera& second = MakeCamera("Second", 1.0F, Vector3f(0, 0, -10));
            if (c.follower == kOffScreen)
                second.SetTargetTexture(&texture);
            // "OnPostRender" comes after the cull has let go of the scene, so this node is removed
            // at once. The node of "Doomed" has to be flushed correctly around that removal.
            AddRecorder(second).onMessage = [&](const std::string& message) {
                if (message != "OnPostRender" || keptGone)
                    return;
                keptGone = true;
                DestroyObjectImmediate(&kept);
            };
        }
        RenderFrame();
        EXPECT_TRUE(doomedGone);
        EXPECT_EQ(keptGone, c.follower != kNone);
        // No removal may still be waiting when the frame ends, even with no later camera whose
        // cull would have flushed it.
        EXPECT_TRUE(scene.GetPendingRemovals().empty());
        ASSERT_EQ(scene.GetNodeCount(), c.nodesLeft);
        // Removal fills the gap with the last node, so the moved renderer's own handle has to be
        // updated with it. The loop checks both directions, from handle to renderer and back.
        for (SceneHandle handle = 0; handle < scene.GetNodeCount(); ++handle)
        {
            ASSERT_EQ(scene.GetNode(handle).renderer, &kept);
            EXPECT_EQ(kept.GetSceneHandle(), handle);
        }
        // The next frame runs over the same scene.
        RenderFrame();
        EXPECT_EQ(scene.GetNodeCount(), c.nodesLeft);
        // The cameras go before the texture they draw to.
        DeleteMadeObjects();
        DeleteObject(&texture);
    }
}
} // namespace

namespace
{
// A stereo camera culls both eyes before it draws either: a renderer the one
// eye's callbacks destroy is still listed in the other eye's output. Neither
// eye's loop may meet it (its address is compared, never read).
struct StereoDoomedRenderer
{
    GameObject* gameObject = nullptr;
    // Only compared with other addresses, since the renderer behind it is freed partway through
    // the frame.
    const BaseRenderer* address = nullptr;
    const BaseRenderer* kept = nullptr;
    std::string trigger;
    int heard = 0;
    // Counted from 1 and compared with heard. In a stereo frame a message comes once per eye, so 2
    // picks the second eye's.
    int triggerCall = 0;
    bool destroyed = false;
    // One entry per call of the loop, so index 0 is the first eye drawn and index 1 the second.
    std::vector<bool> loopSawFreed;
    std::vector<bool> loopSawKept;
};

StereoDoomedRenderer& StereoDoomed()
{
    static StereoDoomedRenderer s_StereoDoomed;
    return s_StereoDoomed;
}

void DestroyStereoDoomedOn(const std::string& message)
{
    StereoDoomedRenderer& doomed = StereoDoomed();
    // The order of the tests matters: heard goes up only for the trigger and only while the
    // renderer is alive. With "OnWillRenderObject" and a call of 2, the first eye's message raises
    // it to 1 and returns, and the second eye's raises it to 2 and destroys.
    if (message != doomed.trigger || doomed.destroyed || ++doomed.heard != doomed.triggerCall)
        return;
    doomed.destroyed = true;
    DestroyObjectImmediate(doomed.gameObject);
}

void StereoLoopStep(Camera&, CameraCullOutput& output, int)
{
    const StereoDoomedRenderer& doomed = StereoDoomed();
    bool sawFreed = false;
    bool sawKept = false;
    for (const VisibleNode& node : output.visibleNodes)
    {
        // Meeting the renderer counts only once it has been destroyed. In the "OnPostRender" case
        // the first eye rightly draws it while it is still alive, and that must not be recorded as
        // a fault.
        sawFreed = sawFreed || (doomed.destroyed && node.renderer == doomed.address);
        sawKept = sawKept || node.renderer == doomed.kept;
    }
    StereoDoomed().loopSawFreed.push_back(sawFreed);
    StereoDoomed().loopSawKept.push_back(sawKept);
}

TEST_F(CameraRegistryTest, ARendererDestroyedByOneEyesCallbacksIsNotDrawnByTheOther)
{
    struct Case
    {
        const char* trigger;
        int call;        // the trigger's call that destroys
        bool fromCamera; // the camera hears the trigger, else the renderer
    };
    // The second eye's cull destroys after the first eye's output listed it;
    // the first eye's "OnPreRender" after the second eye's output listed it.
    // The second eye's "OnPreCull" and the first eye's callbacks after its
    // loop run outside the scene's lock: the node leaves at once, while the
    // other eye's output still lists it.
    const Case cases[] = {{"OnWillRenderObject", 2, false}, {"OnPreRender", 1, true},    {"OnPreCull", 2, true},
                          {"OnPostRender", 1, true},        {"OnRenderObject", 1, true}, {"GUILayer", 1, true}};
    // Works on a copy of the environment in force, so only the stereo answer changes and the
    // fixture's other settings remain.
    RenderEnvironment environment = GetRenderEnvironment();
    environment.stereoEnabled = [] { return true; };
    SetRenderEnvironment(environment);
    SetCameraRenderLoop(&StereoLoopStep);
    // These two steps reach the test as callbacks and not as messages. Passing them on under a
    // name lets one function handle every trigger in the table.
    SetRenderObjectCall([](Behaviour&) { DestroyStereoDoomedOn("OnRenderObject"); });
    SetCameraGUILayerRenderer([](Camera&) { DestroyStereoDoomedOn("GUILayer"); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trigger);
        GameObject& listenerObject = MakeGameObject("Listener");
        m_Made.push_back(&listenerObject);
        Camera& listener = AddComponent<Camera>(listenerObject);
        listener.SetEnabled(false);
        BehaviourListNode listenerNode(&listener);
        GetCameraRegistry().AddRenderObjectListener(listenerNode);
        Camera& camera = MakeCamera("Stereo", 0.0F, Vector3f(0, 0, -10));
        MeshRenderer& renderer = MakeRenderer("Box", Vector3f(0, 0, 0));
        GetCullingScene().GetNodeForWrite(AddToScene(renderer)).wantsWillRenderObject = 1;
        // Added last: the doomed node's removal moves it to another handle.
        MeshRenderer& kept = MakeRenderer("Kept", Vector3f(1, 0, 0));
        AddToScene(kept);
        StereoDoomedRenderer& doomed = StereoDoomed();
        // A fresh state resets the heard count and both result lists, which would otherwise carry
        // over from the previous case.
        doomed = StereoDoomedRenderer();
        doomed.gameObject = &renderer.GetGameObject();
        // The visible nodes hold base-class pointers, so the address is converted to that type
        // while the object is alive, and the later comparison is between like pointers.
        doomed.address = static_cast<const BaseRenderer*>(&renderer);
        doomed.kept = static_cast<const BaseRenderer*>(&kept);
        doomed.trigger = c.trigger;
        doomed.triggerCall = c.call;
        AddRecorder(c.fromCamera ? static_cast<Component&>(camera) : renderer).onMessage = &DestroyStereoDoomedOn;

        RenderFrame();
        ASSERT_TRUE(doomed.destroyed);
        // The whole game object was destroyed by the handler, so its entry must leave the list
        // before DeleteMadeObjects goes through it.
        m_Made.erase(std::find(m_Made.begin(), m_Made.end(), doomed.gameObject));
        // The length counts as well as the values: two entries mean that both eyes still ran their
        // loop after the renderer was gone.
        EXPECT_EQ(doomed.loopSawFreed, (std::vector<bool>{false, false})) << "per eye: the loop met the freed renderer";
        EXPECT_EQ(doomed.loopSawKept, (std::vector<bool>{true, true})) << "per eye: the other renderer is drawn";
        EXPECT_EQ(GetCullingScene().GetNodeCount(), 1) << "the node left with the flush";
        // Unlinked before the made objects are deleted, because the node points at the listener
        // among them.
        listenerNode.RemoveFromList();
        DeleteMadeObjects();
    }
    SetRenderObjectCall(nullptr);
    SetCameraGUILayerRenderer(nullptr);
    StereoDoomed() = StereoDoomedRenderer();
}

std::vector<std::string>& NestedCurrentLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

std::string NestedCurrentName()
{
    const Camera* current = GetCameraRegistry().GetCurrentCamera();
    return current != nullptr ? current->GetName() : "none";
}

void NestedCurrentLoop(Camera& camera, CameraCullOutput&, int)
{
    // Logs the camera handed to the loop beside the one the registry calls current, so a mismatch
    // between the two is visible in a single entry.
    NestedCurrentLog().push_back(std::string("loop ") + camera.GetName() + " current " + NestedCurrentName());
}

// A camera rendered from another camera's callbacks is current while it
// draws; the outer camera is current again for the rest of its render.
TEST_F(CameraRegistryTest, ACameraRenderedFromAnotherCamerasCallbacksGivesTheCurrentRoleBack)
{
    struct Case
    {
        const char* trigger;
        std::vector<std::string> steps;
    };
    // The inner render is the pair of "Inner" entries. It stands before the "pre" or "post" entry
    // of the message that started it, because the handler renders first and logs afterwards. All
    // entries after the pair must name "Outer" again.
    const Case cases[] = {
        {"OnPreRender",
         {"loop Inner current Inner", "object current Inner", "pre current Outer", "loop Outer current Outer",
          "post current Outer", "object current Outer"}},
        {"OnPostRender",
         {"pre current Outer", "loop Outer current Outer", "loop Inner current Inner", "object current Inner",
          "post current Outer", "object current Outer"}},
    };
    SetCameraRenderLoop(&NestedCurrentLoop);
    SetRenderObjectCall([](Behaviour&) { NestedCurrentLog().push_back("object current " + NestedCurrentName()); });
    GameObject& listenerObject = MakeGameObject("Listener");
    m_Made.push_back(&listenerObject);
    Camera& listener = AddComponent<Camera>(listenerObject);
    listener.SetEnabled(false);
    BehaviourListNode node(&listener);
    GetCameraRegistry().AddRenderObjectListener(node);
    Camera& outer = MakeCamera("Outer", 0.0F, Vector3f(0, 0, -10));
    Camera& inner = MakeCamera("Inner", 0.0F, Vector3f(0, 0, -10));
    // Disabled, this camera is not part of the frame's own passes, so its entries can only come
    // from the explicit Render calls.
    inner.SetEnabled(false);
    // Captured by reference and changed for each case, so one recorder serves both. It has to
    // point at a name before the first frame, since the handler compares a string with it.
    const char* trigger = nullptr;
    AddRecorder(outer).onMessage = [&](const std::string& message) {
        if (message != "OnPreRender" && message != "OnPostRender")
            return;
        if (message == trigger)
        {
            CameraCullOutput output;
            output.isCulled = true;
            inner.Render(output, Camera::kRenderFlagExplicit | Camera::kRenderFlagSetRenderTarget);
        }
        // Logged after the nested render has returned, so the name shows who is current for the
        // rest of the outer render.
        const std::string step = message == "OnPreRender" ? "pre" : "post";
        NestedCurrentLog().push_back(step + " current " + NestedCurrentName());
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trigger);
        trigger = c.trigger;
        NestedCurrentLog().clear();
        RenderFrame();
        EXPECT_EQ(NestedCurrentLog(), c.steps);
        EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), &outer);
    }
    // Rendered outside any render, a camera stays current afterwards.
    CameraCullOutput output;
    output.isCulled = true;
    // No outer camera is rendering here, so there is nobody to give the role back to and the inner
    // one keeps it, even though it is disabled.
    inner.Render(output, Camera::kRenderFlagExplicit | Camera::kRenderFlagSetRenderTarget);
    EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), &inner);
    node.RemoveFromList();
    SetRenderObjectCall(nullptr);
}

// Something that asks for the target rectangle between frames (a screen grab)
// after the target texture was destroyed gets the screen, not the freed texture.
TEST_F(CameraRegistryTest, ATargetDestroyedSinceTheLastRenderLeavesTheScreenAsRenderTarget)
{
    Camera& camera = MakeCamera("Cam", 0.0F, Vector3f(0, 0, -10));
    RenderTexture& texture = Make<RenderTexture>();
    // The size of 64 by 32 differs from the 640 by 480 screen on both sides, so the rectangle
    // tells which target was used.
    texture.SetWidth(64);
    texture.SetHeight(32);
    camera.SetTargetTexture(&texture);
    RenderFrame();
    ASSERT_EQ(camera.GetCurrentTargetTexture(), &texture);
    const Rectf drawn = camera.GetRenderTargetRect();
    EXPECT_EQ(drawn.width, 64.0F);
    EXPECT_EQ(drawn.height, 32.0F);

    // The texture is deleted while the camera still has it as its target; SetTargetTexture is
    // deliberately not called first. The rectangle asked for next must come from the screen
    // without a frame having run in between.
    DeleteObject(&texture);
    const Rectf rect = camera.GetRenderTargetRect();
    EXPECT_EQ(rect.x, 0.0F);
    EXPECT_EQ(rect.y, 0.0F);
    EXPECT_EQ(rect.width, 640.0F);
    EXPECT_EQ(rect.height, 480.0F);
    // The next frame draws to the screen.
    RenderFrame();
    // The frame also has to replace the remembered target of the last render, not just give the
    // right rectangle.
    EXPECT_EQ(camera.GetCurrentTargetTexture(), nullptr);
    EXPECT_EQ(camera.GetRenderTargetRect().width, 640.0F);
}
} // namespace
