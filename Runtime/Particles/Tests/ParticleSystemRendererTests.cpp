// The particle system renderer drawing into a recording streaming buffer:
// its serialized form, the hierarchy it draws as one set, chunking, runs of
// renderers, sorting, the quads' sizes and sheet coordinates, and mesh
// particles.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Particles/Modules/CurveModules.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleRenderData.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using particle_test::ParticleSceneTest;
using particle_test::SystemSpec;

// A streaming buffer that keeps every drawn chunk and can refuse chunks.
class ChunkRecordingVBO : public DynamicVBO
{
public:
    // The record of one chunk. GetChunk first fills the two counts with the requested maxima, then
    // ReleaseChunk replaces them with the numbers really used, so a drawn chunk shows what was
    // written and not what was reserved.
    struct Chunk
    {
        uint32_t mask = 0;
        uint32_t vertices = 0;
        uint32_t indices = 0;
        int topology = -1;
        std::vector<uint8_t> vertexBytes;
        std::vector<uint16_t> indexValues;
    };

    // Hands out memory owned by this object. The pointers hold until the next successful request,
    // which resizes both buffers, so only one chunk can be filled at a time.
    bool GetChunk(uint32_t mask, uint32_t maxVertices, uint32_t maxIndices, int topology, void** outVertices, void** outIndices) override
    {
        ++requests;
        // The counter has already been raised, so a refused request is counted too. With
        // refuseFrom 1 the first request passes (1 > 1 is false) and the second is refused; with 0
        // the very first one fails.
        if (refuseFrom >= 0 && requests > refuseFrom)
            return false;
        m_Pending = Chunk{mask, maxVertices, maxIndices, topology, {}, {}};
        // The buffer is cleared for each chunk, so vertices that the renderer does not write show
        // as zeros and not as leftovers of the chunk before.
        m_Vertices.assign(static_cast<size_t>(GetDefaultVertexStride(mask)) * maxVertices, 0);
        m_Indices.assign(maxIndices, 0);
        *outVertices = m_Vertices.data();
        // Quad drawing asks for no indices and gets a null index pointer; a caller that has no use
        // for indices may also pass a null outIndices.
        if (outIndices != nullptr)
            *outIndices = maxIndices != 0 ? m_Indices.data() : nullptr;
        return true;
    }
    // Keeps only the used front part of each buffer. The counts must not exceed the maxima given
    // to GetChunk, because the copies take that many elements from buffers of exactly that size.
    void ReleaseChunk(uint32_t vertices, uint32_t indices) override
    {
        m_Pending.vertices = vertices;
        m_Pending.indices = indices;
        m_Pending.vertexBytes.assign(m_Vertices.begin(), m_Vertices.begin() + static_cast<std::ptrdiff_t>(GetDefaultVertexStride(m_Pending.mask) * vertices));
        m_Pending.indexValues.assign(m_Indices.begin(), m_Indices.begin() + indices);
    }
    // Stores a copy, so filling the next chunk leaves the earlier records unchanged. A chunk that
    // is released but never drawn does not appear in the list.
    void DrawChunk(const ChannelAssigns&) override { drawn.push_back(m_Pending); }

    std::vector<Chunk> drawn;
    // Counts over the whole life of the buffer. A test that changes refuseFrom midway has to reset
    // this as well, since the refusal compares the running total.
    int requests = 0;
    // Requests after this many are refused; -1 never.
    int refuseFrom = -1;

private:
    Chunk m_Pending;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
};

// Gives the renderer the recording buffer in place of a real one and keeps each batching report as
// {triangles, vertices, batched}, in the order of the calls.
class ParticleDrawDevice : public RecordingGfxDevice
{
public:
    DynamicVBO& GetDynamicVBO() override { return vbo; }
    void AddBatchingStats(int triangles, int vertices, int batched) override { batches.push_back({triangles, vertices, batched}); }

    ChunkRecordingVBO vbo;
    std::vector<std::vector<int>> batches;
};

// Views the raw bytes as quad vertices, four per particle. This fits only chunks that were drawn
// as quads; mesh chunks use another vertex mask. The pointer refers to the chunk's own bytes and
// ends with them, for example when the drawn list is cleared.
const ParticleQuadVertex* Quads(const ChunkRecordingVBO::Chunk& chunk)
{
    return reinterpret_cast<const ParticleQuadVertex*>(chunk.vertexBytes.data());
}

// Corners 0 and 2 are diagonal opposites, so their midpoint is the particle's position. With
// corners (2, 5) and (4, 3) it gives (3, 4). It does not hold for stretched quads, which lie
// behind the particle.
Vector3f QuadCentre(const ParticleQuadVertex* quad)
{
    return (quad[0].position + quad[2].position) * 0.5F;
}

class ParticleRendererTest : public ParticleSceneTest
{
protected:
    // The device active before the test is remembered first, then the recording one takes its
    // place. The camera must be current before a test renders, and the device starts with that
    // camera's view matrix.
    void SetUp() override
    {
        ParticleSceneTest::SetUp();
        m_Previous = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Device);
        GameObject& cameraObject = MakeGameObject("Camera", true);
        m_Made.push_back(&cameraObject);
        m_Camera = &AddComponent<Camera>(cameraObject);
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(10.0F);
        GetCameraRegistry().SetCurrentCamera(m_Camera);
        m_Device.SetViewMatrix(m_Camera->GetWorldToCameraMatrix());
    }
    // The recording device stays active while the base fixture tears down and is replaced last. It
    // is a member of this fixture, so leaving it active would keep a pointer to a destroyed
    // object.
    void TearDown() override
    {
        GetCameraRegistry().SetCurrentCamera(nullptr);
        ParticleSceneTest::TearDown();
        SetActiveGfxDevice(m_Previous);
    }

    // A system holding `count` particles from one burst, with a renderer when asked.
    ParticleSystem& SystemWith(const char* name, int count, bool withRenderer = true, GameObject* parent = nullptr)
    {
        SystemSpec spec;
        spec.bursts = {{0.0F, count}};
        // Far above the largest burst used here, so the particle limit does not cut a count short.
        spec.maxParticles = 100000;
        spec.withRenderer = withRenderer;
        spec.parent = parent;
        ParticleSystem& system = MakeSystem(name, spec);
        system.Play();
        // One small step makes the burst at time 0 happen; until then the system holds no
        // particles.
        system.Simulate(false, 0.02F);
        // A non-fatal check, because gtest's ASSERT macros return without a value and cannot be
        // used in a function that returns a reference.
        EXPECT_EQ(system.GetParticleCount(), static_cast<size_t>(count));
        return system;
    }

    // Sums over all chunks, for tests that care how much was drawn and not how it was split. Four
    // vertices stand for one quad particle.
    size_t DrawnVertices() const
    {
        size_t total = 0;
        for (const ChunkRecordingVBO::Chunk& chunk : m_Device.vbo.drawn)
            total += chunk.vertices;
        return total;
    }

    ParticleDrawDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    Camera* m_Camera = nullptr;
    ChannelAssigns m_Channels;
};

