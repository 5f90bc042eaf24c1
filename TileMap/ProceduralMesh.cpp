/*
 * Turns a chunk's procedural tiles into one mesh and keeps the child object's filter and renderer
 * in step with it. Build finds the chunk, prepares the components, feeds each drawable tile to the
 * shared ChunkMeshBuilder and passes the result to Upload, which chooses how to write it.
 * RefreshUvs replaces only the texture coordinates and relies on the quads of the last Build still
 * being valid. The builder is shared, so it is reset before and after use, and InitComponents must
 * run before Upload, which needs the filter, the renderer and SaveMesh.
 */
#include "TileMap/ProceduralMesh.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TileMap/Brushes/Tileset.h"
#include "TileMap/Chunk.h"
#include "TileMap/ChunkMeshBuilder.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/TileData.h"
#include "TileMap/TileMapEngine.h"
#include "TileMap/TileSystem.h"

using namespace OrvelEngine;

const char* const ProceduralMesh::kMeshName = "tile chunk mesh";
const char* const ProceduralMesh::kTooManyQuadsText = "Too many procedural tiles in one chunk of tile system ";

namespace
{
Durnex::Ref<ProceduralMesh::MaterialArray> s_Empty;
Durnex::Ref<ProceduralMesh::MaterialArray> EmptyMaterials()
{
    if (s_Empty.Get() == nullptr)
        s_Empty = ProceduralMesh::MaterialArray::New(0);
    return s_Empty;
}
} // namespace

void ProceduralMesh::ResetStatics()
{
    s_Empty = nullptr;
}

void ProceduralMesh::Start()
{
    // An earlier call may already have built the mesh; it is not built twice.
    if (!IsBuilt)
        Build(false);
}

void ProceduralMesh::OnDestroy()
{
    // The engine does not destroy a mesh along with the component that refers to it, so this has
    // to be done here.
    EditorHooks::DestroyObjectForEditor(Mesh);
}

void ProceduralMesh::Build(bool saveMesh)
{
    if (!m_Chunk)
    {
        Ref<Transform> parent = get_transform()->get_parentTransform();
        if (parent)
            m_Chunk = parent->GetComponent<::Chunk>();
    }
    // Leaves IsBuilt false, so that Start can still build once a chunk with tiles is there.
    if (!m_Chunk || m_Chunk->Tiles.Get() == nullptr)
        return;
    m_Chunk->set_ProceduralDirty(false);
    Ref<TileSystem> system = m_Chunk->get_TileSystem();
    if (!system)
        return;
    InitComponents(saveMesh);
    IsBuilt = true;

    Ref<ChunkMeshBuilder> builder = ChunkMeshBuilder::get_Shared();
    // Also discards whatever a previous build left when an error escaped past the final reset.
    builder->Reset();
    try
    {
        const Vector3 cell = system->CellSize;
        const int32_t width = system->ChunkWidth;
        const int32_t height = system->ChunkHeight;
        Durnex::Array<Ref<TileData>>& tiles = *m_Chunk->Tiles;
        for (int32_t i = 0; i < height; ++i)
        {
            for (int32_t j = 0; j < width; ++j)
            {
                Ref<TileData> tile = tiles[i * width + j];
                // A destroyed tileset counts as none: its quads are no longer drawn.
                if (tile.Get() == nullptr || !tile->get_Procedural() || !tile->tileset)
                    continue;
                // Rows run downwards, hence the negated y. With a width of 10 and cells of 2 by 2,
                // tile 13 is row 1, column 3, and lands at (6, -2).
                builder->AddQuad(tile->tileset, tile, cell.x * static_cast<float>(j), -(cell.y * static_cast<float>(i)), cell.x, cell.y);
            }
        }
        Upload(builder, system->ProceduralNormals);
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        // Only an index out of range is reported as too many tiles; any other error goes on to the
        // caller. If AddQuad raised it, Upload was not reached and the mesh keeps its former
        // contents.
        if (!Durnex::IsInstance(wrapper.Exception(), Durnex::ClassOf<System::IndexOutOfRangeException>()))
            throw;
        const std::string text = kTooManyQuadsText + Durnex::StringToUtf8(system->get_name());
        Debug::WriteErrorWithContext(Ref<System::Object>(Durnex::NewString(text.c_str()).Get()), system);
    }
    builder->Reset();
}

