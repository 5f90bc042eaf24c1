// The level of detail of terrain patches as cameras cull registered
// terrains: which patches are drawn, how neighbours are balanced (also over
// linked terrains), which materials they take, and the patch geometry their
// renderers upload.
#include <algorithm>
#include <limits>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/GfxDevice/TestSupport/RecordingVBO.h"
#include "Runtime/Terrain/PatchIndices.h"
#include "Runtime/Terrain/Tests/TerrainSceneSupport.h"

namespace
{
// The three functions here are error sources for TerrainPyramidLayout, which calls the one it is
// given once per patch with the patch's level. This one grows with the level (0, 1, 2 and so on),
// so coarse patches suffice far away and fine ones are needed close by.
float TerrainLODErrorByLevel(int level)
{
    return float(level);
}
// Without error a root alone is good enough at a positive pixel error, so a finer patch of such a
// terrain comes from something else: a pixel error of zero or the balance with a neighbour.
float TerrainLODNoError(int)
{
    return 0.0F;
}
// The finest level is exact and each coarser one is far off, so a near camera splits down to the
// finest level the terrain allows.
float TerrainLODLargeError(int level)
{
    return level == 0 ? 0.0F : 1000.0F;
}

class TerrainRendererTest : public TerrainSceneTest
{
protected:
    // Terrain data of `levels` levels and the layers, under its own file name.
    TerrainData* LoadPyramid(int levels, float (*errors)(int), int layers = 1)
    {
        // The layout goes into m_Ground before LoadLayers runs, the same order the tests keep when
        // they load data without this helper.
        m_Ground = TerrainPyramidLayout(levels, errors);
        // The counter rises before it is used, so two pyramids in one test become pyramid1.assets
        // and pyramid2.assets and do not share a file.
        const std::string name = "pyramid" + std::to_string(++m_Files) + ".assets";
        return LoadLayers(layers, name.c_str());
    }
    // Expects the entries of DrawnPatches, whose third element is the level; each comparison adds
    // 0 or 1 to the count.
    static int CountAtLevel(const std::vector<std::array<int, 3>>& drawn, int level)
    {
        int count = 0;
        for (const auto& patch : drawn)
            count += patch[2] == level;
        return count;
    }
    int m_Files = 0;
};

// A device that has no vertex buffers to give.
class TerrainNoBufferDevice : public RecordingGfxDevice
{
public:
    VBO* CreateVBO() override { return nullptr; }
};
} // namespace

// From 5000 units away the error of the root is too small to split it, and with no finer neighbour
// none of its sides needs stitching.
TEST_F(TerrainRendererTest, AFarCameraDrawsTheRootAloneWithAllSidesFull)
{
    TerrainData* data = LoadPyramid(2, &TerrainLODErrorByLevel);
    ASSERT_NE(data, nullptr);
    TerrainInstance& terrain = MakeTerrain(data);
    Camera& camera = MakeCamera(Vector3f(32, 0, -5000));
    Cull(camera);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    const TerrainRenderer& renderer = RendererOf(terrain);
    // Levels 0, 1 and 2 hold 16 + 4 + 1 = 21 nodes; they all exist even though just one of them is
    // drawn.
    EXPECT_EQ(renderer.GetNodes().size(), 21u);
    EXPECT_EQ(DrawnPatches(renderer), (std::vector<std::array<int, 3>>{{0, 0, 2}}));
    const std::vector<QuadTreeNodeRenderer*> patches = PatchRenderers(camera);
    ASSERT_EQ(patches.size(), 1u);
    // The mask has one bit a side, set while that side keeps its full edge; 15 is all four bits.
    EXPECT_EQ(patches[0]->GetNode()->edgeMask, 15u);
    // Beyond the base-map distance: the base-map material over the base map.
    Material* material = patches[0]->GetMaterial(0).Get();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), m_Diffuse);
    EXPECT_EQ(TextureOf(*material, "_MainTex"), data->GetSplatDatabase().GetBasemap());
}