using ParticleRendererFileTest = ParticleRendererTest;
using ParticleHierarchyDrawTest = ParticleRendererTest;
using ParticleChunkTest = ParticleRendererTest;
using ParticleVertexTest = ParticleRendererTest;

// Checks the stored order of the fields by name, then that the values survive a round trip.
TEST_F(ParticleRendererFileTest, TheSortModeIsStoredAfterTheNormalBiasAndTheFormReadsBack)
{
    ParticleSystemRenderer& renderer = Make<ParticleSystemRenderer>();
    const TypeTree tree = BuildObjectTree(renderer, 0);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    // A name that is not found gives the size of the list, one past the last index. A missing
    // m_Enabled therefore fails the less-than check below and does not pass as position 0.
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    // Comparing the last twelve names as a whole fixes their order and also that nothing is stored
    // after m_Mesh3.
    const std::vector<std::string> tail(names.end() - 12, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"m_RenderMode", "m_MaxParticleSize", "m_CameraVelocityScale", "m_VelocityScale", "m_LengthScale",
                                              "m_SortingFudge", "m_NormalDirection", "m_SortMode", "m_Mesh", "m_Mesh1", "m_Mesh2", "m_Mesh3"}));
    EXPECT_LT(at("m_Enabled"), at("m_RenderMode")) << "the Renderer fields come first";

    renderer.SetRenderMode(kParticleRenderStretched);
    renderer.SetSortMode(kParticleSortOldestFirst);
    renderer.SetLengthScale(3.5F);
    renderer.SetNormalDirection(0.25F);
    ParticleSystemRenderer& copy = Make<ParticleSystemRenderer>();
    ExpectObjectRoundTrip(renderer, copy);
    EXPECT_EQ(copy.GetSortMode(), kParticleSortOldestFirst);
    EXPECT_EQ(copy.GetRenderMode(), kParticleRenderStretched);
    EXPECT_EQ(copy.GetLengthScale(), 3.5F);
    DestroyObjectImmediate(&renderer);
    DestroyObjectImmediate(&copy);
}

// The first two rows give a negative and a NaN size limit, both taken as 0, and normals outside 0
// to 1 on either side: 1.5 becomes 1 and -0.5 becomes 0. The third row must pass unchanged. The
// last shows that a limit of 0 is kept and that a NaN normal becomes 0.
TEST_F(ParticleRendererFileTest, TheConsistencyCheckZeroesABadSizeLimitAndClampsTheNormalBias)
{
    struct Case
    {
        float maxSize, normal, expectedMaxSize, expectedNormal;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{-1.0F, 1.5F, 0.0F, 1.0F}, Case{nan, -0.5F, 0.0F, 0.0F}, Case{0.25F, 0.5F, 0.25F, 0.5F}, Case{0.0F, nan, 0.0F, 0.0F}})
    {
        ParticleSystemRenderer& renderer = Make<ParticleSystemRenderer>();
        renderer.SetMaxParticleSize(c.maxSize);
        renderer.SetNormalDirection(c.normal);
        // Written and read back as a file gives it, then checked.
        ParticleSystemRenderer& loaded = Make<ParticleSystemRenderer>();
        const std::vector<uint8_t> bytes = WriteObjectBytes(renderer, 0);
        ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { loaded.ReadObjectData(transfer); }));
        loaded.CheckConsistency();
        EXPECT_EQ(loaded.GetMaxParticleSize(), c.expectedMaxSize) << c.maxSize;
        EXPECT_EQ(loaded.GetNormalDirection(), c.expectedNormal) << c.normal;
        DestroyObjectImmediate(&renderer);
        DestroyObjectImmediate(&loaded);
    }
}

// A stretched quad of one particle moving along x seen by a moving camera,
// from a renderer written and read back as a file gives it.
TEST_F(ParticleRendererFileTest, StretchScalesThatAreNoFiniteNumberReadBackAsZeroAndKeepTheQuadFinite)
{
    // The values index the defaults and read arrays below, so the order here must match the order
    // in which the getters are called there.
    enum Scale
    {
        kCameraVelocity,
        kVelocity,
        kLength
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Scale scale;
        float stored, expected;
    };
    const Case cases[] = {{kCameraVelocity, nan, 0.0F}, {kCameraVelocity, inf, 0.0F}, {kCameraVelocity, -inf, 0.0F},
                          {kVelocity, nan, 0.0F},       {kVelocity, inf, 0.0F},       {kVelocity, -inf, 0.0F},
                          {kLength, nan, 0.0F},         {kLength, inf, 0.0F},         {kLength, -inf, 0.0F},
                          {kCameraVelocity, 0.5F, 0.5F}, {kVelocity, -0.25F, -0.25F}, {kLength, 3.5F, 3.5F}};
    ParticleCameraView view;
    view.orthographic = true;
    view.farPlaneWidth = 100.0F;
    // Moving along every axis, so that an infinite scale meets no zero.
    view.velocity = Vector3f(0.5F, 1, 0.25F);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " stored " << c.stored);
        ParticleSystemRenderer& renderer = Make<ParticleSystemRenderer>();
        renderer.ResetToDefaults();
        renderer.SetRenderMode(kParticleRenderStretched);
        // Taken before the scale under test is set, so that the other two can be compared with
        // what they were.
        const float defaults[3] = {renderer.GetCameraVelocityScale(), renderer.GetVelocityScale(), renderer.GetLengthScale()};
        if (c.scale == kCameraVelocity)
        {
            renderer.SetCameraVelocityScale(c.stored);
        }
        else if (c.scale == kVelocity)
        {
            renderer.SetVelocityScale(c.stored);
        }
        else
        {
            renderer.SetLengthScale(c.stored);
        }
        ParticleSystemRenderer& loaded = Make<ParticleSystemRenderer>();
        const std::vector<uint8_t> bytes = WriteObjectBytes(renderer, 0);
        ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { loaded.ReadObjectData(transfer); }));
        loaded.CheckConsistency();
        const float read[3] = {loaded.GetCameraVelocityScale(), loaded.GetVelocityScale(), loaded.GetLengthScale()};
        // Only the scale under test may change. For a NaN velocity scale the result is the default
        // camera scale, 0, and the default length scale.
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(read[k], k == c.scale ? c.expected : defaults[k]) << "scale " << k;
        }

        // From here the repaired settings are used to build a real quad, one step further than
        // checking the getters: the scales enter the corner positions, where a single NaN or
        // infinity would spread.
        ParticleArrays store;
        store.Resize(1);
        // Negative z lies in front of the view, and the velocity along x gives the stretch a
        // direction.
        store.position[0] = Vector3f(0, 0, -5);
        store.velocity[0] = Vector3f(1, 0, 0);
        store.animatedVelocity[0] = Vector3f(0, 0, 0);
        store.rotation[0] = 0.0F;
        ParticleRenderData data(1);
        data.Allocate();
        data.sizes[0] = 1.0F;
        data.colors[0] = PackedColorRGBA(255, 255, 255, 255);
        // The constants are built from the loaded renderer, not from the one that was set up, so
        // they carry the scales as CheckConsistency left them.
        ParticleGeometryConstants constants;
        BuildParticleGeometryConstants(constants, Matrix4x4f::Identity(), Matrix4x4f::Identity(), loaded, view, 1, 1, false);
        ParticleQuadVertex quad[4];
        WriteParticleQuadVertices(constants, store, data, 0, 1, quad);
        for (const ParticleQuadVertex& corner : quad)
        {
            EXPECT_TRUE(std::isfinite(corner.position.x) && std::isfinite(corner.position.y) && std::isfinite(corner.position.z));
        }
        DestroyObjectImmediate(&renderer);
        DestroyObjectImmediate(&loaded);
    }
}

