#pragma once
// Brushes that paint tiles of a tileset: the tileset brush (one tile number,
// drawn in the chunk mesh when procedural), the autotile brush (the piece
// chosen by the neighbour mask), the alias brush (forwards to a target with
// overrides) and the empty brush (a container object or nothing).
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptHashSet.h"
#include "TileMap/Brushes/Brush.h"

namespace OrvelEngine
{
class GameObject;
}
class Tileset;
class AutotileTileset;

// Which neighbours join a tile for the coalescing brushes.
enum class CoalesceMode : int32_t
{
    None = 0,
    Own = 1,
    Other = 2,
    Any = 3,
    Groups = 4,
    OwnAndGroups = 5,
};
inline bool UsesCoalescingGroups(CoalesceMode mode)
{
    return mode == CoalesceMode::Groups || mode == CoalesceMode::OwnAndGroups;
}

class TilesetBrush : public Brush
{
public:
    Ref<::Tileset> m_Tileset;
    int32_t TileNumber;
    int32_t ProceduralMode; // 0 the tileset's default, 1 procedural, 2 not
    bool AddCollider;
    int32_t ColliderKind; // 0 BoxCollider2D, 1 BoxCollider
    Ref<OrvelEngine::GameObject> AttachPrefab;
    bool AlwaysAddContainer;

    void ctor();
    Ref<::Tileset> get_Tileset() const { return m_Tileset; }
    virtual void set_Tileset(Ref<::Tileset> tileset) { m_Tileset = tileset; }
    // Without a tileset, mode 0 raises the null-reference exception.
    bool get_IsProcedural();

    Ref<System::String> get_KindText() override;
    bool CapabilityA() override { return false; }
    bool CapabilityB() override { return false; }
    bool CapabilityC() override { return false; }
    void PrepareTileData(Ref<BrushContext> context, Ref<TileData> tile, int32_t variation) override;
    // Procedural tiles get an object only for a collider, a prefab or an
    // always-wanted container; other tiles always get one, with the
    // tileset's cached quad mesh.
    void CreateTile(Ref<BrushContext> context, Ref<TileData> tile) override;
    void ApplyTransforms(Ref<BrushContext> context, Ref<TileData> tile, Ref<Brush> transformBrush) override;
    bool CalculateManualOffset(Ref<BrushContext> context, Ref<TileData> tile, Ref<OrvelEngine::Transform> transform,
                               OrvelEngine::Vector3& position, OrvelEngine::Quaternion& rotation, OrvelEngine::Vector3& scale,
                               Ref<Brush> transformBrush) override;
    // Tag and layer are given whatever the override flags say.
    void PostProcessTile(Ref<BrushContext> context, Ref<TileData> tile) override;
    // The tile's quad with the atlas texture, and the attached prefab; a
    // preview material is required once there is an atlas texture.
    void DrawPreview(Ref<BrushContext> context, Ref<TileData> tile, Ref<OrvelEngine::Material> previewMaterial,
                     Ref<Brush> transformBrush) override;

protected:
    void CreateProceduralTile(Ref<BrushContext> context, Ref<TileData> tile, bool addCollider);
    void AddColliderAndPrefab(Ref<BrushContext> context, Ref<TileData> tile, bool addCollider);
};

// The named object a brush makes as a tile's object.
Durnex::Ref<OrvelEngine::GameObject> NewTileObject();
// ColliderKind 0 a BoxCollider2D, 1 a BoxCollider, other values nothing.
void AddTileCollider(Durnex::Ref<OrvelEngine::GameObject> object, int32_t colliderKind);

// The coalescing settings an autotile or alias brush keeps, and the group
// set made from the stored list on first use.
struct CoalescingGroups
{
    template<class T>
    using Ref = Durnex::Ref<T>;
    static Ref<System::Collections::Generic::HashSet<int32_t>> SetFor(Ref<Durnex::Array<int32_t>>& list,
                                                                     Ref<System::Collections::Generic::HashSet<int32_t>>& set);
    static void BeforeSerialize(CoalesceMode mode, Ref<Durnex::Array<int32_t>>& list, Ref<System::Collections::Generic::HashSet<int32_t>>& set);
    static void AfterDeserialize(CoalesceMode mode, int32_t seed, Ref<Durnex::Array<int32_t>>& list);
};

class AutotileBrush : public TilesetBrush
{
public:
    Ref<::AutotileTileset> m_AutotileTileset;
    CoalesceMode Coalesce;
    bool IgnoreRotation;
    int32_t GroupSeed;
    Ref<Durnex::Array<int32_t>> GroupList;
    Ref<System::Collections::Generic::HashSet<int32_t>> GroupSet;
    bool InnerSolid;
    bool InnerAddCollider;

