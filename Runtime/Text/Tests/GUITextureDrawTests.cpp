// A GUITexture drawn over a camera's pixels on the headless device, read
// back from the grid it hands the device's dynamic buffer: always nine
// cells, the borders unstretched (the middle cells inverted when the borders
// are wider than the rectangle), in the element's colour.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TestSupport/FakeBuiltinResources.h"
#include "Runtime/Text/GUIElement.h"
#include "Runtime/Text/GUITexture.h"

namespace
{
// Multiplies the texture by the vertex colour. SetUp registers it as Internal-GUITexture.shader,
// whatever name it carries here.
const char kGUITextureDrawShader[] = "Shader \"Test/GUITexture\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
                                     " SubShader { Pass { Cull Off ZWrite Off\n"
                                     " SetTexture [_MainTex] { combine texture * primary } } } }";

// Laid over the raw bytes of the device's buffer, so the fields must keep the order and size of
// the vertices drawn: 12 bytes of position, 4 of colour and 8 of texture coordinate. The size
// check below catches padding or a changed type, but not two fields swapped.
struct GUITextureDrawVertex
{
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};
static_assert(sizeof(GUITextureDrawVertex) == 24, "position, packed colour, one texture coordinate");

class GUITextureDrawTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        NamedObject::RegisterClassCallbacks();
        ::Texture::RegisterClassCallbacks();
        ::Texture2D::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        GUIElement::RegisterClassCallbacks();
        GUITexture::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        // The capabilities are global to the process, so the old limit is saved here and put back
        // by TearDown.
        m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 4096;
        // Active before the shader and texture are made; TearDown removes it only after they are
        // destroyed.
        SetActiveGfxDevice(&m_Device);
        Teolin::PropertySheet::InitGlobals();
        Shader& shader = Make<Shader>();
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, which
        // therefore has to cope with a fixture that is only partly set up.
        ASSERT_TRUE(shader.SetScriptText(kGUITextureDrawShader));
        m_Builtins = std::make_unique<FakeBuiltinResources>();
        m_Builtins->Add("Internal-GUITexture.shader", shader);
        m_Texture = &Make<::Texture2D>();
        ASSERT_TRUE(m_Texture->InitTexture(8, 8, RGBA32, 0, 1));
        // Eight by eight pixels of four bytes, all opaque white. The side of 8 also sets the scale
        // of the expected texture coordinates: a border of 8 pixels spans the whole texture.
        std::memset(m_Texture->GetRawImageData(), 255, 8 * 8 * 4);
        m_Texture->UpdateImageData();
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Made)
        {
            gameObject->Deactivate(kDeactivateWithGameObject);
            DeleteGameObjectForTest(*gameObject);
        }
        m_Made.clear();
        // Swept by class and not from a list: the fixture makes no material itself, so one created
        // while drawing is caught here as well.
        TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, Shader::kClassID, ::Texture::kClassID});
        m_Builtins.reset();
        SceneTest::TearDown();
        SetActiveGfxDevice(nullptr);
        Teolin::PropertySheet::ReleaseGlobals();
        GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
    }

    // Centred on the camera, of no viewport size: only its pixel inset.
    GUITexture& MakeElement(const Rectf& inset)
    {
        GameObject& gameObject = MakeGameObject("Texture", false);
        m_Made.push_back(&gameObject);
        Transform& transform = TransformOf(gameObject);
        transform.SetLocalPosition(Vector3f(0.5F, 0.5F, 0));
        // A zero scale in x and y leaves the size to the inset alone. The centre is at x 320, so
        // an inset of -32 with width 64 gives edges at exactly 288 and 352.
        transform.SetLocalScale(Vector3f(0, 0, 1));
        GUITexture& element = AddComponent<GUITexture>(gameObject);
        element.SetTexture(PPtr<Texture>(m_Texture));
        element.SetPixelInset(inset);
        gameObject.Activate();
        return element;
    }
    // Returns a copy, so the vertices stay valid whatever is drawn next. An empty buffer gives an
    // empty vector without touching the chunk pointer, as memcpy must not be given a null one even
    // for zero bytes.
    std::vector<GUITextureDrawVertex> Grid()
    {
        NullDynamicVBO& chunks = m_Device.GetNullDynamicVBO();
        std::vector<GUITextureDrawVertex> out(chunks.GetChunkVertexCount());
        if (!out.empty())
            std::memcpy(out.data(), chunks.GetChunkVertices(), out.size() * sizeof(GUITextureDrawVertex));
        return out;
    }

    NullGfxDevice m_Device;
    std::unique_ptr<FakeBuiltinResources> m_Builtins;
    int m_SavedMaxTextureSize = 0;
    ::Texture2D* m_Texture = nullptr;
    std::vector<GameObject*> m_Made;
};

TEST_F(GUITextureDrawTest, NineCellsAreDrawnWithTheBordersUnstretchedEvenWhenTheyOutgrowTheRectangle)
{
    const Rectf camera(0, 0, 640, 480);
    struct Case
    {
        const char* what;
        int border;
        // Grid lines from left to right: the outer edges with each border measured inwards. At 40
        // the inner lines are 288 + 40 = 328 and 352 - 40 = 312, so they cross and the middle
        // column runs backwards.
        float columns[4];
        float rows[4];
        // The inner values are border / 8 and 1 - border / 8 for the 8 pixel texture: a border of
        // 40 gives 5 and -4, outside the 0 to 1 range and not clamped.
        float us[4];
    };
    // A 64 x 64 square centred on the camera: x 288 to 352, y 208 to 272
    // (y up: the bottom border sits at the low side).
    const Case cases[] = {
        {"no borders", 0, {288, 288, 352, 352}, {208, 208, 272, 272}, {0, 0, 1, 1}},
        {"borders of 8", 8, {288, 296, 344, 352}, {208, 216, 264, 272}, {0, 1, 0, 1}},
        {"borders wider than the square", 40, {288, 328, 312, 352}, {208, 248, 232, 272}, {0, 5, -4, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GUITexture& element = MakeElement(Rectf(-32, -32, 64, 64));
        element.SetBorders(c.border, c.border, c.border, c.border);
        // The device counts draws over all the cases, so only the difference belongs to this one.
        const int before = m_Device.GetStats().drawCalls;
        element.DrawElement(camera);
        EXPECT_EQ(m_Device.GetStats().drawCalls - before, 1);
        // Nine cells of two triangles make 9 * 6 = 54 indices over a shared grid of 4 * 4 = 16
        // vertices. This holds without borders too, where the outer cells merely have no area.
        ASSERT_EQ(m_Device.GetNullDynamicVBO().GetChunkIndexCount(), 54u);
        const std::vector<GUITextureDrawVertex> grid = Grid();
        ASSERT_EQ(grid.size(), 16u);
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                // Vertices run left to right within a row, and the rows from the bottom up.
                const GUITextureDrawVertex& vertex = grid[static_cast<size_t>(4 * row + column)];
                EXPECT_EQ(vertex.x, c.columns[column]) << row << " " << column;
                EXPECT_EQ(vertex.y, c.rows[row]) << row << " " << column;
                EXPECT_EQ(vertex.u, c.us[column]) << row << " " << column;
            }
        }
        // The default colour (0.5, 0.5, 0.5, 0.5) in bytes.
        EXPECT_EQ(grid[5].r, 128);
        // Vertex 5 is row 1, column 1, an inner corner of the grid. Half of 255 is 127.5, which
        // rounds up to 128.
        EXPECT_EQ(grid[5].a, 128);
    }
}
} // namespace
