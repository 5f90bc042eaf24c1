// Mesh filters hand their mesh to the renderer; the renderer follows mesh
// changes, draws non-uniformly scaled meshes as pre-scaled copies, and
// combines runs of renderers into static and dynamic batches.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/TestSupport/FakeGraphicsCaps.h"
#include "Runtime/Graphics/Tests/RendererTestSupport.h"

namespace
{
using namespace renderertest;

// The log is a function-local static, so the device and all its vertex buffers append to one list
// in call order. It outlives each test, which is why SetUp and Render clear it.
std::vector<std::string>& DrawLog()
{
    static std::vector<std::string> log;
    return log;
}

// Turns a plain draw into "draw N", where N is the index count. Batched and unbatched drawing thus
// end up in the same log and can be told apart by their first word.
class DrawRecordingVBO : public RecordingVBO
{
public:
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology, uint32_t firstVertex,
                 uint32_t vertexCount) override
    {
        DrawLog().push_back("draw " + std::to_string(indexCount));
    }
};

// Records the batching calls instead of filling device buffers.
class BatchRecordingDevice : public RecordingGfxDevice
{
public:
    // The base's CreateVBO is not called, so the link to the device and the entry in the list of
    // live buffers have to be made here. Returning a DrawRecordingVBO is what brings single draws
    // into the log.
    VBO* CreateVBO() override
    {
        auto* vbo = new DrawRecordingVBO();
        LinkVBO(*vbo);
        m_LiveVBOs.push_back(vbo);
        return vbo;
    }
    void BeginStaticBatching(const ChannelAssigns&, int primitiveType) override
    {
        DrawLog().push_back("static begin " + std::to_string(primitiveType));
    }
    // The offset is logged in bytes, not in indices: with 16-bit indices, a part that starts at
    // index 3 logs 6.
    void StaticBatchMesh(uint32_t, uint32_t, const uint16_t*, uint32_t firstIndexByte, uint32_t indexCount) override
    {
        DrawLog().push_back("static mesh " + std::to_string(firstIndexByte) + " " + std::to_string(indexCount));
    }
    void EndStaticBatching(VBO&, const Matrix4x4f&, int transformType) override
    {
        DrawLog().push_back("static end " + std::to_string(transformType));
    }
    // Both limits are totals over the whole batch, not sizes per mesh. Three meshes of 8 vertices
    // and 18 indices log "24 54".
    void BeginDynamicBatching(const ChannelAssigns&, uint32_t, uint32_t maxVertices, uint32_t maxIndices, int) override
    {
        DrawLog().push_back("dynamic begin " + std::to_string(maxVertices) + " " + std::to_string(maxIndices));
    }
    void DynamicBatchMesh(const VertexBufferData&, uint32_t, uint32_t vertexCount, const uint16_t*, uint32_t, uint32_t) override
    {
        DrawLog().push_back("dynamic mesh " + std::to_string(vertexCount));
    }
    // Reads the inverse scale at the moment the batch ends, so the log holds the value in force
    // for the batch and not one set before or after it.
    void EndDynamicBatching(int transformType) override
    {
        DrawLog().push_back("dynamic end " + std::to_string(transformType) + " inverse scale " +
                            std::to_string(GetBuiltinParamValues().GetScale().w));
    }
    void SetInverseScale(float invScale) override
    {
        lastInverseScale = invScale;
        RecordingGfxDevice::SetInverseScale(invScale);
    }
    float lastInverseScale = -1.0F;
};

