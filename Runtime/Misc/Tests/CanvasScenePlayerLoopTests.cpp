// A scene written by our scene writer and loaded through the persistent
// manager: an overlay canvas holding a nested canvas, a mask with a child and
// a canvas group, and a world canvas before a camera. The loaded renderers
// are given quads and materials as the script side gives them, and frames of
// the real player loop draw them on the OpenGL ES 2.0 and 3.0 devices: a quad
// of another material lies on top of the earlier one it overlaps, the mask
// clips its child, the group halves its element, the world canvas shows
// through the camera, and both devices give the same bytes.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/PixelProbes.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerRenderEnvironment.h"
#include "Runtime/Misc/Tests/PlayerManagerTestSupport.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasShaders.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
constexpr int kCanvasSceneSize = 64;

class CanvasScenePlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        player_test::StartPlayerClasses();
        CallAllClassPostInits();
        BuildMessageHandlerTables();
        ASSERT_NE(GetCanvasManagerPtr(), nullptr) << "the canvas classes made their manager";
        // As the player's start-up: cameras draw through the render loop.
        InstallPlayerRenderEnvironment();
        SetBaseDirectory(m_Folder.Path());
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kCanvasSceneSize, kCanvasSceneSize));
    }
    void TearDown() override
    {
        DeleteLoaded();
        DestroyPersistentManager();
        SetProgramBinaryCacheBaseFolder("");
        ClearBaseDirectory();
        SetCameraRenderLoop(nullptr);
        SetRenderEnvironment(RenderEnvironment());
        ShutdownEngine();
    }

    // Pixel = canvas position + 32 for the overlay canvas; the camera sees
    // world x and y from -32 to 32 the same way.
    void WriteScene()
    {
        SceneFileBuilder scene;
        auto rectObject = [&scene](const char* name, GameObject* parent) -> GameObject& {
            GameObject& made = scene.MakeGameObject(name, Vector3f(0, 0, 0), true, RectTransform::kClassID);
            if (parent != nullptr)
                SceneFileBuilder::SetParent(made, *parent);
            return made;
        };
        auto renderer = [&](const char* name, GameObject& parent) -> GameObject& {
            GameObject& made = rectObject(name, &parent);
            scene.AddComponent<CanvasRenderer>(made);
            return made;
        };

        GameObject& overlay = rectObject("Overlay", nullptr);
        scene.AddComponent<Canvas>(overlay).SetRenderMode(Canvas::kRenderModeScreenSpaceOverlay);
        renderer("Red", overlay);
        renderer("Blue", overlay);
        GameObject& mask = renderer("Mask", overlay);
        renderer("Child", mask);
        GameObject& faded = rectObject("Faded", &overlay);
        scene.AddComponent<CanvasGroup>(faded).SetAlpha(0.5F);
        renderer("Grey", faded);
        GameObject& nested = rectObject("Nested", &overlay);
        // Its own mode is never used: a nested canvas draws as its root does.
        scene.AddComponent<Canvas>(nested).SetRenderMode(Canvas::kRenderModeWorldSpace);
        renderer("Magenta", nested);

        GameObject& world = rectObject("World", nullptr);
        scene.AddComponent<Canvas>(world).SetRenderMode(Canvas::kRenderModeWorldSpace);
        // A root rect transform stands at its anchored position.
        static_cast<RectTransform*>(world.GetTransform())->SetAnchoredPosition(Vector2f(8, -18));
        renderer("Yellow", world);

        GameObject& cameraObject = scene.MakeGameObject("Camera", Vector3f(0, 0, -10));
        Camera& camera = scene.AddComponent<Camera>(cameraObject);
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(kCanvasSceneSize / 2);
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0.2F, 0.2F, 0.2F, 1));
        ASSERT_TRUE(scene.Write(m_Folder.File("canvas.scene")));
    }

    void LoadScene()
    {
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        ASSERT_FALSE(m_Files->LoadFileOnLoadingThread("canvas.scene", pathIds, ids, -1, true, nullptr));
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        m_Files->ExtractIntegrationQueue(queue);
        m_Files->AwakeIntegrationQueue(queue);
        m_Files->UnloadFile("canvas.scene");
        for (InstanceID id : ids)
        {
            if (auto* gameObject = dynamic_cast<GameObject*>(ObjectFromInstanceId(id)))
                m_Loaded.push_back(gameObject);
        }
    }
    void DeleteLoaded()
    {
        for (auto it = m_Loaded.rbegin(); it != m_Loaded.rend(); ++it)
            DeleteGameObjectWithComponents(**it);
        m_Loaded.clear();
        for (Object* object : m_Assets)
            DestroyObjectImmediate(object);
        m_Assets.clear();
    }

    GameObject& Loaded(const char* name)
    {
        for (GameObject* gameObject : m_Loaded)
        {
            if (std::string(gameObject->GetName()) == name)
                return *gameObject;
        }
        ADD_FAILURE() << name << " was not loaded";
        return *m_Loaded.front();
    }
    template<class T>
    T& LoadedComponent(const char* name)
    {
        Component* component = Loaded(name).FindComponent(T::kClassID);
        EXPECT_NE(component, nullptr) << name;
        return *static_cast<T*>(component);
    }

    template<class T>
    T& MakeAsset()
    {
        auto* object = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        object->ResetToDefaults();
        m_Assets.push_back(object);
        return *object;
    }
    Material& MakeMaterial(Shader& shader, const char* name)
    {
        Material* material = Material::CreateWithShader(&shader, 0);
        EXPECT_NE(material, nullptr);
        material->SetName(name);
        m_Assets.push_back(material);
        return *material;
    }

    // One quad in the renderer's space, corners in the canvas's quad order,
    // as the script side hands it over; then the material and texture.
    static void GiveQuad(CanvasRenderer& renderer, float x, float y, float size, PackedColorRGBA color,
                         Material& material, Texture2D& texture)
    {
        const Vector2f corners[4] = {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}};
        const Vector2f uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        UIVertex quad[4];
        for (int i = 0; i < 4; ++i)
        {
            quad[i].position = Vector3f(corners[i].x, corners[i].y, 0.0F);
            quad[i].color = color;
            quad[i].uv0 = uvs[i];
        }
        renderer.SetVertices(quad, 4);
        renderer.SetMaterial(&material, &texture);
    }

    // The scene loaded on a device of the level and run for two frames of
    // the player loop; the window's pixels, row 0 at the bottom.
    std::vector<uint8_t> RenderLoadedScene(int level)
    {
        std::vector<uint8_t> pixels(kCanvasSceneSize * kCanvasSceneSize * 4, 0);
        GfxDevice* previous = GetActiveGfxDevice();
        GLESDeviceScope scope;
        scope.Start(kCanvasSceneSize, level);
        if (HasFatalFailure())
            return pixels;
        LoadScene();
        if (HasFatalFailure())
            return pixels;

        // What the loaded tree is before anything draws.
        Canvas& overlay = LoadedComponent<Canvas>("Overlay");
        Canvas& nested = LoadedComponent<Canvas>("Nested");
        Canvas& world = LoadedComponent<Canvas>("World");
        EXPECT_EQ(nested.GetParentCanvas(), &overlay);
        EXPECT_EQ(nested.GetRenderMode(), Canvas::kRenderModeScreenSpaceOverlay) << "its root's mode";
        const std::vector<Canvas*>& roots = GetCanvasManagerPtr()->GetRootCanvases();
        EXPECT_EQ(std::count(roots.begin(), roots.end(), &overlay), 1);
        EXPECT_EQ(std::count(roots.begin(), roots.end(), &world), 1);
        EXPECT_EQ(std::count(roots.begin(), roots.end(), &nested), 0);
        EXPECT_FLOAT_EQ(LoadedComponent<CanvasGroup>("Faded").GetAlpha(), 0.5F);

        // Shaders build their passes for the device they first meet: the
        // assets are made anew on each one.
        Shader& shader = MakeAsset<Shader>();
        EXPECT_TRUE(shader.SetScriptText(kCanvasDefaultShaderText));
        Texture2D& white = MakeAsset<Texture2D>();
        EXPECT_TRUE(white.InitTexture(4, 4, RGBA32, 0, 1));
        std::memset(white.GetRawImageData(), 255, 4 * 4 * 4);
        white.UpdateImageData();
        Material& opaque = MakeMaterial(shader, "Opaque");
        Material& over = MakeMaterial(shader, "Over");
        Material& clipped = MakeMaterial(shader, "Clipped");
        // What a mask's children draw with: where the stencil equals the
        // mask's reference.
        clipped.SetFloat(FastPropertyName("_Stencil"), 1.0F);
        clipped.SetFloat(FastPropertyName("_StencilComp"), 3.0F);
        clipped.SetFloat(FastPropertyName("_StencilReadMask"), 1.0F);

        GiveQuad(LoadedComponent<CanvasRenderer>("Red"), -28, -28, 24, PackedColorRGBA(255, 0, 0, 255), opaque, white);
        GiveQuad(LoadedComponent<CanvasRenderer>("Blue"), -12, -12, 16, PackedColorRGBA(0, 0, 255, 255), over, white);
        CanvasRenderer& mask = LoadedComponent<CanvasRenderer>("Mask");
        GiveQuad(mask, -28, 12, 16, PackedColorRGBA(255, 255, 255, 255), opaque, white);
        mask.SetIsMask(true);
        GiveQuad(LoadedComponent<CanvasRenderer>("Child"), -32, 8, 24, PackedColorRGBA(0, 255, 0, 255), clipped, white);
        GiveQuad(LoadedComponent<CanvasRenderer>("Grey"), 12, 12, 16, PackedColorRGBA(255, 255, 255, 255), opaque, white);
        GiveQuad(LoadedComponent<CanvasRenderer>("Magenta"), 20, -30, 8, PackedColorRGBA(255, 0, 255, 255), opaque, white);
        GiveQuad(LoadedComponent<CanvasRenderer>("Yellow"), 0, 0, 10, PackedColorRGBA(255, 255, 0, 255), opaque, white);

        EXPECT_TRUE(PlayerLoop());
        EXPECT_TRUE(PlayerLoop()) << "a frame with nothing changed draws the same";
        EXPECT_TRUE(scope.Device()->CaptureScreenshot(0, 0, kCanvasSceneSize, kCanvasSceneSize, pixels.data()));
        EXPECT_EQ(LoadedComponent<CanvasRenderer>("Red").GetAbsoluteDepth(), 0);

        DeleteLoaded();
        scope.Stop(previous);
        return pixels;
    }

    TestSupport::TempDirectory m_Folder{"canvas-scene"};
    TestSupport::TempDirectory m_CacheFolder{"canvas-scene-programs"};
    PersistentManager* m_Files = nullptr;
    std::vector<GameObject*> m_Loaded;
    std::vector<Object*> m_Assets;
};