// With three levels above the finest, the terrain has 64, 16, 4 and 1 patches at levels 0 to 3.
// Each case has to draw one whole level and nothing else.
TEST_F(TerrainRendererTest, TheMaximumLODBoundsTheFinestLevelAndNoPixelErrorSplitsToIt)
{
    struct Case
    {
        // A negative value is expected to act like 0: the case of -3 draws the same 64 patches.
        int maximumLOD;
        float pixelError;
        float (*errors)(int);
        // The level that every drawn patch must have, not just the finest one among them.
        int finest;
        int count;
    };
    // Level 2 of three levels: its 4 patches; no pixel error splits even
    // patches without error down to level 0 (16 x 4 patches of 8 x 8).
    const Case cases[] = {{2, 1.0F, &TerrainLODLargeError, 2, 4}, {0, 0.0F, &TerrainLODNoError, 0, 64},
                          {-3, 0.0F, &TerrainLODNoError, 0, 64}, {1, 0.0F, &TerrainLODNoError, 1, 16}};
    for (const Case& c : cases)
    {
        TerrainData* data = LoadPyramid(3, c.errors);
        ASSERT_NE(data, nullptr);
        TerrainInstance& terrain = MakeTerrain(data);
        terrain.SetHeightmapMaximumLOD(c.maximumLOD);
        terrain.SetHeightmapPixelError(c.pixelError);
        Camera& camera = MakeCamera(Vector3f(64, 1, 64));
        Cull(camera);
        const auto drawn = DrawnPatches(RendererOf(terrain));
        EXPECT_EQ(int(drawn.size()), c.count) << "maximum LOD " << c.maximumLOD;
        // Equal to the total checked above, so no coarser patch is mixed in.
        EXPECT_EQ(CountAtLevel(drawn, c.finest), c.count) << "maximum LOD " << c.maximumLOD;
        EXPECT_EQ(PatchRenderers(camera).size(), size_t(c.count));
        // The instance lives in m_Terrains until TearDown, so it is disabled here to keep its
        // patches out of the next case's counts.
        terrain.OnDisable();
    }
}

// Two terrains of 64 x 64 units meet at x = 64. The left one splits to level 0, while the right
// one has no error and would stay at its root, level 2. Only a link makes the right one split, and
// then just far enough that the levels on both sides of the edge differ by one.
TEST_F(TerrainRendererTest, BalanceSplitsACoarseLinkedNeighbourWithinOneLevel)
{
    TerrainData* fine = LoadPyramid(2, &TerrainLODLargeError);
    TerrainData* flat = LoadPyramid(2, &TerrainLODNoError);
    ASSERT_NE(fine, nullptr);
    ASSERT_NE(flat, nullptr);
    // The unlinked round comes first and shows what the right terrain draws when nothing forces it
    // to split.
    for (bool linked : {false, true})
    {
        TerrainInstance& left = MakeTerrain(fine, Vector3f(0, 0, 0));
        TerrainInstance& right = MakeTerrain(flat, Vector3f(64, 0, 0));
        if (linked)
        {
            // The link is set from both sides. The arguments are the neighbours towards lower x,
            // higher z, higher x and lower z.
            left.SetNeighbors(nullptr, nullptr, &right, nullptr);
            right.SetNeighbors(&left, nullptr, nullptr, nullptr);
        }
        Camera& camera = MakeCamera(Vector3f(60, 1, 32));
        Cull(camera);
        const TerrainRenderer& leftRenderer = RendererOf(left);
        const TerrainRenderer& rightRenderer = RendererOf(right);
        // The fine terrain is drawn at level 0 everywhere.
        EXPECT_EQ(CountAtLevel(DrawnPatches(leftRenderer), 0), 16);
        const auto rightDrawn = DrawnPatches(rightRenderer);
        if (!linked)
        {
            // Alone, the flat terrain needs only its root.
            EXPECT_EQ(rightDrawn, (std::vector<std::array<int, 3>>{{0, 0, 2}}));
            continue;
        }
        EXPECT_EQ(int(rightDrawn.size()), 4);
        EXPECT_EQ(CountAtLevel(rightDrawn, 1), 4) << "the root split once: one level from the fine edge";
        for (const QuadTreeNode& node : leftRenderer.GetNodes())
        {
            if (node.state != QuadTreeNode::kDrawn || node.level != 0)
                continue;
            // A clear bit marks the side as stitched to a coarser neighbour. Only the column x ==
            // 3, covering x from 48 to 64, touches the linked terrain's level 1 patches.
            const bool stitched = (node.edgeMask & (1U << TerrainRenderer::kSideRight)) == 0;
            EXPECT_EQ(stitched, node.x == 3) << "patch " << node.x << ", " << node.y;
            // Putting the right bit back must give 15, so no side other than the right one is
            // stitched.
            EXPECT_EQ(node.edgeMask | (1U << TerrainRenderer::kSideRight), 15u);
        }
        left.OnDisable();
        right.OnDisable();
    }
}