class MeshRendererTest : public RendererTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that m_Batching is the device left active when the test
        // body starts.
        RendererTest::SetUp();
        DrawLog().clear();
        SetActiveGfxDevice(&m_Batching);
        // The switch is static and outlives a test. Without this line, a test that turns batching
        // off would change the result of the tests that run after it.
        MeshRenderer::SetDynamicBatchingEnabled(true);
    }
    void TearDown() override
    {
        // The base tear-down runs while m_Batching is still active, so whatever it destroys is
        // released through the device that was in use during the test. Only then does m_Device
        // take over again. It has to, because m_Batching is a member of this class and dies before
        // the members of the base.
        RendererTest::TearDown();
        SetActiveGfxDevice(&*m_Device);
    }

    // A fan of `count` vertices in the unit square as triangles (or a line strip).
    Mesh& Fan(uint32_t count, int topology = kMeshTopologyTriangles)
    {
        Mesh& mesh = NewMesh();
        std::vector<Vector3f> vertices;
        for (uint32_t i = 0; i < count; ++i)
            vertices.emplace_back(std::cos(float(i)) * 0.5F, std::sin(float(i)) * 0.5F, 0.0F);
        // The points lie on a circle of radius 0.5 around the origin. No other channel is set, so
        // a fan carries positions only.
        mesh.SetVertices(vertices.data(), vertices.size());
        std::vector<uint32_t> indices;
        if (topology == kMeshTopologyLineStrip)
        {
            // A strip has one index per vertex, so 6 vertices show up as "draw 6".
            for (uint32_t i = 0; i < count; ++i)
                indices.push_back(i);
            EXPECT_TRUE(mesh.SetIndices(indices.data(), indices.size(), 0, topology, 0));
        }
        else
        {
            // The triangles share vertex 0, which gives count - 2 of them: 8 vertices make 6
            // triangles and 18 indices. The condition is written as i + 1 < count because count -
            // 1 would wrap around for an unsigned count of 0.
            for (uint32_t i = 1; i + 1 < count; ++i)
                indices.insert(indices.end(), {0, i, i + 1});
            EXPECT_TRUE(mesh.SetTriangles(indices.data(), indices.size(), 0));
        }
        return mesh;
    }

    // Source channels: vertex plus the first `extra` of normal, colour, uv0.
    static ChannelAssigns Channels(int count)
    {
        ChannelAssigns channels;
        // The two arrays run in parallel, and the loop indexes them without a check, so count must
        // lie between 0 and 4.
        const ShaderChannel sources[] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelColor, kShaderChannelTexCoord0};
        const VertexComponent targets[] = {kVertexCompVertex, kVertexCompNormal, kVertexCompColor, kVertexCompTexCoord0};
        for (int i = 0; i < count; ++i)
            channels.Bind(sources[i], targets[i]);
        return channels;
    }

    // Builds the array RenderMultiple takes, one entry per renderer in the given order. The order
    // matters, since only neighbouring entries can form a batch.
    std::vector<BatchInstanceData> Entries(const std::vector<MeshRenderer*>& renderers)
    {
        std::vector<BatchInstanceData> entries;
        for (MeshRenderer* renderer : renderers)
        {
            // Must come before the reads below, which take the matrix and the transform type from
            // the renderer's stored transform info. Otherwise a scale set by the test might not be
            // in it yet.
            renderer->RefreshTransformAndBounds();
            BatchInstanceData entry;
            entry.matrix = renderer->GetTransformInfo().worldMatrix;
            entry.renderer = renderer;
            entry.subsetIndex = renderer->GetSubsetIndex(0);
            entry.transformType = renderer->GetTransformInfo().transformType;
            entries.push_back(entry);
        }
        return entries;
    }

    // Runs one pass and returns a copy of its log. The log is cleared first, so calls from set-up
    // or from an earlier pass do not count, and the copy stays valid when the next pass clears the
    // list.
    std::vector<std::string> Render(const std::vector<MeshRenderer*>& renderers, int channelCount = 1)
    {
        DrawLog().clear();
        const std::vector<BatchInstanceData> entries = Entries(renderers);
        MeshRenderer::RenderMultiple(entries.data(), entries.size(), Channels(channelCount));
        return DrawLog();
    }

    // Vertex 2 is the corner of the quad at (1, 1, 0). Both x and y are non-zero there, so a scale
    // on either axis shows.
    static Vector3f TopRight(const Mesh& mesh)
    {
        return mesh.GetVertexData().ChannelPointer<Vector3f>(kShaderChannelVertex)[2];
    }

    BatchRecordingDevice m_Batching;
};

// --- Hand-over and mesh messages -------------------------------------------------------

