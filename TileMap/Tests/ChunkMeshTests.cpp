// Chunk meshes: the quads, UVs and sub-meshes the builder writes, the
// compact and the dynamic upload, renderer materials, the overflow error,
// and the tile system's start building the meshes not yet built.
#include "TileMap/ChunkMeshBuilder.h"
#include "TileMap/ProceduralMesh.h"
#include "TileMap/TestSupport/TileSceneFixture.h"

namespace ChunkMeshTests
{
namespace
{
using namespace TileMapTest;
using E::Vector2;
using E::Vector3;
using ObjectRef = TileMapEngine::ObjectRef;

class ChunkMeshTest : public TileSceneFixture
{
protected:
    // The chunk must already exist, so tests put a tile in it first. The first call creates the
    // mesh component and builds it; changes made afterwards need an explicit Build.
    Ref<ProceduralMesh> MeshOf(const Ref<TileSystem>& system, int32_t row, int32_t column)
    {
        Ref<ProceduralMesh> mesh;
        Script([&] { mesh = system->GetChunk(row, column)->GetOrCreateProceduralMesh(); });
        return mesh;
    }
    // Reads back what the test engine recorded for the uploaded mesh. Tests call it again after
    // each build to look at the new upload.
    const RecordedMesh& Recorded(const Ref<ProceduralMesh>& mesh) { return Engine().MeshOf(mesh->Mesh); }
};

// The tolerance absorbs rounding in the atlas division, and the label tells which corner failed.
void ExpectUv(Vector2 actual, Vector2 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6F) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6F) << what;
}

TEST_F(ChunkMeshTest, TheFirstQuadUsesVerticesOneToFourAndLeavesVertexZeroAtTheOrigin)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 4, 4);
    // Unequal width and height make a mix-up of the two axes show in the vertex positions.
    Script([&] { system->set_CellSize(Vector3{2, 3, 1}); });
    Ref<Tileset> tileset = MakeTileset(4);
    PutTile(system, 1, 2, tileset, 5);
    Ref<ProceduralMesh> mesh = MeshOf(system, 1, 2);
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->get_IsBuilt());
    ASSERT_TRUE(mesh->Mesh);
    const RecordedMesh& recorded = Recorded(mesh);
    EXPECT_EQ(recorded.name, ProceduralMesh::kMeshName);
    // Only a lower bound, because the dynamic upload pads its arrays beyond the vertices in use.
    ASSERT_GE(recorded.vertices.size(), 5u);
    EXPECT_EQ(recorded.vertices[0], (Vector3{0, 0, 0}));
    // Cell (1, 2) of 2 x 3 cells: top-left corner (4, -3).
    EXPECT_EQ(recorded.vertices[1], (Vector3{4, -6, 0})) << "bottom-left";
    EXPECT_EQ(recorded.vertices[2], (Vector3{4, -3, 0})) << "top-left";
    EXPECT_EQ(recorded.vertices[3], (Vector3{6, -3, 0})) << "top-right";
    EXPECT_EQ(recorded.vertices[4], (Vector3{6, -6, 0})) << "bottom-right";
    EXPECT_EQ(recorded.subMeshCount, 1);
    ASSERT_EQ(recorded.subMeshTriangles.count(0), 1u);
    const std::vector<int32_t>& triangles = recorded.subMeshTriangles.at(0);
    ASSERT_GE(triangles.size(), 6u);
    // Two triangles share the diagonal from vertex 1 to vertex 3. Their order is clockwise seen
    // from negative z, the side the normals face. Indices start at 1 because vertex 0 is kept
    // spare for the padding.
    EXPECT_EQ(std::vector<int32_t>(triangles.begin(), triangles.begin() + 6), (std::vector<int32_t>{1, 2, 3, 3, 4, 1}));
    // Tile 5 of a 4-column atlas: column 1, row 1, each a quarter across.
    ExpectUv(recorded.uvs[1], Vector2{0.25F, 0.5F}, "bottom-left");
    ExpectUv(recorded.uvs[3], Vector2{0.5F, 0.75F}, "top-right");
    // The chunk mesh object sits at the chunk's first cell and carries the system's sorting.
    ObjectRef renderer = Engine().RendererOn(mesh->get_ownerGameObject());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(Engine().RendererOf(renderer).materials, (std::vector<E::Material*>{tileset->AtlasMaterial.Get()}));
    EXPECT_EQ(Engine().filterMesh.at(Engine().FilterOn(mesh->get_ownerGameObject()).Get()), mesh->Mesh.Get());
}

