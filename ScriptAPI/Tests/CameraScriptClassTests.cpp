// The camera script class on the player's start-up: script code makes
// cameras, reads their settings, converts points through them and lists
// them, each call reaching the engine camera and the camera registry.
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace CameraScriptClassTests
{
using namespace SceneTest;

namespace
{
// Full names of the camera's internal calls. The first test looks each one up in the manifest and
// resolves its entry, so a name missing from either place is reported by name. The script methods
// are then called in the tests below, which shows that the entry reaches the right engine
// function.
const char* const kCameraCalls[] = {
    "OrvelEngine.Camera::get_nearClipPlane",
    "OrvelEngine.Camera::get_farClipPlane",
    "OrvelEngine.Camera::get_orthographicSize",
    "OrvelEngine.Camera::set_orthographicSize",
    "OrvelEngine.Camera::get_depth",
    "OrvelEngine.Camera::get_aspect",
    "OrvelEngine.Camera::get_cullingMask",
    "OrvelEngine.Camera::get_eventMask",
    "OrvelEngine.Camera::get_clearFlags",
    "OrvelEngine.Camera::INTERNAL_get_pixelRect",
    "OrvelEngine.Camera::get_pixelWidth",
    "OrvelEngine.Camera::get_pixelHeight",
    "OrvelEngine.Camera::get_targetTexture",
    "OrvelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint",
    "OrvelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint",
    "OrvelEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint",
    "OrvelEngine.Camera::INTERNAL_CALL_ScreenPointToRay",
    "OrvelEngine.Camera::get_main",
    "OrvelEngine.Camera::get_allCamerasCount",
    "OrvelEngine.Camera::GetAllCameras",
};

// Compared whole with the raised message, so the spelling, "to small" included, has to match the
// engine's text letter for letter.
constexpr const char* kTooSmall =
    "Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the "
    "needed size.";

using CameraArray = Durnex::Array<Ref<E::Camera>>;

// Compares a script vector with an engine vector one component at a time. The tolerance is
// absolute, and a miss doesn't stop the test, so all three components are reported.
void ExpectNear(const E::Vector3& actual, const Vector3f& expected, float tolerance = 1e-3F)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraScriptClass : public Fixture
{
protected:
    // The base set-up runs first because the registry must exist before its window is sized. The
    // 640 x 480 window is the base of the pixel numbers in the tests: a camera without a target
    // covers all of it unless its viewport rectangle is narrowed.
    void SetUp() override
    {
        Fixture::SetUp();
        ASSERT_NE(GetCameraRegistryPtr(), nullptr);
        GetCameraRegistry().SetWindowRect(0.0F, 0.0F, 640.0F, 480.0F);
    }
    // The scene goes before the textures, since its cameras may still have one as their target,
    // and the base tear-down comes last because destroying objects needs the engine running.
    void TearDown() override
    {
        DestroyScene();
        for (::Object* texture : m_Textures)
            DestroyObjectImmediate(texture);
        // Memory of the engine's allocators goes back before they do.
        std::vector<::Object*>().swap(m_Textures);
        Fixture::TearDown();
    }

    // A camera made by script code on a new object at `position`.
    Ref<E::Camera> AddCamera(const char* name, E::Vector3 position = {0, 0, -10}, float depth = 0.0F)
    {
        Ref<E::Camera> camera;
        // The reference is captured from outside, so it stays empty if the script code raises. The
        // check below then reports the camera's name, and the depth step is skipped instead of
        // going through a null camera.
        Script([&] {
            Ref<E::GameObject> gameObject = Durnex::New<E::GameObject>(S(name));
            gameObject->get_transform()->set_position(position);
            camera = gameObject->AddComponent<E::Camera>();
        });
        EXPECT_TRUE(static_cast<bool>(camera)) << name;
        // Depth is set on the engine camera, as the call list has get_depth but no setter for it.
        if (camera)
            NativeCamera(camera).SetDepth(depth);
        return camera;
    }
    // Dereferences without a check, so the script object must still have its live engine camera.
    static ::Camera& NativeCamera(const Ref<E::Camera>& camera) { return *Native<::Camera>(camera); }

    // Makes the camera draw into a new render texture (it becomes an off-screen camera).
    RenderTexture& TargetTexture(const Ref<E::Camera>& camera)
    {
        auto* texture = static_cast<RenderTexture*>(CreateObjectOfClass(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->SetWidth(128);
        texture->SetHeight(64);
        // Recorded here so that TearDown destroys it; the camera only refers to the texture.
        m_Textures.push_back(texture);
        NativeCamera(camera).SetTargetTexture(texture);
        return *texture;
    }

    // The render textures made by TargetTexture, destroyed in TearDown after the scene.
    std::vector<::Object*> m_Textures;
};

TEST_F(CameraScriptClass, EveryCameraCallIsBoundAndReachesTheEngineCamera)
{
    for (const char* name : kCameraCalls)
    {
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
    Ref<E::Camera> camera = AddCamera("Eye", {1, 2, -10}, 3.0F);
    ::Camera& native = NativeCamera(camera);
    // The settings differ from each other, so a script getter bound to a neighbouring setting
    // returns a visibly wrong number.
    native.SetNear(0.5F);
    native.SetFar(250.0F);
    native.SetCullingMask(0x0000FF0Fu);
    native.SetEventMask(0x00000003u);
    native.SetClearFlags(::Camera::kClearSolidColor);
    native.SetNormalizedViewportRect(Rectf(0.5F, 0.0F, 0.5F, 1.0F));
    // Set apart from the viewport's own shape: 320 x 480 pixels would give about 0.67, so reading
    // 2 shows that the explicit value is returned.
    native.SetAspect(2.0F);
    native.SetOrthographic(true);
    Script([&] {
        EXPECT_EQ(camera->get_nearClipPlane(), 0.5F);
        EXPECT_EQ(camera->get_farClipPlane(), 250.0F);
        EXPECT_EQ(camera->get_depth(), 3.0F);
        EXPECT_EQ(camera->get_aspect(), 2.0F);
        EXPECT_EQ(camera->get_cullingMask(), 0x0000FF0F);
        EXPECT_EQ(camera->get_eventMask(), 3);
        // Scripts see the clear flags as a plain number, and kClearSolidColor has to arrive as 2.
        EXPECT_EQ(camera->get_clearFlags(), 2);

        camera->set_orthographicSize(7.5F);
        // Read on the engine side first, so a setter and getter that agreed only with each other
        // would not pass.
        EXPECT_EQ(native.GetOrthographicSize(), 7.5F);
        EXPECT_EQ(camera->get_orthographicSize(), 7.5F);

        // The right half of the 640 x 480 window.
        const E::Rect rect = camera->get_pixelRect();
        EXPECT_EQ(rect.x, 320.0F);
        EXPECT_EQ(rect.y, 0.0F);
        EXPECT_EQ(rect.width, 320.0F);
        EXPECT_EQ(rect.height, 480.0F);
        EXPECT_EQ(camera->get_pixelWidth(), 320.0F);
        EXPECT_EQ(camera->get_pixelHeight(), 480.0F);

        EXPECT_EQ(camera->get_targetTexture().Get(), nullptr);

        const Vector3f world(3.0F, -1.0F, 4.0F);
        const E::Vector3 screen = camera->WorldToScreenPoint(E::Vector3{world.x, world.y, world.z});
        ExpectNear(screen, native.WorldToScreenPoint(world));
        // The camera stands at z -10 and looks along +z, so the point at z 4 is 4 - (-10) = 14 in
        // front of it. The next line needs this depth to get back to the same world point.
        EXPECT_NEAR(screen.z, 14.0F, 1e-3F) << "z is the distance in front of the camera";
        ExpectNear(camera->ScreenToWorldPoint(screen), world);
        // Measured inside the camera's own rectangle, not the window: x is (480 - 320) / 320 =
        // 0.5, y is 120 / 480 = 0.25, and z passes through unchanged.
        ExpectNear(camera->ScreenToViewportPoint(E::Vector3{480.0F, 120.0F, 9.0F}), Vector3f(0.5F, 0.25F, 9.0F));
    });
    RenderTexture& texture = TargetTexture(camera);
    Script([&] {
        EXPECT_EQ(Native(camera->get_targetTexture()), &texture);
        // The viewport rectangle now applies to the 128 pixel wide texture instead of the window:
        // 0.5 * 128 = 64.
        EXPECT_EQ(camera->get_pixelWidth(), 64.0F) << "half the target texture's width";
    });
}

TEST_F(CameraScriptClass, ADestroyedCameraRaisesTheNullReferenceException)
{
    Ref<E::Camera> camera = AddCamera("Gone");
    // Only the engine camera goes; the script reference stays non-null, so the exceptions below
    // come from the missing engine object. Both a plain getter and a call that passes a vector are
    // tried.
    DestroyObjectImmediate(&NativeCamera(camera));
    System::Exception* raised = RaisedBy([&] { camera->get_depth(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    raised = RaisedBy([&] { camera->WorldToScreenPoint(E::Vector3{0, 0, 0}); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
}

TEST_F(CameraScriptClass, GetAllCamerasListsOnScreenCamerasFirstAndNullsTheRest)
{
    // Made first and given the lowest depth, so neither creation order nor depth alone would put
    // this camera last.
    Ref<E::Camera> offScreen = AddCamera("OffScreen", {0, 0, -10}, -1.0F);
    TargetTexture(offScreen);
    Ref<E::Camera> front = AddCamera("Front", {0, 0, -10}, 1.0F);
    Ref<E::Camera> back = AddCamera("Back", {0, 0, -10}, 0.0F);
    Script([&] {
        ASSERT_EQ(E::Camera::get_allCamerasCount(), 3);
        // Two slots more than there are cameras, filled beforehand, so the nulls expected in slots
        // 3 and 4 must have been written by the call.
        Ref<CameraArray> cameras = CameraArray::New(5);
        (*cameras)[3] = front;
        (*cameras)[4] = front;
        EXPECT_EQ(E::Camera::GetAllCameras(cameras), 3);
        EXPECT_EQ((*cameras)[0].Get(), back.Get()) << "on-screen, depth 0";
        EXPECT_EQ((*cameras)[1].Get(), front.Get()) << "on-screen, depth 1, before the off-screen camera of depth -1";
        EXPECT_EQ((*cameras)[2].Get(), offScreen.Get());
        EXPECT_EQ((*cameras)[3].Get(), nullptr);
        EXPECT_EQ((*cameras)[4].Get(), nullptr);
    });
}

TEST_F(CameraScriptClass, GetAllCamerasRefusesAShortOrMissingArrayBeforeWritingAnything)
{
    AddCamera("First");
    // Depth 2 sorts this camera after "First" at depth 0. A call that wrote before checking the
    // length would put "First" into slot 0, and the comparison below would show it.
    Ref<E::Camera> second = AddCamera("Second", {0, 0, -10}, 2.0F);
    Ref<CameraArray> cameras;
    Script([&] {
        cameras = CameraArray::New(1);
        (*cameras)[0] = second;
    });
    System::Exception* raised = RaisedBy([&] { E::Camera::GetAllCameras(cameras); });
    EXPECT_EQ(ClassNameOf(raised), "System.ArgumentException");
    EXPECT_EQ(MessageOf(raised), kTooSmall);
    EXPECT_EQ((*cameras)[0].Get(), second.Get()) << "the array stays as it was";

    raised = RaisedBy([&] { E::Camera::GetAllCameras(nullptr); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    EXPECT_EQ(MessageOf(raised), "(null)");
}

TEST_F(CameraScriptClass, MainIsTheFirstEnabledCameraTaggedMainCamera)
{
    AddCamera("Untagged");
    Ref<E::Camera> tagged = AddCamera("Tagged");
    NativeCamera(tagged).GetGameObject().SetTag(kMainCameraTag);
    NativeCamera(tagged).SetEnabled(false);
    Script([&] { EXPECT_EQ(E::Camera::get_main().Get(), nullptr) << "the enabled untagged camera does not count"; });

    NativeCamera(tagged).SetEnabled(true);
    Script([&] { EXPECT_EQ(E::Camera::get_main().Get(), tagged.Get()); });

    Ref<E::Camera> later = AddCamera("Later");
    NativeCamera(later).GetGameObject().SetTag(kMainCameraTag);
    // The first tagged object is still there but its camera is disabled, so the search must go on
    // past it rather than stop at the first tag.
    NativeCamera(tagged).SetEnabled(false);
    Script([&] { EXPECT_EQ(E::Camera::get_main().Get(), later.Get()) << "a later tagged object with an enabled camera"; });
}

// A damaged scene file whose camera names a plain texture as its target: the
// target is a render texture reference, so scripts get none, as the camera
// itself renders to the screen.
TEST_F(CameraScriptClass, ATargetReferenceNamingAnotherClassGivesScriptsNoTargetTexture)
{
    TestSupport::TempDirectory folder{"camera-target"};
    SetBaseDirectory(folder.Path());
    PersistentManager* files = CreatePathNamePersistentManager();
    ASSERT_NE(files, nullptr);
    {
        SceneFileBuilder scene;
        GameObject& eye = scene.MakeGameObject("Eye", Vector3f(0, 0, -10));
        ::Camera& camera = scene.AddComponent<::Camera>(eye);
        auto& plain = static_cast<Texture2D&>(scene.Keep(*SceneFileBuilder::Make<Texture2D>()));
        auto& target = static_cast<RenderTexture&>(scene.Keep(*SceneFileBuilder::Make<RenderTexture>()));
        target.SetWidth(32);
        target.SetHeight(32);
        const int32_t plainPathId = scene.Add(plain);
        const int32_t targetPathId = scene.Add(target);
        // A valid target is set first so that the written body holds a real reference, which can
        // be found and redirected.
        camera.SetTargetTexture(&target);
        // The reference is (file id 0, path id of the render texture) in the camera's body.
        PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
        // While the body is written, the scene turns object references into file and path ids. The
        // mapper is shared state, so the previous one is put back straight after.
        SetPersistentReferenceMapper(&scene);
        const std::vector<uint8_t> body = WriteObjectBody(camera);
        SetPersistentReferenceMapper(previous);
        // Two little-endian 32-bit numbers: a path id of 3 gives 0 0 0 0 3 0 0 0. Only the low
        // byte is filled in, so the path id must stay below 256.
        const uint8_t reference[8] = {0, 0, 0, 0, static_cast<uint8_t>(targetPathId), 0, 0, 0};
        const auto found = std::search(body.begin(), body.end(), reference, reference + 8);
        ASSERT_NE(found, body.end());
        scene.RedirectReference(camera, static_cast<size_t>(found - body.begin()), plainPathId);
        ASSERT_TRUE(scene.Write(folder.File("eye.scene")));
    }
    std::vector<GameObject*> loaded;
    std::vector<InstanceID> others;
    SceneLoadSupport::LoadSceneFileAtOnce(*files, "eye.scene", loaded, &others);
    ASSERT_EQ(loaded.size(), 1u);
    auto* camera = static_cast<::Camera*>(loaded[0]->FindComponent(::Camera::kClassID));
    ASSERT_NE(camera, nullptr);
    // A non-zero id shows that the reference survived loading, so the null target below comes from
    // the texture's class and not from an empty reference.
    ASSERT_NE(camera->GetTargetTextureInstanceID(), 0);
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    Ref<E::Camera> script(static_cast<E::Camera*>(GetOrCreateScriptObject(camera)));
    Script([&] {
        EXPECT_EQ(script->get_targetTexture().Get(), nullptr);
        EXPECT_EQ(script->get_pixelWidth(), 640.0F) << "the camera draws to the window";
    });
    DeleteGameObjectWithComponents(*loaded[0]);
    // The ids may include objects already deleted along with the game object, so each is looked up
    // again before it is deleted.
    for (InstanceID id : others)
        if (::Object* live = FindLiveObject(id))
            DeleteObject(live);
    DestroyPersistentManager();
    ClearBaseDirectory();
}

TEST_F(CameraScriptClass, ScreenPointToRayIgnoresTheDepthOfThePoint)
{
    Ref<E::Camera> camera = AddCamera("Eye", {2, 1, -10});
    NativeCamera(camera).SetFov(60.0F);
    Script([&] {
        const E::Ray near = camera->ScreenPointToRay(E::Vector3{10, 20, 0});
        const E::Ray far = camera->ScreenPointToRay(E::Vector3{10, 20, 500});
        // Compared exactly, without a tolerance: z values of 0 and 500 must give the very same
        // ray.
        EXPECT_EQ(near.m_Origin.x, far.m_Origin.x);
        EXPECT_EQ(near.m_Origin.y, far.m_Origin.y);
        EXPECT_EQ(near.m_Origin.z, far.m_Origin.z);
        EXPECT_EQ(near.m_Direction.x, far.m_Direction.x);
        EXPECT_EQ(near.m_Direction.y, far.m_Direction.y);
        EXPECT_EQ(near.m_Direction.z, far.m_Direction.z);
        const Ray expected = NativeCamera(camera).ScreenPointToRay(10.0F, 20.0F);
        ExpectNear(near.m_Origin, expected.m_Origin, 1e-5F);
        ExpectNear(near.m_Direction, expected.m_Direction, 1e-5F);
        // Through the lower-left part of the screen: down and to the left.
        EXPECT_LT(near.m_Direction.x, 0.0F);
        // Pixel (10, 20) lies left of and below the window's centre (320, 240), with y counted
        // upwards, so both components are negative.
        EXPECT_LT(near.m_Direction.y, 0.0F);
    });
}
} // namespace
} // namespace CameraScriptClassTests