TEST_F(MeshRendererTest, AFilterSetBeforeItsRendererHandsItsMeshOverWhenTheRendererIsAdded)
{
    Mesh& quad = Quad();
    GameObject& gameObject = MakeGameObject("late renderer");
    MeshFilter& filter = AddComponent<MeshFilter>(gameObject);
    // No renderer exists yet to receive the mesh, so the checks below can only pass if adding the
    // renderer fetches it from the filter.
    filter.SetSharedMesh(quad.GetInstanceID());
    MeshRenderer& renderer = AddComponent<MeshRenderer>(gameObject);
    EXPECT_EQ(renderer.GetSharedMesh().GetInstanceID(), quad.GetInstanceID());
    EXPECT_EQ(renderer.GetCachedMesh(), &quad);
    EXPECT_EQ(renderer.GetMeshId(), static_cast<int>(quad.GetMeshID()));

    // The same mesh again leaves the cache untouched; another one replaces it.
    renderer.ResizeMaterials(1);
    // Setting a subset index is what makes the renderer count as statically batched, and it needs
    // the material slot made above. The state serves as a marker here: a real mesh change clears
    // it, so its survival shows that handing over the same mesh did nothing.
    renderer.SetSubsetIndex(0, 0);
    filter.SetSharedMesh(quad.GetInstanceID());
    EXPECT_TRUE(renderer.IsStaticBatched()) << "nothing changed";
    Mesh& other = Quad();
    filter.SetSharedMesh(other.GetInstanceID());
    EXPECT_EQ(renderer.GetCachedMesh(), &other);
    EXPECT_FALSE(renderer.IsStaticBatched()) << "a new mesh ends static batching";
}

