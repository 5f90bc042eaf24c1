// The sky: the Skybox component and its form, which material a camera
// draws, the cube drawn through the device (six faces through the streaming
// buffer or the whole cube in immediate mode) and its projection.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Records what the skybox code sends to a graphics device and compares it with the face table, the
// pass colours and the expected matrices. SkyRecordingGfxDevice notes the current pass colour, and
// its chunk recorder copies that colour and the matrices with the vertices of each streamed chunk.
// The fixture makes this device active after the base set-up and builds shaders whose passes
// differ only in red, so a recorded colour names its pass. A six-pass material is expected in the
// chunk list, other pass counts in the immediate-mode lists. These lists grow until a test clears
// them.
uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The streaming buffer keeps every drawn chunk with the colour the pass set.
class SkyChunkRecorder : public NullDynamicVBO
{
public:
    // A snapshot taken at draw time. The matrices have to be copied here because the sky puts the
    // device's own matrices back before a test can look at them.
    struct Draw
    {
        std::vector<float> floats;
        uint32_t mask;
        uint32_t stride;
        uint32_t vertices;
        int topology;
        float passColor;
        Matrix4x4f world;
        Matrix4x4f projection;
    };
    // DrawChunk is not told the channel mask, so it is kept here. A recorded mask is therefore the
    // one from the latest GetChunk call.
    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int topology, void** outVertices,
                  void** outIndices) override
    {
        m_Mask = channelMask;
        return NullDynamicVBO::GetChunk(channelMask, maxVertices, maxIndices, topology, outVertices, outIndices);
    }
    void DrawChunk(const ChannelAssigns& channels) override
    {
        Draw draw;
        // The stride is in bytes. A quad of 4 vertices with a stride of 20 gives 4 * 20 / 4 = 20
        // floats.
        const size_t floats = GetChunkVertexCount() * GetChunkStride() / sizeof(float);
        const float* begin = reinterpret_cast<const float*>(GetChunkVertices());
        draw.floats.assign(begin, begin + floats);
        draw.mask = m_Mask;
        draw.stride = GetChunkStride();
        draw.vertices = GetChunkVertexCount();
        draw.topology = GetChunkTopology();
        draw.passColor = *m_Color;
        draw.world = m_Device->GetWorldMatrix();
        draw.projection = m_Device->GetProjectionMatrix();
        m_Draws.push_back(draw);
        // The base call comes last, so nothing it does to the chunk can alter the record.
        NullDynamicVBO::DrawChunk(channels);
    }
    // Both pointers are borrowed from the owning device and are read without a null check, so they
    // must be set before the first DrawChunk.
    const float* m_Color = nullptr;
    const GfxDevice* m_Device = nullptr;
    uint32_t m_Mask = 0;
    std::vector<Draw> m_Draws;
};

class SkyRecordingGfxDevice : public LightRecordingGfxDevice
{
public:
    SkyRecordingGfxDevice()
    {
        // The recorder points back into this object, so the device has to stay at the address
        // where it was constructed.
        m_Chunks.m_Color = &m_PassColor;
        m_Chunks.m_Device = this;
    }
    DynamicVBO& GetDynamicVBO() override { return m_Chunks; }
    // The red channel of each pass's constant colour tells the passes apart.
    void SetColor(const float color[4]) override { m_PassColor = color[0]; }
    // Adds one entry per immediate batch, so the length of the list is the number of passes drawn
    // that way.
    void ImmediateEnd() override
    {
        m_ImmediatePassColors.push_back(m_PassColor);
        RecordingGfxDevice::ImmediateEnd();
    }
    SkyChunkRecorder m_Chunks;
    // Starts at a value no test pass uses, so a draw made before any SetColor fails the colour
    // comparison.
    float m_PassColor = -1.0F;
    std::vector<float> m_ImmediatePassColors;
};