// A distance of 0 puts each patch beyond it and the largest float puts none there. The third case
// shows that the render flags count as well: with kRenderHeightmap alone, the splat materials are
// used even at distance 0.
TEST_F(TerrainRendererTest, TheBasemapDistanceChoosesBetweenSplatAndBasemapMaterials)
{
    TerrainData* data = LoadPyramid(2, &TerrainLODNoError, 5);
    ASSERT_NE(data, nullptr);
    struct Case
    {
        float basemapDistance;
        int renderFlags;
        bool splat;
    };
    const Case cases[] = {{0.0F, TerrainInstance::kRenderAll, false},
                          {std::numeric_limits<float>::max(), TerrainInstance::kRenderAll, true},
                          {0.0F, TerrainInstance::kRenderHeightmap, true}};
    for (const Case& c : cases)
    {
        TerrainInstance& terrain = MakeTerrain(data);
        terrain.SetBasemapDistance(c.basemapDistance);
        terrain.SetEditorRenderFlags(c.renderFlags);
        // The data has no error, so a pixel error of zero is what brings out all 16 finest patches
        // instead of the root.
        terrain.SetHeightmapPixelError(0.0F);
        Camera& camera = MakeCamera(Vector3f(32, 1, 32));
        Cull(camera);
        const std::vector<QuadTreeNodeRenderer*> patches = PatchRenderers(camera);
        // 16 patches, with two splat passes (five layers) or the base map.
        ASSERT_EQ(patches.size(), c.splat ? 32u : 16u);
        for (QuadTreeNodeRenderer* patch : patches)
        {
            Material* material = patch->GetMaterial(0).Get();
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->GetShader() != m_Diffuse, c.splat);
        }
        if (c.splat)
        {
            // The two passes of one patch stand next to each other in the list, the first pass
            // ahead of the add pass, and both refer to the same node.
            EXPECT_EQ(patches[0]->GetMaterial(0).Get()->GetShader(), m_FirstPass);
            EXPECT_EQ(patches[1]->GetMaterial(0).Get()->GetShader(), m_AddPass);
            EXPECT_EQ(patches[0]->GetNode(), patches[1]->GetNode());
        }
        // The list is emptied while the terrain is still enabled, so the camera keeps no renderer
        // of a terrain that is gone, the order TearDown follows too.
        camera.GetIntermediateRenderers().Clear(0);
        terrain.OnDisable();
    }
}

