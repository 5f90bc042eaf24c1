#pragma once
// A terrain module double for the height query: it knows a few objects as
// terrain data, each a flat square of a given size and height above the
// entry's corner, and answers SampleAt as the terrain module does (inside
// the square, edges included; nothing for objects it does not know).
#include <map>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

class FlatTerrains : public ITerrainManager
{
public:
    FlatTerrains() { ITerrainManager::Set(this); }
    ~FlatTerrains() override { ITerrainManager::Set(nullptr); }
    FlatTerrains(const FlatTerrains&) = delete;
    FlatTerrains& operator=(const FlatTerrains&) = delete;

    void Add(InstanceID terrainData, float size, float height) { m_Terrains[terrainData] = {size, height}; }
    int samples = 0;

    bool SampleAt(Object* terrainData, const Vector3f& corner, const Vector3f& point, float& height) override
    {
        ++samples;
        if (terrainData == nullptr)
            return false;
        const auto found = m_Terrains.find(terrainData->GetInstanceID());
        if (found == m_Terrains.end())
            return false;
        const float u = (point.x - corner.x) / found->second.size;
        const float v = (point.z - corner.z) / found->second.size;
        if (u < 0.0F || u > 1.0F || v < 0.0F || v > 1.0F)
            return false;
        height = corner.y + found->second.height;
        return true;
    }

    PhysicsKitHeightField* QueryHeightField(Heightmap&) override { return nullptr; }
    uint32_t QueryMaterialIndex(Heightmap&) override { return 0; }
    Vector3f QueryHeightmapSize(Heightmap&) override { return Vector3f(0, 0, 0); }
    void CullTerrains(uint32_t) override {}
    void ApplyLightmapIndex(int) override {}
    void RegisterTerrain(TerrainInstance&) override {}
    void UnregisterTerrain(TerrainInstance&) override {}
    TerrainInstance* QueryActiveTerrain() override { return nullptr; }
    const std::vector<TerrainInstance*>& QueryTerrainList() override { return m_None; }
    void UnloadPatchBuffers() override {}
    void ReloadPatchBuffers() override {}
    void CollectTreeRenderers(std::vector<SceneNode>&, std::vector<AABB>&) override {}

private:
    struct Square
    {
        float size;
        float height;
    };
    std::map<InstanceID, Square> m_Terrains;
    std::vector<TerrainInstance*> m_None;
};
