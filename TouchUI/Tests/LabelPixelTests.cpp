// A kit label drawn for real: the player's start-up with the kit's script
// image, a font generated here (its descriptor a text asset, its atlas a
// real texture) handed to texts as the UI manager's fallback font and
// material, the label's mesh built through the engine's mesh, mesh filter
// and mesh renderer script classes, an orthographic camera rendering the
// scene through the render loop on the OpenGL ES 2.0 device over a headless
// EGL pbuffer, and the frame read back.
#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/CullingSceneRendererLink.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "TouchUI/Animation/FontCache.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Text/BitmapText.h"
#include "TouchUI/TouchUIScriptImage.h"

namespace LabelPixelTests
{
namespace
{
using Durnex::Ref;

// Vertex colour times the atlas, both faces.
const char kTextShader[] = "Shader \"Kit/Text\" { Properties { _MainTex (\"Font\", 2D) = \"white\" {} }\n"
                           " SubShader { Pass { Cull Off\n"
                           " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
                           "#ifdef VERTEX\n"
                           "attribute vec4 _glesVertex;\n"
                           "attribute vec4 _glesColor;\n"
                           "attribute vec4 _glesMultiTexCoord0;\n"
                           "uniform highp mat4 glstate_matrix_mvp;\n"
                           "varying lowp vec4 tint;\n"
                           "varying highp vec2 uv;\n"
                           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; tint = _glesColor;"
                           " uv = _glesMultiTexCoord0.xy; }\n"
                           "#endif\n"
                           "#ifdef FRAGMENT\n"
                           "uniform sampler2D _MainTex;\n"
                           "varying lowp vec4 tint;\n"
                           "varying highp vec2 uv;\n"
                           "void main() { gl_FragColor = texture2D(_MainTex, uv) * tint; }\n"
                           "#endif\n"
                           "\" } }\n"
                           "} } }";

// The generated font: a 64 x 64 atlas of 16 x 16 cells. "A" fills the first
// cell; "B" fills only the left half of the second. Both advance 20 texels.
constexpr int kAtlas = 64;
const char kFontDescription[] =
    "info face=\"Blocks\" size=16 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 padding=0,0,0,0 spacing=0,0\n"
    "common lineHeight=16 base=16 scaleW=64 scaleH=64 pages=1 packed=0\n"
    "page id=0 file=\"blocks.png\"\n"
    "chars count=2\n"
    "char id=65 x=0 y=0 width=16 height=16 xoffset=0 yoffset=0 xadvance=20 page=0 chnl=15\n"
    "char id=66 x=16 y=0 width=16 height=16 xoffset=0 yoffset=0 xadvance=20 page=0 chnl=15\n";

constexpr int kSize = 64;
// The camera shows 10 x 10 world units: 6.4 pixels per unit. With a glyph
// height of 4 a texel is a quarter unit: a glyph 4 units square, the pen
// 5 units further per letter, "AB" 9 units wide.
constexpr float kPixelsPerUnit = kSize / 10.0F;
constexpr float kGlyphHeight = 4.0F;

// Colour channels only: a blank texel of the atlas is transparent black.
using Pixel = std::array<uint8_t, 3>;
const Pixel kWhite = {255, 255, 255};
const Pixel kBlack = {0, 0, 0};
const Pixel kRed = {255, 0, 0};

class LabelPixelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UIManager::ClearInstance();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kTouchUIImageName, &RegisterTouchUIScriptImage));
        m_Manager = EngineScriptStartup::InstallScriptManager(kTouchUIImageName);
        ASSERT_NE(m_Manager, nullptr);
        m_Previous = GetActiveGfxDevice();
        ASSERT_NO_FATAL_FAILURE(m_ES2.Start(kSize));
        m_DeviceStarted = true;
        Teolin::PropertySheet::InitGlobals();
        RenderEnvironment environment;
        environment.screenHeight = [] { return kSize; };
        SetRenderEnvironment(environment);
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kSize, kSize));
        InstallCameraRenderLoop();

        MakeFont();
        MakeCamera();
        // The UI manager lends texts its fallback font and material.
        Ref<OrvelEngine::GameObject> ui = Durnex::New<OrvelEngine::GameObject>(Durnex::NewString("UI"));
        Ref<UIManagerComponent> manager = ui->AddComponent<UIManagerComponent>();
        ASSERT_NE(manager.Get(), nullptr);
        manager->fallbackFont = Ref<OrvelEngine::TextAsset>(static_cast<OrvelEngine::TextAsset*>(GetOrCreateScriptObject(m_FontAsset)));
        manager->fallbackFontMaterial = Ref<OrvelEngine::Material>(static_cast<OrvelEngine::Material*>(GetOrCreateScriptObject(m_Material)));
    }
    void TearDown() override
    {
        EngineScriptStartup::DestroyScene();
        FontCache::Clear();
        // Objects holding device resources go while the device is there.
        for (ClassID classId : {::Mesh::kClassID, ::Material::kClassID, ::Shader::kClassID, ::Texture2D::kClassID, ::TextAsset::kClassID})
        {
            std::vector<::Object*> objects;
            FindAllObjectsOfClass(classId, &objects, false);
            for (::Object* object : objects)
                DestroyObjectImmediate(object);
        }
        Teolin::PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        Shader::ForgetErrorShader();
        SetCameraRenderLoop(nullptr);
        if (m_DeviceStarted)
            m_ES2.Stop(m_Previous);
        EngineScriptStartup::StopEngine(m_Manager);
        UIManager::ClearInstance();
    }

    void MakeFont()
    {
        m_FontAsset = static_cast<::TextAsset*>(CreateObjectOfClass(::TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_FontAsset, nullptr);
        m_FontAsset->SetName("Blocks");
        ASSERT_TRUE(m_FontAsset->SetScriptText(EngineString(kFontDescription, sizeof(kFontDescription) - 1)));

        m_Atlas = static_cast<::Texture2D*>(CreateObjectOfClass(::Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Atlas, nullptr);
        m_Atlas->ResetToDefaults();
        ASSERT_TRUE(m_Atlas->InitTexture(kAtlas, kAtlas, RGBA32, 0, 1));
        uint8_t* texels = m_Atlas->GetRawImageData();
        std::memset(texels, 0, static_cast<size_t>(kAtlas * kAtlas * 4));
        // Rows of the descriptor count from the atlas's top, the texture's
        // from its bottom.
        auto fill = [&](int left, int width) {
            for (int row = 0; row < 16; ++row)
                for (int x = left; x < left + width; ++x)
                    std::memset(texels + ((kAtlas - 1 - row) * kAtlas + x) * 4, 255, 4);
        };
        fill(0, 16);
        fill(16, 8);
        m_Atlas->UpdateImageData();

        Shader* shader = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(shader, nullptr);
        ASSERT_TRUE(shader->SetScriptText(kTextShader));
        m_Material = ::Material::CreateWithShader(shader, 0);
        ASSERT_NE(m_Material, nullptr);
        m_Material->SetTexture(FastPropertyName("_MainTex"), m_Atlas);
        ASSERT_NE(shader->GetParsedShader(), nullptr);
        ASSERT_EQ(m_Material->GetTexture(FastPropertyName("_MainTex")), m_Atlas);
    }

    void MakeCamera()
    {
        Ref<OrvelEngine::GameObject> cameraObject = Durnex::New<OrvelEngine::GameObject>(Durnex::NewString("Camera"));
        cameraObject->get_transform()->set_position(OrvelEngine::Vector3{0, 0, -10});
        Ref<OrvelEngine::Component> component = cameraObject->AddComponent(Durnex::TypeOf<OrvelEngine::Camera>());
        auto* camera = static_cast<::Camera*>(static_cast<::Object*>(GetScriptObjectNativePtr(component.Get())));
        ASSERT_NE(camera, nullptr);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0F);
        camera->SetClearFlags(::Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    }

    // A label at `position` with the text "AB" and the given anchor.
    BitmapText& Label(OrvelEngine::Vector3 position, int32_t anchor)
    {
        Ref<OrvelEngine::GameObject> holder = Durnex::New<OrvelEngine::GameObject>(Durnex::NewString("Label"));
        holder->get_transform()->set_position(position);
        Ref<BitmapText> text = holder->AddComponent<BitmapText>();
        EXPECT_NE(text.Get(), nullptr);
        text->SetGlyphHeight(kGlyphHeight);
        text->SetAnchor(anchor);
        text->SetText("AB");
        text->Start();
        return *text.Get();
    }

    // The player's render step: renderers update, then the cameras draw.
    std::vector<uint8_t> Render()
    {
        UpdateAllRenderers();
        m_ES2.Device()->BeginFrame();
        GetCullingScene().NotifyInvisible();
        GetCameraRegistry().RenderScreenCameras();
        GetCullingScene().ClearGlobalIntermediateRenderers();
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(m_ES2.Device()->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        m_ES2.Device()->EndFrame();
        return pixels;
    }

    static Pixel At(const std::vector<uint8_t>& pixels, float worldX, float worldY)
    {
        const int x = static_cast<int>(kSize / 2 + worldX * kPixelsPerUnit);
        const int y = static_cast<int>(kSize / 2 + worldY * kPixelsPerUnit);
        const size_t at = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }

    DurnexManager* m_Manager = nullptr;
    ES2DeviceScope m_ES2;
    bool m_DeviceStarted = false;
    GfxDevice* m_Previous = nullptr;
    ::TextAsset* m_FontAsset = nullptr;
    ::Texture2D* m_Atlas = nullptr;
    ::Material* m_Material = nullptr;
};

// Middle centre: the 9 x 4 unit block is centred on the label's position,
// "A" at x -4.5 .. -0.5, "B" at 0.5 .. 4.5 with only its left half inked.
TEST_F(LabelPixelTest, ACentredLabelShowsItsGlyphsAroundItsPosition)
{
    BitmapText& label = Label(OrvelEngine::Vector3{0, 0, 0}, 4);
    ASSERT_EQ(label.get_DisplayText(), u"AB");
    ASSERT_NE(label.font, nullptr);
    const std::vector<uint8_t> pixels = Render();
    EXPECT_EQ(At(pixels, -2.5F, 0.0F), kWhite) << "A";
    EXPECT_EQ(At(pixels, -4.0F, 1.5F), kWhite) << "A, upper left";
    EXPECT_EQ(At(pixels, 1.5F, 0.0F), kWhite) << "B, inked half";
    EXPECT_EQ(At(pixels, 3.5F, 0.0F), kBlack) << "B, blank half";
    EXPECT_EQ(At(pixels, 0.0F, 0.0F), kBlack) << "between the letters";
    EXPECT_EQ(At(pixels, -2.5F, 3.0F), kBlack) << "above";
    EXPECT_EQ(At(pixels, -2.5F, -3.0F), kBlack) << "below";
    EXPECT_EQ(At(pixels, -4.8F, 0.0F), kBlack) << "left of the block";
}

// Upper left: the block hangs right of and below the position; the text
// colour tints the glyphs.
TEST_F(LabelPixelTest, AnUpperLeftLabelHangsRightOfAndBelowItsPositionInItsColour)
{
    BitmapText& label = Label(OrvelEngine::Vector3{-4, 4, 0}, 0);
    label.SetColor(OrvelEngine::Color{1, 0, 0, 1});
    const std::vector<uint8_t> pixels = Render();
    EXPECT_EQ(At(pixels, -2.0F, 2.0F), kRed) << "A";
    EXPECT_EQ(At(pixels, 2.0F, 2.0F), kRed) << "B, inked half";
    EXPECT_EQ(At(pixels, 4.0F, 2.0F), kBlack) << "B, blank half";
    EXPECT_EQ(At(pixels, 0.5F, 2.0F), kBlack) << "between the letters";
    EXPECT_EQ(At(pixels, -2.0F, -1.0F), kBlack) << "below the line";
    EXPECT_EQ(At(pixels, -4.5F, 2.0F), kBlack) << "left of the position";
}
} // namespace
} // namespace LabelPixelTests
