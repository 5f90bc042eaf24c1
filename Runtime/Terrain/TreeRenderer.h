#pragma once
#include <vector>
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
class Light;
class TreeDatabase;
struct SceneNode;

// A terrain's trees for one camera. Trees are not drawn yet: the renderer
// keeps its placement so that the terrain instance and manager drive it as
// they will once tree drawing lands, and it hands the camera no renderers.
class TreeRenderer
{
public:
    TreeRenderer(TreeDatabase& database, const Vector3f& position, int lightmapIndex)
        : m_Database(database), m_Position(position), m_LightmapIndex(lightmapIndex)
    {
    }
    void Render(Camera&, const std::vector<Light*>&, int, int, float, float, float) {}
    void CollectRenderers(std::vector<SceneNode>&, std::vector<AABB>&) {}
    void Rebuild() {}
    void OnTreeAdded() {}
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    TreeDatabase& GetDatabase() const { return m_Database; }
    const Vector3f& GetPosition() const { return m_Position; }

private:
    TreeDatabase& m_Database;
    Vector3f m_Position;
    int m_LightmapIndex;
};