TEST_F(ChunkMeshTest, RotationsTurnTheImageByCorners)
{
    // One chunk covers the whole grid, so the four rotations land in one mesh as consecutive
    // quads.
    Ref<TileSystem> system = MakeGrid(2, 4, 4, 2);
    Ref<Tileset> tileset = MakeTileset(2);
    for (int32_t rotation = 0; rotation < 4; ++rotation)
        PutTile(system, 0, rotation, tileset, 0, rotation);
    Ref<ProceduralMesh> mesh = MeshOf(system, 0, 0);
    const RecordedMesh& recorded = Recorded(mesh);
    // Tile 0 of a 2-column atlas: image corners bottom-left (0, 0.5),
    // top-left (0, 1), top-right (0.5, 1), bottom-right (0.5, 0.5).
    const Vector2 bottomLeft{0, 0.5F}, topLeft{0, 1}, topRight{0.5F, 1}, bottomRight{0.5F, 0.5F};
    // Each rotation moves the image corners on by one vertex, a quarter turn clockwise. Vertex k
    // shows corner (k - rotation) mod 4: at rotation 1 the bottom-left vertex shows corner 3, the
    // bottom-right of the image.
    const Vector2 byRotation[4][4] = {{bottomLeft, topLeft, topRight, bottomRight},
                                      {bottomRight, bottomLeft, topLeft, topRight},
                                      {topRight, bottomRight, bottomLeft, topLeft},
                                      {topLeft, topRight, bottomRight, bottomLeft}};
    for (int32_t rotation = 0; rotation < 4; ++rotation)
    {
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            const std::string what = "rotation " + std::to_string(rotation) + " vertex " + std::to_string(corner);
            // Quads start after the spare vertex and take four vertices each, so rotation 2 begins
            // at vertex 1 + 2 x 4 = 9.
            ExpectUv(recorded.uvs[static_cast<size_t>(1 + rotation * 4 + corner)], byRotation[rotation][corner], what.c_str());
        }
    }
}

TEST_F(ChunkMeshTest, TwoTilesetsGiveTwoSubMeshesInTheOrderTheyAreMet)
{
    Ref<TileSystem> system = MakeGrid(3, 3, 3, 3);
    // Grass is created before rock but met after it, so sub-meshes ordered by creation would fail
    // the checks below.
    Ref<Tileset> grass = MakeTileset(4, "Grass");
    Ref<Tileset> rock = MakeTileset(4, "Rock");
    PutTile(system, 0, 2, rock, 1);
    PutTile(system, 1, 0, grass, 1);
    PutTile(system, 2, 2, rock, 2);
    Ref<ProceduralMesh> mesh = MeshOf(system, 0, 0);
    const RecordedMesh& recorded = Recorded(mesh);
    EXPECT_EQ(recorded.subMeshCount, 2);
    ObjectRef renderer = Engine().RendererOn(mesh->get_ownerGameObject());
    EXPECT_EQ(Engine().RendererOf(renderer).materials,
              (std::vector<E::Material*>{rock->AtlasMaterial.Get(), grass->AtlasMaterial.Get()}))
        << "rock first: its tile comes first in row-major order";
    const std::vector<int32_t>& rockTriangles = recorded.subMeshTriangles.at(0);
    // All sub-meshes index one shared vertex array, filled in cell order. Rock owns the first and
    // third quads, hence vertices 1 to 4 and 9 to 12, and grass owns 5 to 8 between them.
    EXPECT_EQ(std::vector<int32_t>(rockTriangles.begin(), rockTriangles.begin() + 12),
              (std::vector<int32_t>{1, 2, 3, 3, 4, 1, 9, 10, 11, 11, 12, 9}));
    const std::vector<int32_t>& grassTriangles = recorded.subMeshTriangles.at(1);
    EXPECT_EQ(std::vector<int32_t>(grassTriangles.begin(), grassTriangles.begin() + 6), (std::vector<int32_t>{5, 6, 7, 7, 8, 5}));

    // The count is taken before the rebuild, so any further assignment of the material array would
    // show as a difference.
    const int assignments = Engine().RendererOf(renderer).materialAssignments;
    Script([&] { mesh->Build(false); });
    EXPECT_EQ(Engine().RendererOf(renderer).materialAssignments, assignments) << "the same materials are not given again";
}

