// A frame set up by script code, drawn on the real OpenGL ES 2.0 device over
// a headless EGL pbuffer: a script places an orthographic camera and a
// sprite renderer whose texture it loaded from PNG bytes; the read-back holds
// the texture's colour where Camera.WorldToScreenPoint puts the sprite's
// centre. Then a script filter ("OnRenderImage") on the camera inverts the
// image through its own material and mesh, seen in the next read-back.
#include <png.h>
#include <array>
#include <optional>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/CullingSceneRendererLink.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/PixelTestPrograms.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace SpriteFramePixelTests
{
namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;
using SceneTest::S;

// Renders one small scene several times and compares single pixels of the read-back with expected
// colours. SetUp starts the engine with InvertFilter registered, then brings up the device and
// gives window, screen height and read-back the same size; TearDown frees graphics objects while
// that device still exists. Native objects from MakeNative are wrapped for script code, which runs
// inside Script(). Frame() renders and returns the pixels, At() picks one out. The plain, filtered
// and filter-disabled frames share one scene, so a later check relies on the state left by the
// earlier steps.
constexpr const char* kFrameImage = "FrameScripts.dll";
// With an orthographic size of 1 the view is 2 world units high, so 64 pixels make 32 pixels per
// unit, the scale behind the expected coordinates in the test.
constexpr int kSize = 64;

// The fragment colour is the bare texel, with no tint or light, so the read-back can be compared
// with the PNG's colour directly. Cull Off makes the winding of the sprite's triangles irrelevant.
const char kUnlitTextureShader[] = "Shader \"Test/SpriteUnlit\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
                                   " SubShader { Pass { Cull Off\n"
                                   " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n" ORVEL_PIXEL_TEST_VERTEX_PROGRAM
                                   "#ifdef FRAGMENT\n"
                                   "uniform sampler2D _MainTex;\n"
                                   "varying highp vec2 uv;\n"
                                   "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"
                                   "#endif\n"
                                   "\" } }\n"
                                   "} } }";
// ZTest Always lets the quad cover every pixel whatever depth the scene left behind. Alpha is
// written as 1 instead of being inverted, which Complement() has to match.
const char kInvertShader[] = "Shader \"Test/ScriptInvert\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
                             " SubShader { Pass { ZTest Always Cull Off ZWrite Off\n"
                             " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n" ORVEL_PIXEL_TEST_VERTEX_PROGRAM
                             "#ifdef FRAGMENT\n"
                             "uniform sampler2D _MainTex;\n"
                             "varying highp vec2 uv;\n"
                             "void main() { gl_FragColor = vec4(vec3(1.0) - texture2D(_MainTex, uv).rgb, 1.0); }\n"
                             "#endif\n"
                             "\" } }\n"
                             "} } }";

using Pixel = std::array<uint8_t, 4>;
// Red, green and blue all differ, so a swapped channel order would fail the comparison.
const Pixel kSpriteColour = {200, 60, 20, 255};
const Pixel kBackground = {0, 0, 64, 255};

// Does on the CPU what the invert shader does: the sprite's {200, 60, 20, 255} becomes {55, 195,
// 235, 255}, with alpha left opaque.
Pixel Complement(const Pixel& pixel)
{
    return {static_cast<uint8_t>(255 - pixel[0]), static_cast<uint8_t>(255 - pixel[1]), static_cast<uint8_t>(255 - pixel[2]), 255};
}

// Write callback for libpng, which hands over the file in several pieces; each is appended to the
// vector that png_set_write_fn registered.
void AppendPNGBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A 4 x 4 PNG file of one colour.
std::vector<uint8_t> SolidPNG(const Pixel& colour)
{
    std::vector<uint8_t> file;
    // One row is 4 pixels of 3 bytes, 12 in all; alpha is dropped to match the RGB colour type in
    // the header.
    std::vector<uint8_t> row;
    for (int x = 0; x < 4; ++x)
        row.insert(row.end(), {colour[0], colour[1], colour[2]});
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so a failure in any write call below frees
    // both structs and yields an empty vector, which the test checks for, and not a partial file.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, &AppendPNGBytes, nullptr);
    png_set_IHDR(png, info, 4, 4, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The same row is written four times, as the image has one colour.
    for (int y = 0; y < 4; ++y)
        png_write_row(png, row.data());
    // Writes the closing chunk; without it the bytes are not a complete PNG file.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

// The script filter: draws the camera's image through its material onto a
// quad that covers the camera's view, made from the view's corners.
class InvertFilter : public E::DurnexBehaviour
{
public:
    // Set by the test after AddComponent and before the next frame; OnRenderImage uses it without
    // a null check.
    Ref<E::Material> material;
    // Built on the first run and kept, so it fits the camera's position and size as they were at
    // that moment.
    Ref<E::Mesh> quad;
    // Lets the test tell that the filter ran once in a frame, and not at all once disabled; a
    // colour check alone would not show a second call.
    int32_t runs;

    // The destination parameter is unnamed and unused: DrawMeshNow names no target, so the quad
    // goes to whichever one is current.
    void OnRenderImage(Ref<E::RenderTexture> source, Ref<E::RenderTexture>)
    {
        ++runs;
        Ref<E::Camera> camera = get_ownerGameObject()->GetComponent<E::Camera>();
        if (!quad)
            quad = ViewQuad(camera);
        // The source is set before SetPass, so that the pass is applied with this frame's image;
        // when SetPass returns false nothing is drawn. The identity matrix fits because the quad's
        // vertices are already in world space.
        material->SetTexture(S("_MainTex"), Ref<E::Texture>(source.Get()));
        if (material->SetPass(0))
            E::Graphics::DrawMeshNow(quad, E::Matrix4x4::get_identityMatrix());
    }

    // Maps the four screen corners back to world space. For the test's camera at x = y = 0 with
    // size 1, pixel (0, 0) gives (-1, -1) and pixel (64, 64) gives (1, 1).
    static Ref<E::Mesh> ViewQuad(const Ref<E::Camera>& camera)
    {
        const float width = camera->get_pixelWidth();
        const float height = camera->get_pixelHeight();
        // Between the near and far planes of the camera.
        const float depth = (camera->get_nearClipPlane() + camera->get_farClipPlane()) * 0.5F;
        auto corners = Durnex::Array<E::Vector3>::New(4);
        (*corners)[0] = camera->ScreenToWorldPoint(E::Vector3{0, 0, depth});
        (*corners)[1] = camera->ScreenToWorldPoint(E::Vector3{0, height, depth});
        (*corners)[2] = camera->ScreenToWorldPoint(E::Vector3{width, height, depth});
        (*corners)[3] = camera->ScreenToWorldPoint(E::Vector3{width, 0, depth});
        // Paired by index with the corners: bottom left, top left, top right, bottom right.
        // Changing one order without the other would turn or mirror the image.
        auto uv = Durnex::Array<E::Vector2>::New(4);
        (*uv)[0] = E::Vector2{0, 0};
        (*uv)[1] = E::Vector2{0, 1};
        (*uv)[2] = E::Vector2{1, 1};
        (*uv)[3] = E::Vector2{1, 0};
        auto triangles = Durnex::Array<int32_t>::New(6);
        // Two triangles that share the diagonal from corner 0 to corner 2.
        const int32_t indices[] = {0, 1, 2, 0, 2, 3};
        for (int32_t i = 0; i < 6; ++i)
            (*triangles)[i] = indices[i];
        Ref<E::Mesh> mesh = Durnex::New<E::Mesh>();
        // Vertices go in first, so the UVs and the indices 0 to 3 refer to points the mesh already
        // has.
        mesh->set_vertices(corners);
        mesh->set_uv(uv);
        mesh->set_triangles(triangles);
        return mesh;
    }
};

void RegisterFrameScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<InvertFilter>(image, "", "InvertFilter")
        .Parent<E::DurnexBehaviour>()
        .Field("material", &InvertFilter::material)
        .Field("quad", &InvertFilter::quad)
        .Field("runs", &InvertFilter::runs)
        .Method<&InvertFilter::OnRenderImage>("OnRenderImage")
        .Build();
}

// SetUp does not call the base version but fills the base's members itself, because the engine has
// to start with this file's script image; TearDown does end in the base version.
class SpriteFramePixelTest : public SceneTest::Fixture
{
protected:
    void SetUp() override
    {
        m_Log.emplace();
        // A fatal failure inside a helper leaves just that helper; the macro makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kFrameImage, &RegisterFrameScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kFrameImage);
        // The log is replaced after start-up, so the test runs with one that holds nothing from
        // that phase.
        m_Log.reset();
        m_Log.emplace();
        m_Clock.emplace();
        // A manager already in the context is kept; m_DelayedCalls is set here just for one this
        // fixture creates.
        if (GetDelayedCallManager() == nullptr)
        {
            m_DelayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(m_DelayedCalls, nullptr);
            SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        }
        // Remembered before the ES2 device starts, so that Stop() can be given the earlier device
        // in TearDown.
        m_Previous = GetActiveGfxDevice();
        m_ES2.emplace();
        ASSERT_NO_FATAL_FAILURE(m_ES2->Start(kSize));
        m_SavedEnvironment = GetRenderEnvironment();
        RenderEnvironment environment = m_SavedEnvironment;
        // The rest of the environment is kept; the height has to agree with the window rectangle
        // set below.
        environment.screenHeight = [] { return kSize; };
        SetRenderEnvironment(environment);
        GetCameraRegistry().SetWindowRect(0.0F, 0.0F, static_cast<float>(kSize), static_cast<float>(kSize));
    }
    void TearDown() override
    {
        // The scene goes first, since its renderers still refer to the sprites and shaders in
        // m_Natives.
        DestroyScene();
        for (::Object* object : m_Natives)
            DestroyObjectImmediate(object);
        // Swapping with a temporary releases the buffer now, before the engine stops; clear()
        // would keep the capacity.
        std::vector<::Object*>().swap(m_Natives);
        // Covers what script code created, such as the loaded texture, the materials and the
        // filter's quad, none of which is listed in m_Natives.
        TestSupport::DestroyAllObjectsOfClasses({::Material::kClassID, ::Mesh::kClassID, ::Texture2D::kClassID});
        // The filter's pooled targets give their surfaces back to the device
        // that made them, as the player's shut-down does before the device goes.
        ReleaseAllTempRenderTextures();
        // TearDown also runs after a SetUp that stopped early, so m_ES2 may still be empty here.
        SetRenderEnvironment(m_SavedEnvironment);
        if (m_ES2)
            m_ES2->Stop(m_Previous);
        // The driver frees its context through the engine's memory: before
        // the engine stops.
        m_ES2.reset();
        SceneTest::Fixture::TearDown();
    }

    // The object is recorded for destruction in TearDown, so callers must not destroy it
    // themselves.
    template<class T>
    T& MakeNative()
    {
        auto* object = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(object, nullptr);
        m_Natives.push_back(object);
        return *object;
    }
    Ref<E::Shader> ShaderFromText(const char* text)
    {
        ::Shader& shader = MakeNative<::Shader>();
        // A text that fails to parse is reported here, at its cause, and not just as a wrong
        // colour later.
        EXPECT_TRUE(shader.SetScriptText(text));
        return Ref<E::Shader>(static_cast<E::Shader*>(GetOrCreateScriptObject(&shader)));
    }
    // Half a world unit across around its pivot, over the whole texture.
    Ref<E::Sprite> SpriteOf(const Ref<E::Texture2D>& texture)
    {
        ::Sprite& sprite = MakeNative<::Sprite>();
        // 50 pixels at 100 per unit are 0.5 units, which agrees with the hand-written vertices
        // from -0.25 to 0.25.
        sprite.SetRect(Rectf(0, 0, 50, 50));
        sprite.SetPixelsToUnits(100.0F);
        SpriteRenderData& data = sprite.GetRenderData();
        data.texture = Native<::Texture2D>(texture);
        data.textureRect = Rectf(0, 0, 4, 4);
        data.vertices = {{Vector3f(-0.25F, -0.25F, 0), Vector2f(0, 0)},
                         {Vector3f(-0.25F, 0.25F, 0), Vector2f(0, 1)},
                         {Vector3f(0.25F, 0.25F, 0), Vector2f(1, 1)},
                         {Vector3f(0.25F, -0.25F, 0), Vector2f(1, 0)}};
        data.indices = {0, 1, 2, 0, 2, 3};
        return Ref<E::Sprite>(static_cast<E::Sprite*>(GetOrCreateScriptObject(&sprite)));
    }

    // One headless frame: renderers updated, the cameras render, read back.
    std::vector<uint8_t> Frame()
    {
        // Needs a started device. Renderers are updated before the cameras draw, so that objects
        // moved or added by script code since the last frame are seen in their present state.
        GfxDevice& device = *m_ES2->Device();
        UpdateAllRenderers();
        device.BeginFrame();
        GetCullingScene().NotifyInvisible();
        GetCameraRegistry().RenderScreenCameras();
        GetCullingScene().ClearGlobalIntermediateRenderers();
        std::vector<uint8_t> pixels(static_cast<size_t>(kSize * kSize * 4));
        // Read between BeginFrame and EndFrame, while the finished image still belongs to the
        // current frame.
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        device.EndFrame();
        return pixels;
    }
    static Pixel At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        // Rows run from the bottom up, like screen coordinates, with 4 bytes per pixel: (44, 22)
        // starts at byte (22 * 64 + 44) * 4 = 5808. There is no range check, so x and y must lie
        // in 0 to 63.
        const size_t at = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    GfxDevice* m_Previous = nullptr;
    // Optional so that the device can be made after the engine has started and destroyed before it
    // stops.
    std::optional<ES2DeviceScope> m_ES2;
    RenderEnvironment m_SavedEnvironment;
    std::vector<::Object*> m_Natives;
};

// Colour channels of the software renderer may round by one step.
void ExpectColour(const Pixel& actual, const Pixel& expected, const char* what)
{
    // The tolerance of 2 accepts 198 to 202 for an expected 200. EXPECT goes on after a mismatch,
    // so all four channels are reported.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 2) << what << ", channel " << i;
}

TEST_F(SpriteFramePixelTest, AScriptBuiltSpriteShowsWhereTheCameraMapsItAndAScriptFilterInvertsTheFrame)
{
    const std::vector<uint8_t> png = SolidPNG(kSpriteColour);
    ASSERT_FALSE(png.empty());
    Ref<E::Shader> spriteShader = ShaderFromText(kUnlitTextureShader);
    Ref<E::Shader> invertShader = ShaderFromText(kInvertShader);

    // The script's half of the set-up: camera, texture from the PNG bytes,
    // sprite renderer with its material.
    Ref<E::Camera> camera;
    Ref<E::Texture2D> texture;
    Ref<E::GameObject> eye;
    Script([&] {
        eye = Durnex::New<E::GameObject>(S("Eye"));
        // The sprite at z = 0 is then 10 units in front of the camera.
        eye->get_transform()->set_position(E::Vector3{0, 0, -10});
        camera = eye->AddComponent<E::Camera>();
        camera->set_orthographicSize(1.0F);
        // The 2 x 2 size is a placeholder: LoadImage takes the size from the PNG, and SpriteOf
        // relies on the resulting 4 x 4.
        texture = Durnex::New<E::Texture2D>(2, 2);
        auto bytes = Durnex::Array<uint8_t>::New(static_cast<int32_t>(png.size()));
        for (size_t i = 0; i < png.size(); ++i)
            (*bytes)[static_cast<int32_t>(i)] = png[i];
        EXPECT_TRUE(texture->LoadImage(bytes));
    });
    ASSERT_TRUE(static_cast<bool>(camera));
    // Scripts of this API cannot switch the projection; the camera's object
    // setting does (as a scene file would have it).
    ::Camera& nativeCamera = *Native<::Camera>(camera);
    nativeCamera.SetOrthographic(true);
    nativeCamera.SetClearFlags(::Camera::kClearSolidColor);
    nativeCamera.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 64.0F / 255.0F, 1.0F));
    Ref<E::Sprite> sprite = SpriteOf(texture);

    // Off centre by different amounts and in opposite directions, so a flipped or exchanged axis
    // would put the sprite elsewhere.
    const E::Vector3 spritePosition{0.4F, -0.3F, 0.0F};
    E::Vector3 centre{};
    Script([&] {
        Ref<E::GameObject> shown = Durnex::New<E::GameObject>(S("Shown"));
        shown->get_transform()->set_position(spritePosition);
        Ref<E::SpriteRenderer> renderer = shown->AddComponent<E::SpriteRenderer>();
        renderer->set_displayedSprite(sprite);
        EXPECT_EQ(renderer->get_displayedSprite().Get(), sprite.Get());
        renderer->set_sharedMaterial(Durnex::New<E::Material>(spriteShader));
        centre = camera->WorldToScreenPoint(spritePosition);
    });
    // 32 pixels per unit around the middle of the 64 x 64 window.
    EXPECT_NEAR(centre.x, 32.0F + 0.4F * 32.0F, 1e-3F);
    EXPECT_NEAR(centre.y, 32.0F - 0.3F * 32.0F, 1e-3F);
    // Truncation turns (44.8, 22.4) into pixel (44, 22). The sprite covers about 36.8 to 52.8
    // across and 14.4 to 30.4 up, so rounding cannot reach an edge, and (32, 32) lies outside it.
    const int x = static_cast<int>(centre.x);
    const int y = static_cast<int>(centre.y);

    std::vector<uint8_t> pixels = Frame();
    ExpectColour(At(pixels, x, y), kSpriteColour, "the sprite's centre");
    ExpectColour(At(pixels, 4, 60), kBackground, "a corner of the background");
    ExpectColour(At(pixels, 32, 32), kBackground, "the middle, outside the sprite");

    // The script filter joins the camera of its object and inverts the next frame.
    Ref<InvertFilter> filter;
    Script([&] {
        filter = eye->AddComponent<InvertFilter>();
        filter->material = Durnex::New<E::Material>(invertShader);
    });
    ASSERT_TRUE(static_cast<bool>(filter));
    // Shows that the camera has taken up the filter before any colour depends on it.
    ASSERT_EQ(nativeCamera.GetImageFilters().GetFinal().size(), 1u);
    pixels = Frame();
    EXPECT_EQ(filter->runs, 1);
    ExpectColour(At(pixels, x, y), Complement(kSpriteColour), "the sprite's centre, inverted");
    // Pixels away from the sprite must be inverted too, which shows that the quad covers the view
    // and not just the sprite.
    ExpectColour(At(pixels, 4, 60), Complement(kBackground), "the background corner, inverted");
    ExpectColour(At(pixels, 32, 32), Complement(kBackground), "the middle, inverted");

    // Disabled, the filter leaves the camera: the frame is as before.
    Script([&] { filter->set_enabled(false); });
    pixels = Frame();
    // The count stays at 1, so the filter was not called at all, rather than called without
    // visible effect.
    EXPECT_EQ(filter->runs, 1);
    ExpectColour(At(pixels, x, y), kSpriteColour, "the sprite's centre without the filter");
}
} // namespace
} // namespace SpriteFramePixelTests
