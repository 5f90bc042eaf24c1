// One-frame mesh renderers: their pools, the layer and submesh rules, their
// placement, the lists they join, and what happens when the mesh goes first.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

namespace
{
// Creates mesh renderers meant to live for one frame and follows them from pool block to list to
// destruction. A renderer created with a camera joins that camera's list, and one created with a
// null camera joins the culling scene's global list. Clearing a list destroys its renderers and
// hands their blocks back to the pool they came from. Each renderer is also registered as a user
// of its mesh, which lets the mesh's destruction reset its pointer. TearDown clears the global
// list before the meshes go, since that list is not tied to any one test's objects.
class IntermediateRendererTest : public CameraSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraSceneTest::RegisterExtraClassCallbacks();
        Mesh::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        GetCullingScene().GetGlobalIntermediateRenderers().Clear(0);
        DeleteMadeObjectsAndMeshes();
        CameraSceneTest::TearDown();
    }
    // Every submesh uses the same triangle, because these tests only need the submesh to exist.
    Mesh& MakeMesh(int subMeshes)
    {
        Mesh& mesh = Make<Mesh>();
        const Vector3f corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const uint32_t triangle[3] = {0, 1, 2};
        mesh.SetVertices(corners, 3);
        mesh.SetSubMeshCount(static_cast<size_t>(subMeshes));
        for (int i = 0; i < subMeshes; ++i)
            mesh.SetTriangles(triangle, 3, i);
        // CreateWithMeshBounds and GetBounds rely on the mesh's stored bounds, so these are
        // computed once the vertices and submeshes are in place.
        mesh.RecalculateBounds();
        return mesh;
    }
};

TEST(IntermediateRendererPoolTest, NamedPoolsOf64KChunksReuseBlocks)
{
    EXPECT_EQ(GetMeshIntermediateRendererPool().GetName(), "MeshIntermediateRenderer");
    EXPECT_EQ(GetMeshIntermediateRendererWithDistanceSortingOrderPool().GetName(),
              "MeshIntermediateRendererWithDistanceSortingOrder");
    EXPECT_EQ(GetSpriteIntermediateRendererPool().GetName(), "SpriteIntermediateRenderer");
    IntermediateRendererPool pool("Test", 100);
    // The division uses the pool's own block size instead of the requested 100, so it stays right
    // if the pool rounds sizes up. A remainder too small for a block is dropped: at 112 bytes,
    // 65536 / 112 gives 585 blocks with 16 bytes left.
    const size_t perChunk = IntermediateRendererPool::kChunkBytes / pool.GetBlockSize();
    std::vector<void*> blocks;
    for (size_t i = 0; i < perChunk; ++i)
        blocks.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetChunkCount(), 1u);
    void* extra = pool.Allocate();
    EXPECT_EQ(pool.GetChunkCount(), 2u) << "a full chunk makes the pool take another 65536 bytes";
    pool.Deallocate(extra);
    EXPECT_EQ(pool.Allocate(), extra) << "a returned block is used again";
    // The extra block was taken, returned and taken again, so it counts once on top of the full
    // chunk.
    EXPECT_EQ(pool.GetLiveCount(), perChunk + 1);
}