TEST_F(CanvasScenePlayerLoopTest, ALoadedSceneOfCanvasesDrawsTheSameOnBothDevicesThroughThePlayerLoop)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene());
    std::vector<uint8_t> byLevel[2];
    for (int level : {2, 3})
    {
        SCOPED_TRACE("graphics level " + std::to_string(level));
        const std::vector<uint8_t> pixels = RenderLoadedScene(level);
        ASSERT_FALSE(HasFatalFailure());
        ExpectPixelProbes(pixels, kCanvasSceneSize,
                          {
                              {10, 10, 255, 0, 0, "the first red quad"},
                              {24, 24, 0, 0, 255, "the blue quad over the red one"},
                              {34, 34, 0, 0, 255, "the blue quad alone"},
                              {10, 52, 0, 255, 0, "the child inside its mask"},
                              {26, 52, 51, 51, 51, "the child beyond its mask"},
                              {2, 42, 51, 51, 51, "the child below and left of its mask"},
                              {52, 52, 153, 153, 153, "the white quad of the group at half alpha over the background"},
                              {56, 6, 255, 0, 255, "the nested canvas's quad"},
                              {45, 19, 255, 255, 0, "the world canvas's quad through the camera"},
                              {60, 60, 51, 51, 51, "the camera's background"},
                          });
        byLevel[level - 2] = pixels;
    }
    EXPECT_TRUE(byLevel[0] == byLevel[1]) << "the two devices drew different bytes";
}
} // namespace
