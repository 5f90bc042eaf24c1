// The batch renderer: a run of one draws through the renderer itself with
// its own matrix, a change of channels or renderer type flushes, and a run
// of thousands of small equal meshes becomes one dynamic batch.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/RendererHooks.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"

namespace
{
// Records its draws and the device's world matrix at each.
class DrawRecorder : public BaseRenderer
{
public:
    explicit DrawRecorder(uint8_t type) : BaseRenderer(type) {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    void Render(int subsetIndex, const ChannelAssigns& channels) override
    {
        drawn.push_back(subsetIndex);
        // Read during the draw, so a test can tell whether the batcher set this renderer's matrix
        // before calling it.
        matrices.push_back(GetActiveGfxDevice()->GetWorldMatrix());
        channelsSeen.push_back(&channels);
    }
    std::vector<int> drawn;
    std::vector<Matrix4x4f> matrices;
    std::vector<const ChannelAssigns*> channelsSeen;
};

// Row 0, column 3 is the x translation. Tests give their renderers different values and read the
// same element back to see whose matrix was in force at a draw.
TransformInfo At(float x)
{
    TransformInfo info;
    info.worldMatrix = Matrix4x4f::Identity();
    info.worldMatrix.Get(0, 3) = x;
    return info;
}

// Returns a new object each time, so two calls give equal bindings at different addresses.
ChannelAssigns PositionChannels()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    return channels;
}

class BatchRendererTest : public CameraSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraSceneTest::RegisterExtraClassCallbacks();
        Mesh::RegisterClassCallbacks();
        MeshFilter::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        // Objects made by a test are deleted while the base fixture is still up, so this has to
        // come before its TearDown.
        DeleteMadeObjectsAndMeshes();
        CameraSceneTest::TearDown();
    }
};

TEST_F(BatchRendererTest, ASingleInstanceDrawsThroughItsOwnRenderWithItsMatrix)
{
    const ChannelAssigns channels = PositionChannels();
    DrawRecorder renderer(BaseRenderer::kRendererMesh);
    BatchRenderer batch;
    // Subset 3 rather than 0 shows that the index is passed through and not replaced by a default.
    batch.Add(renderer, 3, &channels, At(7.0F), 0);
    EXPECT_TRUE(renderer.drawn.empty()) << "collected until the flush";
    batch.Flush();
    ASSERT_EQ(renderer.drawn, std::vector<int>{3});
    EXPECT_EQ(renderer.matrices[0].Get(0, 3), 7.0F);
    EXPECT_EQ(batch.GetPendingCount(), 0u);
    // The first flush emptied the run, so a second has nothing left and the count stays at 1.
    batch.Flush();
    EXPECT_EQ(renderer.drawn.size(), 1u) << "an empty flush draws nothing";
}

TEST_F(BatchRendererTest, AChangeOfChannelsOrTypeFlushesTheRunBefore)
{
    // Both bind the same components, so the flush below comes from the pointers differing, not the
    // contents: a caller that wants one run has to pass the same object.
    const ChannelAssigns first = PositionChannels();
    const ChannelAssigns second = PositionChannels();
    DrawRecorder a(BaseRenderer::kRendererMesh), b(BaseRenderer::kRendererMesh);
    BatchRenderer batch;
    batch.Add(a, 0, &first, At(1.0F), 0);
    batch.Add(b, 1, &second, At(2.0F), 0);
    ASSERT_EQ(a.drawn.size(), 1u) << "new channels flushed the first run";
    EXPECT_EQ(a.matrices[0].Get(0, 3), 1.0F);
    EXPECT_TRUE(b.drawn.empty());
    // A renderer type that never batches draws at once, after the flush.
    DrawRecorder other(BaseRenderer::kRendererDefault);
    // This one Add leads to two draws: it flushes b, still waiting with the second channels, then
    // draws the new renderer directly without leaving it pending.
    batch.Add(other, 4, &second, At(3.0F), 0);
    ASSERT_EQ(b.drawn.size(), 1u);
    ASSERT_EQ(other.drawn.size(), 1u);
    EXPECT_EQ(other.matrices[0].Get(0, 3), 3.0F);
    EXPECT_EQ(batch.GetPendingCount(), 0u);
    // Without positions in the pass nothing is collected.
    ChannelAssigns noPositions;
    noPositions.Bind(kShaderChannelColor, kVertexCompColor);
    DrawRecorder colourOnly(BaseRenderer::kRendererMesh);
    batch.Add(colourOnly, 0, &noPositions, At(0.0F), 0);
    EXPECT_EQ(colourOnly.drawn.size(), 1u);
}