TEST_F(IntermediateRendererTest, LayerSubmeshPlacementAndMaterialRules)
{
    Mesh& mesh = MakeMesh(2);
    Matrix4x4f matrix = Matrix4x4f::Identity();
    // Only the three diagonal scale elements become 2, and element (3, 3) stays 1. That makes a
    // uniform scale, whose inverse 0.5 is checked below.
    for (int i = 0; i < 3; ++i)
        matrix.Get(i, i) = 2.0F;
    matrix.Get(0, 3) = 10.0F;
    // The pool is shared by the whole program, so the test compares against the count found here
    // instead of assuming 0.
    const size_t liveBefore = GetMeshIntermediateRendererPool().GetLiveCount();
    MeshIntermediateRenderer* high = MeshIntermediateRenderer::CreateWithMeshBounds(matrix, &mesh, PPtr<Material>(), 40, false, true, 1,
                                                                                    nullptr);
    // Layer 31 is the highest that fits a 32-bit mask, and submesh 2 is one past the two that the
    // mesh has.
    MeshIntermediateRenderer* low = MeshIntermediateRenderer::Create(matrix, &mesh, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)),
                                                                     PPtr<Material>(), 31, true, false, 2, nullptr);
    MeshIntermediateRenderer* first = MeshIntermediateRenderer::CreateWithMeshBounds(matrix, &mesh, PPtr<Material>(), 32, false,
                                                                                     true, 1, nullptr);
    EXPECT_EQ(GetMeshIntermediateRendererPool().GetLiveCount(), liveBefore + 3);
    EXPECT_EQ(high->GetLayer(), 0) << "layers from 32 on become 0";
    EXPECT_EQ(first->GetLayer(), 0) << "32 is the first layer past the mask";
    EXPECT_EQ(low->GetLayer(), 31);
    EXPECT_EQ(low->GetLayerMask(), 1U << 31);
    EXPECT_EQ(high->GetSubsetIndex(0), 1);
    EXPECT_EQ(low->GetSubsetIndex(0), 0) << "a submesh the mesh lacks becomes 0";
    EXPECT_EQ(high->GetRendererType(), BaseRenderer::kRendererIntermediate);
    EXPECT_EQ(high->GetMaterialCount(), 1);
    // The two flags after the layer are cast and receive, in that order. This renderer was created
    // with false and true, so swapped flags would be noticed.
    EXPECT_FALSE(high->GetCastShadows());
    EXPECT_TRUE(high->GetReceiveShadows());
    EXPECT_TRUE(high->IsVisibleInScene());
    EXPECT_FALSE(high->IsTransformOrBoundsDirty());
    const TransformInfo& info = low->GetTransformInfo();
    EXPECT_EQ(info.transformType, kMatrixUniformScale);
    EXPECT_FLOAT_EQ(info.invScale, 0.5F);
    // The local box has centre 0 and extent 1. Scaled by 2 and moved by 10 along x, it gets centre
    // 10 and extent 2.
    EXPECT_FLOAT_EQ(info.worldAABB.GetCenter().x, 10.0F);
    EXPECT_FLOAT_EQ(info.worldAABB.GetExtent().x, 2.0F);
    {
        TestSupport::LogCapture log;
        low->SetLightmapIndex(300);
        EXPECT_TRUE(log.HasError("Lightmap index must be less than 256"));
        // An index that is too large is logged and clamped to 255, so 300 is neither kept nor
        // wrapped round to 44.
        EXPECT_EQ(low->GetLightmapIndex(), 255);
        low->SetLightmapIndex(3);
        EXPECT_EQ(low->GetLightmapIndex(), 3);
    }
    EXPECT_EQ(GetCullingScene().GetGlobalIntermediateRenderers().Size(), 3u);
    // Clearing destroys the renderers, so high, low and first must not be used after this line.
    GetCullingScene().GetGlobalIntermediateRenderers().Clear(0);
    EXPECT_EQ(GetMeshIntermediateRendererPool().GetLiveCount(), liveBefore) << "clearing returns the blocks";
}

TEST_F(IntermediateRendererTest, DestroyingTheMeshEmptiesBothUsers)
{
    Camera& camera = MakeCamera("Main");
    Mesh& mesh = MakeMesh(1);
    // One renderer goes into the camera's list and one into the global list, to show that the mesh
    // reaches its users whichever list holds them.
    MeshIntermediateRenderer* inCamera = MeshIntermediateRenderer::CreateWithMeshBounds(Matrix4x4f::Identity(), &mesh,
                                                                                        PPtr<Material>(), 0, true, true, 0, &camera);
    MeshIntermediateRenderer* global = MeshIntermediateRenderer::CreateWithMeshBounds(Matrix4x4f::Identity(), &mesh,
                                                                                      PPtr<Material>(), 0, true, true, 0, nullptr);
    EXPECT_EQ(mesh.GetObjectUsers().Count(), 2u);
    EXPECT_EQ(camera.GetIntermediateRenderers().Size(), 1u);
    // The renderers outlive the mesh here. They remain in their lists with a null mesh, so both
    // pointers can still be read below.
    DestroyObjectImmediate(&mesh);
    EXPECT_EQ(inCamera->GetMesh(), nullptr) << "the engine's destruction tells the users";
    EXPECT_EQ(global->GetMesh(), nullptr);
    // Drawing without the mesh does nothing.
    ChannelAssigns channels;
    inCamera->Render(0, channels);
    // The camera's list is emptied by hand, while the global renderer is left for TearDown.
    camera.GetIntermediateRenderers().Clear(0);
}

