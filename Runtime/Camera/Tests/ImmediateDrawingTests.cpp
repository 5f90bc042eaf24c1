// Drawing outside the render loop on a recording device: submesh choice,
// DrawMeshNow's matrices before, during and after, and viewport clears by
// the device or by the clear shader's quad.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TestSupport/FakeBuiltinResources.h"

namespace
{
// Swaps a recording device in as the active one and checks what drawing outside the render loop
// sends to it. The device hands out vertex buffers that append each draw to the shared list behind
// Draws(), together with the matrices in force at that moment. For clears it keeps the state seen
// when the quad begins, next to the clears and calls its base class records. SetTarget decides
// which clear path a test exercises, by giving a viewport that covers the target or only part of
// it. Because the draw list is static, it is emptied before each measured draw.
struct DrawCall
{
    uint32_t firstIndexByte;
    uint32_t indexCount;
    Matrix4x4f view;
    Matrix4x4f world;
};

// One list serves every buffer, because the buffers are created inside the mesh code through
// CreateVBO and a test has no list of its own to pass them. It outlives a single test, so SetUp
// empties it.
std::vector<DrawCall>& Draws()
{
    static std::vector<DrawCall> draws;
    return draws;
}

// Keeps each draw with the device's view and world matrices at that moment.
class DrawRecordingVBO : public RecordingVBO
{
public:
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                 uint32_t firstVertex, uint32_t vertexCount) override
    {
        // The matrices have to be read during the draw: DrawMeshNow puts the old ones back before
        // it returns, so a later look at the device would show only the restored values.
        GfxDevice* device = GetActiveGfxDevice();
        Draws().push_back({firstIndexByte, indexCount, device->GetViewMatrix(), device->GetWorldMatrix()});
        RecordingVBO::DrawVBO(channels, firstIndexByte, indexCount, topology, firstVertex, vertexCount);
    }
};

class ImmediateDevice : public RecordingGfxDevice
{
public:
    VBO* CreateVBO() override
    {
        // Returning the recording subclass here is what makes a test mesh's draws reach Draws().
        auto* vbo = new DrawRecordingVBO();
        LinkVBO(*vbo);
        m_LiveVBOs.push_back(vbo);
        return vbo;
    }
    int GetCurrentTargetWidth() const override { return m_TargetWidth; }
    void ImmediateBegin(int primitiveType) override
    {
        // Projection, view and wireframe are copied when the quad begins, since the clear restores
        // state afterwards and the test could no longer see what the quad was drawn with.
        projectionAtQuad = GetProjectionMatrix();
        viewAtQuad = GetViewMatrix();
        wireframeAtQuad = GetWireframe();
        RecordingGfxDevice::ImmediateBegin(primitiveType);
    }
    void ImmediateColor(float r, float g, float b, float a) override { quadColor = ColorRGBA(r, g, b, a); }
    // Colours are appended, not overwritten, so the list's size tells how many passes were applied
    // and its red value tells which one.
    void SetColor(const float color[4]) override { passColors.push_back(ColorRGBA(color[0], color[1], color[2], color[3])); }

    int m_TargetWidth = 0;
    Matrix4x4f projectionAtQuad;
    Matrix4x4f viewAtQuad;
    // Starts as true so that the check for false can pass only if a quad was really begun with
    // wireframe off.
    bool wireframeAtQuad = true;
    ColorRGBA quadColor;
    std::vector<ColorRGBA> passColors;
};

// Compares all 16 elements exactly, without a tolerance. This suits matrices that are passed
// through unchanged or rebuilt by the same calculation, not ones that went through different
// arithmetic.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