// Root and child hold 15 particles together, expected in one chunk of 60 vertices. Sorting the two
// systems separately would not satisfy the order check.
TEST_F(ParticleHierarchyDrawTest, ARendererlessChildIsDrawnWithTheRootAsOneSortedSet)
{
    ParticleSystem& root = SystemWith("Root", 10);
    ParticleSystem& child = SystemWith("Child", 5, false, &root.GetGameObject());
    // Depths that interleave the two systems.
    for (size_t i = 0; i < 10; ++i)
        root.GetParticles().position[i] = Vector3f(0, 0, -2.0F * static_cast<float>(i));
    // The root's z values are even, 0 to -18, and the child's are odd, -1, -5, -9, -13 and -17.
    // There are no ties, and child particles fall between root particles, so drawing one system
    // after the other could not come out sorted.
    for (size_t i = 0; i < 5; ++i)
        child.GetParticles().position[i] = Vector3f(0, 0, -4.0F * static_cast<float>(i) - 1.0F);
    ParticleSystemRenderer& renderer = *root.GetRenderer();
    renderer.SetSortMode(kParticleSortByDistance);
    renderer.Render(0, m_Channels);
    ASSERT_EQ(m_Device.vbo.drawn.size(), 1u);
    const ChunkRecordingVBO::Chunk& chunk = m_Device.vbo.drawn[0];
    ASSERT_EQ(chunk.vertices, 60u);
    // In camera space farther is more negative.
    std::vector<float> depths;
    for (size_t q = 0; q < 15; ++q)
        depths.push_back(QuadCentre(Quads(chunk) + 4 * q).z);
    EXPECT_TRUE(std::is_sorted(depths.begin(), depths.end())) << "drawn from the farthest to the nearest";
    EXPECT_EQ(root.GetParticleCount(), 10u) << "gathering leaves the systems' own stores";

    // With its own renderer the child is drawn by that one.
    AddComponent<ParticleSystemRenderer>(child.GetGameObject());
    // The list grows with each Render, so it is emptied to see the second draw alone. That draw
    // holds 10 x 4 = 40 vertices, the root's own particles.
    m_Device.vbo.drawn.clear();
    renderer.Render(0, m_Channels);
    ASSERT_EQ(m_Device.vbo.drawn.size(), 1u);
    EXPECT_EQ(m_Device.vbo.drawn[0].vertices, 40u);
}

// The walk down the hierarchy stops at an object without a particle system. Had it gone on through
// the gap, the count would be 17 and the draw 68 vertices.
TEST_F(ParticleHierarchyDrawTest, ASystemBelowAChildWithoutParticleSystemIsNotDrawnByTheRoot)
{
    ParticleSystem& root = SystemWith("Root", 10);
    GameObject& gap = MakePlainObject("Gap", &root.GetGameObject());
    SystemWith("Grandchild", 7, false, &gap);
    size_t counted = 0;
    ParticleSystemRenderer::CountHierarchyParticles(root, true, counted);
    EXPECT_EQ(counted, 10u);
    root.GetRenderer()->Render(0, m_Channels);
    EXPECT_EQ(DrawnVertices(), 40u);
}

// The root emits nothing, so its bounds come from the child's single particle. That particle is
// stored in world space and has to be brought into the local space of the root's renderer before
// it is merged.
TEST_F(ParticleHierarchyDrawTest, AWorldSpaceRendererlessChildMergesItsBoundsThroughTheRootRenderersTransform)
{
    SystemSpec rootSpec;
    rootSpec.withRenderer = true;
    rootSpec.position = Vector3f(10, 0, 0);
    ParticleSystem& root = MakeSystem("Root", rootSpec);
    SystemSpec childSpec;
    // Makes the child keep its particles in world space and not relative to its own transform.
    childSpec.moveWithTransform = false;
    childSpec.parent = &root.GetGameObject();
    childSpec.bursts = {{0.0F, 1}};
    // With no size the particle adds no extent of its own, so the bounds show the position alone.
    childSpec.size = 0.0F;
    ParticleSystem& child = MakeSystem("WorldChild", childSpec);
    root.Play();
    child.Play();
    // The first frame emits the particle. It can only be moved once it exists, and the second
    // frame is what brings the bounds up to date with the new position.
    RunFrame(0.02F);
    ASSERT_EQ(child.GetParticleCount(), 1u);
    // The child's particle sits in world space where its emitter is: (10, 0, 0).
    child.GetParticles().position[0] = Vector3f(10, 5, 0);
    RunFrame(0.02F);
    const AABB bounds = root.GetRenderer()->GetLocalAABB();
    // World (10, 5, 0) less the root's (10, 0, 0) gives (0, 5, 0). Bounds merged without the
    // transform would contain (10, 5, 0), which the second check rules out.
    EXPECT_TRUE(bounds.Contains(Vector3f(0, 5, 0))) << "relative to the root renderer at (10, 0, 0)";
    EXPECT_FALSE(bounds.Contains(Vector3f(10, 5, 0)));
}

