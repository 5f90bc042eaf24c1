// A canvas filled by script code in the real player loop: a scene written by
// our scene writer and loaded through the persistent manager holds an
// overlay canvas, a camera and a canvas renderer with a script component.
// The script subscribes to the canvas's will-render event and, each time the
// engine raises it, hands the renderer a quad, a material and a colour; a
// frame of the player loop (whose render step draws the overlay) shows the
// quad in that colour on the OpenGL ES 2.0 and 3.0 devices, and a script
// Clear empties it in the next frame. Loading the rect transforms reaches
// the reapply event.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/PixelProbes.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerRenderEnvironment.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasShaders.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace CanvasScriptFrameTests
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr const char* kFrameImage = "CanvasFrameScripts.dll";
// One size serves the device, the window, the screenshot and, halved, the camera's orthographic
// size, so the pixel positions in the probes depend on it.
constexpr int kFrameSize = 64;

// Paints its canvas renderer whenever the canvases are about to draw.
class QuadPainter : public E::DurnexBehaviour
{
public:
    Ref<E::Material> material;
    Ref<E::Texture> texture;
    // Kept so that OnDestroy can take off the same handler that Awake added.
    Ref<E::WillRenderCanvasesHandler> handler;
    bool clearRequested;
    int32_t paints;

    // The scene load creates the script, so the test holds no pointer to it; Awake leaves one
    // here, and it is null again once that painter is destroyed.
    static QuadPainter*& Current()
    {
        static QuadPainter* s_Current = nullptr;
        return s_Current;
    }

    void Awake()
    {
        Current() = this;
        handler = E::WillRenderCanvasesHandler::Create<&QuadPainter::Paint>(Ref<QuadPainter>(this));
        E::Canvas::add_willRenderCanvases(handler);
    }
    void OnDestroy()
    {
        E::Canvas::remove_willRenderCanvases(handler);
        // Clears the pointer only if it still means this instance, so a painter that woke later is
        // not forgotten.
        if (Current() == this)
            Current() = nullptr;
    }

    // A 16 x 16 quad around the rect's pivot.
    void Paint()
    {
        ++paints;
        Ref<E::CanvasRenderer> renderer = get_ownerGameObject()->GetComponent<E::CanvasRenderer>();
        // The flag is not reset here, so once it is set every later event clears as well. The
        // early return means no vertices, material or colour are handed over.
        if (clearRequested)
        {
            renderer->Clear();
            return;
        }
        Ref<Durnex::Array<E::UIVertex>> quad = Durnex::Array<E::UIVertex>::New(4);
        // Clockwise from the bottom left, with y upwards. At pixel = position + 32 the quad covers
        // 24 to 40 on both axes, so the probe at (25, 38), position (-7, 6), falls inside, while
        // (22, 32), at x -10, and (32, 42), at y 10, fall outside.
        const float corners[4][2] = {{-8.0F, -8.0F}, {-8.0F, 8.0F}, {8.0F, 8.0F}, {8.0F, -8.0F}};
        for (int32_t i = 0; i < 4; ++i)
        {
            (*quad)[i] = E::UIVertex::get_simpleVert();
            (*quad)[i].position = E::Vector3{corners[i][0], corners[i][1], 0.0F};
            (*quad)[i].uv0 = E::Vector2{corners[i][0] > 0.0F ? 1.0F : 0.0F, corners[i][1] > 0.0F ? 1.0F : 0.0F};
        }
        renderer->SubmitVertexArray(quad, 4);
        renderer->SetMaterial(material, texture);
        // Yellow over a white texture stays yellow, which is the 255, 255, 0 the probes look for.
        renderer->SetColor(E::Color{1.0F, 1.0F, 0.0F, 1.0F});
    }
};

void RegisterFrameScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    // Fields with these flags are kept out of the scene file; the test or the script itself fills
    // them at run time.
    const uint16_t kRuntimeOnly = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    // The empty namespace and the class name must match the lookup in WriteScene, which finds the
    // class by these strings.
    ClassBuilder<QuadPainter>(image, "", "QuadPainter")
        .Parent<E::DurnexBehaviour>()
        .Field("material", &QuadPainter::material, {.flags = kRuntimeOnly})
        .Field("texture", &QuadPainter::texture, {.flags = kRuntimeOnly})
        .Field("handler", &QuadPainter::handler, {.flags = kRuntimeOnly})
        .Field("clearRequested", &QuadPainter::clearRequested, {.flags = kRuntimeOnly})
        .Field("paints", &QuadPainter::paints, {.flags = kRuntimeOnly})
        .Method<&QuadPainter::Awake>("Awake")
        .Method<&QuadPainter::OnDestroy>("OnDestroy")
        .Method<&QuadPainter::Paint>("Paint")
        .Build();
}

std::vector<E::RectTransform*>& ReappliedRects()
{
    static std::vector<E::RectTransform*> s_Reapplied;
    return s_Reapplied;
}
void RecordLoadedReapply(Ref<E::RectTransform> driven) { ReappliedRects().push_back(driven.Get()); }

