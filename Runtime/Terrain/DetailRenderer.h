#pragma once
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
class TerrainData;

// A terrain's grass and detail meshes for one camera. Details are not drawn
// yet: the renderer keeps its placement and counts what it was asked to
// forget, so that the terrain instance drives it as it will once detail
// drawing lands.
class DetailRenderer
{
public:
    DetailRenderer(PPtr<TerrainData> terrainData, int lightmapIndex, const Vector3f& position)
        : m_TerrainData(terrainData), m_LightmapIndex(lightmapIndex), m_Position(position)
    {
    }
    void Render(Camera&, int, bool, float, float) {}
    void ForgetAllPatches() { ++m_ForgetAllCount; }
    void ForgetDirtyPatches() { ++m_ForgetDirtyCount; }
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    int GetForgetAllCount() const { return m_ForgetAllCount; }
    int GetForgetDirtyCount() const { return m_ForgetDirtyCount; }

private:
    PPtr<TerrainData> m_TerrainData;
    int m_LightmapIndex;
    Vector3f m_Position;
    int m_ForgetAllCount = 0;
    int m_ForgetDirtyCount = 0;
};