Matrix4x4f Translation(float x, float y, float z)
{
    // The offset goes into column 3 of rows 0 to 2. The tests use different offsets as
    // recognisable markers, so a mix-up of view, world and projection shows.
    Matrix4x4f m = Matrix4x4f::Identity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

class ImmediateDrawingTest : public CameraSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraSceneTest::RegisterExtraClassCallbacks();
        Mesh::RegisterClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        CameraSceneTest::SetUp();
        Teolin::PropertySheet::InitGlobals();
        // The device that was active after the base SetUp is remembered so that TearDown can put
        // it back before the base class tears down.
        m_Previous = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Immediate);
        Draws().clear();
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }
    void TearDown() override
    {
        // Meshes go while m_Immediate is still the active device, because their buffers were
        // created by it. Swapping the devices first would release them under the wrong one.
        DeleteMadeObjectsAndMeshes();
        std::vector<Object*> shaders;
        // Shaders still alive at this point are gathered into a separate list first, so destroying
        // them does not disturb the search.
        FindAllObjectsOfClass(Shader::kClassID, &shaders, false);
        for (Object* shader : shaders)
            DestroyObjectImmediate(shader);
        SetActiveGfxDevice(m_Previous);
        CameraSceneTest::TearDown();
        Shader::ForgetErrorShader();
        Teolin::PropertySheet::ReleaseGlobals();
    }

    // A mesh of `count` submeshes, submesh i holding i + 1 triangles.
    Mesh& MeshOfSubmeshes(int count)
    {
        Mesh& mesh = Make<Mesh>();
        const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh.SetVertices(vertices, 4);
        mesh.SetSubMeshCount(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            std::vector<uint32_t> triangles;
            // Submesh 0 gets 3 indices, submesh 1 gets 6 and submesh 2 gets 9, so the index count
            // of a draw is enough to tell which submesh it came from.
            for (int t = 0; t <= i; ++t)
                triangles.insert(triangles.end(), {0, 1, 2});
            EXPECT_TRUE(mesh.SetTriangles(triangles.data(), triangles.size(), i));
        }
        return mesh;
    }
    // The clear shader with one pass per flag combination, pass k setting
    // the constant colour (k / 10, 0, 0, 1), or with `passes` passes.
    Shader& InstallClearShader(FakeBuiltinResources& builtins, int passes = 8)
    {
        std::string text = "Shader \"Hidden/Internal-Clear\" { SubShader {";
        // Pass 3, for example, gets a red value of 0.3, which later arrives in passColors and
        // identifies the chosen pass.
        for (int k = 0; k < passes; ++k)
            text += " Pass { Color (" + std::to_string(k / 10.0) + ", 0, 0, 1) }";
        text += " } }";
        Shader& shader = Make<Shader>();
        EXPECT_TRUE(shader.SetScriptText(text.c_str()));
        builtins.Add("Internal-Clear.shader", shader);
        return shader;
    }
    // ClearViewport compares the viewport with the target size, so both are set together here.
    void SetTarget(int width, int height, const GfxIntRect& viewport)
    {
        m_Immediate.m_TargetWidth = width;
        m_Immediate.m_TargetHeight = height;
        m_Immediate.SetViewport(viewport);
    }

    ImmediateDevice m_Immediate;
    GfxDevice* m_Previous = nullptr;
    ChannelAssigns m_Channels;
};

TEST_F(ImmediateDrawingTest, ASubmeshPastTheLastOrNegativeDrawsTheLast)
{
    Mesh& mesh = MeshOfSubmeshes(2);
    VBO* vbo = mesh.GetSharedVBO(m_Channels.GetSourceMap());
    ASSERT_NE(vbo, nullptr);
    const struct
    {
        int asked;
        // With two submeshes, 5 is past the end and -1 and -7 are negative. All three must give
        // the last submesh with its 6 indices, the same as asking for 1.
        uint32_t indexCount;
    } cases[] = {{0, 3}, {1, 6}, {5, 6}, {-1, 6}, {-7, 6}};
    for (const auto& c : cases)
    {
        Draws().clear();
        DrawMeshSubsetWithVBO(*vbo, mesh, m_Channels, c.asked);
        ASSERT_EQ(Draws().size(), 1u) << c.asked;
        EXPECT_EQ(Draws()[0].indexCount, c.indexCount) << c.asked;
        // Submesh 1 starts after the 3 indices of submesh 0. At 2 bytes an index that is byte 6.
        EXPECT_EQ(Draws()[0].firstIndexByte, c.indexCount == 6 ? 6u : 0u) << c.asked;
    }
    Draws().clear();
    DrawMeshSubset(m_Channels, mesh, -1);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].indexCount, 6u) << "through the shared buffer as well";

    // With a submesh count of 0 there is no last submesh to fall back to. The buffer passed in
    // still belongs to the filled mesh, so a draw would be recorded if the count were not
    // respected.
    Mesh& empty = Make<Mesh>();
    empty.SetSubMeshCount(0);
    Draws().clear();
    DrawMeshSubsetWithVBO(*vbo, empty, m_Channels, 0);
    EXPECT_TRUE(Draws().empty()) << "no submesh, no draw";
}

