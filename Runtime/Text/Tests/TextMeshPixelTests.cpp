// End to end on the real OpenGL ES 2.0 device: a TextMesh of DejaVu Sans
// drawn by an orthographic camera through its MeshRenderer with a text
// material that takes its coverage from the font texture. The read-back
// holds text-coloured pixels inside the text's projected rectangle and none
// outside it.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Tests/TextLayoutTestSupport.h"
#include "Runtime/Text/TextMesh.h"

namespace
{
// Vertex colour with the font texture's coverage as alpha, blended.
const char kTextShader[] = "Shader \"Test/Text\" { Properties { _MainTex (\"Font\", 2D) = \"white\" {} }\n"
                           " SubShader { Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n"
                           " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
                           "#ifdef VERTEX\n"
                           "attribute vec4 _glesVertex;\n"
                           "attribute vec4 _glesColor;\n"
                           "attribute vec4 _glesMultiTexCoord0;\n"
                           "uniform highp mat4 glstate_matrix_mvp;\n"
                           "varying lowp vec4 color;\n"
                           "varying highp vec2 uv;\n"
                           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; uv = _glesMultiTexCoord0.xy; }\n"
                           "#endif\n"
                           "#ifdef FRAGMENT\n"
                           "uniform sampler2D _MainTex;\n"
                           "varying lowp vec4 color;\n"
                           "varying highp vec2 uv;\n"
                           "void main() { gl_FragColor = vec4(color.rgb, color.a * texture2D(_MainTex, uv).a); }\n"
                           "#endif\n"
                           "\" } }\n"
                           "} } }";

// Edge of the square target in pixels. The device, the window rectangle and the camera's view all
// use it, which keeps one world unit equal to one pixel.
constexpr int kSize = 128;

class TextMeshPixelTest : public texttest::TextLayoutTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TextLayoutTest::RegisterExtraClassCallbacks();
        // Cameras with the scene and graphics settings their rendering reads.
        RegisterCameraClasses();
        MeshRenderer::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        TextMesh::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TextLayoutTest::SetUp();
        // Taken before the device starts, since Stop needs it to put the earlier device back.
        m_Previous = GetActiveGfxDevice();
        // A failed start leaves SetUp here with m_Started still false, so TearDown skips the
        // globals and the device that were not set up.
        ASSERT_NO_FATAL_FAILURE(m_ES2.Start(kSize));
        m_Started = true;
        Teolin::PropertySheet::InitGlobals();
        RenderEnvironment environment;
        environment.screenHeight = [] { return kSize; };
        SetRenderEnvironment(environment);
        SetCameraRenderLoop(nullptr);
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kSize, kSize));
        InstallCameraRenderLoop();
    }
    void TearDown() override
    {
        // Game objects go first, because their renderers refer to the material, the mesh and the
        // font texture that are destroyed below.
        for (GameObject* gameObject : m_Made)
            DeleteGameObjectForTest(*gameObject);
        m_Made.clear();
        // The base clears the cache as well, but only after the device has stopped; the layouts
        // must go while the fonts they were made from still exist.
        TextLayoutCache::Clear();
        // Everything with GPU resources goes while the device is there.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediate(*it);
        m_Objects.clear();
        // The material comes from Material::CreateWithShader and is not handed to m_Objects by the
        // test, so this sweep by class is what removes it before the device stops.
        TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, Shader::kClassID, Mesh::kClassID});
        if (m_Started)
        {
            Teolin::PropertySheet::ReleaseGlobals();
            ClearShaderTags();
            Shader::ForgetErrorShader();
            SetCameraRenderLoop(nullptr);
            SetRenderEnvironment(RenderEnvironment());
            m_ES2.Stop(m_Previous);
        }
        TextLayoutTest::TearDown();
    }

    GameObject& Activated(GameObject& gameObject)
    {
        // Recorded before activation, so TearDown deletes the object even when the test stops
        // early.
        m_Made.push_back(&gameObject);
        gameObject.Activate();
        return gameObject;
    }

    ES2DeviceScope m_ES2;
    GfxDevice* m_Previous = nullptr;
    bool m_Started = false;
    std::vector<GameObject*> m_Made;
};