// Pass i gets red 0.1 * (i + 1): a count of 2 gives 0.1 and 0.2. The values go through text and
// back, which is why the tests compare them with a tolerance.
std::string PassesWithColors(int count)
{
    std::string passes;
    for (int i = 0; i < count; ++i)
        passes += " Pass { Color (" + std::to_string(0.1 * (i + 1)) + ", 0, 0, 1) }";
    return "Shader \"Sky\" { SubShader {" + passes + " } }";
}

class SkyboxTest : public LightingSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        LightingSceneTest::RegisterExtraClassCallbacks();
        Skybox::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        LightingSceneTest::SetUp();
        // Replaces the base fixture's device only after the base set-up has run. TearDown puts
        // m_LightDevice back before the base tear-down.
        SetActiveGfxDevice(&m_Sky);
        Teolin::PropertySheet::InitGlobals();
    }
    void TearDown() override
    {
        // Objects go first, while m_Sky is still active and the property sheet globals still
        // exist.
        DeleteMadeObjects();
        // MakeSkyMaterial does not add its material to m_Made, so what is left is swept up by
        // class.
        TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, Shader::kClassID});
        Teolin::PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        Shader::ForgetErrorShader();
        SetActiveGfxDevice(&m_LightDevice);
        LightingSceneTest::TearDown();
    }
    // A shader that fails to parse is reported by EXPECT, which does not stop the helper, so a
    // material is still returned. The caller does not own it; TearDown destroys it.
    Material& MakeSkyMaterial(int passCount)
    {
        Shader& shader = Make<Shader>();
        EXPECT_TRUE(shader.SetScriptText(PassesWithColors(passCount).c_str()));
        return *Material::CreateWithShader(&shader, 0);
    }

    SkyRecordingGfxDevice m_Sky;
};

TEST_F(SkyboxTest, ASixPassShaderDrawsSixQuadsThroughTheStreamingBufferFaceIWithPassI)
{
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(1, 2, 3));
    camera.SetFar(50.0F);
    Material& material = MakeSkyMaterial(6);
    Skybox::RenderSkybox(&material, camera);

    const std::vector<SkyChunkRecorder::Draw>& draws = m_Sky.m_Chunks.m_Draws;
    ASSERT_EQ(draws.size(), 6u);
    for (int face = 0; face < 6; ++face)
    {
        const SkyChunkRecorder::Draw& draw = draws[static_cast<size_t>(face)];
        // Position and one texture coordinate: 3 + 2 floats, which makes the stride of 20 bytes
        // checked next.
        EXPECT_EQ(draw.mask, (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0));
        EXPECT_EQ(draw.stride, 20u);
        EXPECT_EQ(draw.vertices, 4u);
        EXPECT_EQ(draw.topology, kDynamicVBOQuadsNoIndices);
        EXPECT_NEAR(draw.passColor, 0.1F * static_cast<float>(face + 1), 1e-5F) << "face " << face << " with pass " << face;
        ASSERT_EQ(draw.floats.size(), 20u);
        for (int v = 0; v < 4; ++v)
        {
            const SkyboxFaceVertex& want = kSkyboxFaces[face][v];
            // Five floats per vertex, so vertex 3 starts at float 15.
            const float* got = &draw.floats[static_cast<size_t>(v) * 5];
            EXPECT_EQ(got[0], want.x);
            EXPECT_EQ(got[1], want.y);
            EXPECT_EQ(got[2], want.z);
            EXPECT_EQ(got[3], want.u);
            EXPECT_EQ(got[4], want.v);
        }
    }
    // The table itself: face 0 is +z, face 4 +y, uv (0, 1) first.
    EXPECT_EQ(kSkyboxFaces[0][0].z, 1.0F);
    EXPECT_EQ(kSkyboxFaces[4][2].y, 1.0F);
    EXPECT_EQ(kSkyboxFaces[1][0].x, 1.0F);
    EXPECT_EQ(kSkyboxFaces[5][3].u, 0.0F);
    EXPECT_TRUE(m_Sky.m_DrawnImmediateVertices.empty());
}

