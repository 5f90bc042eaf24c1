// A tile system round trip through a scene file: the records of its chunks
// (flag words with every bit in use, bytes, indices, references to the
// tileset asset), the chunk objects under the tile system's object and the
// references between the components come back as written; at start the
// chunk mesh is built into an engine mesh through the mesh script classes.
#include <vector>
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/ChunkMeshBuilder.h"
#include "TileMap/ProceduralMesh.h"
#include "TileMap/Tests/TileSceneFileFixture.h"

namespace TileSceneFileTests
{
namespace
{
using namespace TileSceneFile;

class TileSceneFileTest : public Fixture
{
};

template<class T>
T* Native(const Ref<E::Object>& scriptObject)
{
    return static_cast<T*>(static_cast<::Object*>(GetScriptObjectNativePtr(scriptObject.Get())));
}

// Every bit class of the flag word: user flags, Procedural, both rotation
// fields, and the top bit that no signed reading keeps.
constexpr uint32_t kFlagWords[4] = {TileFlags::kProcedural | 0x0005u, TileFlags::kProcedural | (1u << TileFlags::kRotationShift),
                                    TileFlags::kProcedural | TileFlags::kSolid | (3u << TileFlags::kPaintedRotationShift),
                                    TileFlags::kProcedural | 0x80000000u};

TEST_F(TileSceneFileTest, RecordsChunksAndTheirParentComeBackAsWrittenAndStartBuildsTheChunkMesh)
{
    {
        SceneFileBuilder scene;
        GameObject* holder = nullptr;
        TileSystem* system = AddTileSystem(scene, holder, 2, 2, 2, 2);
        ASSERT_NE(system, nullptr);
        Chunk* chunk = AddChunk(scene, *holder, *system, 0, 0);
        Tileset* tileset = AddTileset(scene, 2);
        ASSERT_NE(chunk, nullptr);
        ASSERT_NE(tileset, nullptr);
        system->SortingOrder = 4;
        system->ListOrder = 9;
        system->ActiveTileIndex = TileIndex::Make(1, 0);
        for (int32_t i = 0; i < 4; ++i)
        {
            Ref<TileData> tile = Durnex::New<TileData>();
            tile->flags = kFlagWords[i];
            tile->orientationMask = static_cast<uint8_t>(0x5A + i);
            tile->variationIndex = i == 3 ? 255 : static_cast<uint8_t>(i);
            tile->tileset = Ref<Tileset>(tileset);
            tile->tilesetIndex = 3 - i;
            (*chunk->Tiles)[i] = tile;
        }
        ActivateForWriting(*holder);
        ASSERT_TRUE(scene.Write(m_Folder.File("level.scene")));
    }
    LoadScene("level.scene");
    TileSystem* system = Loaded<TileSystem>("TileSystem");
    Chunk* chunk = Loaded<Chunk>("Chunk");
    ASSERT_NE(system, nullptr);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(system->RowCount, 2);
    EXPECT_EQ(system->ChunkWidth, 2);
    EXPECT_EQ(system->SortingOrder, 4);
    EXPECT_EQ(system->ListOrder, 9);
    EXPECT_EQ(system->ActiveTileIndex, TileIndex::Make(1, 0));
    EXPECT_STREQ(Durnex::StringToUtf8(system->DataVersion).c_str(), TileSystem::kDataVersionText);
    ASSERT_NE(system->Chunks.Get(), nullptr);
    ASSERT_EQ(system->Chunks->Length(), 1);
    EXPECT_EQ((*system->Chunks)[0].Get(), chunk) << "the reference to the chunk component survives";

    // The chunk object is still the tile system's child, on both sides.
    GameObject* holder = LoadedGameObject("Tiles");
    GameObject* chunkObject = LoadedGameObject("chunk_0_0");
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(chunkObject, nullptr);
    EXPECT_EQ(chunkObject->GetTransform()->GetParent(), holder->GetTransform());
    ASSERT_EQ(holder->GetTransform()->GetChildrenCount(), 1);
    EXPECT_EQ(holder->GetTransform()->GetChild(0), chunkObject->GetTransform());
    EXPECT_EQ(chunk->get_TileSystem().Get(), system) << "the chunk finds its system through its parent";

    ASSERT_NE(chunk->Tiles.Get(), nullptr);
    ASSERT_EQ(chunk->Tiles->Length(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<TileData> tile = (*chunk->Tiles)[i];
        ASSERT_NE(tile.Get(), nullptr) << i;
        EXPECT_EQ(tile->flags, kFlagWords[i]) << i;
        EXPECT_EQ(tile->orientationMask, 0x5A + i) << i;
        EXPECT_EQ(tile->variationIndex, i == 3 ? 255 : i) << i;
        EXPECT_EQ(tile->tilesetIndex, 3 - i) << i;
        EXPECT_TRUE(tile->tileset) << i;
    }
    EXPECT_EQ(chunk->CountTiles(), 4);

    // The scene has no chunk mesh yet: the chunk makes one, and start builds
    // the meshes not yet built.
    Ref<ProceduralMesh> mesh;
    System::Exception* raised = DurnexTest::RaisedBy([&] {
        mesh = chunk->GetOrCreateProceduralMesh();
        system->Start();
    });
    ASSERT_EQ(raised, nullptr) << Durnex::StringToUtf8(raised->get_Message());
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->get_IsBuilt());
    // The engine's own components and mesh: the filter draws the chunk mesh.
    GameObject& meshObject = *Native<GameObject>(mesh->get_ownerGameObject());
    auto* filter = static_cast<MeshFilter*>(meshObject.FindComponent(MeshFilter::kClassID));
    auto* renderer = static_cast<MeshRenderer*>(meshObject.FindComponent(MeshRenderer::kClassID));
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(renderer, nullptr);
    ::Mesh* native = Native<::Mesh>(mesh->Mesh);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(filter->GetMeshPPtr().Get(), native);
    ASSERT_EQ(native->GetVertexCount(), static_cast<uint32_t>(ChunkMeshBuilder::kPoolSize)) << "the dynamic upload";
    std::vector<Vector2f> uvs(native->GetVertexCount());
    native->CopyUvChannel(0, uvs.data());
    std::vector<Vector3f> vertices(native->GetVertexCount());
    native->GetVertices(vertices.data());
    // Cell (0, 0) shows tile 3 of the 2 x 2 atlas: its bottom-left UV is (0.5, 0).
    EXPECT_NEAR(uvs[1].x, 0.5F, 1e-6F);
    EXPECT_NEAR(uvs[1].y, 0.0F, 1e-6F);
    // Cell (1, 1) shows tile 0: bottom-left UV (0, 0.5), at vertices 13-16.
    EXPECT_NEAR(uvs[13].x, 0.0F, 1e-6F);
    EXPECT_NEAR(uvs[13].y, 0.5F, 1e-6F);
    EXPECT_EQ(vertices[13], Vector3f(1, -2, 0));
    EXPECT_EQ(renderer->GetSortingOrder(), 4);
    EXPECT_EQ(LoggedExceptionMessages(), std::vector<std::string>());
}
TEST_F(TileSceneFileTest, ASystemSavedAskingForRuntimeStrippingBuildsItsMeshesThenStripsAtStartAndClearsTheFlag)
{
    {
        SceneFileBuilder scene;
        GameObject* holder = nullptr;
        TileSystem* system = AddTileSystem(scene, holder, 2, 2, 2, 2);
        ASSERT_NE(system, nullptr);
        Chunk* chunk = AddChunk(scene, *holder, *system, 0, 0);
        Tileset* tileset = AddTileset(scene, 2);
        ASSERT_NE(chunk, nullptr);
        system->StrippingPreset = 1;
        system->ApplyRuntimeStripping = true;
        Ref<TileData> tile = Durnex::New<TileData>();
        tile->flags = TileFlags::kProcedural;
        tile->tileset = Ref<Tileset>(tileset);
        tile->tilesetIndex = 2;
        (*chunk->Tiles)[3] = tile;
        ActivateForWriting(*holder);
        ASSERT_TRUE(scene.Write(m_Folder.File("stripped.scene")));
    }
    LoadScene("stripped.scene");
    TileSystem* system = Loaded<TileSystem>("TileSystem");
    Chunk* chunk = Loaded<Chunk>("Chunk");
    ASSERT_NE(system, nullptr);
    ASSERT_NE(chunk, nullptr);
    EXPECT_TRUE(system->ApplyRuntimeStripping);
    Ref<ProceduralMesh> mesh;
    System::Exception* raised = DurnexTest::RaisedBy([&] {
        mesh = chunk->GetOrCreateProceduralMesh();
        system->Start();
    });
    ASSERT_EQ(raised, nullptr) << Durnex::StringToUtf8(raised->get_Message());
    EXPECT_FALSE(system->ApplyRuntimeStripping);
    EXPECT_EQ(system->Chunks.Get(), nullptr) << "preset 1 drops the chunk map";
    EXPECT_FALSE(system->IsEditable);
    EXPECT_EQ(chunk->Tiles.Get(), nullptr) << "and the tile records";
    // The mesh was built before the records went, and stays.
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->get_IsBuilt());
    ::Mesh* native = Native<::Mesh>(mesh->Mesh);
    ASSERT_NE(native, nullptr);
    std::vector<Vector3f> vertices(native->GetVertexCount());
    native->GetVertices(vertices.data());
    ASSERT_GE(vertices.size(), 5u);
    EXPECT_EQ(vertices[1], Vector3f(1, -2, 0)) << "the quad of cell (1, 1)";
    EXPECT_EQ(LoggedExceptionMessages(), std::vector<std::string>());
}

// An autotile brush written by a tool that kept only its tileset field, and
// one whose autotile field still names an autotile tileset its tileset field
// no longer holds: when the assets load, the autotile field follows the
// tileset field, so the first paints and the second refuses as unset.
TEST_F(TileSceneFileTest, ALoadedAutotileBrushTakesItsAutotileTilesetFromItsTilesetField)
{
    {
        SceneFileBuilder scene;
        GameObject* holder = nullptr;
        TileSystem* system = AddTileSystem(scene, holder, 1, 2, 2, 1);
        ASSERT_NE(system, nullptr);
        Chunk* chunk = AddChunk(scene, *holder, *system, 0, 0);
        ASSERT_NE(chunk, nullptr);
        auto* corners = AddScriptAsset<AutotileTileset>(scene, "AutotileTileset", "Corners");
        Tileset* plain = AddTileset(scene, 2);
        auto* keptOnlyTileset = AddScriptAsset<AutotileBrush>(scene, "AutotileBrush", "Grass");
        auto* stale = AddScriptAsset<AutotileBrush>(scene, "AutotileBrush", "Stale");
        ASSERT_NE(corners, nullptr);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(keptOnlyTileset, nullptr);
        ASSERT_NE(stale, nullptr);
        keptOnlyTileset->Group = 1;
        keptOnlyTileset->m_Tileset = Ref<Tileset>(corners);
        keptOnlyTileset->m_AutotileTileset = nullptr;
        stale->Group = 2;
        stale->m_Tileset = Ref<Tileset>(plain);
        stale->m_AutotileTileset = Ref<AutotileTileset>(corners);
        // The scene's tiles hold the brushes.
        AutotileBrush* painted[2] = {keptOnlyTileset, stale};
        for (int32_t i = 0; i < 2; ++i)
        {
            Ref<TileData> tile = Durnex::New<TileData>();
            tile->flags = TileFlags::kProcedural;
            tile->brush = Ref<Brush>(painted[i]);
            tile->tileset = painted[i]->m_Tileset;
            (*chunk->Tiles)[i] = tile;
        }
        ActivateForWriting(*holder);
        ASSERT_TRUE(scene.Write(m_Folder.File("brushes.scene")));
    }
    LoadScene("brushes.scene");
    const std::vector<AutotileBrush*> brushes = SceneLoadSupport::AllLoaded<AutotileBrush>("AutotileBrush");
    ASSERT_EQ(brushes.size(), 2u);
    AutotileTileset* corners = Loaded<AutotileTileset>("AutotileTileset");
    ASSERT_NE(corners, nullptr);
    for (AutotileBrush* brush : brushes)
    {
        ASSERT_NE(brush, nullptr);
        if (brush->Group == 1)
        {
            EXPECT_EQ(brush->m_AutotileTileset.Get(), corners) << "taken from the tileset field";
        }
        else
        {
            EXPECT_EQ(brush->m_AutotileTileset.Get(), nullptr) << "a plain tileset gives no autotile tileset";
            EXPECT_NE(brush->m_Tileset.Get(), nullptr);
        }
    }
    EXPECT_EQ(LoggedExceptionMessages(), std::vector<std::string>());
}
} // namespace
} // namespace TileSceneFileTests