// Follows the vertex buffers through their life: filled on the first draw, reused on the second,
// untouched by a reload, deleted by an unload and then made anew. The terrain stands at x = 10 to
// show that the vertices leave its position out.
TEST_F(TerrainRendererTest, PatchRenderersUploadTheGeometryOnceAndReuseItNextFrame)
{
    TerrainData* data = LoadPyramid(2, &TerrainLODErrorByLevel, 5);
    ASSERT_NE(data, nullptr);
    TerrainInstance& terrain = MakeTerrain(data, Vector3f(10, 0, 0));
    terrain.SetHeightmapPixelError(0.0F);
    // Forces the splat materials; five layers need two passes, so each node is drawn twice from a
    // single buffer.
    terrain.SetBasemapDistance(std::numeric_limits<float>::max());
    Camera& camera = MakeCamera(Vector3f(42, 1, 32));
    Cull(camera);
    DrawPatches(camera);
    const Heightmap& heightmap = data->GetHeightmap();
    const TerrainRenderer& renderer = RendererOf(terrain);
    // Counts the nodes that reach the checks, since the loop would pass just as well if no node
    // were drawn.
    int drawn = 0;
    for (const QuadTreeNode& node : renderer.GetNodes())
    {
        if (node.state != QuadTreeNode::kDrawn)
            continue;
        ++drawn;
        auto* buffer = dynamic_cast<RecordingVBO*>(node.vertexBuffer);
        ASSERT_NE(buffer, nullptr);
        // Two passes drew the node: one upload each of vertices and strip.
        ASSERT_EQ(buffer->m_VertexUploads.size(), 1u);
        ASSERT_EQ(buffer->m_IndexUploads.size(), 1u);
        // Drawing clears both flags once the data is uploaded; a flag left set would ask for
        // another upload.
        EXPECT_EQ(node.flags & (QuadTreeNode::kRebuildVertices | QuadTreeNode::kRebuildIndices), 0);
        const RecordingVBO::VertexUpload& vertices = buffer->m_VertexUploads[0];
        // A patch has 17 x 17 = 289 vertices, the border samples being repeated in the
        // neighbouring patch.
        EXPECT_EQ(vertices.descriptor.vertexCount, 289);
        EXPECT_EQ(vertices.descriptor.streams[0].channelMask, 0x1Bu);
        // Eight floats of 4 bytes: three of position, three of normal and two of texture
        // coordinates.
        EXPECT_EQ(vertices.descriptor.streams[0].stride, 32);
        // Byte 24 is float 6, where the uv pair checked below begins.
        EXPECT_EQ(vertices.descriptor.channels[kShaderChannelTexCoord1].offset, 24);
        // The strip depends on the edge mask alone, so the uploaded indices must equal the shared
        // strip for this node's mask.
        const PatchIndexStripView strip = PatchIndexStrip(int(node.edgeMask));
        EXPECT_EQ(buffer->m_IndexUploads[0].indices, std::vector<uint16_t>(strip.indices, strip.indices + strip.count));
        EXPECT_EQ(node.drawRange[1], uint32_t(strip.count));
        EXPECT_EQ(node.drawRange[2], 1u);
        EXPECT_EQ(node.drawRange[4], 289u);
        // Vertex 17i + j in terrain space: (16x + i, height, 16y + j), uv over the whole terrain.
        for (const auto& [i, j] : std::vector<std::pair<int, int>>{{0, 0}, {16, 0}, {5, 11}, {16, 16}})
        {
            float vertex[8];
            // For (5, 11) the index is 17 * 5 + 11 = 96, at byte 3072. In the node with x = 1 that
            // vertex lies at x = 16 + 5 = 21, with u = 21 / 64.
            std::memcpy(vertex, vertices.bytes.data() + size_t(17 * i + j) * 32, sizeof(vertex));
            EXPECT_FLOAT_EQ(vertex[0], float(16 * node.x + i));
            EXPECT_FLOAT_EQ(vertex[1], heightmap.GetHeight(16 * node.x + i, 16 * node.y + j));
            EXPECT_FLOAT_EQ(vertex[2], float(16 * node.y + j));
            EXPECT_FLOAT_EQ(vertex[4], 1.0F) << "flat ground faces up";
            EXPECT_FLOAT_EQ(vertex[6], float(16 * node.x + i) / 64.0F);
            EXPECT_FLOAT_EQ(vertex[7], float(16 * node.y + j) / 64.0F);
        }
    }
    EXPECT_EQ(drawn, 16);
    const int created = m_Device->m_CreatedVBOs;
    // One buffer for each drawn node; the five coarser nodes, which are not drawn, get none.
    EXPECT_EQ(created, 16);

    // The next frame draws the same patches from the same buffers.
    Cull(camera);
    DrawPatches(camera);
    EXPECT_EQ(m_Device->m_CreatedVBOs, created);
    for (const QuadTreeNode& node : renderer.GetNodes())
    {
        if (node.state == QuadTreeNode::kDrawn)
        {
            EXPECT_EQ(dynamic_cast<RecordingVBO*>(node.vertexBuffer)->m_VertexUploads.size(), 1u);
        }
    }

    // Reloading the buffers leaves every buffer and every node as it was.
    std::vector<std::pair<VBO*, uint8_t>> kept;
    // Pointers and flags are copied out by node index, to be compared with the same index after
    // the reload.
    for (const QuadTreeNode& node : renderer.GetNodes())
        kept.emplace_back(node.vertexBuffer, node.flags);
    Manager().ReloadPatchBuffers();
    EXPECT_EQ(m_Device->m_CreatedVBOs, created);
    EXPECT_EQ(m_Device->m_DeletedVBOs, 0);
    for (size_t i = 0; i < kept.size(); ++i)
    {
        EXPECT_EQ(renderer.GetNodes()[i].vertexBuffer, kept[i].first) << "node " << i;
        EXPECT_EQ(renderer.GetNodes()[i].flags, kept[i].second) << "node " << i;
    }

    // Unloading the buffers deletes them; the next draw makes and fills new ones.
    Manager().UnloadPatchBuffers();
    EXPECT_EQ(m_Device->m_DeletedVBOs, 16);
    Cull(camera);
    DrawPatches(camera);
    EXPECT_EQ(m_Device->m_CreatedVBOs, created + 16);
    // One upload in each buffer again: the new buffers start empty and are filled once, although
    // two passes draw them.
    for (const QuadTreeNode& node : renderer.GetNodes())
    {
        if (node.state == QuadTreeNode::kDrawn)
        {
            EXPECT_EQ(dynamic_cast<RecordingVBO*>(node.vertexBuffer)->m_VertexUploads.size(), 1u);
        }
    }
}