TEST_F(SkyboxTest, OtherPassCountsDrawTheWholeCubeInEachPassWithDirectionsAsCoordinates)
{
    Camera& camera = MakeCamera("Main");
    struct Case
    {
        // Counts on both sides of six show that only exactly six passes select the streaming path.
        int passes;
        size_t immediateDraws;
    } cases[] = {{1, 1}, {2, 2}, {7, 7}};
    for (const Case& c : cases)
    {
        // The device outlives the loop, so the records of the previous case have to go before the
        // next count is checked.
        m_Sky.m_ImmediatePassColors.clear();
        m_Sky.m_Chunks.m_Draws.clear();
        Material& material = MakeSkyMaterial(c.passes);
        Skybox::RenderSkybox(&material, camera);
        ASSERT_EQ(m_Sky.m_ImmediatePassColors.size(), c.immediateDraws) << c.passes;
        for (size_t p = 0; p < c.immediateDraws; ++p)
            EXPECT_NEAR(m_Sky.m_ImmediatePassColors[p], 0.1F * static_cast<float>(p + 1), 1e-5F);
        EXPECT_TRUE(m_Sky.m_Chunks.m_Draws.empty());
        // Six faces of four vertices. The list is not cleared between cases or passes, so 24 after
        // seven passes means it holds one batch, not the sum.
        ASSERT_EQ(m_Sky.m_DrawnImmediateVertices.size(), 24u);
        for (size_t i = 0; i < 24; ++i)
        {
            // Vertex 13, for example, is face 3, corner 1.
            const SkyboxFaceVertex& want = kSkyboxFaces[i / 4][i % 4];
            EXPECT_EQ(m_Sky.m_DrawnImmediateVertices[i].x, want.x);
            EXPECT_EQ(m_Sky.m_DrawnImmediateVertices[i].y, want.y);
            EXPECT_EQ(m_Sky.m_DrawnImmediateVertices[i].z, want.z);
            // The coordinate is the corner position itself, with three components; the table's u
            // and v play no part on this path.
            EXPECT_EQ(m_Sky.m_ImmediateTexCoords[i].x, want.x);
            EXPECT_EQ(m_Sky.m_ImmediateTexCoords[i].y, want.y);
            EXPECT_EQ(m_Sky.m_ImmediateTexCoords[i].z, want.z);
        }
    }
    // No material, nothing drawn.
    m_Sky.m_ImmediatePassColors.clear();
    Skybox::RenderSkybox(nullptr, camera);
    EXPECT_TRUE(m_Sky.m_ImmediatePassColors.empty());
}