TEST_F(TextMeshPixelTest, ATextMeshDrawsTextColouredPixelsInsideItsRectangleOnly)
{
    Font& font = NewDynamicFont(fonttest::kDejaVuSans, 32);
    // One font pixel is one world unit, which the rectangle arithmetic below depends on.
    font.SetPixelScale(1.0F);
    // The metrics an imported DejaVu Sans carries at 32 pixels.
    font.SetLineSpacing(38.0F);
    font.SetAscent(30.0F);
    Texture2D* texture = font.GetTexture2D();
    ASSERT_NE(texture, nullptr);

    Shader& shader = Make<Shader>();
    ASSERT_TRUE(shader.SetScriptText(kTextShader));
    Material* material = Material::CreateWithShader(&shader, 0);
    ASSERT_NE(material, nullptr);
    material->SetTexture(FastPropertyName("_MainTex"), texture);

    // One world unit per screen pixel: the camera shows 128 units.
    GameObject& cameraObject = MakeGameObject("Camera", false);
    TransformOf(cameraObject).SetLocalPosition(Vector3f(0, 0, -10));
    Camera& camera = AddComponent<Camera>(cameraObject);
    camera.SetOrthographic(true);
    // The orthographic size is half the visible height: 64 units up and 64 down fill 128 pixel
    // rows.
    camera.SetOrthographicSize(kSize / 2.0F);
    camera.SetClearFlags(Camera::kClearSolidColor);
    // On a black background, a pixel with a non-zero colour channel must have been drawn by the
    // text.
    camera.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F));
    Activated(cameraObject);

    // Created inactive, so the components wake with the material, font and text already in place.
    GameObject& textObject = MakeGameObject("Text", false);
    MeshRenderer& renderer = AddComponent<MeshRenderer>(textObject);
    renderer.SetMaterial(PPtr<Material>(material), 0);
    TextMesh& textMesh = AddComponent<TextMesh>(textObject);
    textMesh.SetFont(PPtr<Font>(&font));
    textMesh.SetText("Hi!");
    textMesh.SetColor(PackedColorRGBA(255, 0, 0, 255));
    // Anchor 4 is the middle of the block, which puts the text around the world origin and so
    // around the screen centre.
    textMesh.SetAnchor(4);
    Activated(textObject);
    textMesh.ApplyToMesh();
    Mesh* mesh = textMesh.GetExistingMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(renderer.GetSharedMeshInstanceID(), mesh->GetInstanceID());
    // The renderer is entered in the culling scene by hand and given the handle of its entry; this
    // has to happen before the cameras render.
    const SceneHandle handle = GetCullingScene().AddRenderer(&renderer);
    renderer.SetSceneHandle(handle);

    m_ES2.Device()->BeginFrame();
    GetCullingScene().NotifyInvisible();
    GetCameraRegistry().RenderScreenCameras();
    GetCullingScene().ClearGlobalIntermediateRenderers();
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    // Four bytes per pixel, 128 x 128 x 4 = 65536 in all, read while the frame is still open.
    ASSERT_TRUE(m_ES2.Device()->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
    m_ES2.Device()->EndFrame();

    // The text rectangle on the screen: world (0, 0) is the centre, rows go up.
    const AABB& bounds = mesh->GetBounds();
    // World x 0 is column 64, so a text reaching from -20 to 20 would cover columns 44 to 84.
    const float left = kSize / 2.0F + bounds.GetMin().x;
    const float right = kSize / 2.0F + bounds.GetMax().x;
    const float bottom = kSize / 2.0F + bounds.GetMin().y;
    const float top = kSize / 2.0F + bounds.GetMax().y;
    // These guard the test itself: a rectangle that is too small, or one that fills the screen's
    // width, would let the pixel counts below pass without proving anything.
    ASSERT_GT(right - left, 30.0F);
    ASSERT_GT(top - bottom, 20.0F);
    ASSERT_GT(left, 1.0F);
    ASSERT_LT(right, kSize - 1.0F);

    int inside = 0;
    int outside = 0;
    int offColour = 0;
    for (int row = 0; row < kSize; ++row)
        for (int x = 0; x < kSize; ++x)
        {
            // Row 2, column 3 starts at byte (2 * 128 + 3) * 4 = 1036.
            const uint8_t* pixel = &pixels[(static_cast<size_t>(row) * kSize + static_cast<size_t>(x)) * 4];
            if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0)
                continue;
            // Anything drawn is the text's red, more or less covered.
            if (pixel[1] != 0 || pixel[2] != 0)
                ++offColour;
            // Column x covers x to x + 1. A left edge of 44.5 admits column 44 but not 43; a right
            // edge of 84 still admits column 84, one pixel of slack for filtering at the border.
            const bool within = x + 1.0F > left && x < right + 1.0F && row + 1.0F > bottom && row < top + 1.0F;
            if (within)
                inside += pixel[0] > 128 ? 1 : 0;
            else
                ++outside;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(offColour, 0);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}
} // namespace
