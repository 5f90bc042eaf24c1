/*
 * Links a chunk to its tile system and procedural mesh and converts between cell indexes,
 * transforms and positions. The two links are looked up together on first use and then cached,
 * while GetOrCreateProceduralMesh can also build the mesh object later. Conversions start from
 * FirstRow and FirstColumn, with tiles stored row by row and rows running down the negative y
 * axis.
 */
#include "TileMap/Chunk.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/ProceduralMesh.h"
#include "TileMap/TileData.h"
#include "TileMap/TileSystem.h"

using namespace OrvelEngine;

const char* const Chunk::kProceduralMeshObjectName = "chunk mesh";
const char* const Chunk::kMissingTileSystemText = "The chunk has no tile system; its centre is taken as the origin.";

void Chunk::Initialise()
{
    // The flag is raised whatever the lookups find, so a null result is cached too and the getters
    // do not search again.
    IsInitialised = true;
    m_TileSystem = get_transform()->get_parentTransform()->GetComponent<TileSystem>();
    m_ProceduralMesh = GetComponentInSelfOrChildren<ProceduralMesh>();
}

Durnex::Ref<TileSystem> Chunk::get_TileSystem()
{
    if (!IsInitialised)
        Initialise();
    return m_TileSystem;
}

Durnex::Ref<ProceduralMesh> Chunk::get_ProceduralMesh()
{
    if (!IsInitialised)
        Initialise();
    return m_ProceduralMesh;
}

Durnex::Ref<ProceduralMesh> Chunk::GetOrCreateProceduralMesh()
{
    if (m_ProceduralMesh)
        return m_ProceduralMesh;
    // The cached link may be null from an earlier lookup, so the children are searched again
    // before a new object is made.
    m_ProceduralMesh = GetComponentInSelfOrChildren<ProceduralMesh>();
    // A component found without its mesh falls through to the build step and gets no second holder
    // object.
    if (m_ProceduralMesh && m_ProceduralMesh->Mesh)
        return m_ProceduralMesh;
    if (!m_ProceduralMesh)
    {
        Ref<TileSystem> system = get_TileSystem();
        const Vector3 cell = system->CellSize;
        Ref<GameObject> holder = Durnex::New<GameObject>(Durnex::NewString(kProceduralMeshObjectName));
        Ref<Transform> transform = holder->get_transform();
        transform->set_parentTransform(get_transform());
        // The holder sits at the chunk's first cell. With FirstColumn 10, FirstRow 5 and cells 2
        // by 1, that is x 20, y -5.
        transform->set_localPosition(Vector3{static_cast<float>(FirstColumn) * cell.x, -(cell.y * static_cast<float>(FirstRow)), 0.0F});
        transform->set_localRotation(Quaternion::get_identityRotation());
        transform->set_localScale(Vector3::get_allOnes());
        m_ProceduralMesh = holder->AddComponent<ProceduralMesh>();
    }
    if (!m_ProceduralMesh->get_IsBuilt())
        m_ProceduralMesh->Build(false);
    EditorHooks::NotifyObjectCreated(m_ProceduralMesh->get_ownerGameObject());
    return m_ProceduralMesh;
}

int32_t Chunk::CountTiles() const
{
    int32_t count = 0;
    if (Tiles.Get() == nullptr)
        return 0;
    for (const Ref<TileData>& tile : *Tiles)
    {
        // A record whose flags are all zero counts as an empty cell, just like a null one.
        if (tile.Get() != nullptr && tile->flags != 0)
            ++count;
    }
    return count;
}

TileIndex Chunk::TileIndexFromLocalIndex(int32_t localIndex)
{
    const int32_t width = get_TileSystem()->ChunkWidth;
    // With a width of 10, local index 23 is two rows down and three columns along from the first
    // cell.
    return TileIndex{FirstRow + Durnex::Divide(localIndex, width), FirstColumn + Durnex::Remainder(localIndex, width)};
}

TileIndex Chunk::TileIndexFromTransform(Ref<Transform> transform)
{
    if (!get_TileSystem() || !transform->get_parentTransform())
        return TileIndex::get_invalid();
    Ref<Transform> own = get_transform();
    Ref<Transform> current = transform;
    // Climbs until current is a direct child of the chunk, so any part nested inside a tile object
    // finds its tile. Outside the chunk the climb ends at the root.
    for (Ref<Transform> parent = current->get_parentTransform(); parent && !(parent == own); parent = current->get_parentTransform())
        current = parent;
    Ref<GameObject> object = current->get_ownerGameObject();
    for (int32_t i = 0; i < Tiles->Length(); ++i)
    {
        Ref<TileData> tile = (*Tiles)[i];
        if (tile.Get() != nullptr && tile->gameObject.Get() != nullptr && tile->gameObject == object)
            return TileIndexFromLocalIndex(i);
    }
    return TileIndex::get_invalid();
}

Vector3 Chunk::GetCentre(bool local)
{
    Ref<TileSystem> system = get_TileSystem();
    if (!system)
    {
        Debug::WriteError(Durnex::Ref<System::Object>(Durnex::NewString(kMissingTileSystemText).Get()));
        return Vector3::get_zeroVector();
    }
    const Vector3 cell = system->CellSize;
    // The halves are integer divisions: a chunk 5 cells wide moves the centre 2 cells, not 2.5.
    const Vector3 centre{cell.x * static_cast<float>(FirstColumn + system->ChunkWidth / 2),
                         -(cell.y * static_cast<float>(FirstRow + system->ChunkHeight / 2)), 0.0F};
    if (local)
        return centre;
    return system->get_Transform()->get_localToWorldMatrix().TransformPointAffine(centre);
}
