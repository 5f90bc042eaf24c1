#pragma once
// A terrain module that knows no terrain: every query answers nothing and
// every call does nothing. Test doubles derive from it and answer only what
// their test asks of the terrain module.
#include <vector>
#include "Runtime/BaseObject/Managers.h"

class NullTerrainManager : public ITerrainManager
{
public:
    PhysicsKitHeightField* QueryHeightField(Heightmap&) override { return nullptr; }
    uint32_t QueryMaterialIndex(Heightmap&) override { return 0; }
    Vector3f QueryHeightmapSize(Heightmap&) override { return Vector3f(0, 0, 0); }
    bool SampleAt(Object*, const Vector3f&, const Vector3f&, float&) override { return false; }
    void CullTerrains(uint32_t) override {}
    void ApplyLightmapIndex(int) override {}
    void RegisterTerrain(TerrainInstance&) override {}
    void UnregisterTerrain(TerrainInstance&) override {}
    TerrainInstance* QueryActiveTerrain() override { return nullptr; }
    const std::vector<TerrainInstance*>& QueryTerrainList() override { return m_NoTerrains; }
    void UnloadPatchBuffers() override {}
    void ReloadPatchBuffers() override {}
    void CollectTreeRenderers(std::vector<SceneNode>&, std::vector<AABB>&) override {}

private:
    std::vector<TerrainInstance*> m_NoTerrains;
};
