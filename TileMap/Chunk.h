#pragma once
// One chunk of a tile system's grid: a child game object of the tile system
// carrying this component, owning the tile records of its ChunkWidth x
// ChunkHeight cells (row-major) and, optionally, a child object with the
// chunk's procedural mesh.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TileMap/TileIndex.h"

namespace OrvelEngine
{
class Transform;
}
class TileSystem;
class TileData;
class ProceduralMesh;

class Chunk : public OrvelEngine::DurnexBehaviour
{
public:
    template<class T>
    using Ref = Durnex::Ref<T>;

    static constexpr uint32_t kHasDirtyTiles = 0x40000;
    static constexpr uint32_t kProceduralDirty = 0x80000;
    static const char* const kProceduralMeshObjectName;
    static const char* const kMissingTileSystemText;

    bool IsInitialised;
    Ref<TileSystem> m_TileSystem;
    Ref<ProceduralMesh> m_ProceduralMesh;
    int32_t FirstRow;
    int32_t FirstColumn;
    uint32_t Flags;
    Ref<Durnex::Array<Ref<TileData>>> Tiles;

    void Initialise();
    Ref<TileSystem> get_TileSystem();
    Ref<ProceduralMesh> get_ProceduralMesh();
    Ref<ProceduralMesh> GetOrCreateProceduralMesh();

    TileIndex get_FirstTileIndex() const { return TileIndex{FirstRow, FirstColumn}; }
    void set_FirstTileIndex(TileIndex index)
    {
        FirstRow = index.row;
        FirstColumn = index.column;
    }
    bool get_HasDirtyTiles() const { return (Flags & kHasDirtyTiles) != 0; }
    void set_HasDirtyTiles(bool value) { Flags = value ? (Flags | kHasDirtyTiles) : (Flags & ~kHasDirtyTiles); }
    bool get_ProceduralDirty() const { return (Flags & kProceduralDirty) != 0; }
    void set_ProceduralDirty(bool value) { Flags = value ? (Flags | kProceduralDirty) : (Flags & ~kProceduralDirty); }

    int32_t CountTiles() const;
    bool get_IsEmpty() const { return CountTiles() == 0; }
    TileIndex TileIndexFromLocalIndex(int32_t localIndex);
    TileIndex TileIndexFromTransform(Ref<OrvelEngine::Transform> transform);
    OrvelEngine::Vector3 GetCentre(bool local);
};