// 6000 particles split into 5333 and the remaining 667, giving 21332 and 2668 vertices. The quads
// are streamed without indices.
TEST_F(ParticleChunkTest, QuadsStreamInChunksOfAtMost5333Particles)
{
    ParticleSystem& system = SystemWith("Many", 6000);
    system.GetRenderer()->Render(0, m_Channels);
    ASSERT_EQ(m_Device.vbo.drawn.size(), 2u);
    for (const ChunkRecordingVBO::Chunk& chunk : m_Device.vbo.drawn)
    {
        EXPECT_EQ(chunk.mask, 0x2fu);
        EXPECT_EQ(chunk.topology, 2);
        EXPECT_EQ(chunk.indices, 0u);
    }
    EXPECT_EQ(m_Device.vbo.drawn[0].vertices, 4u * 5333u);
    EXPECT_EQ(m_Device.vbo.drawn[1].vertices, 4u * 667u);
    // The device's view is the camera's again after the draw.
    EXPECT_TRUE(CompareApproximately(m_Device.GetViewMatrix(), m_Camera->GetWorldToCameraMatrix()));
}

// The first part refuses the second of two chunks: the 5333 particles already drawn stay, and the
// other 667 are dropped. The second part refuses the first chunk, so nothing is drawn, again after
// a single request.
TEST_F(ParticleChunkTest, ARefusedChunkEndsTheRenderersDrawingForTheFrame)
{
    ParticleSystem& system = SystemWith("Many", 6000);
    m_Device.vbo.refuseFrom = 1;
    system.GetRenderer()->Render(0, m_Channels);
    EXPECT_EQ(m_Device.vbo.requests, 2) << "no second try for the refused chunk";
    EXPECT_EQ(m_Device.vbo.drawn.size(), 1u);
    m_Device.vbo.refuseFrom = 0;
    // Without this the count would go on from 2, and the check for exactly one request would say
    // nothing about this draw.
    m_Device.vbo.requests = 0;
    m_Device.vbo.drawn.clear();
    system.GetRenderer()->Render(0, m_Channels);
    EXPECT_EQ(m_Device.vbo.requests, 1);
    EXPECT_TRUE(m_Device.vbo.drawn.empty());
}

// A and B make 5000 particles and fit one chunk. Adding C would give 6000, so the chunk is closed
// and C starts its own.
TEST_F(ParticleChunkTest, ARunOfRenderersSharesChunksWhileItsParticlesStayBelow5334)
{
    ParticleSystem& a = SystemWith("A", 3000);
    ParticleSystem& b = SystemWith("B", 2000);
    ParticleSystem& c = SystemWith("C", 1000);
    Renderer* run[] = {a.GetRenderer(), b.GetRenderer(), c.GetRenderer()};
    ParticleSystemRenderer::RenderMultiple(run, 3, m_Channels);
    ASSERT_EQ(m_Device.vbo.drawn.size(), 2u);
    EXPECT_EQ(m_Device.vbo.drawn[0].vertices, 20000u);
    EXPECT_EQ(m_Device.vbo.drawn[1].vertices, 4000u);
    ASSERT_EQ(m_Device.batches.size(), 1u) << "a batch of one renderer is not counted as batched";
    // The first chunk's 5000 quads are 10000 triangles and 20000 vertices, joined from 2
    // renderers.
    EXPECT_EQ(m_Device.batches[0], (std::vector<int>{10000, 20000, 2}));

    // A single renderer above a chunk draws through its own chunks.
    ParticleSystem& big = SystemWith("Big", 6000);
    m_Device.vbo.drawn.clear();
    m_Device.batches.clear();
    // The small renderer comes first, so its waiting particles must be flushed before the big one
    // draws. The order of the three chunks shows this: 4000 vertices for C, then the two chunks of
    // the big system.
    Renderer* alone[] = {c.GetRenderer(), big.GetRenderer()};
    ParticleSystemRenderer::RenderMultiple(alone, 2, m_Channels);
    ASSERT_EQ(m_Device.vbo.drawn.size(), 3u);
    EXPECT_EQ(m_Device.vbo.drawn[0].vertices, 4000u);
    EXPECT_EQ(m_Device.vbo.drawn[1].vertices, 4u * 5333u);
    EXPECT_EQ(m_Device.vbo.drawn[2].vertices, 4u * 667u);
}

// Loading keeps an unknown mode as it is, so the drawing code itself has to turn it away, both in
// Render and in RenderMultiple.
TEST_F(ParticleChunkTest, ARenderModeOfNoKnownKindDrawsNothingAloneOrInARun)
{
    for (const int mode : {-1, 5, 77, std::numeric_limits<int>::max()})
    {
        SCOPED_TRACE(mode);
        ParticleSystem& odd = SystemWith("Odd", 10);
        ParticleSystem& plain = SystemWith("Plain", 3);
        // The mode comes from a file as it is stored.
        ParticleSystemRenderer& stored = Make<ParticleSystemRenderer>();
        stored.SetRenderMode(mode);
        const std::vector<uint8_t> bytes = WriteObjectBytes(stored, kSkipHierarchyLinks);
        DestroyObjectImmediate(&stored);
        ParticleSystemRenderer& renderer = *odd.GetRenderer();
        // The bytes are read into the renderer that already belongs to the system, so it can be
        // rendered afterwards. The read uses the same flag as the write, since both must agree on
        // the stored form.
        ASSERT_TRUE(ReadBytes(bytes, kSkipHierarchyLinks, [&](BinaryReadTransfer& transfer) { renderer.ReadObjectData(transfer); }));
        renderer.CheckConsistency();
        ASSERT_EQ(renderer.GetRenderMode(), mode) << "kept as stored";
        m_Device.vbo.drawn.clear();
        m_Device.vbo.requests = 0;

        renderer.Render(0, m_Channels);
        // The mode is turned down before any chunk is asked for. Asking first and writing nothing
        // would draw whatever the buffer held.
        EXPECT_EQ(m_Device.vbo.requests, 0);
        EXPECT_TRUE(m_Device.vbo.drawn.empty()) << "no chunk of vertices nothing wrote";
        EXPECT_FALSE(ParticleSystemRenderer::MayJoinRun(renderer));
        m_Device.vbo.drawn.clear();
        // The odd renderer is put into the run although MayJoinRun refuses it, to show that
        // RenderMultiple skips it too and still draws the 3 x 4 = 12 vertices of its neighbour.
        Renderer* run[] = {plain.GetRenderer(), &renderer};
        ParticleSystemRenderer::RenderMultiple(run, 2, m_Channels);
        ASSERT_EQ(m_Device.vbo.drawn.size(), 1u);
        EXPECT_EQ(m_Device.vbo.drawn[0].vertices, 12u) << "the quads of the plain renderer alone";
    }
}

