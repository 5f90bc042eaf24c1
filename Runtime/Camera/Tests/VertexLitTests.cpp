// The lightmap binding of renderers, and the vertex-lit path drawing a lit
// cube on the real OpenGL ES 2.0 device with the device's emulated
// fixed-function lights.
#include <gtest/gtest.h>
#include <array>
#include <vector>
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/LitDiffuseShader.h"
#include "Runtime/Camera/Tests/LitPixelFixture.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"

namespace
{
bool VertexLitKeywordOn(const char* name)
{
    return (GlobalShaderKeywordMask & ShaderKeywordBit(GetShaderKeywordIndex(name))) != 0;
}

class LightmapBindingTest : public LightingSceneTest
{
protected:
    void TearDown() override
    {
        // The keyword mask is global and SetupLightmapsForRenderer changes it. Without the reset,
        // a keyword such as LIGHTMAP_ON would stay on for the tests that follow.
        GlobalShaderKeywordMask = 0;
        LightingSceneTest::TearDown();
    }
    Texture2D& MakeMap()
    {
        Texture2D& texture = Make<Texture2D>();
        EXPECT_TRUE(texture.InitTexture(4, 4, RGBA32, 0, 1));
        return texture;
    }
    // Finds the parameter's index by name and reads back what the device holds there. The lookup
    // is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    const BuiltinTexEnv& BoundTexture(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinTextureParam(name, &index)) << name;
        return m_LightDevice.GetBuiltinParamValues().GetTexEnv(index);
    }
    Vector4f BoundVector(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
        return m_LightDevice.GetBuiltinParamValues().GetVector(index);
    }
    Matrix4x4f BoundMatrix(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinMatrixParam(name, &index)) << name;
        return m_LightDevice.GetBuiltinParamValues().GetMatrix(index);
    }
};

TEST_F(LightmapBindingTest, AnEntryWithAFirstMapBindsItsMapsAndKeywords)
{
    Texture2D& first = MakeMap();
    Texture2D& second = MakeMap();
    // Only entry 1 gets maps; entry 0 stays empty for the failing calls at the end.
    std::vector<LightmapData> maps(2);
    maps[1].lightmap = &first;
    maps[1].indirectLightmap = &second;
    m_LightmapSettings->SetLightmaps(maps);
    m_LightmapSettings->SetLightmapsMode(kSingleLightmapsMode);
    // Scale in x and y, offset in z and w. The matrix below holds the same four numbers: the point
    // (1, 1) would go to (0.5 + 0.125, 0.25 + 0.75) = (0.625, 1).
    const Vector4f scaleOffset(0.5F, 0.25F, 0.125F, 0.75F);

    EXPECT_TRUE(SetupLightmapsForRenderer(m_LightmapSettings, 1, scaleOffset, true));
    EXPECT_TRUE(VertexLitKeywordOn("LIGHTMAP_ON"));
    EXPECT_FALSE(VertexLitKeywordOn("LIGHTMAP_OFF"));
    EXPECT_TRUE(VertexLitKeywordOn("DIRLIGHTMAP_OFF"));
    EXPECT_FALSE(VertexLitKeywordOn("DIRLIGHTMAP_ON"));
    EXPECT_EQ(BoundTexture("orvel_Lightmap").texture, first.GetTextureID());
    EXPECT_EQ(BoundTexture("orvel_LightmapInd").texture, second.GetTextureID());
    EXPECT_NE(BoundTexture("orvel_LightmapThird").texture, first.GetTextureID()) << "the missing third map is the default";
    EXPECT_EQ(BoundVector("orvel_LightmapST"), scaleOffset);
    const Matrix4x4f matrix = BoundMatrix("orvel_LightmapMatrix");
    EXPECT_EQ(matrix.Get(0, 0), 0.5F);
    EXPECT_EQ(matrix.Get(1, 1), 0.25F);
    EXPECT_EQ(matrix.Get(0, 3), 0.125F);
    EXPECT_EQ(matrix.Get(1, 3), 0.75F);

    // Same entry and maps, only the mode and the last argument differ. The two directional
    // keywords must swap, so the test also checks that the old one is off.
    m_LightmapSettings->SetLightmapsMode(kDirectionalLightmapsMode);
    EXPECT_TRUE(SetupLightmapsForRenderer(m_LightmapSettings, 1, scaleOffset, false));
    EXPECT_TRUE(VertexLitKeywordOn("DIRLIGHTMAP_ON"));
    EXPECT_FALSE(VertexLitKeywordOn("DIRLIGHTMAP_OFF"));

    // Entry 0 has no first map, entry 5 does not exist, -1 is no lightmap.
    for (int index : {0, 5, -1})
    {
        // The directional call before the loop left LIGHTMAP_ON and DIRLIGHTMAP_ON set, so a
        // refused index must switch them off as well as return false.
        EXPECT_FALSE(SetupLightmapsForRenderer(m_LightmapSettings, index, scaleOffset, false)) << index;
        EXPECT_TRUE(VertexLitKeywordOn("LIGHTMAP_OFF")) << index;
        EXPECT_TRUE(VertexLitKeywordOn("DIRLIGHTMAP_OFF")) << index;
        EXPECT_FALSE(VertexLitKeywordOn("LIGHTMAP_ON")) << index;
        EXPECT_FALSE(VertexLitKeywordOn("DIRLIGHTMAP_ON")) << index;
    }
}