// The first frame runs on a device that returns no buffer, the second on the usual one. The node
// must stay marked for building in between, or it would never be filled.
TEST_F(TerrainRendererTest, APatchWithoutABufferSkipsTheFrameAndIsBuiltWhenOneComes)
{
    TerrainData* data = LoadPyramid(1, &TerrainLODErrorByLevel);
    ASSERT_NE(data, nullptr);
    TerrainInstance& terrain = MakeTerrain(data);
    Camera& camera = MakeCamera(Vector3f(16, 0, -5000));
    {
        TerrainNoBufferDevice empty;
        // The device is remembered and put back before the block ends, so the active device never
        // points at the destroyed local one.
        GfxDevice* previous = GetActiveGfxDevice();
        SetActiveGfxDevice(&empty);
        Cull(camera);
        DrawPatches(camera);
        SetActiveGfxDevice(previous);
    }
    // The nodes are stored from the finest level up, so the last one is the root.
    const QuadTreeNode& root = RendererOf(terrain).GetNodes().back();
    // The cull alone decides this state; the missing buffer affects just the draw.
    EXPECT_EQ(root.state, QuadTreeNode::kDrawn);
    EXPECT_EQ(root.vertexBuffer, nullptr);
    // Both flags survive the failed draw, which is what lets the next frame build the vertices and
    // the strip.
    EXPECT_EQ(root.flags & (QuadTreeNode::kRebuildVertices | QuadTreeNode::kRebuildIndices),
              QuadTreeNode::kRebuildVertices | QuadTreeNode::kRebuildIndices);
    Cull(camera);
    DrawPatches(camera);
    ASSERT_NE(root.vertexBuffer, nullptr);
    EXPECT_EQ(dynamic_cast<RecordingVBO*>(root.vertexBuffer)->m_VertexUploads.size(), 1u);
}