// First checks the order as drawn, then calls SortParticles directly to check both age orders and
// the number of swaps it returns.
TEST_F(ParticleChunkTest, ByDistanceDrawsTheFarthestFirstWithAtMostCountMinusOneSwaps)
{
    ParticleSystem& system = SystemWith("Two", 2);
    // The camera at the origin looks along +z: these lie at depths -2 and -10.
    system.GetParticles().position[0] = Vector3f(0, 0, 2);
    // The farther particle is stored second, so drawing in store order would fail.
    system.GetParticles().position[1] = Vector3f(0, 0, 10);
    system.GetRenderer()->SetSortMode(kParticleSortByDistance);
    system.GetRenderer()->Render(0, m_Channels);
    ASSERT_EQ(m_Device.vbo.drawn.size(), 1u);
    EXPECT_NEAR(QuadCentre(Quads(m_Device.vbo.drawn[0])).z, -10.0F, 1e-4F);
    EXPECT_NEAR(QuadCentre(Quads(m_Device.vbo.drawn[0]) + 4).z, -2.0F, 1e-4F);

    // Youngest first and oldest first by age; every permutation in at most n - 1 swaps.
    ParticleSystem& many = SystemWith("Many", 200);
    ParticleArrays& store = many.GetParticles();
    for (size_t i = 0; i < 200; ++i)
    {
        // 7919 and 200 share no factor, so this yields each of the 200 values once in scrambled
        // order: i = 1 gives 119 and a lifetime of 1.19, i = 2 gives 38 and 0.38. With equal start
        // lifetimes, the ages all differ.
        store.lifetime[i] = static_cast<float>((i * 7919) % 200) * 0.01F;
        store.startLifetime[i] = 5.0F;
    }
    // Both modes sort the same store in place, so the second starts from the first one's result,
    // which is exactly the reverse of what it wants.
    for (int mode : {kParticleSortYoungestFirst, kParticleSortOldestFirst})
    {
        const size_t swaps = ParticleSystemRenderer::SortParticles(Matrix4x4f::Identity(), store, mode, nullptr);
        // Putting a cycle of k elements in place takes k - 1 swaps, so 200 particles never need
        // more than 199. A sort that swaps neighbours would go far beyond that.
        EXPECT_LE(swaps, 199u);
        for (size_t i = 1; i < 200; ++i)
        {
            // Age is the start lifetime less the remaining lifetime. Neighbouring ages differ by
            // about 0.01, so the tolerance of 1e-4 absorbs rounding without hiding a wrong order.
            const float previousAge = store.startLifetime[i - 1] - store.lifetime[i - 1];
            const float age = store.startLifetime[i] - store.lifetime[i];
            if (mode == kParticleSortYoungestFirst)
                EXPECT_LE(previousAge, age + 1e-4F);
            else
                EXPECT_GE(previousAge, age - 1e-4F);
        }
    }
}

// The quads of one particle written with the given settings and view.
std::vector<ParticleQuadVertex> WriteOne(const ParticleSystemRenderer& renderer, const ParticleCameraView& view, const Vector3f& position,
                                         float size, float rotation, int tilesX = 1, int tilesY = 1, float sheetValue = -1.0F)
{
    // Calls the geometry code directly, with no system, camera or device. Both matrices are the
    // identity, so positions are given in view space and come back in it.
    ParticleArrays store;
    store.Resize(1);
    store.position[0] = position;
    store.rotation[0] = rotation;
    store.velocity[0] = store.animatedVelocity[0] = Vector3f(0, 0, 0);
    ParticleRenderData data(1);
    data.Allocate();
    data.sizes[0] = size;
    data.colors[0] = PackedColorRGBA(255, 128, 0, 255);
    // A negative value, the default, means no sheet animation. 0 is a real sheet value, the first
    // frame, so it cannot serve as the mark. The separate allocation is what HasSheetValues
    // reports to the constants below.
    if (sheetValue >= 0.0F)
    {
        data.AllocateSheetValues();
        data.sheetValues[0] = sheetValue;
    }
    ParticleGeometryConstants constants;
    BuildParticleGeometryConstants(constants, Matrix4x4f::Identity(), Matrix4x4f::Identity(), renderer, view, tilesX, tilesY,
                                   data.HasSheetValues());
    std::vector<ParticleQuadVertex> quad(4);
    WriteParticleQuadVertices(constants, store, data, 0, 1, quad.data());
    return quad;
}