TEST_F(MeshRendererTest, MeshChangesReachTheRendererAndADeletedMeshDrawsNothing)
{
    Mesh& quad = Quad();
    MeshRenderer& renderer = MeshObject("follower", &quad);
    AABB bounds;
    renderer.GetWorldBounds(bounds);
    // The extent is half the size: 0.5 for the unit quad, and 2 for the quad of side 4 below.
    EXPECT_EQ(bounds.GetExtent(), Vector3f(0.5F, 0.5F, 0.0F));
    const Vector3f bigger[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    quad.SetVertices(bigger, 4);
    quad.RecalculateBounds();
    renderer.GetWorldBounds(bounds);
    EXPECT_EQ(bounds.GetExtent(), Vector3f(2.0F, 2.0F, 0.0F)) << "the mesh's change marked the bounds dirty";

    DestroyObjectImmediate(&quad);
    // The mesh is already gone, so it must leave the list as well, or the tear-down would destroy
    // it a second time through a dangling pointer.
    m_Meshes.erase(std::find(m_Meshes.begin(), m_Meshes.end(), &quad));
    // The cached pointer is cleared while the stored reference keeps its ID. Drawing therefore has
    // to go by the cached pointer; a non-zero ID does not mean there is a mesh.
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_NE(renderer.GetSharedMesh().GetInstanceID(), 0) << "the reference stays";
    renderer.Render(0, Channels(1));
    EXPECT_TRUE(DrawLog().empty());
    // Forces a new calculation. Without a mesh it gives a zero extent instead of keeping the last
    // extent of 2.
    renderer.MarkBoundsDirty();
    renderer.GetWorldBounds(bounds);
    EXPECT_EQ(bounds.GetExtent(), Vector3f(0, 0, 0));
}

// --- Scale ----------------------------------------------------------------------------------

TEST_F(MeshRendererTest, NonUniformScaleDrawsAScaledCopyRebuiltOnlyWhenTheScaleChanges)
{
    Mesh& quad = Quad();
    MeshRenderer& renderer = MeshObject("tall", &quad);
    Transform& transform = TransformOf(renderer.GetGameObject());
    transform.SetLocalScale(Vector3f(1, 2, 1));
    Mesh* copy = renderer.GetMeshForDrawing();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, &quad);
    EXPECT_EQ(copy->GetHideFlags(), 13);
    EXPECT_EQ(copy->GetVertexCount(), 4u);
    // The corner (1, 1, 0) times the scale (1, 2, 1) gives (1, 2, 0), while the source mesh keeps
    // its own vertices.
    EXPECT_EQ(TopRight(*copy), Vector3f(1.0F, 2.0F, 0.0F)) << "the geometry is pre-scaled";
    EXPECT_EQ(TopRight(quad), Vector3f(1.0F, 1.0F, 0.0F));

    // Moving does not rebuild; a scale within 1e-5 rebuilds nothing either.
    transform.SetPosition(Vector3f(3, 0, 0));
    EXPECT_EQ(renderer.GetMeshForDrawing(), copy);
    transform.SetLocalScale(Vector3f(1, 2.000001F, 1));
    EXPECT_EQ(renderer.GetMeshForDrawing(), copy);
    EXPECT_EQ(TopRight(*copy), Vector3f(1.0F, 2.0F, 0.0F)) << "the copy was not refilled";
    transform.SetLocalScale(Vector3f(1, 3, 1));
    // The same Mesh object is refilled in place, so an equal pointer does not mean equal geometry.
    // The corner has to be read again to see the change.
    EXPECT_EQ(renderer.GetMeshForDrawing(), copy) << "the record is reused";
    EXPECT_EQ(TopRight(*copy), Vector3f(1.0F, 3.0F, 0.0F));
    // A change of the mesh's data refills the copy even at the same scale.
    const Vector3f moved[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    quad.SetVertices(moved, 4);
    EXPECT_EQ(renderer.GetMeshForDrawing(), copy);
    // The moved corner (2, 1, 0) times the scale (1, 3, 1) gives (2, 3, 0).
    EXPECT_EQ(TopRight(*copy), Vector3f(2.0F, 3.0F, 0.0F));

    // Back to uniform scale: the copy goes.
    transform.SetLocalScale(Vector3f(2, 2, 2));
    // A uniform scale is left to the matrix, so the source mesh is drawn directly and the renderer
    // keeps no copy.
    EXPECT_EQ(renderer.GetMeshForDrawing(), &quad);
    EXPECT_EQ(renderer.GetScaledMeshCopy(), nullptr);
}

TEST_F(MeshRendererTest, AnUnreadableMeshThatDroppedItsVerticesDrawsItselfUnderNonUniformScale)
{
    Mesh& quad = Quad();
    // The flag has to be off before AwakeAfterLoad, the step after which the vertices are gone
    // from memory. The vertex count stays at 4, so it cannot tell whether there is anything to
    // scale; the data pointer can.
    quad.SetIsReadable(false);
    quad.AwakeAfterLoad(kAwakeLoadedFromFile);
    ASSERT_EQ(quad.GetVertexData().GetDataPtr(), nullptr) << "the buffer did not need the CPU copy";
    ASSERT_EQ(quad.GetVertexCount(), 4u);
    MeshRenderer& renderer = MeshObject("tall", &quad);
    TransformOf(renderer.GetGameObject()).SetLocalScale(Vector3f(1, 2, 1));
    EXPECT_EQ(renderer.GetMeshForDrawing(), &quad);
    EXPECT_EQ(renderer.GetScaledMeshCopy(), nullptr) << "no copy of vertices that are gone";
}

TEST_F(MeshRendererTest, UniformScaleDrawsTheMeshWithTheFullMatrixAndInverseScale)
{
    Mesh& quad = Quad();
    MeshRenderer& renderer = MeshObject("double", &quad);
    TransformOf(renderer.GetGameObject()).SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(renderer.GetMeshForDrawing(), &quad);
    renderer.RefreshTransformAndBounds();
    const TransformInfo& info = renderer.GetTransformInfo();
    // The inverse of the scale 2 is 0.5. The matrix below still holds the 2, because no scaled
    // copy takes it over.
    EXPECT_FLOAT_EQ(info.invScale, 0.5F);
    EXPECT_FLOAT_EQ(info.worldMatrix.Get(0, 0), 2.0F);
    // Only the low two bits are compared, so other flags in the transform type do not affect the
    // check.
    EXPECT_EQ(info.transformType & 3, kUniformScaleTransform);
}

// --- Batching ----------------------------------------------------------------------------

TEST_F(MeshRendererTest, TwoStaticallyBatchedRenderersMakeOneStaticBatch)
{
    Mesh& combined = NewMesh();
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}};
    combined.SetVertices(vertices, 6);
    combined.SetSubMeshCount(2);
    const uint32_t first[] = {0, 1, 2};
    const uint32_t second[] = {3, 4, 5};
    combined.SetTriangles(first, 3, 0);
    // Both submeshes share one vertex and one index buffer: submesh 0 owns indices 0 to 2 and
    // submesh 1 owns indices 3 to 5.
    combined.SetTriangles(second, 3, 1);
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
    {
        MeshRenderer& renderer = MeshObject("part", &combined);
        renderer.ResizeMaterials(1);
        // Gives the subsets 0, 1, 0, so the third renderer draws the same part as the first and
        // differs from it only in the transform type set below.
        renderer.SetSubsetIndex(0, i % 2);
        renderers.push_back(&renderer);
    }
    EXPECT_EQ(renderers[0]->GetStaticBatchMeshId(), combined.GetInstanceID());
    std::vector<BatchInstanceData> entries = Entries(renderers);
    // The third one is mirrored: another transform type, another run.
    entries[2].transformType = kOddNegativeScaleTransform;
    // Grouping goes by the transform type in the entry: the renderer itself was never mirrored.
    // The first two make the batch, the second of them starting at byte 6 (3 indices of 2 bytes).
    // The third is left as a run of one and is drawn plainly.
    MeshRenderer::RenderMultiple(entries.data(), entries.size(), Channels(1));
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"static begin 0", "static mesh 0 3", "static mesh 6 3", "static end 0", "draw 3"}));
}