// Data destroyed between the cull and the draw: the listed patches draw
// nothing, neither a strip over a buffer never filled nor old geometry.
TEST_F(TerrainRendererTest, PatchesListedBeforeTheirDataIsDestroyedDrawNothing)
{
    TerrainData* data = LoadPyramid(1, &TerrainLODErrorByLevel);
    ASSERT_NE(data, nullptr);
    TerrainInstance& terrain = MakeTerrain(data);
    Camera& camera = MakeCamera(Vector3f(16, 0, -5000));
    Cull(camera);
    ASSERT_EQ(PatchRenderers(camera).size(), 1u);
    // The reference holds until the next cull, which drops the renderer set that owns the node, so
    // the checks on the node come before that cull.
    const QuadTreeNode& root = RendererOf(terrain).GetNodes().back();
    const int created = m_Device->m_CreatedVBOs;
    DestroyObjectImmediate(data);
    // The camera still lists the patch, so Render does run on it here, with the data already
    // destroyed.
    DrawPatches(camera);
    EXPECT_EQ(root.vertexBuffer, nullptr);
    EXPECT_EQ(m_Device->m_CreatedVBOs, created);
    EXPECT_EQ(root.flags & (QuadTreeNode::kRebuildVertices | QuadTreeNode::kRebuildIndices),
              QuadTreeNode::kRebuildVertices | QuadTreeNode::kRebuildIndices);
    // The next pass drops the set of the gone data and lists no patch.
    Cull(camera);
    EXPECT_TRUE(terrain.GetRendererSets().empty());
    EXPECT_TRUE(PatchRenderers(camera).empty());
}

// Runs whole frames and compares the heap allocation count before and after. The first frames may
// allocate; once the sets, nodes, buffers and lists have reached their size, culling and drawing
// must do without.
TEST_F(TerrainRendererTest, SteadyFramesOverFourLinkedLargeTerrainsAllocateNothing)
{
    // 513 x 513 samples over 1000 x 1000 units, shared by four terrains in a square.
    m_Ground = TerrainPyramidLayout(5, &TerrainLODErrorByLevel, 1000.0F / 512.0F);
    TerrainData* data = LoadLayers(5, "large.assets");
    ASSERT_NE(data, nullptr);
    // Indexed as [z][x], the row along z first.
    TerrainInstance* grid[2][2] = {};
    for (int z = 0; z < 2; ++z)
        for (int x = 0; x < 2; ++x)
            grid[z][x] = &MakeTerrain(data, Vector3f(1000.0F * float(x), 0, 1000.0F * float(z)));
    // Sides without a terrain get null. For grid[0][0] the neighbours are grid[1][0] towards
    // higher z and grid[0][1] towards higher x, and the other two are null.
    for (int z = 0; z < 2; ++z)
        for (int x = 0; x < 2; ++x)
            grid[z][x]->SetNeighbors(x > 0 ? grid[z][0] : nullptr, z == 0 ? grid[1][x] : nullptr, x == 0 ? grid[z][1] : nullptr,
                                     z > 0 ? grid[0][x] : nullptr);
    // Stands over grid[1][0], 20 units from the edge at x = 1000 and 10 from the one at z = 1000,
    // so all four terrains are near.
    Camera& camera = MakeCamera(Vector3f(980, 20, 1010));
    ChannelAssigns channels;
    // Calls the manager and walks the camera's list directly, because PatchRenderers and its like
    // fill vectors whose allocations would be counted.
    const auto frame = [&] {
        m_Clock.SetFrameCount(m_Clock.GetFrameCount() + 1);
        // CullTerrains receives only a mask, so the camera to cull for has to be made current
        // first.
        GetCameraRegistry().SetCurrentCamera(&camera);
        Manager().CullTerrains(camera.GetCullingMask());
        const RendererList list = camera.GetIntermediateRenderers().AsRendererList();
        for (int i = 0; i < list.count; ++i)
            list.nodes[i].renderer->Render(0, channels);
        const int patches = list.count;
        // Without this the patches of each frame would pile up in the list.
        camera.GetIntermediateRenderers().Clear(0);
        return patches;
    };
    // The first frame makes the renderer sets, their nodes and buffers.
    const uint64_t start = GetHeapAllocationCount();
    frame();
    // Shows that the counter really moves, so the zero expected below means something.
    EXPECT_GT(GetHeapAllocationCount() - start, 4u);
    // A few more frames let containers that still grow settle before the count is taken.
    for (int i = 0; i < 4; ++i)
        frame();
    const uint64_t before = GetHeapAllocationCount();
    int patches = 0;
    for (int i = 0; i < 20; ++i)
        patches = frame();
    EXPECT_EQ(GetHeapAllocationCount() - before, 0u);
    // Near the shared corner every terrain draws, finest near the camera.
    EXPECT_GT(patches, 40);
    for (int z = 0; z < 2; ++z)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(grid[z][x]->GetRendererSets().size(), 1u);
    EXPECT_GT(CountAtLevel(DrawnPatches(RendererOf(*grid[1][0])), 0), 0);
}