namespace
{
class CanvasScriptFrameTest : public SceneTest::Fixture
{
protected:
    void SetUp() override
    {
        ReappliedRects().clear();
        // A fatal failure inside the helper returns only from the helper; this wrapper makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(StartWithGameImage(kFrameImage, &RegisterFrameScripts));
        // As the player's start-up: cameras draw through the render loop.
        InstallPlayerRenderEnvironment();
        // WriteScene puts the scene in this folder and LoadScene asks for it by its bare name,
        // which works because the folder is the base directory.
        SetBaseDirectory(m_Folder.Path());
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kFrameSize, kFrameSize));
    }
    void TearDown() override
    {
        // A test that stopped on a fatal failure has not deleted its objects, so it is done here
        // too, while the persistent manager still exists. After a normal run the lists are empty
        // and this does nothing.
        DeleteLoaded();
        DestroyPersistentManager();
        SetProgramBinaryCacheBaseFolder("");
        ClearBaseDirectory();
        SetCameraRenderLoop(nullptr);
        SetRenderEnvironment(RenderEnvironment());
        // The events are static and would carry their handlers into the next test, so they are
        // emptied before the base tear-down.
        E::Canvas::willRenderCanvases = Ref<E::WillRenderCanvasesHandler>();
        E::RectTransform::reapplyDrivenProperties = Ref<E::ReapplyDrivenPropertiesHandler>();
        std::vector<E::RectTransform*>().swap(ReappliedRects());
        SceneTest::Fixture::TearDown();
    }

    void WriteScene()
    {
        SceneFileBuilder scene;
        GameObject& overlay = scene.MakeGameObject("Overlay", Vector3f(0, 0, 0), true, RectTransform::kClassID);
        scene.AddComponent<Canvas>(overlay).SetRenderMode(Canvas::kRenderModeScreenSpaceOverlay);
        GameObject& painted = scene.MakeGameObject("Painted", Vector3f(0, 0, 0), true, RectTransform::kClassID);
        SceneFileBuilder::SetParent(painted, overlay);
        scene.AddComponent<CanvasRenderer>(painted);
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kFrameImage), "", "QuadPainter");
        ASSERT_NE(klass, nullptr);
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        ASSERT_NE(script, nullptr);
        // The behaviour below names its script by instance id, so the script object is added to
        // the scene along with it.
        scene.Keep(*script);
        scene.Add(*script);
        auto& behaviour = scene.AddComponent<DurnexBehaviour>(painted);
        behaviour.SetScript(script->GetInstanceID());
        behaviour.SetEnabled(true);

        GameObject& cameraObject = scene.MakeGameObject("Camera", Vector3f(0, 0, -10));
        Camera& camera = scene.AddComponent<Camera>(cameraObject);
        camera.SetOrthographic(true);
        // Half the view's height: 32 units up and 32 down over 64 pixels, so one unit is one
        // pixel.
        camera.SetOrthographicSize(kFrameSize / 2);
        camera.SetClearFlags(Camera::kClearSolidColor);
        // 0.2 x 255 = 51, the grey that the background probes expect.
        camera.SetBackgroundColor(ColorRGBA(0.2F, 0.2F, 0.2F, 1));
        ASSERT_TRUE(scene.Write(m_Folder.File("painted.scene")));
    }

    void LoadScene() { SceneLoadSupport::LoadSceneFileAtOnce(*m_Files, "painted.scene", m_Loaded, &m_LoadedOthers); }
    void DeleteLoaded()
    {
        for (auto it = m_Loaded.rbegin(); it != m_Loaded.rend(); ++it)
            DeleteGameObjectWithComponents(**it);
        m_Loaded.clear();
        // Deleting the game objects may already have taken some of these along. They are kept as
        // ids, not pointers, so that each can be looked up and skipped when it is gone.
        for (InstanceID id : m_LoadedOthers)
            if (::Object* live = FindLiveObject(id))
                DeleteObject(live);
        m_LoadedOthers.clear();
        // Shader, texture and material go after the objects that use them.
        for (::Object* object : m_Assets)
            DestroyObjectImmediate(object);
        m_Assets.clear();
    }
    GameObject& Loaded(const char* name)
    {
        for (GameObject* gameObject : m_Loaded)
            if (std::string(gameObject->GetName()) == name)
                return *gameObject;
        // The function has to return a reference, so a miss is recorded as a failure and the first
        // loaded object is returned.
        ADD_FAILURE() << name << " was not loaded";
        return *m_Loaded.front();
    }

    std::vector<uint8_t> Capture(GLESDeviceScope& scope)
    {
        std::vector<uint8_t> pixels(kFrameSize * kFrameSize * 4, 0);
        EXPECT_TRUE(scope.Device()->CaptureScreenshot(0, 0, kFrameSize, kFrameSize, pixels.data()));
        return pixels;
    }
    void Frame()
    {
        // Time is moved on by hand, a sixtieth of a second per frame, so the step does not depend
        // on how fast the machine runs.
        m_Clock->SetTime(m_Clock->GetFrameTime() + 1.0 / 60.0);
        EXPECT_TRUE(PlayerLoop());
    }

    // The scene loaded on a device of the level, painted by its script.
    void PaintOnDevice(int level)
    {
        // Remembered before the new device starts, since Stop is given it at the end.
        GfxDevice* previous = GetActiveGfxDevice();
        GLESDeviceScope scope;
        scope.Start(kFrameSize, level);
        if (HasFatalFailure())
            return;
        // The test runs this once per device level, and rects left from the first would spoil the
        // counts of the second.
        ReappliedRects().clear();
        Ref<E::ReapplyDrivenPropertiesHandler> reapply = E::ReapplyDrivenPropertiesHandler::Create<&RecordLoadedReapply>();
        // Subscribed before the load, because the load itself raises the event.
        Script([&] { E::RectTransform::add_reapplyDrivenProperties(reapply); });
        LoadScene();
        if (HasFatalFailure())
            return;
        QuadPainter* painter = QuadPainter::Current();
        ASSERT_NE(painter, nullptr) << "the loaded script woke and subscribed";
        auto* paintedRect = static_cast<RectTransform*>(Loaded("Painted").GetTransform());
        auto* overlayRect = static_cast<RectTransform*>(Loaded("Overlay").GetTransform());
        for (RectTransform* loaded : {paintedRect, overlayRect})
        {
            // The handler recorded script objects, so the loaded engine transform is turned into
            // its script object before the pointers are compared. Exactly one event per rect is
            // expected.
            auto* scriptRect = static_cast<E::RectTransform*>(static_cast<System::Object*>(GetOrCreateScriptObject(loaded)));
            EXPECT_EQ(std::count(ReappliedRects().begin(), ReappliedRects().end(), scriptRect), 1)
                << loaded->GetGameObject().GetName() << ": the reapply event after loading";
        }
        Script([&] { E::RectTransform::remove_reapplyDrivenProperties(reapply); });

        // Shaders build their passes for the device they first meet.
        auto* shader = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Listed as soon as it exists, so an early return still leaves it to DeleteLoaded.
        m_Assets.push_back(shader);
        shader->ResetToDefaults();
        EXPECT_TRUE(shader->SetScriptText(kCanvasDefaultShaderText));
        auto* white = static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Assets.push_back(white);
        white->ResetToDefaults();
        EXPECT_TRUE(white->InitTexture(4, 4, RGBA32, 0, 1));
        // 4 x 4 pixels of 4 bytes, all 255: opaque white. The fill has to come before
        // UpdateImageData, or the change would miss that update.
        std::memset(white->GetRawImageData(), 255, 4 * 4 * 4);
        white->UpdateImageData();
        Material* material = Material::CreateWithShader(shader, 0);
        ASSERT_NE(material, nullptr);
        m_Assets.push_back(material);
        // Handed over before the first frame, since each painting event passes on whatever these
        // fields hold.
        painter->material = Ref<E::Material>(static_cast<E::Material*>(static_cast<System::Object*>(GetOrCreateScriptObject(material))));
        painter->texture = Ref<E::Texture>(static_cast<E::Texture*>(static_cast<System::Object*>(GetOrCreateScriptObject(white))));

        Frame();
        Frame();
        EXPECT_GE(painter->paints, 2) << "the engine raised the event every frame";
        auto& renderer = *static_cast<CanvasRenderer*>(Loaded("Painted").FindComponent(CanvasRenderer::kClassID));
        EXPECT_EQ(renderer.GetVertexCount(), 4);
        EXPECT_EQ(renderer.GetMaterialId(), material->GetInstanceID());
        EXPECT_EQ(renderer.GetColor().g, 1.0F);
        // The overlay canvas puts its centre on the window's: pixel = position + 32.
        ExpectPixelProbes(Capture(scope), kFrameSize,
                          {
                              {32, 32, 255, 255, 0, "the quad's centre in its colour"},
                              {25, 38, 255, 255, 0, "inside a corner of the quad"},
                              {22, 32, 51, 51, 51, "left of the quad"},
                              {32, 42, 51, 51, 51, "above the quad"},
                              {4, 60, 51, 51, 51, "the camera's background"},
                          });

        painter->clearRequested = true;
        Frame();
        EXPECT_EQ(renderer.GetVertexCount(), 0);
        ExpectPixelProbes(Capture(scope), kFrameSize, {{32, 32, 51, 51, 51, "cleared by the script: the background"}});
        // A message naming an exception fails the test even when the pixels came out right.
        for (const std::string& message : m_Log->Messages())
            EXPECT_EQ(message.find("Exception"), std::string::npos) << message;

        // Objects go while their device is still running; Stop comes after. This is also where the
        // painter is destroyed, which the test checks on return.
        DeleteLoaded();
        scope.Stop(previous);
    }

    TestSupport::TempDirectory m_Folder{"canvas-script-frame"};
    TestSupport::TempDirectory m_CacheFolder{"canvas-script-programs"};
    PersistentManager* m_Files = nullptr;
    std::vector<GameObject*> m_Loaded;
    std::vector<InstanceID> m_LoadedOthers;
    std::vector<::Object*> m_Assets;
};

TEST_F(CanvasScriptFrameTest, AScriptPaintsAnOverlayQuadFromTheWillRenderEventOnBothDevices)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene());
    for (int level : {2, 3})
    {
        SCOPED_TRACE("graphics level " + std::to_string(level));
        PaintOnDevice(level);
        // A fatal failure in PaintOnDevice ends only that call, so the loop has to stop itself
        // here.
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(QuadPainter::Current(), nullptr) << "the destroyed script left the event";
        EXPECT_EQ(E::Canvas::willRenderCanvases.Get(), nullptr);
    }
}
} // namespace
} // namespace CanvasScriptFrameTests
