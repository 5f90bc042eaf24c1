// Through a threaded device client, every draw that may leave the render
// thread reading a mesh hands the mesh a fence that was really issued: a
// later edit or the mesh's destruction then waits for the render thread
// instead of refusing the fence and going on while the data is read.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Tests/RendererTestSupport.h"
#include "Runtime/Graphics/Tests/TwoBoneQuads.h"

namespace
{
using namespace renderertest;

const char* const kRefusedFence = "CPU fence is invalid or very old!";

// A real buffer whose mapping for a skin is slow: the render thread is still
// skinning well after the main thread queued the skin. Each unmap counts.
class SlowMappingVBO : public RecordingVBO
{
public:
    explicit SlowMappingVBO(std::atomic<int>& unmaps) : m_Unmaps(unmaps) {}
    bool MapVertexStream(VertexStreamData& out, unsigned stream) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return RecordingVBO::MapVertexStream(out, stream);
    }
    void UnmapVertexStream(unsigned stream) override
    {
        RecordingVBO::UnmapVertexStream(stream);
        ++m_Unmaps;
    }

private:
    std::atomic<int>& m_Unmaps;
};

// The real device behind the client: counts what the worker replays.
class ReplayCountingDevice : public RecordingGfxDevice
{
public:
    VBO* CreateVBO() override
    {
        auto* vbo = new SlowMappingVBO(unmaps);
        LinkVBO(*vbo);
        m_LiveVBOs.push_back(vbo);
        return vbo;
    }
    void BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t maxVertices,
                              uint32_t maxIndices, int topology) override
    {
        ++dynamicBatches;
        RecordingGfxDevice::BeginDynamicBatching(channels, channelMask, maxVertices, maxIndices, topology);
    }
    std::atomic<int> dynamicBatches{0};
    std::atomic<int> unmaps{0};
};

class MeshRenderFenceTest : public RendererTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        RendererTest::RegisterExtraClassCallbacks();
        SkinnedMeshRenderer::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        RendererTest::SetUp();
        m_Real = new ReplayCountingDevice();
        m_Client = std::make_unique<GfxDeviceClient>(m_Real, true, 0);
        SetActiveGfxDevice(m_Client.get());
        MeshRenderer::SetDynamicBatchingEnabled(true);
    }
    void TearDown() override
    {
        // Buffers go back to the client that made them.
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectForTest(*gameObject);
        m_GameObjects.clear();
        RendererTest::TearDown();
        m_Client->FinishRendering();
        SetActiveGfxDevice(&*m_Device);
        m_Client.reset();
    }

    // Two quads, one bone each, identity bind poses.
    Mesh& SkinnedQuads()
    {
        Mesh& mesh = NewMesh();
        mesh.SetVertices(kQuadVertices, 8);
        EXPECT_TRUE(skinning_test::SkinTwoQuadsOnTwoBones(mesh));
        return mesh;
    }

    SkinnedMeshRenderer& SkinnedObject(Mesh& mesh)
    {
        GameObject& owner = MakeGameObject("skinned");
        m_GameObjects.push_back(&owner);
        auto& renderer = AddComponent<SkinnedMeshRenderer>(owner);
        std::vector<PPtr<Transform>> bones;
        for (int b = 0; b < 2; ++b)
        {
            GameObject& bone = MakeGameObject("bone");
            m_GameObjects.push_back(&bone);
            bones.push_back(PPtr<Transform>(&TransformOf(bone)));
        }
        renderer.SetMesh(&mesh);
        renderer.SetBones(bones);
        renderer.AwakeAfterLoad(kAwakeInstantiated);
        return renderer;
    }

    static ChannelAssigns Positions()
    {
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        return channels;
    }

    static constexpr Vector3f kQuadVertices[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                  {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}};

    ReplayCountingDevice* m_Real = nullptr;
    std::unique_ptr<GfxDeviceClient> m_Client;
    std::vector<GameObject*> m_GameObjects;
};

// A renderer drawn without the frame's skinning pass skins itself alone;
// the skin reads the mesh on the render thread.
TEST_F(MeshRenderFenceTest, EditingAMeshSkinnedAloneWaitsForTheRenderThread)
{
    Mesh& mesh = SkinnedQuads();
    SkinnedMeshRenderer& renderer = SkinnedObject(mesh);
    renderer.Render(0, Positions());
    ASSERT_NE(renderer.GetSkinnedVBO(), nullptr) << "skinned";
    mesh.SetVertices(kQuadVertices, 8);
    EXPECT_EQ(m_Real->unmaps.load(), 1) << "skinned before the edit";
    EXPECT_FALSE(m_Log.HasError(kRefusedFence));
}

TEST_F(MeshRenderFenceTest, EditingADynamicallyBatchedMeshWaitsForTheRenderThread)
{
    Mesh& mesh = NewMesh();
    mesh.SetVertices(kQuadVertices, 4);
    const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
    mesh.SetTriangles(triangles, 6, 0);
    std::vector<BatchInstanceData> entries;
    for (int i = 0; i < 2; ++i)
    {
        MeshRenderer& renderer = MeshObject("batched", &mesh);
        renderer.RefreshTransformAndBounds();
        BatchInstanceData entry;
        entry.matrix = renderer.GetTransformInfo().worldMatrix;
        entry.renderer = &renderer;
        entry.transformType = renderer.GetTransformInfo().transformType;
        entries.push_back(entry);
    }
    MeshRenderer::RenderMultiple(entries.data(), entries.size(), Positions());
    mesh.SetVertices(kQuadVertices, 4);
    EXPECT_EQ(m_Real->dynamicBatches.load(), 1) << "drawn as one dynamic batch before the edit";
    EXPECT_FALSE(m_Log.HasError(kRefusedFence));
}

// The mesh goes right after the frame's skinning pass, while the render
// thread may still be skinning from it.
TEST_F(MeshRenderFenceTest, DestroyingASkinnedMeshWaitsForTheRenderThread)
{
    Mesh& mesh = SkinnedQuads();
    SkinnedMeshRenderer& renderer = SkinnedObject(mesh);
    renderer.OnBecameVisibleHandler();
    std::vector<SkinnedMeshRenderer*> skinned;
    SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass, &skinned);
    ASSERT_EQ(skinned.size(), 1u);
    m_Meshes.erase(std::find(m_Meshes.begin(), m_Meshes.end(), &mesh));
    DestroyObjectImmediate(&mesh);
    EXPECT_EQ(m_Real->unmaps.load(), 1) << "skinned before the mesh went";
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_FALSE(m_Log.HasError(kRefusedFence));
}
} // namespace