// A vertex-lit diffuse pass: the device's lights over a white material.
const char kVertexLitDiffuseShader[] =
    "Shader \"Test/VertexLitDiffuse\" { SubShader {\n"
    " Pass { Tags { \"LightMode\" = \"Vertex\" } Cull Off\n"
    "  Material { Diffuse (1, 1, 1, 1) Ambient (1, 1, 1, 1) }\n"
    "  Lighting On } } }";

// Adds nothing to its base; it gives these tests a suite name of their own.
class VertexLitPixelTest : public LitPixelTest
{
};

// The front face of the turned cube on the left, a side face on the right.
constexpr int kVertexLitFrontX = 26;
// Both columns are read at half the frame's height and fit the view of the cube that
// MakeLitCubeScene sets up. A change there can move the faces and call for new columns.
constexpr int kVertexLitSideX = 39;

TEST_F(VertexLitPixelTest, TheVertexLitPathLightsTheFacesTowardsADirectionalLightBrighter)
{
    ASSERT_NE(MakeLitCubeScene(kVertexLitDiffuseShader), nullptr);
    std::vector<Object*> cameras;
    FindAllObjectsOfClass(Camera::kClassID, &cameras, false);
    // The scene helper returns only the material, so the camera is found by class. There must be
    // exactly one for cameras[0] to be the scene's.
    ASSERT_EQ(cameras.size(), 1u);
    static_cast<Camera*>(cameras[0])->SetRenderingPath(Camera::kRenderPathVertexLit);

    // Taken before the light is made, so this frame shows ambient light alone and serves as the
    // baseline.
    const std::vector<uint8_t> unlit = Frame();
    EXPECT_EQ(GetOutermostRenderLoop().GetLastPath(), RenderLoop::kRenderPathVertexLit);
    const std::array<int, 3> ambientFront = Pixel(unlit, kVertexLitFrontX, LitPixelTest::kSize / 2);
    EXPECT_GT(ambientFront[0], 10) << "the ambient light reaches the faces";

    // Shining along +z: the front face meets it at 0.6 rad, the side face at 0.97 rad.
    MakeLight("Sun", kLightDirectional);
    // By the cosine law the faces get about 0.83 and 0.57 of the light (cos 0.6 and cos 0.97).
    // Under a white light of full strength that gap is about 66 steps out of 255, which leaves
    // room above the margin of 20.
    const std::vector<uint8_t> lit = Frame();
    const std::array<int, 3> front = Pixel(lit, kVertexLitFrontX, LitPixelTest::kSize / 2);
    const std::array<int, 3> side = Pixel(lit, kVertexLitSideX, LitPixelTest::kSize / 2);
    EXPECT_EQ(Pixel(lit, 1, 1), (std::array<int, 3>{0, 0, 0}));
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_GT(front[c], ambientFront[c] + 60) << "the light adds to the face it meets";
        EXPECT_GT(front[c], side[c] + 20) << "the face towards the light is brighter " << front[c] << " " << side[c];
    }
}
} // namespace

namespace
{
TEST_F(VertexLitPixelTest, TheLitShadersVertexPassLightsTheFacesTowardsTheLightBrighter)
{
    Material* material = MakeLitCubeScene(kLitDiffuseShaderText);
    ASSERT_NE(material, nullptr);
    // White keeps the material from dimming the result and narrowing the gap between the faces.
    material->SetColor(FastPropertyName("_Color"), ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F));
    std::vector<Object*> cameras;
    FindAllObjectsOfClass(Camera::kClassID, &cameras, false);
    ASSERT_EQ(cameras.size(), 1u);
    static_cast<Camera*>(cameras[0])->SetRenderingPath(Camera::kRenderPathVertexLit);
    MakeLight("Sun", kLightDirectional);
    const std::vector<uint8_t> lit = Frame();
    EXPECT_EQ(GetOutermostRenderLoop().GetLastPath(), RenderLoop::kRenderPathVertexLit);
    const std::array<int, 3> front = Pixel(lit, kVertexLitFrontX, LitPixelTest::kSize / 2);
    const std::array<int, 3> side = Pixel(lit, kVertexLitSideX, LitPixelTest::kSize / 2);
    EXPECT_GT(front[0], side[0] + 20) << "the face turned towards the light reads brighter";
    // There is no unlit frame to compare with here, so this bound only shows that the side face is
    // not left black.
    EXPECT_GT(side[0], 30) << "ambient at least";
}
} // namespace