// The left terrain is flat and the right one rises from the shared edge at x = 16. The normals on
// the left's last column should tilt only when the two are linked.
TEST_F(TerrainRendererTest, EdgeNormalsReadTheLinkedNeighboursSamples)
{
    // A flat terrain beside one rising along x from its shared edge.
    m_Ground = TerrainPyramidLayout(0, &TerrainLODNoError);
    // Loaded before m_Ground is replaced by the rising layout, so each data gets its own heights.
    TerrainData* flat = LoadLayers(1, "flat.assets");
    TerrainHeightmapLayout rising = TerrainPyramidLayout(0, &TerrainLODNoError);
    rising.heights.resize(17 * 17);
    for (int x = 0; x < 17; ++x)
        for (int z = 0; z < 17; ++z)
            rising.heights[size_t(x * 17 + z)] = int16_t(x * 300);
    m_Ground = rising;
    TerrainData* slope = LoadLayers(1, "rising.assets");
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(slope, nullptr);
    for (bool linked : {false, true})
    {
        TerrainInstance& left = MakeTerrain(flat, Vector3f(0, 0, 0));
        TerrainInstance& right = MakeTerrain(slope, Vector3f(16, 0, 0));
        if (linked)
        {
            left.SetNeighbors(nullptr, nullptr, &right, nullptr);
            right.SetNeighbors(&left, nullptr, nullptr, nullptr);
        }
        Camera& camera = MakeCamera(Vector3f(16, 5, -50));
        Cull(camera);
        DrawPatches(camera);
        const QuadTreeNode& root = RendererOf(left).GetNodes().back();
        auto* buffer = dynamic_cast<RecordingVBO*>(root.vertexBuffer);
        ASSERT_NE(buffer, nullptr);
        ASSERT_FALSE(buffer->m_VertexUploads.empty());
        // A normal starts 12 bytes into its vertex, behind the position. The edge vertex is 17 *
        // 16 + 8 = 280, the inner one 17 * 8 + 8 = 144.
        float normal[3];
        // Vertex (16, 8): on the shared edge; (8, 8): inside, flat either way.
        std::memcpy(normal, buffer->m_VertexUploads.back().bytes.data() + size_t(17 * 16 + 8) * 32 + 12, sizeof(normal));
        // Linked, the edge reads the rise beyond it, as the neighbour's own
        // edge normal does (whose flat side past its edge is clamped); alone, it is flat.
        const Vector3f expected = linked ? slope->GetHeightmap().ComputeNormal(0, 8) : Vector3f(0, 1, 0);
        if (linked)
        {
            // Ground rising along x leans its normal towards lower x. The bound makes sure the
            // expected value is not itself flat, which would hide a link that has no effect.
            EXPECT_LT(expected.x, -0.1F);
        }
        EXPECT_FLOAT_EQ(normal[0], expected.x) << "linked " << linked;
        EXPECT_FLOAT_EQ(normal[1], expected.y) << "linked " << linked;
        EXPECT_FLOAT_EQ(normal[2], expected.z) << "linked " << linked;
        std::memcpy(normal, buffer->m_VertexUploads.back().bytes.data() + size_t(17 * 8 + 8) * 32 + 12, sizeof(normal));
        // The link changes the edge alone; a vertex in the middle reads samples of its own
        // terrain.
        EXPECT_FLOAT_EQ(normal[1], 1.0F);
        camera.GetIntermediateRenderers().Clear(0);
        left.OnDisable();
        right.OnDisable();
    }
}