// Covers the size limit in both projections, then the plain corner layout, then the two ends of
// the normal bias.
TEST_F(ParticleVertexTest, TheSizeLimitIsAFractionOfTheViewWidthAtTheParticlesDepth)
{
    ParticleSystemRenderer& renderer = Make<ParticleSystemRenderer>();
    renderer.ResetToDefaults();
    ParticleCameraView perspective;
    perspective.farClip = 1000.0F;
    // 2000 wide at a distance of 1000 means the view is 2 units wide per unit of depth. At depth
    // 10 it is 20 wide, and the default limit of one half allows a size of 10; at depth 20 it
    // allows 20, half of which is the 10 expected there.
    perspective.farPlaneWidth = 2000.0F;
    const std::vector<ParticleQuadVertex> far = WriteOne(renderer, perspective, Vector3f(0, 0, -10), 100.0F, 0.0F);
    EXPECT_NEAR(far[1].position.x - 0.0F, 5.0F, 1e-4F) << "half size min(10, 100) x 0.5";
    const std::vector<ParticleQuadVertex> farther = WriteOne(renderer, perspective, Vector3f(0, 0, -20), 100.0F, 0.0F);
    EXPECT_NEAR(farther[1].position.x, 10.0F, 1e-4F);

    ParticleCameraView orthographic = perspective;
    orthographic.orthographic = true;
    orthographic.farPlaneWidth = 8.0F;
    // An orthographic view is equally wide at every depth: 8 x 0.5 allows a size of 4 and so a
    // half size of 2, both near and far.
    for (float depth : {-1.0F, -50.0F})
        EXPECT_NEAR(WriteOne(renderer, orthographic, Vector3f(0, 0, depth), 100.0F, 0.0F)[1].position.x, 2.0F, 1e-4F) << depth;

    // Mode 0 unrotated, size 2, no limit in reach: the corners and their coordinates.
    orthographic.farPlaneWidth = 1000.0F;
    const std::vector<ParticleQuadVertex> quad = WriteOne(renderer, orthographic, Vector3f(3, 4, -5), 2.0F, 0.0F);
    // The corners run from the top left to the top right, bottom right and bottom left, with v = 1
    // along the top. Other tests index corners by this order.
    const Vector3f corners[4] = {{2, 5, -5}, {4, 5, -5}, {4, 3, -5}, {2, 3, -5}};
    const Vector2f uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(Magnitude(quad[c].position - corners[c]), 0.0F, 1e-5F) << c;
        EXPECT_EQ(quad[c].uv, uvs[c]) << c;
        EXPECT_EQ(quad[c].color.GetUInt32(), PackedColorRGBA(255, 128, 0, 255).GetUInt32());
    }
    // Normal bias 0: unit corner normals; 1: all face the camera.
    renderer.SetNormalDirection(0.0F);
    for (const ParticleQuadVertex& v : WriteOne(renderer, orthographic, Vector3f(0, 0, -5), 2.0F, 0.3F))
        EXPECT_NEAR(Magnitude(v.normal), 1.0F, 1e-5F);
    renderer.SetNormalDirection(1.0F);
    // In view space the camera looks along -z, so (0, 0, 1) points back at it. The quad's rotation
    // must not disturb this.
    for (const ParticleQuadVertex& v : WriteOne(renderer, orthographic, Vector3f(0, 0, -5), 2.0F, 0.3F))
        EXPECT_NEAR(Magnitude(v.normal - Vector3f(0, 0, 1)), 0.0F, 1e-5F);
    DestroyObjectImmediate(&renderer);
}

// The first part works out a stretched quad and its slow limit; the loop then checks the two modes
// whose quads lie in a fixed plane.
TEST_F(ParticleVertexTest, StretchedQuadsReachBackAlongTheMotionAndSpanQuadsLieInTheirPlanes)
{
    ParticleSystemRenderer& renderer = Make<ParticleSystemRenderer>();
    renderer.ResetToDefaults();
    renderer.SetRenderMode(kParticleRenderStretched);
    ParticleCameraView view;
    view.orthographic = true;
    view.farPlaneWidth = 100.0F;
    ParticleArrays store;
    store.Resize(1);
    store.position[0] = Vector3f(0, 0, -5);
    store.velocity[0] = Vector3f(1, 0, 0);
    store.animatedVelocity[0] = Vector3f(0, 0, 0);
    store.rotation[0] = 0.0F;
    ParticleRenderData data(1);
    data.Allocate();
    data.sizes[0] = 1.0F;
    data.colors[0] = PackedColorRGBA(255, 255, 255, 255);
    ParticleGeometryConstants constants;
    BuildParticleGeometryConstants(constants, Matrix4x4f::Identity(), Matrix4x4f::Identity(), renderer, view, 1, 1, false);
    ParticleQuadVertex quad[4];
    WriteParticleQuadVertices(constants, store, data, 0, 1, quad);
    // Length scale 2 x size 1 behind the head, half size 0.5 across.
    const Vector3f expected[4] = {{0, -0.5F, -5}, {-2, -0.5F, -5}, {-2, 0.5F, -5}, {0, 0.5F, -5}};
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(Magnitude(quad[c].position - expected[c]), 0.0F, 1e-5F) << c;
    // Too slow to stretch: head and tail coincide.
    store.velocity[0] = Vector3f(0.001F, 0, 0);
    // Only the store has changed, so the same constants are used again.
    WriteParticleQuadVertices(constants, store, data, 0, 1, quad);
    EXPECT_NEAR(Magnitude(quad[0].position - quad[1].position), 0.0F, 1e-6F);

    struct Case
    {
        int mode;
        int flatAxis; // the coordinate all corners share with the centre
    };
    // A horizontal quad keeps the centre's y and a vertical one the centre's z, whatever the
    // rotation. The 0.4 passed below turns the corners within that plane.
    for (const Case& c : {Case{kParticleRenderHorizontalBillboard, 1}, Case{kParticleRenderVerticalBillboard, 2}})
    {
        renderer.SetRenderMode(c.mode);
        for (const ParticleQuadVertex& v : WriteOne(renderer, view, Vector3f(1, 2, -5), 2.0F, 0.4F))
        {
            const float centre[3] = {1, 2, -5};
            const float corner[3] = {v.position.x, v.position.y, v.position.z};
            EXPECT_NEAR(corner[c.flatAxis], centre[c.flatAxis], 1e-5F) << "mode " << c.mode;
            // A size of 2 puts these corners at distance 1 from the centre. The camera-facing quad
            // differs: its unrotated corners are half the size away along each axis, about 1.41 in
            // distance.
            EXPECT_NEAR(Magnitude(v.position - Vector3f(1, 2, -5)), 1.0F, 1e-5F) << "corners lie at the half size";
        }
    }
    DestroyObjectImmediate(&renderer);
}

