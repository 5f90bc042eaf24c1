#pragma once
// Ground heights under points of navigation polygons, from the polygon's
// detail triangles (a height mesh in tiles flagged so) and from the terrains
// a NavMesh asset lists. Reads only; safe from the crowd's jobs while the
// list does not change.
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"

// One terrain that supplies heights: its world corner and its terrain data
// (16 bytes in memory and in a resource image).
struct HeightmapData
{
    Vector3f position;
    PPtr<Object> terrainData;

    static const char* TypeName() { return "HeightmapData"; }
    static constexpr size_t kMinStreamedSize = 20;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(terrainData, "terrainData");
    }
};
static_assert(sizeof(HeightmapData) == 16);

class HeightMeshQuery : public dtHeightQuery
{
public:
    HeightMeshQuery() = default;
    ~HeightMeshQuery() override = default;

    // The list is used in place, never copied.
    void Init(const DynamicArray<HeightmapData>* heightmaps, float verticalRange)
    {
        m_Heightmaps = heightmaps;
        m_VerticalRange = verticalRange;
    }
    float GetVerticalRange() const { return m_VerticalRange; }
    const DynamicArray<HeightmapData>* GetHeightmaps() const { return m_Heightmaps; }

    // Success with the height nearest the raised probe (a tie goes to the
    // terrain), or failure with position.y.
    dtResult GetHeight(const dtMeshTile* tile, const dtPolygon* polygon, const float* position,
                       float* outHeight) const override;

    bool DetailHeight(const dtMeshTile* tile, const dtPolygon* polygon, const float* probe, float* outHeight) const;
    bool TerrainHeight(const float* probe, float* outHeight) const;

private:
    const DynamicArray<HeightmapData>* m_Heightmaps = nullptr;
    float m_VerticalRange = 0.0F;
};