// Two limits apply together: at most 300 vertices, and at most 900 values, counted as vertices
// times channels. So 301 x 1 fails on the first limit alone, 225 x 4 = 900 just passes, and 226 x
// 4 = 904 fails. The channels counted are those the pass reads, since the fans have only positions
// set.
TEST_F(MeshRendererTest, DynamicBatchingTakesOnlySmallMeshes)
{
    const struct
    {
        uint32_t vertices;
        int channels;
        bool batches;
    } cases[] = {
        {301, 1, false},
        {300, 1, true},
        {300, 4, false}, // 1200 values
        {225, 4, true},  // 900
        {226, 4, false},
    };
    for (const auto& c : cases)
    {
        Mesh& mesh = Fan(c.vertices);
        EXPECT_EQ(MeshRenderer::CanDynamicBatchMesh(mesh, Channels(c.channels).GetSourceMap(), c.vertices), c.batches)
            << c.vertices << " x " << c.channels;
        MeshRenderer& a = MeshObject("a", &mesh);
        MeshRenderer& b = MeshObject("b", &mesh);
        const std::vector<std::string> log = Render({&a, &b}, c.channels);
        ASSERT_FALSE(log.empty());
        // rfind with position 0 can match only at the start, so this is a prefix test. It checks
        // that the real drawing path decides as CanDynamicBatchMesh does.
        EXPECT_EQ(log[0].rfind("dynamic begin", 0) == 0, c.batches) << c.vertices << " x " << c.channels << ": " << log[0];
        if (!c.batches)
        {
            EXPECT_EQ(log.size(), 2u) << "drawn one by one";
        }
    }
    Mesh& compressed = Fan(10);
    // Ten vertices are far below both limits, so the stream compression alone rules this mesh out.
    compressed.SetStreamCompression(1);
    EXPECT_FALSE(MeshRenderer::CanDynamicBatchMesh(compressed, 1, 10));
}

