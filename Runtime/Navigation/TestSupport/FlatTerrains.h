#pragma once
// A terrain module double for the height query: it knows a few objects as
// terrain data, each a flat square of a given size and height above the
// entry's corner, and answers SampleAt as the terrain module does (inside
// the square, edges included; nothing for objects it does not know).
#include <map>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/NullTerrainManager.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

class FlatTerrains : public NullTerrainManager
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


private:
    struct Square
    {
        float size;
        float height;
    };
    std::map<InstanceID, Square> m_Terrains;
};