// A script receiving the error of a layer's unusable tile size may destroy
// the terrain's template material while its materials are being made: the
// frame then draws with materials made without it, every one alive.
TEST_F(TerrainRendererTest, ATemplateDestroyedWhileItsMaterialsAreMadeIsNotUsed)
{
    m_Ground = TerrainPyramidLayout(2, &TerrainLODNoError);
    // The tile size of zero is what raises the error that the reaction below waits for.
    TerrainData* data = LoadLayers(5, "gone-template.assets", {Vector2f(0.0F, 0.0F)});
    ASSERT_NE(data, nullptr);
    struct Case
    {
        float basemapDistance;
        bool splat;
    };
    const Case cases[] = {{std::numeric_limits<float>::max(), true}, {0.0F, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.splat ? "splat materials" : "base-map material");
        Material* templateMaterial = Material::CreateWithShader(m_FirstPass, 0);
        ASSERT_NE(templateMaterial, nullptr);
        // Serves as a mark: a material copied from the template would carry the keyword, and the
        // last check of the loop finds none.
        templateMaterial->SetShaderKeywords({"TERRAIN_SHINY"});
        // The id is kept because the pointer is of no use once the template is destroyed, while a
        // lookup by id then gives null.
        const InstanceID templateId = templateMaterial->GetInstanceID();
        TerrainInstance& terrain = MakeTerrain(data);
        terrain.SetMaterialTemplate(PPtr<Material>(templateMaterial));
        terrain.SetBasemapDistance(c.basemapDistance);
        terrain.SetHeightmapPixelError(0.0F);
        Camera& camera = MakeCamera(Vector3f(32, 1, 32));
        {
            // The reaction destroys the template in the middle of the cull, when the error is
            // logged, and its block ends right after that cull.
            TestSupport::LogReaction reaction(kLogKindError, "has an invalid tile size",
                                              [&] { DestroyObjectImmediate(FindLiveObject(templateId)); });
            Cull(camera);
            // Without this the test could pass with the template never destroyed.
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(templateId), nullptr);
        std::vector<Object*> live;
        // Lists the materials alive after the cull, as a second proof beside the lookup by id.
        FindAllObjectsOfClass(Material::kClassID, &live, true);
        const std::vector<QuadTreeNodeRenderer*> patches = PatchRenderers(camera);
        ASSERT_EQ(patches.size(), c.splat ? 32u : 16u);
        for (QuadTreeNodeRenderer* patch : patches)
        {
            // Goes by id instead of dereferencing the material, so a destroyed one shows up as
            // null.
            const InstanceID id = patch->GetMaterial(0).GetInstanceID();
            Object* material = FindLiveObject(id);
            ASSERT_NE(material, nullptr);
            EXPECT_NE(std::find(live.begin(), live.end(), material), live.end());
            // The diffuse shader belongs to the base-map material, so it must appear in exactly
            // the case without splats.
            EXPECT_EQ(static_cast<Material*>(material)->GetShader() == m_Diffuse, !c.splat);
            EXPECT_TRUE(static_cast<Material*>(material)->GetShaderKeywords().empty());
        }
        camera.GetIntermediateRenderers().Clear(0);
        terrain.OnDisable();
    }
}