TEST_F(SkyboxTest, TheCubeSitsAtTenTimesFarAroundTheCameraAndTheDeviceMatricesComeBack)
{
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(1, 2, 3));
    camera.SetFar(50.0F);
    // Three different non-identity matrices, so that a matrix left unrestored or swapped with
    // another shows up below.
    Matrix4x4f world, view, projection;
    world.MakeTranslation(Vector3f(7, 8, 9));
    view.MakeScale(Vector3f(2, 2, 2));
    projection.MakeOrthographic(-1, 1, -1, 1, 0, 5);
    m_Sky.SetViewMatrix(view);
    m_Sky.SetWorldMatrix(world);
    m_Sky.SetProjectionMatrix(projection);

    Material& material = MakeSkyMaterial(6);
    Skybox::RenderSkybox(&material, camera);
    ASSERT_EQ(m_Sky.m_Chunks.m_Draws.size(), 6u);
    const Matrix4x4f& drawnWorld = m_Sky.m_Chunks.m_Draws[0].world;
    // Ten times the far distance of 50.
    EXPECT_FLOAT_EQ(drawnWorld.Get(0, 0), 500.0F);
    EXPECT_FLOAT_EQ(drawnWorld.Get(1, 1), 500.0F);
    EXPECT_FLOAT_EQ(drawnWorld.Get(2, 2), 500.0F);
    EXPECT_EQ(drawnWorld.GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(drawnWorld.Get(0, 1), 0.0F) << "no rotation";
    // Compared as bits because the entry is so close to -1 that a tolerance would hide a change.
    EXPECT_EQ(BitsOf(m_Sky.m_Chunks.m_Draws[0].projection.Get(2, 2)), 0xBF7FFFEFu);
    EXPECT_TRUE(CompareApproximately(m_Sky.GetWorldMatrix(), world, 1e-6F));
    EXPECT_TRUE(CompareApproximately(m_Sky.GetViewMatrix(), view, 1e-6F));
    EXPECT_TRUE(CompareApproximately(m_Sky.GetProjectionMatrix(), projection, 1e-6F));

    Matrix4x4f sky;
    MakeSkyboxProjection(camera, camera.GetNear() * 0.01F, sky);
    Matrix4x4f cameraProjection;
    camera.MakeProjectionWithNear(camera.GetNear() * 0.01F, cameraProjection);
    EXPECT_EQ(BitsOf(sky.Get(2, 2)), 0xBF7FFFEFu);
    // This entry scales with the near distance. Dividing by it leaves a constant, so the same
    // pattern is expected for the near distance of 0.5 further down.
    EXPECT_EQ(BitsOf(sky.Get(2, 3) / (camera.GetNear() * 0.01F)), 0xBFFFFFF8u);
    EXPECT_EQ(sky.Get(3, 2), -1.0F);
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // These three entries are the sky's own and are checked above; the other thirteen must
            // match the camera's projection exactly.
            if ((row == 2 && (column == 2 || column == 3)) || (row == 3 && column == 2))
                continue;
            EXPECT_EQ(sky.Get(row, column), cameraProjection.Get(row, column)) << row << " " << column;
        }
    }
    // A far corner lies at sqrt(3) x 10 x far and still clips inside: its depth is just below 1.
    const Vector3f corner = camera.GetPosition() + Vector3f(1, 1, 1) * (10.0F * camera.GetFar());
    const Vector3f eye = camera.GetWorldToCameraMatrix().MultiplyPoint3(corner);
    const float z = sky.Get(2, 2) * eye.z + sky.Get(2, 3);
    const float w = sky.Get(3, 2) * eye.z + sky.Get(3, 3);
    // The depth is only meaningful for a corner in front of the camera, where w is positive.
    if (w > 0.0F)
    {
        EXPECT_LT(z / w, 1.0F);
        EXPECT_GT(z / w, 0.99F);
    }

    // An orthographic camera still gets a perspective sky: with -1 and 1 in the last row, w is 1 -
    // eye.z, so a point at eye.z = -500 is divided by 501.
    camera.SetOrthographic(true);
    MakeSkyboxProjection(camera, 0.5F, sky);
    EXPECT_EQ(BitsOf(sky.Get(2, 2)), 0xBF7FFFEFu);
    EXPECT_EQ(sky.Get(3, 2), -1.0F);
    EXPECT_EQ(BitsOf(sky.Get(2, 3) / 0.5F), 0xBFFFFFF8u);
    EXPECT_EQ(sky.Get(3, 3), 1.0F);
    EXPECT_EQ(sky.Get(0, 0), 1.0F);
    EXPECT_EQ(sky.Get(1, 1), 1.0F);
}