TEST_F(IntermediateRendererTest, TheCameraListIsKeptOnlyUnderTheKeepFlag)
{
    Camera& camera = MakeCamera("Main");
    Mesh& mesh = MakeMesh(1);
    MeshIntermediateRenderer::CreateWithMeshBounds(Matrix4x4f::Identity(), &mesh, PPtr<Material>(), 0, true, true, 0, &camera);
    // The order of the two cases matters: the same renderer has to survive the first render with
    // the keep flag so that the second, without it, has something to remove.
    for (const auto& [flags, kept] : std::vector<std::pair<int, bool>>{{Camera::kRenderFlagKeepIntermediateRenderers, true}, {0, false}})
    {
        CameraCullOutput output;
        camera.Cull(output);
        camera.Render(output, flags);
        EXPECT_EQ(camera.GetIntermediateRenderers().Size(), kept ? 1u : 0u) << flags;
    }
}
TEST_F(IntermediateRendererTest, SortingOrderVariantComesFromItsOwnPoolAndReportsItsOrder)
{
    Mesh& mesh = MakeMesh(1);
    IntermediateRendererPool& pool = GetMeshIntermediateRendererWithDistanceSortingOrderPool();
    const size_t plainBefore = GetMeshIntermediateRendererPool().GetLiveCount();
    const size_t before = pool.GetLiveCount();
    // The arguments after the material are layer 3, the two shadow flags, submesh 0 and sorting
    // order 7. The result is held as a BaseRenderer pointer, so the order is read the way code
    // that knows only the base type would read it.
    BaseRenderer* renderer = MeshIntermediateRendererWithDistanceSortingOrder::Create(
        Matrix4x4f::Identity(), &mesh, mesh.GetBounds(), PPtr<Material>(), 3, true, true, 0, 7, nullptr);
    EXPECT_EQ(pool.GetLiveCount(), before + 1);
    EXPECT_EQ(GetMeshIntermediateRendererPool().GetLiveCount(), plainBefore) << "the plain pool is not touched";
    EXPECT_EQ(renderer->GetDistanceSortingOrder(), 7);
    EXPECT_EQ(renderer->GetLayer(), 3);
    EXPECT_EQ(mesh.GetObjectUsers().Count(), 1u);
    EXPECT_EQ(GetCullingScene().GetGlobalIntermediateRenderers().Size(), 1u);
    GetCullingScene().GetGlobalIntermediateRenderers().Clear(0);
    EXPECT_EQ(pool.GetLiveCount(), before) << "destruction returns the block to the variant's own pool";
    // Destroying the renderer also takes it off the mesh's user list, so the mesh keeps no pointer
    // to a freed block.
    EXPECT_EQ(mesh.GetObjectUsers().Count(), 0u);
}

TEST_F(IntermediateRendererTest, APropertyBlockIsCopiedHashedAndGivenToTheDeviceWhenDrawing)
{
    Mesh& mesh = MakeMesh(1);
    MeshIntermediateRenderer* renderer =
        MeshIntermediateRenderer::CreateWithMeshBounds(Matrix4x4f::Identity(), &mesh, PPtr<Material>(), 0, true, true, 0, nullptr);
    EXPECT_EQ(renderer->GetPropertyBlock(), nullptr);
    // A hash of 0 stands for having no block, which is why the hash of a filled block is checked
    // to differ from 0 below.
    EXPECT_EQ(renderer->GetPropertyBlockHash(), 0u);
    {
        RendererPropertyBlock callers;
        callers.AddFloat(FastPropertyName("_Glow"), 2.5F);
        renderer->SetPropertyBlock(callers);
        EXPECT_EQ(renderer->GetPropertyBlockHash(), BaseRenderer::HashPropertyBlock(&callers));
        // The caller's block is changed after the hand-over and then goes out of scope. A renderer
        // that kept only a pointer would show 9 or read a dead object.
        callers.ReplaceFloat(FastPropertyName("_Glow"), 9.0F);
    }
    ASSERT_NE(renderer->GetPropertyBlock(), nullptr);
    EXPECT_FLOAT_EQ(*renderer->GetPropertyBlock()->FindFloat(FastPropertyName("_Glow")), 2.5F)
        << "the request keeps its own copy of the values it was given";
    EXPECT_NE(renderer->GetPropertyBlockHash(), 0u);

    ChannelAssigns channels;
    renderer->Render(0, channels);
    const DevicePropertyBlock& onDevice = m_Device->GetMaterialProperties();
    ASSERT_EQ(onDevice.entries.size(), 1u) << "drawing hands the block to the device";
    EXPECT_EQ(onDevice.entries[0].nameIndex, FastPropertyName("_Glow").index);
    // The device block stores its values in one flat array, and each entry gives the position of
    // its own value through valueOffset.
    EXPECT_FLOAT_EQ(onDevice.values[static_cast<size_t>(onDevice.entries[0].valueOffset)], 2.5F);
}
} // namespace