TEST_F(ImmediateDrawingTest, DrawMeshNowDrawsEverySubmeshWithTheCameraViewAndPutsTheMatricesBack)
{
    Mesh& mesh = MeshOfSubmeshes(3);
    // The camera stands away from the origin, so its view differs from identity and from the
    // matrices set on the device below.
    Camera& camera = MakeCamera("eye", 0.0F, Vector3f(0, 0, -10));
    GetCameraRegistry().SetCurrentCamera(&camera);
    const Matrix4x4f viewBefore = Translation(7, 0, 0);
    const Matrix4x4f worldBefore = Translation(0, 8, 0);
    m_Immediate.SetViewMatrix(viewBefore);
    m_Immediate.SetWorldMatrix(worldBefore);
    const Matrix4x4f world = Translation(1, 2, 3);

    // Here -1 means every submesh, one draw each, whereas for DrawMeshSubset the same value picks
    // the last one.
    DrawMeshNow(m_Channels, mesh, world, -1);
    ASSERT_EQ(Draws().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Draws()[i].indexCount, 3u * (i + 1)) << "submesh " << i;
        EXPECT_TRUE(SameMatrix(Draws()[i].view, camera.GetWorldToCameraMatrix())) << "the current camera's view";
        EXPECT_TRUE(SameMatrix(Draws()[i].world, world));
    }
    EXPECT_TRUE(SameMatrix(m_Immediate.GetViewMatrix(), viewBefore));
    EXPECT_TRUE(SameMatrix(m_Immediate.GetWorldMatrix(), worldBefore));

    Draws().clear();
    DrawMeshNow(m_Channels, mesh, world, 1);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].indexCount, 6u);
    // The registry is reached through a global function, so the pointer is reset before the camera
    // it names is deleted.
    GetCameraRegistry().SetCurrentCamera(nullptr);
}

TEST_F(ImmediateDrawingTest, WithoutACurrentCameraTheDeviceViewStays)
{
    Mesh& mesh = MeshOfSubmeshes(1);
    GetCameraRegistry().SetCurrentCamera(nullptr);
    const Matrix4x4f view = Translation(0, 0, 4);
    m_Immediate.SetViewMatrix(view);
    // A rotation of 90 degrees about z, written as x, y, z, w with sin 45 and cos 45 degrees.
    // Element (1, 0) of its matrix is 2 x z x w, about 1.
    Quaternionf quarterTurn(0.0F, 0.0F, 0.70710677F, 0.70710677F);
    DrawMeshNowWithPose(m_Channels, mesh, Vector3f(5, 6, 7), quarterTurn, 0);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_TRUE(SameMatrix(Draws()[0].view, view));
    const Matrix4x4f& world = Draws()[0].world;
    EXPECT_EQ(world.Get(0, 3), 5.0F);
    EXPECT_EQ(world.Get(1, 3), 6.0F);
    EXPECT_EQ(world.Get(2, 3), 7.0F);
    EXPECT_NEAR(world.Get(1, 0), 1.0F, 1e-6F) << "x turned onto y";
}

TEST_F(ImmediateDrawingTest, AWholeTargetViewportClearsThroughTheDevice)
{
    FakeBuiltinResources builtins;
    // The clear shader is installed although it must not be used. The empty quad list then shows
    // that the device path was chosen, not that a shader was lacking.
    InstallClearShader(builtins);
    SetTarget(320, 480, GfxIntRect{0, 0, 320, 480});
    ClearViewport(7, ColorRGBA(0.5F, 0.25F, 0, 1), 0.75F, 3);
    ASSERT_EQ(m_Immediate.m_Clears.size(), 1u);
    EXPECT_EQ(m_Immediate.m_Clears[0].flags, 7u);
    EXPECT_EQ(m_Immediate.m_Clears[0].color, ColorRGBA(0.5F, 0.25F, 0, 1));
    EXPECT_EQ(m_Immediate.m_Clears[0].depth, 0.75F);
    EXPECT_EQ(m_Immediate.m_Clears[0].stencil, 3);
    EXPECT_TRUE(m_Immediate.m_DrawnImmediateVertices.empty());
}