TEST_F(SkyboxTest, TheComponentWinsOnlyWhenEnabledAndWithAMaterialAndOnlyClearFlagOneDraws)
{
    Camera& camera = MakeCamera("Main");
    // The pass counts differ on purpose: the scene material draws in immediate mode with one
    // entry, the component's own through six chunks.
    Material& scene = MakeSkyMaterial(1);
    Material& own = MakeSkyMaterial(6);
    m_RenderSettings->SetSkyboxMaterial(&scene);
    EXPECT_EQ(camera.GetSkyboxMaterial(), &scene) << "no component";

    Skybox& skybox = AddComponent<Skybox>(camera.GetGameObject());
    EXPECT_TRUE(skybox.GetEnabled());
    EXPECT_EQ(skybox.GetMaterial(), nullptr);
    EXPECT_EQ(camera.GetSkyboxMaterial(), &scene) << "a component without a material";
    skybox.SetMaterial(&own);
    EXPECT_EQ(camera.GetSkyboxMaterial(), &own);
    skybox.SetEnabled(false);
    EXPECT_EQ(camera.GetSkyboxMaterial(), &scene) << "a disabled component";
    // Enabled again first, so that the fallback below is caused by the destroyed material and not
    // by the disabled component.
    skybox.SetEnabled(true);
    DestroyObjectImmediate(&own);
    EXPECT_EQ(skybox.GetMaterial(), nullptr) << "a missing material resolves to none";
    EXPECT_EQ(camera.GetSkyboxMaterial(), &scene);

    // The component's material is gone by now, so the single expected entry comes from the scene
    // material.
    for (uint32_t flags : {Camera::kClearSolidColor, Camera::kClearDepthOnly, Camera::kClearNothing, Camera::kClearSkybox})
    {
        m_Sky.m_ImmediatePassColors.clear();
        camera.SetClearFlags(flags);
        camera.RenderSkybox();
        EXPECT_EQ(m_Sky.m_ImmediatePassColors.size(), flags == Camera::kClearSkybox ? 1u : 0u) << flags;
    }
    // The loop ended on kClearSkybox, so the empty result below comes from the missing material
    // and not from the clear flags.
    m_RenderSettings->SetSkyboxMaterial(nullptr);
    m_Sky.m_ImmediatePassColors.clear();
    camera.RenderSkybox();
    EXPECT_TRUE(m_Sky.m_ImmediatePassColors.empty()) << "no material anywhere";
}

TEST_F(SkyboxTest, TheRenderLoopDrawsTheSkyAfterTheOpaqueObjects)
{
    InstallCameraRenderLoop();
    Camera& camera = MakeCamera("Main");
    Material& own = MakeSkyMaterial(6);
    // No clear flags are set for the first frame, so it relies on those MakeCamera leaves on the
    // camera.
    AddComponent<Skybox>(camera.GetGameObject()).SetMaterial(&own);
    RenderFrame();
    EXPECT_EQ(m_Sky.m_Chunks.m_Draws.size(), 6u);
    // Emptied so that the second frame is judged only by its own draws.
    m_Sky.m_Chunks.m_Draws.clear();
    camera.SetClearFlags(Camera::kClearSolidColor);
    RenderFrame();
    EXPECT_TRUE(m_Sky.m_Chunks.m_Draws.empty());
}

TEST_F(SkyboxTest, TheFormIsTheBehaviourThenTheMaterialReference)
{
    GameObject& gameObject = MakeGameObject("Sky", false);
    // Added by hand so that DeleteMadeObjects in TearDown destroys the object together with its
    // component.
    m_Made.push_back(&gameObject);
    Skybox& source = AddComponent<Skybox>(gameObject);
    source.SetMaterial(&MakeSkyMaterial(1));
    const TypeTree tree = BuildObjectTree(source, 0);
    EXPECT_EQ(std::string(tree.m_Type.c_str()), "Skybox");
    ASSERT_EQ(tree.m_Children.size(), 3u);
    EXPECT_EQ(std::string(ChildAt(tree, 1).m_Name.c_str()), "m_Enabled");
    const TypeTree& reference = ChildAt(tree, 2);
    EXPECT_EQ(std::string(reference.m_Name.c_str()), "m_CustomSkybox");
    EXPECT_EQ(std::string(reference.m_Type.c_str()), "PPtr<Material>");
    EXPECT_EQ(reference.m_MetaFlag & 2048, 2048u);
    ASSERT_EQ(reference.m_Children.size(), 2u);
    EXPECT_EQ(std::string(ChildAt(reference, 0).m_Name.c_str()), "m_FileID");
    EXPECT_EQ(std::string(ChildAt(reference, 1).m_Name.c_str()), "m_PathID");
}
} // namespace
