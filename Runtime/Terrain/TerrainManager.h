#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Managers.h"

// The terrain module's interface: the enabled terrains in registration
// order, the per-camera terrain pass run while a camera culls, and the
// height-field answers other modules ask for.
class TerrainManager : public ITerrainManager
{
public:
    TerrainManager() = default;
    ~TerrainManager() override = default;
    TerrainManager(const TerrainManager&) = delete;
    TerrainManager& operator=(const TerrainManager&) = delete;

    Heightmap* QueryHeightmap(Object* terrainData) override;
    void QueryTreeCollisions(Object* terrainData, std::vector<TerrainTreeCollision>& trees) override;
    void AddHeightmapCollider(Heightmap& heightmap, Collider& collider) override;
    void RemoveHeightmapCollider(Heightmap& heightmap, Collider& collider) override;
    PhysicsKitHeightField* QueryHeightField(Heightmap& heightmap) override;
    uint32_t QueryMaterialIndex(Heightmap& heightmap) override;
    Vector3f QueryHeightmapSize(Heightmap& heightmap) override;
    bool SampleAt(Object* terrainData, const Vector3f& terrainPosition, const Vector3f& worldPosition,
                  float& height) override;
    void CullTerrains(uint32_t cullingMask) override;
    void ApplyLightmapIndex(int index) override;
    void RegisterTerrain(TerrainInstance& terrain) override;
    void UnregisterTerrain(TerrainInstance& terrain) override;
    TerrainInstance* QueryActiveTerrain() override { return m_ActiveTerrain; }
    const std::vector<TerrainInstance*>& QueryTerrainList() override { return m_Terrains; }
    void UnloadPatchBuffers() override;
    void ReloadPatchBuffers() override;
    void CollectTreeRenderers(std::vector<SceneNode>& renderers, std::vector<AABB>& bounds) override;

    const std::vector<TerrainInstance*>& GetVisibleTerrains() const { return m_VisibleTerrains; }

    // The class set-up of TerrainData makes and installs the one manager; its clean-up removes it.
    static void Install();
    static void Uninstall();

private:
    bool IsVisible(const TerrainInstance* terrain) const;
    // Whether the terrain is still registered: a log handler or a script run
    // during the pass may have deleted or disabled it. `passStart` is the
    // count of removals when the pass began; none since needs no lookup.
    bool StillRegistered(const TerrainInstance* terrain, uint64_t passStart) const;

    std::vector<TerrainInstance*> m_VisibleTerrains;
    std::vector<TerrainInstance*> m_Terrains;
    TerrainInstance* m_ActiveTerrain = nullptr;
    uint64_t m_Unregistrations = 0;
    // The culling pass's copies of the lists.
    std::vector<TerrainInstance*> m_PassTerrains;
    std::vector<TerrainInstance*> m_PassVisible;
    bool m_InPass = false;
    // The tree collection's copy of the list.
    std::vector<TerrainInstance*> m_CollectTerrains;
    bool m_InCollect = false;
};