TEST_F(ChunkMeshTest, CompactArraysHaveExactLengthsAndDynamicOnesTheirSizeClassPaddedWithZeros)
{
    Ref<TileSystem> system = MakeGrid(3, 3, 3, 3);
    Ref<Tileset> tileset = MakeTileset(4);
    for (int32_t i = 0; i < 3; ++i)
        PutTile(system, i, i, tileset, i);
    Ref<ProceduralMesh> mesh = MeshOf(system, 0, 0);
    const RecordedMesh& dynamicMesh = Recorded(mesh);
    EXPECT_TRUE(dynamicMesh.dynamic);
    EXPECT_EQ(dynamicMesh.vertices.size(), static_cast<size_t>(ChunkMeshBuilder::kPoolSize));
    // The size class is chosen by index count, not by quads: three quads need 3 x 6 = 18 indices.
    const int32_t sizeClass = ChunkMeshBuilder::SizeClassFor(18);
    ASSERT_GE(sizeClass, 0);
    const std::vector<int32_t>& padded = dynamicMesh.subMeshTriangles.at(0);
    EXPECT_EQ(padded.size(), static_cast<size_t>(ChunkMeshBuilder::kSizeClassQuads[sizeClass] * 6));
    EXPECT_GT(padded.size(), 18u);
    // Padding with 0 makes every spare triangle refer to vertex 0 three times. Such a triangle has
    // no area and draws nothing, which is why vertex 0 never belongs to a quad.
    for (size_t i = 18; i < padded.size(); ++i)
        ASSERT_EQ(padded[i], 0) << i;

    // Setting the flag uploads nothing by itself; the next Build picks it up.
    mesh->CompactUpload = true;
    Script([&] { mesh->Build(false); });
    const RecordedMesh& compact = Recorded(mesh);
    EXPECT_FALSE(compact.dynamic);
    EXPECT_EQ(compact.vertices.size(), 13u) << "the spare vertex and three quads";
    EXPECT_EQ(compact.uvs.size(), 13u);
    EXPECT_EQ(compact.subMeshTriangles.at(0).size(), 18u);
    EXPECT_TRUE(compact.normals.empty());

    // Normals are switched on at the tile system, while the upload mode belongs to the single
    // mesh. Both are read when the mesh is built.
    system->ProceduralNormals = true;
    Script([&] { mesh->Build(false); });
    const RecordedMesh& withNormals = Recorded(mesh);
    // One normal for each vertex, the spare one included, as the normals array must match the
    // vertex array in length.
    ASSERT_EQ(withNormals.normals.size(), 13u);
    EXPECT_EQ(withNormals.normals[5], (Vector3{0, 0, -1}));
    EXPECT_TRUE(mesh->HasNormals);

    // Back to the dynamic upload without normals: the layout is reset once.
    mesh->CompactUpload = false;
    system->ProceduralNormals = false;
    // Copied as a number before the build, so the check below sees exactly the resets that this
    // build adds.
    const int resets = Recorded(mesh).layoutResets;
    Script([&] { mesh->Build(false); });
    EXPECT_FALSE(mesh->HasNormals);
    EXPECT_EQ(Recorded(mesh).layoutResets, resets + 1);
}

