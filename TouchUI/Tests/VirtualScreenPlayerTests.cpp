// The virtual screen as the player runs it: a quad surface with a mesh
// collider in front of the main camera shows what a second camera, drawing
// into a render texture of 1024 x 512 pixels, sees far to the side: a 3D
// button. Scenes come from our writer through the level load, frames run
// through the player loop, fingers go in at the engine's touch table and
// every ray and texture coordinate is the 3D physics layer's over Bullet.
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Input/VirtualScreen.h"
#include "TouchUI/Panels/InteractivePanel.h"
#include "TouchUI/Tests/MeshSceneHarness.h"

namespace mesh_scene
{
namespace
{
// The inner scene stands 5000 units to the side, far outside what the main camera shows. A ray
// origin near x = 5000 therefore proves that the screen camera cast the ray, and several checks
// below rely on that.
constexpr float kInnerX = 5000.0F;
constexpr float kSurfaceHalfWidth = 200.0F;
// The screen camera's width and height must equal the render texture's size in WriteScene, because
// OnSurface divides by them.
constexpr float kScreenCameraWidth = 1024.0F;
constexpr float kScreenCameraHeight = 512.0F;
constexpr float kSurfaceHalfHeight = 100.0F;
// Where the sprite button stands before the screen camera (its centre).
constexpr float kSpriteX = 300.0F;
// The offsets stay inside the screen camera's half extents of 512 and 256, and clear of the 3D
// button, which reaches only 50 units from the centre. The panel uses the same offsets with both
// signs turned.
constexpr float kSpriteY = 150.0F;

// Each test calls Load first, which fills the pointers below, and then either moves fingers and
// runs frames or hands a record straight to the screen. A finger's ray from the main camera hits
// the quad, the hit's texture coordinate becomes a pixel of the screen camera, and a second ray
// from there finds the control. The main camera shows one world unit per pixel, so a finger 150
// pixels right of the middle lies at x = 150 on the surface.
class VirtualScreenPlayerTest : public MeshSceneHarness
{
protected:
    // The surface: a quad of 400 x 200 world units around the origin, its
    // texture coordinates running 0..1 across it.
    static Mesh& WriteQuad(SceneFileBuilder& scene)
    {
        Mesh& mesh = *SceneFileBuilder::Make<Mesh>();
        mesh.SetName("Surface");
        const Vector3f corners[] = {Vector3f(-kSurfaceHalfWidth, -kSurfaceHalfHeight, 0), Vector3f(kSurfaceHalfWidth, -kSurfaceHalfHeight, 0),
                                    Vector3f(kSurfaceHalfWidth, kSurfaceHalfHeight, 0), Vector3f(-kSurfaceHalfWidth, kSurfaceHalfHeight, 0)};
        const Vector2f uv[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
        // In x and y both triangles run clockwise, so they face the same way, toward the negative
        // z side from which the test rays come.
        const uint32_t triangles[] = {0, 2, 1, 0, 3, 2};
        mesh.SetVertices(corners, 4);
        mesh.SetUv(0, uv, 4);
        // An ASSERT cannot stand here: it returns without a value, and this function has to return
        // the mesh.
        EXPECT_TRUE(mesh.SetTriangles(triangles, 6, 0));
        mesh.SetIsReadable(true);
        scene.Keep(mesh);
        scene.Add(mesh);
        return mesh;
    }

    // The main camera at the origin; the surface with its screen; the
    // screen camera at x = 5000 (one unit per pixel of its texture) and a
    // 3D button of 100 x 100 before it; and, when asked, a second screen
    // that lacks its mesh collider, to the right of the surface.
    void WriteScene(const std::string& fileName, bool sleepWhenIdle, bool withSpriteButton)
    {
        SceneFileBuilder scene;
        std::vector<GameObject*> made;
        // Each object made below is also put into this list, which goes to ActivateAndWrite
        // together with the scene at the end.
        WriteMainCameraAndManager(scene, 0.0F, 0.0F, made);
        OrvelEngine::DurnexBehaviour* target = WriteTarget(scene, made);

        GameObject& eye = scene.MakeGameObject("Screen Camera", Vector3f(kInnerX, 0, -10), false);
        made.push_back(&eye);
        auto& camera = scene.AddComponent<Camera>(eye);
        camera.SetOrthographic(true);
        // The orthographic size is half the view's height: 256 gives 512 units over 512 pixels.
        // The texture is twice as wide as high, so the width is 1024 units over 1024 pixels.
        camera.SetOrthographicSize(256.0F);
        camera.SetNear(0.3F);
        camera.SetFar(1000.0F);
        camera.SetEnabled(true);
        auto& texture = *SceneFileBuilder::Make<RenderTexture>();
        texture.SetName("Screen Texture");
        texture.SetWidth(1024);
        texture.SetHeight(512);
        scene.Keep(texture);
        scene.Add(texture);
        camera.SetTargetTexture(&texture);

        GameObject& inner = scene.MakeGameObject("Inner", Vector3f(kInnerX, 0, 0), false);
        made.push_back(&inner);
        GameObject& behind = scene.MakeGameObject("Behind", Vector3f(kInnerX, 0, 0), false);
        behind.GetTransform()->SetParent(inner.GetTransform());
        behind.GetTransform()->SetLocalScale(Vector3f(100, 100, 1));
        made.push_back(&behind);
        Button3D* button = WriteControl<Button3D>(scene, behind, "Button3D");
        ASSERT_NE(button, nullptr);
        // Every button in the scene calls the same target, so its call count covers them all. A
        // test that expects one call also shows that no other button acted.
        button->invokeTarget = target;
        button->invokeMethod = "OnClicked";
        // The extra controls are optional because the other tests count on the 3D button being the
        // only control below the root.
        if (withSpriteButton)
        {
            // A sprite button of 80 x 40 up and right of the 3D one, at the
            // screen camera's point (812, 406).
            GameObject& holder = scene.MakeGameObject("Sprite", Vector3f(kInnerX + kSpriteX, kSpriteY, 0), false);
            holder.GetTransform()->SetParent(inner.GetTransform());
            made.push_back(&holder);
            Button* sprite = WriteControl<Button>(scene, holder, "Button");
            ASSERT_NE(sprite, nullptr);
            sprite->width = 80.0F;
            sprite->height = 40.0F;
            sprite->anchor = SpriteAnchor::MiddleCenter;
            sprite->invokeTarget = target;
            sprite->invokeMethod = "OnClicked";
            // And an interactive panel with a box of 80 x 40 down and left
            // of it, at the screen camera's point (212, 106).
            GameObject& board = scene.MakeGameObject("Board", Vector3f(kInnerX - kSpriteX, -kSpriteY, 0), false);
            board.GetTransform()->SetParent(inner.GetTransform());
            made.push_back(&board);
            ASSERT_NE(WriteControl<InteractivePanel>(scene, board, "InteractivePanel"), nullptr);
            // The panel's box is added here by hand, and the panel test later compares the
            // record's hit with this collider.
            auto& box = scene.AddComponent<BoxCollider>(board);
            box.SetSize(Vector3f(80, 40, 1));
            box.SetIsTrigger(true);
        }

        GameObject& surface = scene.MakeGameObject("Surface", Vector3f(0, 0, 0), false);
        made.push_back(&surface);
        auto& collider = scene.AddComponent<MeshCollider>(surface);
        // The collider refers to its mesh by instance ID; WriteQuad has already put the mesh into
        // the scene when the ID is taken.
        collider.SetSharedMesh(WriteQuad(scene).GetInstanceID());
        VirtualScreen* screen = WriteControl<VirtualScreen>(scene, surface, "VirtualScreen");
        ASSERT_NE(screen, nullptr);
        // The screen's fields hold script objects, so the native camera and control root are
        // turned into their script counterparts first.
        screen->screenCamera = Durnex::Ref<OrvelEngine::Camera>(static_cast<OrvelEngine::Camera*>(GetOrCreateScriptObject(&camera)));
        screen->controlRoot = Durnex::Ref<OrvelEngine::GameObject>(static_cast<OrvelEngine::GameObject*>(GetOrCreateScriptObject(&inner)));
        screen->sleepWhenIdle = sleepWhenIdle;
        // The waiting times in the sleep test (1.8 and then 0.4 seconds) are chosen around this
        // delay.
        screen->sleepDelay = 2.0F;

        // At x = 300 this object stands beyond the surface's right edge at 200, so a ray through
        // its centre cannot hit the quad instead.
        GameObject& bare = scene.MakeGameObject("Bare Screen", Vector3f(300, 0, 0), false);
        made.push_back(&bare);
        VirtualScreen* lacking = WriteControl<VirtualScreen>(scene, bare, "VirtualScreen");
        ASSERT_NE(lacking, nullptr);
        lacking->screenCamera = screen->screenCamera;
        ActivateAndWrite(scene, made, m_Folder.File(fileName));
    }

    void Load(bool sleepWhenIdle = false, bool withSpriteButton = false)
    {
        // A failed ASSERT leaves only the function it stands in. The wrapper carries such a
        // failure out of WriteScene, so that no half-written scene is loaded; tests wrap Load for
        // the same reason.
        ASSERT_NO_FATAL_FAILURE(WriteScene("screen.scene", sleepWhenIdle, withSpriteButton));
        SceneLoadSupport::LoadScene("screen.scene", "Menu");
        // The two screens are told apart by whether wake-up found a surface collider, not by the
        // order in which they are listed. If both had one, or neither, one of the pointers would
        // stay null and an assertion below would stop the test.
        for (VirtualScreen* candidate : SceneLoadSupport::AllLoaded<VirtualScreen>("VirtualScreen"))
            (candidate->surfaceCollider != nullptr ? m_Screen : m_Bare) = candidate;
        m_Button = SceneLoadSupport::Loaded<Button3D>("Button3D");
        ASSERT_NE(m_Screen, nullptr);
        ASSERT_NE(m_Bare, nullptr);
        ASSERT_NE(m_Button, nullptr);
        // The listener is added after the load, when the screen has already registered with the
        // button. It therefore runs after the screen's callback and hears the rewritten record.
        m_Button->AddInputDelegate(m_Heard.Entry());
    }
    // The surface's hit under a world point, cast along +z.
    static OrvelEngine::RaycastHit SurfaceHit(float x, float y)
    {
        // The ray starts 10 units in front of the surface and its mask of -1 takes in every layer.
        // A hit is expected, so callers may only pass points that lie on the quad.
        OrvelEngine::RaycastHit hit{};
        EXPECT_TRUE(OrvelEngine::Physics::Raycast(OrvelEngine::Vector3{x, y, -10}, OrvelEngine::Vector3{0, 0, 1}, hit, 100.0F, -1));
        return hit;
    }
    // The main camera's screen point that shows the screen camera's point
    // (x, y) away from its centre.
    static OrvelEngine::Vector3 OnSurface(float x, float y)
    {
        // For the panel at (-300, -150), u = 212 / 1024 and v = 106 / 512, both about 0.207. That
        // gives the main screen point (394.8, 325.4).
        const float u = (kScreenCameraWidth / 2 + x) / kScreenCameraWidth;
        const float v = (kScreenCameraHeight / 2 + y) / kScreenCameraHeight;
        return OrvelEngine::Vector3{kScreenWidth / 2 - kSurfaceHalfWidth + 2 * kSurfaceHalfWidth * u,
                                    kScreenHeight / 2 - kSurfaceHalfHeight + 2 * kSurfaceHalfHeight * v, 0.0F};
    }
    // Sleeping switches the game object that carries the camera, so the object's own active flag
    // is what tells.
    bool CameraOn() { return m_Screen->screenCamera->get_ownerGameObject()->get_activeSelf(); }
    void RunFor(double seconds)
    {
        // The loop relies on Frame moving the clock forward. It ends with the first frame at or
        // past the goal, so slightly more than the asked time may pass.
        const double until = Clock().now + seconds;
        while (Clock().now < until)
            Frame();
    }
    // A record the UI manager would hand the button after a hit on the
    // surface at (x, y), the previous ray through (lastX, lastY).
    POINTER_INFO Record(InputEvent kind, float x, float y, float lastX, float lastY)
    {
        POINTER_INFO ptr{};
        ptr.eventKind = kind;
        ptr.pointerType = kPointerTouch;
        ptr.hit = SurfaceHit(x, y);
        ptr.lastRay = OrvelEngine::Ray{OrvelEngine::Vector3{lastX, lastY, -10}, OrvelEngine::Vector3{0, 0, 1}};
        // The length is finite on purpose: the drag test can then see that the screen replaces it
        // with an infinite one.
        ptr.rayLength = 100.0F;
        // The x and y of 7 match no expected movement, so a delta the screen failed to rewrite
        // would show. The z of 3 is the scroll amount, which has to come through unchanged.
        ptr.delta = OrvelEngine::Vector3{7, 7, 3};
        ptr.target = m_Button;
        return ptr;
    }

    VirtualScreen* m_Screen = nullptr;
    VirtualScreen* m_Bare = nullptr;
    Button3D* m_Button = nullptr;
    HeardPointers m_Heard;
};

TEST_F(VirtualScreenPlayerTest, AFingerOnTheSurfaceReachesTheButtonBehindItThroughTheScreenCamera)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    MeshClickTarget* target = SceneLoadSupport::Loaded<MeshClickTarget>(kTargetClass);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(m_Screen->controls.size(), 1U) << "the button below the control root registered";
    EXPECT_EQ(m_Screen->controls[0], static_cast<IUIObject*>(m_Button));
    EXPECT_FLOAT_EQ(m_Screen->screenCamera->get_pixelWidth(), 1024.0F);
    EXPECT_FLOAT_EQ(m_Screen->screenCamera->get_pixelHeight(), 512.0F);
    Frame();
    ASSERT_NE(m_Button->collider, nullptr);