void ProceduralMesh::InitComponents(bool saveMesh)
{
    TileMapEngine& engine = TileMapEngine::Get();
    Ref<GameObject> owner = get_ownerGameObject();
    Ref<TileSystem> system = m_Chunk ? m_Chunk->get_TileSystem() : nullptr;
    if (m_Chunk && system)
        owner->set_layer(system->get_ownerGameObject()->get_layer());
    // Existing components are reused, so repeated builds do not add more of them.
    Filter = engine.GetMeshFilter(owner);
    if (!Filter)
        Filter = engine.AddMeshFilter(owner);
    Renderer = engine.GetMeshRenderer(owner);
    if (!Renderer)
        Renderer = engine.AddMeshRenderer(owner);
    if (system)
    {
        if (engine.SortingLayerID(Renderer) != system->SortingLayerId)
            engine.SetSortingLayerID(Renderer, system->SortingLayerId);
        if (engine.SortingOrder(Renderer) != system->SortingOrder)
            engine.SetSortingOrder(Renderer, system->SortingOrder);
    }
    // Covers a mesh kept from an earlier build; Upload gives a new mesh the same flags from
    // SaveMesh.
    if (Mesh)
        Mesh->set_hideFlags(saveMesh ? HideFlags::None : HideFlags::DontSave);
    SaveMesh = saveMesh;
}

void ProceduralMesh::Upload(Ref<ChunkMeshBuilder> builder, bool normals)
{
    TileMapEngine& engine = TileMapEngine::Get();
    if (!builder->get_HasGeometry())
    {
        // Keeping the vertex layout means HasNormals still describes the mesh.
        if (Mesh)
            engine.MeshClear(Mesh, true);
        engine.SetSharedMaterials(Renderer, EmptyMaterials());
        return;
    }
    if (!Mesh)
    {
        Mesh = engine.NewMesh(Durnex::NewString(kMeshName));
        engine.SetFilterMesh(Filter, Mesh);
        Mesh->set_hideFlags(SaveMesh ? HideFlags::None : HideFlags::DontSave);
    }
    Ref<TileSystem> system = m_Chunk->get_TileSystem();
    // Compact upload is chosen in play for systems without dynamic meshes; the CompactUpload field
    // forces it everywhere.
    const bool compact = engine.IsPlaying() && !system->ProceduralDynamicMeshes;
    if (compact || CompactUpload)
    {
        builder->UploadCompact(Mesh, normals);
        HasNormals = normals;
    }
    else if (normals)
    {
        builder->UploadDynamic(Mesh, true);
        HasNormals = true;
    }
    else
    {
        // Needed only on the change from normals to none; the next upload without normals finds
        // the flag false and skips the clear.
        if (HasNormals)
        {
            // Clearing with the layout drops the normals channel.
            engine.MeshClear(Mesh, false);
            HasNormals = false;
        }
        builder->UploadDynamic(Mesh, false);
    }
    // The renderer's list is replaced only when it differs from the builder's.
    if (Renderer && !MaterialsEqual(engine.SharedMaterials(Renderer), builder->MaterialArray))
        engine.SetSharedMaterials(Renderer, builder->MaterialArray);
}

// Order counts, as each material belongs to one sub-mesh. Two null arrays are equal, but null and
// an empty array are not.
bool ProceduralMesh::MaterialsEqual(Ref<MaterialArray> a, Ref<MaterialArray> b)
{
    const int32_t length = Durnex::ArrayLength(a.Get());
    if (a.Get() == nullptr || b.Get() == nullptr || length != b->Length())
        return a.Get() == b.Get();
    for (int32_t i = 0; i < length; ++i)
    {
        if (!((*a)[i] == (*b)[i]))
            return false;
    }
    return true;
}

void ProceduralMesh::RefreshUvs()
{
    if (!m_Chunk || !Mesh)
    {
        // Build finds the chunk and makes the mesh, coordinates included, so nothing is left to
        // refresh.
        Build(false);
        return;
    }
    Ref<TileSystem> system = m_Chunk->get_TileSystem();
    if (!system)
        return;
    Ref<ChunkMeshBuilder> builder = ChunkMeshBuilder::get_Shared();
    builder->Reset();
    for (const Ref<TileData>& tile : *m_Chunk->Tiles)
    {
        // The conditions and the order must match those in Build, or coordinates would land on the
        // wrong quads. A change in which tiles are drawn therefore needs a Build.
        if (tile.Get() != nullptr && tile->get_Procedural() && tile->tileset)
            builder->AddQuadUvs(tile->tileset, tile);
    }
    builder->SetMeshUvs(Mesh);
    builder->Reset();
}