TEST_F(ChunkMeshTest, SizeClassesGrowAndTheLargestBoundsOneMaterialsQuads)
{
    EXPECT_EQ(ChunkMeshBuilder::SizeClassFor(0), 0);
    // Six indices, one quad, still fit the smallest class, and a seventh moves to the next. At the
    // top, 60000 indices are 10000 quads; one more index fits no class and gives -1.
    EXPECT_EQ(ChunkMeshBuilder::SizeClassFor(6), 0);
    EXPECT_EQ(ChunkMeshBuilder::SizeClassFor(7), 1);
    EXPECT_EQ(ChunkMeshBuilder::SizeClassFor(60000), ChunkMeshBuilder::kSizeClassCount - 1);
    EXPECT_EQ(ChunkMeshBuilder::SizeClassFor(60001), -1);
    // The table must grow strictly: a repeated or smaller entry would leave a class that no index
    // count needs.
    for (int32_t c = 1; c < ChunkMeshBuilder::kSizeClassCount; ++c)
        EXPECT_GT(ChunkMeshBuilder::kSizeClassQuads[c], ChunkMeshBuilder::kSizeClassQuads[c - 1]);
}

TEST_F(ChunkMeshTest, AChunkWithoutProceduralTilesHasAnEmptyMeshAndNoMaterials)
{
    Ref<TileSystem> system = MakeGrid(3, 3, 3, 3);
    Ref<Tileset> tileset = MakeTileset(4);
    Ref<TileData> tile = PutTile(system, 1, 1, tileset, 0);
    Ref<ProceduralMesh> mesh = MeshOf(system, 1, 1);
    // The mesh was built while the tile was still procedural, so this checks that a rebuild clears
    // an existing quad and material, not just that a new mesh starts empty.
    tile->set_Procedural(false);
    Script([&] { mesh->Build(false); });
    // Not even the spare vertex or the padding is uploaded when there are no quads.
    EXPECT_TRUE(Recorded(mesh).vertices.empty());
    EXPECT_TRUE(Engine().RendererOf(Engine().RendererOn(mesh->get_ownerGameObject())).materials.empty());
}

// A tileset destroyed while its tiles remain is no tileset: the rebuild
// leaves its quads and its material out, and a UV refresh skips them alike.
TEST_F(ChunkMeshTest, TilesOfADestroyedTilesetAreLeftOutOfTheRebuild)
{
    Ref<TileSystem> system = MakeGrid(2, 2, 2, 2);
    Ref<Tileset> kept = MakeTileset(2, "Kept");
    Ref<Tileset> doomed = MakeTileset(2, "Doomed");
    // The doomed tile comes first in cell order. If the rebuild still reserved its quad, the kept
    // tile would start at vertex 5 instead of 1.
    PutTile(system, 0, 0, doomed, 1);
    PutTile(system, 1, 1, kept, 3);
    Ref<ProceduralMesh> mesh = MeshOf(system, 0, 0);
    ASSERT_EQ(Recorded(mesh).subMeshCount, 2);
    Script([&] {
        E::Object::DestroyImmediate(doomed);
        mesh->Build(false);
    });
    const RecordedMesh& rebuilt = Recorded(mesh);
    EXPECT_EQ(rebuilt.subMeshCount, 1);
    const std::vector<int32_t>& triangles = rebuilt.subMeshTriangles.at(0);
    ASSERT_GE(triangles.size(), 6u);
    EXPECT_EQ(std::vector<int32_t>(triangles.begin(), triangles.begin() + 6), (std::vector<int32_t>{1, 2, 3, 3, 4, 1}))
        << "the kept tile's quad comes first";
    ObjectRef renderer = Engine().RendererOn(mesh->get_ownerGameObject());
    EXPECT_EQ(Engine().RendererOf(renderer).materials, (std::vector<E::Material*>{kept->AtlasMaterial.Get()}));
    // Tile 3 of the 2-column atlas: its bottom-left UV (0.5, 0) on vertex 1.
    Script([&] { mesh->RefreshUvs(); });
    // Tile 3 is column 1, row 1 of a 2 x 2 atlas: u starts at 0.5, and the bottom of the last row
    // is v = 0.
    ExpectUv(Recorded(mesh).uvs[1], Vector2{0.5F, 0.0F}, "refreshed bottom-left");
}