    // The surface's centre: the screen camera's point (512, 256), the button.
    const int finger = m_Touches->Down(kScreenWidth / 2, kScreenHeight / 2);
    Frame();
    EXPECT_EQ(m_Button->shownState, kButtonActive);
    m_Touches->Lift(finger);
    Frame();
    // This has to be an ASSERT, because the next line reads the second record.
    ASSERT_EQ(m_Heard.Kinds(), (std::vector<InputEvent>{InputEvent::Press, InputEvent::Tap}));
    const POINTER_INFO& tap = m_Heard.records[1];
    EXPECT_EQ(tap.camera, m_Screen->screenCamera.Get()) << "the record is in the screen camera's terms";
    EXPECT_NEAR(tap.pointerPos.x, 512.0F, 0.5F);
    EXPECT_NEAR(tap.pointerPos.y, 256.0F, 0.5F);
    EXPECT_NEAR(tap.ray.m_Origin.x, kInnerX, 0.5F);
    EXPECT_EQ(tap.hit.m_Collider.Get(), m_Button->collider) << "its hit is the button's own box";
    EXPECT_EQ(m_Button->shownState, kButtonNormal);
    // The extra frames give a repeated call time to happen before the count is read.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(target->calls, 1) << "the button acted on the tap";

    // Off the button but on the surface: the screen camera sees nothing there.
    const int aside = m_Touches->Down(kScreenWidth / 2 + 150, kScreenHeight / 2 + 80);
    Frame();
    m_Touches->Lift(aside);
    Frame();
    EXPECT_EQ(m_Heard.count, 2);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(VirtualScreenPlayerTest, ASpriteButtonBehindTheSurfaceHandlesTheRecordInTheScreenCamerasTerms)
{
    ASSERT_NO_FATAL_FAILURE(Load(false, true));
    MeshClickTarget* target = SceneLoadSupport::Loaded<MeshClickTarget>(kTargetClass);
    Button* sprite = SceneLoadSupport::Loaded<Button>("Button");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(m_Screen->controls.size(), 3U) << "both buttons and the panel below the control root registered";
    // This second listener hears only the sprite button, while m_Heard stays on the 3D button.
    // Together they show which control got the tap.
    HeardPointers heard;
    sprite->AddInputDelegate(heard.Entry());
    Frame();
    ASSERT_NE(sprite->collider, nullptr);

    // The screen camera's point (812, 406) is (0.793, 0.793) of the surface,
    // which the main camera shows at (629.2, 442.6).
    const OrvelEngine::Vector3 at = OnSurface(kSpriteX, kSpriteY);
    const int finger = m_Touches->Down(at.x, at.y);
    Frame();
    EXPECT_EQ(sprite->shownState, kButtonActive);
    m_Touches->Lift(finger);
    Frame();
    ASSERT_EQ(heard.Kinds(), (std::vector<InputEvent>{InputEvent::Press, InputEvent::Tap}));
    for (int i = 0; i < heard.count; ++i)
    {
        const POINTER_INFO& ptr = heard.records[i];
        EXPECT_EQ(ptr.camera, m_Screen->screenCamera.Get()) << i;
        EXPECT_NEAR(ptr.pointerPos.x, kScreenCameraWidth / 2 + kSpriteX, 0.5F) << i << ": screen-camera pixels";
        EXPECT_NEAR(ptr.pointerPos.y, kScreenCameraHeight / 2 + kSpriteY, 0.5F) << i;
        // The inner camera shows one unit per pixel, so the ray's origin is displaced from x =
        // 5000 by the same 300 as the pointer is from the middle pixel.
        EXPECT_NEAR(ptr.ray.m_Origin.x, kInnerX + kSpriteX, 0.5F) << i;
        EXPECT_EQ(ptr.hit.m_Collider.Get(), sprite->collider) << i << ": the inner ray's hit";
    }
    EXPECT_EQ(m_Heard.count, 0) << "the 3D button heard nothing";
    EXPECT_EQ(sprite->shownState, kButtonNormal);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(target->calls, 1) << "the sprite button acted on the tap";
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(VirtualScreenPlayerTest, APanelBehindTheSurfaceHearsTheRecordInTheScreenCamerasTerms)
{
    ASSERT_NO_FATAL_FAILURE(Load(false, true));
    InteractivePanel* panel = SceneLoadSupport::Loaded<InteractivePanel>("InteractivePanel");
    ASSERT_NE(panel, nullptr);
    HeardPointers heard;
    panel->AddInputDelegate(heard.Entry());
    Frame();
    // The panel lies down and left of the middle, so both signs are turned. A mapping with a
    // flipped axis would miss its box.
    const OrvelEngine::Vector3 at = OnSurface(-kSpriteX, -kSpriteY);
    const int finger = m_Touches->Down(at.x, at.y);
    Frame();
    m_Touches->Lift(finger);
    Frame();
    ASSERT_EQ(heard.Kinds(), (std::vector<InputEvent>{InputEvent::Press, InputEvent::Tap}));
    for (int i = 0; i < heard.count; ++i)
    {
        const POINTER_INFO& ptr = heard.records[i];
        EXPECT_EQ(ptr.camera, m_Screen->screenCamera.Get()) << i;
        EXPECT_NEAR(ptr.pointerPos.x, kScreenCameraWidth / 2 - kSpriteX, 0.5F) << i;
        EXPECT_NEAR(ptr.pointerPos.y, kScreenCameraHeight / 2 - kSpriteY, 0.5F) << i;
        EXPECT_EQ(ptr.hit.m_Collider.Get(), panel->get_gameObject()->GetComponent<OrvelEngine::Collider>().Get()) << i;
    }
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(VirtualScreenPlayerTest, AddingAScreenToAnObjectWithoutAMeshColliderGivesItOne)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    Frame();
    Durnex::Ref<OrvelEngine::GameObject> holder = Durnex::New<OrvelEngine::GameObject>(Durnex::NewString("Added Screen"));
    // The object must start without a mesh collider, otherwise the one found later would not prove
    // that adding the screen brought it.
    ASSERT_EQ(holder->GetComponent<OrvelEngine::MeshCollider>().Get(), nullptr);
    Durnex::Ref<OrvelEngine::Component> added = holder->AddComponent(Durnex::TypeOf<VirtualScreen>());
    auto* screen = dynamic_cast<VirtualScreen*>(added.Get());
    ASSERT_NE(screen, nullptr);
    Durnex::Ref<OrvelEngine::MeshCollider> mesh = holder->GetComponent<OrvelEngine::MeshCollider>();
    ASSERT_NE(mesh.Get(), nullptr) << "the screen brought its mesh collider";
    EXPECT_EQ(screen->surfaceCollider, mesh.Get()) << "its wake-up found the surface";
    EXPECT_TRUE(mesh->get_isTrigger());
    // The warning for a missing collider carries the object's name. Finding no line with this name
    // shows that the collider was already there when the screen woke up.
    for (const TestSupport::PrintedText& line : m_Log->Console())
        EXPECT_EQ(line.text.find("Added Screen"), std::string::npos) << line.text;
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(VirtualScreenPlayerTest, TheHitsTextureCoordinateScalesToTheScreenCamerasPixels)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    Frame();
    // (0.5, 0.25) of the surface lies at (0, -50).
    const OrvelEngine::RaycastHit hit = SurfaceHit(0.0F, -kSurfaceHalfHeight / 2);
    const OrvelEngine::Vector2 uv = hit.get_hitTextureCoord();
    EXPECT_NEAR(uv.x, 0.5F, 1e-3F);
    EXPECT_NEAR(uv.y, 0.25F, 1e-3F);
    const OrvelEngine::Vector3 point = m_Screen->ScreenPointOf(hit);
    EXPECT_NEAR(point.x, 512.0F, 0.5F);
    EXPECT_NEAR(point.y, 128.0F, 0.5F);
}

TEST_F(VirtualScreenPlayerTest, ADragsMovementComesFromThePreviousRaysSurfaceHit)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    Frame();
    struct Case
    {
        const char* what;
        float lastX, lastY;
        float dx, dy;
    };
    // The pointer at (0.5, 0.25) of the surface: (512, 128) on the screen.
    const Case cases[] = {
        {"from (0.25, 0.25)", -kSurfaceHalfWidth / 2, -kSurfaceHalfHeight / 2, 256.0F, 0.0F},
        {"from (0.5, 0.5)", 0.0F, 0.0F, 0.0F, -128.0F},
        {"the previous ray missed", 1000.0F, 0.0F, 0.0F, 0.0F},
    };
    for (const Case& c : cases)
    {
        // OnControlInput changes the record in place, so each case needs a fresh one.
        POINTER_INFO ptr = Record(InputEvent::Drag, 0.0F, -kSurfaceHalfHeight / 2, c.lastX, c.lastY);
        m_Screen->OnControlInput(ptr);
        EXPECT_NEAR(ptr.delta.x, c.dx, 0.5F) << c.what;
        EXPECT_NEAR(ptr.delta.y, c.dy, 0.5F) << c.what;
        EXPECT_FLOAT_EQ(ptr.delta.z, 3.0F) << c.what << ": the scroll amount stays";
        EXPECT_NEAR(ptr.pointerPos.x, 512.0F, 0.5F) << c.what;
        EXPECT_NEAR(ptr.pointerPos.y, 128.0F, 0.5F) << c.what;
        EXPECT_EQ(ptr.camera, m_Screen->screenCamera.Get()) << c.what;
        EXPECT_TRUE(std::isinf(ptr.rayLength)) << c.what;
        // The screen camera's point (512, 128) lies 128 below its centre.
        EXPECT_NEAR(ptr.ray.m_Origin.x, kInnerX, 0.5F) << c.what;
        EXPECT_NEAR(ptr.ray.m_Origin.y, -128.0F, 0.5F) << c.what;
    }
    POINTER_INFO still = Record(InputEvent::Drag, 0.0F, 0.0F, 0.0F, 0.0F);
    // A direction of zero stands for a pointer with no previous ray. Its delta must still change
    // from the filler value of 7 to 0.
    still.lastRay.m_Direction = OrvelEngine::Vector3{0, 0, 0};
    m_Screen->OnControlInput(still);
    EXPECT_FLOAT_EQ(still.delta.x, 0.0F) << "no previous ray";
    EXPECT_EQ(still.hit.m_Collider.Get(), m_Button->collider) << "the new hit is the inner ray's";
}

TEST_F(VirtualScreenPlayerTest, AnIdleScreenSleepsTwoSecondsAfterATapOffItsControlUnlessInputComes)
{
    ASSERT_NO_FATAL_FAILURE(Load(true));
    Frame();
    Frame();
    EXPECT_FALSE(CameraOn()) << "off after the first frame";

    // A finger on the button wakes the camera and keeps it on.
    const int finger = m_Touches->Down(kScreenWidth / 2, kScreenHeight / 2);
    Frame();
    EXPECT_TRUE(CameraOn());
    EXPECT_EQ(m_Button->shownState, kButtonActive);
    m_Touches->Lift(finger);
    Frame();
    EXPECT_EQ(m_Heard.Kinds(), (std::vector<InputEvent>{InputEvent::Press, InputEvent::Tap}));
    // Three seconds is longer than the delay of two, so a switch-off wrongly started by the tap
    // would have happened by now.
    RunFor(3.0);
    EXPECT_TRUE(CameraOn()) << "a tap on the control keeps it on";

    // A tap that ends off the control: off about two seconds later.
    POINTER_INFO off = Record(InputEvent::Tap, kSurfaceHalfWidth * 0.8F, kSurfaceHalfHeight * 0.8F, 0.0F, 0.0F);
    m_Screen->OnControlInput(off);
    EXPECT_TRUE(m_Screen->sleepPending);
    // The two waits add up to 2.2 seconds and so bracket the delay: still on after 1.8 seconds,
    // off after 2.2.
    RunFor(1.8);
    EXPECT_TRUE(CameraOn());
    RunFor(0.4);
    EXPECT_FALSE(CameraOn());

    // Input within the delay cancels the switch-off.
    m_Screen->DisableSleep();
    // The flag is set again by hand after DisableSleep, so that the next record can start a new
    // delay.
    m_Screen->sleepWhenIdle = true;
    POINTER_INFO left = Record(InputEvent::LeftTarget, 0.0F, 0.0F, 0.0F, 0.0F);
    m_Screen->OnControlInput(left);
    // The press comes one second into the delay. The two seconds after it run past the moment when
    // the first delay would have ended.
    RunFor(1.0);
    POINTER_INFO again = Record(InputEvent::Press, 0.0F, 0.0F, 0.0F, 0.0F);
    m_Screen->OnControlInput(again);
    EXPECT_FALSE(m_Screen->sleepPending);
    RunFor(2.0);
    EXPECT_TRUE(CameraOn());
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(VirtualScreenPlayerTest, AScreenWithoutItsMeshColliderLogsAndIsNeverHit)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    // The expected message has the object's name between two fixed parts, so a message about the
    // other screen would not be counted.
    const std::string expected =
        std::string(KitLiterals::kVirtualScreenNoColliderBefore) + "Bare Screen" + KitLiterals::kVirtualScreenNoColliderAfter;
    // The script log's entries reach the engine's console.
    int printed = 0;
    for (const TestSupport::PrintedText& line : m_Log->Console())
        printed += line.text.find(expected) != std::string::npos ? 1 : 0;
    EXPECT_EQ(printed, 1) << "once, at wake-up";
    EXPECT_EQ(m_Bare->surfaceCollider, nullptr);
    Frame();
    // Where the bare screen stands, nothing reaches the button.
    OrvelEngine::RaycastHit hit{};
    EXPECT_FALSE(OrvelEngine::Physics::Raycast(OrvelEngine::Vector3{300, 0, -10}, OrvelEngine::Vector3{0, 0, 1}, hit, 100.0F, -1));
    // One pixel is one unit here, so this finger points at x = 300, where the screen without a
    // collider stands.
    const int finger = m_Touches->Down(kScreenWidth / 2 + 300, kScreenHeight / 2);
    Frame();
    m_Touches->Lift(finger);
    Frame();
    EXPECT_EQ(m_Heard.count, 0);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace mesh_scene
namespace mesh_scene
{
namespace
{
TEST_F(VirtualScreenPlayerTest, ANewControlRootRegistersAgainOnlyWithAutoRegister)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    // The button's callbacks tell whether the screen still rewrites its
    // records: the screen's own callback runs before the test's.
    auto rewritten = [this] {
        // The record is built without a camera, so the screen camera can only be in the last heard
        // record if the screen has rewritten it. The button is called directly and no frame is
        // needed.
        m_Button->OnInput(Record(InputEvent::Move, 0.0F, 0.0F, 0.0F, 0.0F));
        return m_Heard.count > 0 && m_Heard.records[m_Heard.count - 1].camera == m_Screen->screenCamera.Get();
    };
    ASSERT_FALSE(m_Button->GetPointerRelay().IsEmpty()) << "the screen is the button's pointer relay";
    EXPECT_TRUE(rewritten()) << "the screen rewrites the button's records";
    // The screen's own object serves as the new root, because no control other than the screen
    // itself belongs to it.
    OrvelEngine::GameObject* elsewhere = m_Screen->get_gameObject();
    m_Screen->autoRegister = false;
    m_Screen->set_controlRoot(elsewhere);
    EXPECT_EQ(m_Screen->controls, std::vector<IUIObject*>{m_Button}) << "the old registrations stay";
    EXPECT_FALSE(m_Button->GetPointerRelay().IsEmpty());
    EXPECT_TRUE(rewritten());
    m_Screen->autoRegister = true;
    // The root is the same as in the call before, yet assigning it has to register again. The
    // setter must therefore not skip an unchanged root.
    m_Screen->set_controlRoot(elsewhere);
    EXPECT_TRUE(m_Screen->controls.empty()) << "the surface itself is no control of its own";
    EXPECT_TRUE(m_Button->GetPointerRelay().IsEmpty()) << "the button was let go";
    EXPECT_FALSE(rewritten()) << "its records stay the manager's";
}
} // namespace
} // namespace mesh_scene