TEST_F(ImmediateDrawingTest, APartialViewportDrawsTheClearQuadWithThePassOfItsFlags)
{
    FakeBuiltinResources builtins;
    InstallClearShader(builtins);
    SetTarget(320, 480, GfxIntRect{0, 0, 320, 240});
    // Wireframe is on and the projection is unusual before the clear, so the checks can tell a
    // temporary change from a state that was simply left alone.
    m_Immediate.SetWireframe(true);
    const Matrix4x4f projectionBefore = Translation(0, 0, 1);
    m_Immediate.SetProjectionMatrix(projectionBefore);
    ClearViewport(3, ColorRGBA(0, 1, 0, 1), 1.0F, 0);

    EXPECT_TRUE(m_Immediate.m_Clears.empty());
    ASSERT_EQ(m_Immediate.passColors.size(), 1u);
    // Flags 3 select pass 3, whose red is 3 / 10.
    EXPECT_NEAR(m_Immediate.passColors[0].r, 0.3F, 1e-6F) << "pass 3 of 8";
    const std::vector<RecordingGfxDevice::Vertex>& quad = m_Immediate.m_DrawnImmediateVertices;
    ASSERT_EQ(quad.size(), 4u);
    // The corners span the unit square that the orthographic matrix below maps onto the whole
    // viewport, and z = -100 lies on that matrix's far plane.
    const float expected[4][3] = {{0, 0, -100}, {0, 1, -100}, {1, 1, -100}, {1, 0, -100}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(quad[i].x, expected[i][0]) << i;
        EXPECT_EQ(quad[i].y, expected[i][1]) << i;
        EXPECT_EQ(quad[i].z, expected[i][2]) << i;
    }
    EXPECT_EQ(m_Immediate.m_Calls.front(), "ImmediateBegin 2") << "quads";
    EXPECT_EQ(m_Immediate.quadColor, ColorRGBA(0, 1, 0, 1));
    EXPECT_FALSE(m_Immediate.wireframeAtQuad);
    EXPECT_TRUE(m_Immediate.GetWireframe()) << "restored";
    Matrix4x4f ortho;
    ortho.MakeOrthographic(0, 1, 0, 1, -1, 100);
    EXPECT_TRUE(SameMatrix(m_Immediate.projectionAtQuad, ortho));
    EXPECT_TRUE(SameMatrix(m_Immediate.viewAtQuad, Matrix4x4f::Identity()));
    EXPECT_TRUE(SameMatrix(m_Immediate.GetProjectionMatrix(), projectionBefore));
}

TEST_F(ImmediateDrawingTest, AClearShaderWithoutEightPassesOrNoneAtAllDoesNothing)
{
    SetTarget(320, 480, GfxIntRect{0, 0, 320, 240});
    {
        FakeBuiltinResources builtins;
        // Flags 1 would have a pass even among seven, so nothing being drawn shows that the number
        // of passes itself is checked.
        InstallClearShader(builtins, 7);
        ClearViewport(1, ColorRGBA(1, 0, 0, 1), 1.0F, 0);
        EXPECT_TRUE(m_Immediate.m_Calls.empty());
        EXPECT_TRUE(m_Immediate.passColors.empty());
    }
    FakeBuiltinResources none;
    ClearWithShader(1, ColorRGBA(1, 0, 0, 1));
    EXPECT_TRUE(m_Immediate.m_Calls.empty());
    // m_Clears is not emptied in between, so this covers both attempts: neither falls back to a
    // device clear, which would have wiped more than the viewport.
    EXPECT_TRUE(m_Immediate.m_Clears.empty());
}
} // namespace