TEST_F(ChunkMeshTest, MoreThanTenThousandQuadsLogAnErrorNamingTheSystem)
{
    Ref<TileSystem> system = MakeTileSystem("Big map");
    // One chunk spans the whole grid and holds 101 x 100 = 10100 cells, 100 more than the quad
    // limit.
    Script([&] { system->Initialise(101, 100, 100, 101, Vector3{1, 1, 1}); });
    Ref<Tileset> tileset = MakeTileset(4);
    Ref<TileData> tile = PutTile(system, 0, 0, tileset, 1);
    Ref<Chunk> chunk = system->GetChunk(0, 0);
    // Writing the same record straight into every slot fills the chunk without painting each cell.
    // The builder makes a quad for each slot, so sharing one record does not lower the count.
    for (int32_t i = 0; i < chunk->Tiles->Length(); ++i)
        (*chunk->Tiles)[i] = tile;
    Ref<ProceduralMesh> mesh;
    // The overflow is logged, not raised: the mesh component still comes back, although nothing is
    // uploaded for it.
    Script([&] { mesh = chunk->GetOrCreateProceduralMesh(); });
    ASSERT_TRUE(mesh);
    int overflowErrors = 0;
    for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
    {
        // The text has to be at the very start of the message; the name of the system follows
        // later in it.
        if (entry.message.find(ProceduralMesh::kTooManyQuadsText) == 0)
        {
            ++overflowErrors;
            EXPECT_NE(entry.message.find("Big map"), std::string::npos) << entry.message;
            EXPECT_EQ(entry.kind, kLogKindError);
            EXPECT_EQ(entry.instanceId, system->get_instanceIdValue()) << "the tile system is the context";
        }
    }
    EXPECT_EQ(overflowErrors, 1);
    EXPECT_EQ(Engine().meshesMade, 0) << "the overflow came before any upload";
}

TEST_F(ChunkMeshTest, StartBuildsTheChunkMeshesNotYetBuilt)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<Tileset> tileset = MakeTileset(4);
    PutTile(system, 0, 0, tileset, 1);
    PutTile(system, 3, 3, tileset, 2);
    Ref<ProceduralMesh> first;
    Ref<ProceduralMesh> last;
    Script([&] {
        for (TileIndex cell : {TileIndex::Make(0, 0), TileIndex::Make(3, 3)})
        {
            Ref<Chunk> chunk = system->GetChunk(cell);
            // The holder and its component are made by hand because GetOrCreateProceduralMesh
            // would also build the mesh, and this test needs one that exists but is not built.
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(Chunk::kProceduralMeshObjectName));
            // The holder must sit under its chunk, since that is where the mesh belonging to the
            // chunk is looked for.
            holder->get_transform()->set_parentTransform(chunk->get_transform());
            Ref<ProceduralMesh> mesh = holder->AddComponent<ProceduralMesh>();
            chunk->IsInitialised = false;
            (cell.row == 0 ? first : last) = mesh;
        }
    });
    EXPECT_FALSE(first->get_IsBuilt());
    // Start leaves the meshes alone when both flags are set. Clearing PregenerateProcedural alone,
    // further down, is enough to make it build them.
    system->IsBuilt = true;
    system->PregenerateProcedural = true;
    Script([&] { system->Start(); });
    EXPECT_FALSE(first->get_IsBuilt()) << "built and pregenerated: nothing to do";
    system->PregenerateProcedural = false;
    Script([&] { system->Start(); });
    EXPECT_TRUE(first->get_IsBuilt());
    EXPECT_TRUE(last->get_IsBuilt());
    // One upload for each of the two chunks; the Start that had nothing to do added none.
    EXPECT_EQ(Engine().meshesMade, 2);

    // The renderers already exist at this point, so the setters must pass the new values on to
    // them and not just keep them for meshes made later.
    Script([&] {
        system->set_SortingLayerId(3);
        system->set_SortingOrder(-2);
    });
    // The mesh in the last chunk is checked, so updating only the first chunk would not pass.
    const RecordedRenderer& renderer = Engine().RendererOf(Engine().RendererOn(last->get_ownerGameObject()));
    EXPECT_EQ(renderer.sortingLayer, 3);
    EXPECT_EQ(renderer.sortingOrder, -2);
}
} // namespace
} // namespace ChunkMeshTests