TEST_F(ParticleVertexTest, SheetFramesGiveTheTileAndTheNextTileWithTheBlend)
{
    ParticleSystemRenderer& renderer = Make<ParticleSystemRenderer>();
    ParticleCameraView view;
    view.orthographic = true;
    view.farPlaneWidth = 100.0F;
    // Eight frames times 0.3 is 2.4: frame 2 with a blend of 0.4. Frame 2 is the third tile of the
    // top row, so u runs from 0.5 to 0.75 and v from 1 down to 0.5, and the next frame starts at u
    // = 0.75.
    const std::vector<ParticleQuadVertex> quad = WriteOne(renderer, view, Vector3f(0, 0, -1), 1.0F, 0.0F, 4, 2, 0.3F);
    EXPECT_NEAR(quad[0].uv.x, 0.5F, 1e-6F);
    EXPECT_NEAR(quad[1].uv.x, 0.75F, 1e-6F);
    EXPECT_NEAR(quad[2].uv.y, 0.5F, 1e-6F);
    EXPECT_NEAR(quad[0].uv.y, 1.0F, 1e-6F);
    EXPECT_NEAR(quad[0].nextU, 0.75F, 1e-6F);
    EXPECT_NEAR(quad[0].blend, 0.4F, 1e-5F);
    // The last frame's next frame lies below the sheet.
    const std::vector<ParticleQuadVertex> last = WriteOne(renderer, view, Vector3f(0, 0, -1), 1.0F, 0.0F, 4, 2, 0.99F);
    EXPECT_NEAR(last[0].uv.x, 0.75F, 1e-6F);
    EXPECT_NEAR(last[2].uv.y, 0.0F, 1e-6F);
    EXPECT_NEAR(last[0].nextU, 0.0F, 1e-6F);
    EXPECT_LT(last[2].nextV, 0.0F);
    // A sheet of more frames than an int counts: half-way is still row 32768 of 65536, and the end holds.
    const std::vector<ParticleQuadVertex> half = WriteOne(renderer, view, Vector3f(0, 0, -1), 1.0F, 0.0F, 65536, 65536, 0.5F);
    EXPECT_NEAR(half[0].uv.x, 0.0F, 1e-6F);
    EXPECT_NEAR(half[0].uv.y, 0.5F, 1e-6F);
    // A sheet value of exactly 1 would index one frame past the end, so it has to be held in the
    // last row, whose top edge is at v = 1 / 65536.
    const std::vector<ParticleQuadVertex> end = WriteOne(renderer, view, Vector3f(0, 0, -1), 1.0F, 0.0F, 65536, 65536, 1.0F);
    EXPECT_LE(end[0].uv.y, 1.0F / 65536.0F + 1e-6F) << "the last row";
    DestroyObjectImmediate(&renderer);
}

// Unlike the tests that write vertices directly, this one goes through Render, so the modules are
// applied on the way to the quad.
TEST_F(ParticleVertexTest, TheSizeColourAndSheetModulesShapeTheDrawnQuadAndNotTheStore)
{
    ParticleSystem& system = SystemWith("Shaped", 1);
    system.GetSizeModule().SetEnabled(true);
    system.GetSizeModule().curve.SetScalar(2.0F);
    ColorModule& color = system.GetColorModule();
    color.SetEnabled(true);
    // The colour products are 255 x 256 >> 8 = 255, 255 x 128 >> 8 = 127 and 255 x 1 >> 8 = 0, so
    // white comes out as exactly this colour.
    color.gradient.maxColor = PackedColorRGBA(255, 127, 0, 255);
    UVModule& sheet = system.GetUVModule();
    sheet.SetEnabled(true);
    sheet.tilesX = 4;
    sheet.tilesY = 2;
    // Half of the 4 x 2 sheet's eight frames is frame 4.
    sheet.frameOverTime.SetScalar(0.5F);
    system.GetRenderer()->Render(0, m_Channels);
    ASSERT_EQ(m_Device.vbo.drawn.size(), 1u);
    const ParticleQuadVertex* quad = Quads(m_Device.vbo.drawn[0]);
    EXPECT_NEAR(Magnitude(quad[1].position - quad[0].position), 2.0F, 1e-5F) << "size 1 drawn twice as large";
    EXPECT_EQ(quad[0].color, PackedColorRGBA(255, 127, 0, 255)) << "white times (v + 1) >> 8";
    // Frame 4 of 4 x 2: the first tile of the lower row.
    EXPECT_NEAR(quad[0].uv.x, 0.0F, 1e-6F);
    EXPECT_NEAR(quad[1].uv.x, 0.25F, 1e-6F);
    EXPECT_NEAR(quad[0].uv.y, 0.5F, 1e-6F);
    EXPECT_NEAR(quad[2].uv.y, 0.0F, 1e-6F);
    // The modules change only the values used for drawing. Were they written back to the store,
    // each further draw would apply them again and the particle would keep growing.
    EXPECT_EQ(system.GetParticles().size[0], 1.0F);
    EXPECT_EQ(system.GetParticles().color[0], PackedColorRGBA(255, 255, 255, 255));
}

// Converting a float that is NaN, infinite or out of range to an integer is undefined in C++, so
// the value must be settled before a frame index is made from it. Frame 0 with a blend of 0 is the
// expected outcome for all three values.
TEST_F(ParticleVertexTest, ASheetCurveWithoutAFiniteValueDrawsTheFirstFrameWithoutABlend)
{
    // Curve keys come from a file as they are; the frame index is made from them.
    const float inf = std::numeric_limits<float>::infinity();
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf})
    {
        SCOPED_TRACE(bad);
        ParticleSystem& system = SystemWith("Sheet", 1);
        UVModule& sheet = system.GetUVModule();
        sheet.SetEnabled(true);
        sheet.tilesX = 4;
        sheet.tilesY = 2;
        sheet.frameOverTime.minMaxState = MinMaxCurve::kCurve;
        sheet.frameOverTime.maxCurve = AnimationCurve();
        // Both ends of the curve get the bad value, so no particle age finds a finite one.
        sheet.frameOverTime.maxCurve.AddKey(Keyframe(0, bad));
        sheet.frameOverTime.maxCurve.AddKey(Keyframe(1, bad));
        sheet.frameOverTime.SetScalar(1.0F);
        system.GetRenderer()->Render(0, m_Channels);
        ASSERT_FALSE(m_Device.vbo.drawn.empty());
        // The chunks of earlier rounds stay in the list, so the last one belongs to this round.
        const ParticleQuadVertex* quad = Quads(m_Device.vbo.drawn.back());
        EXPECT_EQ(quad[0].blend, 0.0F);
        EXPECT_EQ(quad[0].uv.x, 0.0F);
        EXPECT_EQ(quad[0].uv.y, 1.0F) << "the top left tile";
        EXPECT_EQ(quad[0].nextU, 0.25F);
    }
}