    void ctor();
    void set_Tileset(Ref<::Tileset> tileset) override;
    // Engine message of the loaded asset: the autotile field follows the
    // tileset field, whatever the file held for it.
    void OnEnable() { set_Tileset(m_Tileset); }
    Ref<System::Collections::Generic::HashSet<int32_t>> get_CoalesceGroups() { return CoalescingGroups::SetFor(GroupList, GroupSet); }
    Ref<System::String> get_KindText() override;
    bool CapabilityB() override { return true; }
    void PrepareTileData(Ref<BrushContext> context, Ref<TileData> tile, int32_t variation) override;
    // Always the procedural path; inner tiles take InnerAddCollider.
    void CreateTile(Ref<BrushContext> context, Ref<TileData> tile) override;
    void BeforeSerializeHook() override { CoalescingGroups::BeforeSerialize(Coalesce, GroupList, GroupSet); }
    void AfterDeserializeHook() override { CoalescingGroups::AfterDeserialize(Coalesce, GroupSeed, GroupList); }

    // The mask of the cell's joining neighbours for this brush.
    int32_t NeighbourMask(Ref<TileSystem> system, int32_t row, int32_t column, int32_t rotation);
};

class AliasBrush : public Brush
{
public:
    Ref<Brush> Target;
    bool OverrideFlags;
    Ref<Durnex::Array<Ref<OrvelEngine::Material>>> MaterialMappingFrom;
    Ref<Durnex::Array<Ref<OrvelEngine::Material>>> MaterialMappingTo;
    CoalesceMode Coalesce;
    bool IgnoreRotation;
    int32_t GroupSeed;
    Ref<Durnex::Array<int32_t>> GroupList;
    Ref<System::Collections::Generic::HashSet<int32_t>> GroupSet;

    void ctor();
    Ref<System::String> get_KindText() override;
    int32_t get_Flags() override;
    void set_Flags(int32_t value) override;
    bool CapabilityA() override { return true; }
    bool CapabilityB() override { return Target.Get() != nullptr && Target->CapabilityB(); }
    bool CapabilityC() override { return Target.Get() != nullptr && Target->CapabilityC(); }
    void PrepareTileData(Ref<BrushContext> context, Ref<TileData> tile, int32_t variation) override;
    void CreateTile(Ref<BrushContext> context, Ref<TileData> tile) override;
    void ApplyTransforms(Ref<BrushContext> context, Ref<TileData> tile, Ref<Brush> transformBrush) override;
    bool CalculateManualOffset(Ref<BrushContext> context, Ref<TileData> tile, Ref<OrvelEngine::Transform> transform,
                               OrvelEngine::Vector3& position, OrvelEngine::Quaternion& rotation, OrvelEngine::Vector3& scale,
                               Ref<Brush> transformBrush) override;
    void PostProcessTile(Ref<BrushContext> context, Ref<TileData> tile) override;
    int32_t CountVariations(int32_t mask) override { return Target->CountVariations(mask); }
    int32_t PickRandomVariation(int32_t mask) override { return Target->PickRandomVariation(mask); }
    Ref<OrvelEngine::Material> GetPreviewMaterialAt(int32_t index) override;
    void DrawPreview(Ref<BrushContext> context, Ref<TileData> tile, Ref<OrvelEngine::Material> previewMaterial,
                     Ref<Brush> transformBrush) override;
    bool GetMaterialMappings(Ref<Durnex::Array<Ref<OrvelEngine::Material>>>& from, Ref<Durnex::Array<Ref<OrvelEngine::Material>>>& to) override
    {
        from = MaterialMappingFrom;
        to = MaterialMappingTo;
        return true;
    }
    Ref<System::Collections::Generic::HashSet<int32_t>> get_CoalesceGroups() { return CoalescingGroups::SetFor(GroupList, GroupSet); }
    void BeforeSerializeHook() override { CoalescingGroups::BeforeSerialize(Coalesce, GroupList, GroupSet); }
    void AfterDeserializeHook() override { CoalescingGroups::AfterDeserialize(Coalesce, GroupSeed, GroupList); }
    void SyncFromTarget();
};

class EmptyBrush : public Brush
{
public:
    bool AddCollider;
    int32_t ColliderKind;
    bool AlwaysAddContainer;

    void ctor();
    Ref<System::String> get_KindText() override;
    bool CapabilityA() override { return false; }
    bool CapabilityB() override { return false; }
    void CreateTile(Ref<BrushContext> context, Ref<TileData> tile) override;
    bool CalculateManualOffset(Ref<BrushContext> context, Ref<TileData> tile, Ref<OrvelEngine::Transform> transform,
                               OrvelEngine::Vector3& position, OrvelEngine::Quaternion& rotation, OrvelEngine::Vector3& scale,
                               Ref<Brush> transformBrush) override;
    void UseRotationScale() { ScaleMode = 1; }
};

// The brush creation operations of autotile tilesets.
namespace BrushFactory
{
Durnex::Ref<AutotileBrush> CreateAutotileBrush(Durnex::Ref<AutotileTileset> tileset, Durnex::Ref<System::String> name);
Durnex::Ref<TilesetBrush> CreateInnerTileBrush(Durnex::Ref<AutotileTileset> tileset, Durnex::Ref<System::String> name);
} // namespace BrushFactory