TEST_F(MeshRendererTest, ADynamicBatchOfUniformlyScaledRenderersDrawsAsNonUniformWithInverseScaleOne)
{
    Mesh& mesh = Fan(8);
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
    {
        MeshRenderer& renderer = MeshObject("scaled", &mesh);
        TransformOf(renderer.GetGameObject()).SetLocalScale(Vector3f(2, 2, 2));
        renderers.push_back(&renderer);
    }
    // Plants a value other than 1, the inverse of the renderers' scale of 2. The 1.000000 in the
    // log must then have been set by the batch itself and cannot be left over.
    m_Batching.SetInverseScale(0.5F);
    EXPECT_EQ(Render(renderers), (std::vector<std::string>{"dynamic begin 24 54", "dynamic mesh 8", "dynamic mesh 8",
                                                           "dynamic mesh 8", "dynamic end 2 inverse scale 1.000000"}));
}

TEST_F(MeshRendererTest, LineStripsAreNeverBatchedDynamically)
{
    Mesh& strip = Fan(6, kMeshTopologyLineStrip);
    MeshRenderer& a = MeshObject("a", &strip);
    MeshRenderer& b = MeshObject("b", &strip);
    // Two equal neighbours with 6 vertices each would fit the limits, so it is the topology that
    // keeps them apart.
    EXPECT_EQ(Render({&a, &b}), (std::vector<std::string>{"draw 6", "draw 6"}));
    MeshRenderer::SetDynamicBatchingEnabled(false);
    Mesh& fan = Fan(8);
    MeshRenderer& c = MeshObject("c", &fan);
    MeshRenderer& d = MeshObject("d", &fan);
    EXPECT_EQ(Render({&c, &d}), (std::vector<std::string>{"draw 18", "draw 18"})) << "batching switched off";
}

// With the device's keep-tangents-out capability, a batchable run whose pass
// reads tangents draws one by one; without tangents, or without the
// capability, it stays one batch.
TEST_F(MeshRendererTest, TangentsKeepARunOutOfDynamicBatchesWhenTheDeviceAsks)
{
    Mesh& mesh = Fan(8);
    MeshRenderer& a = MeshObject("a", &mesh);
    MeshRenderer& b = MeshObject("b", &mesh);
    ChannelAssigns withTangents = Channels(1);
    // The fan has no tangents of its own. What counts is that the pass reads them.
    withTangents.Bind(kShaderChannelTangent, kVertexCompTexCoord1);
    // Built once and used for all cases, so that only the capability and the channels differ
    // between the passes.
    const std::vector<BatchInstanceData> entries = Entries({&a, &b});
    const struct
    {
        bool capability;
        bool tangents;
        bool batches;
    } cases[] = {{false, true, true}, {true, false, true}, {true, true, false}};
    for (const auto& c : cases)
    {
        GraphicsCapabilities caps = GetGraphicsCaps();
        caps.keepTangentsOutOfDynamicBatches = c.capability;
        // Starts from a copy of the current capabilities with one field changed. The fake is local
        // to the loop body, so each case makes its own.
        FakeGraphicsCaps fake(caps);
        DrawLog().clear();
        MeshRenderer::RenderMultiple(entries.data(), entries.size(), c.tangents ? withTangents : Channels(1));
        ASSERT_FALSE(DrawLog().empty());
        EXPECT_EQ(DrawLog()[0].rfind("dynamic begin", 0) == 0, c.batches)
            << "capability " << c.capability << ", tangents " << c.tangents << ": " << DrawLog()[0];
        if (!c.batches)
        {
            EXPECT_EQ(DrawLog(), (std::vector<std::string>{"draw 18", "draw 18"})) << "drawn one by one";
        }
    }
}

TEST_F(MeshRendererTest, EntriesWithoutAMeshAreSkipped)
{
    Mesh& fan = Fan(8);
    MeshRenderer& a = MeshObject("a", &fan);
    MeshRenderer& empty = MeshObject("empty", nullptr);
    MeshRenderer& b = MeshObject("b", &fan);
    // The entry without a mesh also ends the run. Next to each other, a and b would form a dynamic
    // batch; with the gap between them each is a run of one and is drawn singly.
    EXPECT_EQ(Render({&a, &empty, &b}), (std::vector<std::string>{"draw 18", "draw 18"}));
}
} // namespace