// A mesh of `vertices` vertices and `indices` triangle indices in one sub-mesh.
Mesh& MakeMesh(uint32_t vertices, uint32_t indices)
{
    // The factory returns a base object, hence the cast. The caller receives a reference to a live
    // object that stays until it is destroyed.
    Mesh& mesh = *static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh.ResetToDefaults();
    std::vector<Vector3f> positions(vertices);
    // The positions merely repeat a small pattern in one plane; the tests look at counts and
    // indices and not at the shape.
    for (uint32_t v = 0; v < vertices; ++v)
        positions[v] = Vector3f(static_cast<float>(v % 7) * 0.1F, static_cast<float>(v % 3) * 0.1F, 0);
    mesh.SetVertices(positions.data(), positions.size());
    std::vector<uint32_t> triangles(indices);
    // Wrapping keeps each index within the mesh: 6 indices over 4 vertices give 0, 1, 2, 3, 0, 1.
    // The vertex count must not be 0 when there are indices.
    for (uint32_t i = 0; i < indices; ++i)
        triangles[i] = i % vertices;
    mesh.SetTriangles(triangles.data(), triangles.size(), 0);
    return mesh;
}

// Checks the counting function with each limit in turn, then sees the same split in the chunks the
// renderer draws.
TEST_F(ParticleVertexTest, MeshParticlesFillChunksUpToTheVertexAndIndexLimits)
{
    const uint32_t vertexCounts[1] = {1000};
    const uint32_t shortLists[1] = {300};
    const uint32_t longLists[1] = {2000};
    // Maps each of the 200 particles to a mesh; all of them use mesh 0.
    const std::vector<uint8_t> meshOf(200, 0);
    uint32_t vertices = 0, indices = 0;
    // Here the vertices run out first: 65 particles take 65000, and one more would pass what
    // 16-bit indices can address. Their 19500 indices are well inside the limit.
    EXPECT_EQ(CountParticlesInMeshChunk(vertexCounts, shortLists, meshOf.data(), 0, 200, vertices, indices), 65u);
    EXPECT_EQ(vertices, 65000u);
    EXPECT_EQ(indices, 19500u);
    // With 2000 indices per particle the index limit decides: 16 particles use 32000 indices but
    // only 16000 vertices.
    EXPECT_EQ(CountParticlesInMeshChunk(vertexCounts, longLists, meshOf.data(), 0, 200, vertices, indices), 16u);
    EXPECT_EQ(indices, 32000u);

    // The same through the renderer: 100 particles of the 1000-vertex mesh.
    Mesh& mesh = MakeMesh(1000, 300);
    ParticleSystem& system = SystemWith("Meshes", 100);
    ParticleSystemRenderer& renderer = *system.GetRenderer();
    renderer.SetRenderMode(kParticleRenderMesh);
    renderer.SetMeshReference(1, PPtr<Mesh>(&mesh));
    // Setting a mesh reference is not enough by itself here; this call fills the cache that
    // drawing reads. Empty slots are left out, so the mesh in slot 1 lands in entry 0.
    renderer.AwakeAfterLoad(kAwakeLoadedFromFile);
    ASSERT_EQ(renderer.GetCachedMesh(0), &mesh) << "the second slot alone becomes the first cached mesh";
    renderer.Render(0, m_Channels);
    ASSERT_EQ(m_Device.vbo.drawn.size(), 2u);
    EXPECT_EQ(m_Device.vbo.drawn[0].vertices, 65000u);
    EXPECT_EQ(m_Device.vbo.drawn[0].indices, 19500u);
    EXPECT_EQ(m_Device.vbo.drawn[0].mask, 0x0du);
    EXPECT_EQ(m_Device.vbo.drawn[0].topology, 0);
    // The 35 particles left after the first 65.
    EXPECT_EQ(m_Device.vbo.drawn[1].vertices, 35000u);
    // Indices of the second particle start at the first's vertex count.
    EXPECT_EQ(m_Device.vbo.drawn[0].indexValues[300], 1000u);
    EXPECT_TRUE(system.GetParticles().UsesRotationAxis());
}

// Filling the cache closes gaps between slots but does not merge duplicates, so the shared mesh
// takes entries 0 and 1 and the other mesh entry 2. Losing a mesh later empties its entries
// without moving the rest.
TEST_F(ParticleVertexTest, AMeshInTwoSlotsIsCachedTwiceAndADeletedFirstMeshStopsMeshDrawing)
{
    Mesh& mesh = MakeMesh(4, 6);
    Mesh& other = MakeMesh(3, 3);
    ParticleSystem& system = SystemWith("Meshes", 3);
    ParticleSystemRenderer& renderer = *system.GetRenderer();
    renderer.SetRenderMode(kParticleRenderMesh);
    renderer.SetMeshReference(0, PPtr<Mesh>(&mesh));
    renderer.SetMeshReference(1, PPtr<Mesh>(&mesh));
    renderer.SetMeshReference(2, PPtr<Mesh>(&other));
    renderer.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(renderer.GetCachedMesh(0), &mesh);
    EXPECT_EQ(renderer.GetCachedMesh(1), &mesh);
    EXPECT_EQ(renderer.GetCachedMesh(2), &other);
    EXPECT_EQ(renderer.GetCachedIndices(1).Size(), 6u);
    // The delete notice reaches the renderer once, through the one registration.
    mesh.ReleaseResourcesBeforeDelete();
    EXPECT_EQ(renderer.GetCachedMesh(0), nullptr);
    EXPECT_EQ(renderer.GetCachedMesh(1), nullptr);
    EXPECT_EQ(renderer.GetCachedMesh(2), &other);
    // The mesh in entry 2 is still there, yet nothing is drawn, because entry 0 is empty and
    // drawing does not look past it.
    renderer.Render(0, m_Channels);
    EXPECT_TRUE(m_Device.vbo.drawn.empty()) << "drawing stops at the first empty entry";

    // A mesh destroyed without the notice is gone for the cache as well.
    renderer.AwakeAfterLoad(kAwakeLoadedFromFile);
    ASSERT_EQ(renderer.GetCachedMesh(1), &mesh);
    // The getters must notice that the object is gone and return null for both entries, not a
    // pointer to freed memory.
    DestroyObjectImmediate(&mesh);
    EXPECT_EQ(renderer.GetCachedMesh(0), nullptr);
    EXPECT_EQ(renderer.GetCachedMesh(1), nullptr);
    EXPECT_EQ(renderer.GetCachedMesh(2), &other);
    renderer.Render(0, m_Channels);
    EXPECT_TRUE(m_Device.vbo.drawn.empty()) << "drawing stops at the first empty entry";
}
} // namespace
