// Managed sprites as the player draws them: the kit's batch manager on an
// object with the engine's skinned mesh renderer, three sprites attached to
// it, all reaching the engine through its script classes (Mesh,
// SkinnedMeshRenderer, Material), and player frames whose camera render loop
// draws on the real OpenGL ES 2.0 device over a headless EGL context. The
// read-back holds each sprite's colour at its place; moving a sprite's
// object moves its quad through its bone, with no vertex upload.
#include <gtest/gtest.h>
#include <array>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/Sprites/SpriteRoot.h"
#include "TouchUI/TestSupport/MeshUploadCounts.h"
#include "TouchUI/TouchUIScriptImage.h"

namespace SpriteBatchPixelTests
{
namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

// The vertex colour, unlit, both faces.
const char kVertexColorShader[] = "Shader \"Unlit/VertexColor\" { SubShader { Pass { Cull Off\n"
                                  " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
                                  "#ifdef VERTEX\n"
                                  "attribute vec4 _glesVertex;\n"
                                  "attribute vec4 _glesColor;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\n"
                                  "varying lowp vec4 tint;\n"
                                  "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; tint = _glesColor; }\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "varying lowp vec4 tint;\n"
                                  "void main() { gl_FragColor = tint; }\n"
                                  "#endif\n"
                                  "\" } }\n"
                                  "} } }";

constexpr const char* kSpriteClass = "PixelTestSprite";
constexpr int kSize = 64;
// The camera shows 10 x 10 world units: 6.4 pixels per unit.
constexpr float kPixelsPerUnit = kSize / 10.0F;

using Pixel = std::array<uint8_t, 4>;
const Pixel kRed = {255, 0, 0, 255};
const Pixel kGreen = {0, 255, 0, 255};
const Pixel kBlue = {0, 0, 255, 255};
const Pixel kBlack = {0, 0, 0, 255};

using kit_test::MeshUploadCounts;

// A concrete managed sprite: it joins its manager when it wakes.
class PixelTestSprite : public SpriteRoot
{
public:
    void Awake() override
    {
        SpriteRoot::Awake();
        Init();
    }
};

void RegisterKitImage(Durnex::Image* image)
{
    RegisterTouchUIScriptImage(image);
    Durnex::ClassBuilder<PixelTestSprite>(image, "", kSpriteClass)
        .Parent<SpriteRoot>()
        .Method<&PixelTestSprite::Awake>("Awake", {.flags = Durnex::kMethodPrivate})
        .Build();
}

class SpriteBatchPixelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kTouchUIImageName, &RegisterKitImage));
        m_Scripts = EngineScriptStartup::InstallScriptManager(kTouchUIImageName);
        ASSERT_NE(m_Scripts, nullptr);
        MeshUploadCounts::Start();
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        ScriptComponentTest::LoggedExceptions().clear();
        m_Log.emplace();
        if (GetDelayedCallManager() == nullptr)
        {
            m_DelayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(m_DelayedCalls, nullptr);
            SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        }
        m_Previous = GetActiveGfxDevice();
        m_ES2.emplace();
        ASSERT_NO_FATAL_FAILURE(m_ES2->Start(kSize));
        Teolin::PropertySheet::InitGlobals();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kSize, kSize));

        Shader* shader = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(shader, nullptr);
        shader->ResetToDefaults();
        ASSERT_TRUE(shader->SetScriptText(kVertexColorShader));
        m_Material = Material::CreateWithShader(shader, 0);
        ASSERT_NE(m_Material, nullptr);
    }
    void TearDown() override
    {
        MeshUploadCounts::Stop();
        SetScriptExceptionEntryWriter(nullptr);
        m_Log.reset();
        StopPreloadManager();
        DestroyPreloadManager();
        // The renderers give their buffers back to the device that made them.
        EngineScriptStartup::DestroyScene({Material::kClassID, Shader::kClassID, Mesh::kClassID});
        Teolin::PropertySheet::ReleaseGlobals();
        Shader::ForgetErrorShader();
        if (m_ES2)
            m_ES2->Stop(m_Previous);
        // The context goes too: the driver gives its memory back to the
        // engine's allocator while that still runs.
        m_ES2.reset();
        if (m_DelayedCalls != nullptr)
        {
            SetManagerInContext(kDelayedCallManagerSlot, nullptr);
            DeleteObject(m_DelayedCalls);
        }
        EngineScriptStartup::StopEngine(m_Scripts);
    }

    template<class Call>
    static void Script(Call&& call)
    {
        System::Exception* raised = DurnexTest::RaisedBy(call);
        EXPECT_EQ(raised, nullptr) << "a script exception";
    }

    // An orthographic camera 10 units high on black, looking down +z.
    static void AddCamera()
    {
        Script([] {
            Ref<E::GameObject> eye = Durnex::New<E::GameObject>(Durnex::NewString("Camera"));
            eye->get_transform()->set_position(E::Vector3{0, 0, -10});
            Ref<E::Camera> camera = eye->AddComponent<E::Camera>();
            auto* native = static_cast<::Camera*>(static_cast<::Object*>(GetScriptObjectNativePtr(reinterpret_cast<System::Object*>(camera.Get()))));
            native->SetOrthographic(true);
            native->SetOrthographicSize(5.0F);
            native->SetClearFlags(::Camera::kClearSolidColor);
            native->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        });
    }

    // The batch manager on an object whose skinned renderer draws in the
    // vertex-colour material; the manager sets itself up as it wakes.
    SpriteBatchManager* AddManager()
    {
        SpriteBatchManager* manager = nullptr;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(Durnex::NewString("Sprites"));
            Ref<E::SkinnedMeshRenderer> renderer = holder->AddComponent<E::SkinnedMeshRenderer>();
            renderer->set_sharedMaterial(Ref<E::Material>(reinterpret_cast<E::Material*>(GetOrCreateScriptObject(m_Material))));
            manager = holder->AddComponent<SpriteBatchManager>().Get();
        });
        return manager;
    }

    // A 2 x 2 managed sprite of one colour centred at `position`.
    static SpriteRoot* AddSprite(SpriteBatchManager* manager, const char* name, E::Vector3 position, E::Color color)
    {
        SpriteRoot* sprite = nullptr;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(Durnex::NewString(name));
            holder->SetActive(false);
            holder->get_transform()->set_position(position);
            Durnex::Class* klass = Durnex::FindClass(Durnex::FindOpenImage(kTouchUIImageName), "", kSpriteClass);
            Ref<E::Component> added = holder->AddComponent(Ref<System::Type>(Durnex::ClassTypeObject(klass)));
            sprite = static_cast<SpriteRoot*>(added.Get());
            sprite->batched = true;
            sprite->manager = manager;
            sprite->width = 2.0F;
            sprite->height = 2.0F;
            sprite->anchor = SpriteAnchor::MiddleCenter;
            sprite->plane = SpritePlane::XY;
            sprite->color = color;
            holder->SetActive(true);
        });
        return sprite;
    }

    // One player frame; the read-back of what its cameras drew.
    std::vector<uint8_t> Frame()
    {
        EXPECT_TRUE(PlayerLoop());
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(m_ES2->Device()->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }

    static Pixel At(const std::vector<uint8_t>& pixels, float x, float y)
    {
        const int px = static_cast<int>(kSize / 2 + x * kPixelsPerUnit);
        const int py = static_cast<int>(kSize / 2 + y * kPixelsPerUnit);
        const size_t at = (static_cast<size_t>(py) * kSize + static_cast<size_t>(px)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    std::vector<std::string> ScriptExceptions() const
    {
        std::vector<std::string> messages;
        for (const auto& logged : ScriptComponentTest::LoggedExceptions())
            messages.push_back(logged.message);
        return messages;
    }

    DurnexManager* m_Scripts = nullptr;
    ::Object* m_DelayedCalls = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
    std::optional<ES2DeviceScope> m_ES2;
    GfxDevice* m_Previous = nullptr;
    Material* m_Material = nullptr;
};

TEST_F(SpriteBatchPixelTest, ThreeManagedSpritesShowTheirColoursAtTheirPlacesAndAMovedOneFollowsItsObjectWithoutAVertexUpload)
{
    AddCamera();
    SpriteBatchManager* manager = AddManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->IsSetUp()) << "the skinned renderer was found";
    SpriteRoot* red = AddSprite(manager, "Red", E::Vector3{-3, 0, 0}, E::Color{1, 0, 0, 1});
    SpriteRoot* green = AddSprite(manager, "Green", E::Vector3{0, 2.5F, 0}, E::Color{0, 1, 0, 1});
    SpriteRoot* blue = AddSprite(manager, "Blue", E::Vector3{3, -2.5F, 0}, E::Color{0, 0, 1, 1});
    ASSERT_NE(red, nullptr);
    ASSERT_NE(green, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(manager->ActiveSlots(), 3);

    std::vector<uint8_t> pixels = Frame();
    EXPECT_EQ(At(pixels, -3, 0), kRed);
    EXPECT_EQ(At(pixels, 0, 2.5F), kGreen);
    EXPECT_EQ(At(pixels, 3, -2.5F), kBlue);
    for (const auto& gap : {std::array<float, 2>{0, 0}, {-3, 2.5F}, {3, 2.5F}, {-1.5F, -3}, {4.5F, 4.5F}})
        EXPECT_EQ(At(pixels, gap[0], gap[1]), kBlack) << gap[0] << ", " << gap[1];

    EXPECT_GE(MeshUploadCounts::vertices, 1) << "the attach uploaded the quads";

    // The green sprite's object moves: its bone carries the quad, and the
    // manager's frame upload writes no vertex.
    const int vertexUploads = MeshUploadCounts::vertices;
    const int colorUploads = MeshUploadCounts::colors;
    Script([&] { green->get_transform()->set_position(E::Vector3{0, -2.5F, 0}); });
    pixels = Frame();
    EXPECT_EQ(At(pixels, 0, -2.5F), kGreen);
    EXPECT_EQ(At(pixels, 0, 2.5F), kBlack);
    EXPECT_EQ(At(pixels, -3, 0), kRed);
    EXPECT_EQ(At(pixels, 3, -2.5F), kBlue);
    EXPECT_EQ(MeshUploadCounts::vertices, vertexUploads);
    EXPECT_EQ(MeshUploadCounts::colors, colorUploads);

    // A new colour is one colour upload and no vertex upload.
    Script([&] { red->SetColor(E::Color{1, 1, 0, 1}); });
    pixels = Frame();
    EXPECT_EQ(At(pixels, -3, 0), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(MeshUploadCounts::colors, colorUploads + 1);
    EXPECT_EQ(MeshUploadCounts::vertices, vertexUploads);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace SpriteBatchPixelTests