TEST_F(BatchRendererTest, FiveThousandSmallEqualMeshesMakeOneDraw)
{
    Mesh& quad = Make<Mesh>();
    const Vector3f corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    // Four vertices per quad: 5000 copies make the 20000 batched vertices expected below.
    quad.SetVertices(corners, 4);
    quad.SetTriangles(triangles, 6, 0);
    const ChannelAssigns channels = PositionChannels();
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 5000; ++i)
    {
        GameObject& gameObject = MakeGameObject("Quad", false);
        AddComponent<MeshFilter>(gameObject).SetSharedMesh(quad.GetInstanceID());
        renderers.push_back(&AddComponent<MeshRenderer>(gameObject));
        m_Made.push_back(&gameObject);
        gameObject.Activate();
    }
    // Cleared after the set-up, so the totals checked below come from the batch alone.
    m_Device->GetStats().ClearCounters();
    BatchRenderer batch;
    // Each instance has its own x, from 0 to 4999, so differing matrices do not break the run;
    // renderer type, channels and the other arguments stay the same.
    for (size_t i = 0; i < renderers.size(); ++i)
        batch.Add(*renderers[i], 0, &channels, At(static_cast<float>(i)), 0);
    batch.Flush();
    const GfxDeviceStats& stats = m_Device->GetStats();
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.batchedDrawCalls, 5000);
    EXPECT_EQ(stats.batchedVertices, 20000);
    EXPECT_EQ(batch.GetFlushedRuns(), 1);
}
// Particle renderers the particle module refuses (mesh particles) never
// join a run: the run before them is drawn first, then they draw alone.
std::vector<const BaseRenderer*> g_BatchTestRefusedParticles;
// Kept outside the recorders, because comparing the order of draws between several of them needs
// one shared list.
std::vector<const BaseRenderer*> g_BatchTestDrawOrder;

class OrderedParticleRecorder : public DrawRecorder
{
public:
    OrderedParticleRecorder() : DrawRecorder(BaseRenderer::kRendererParticleSystem) {}
    void Render(int subsetIndex, const ChannelAssigns& channels) override
    {
        g_BatchTestDrawOrder.push_back(this);
        DrawRecorder::Render(subsetIndex, channels);
    }
};

// Puts the installed hooks back however the test ends.
struct BatchTestHooksScope
{
    // Takes a copy, not a reference: the hooks are changed in place through GetRendererHooks, and
    // a reference would change with them.
    BatchTestHooksScope() : saved(GetRendererHooks()) {}
    ~BatchTestHooksScope()
    {
        GetRendererHooks() = saved;
        // The entries point at locals of the test, so they must not outlast it.
        g_BatchTestRefusedParticles.clear();
    }
    const RendererHooks saved;
};

TEST_F(BatchRendererTest, AParticleRendererThatMayNotJoinARunDrawsAloneAfterTheRunBefore)
{
    // Declared before any hook is replaced, so a failed ASSERT, which returns early, still
    // restores them.
    const BatchTestHooksScope hooksScope;
    GetRendererHooks().particleMayJoinRun = [](const BaseRenderer& renderer) {
        for (const BaseRenderer* refused : g_BatchTestRefusedParticles)
        {
            if (refused == &renderer)
                return false;
        }
        return true;
    };
    // Does nothing, yet the accepted renderers still appear in the draw order: a run of one goes
    // through Render rather than this hook.
    GetRendererHooks().drawParticleRun = [](Renderer* const*, size_t, const ChannelAssigns&) {};
    g_BatchTestDrawOrder.clear();
    const ChannelAssigns channels = PositionChannels();
    OrderedParticleRecorder joining, meshParticles, later;
    g_BatchTestRefusedParticles = {&meshParticles};
    BatchRenderer batch;
    batch.Add(joining, 0, &channels, At(1.0F), 0);
    EXPECT_EQ(batch.GetPendingCount(), 1u) << "a particle renderer the builder accepts waits for its run";
    // No Flush is called here: adding the refused renderer draws the waiting run first, then
    // itself, and leaves nothing pending.
    batch.Add(meshParticles, 1, &channels, At(2.0F), 0);
    EXPECT_EQ(g_BatchTestDrawOrder, (std::vector<const BaseRenderer*>{&joining, &meshParticles}));
    ASSERT_EQ(meshParticles.matrices.size(), 1u);
    EXPECT_EQ(meshParticles.matrices[0].Get(0, 3), 2.0F) << "drawn under its own matrix";
    EXPECT_EQ(batch.GetPendingCount(), 0u);
    // The refusal covers that renderer alone; the next accepted one waits for a flush again.
    batch.Add(later, 2, &channels, At(3.0F), 0);
    EXPECT_TRUE(later.drawn.empty());
    batch.Flush();
    EXPECT_EQ(g_BatchTestDrawOrder, (std::vector<const BaseRenderer*>{&joining, &meshParticles, &later}));

    // Without the particle module's answer no particle renderer joins.
    GetRendererHooks().particleMayJoinRun = nullptr;
    OrderedParticleRecorder unanswered;
    batch.Add(unanswered, 0, &channels, At(4.0F), 0);
    EXPECT_EQ(unanswered.drawn.size(), 1u);
    EXPECT_EQ(batch.GetPendingCount(), 0u);
}
} // namespace
