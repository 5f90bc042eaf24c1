#pragma once
#include "Runtime/Dynamics/Colliders/Collider.h"

// No serialized fields or shape yet: registered under its id, name and base so
// that data naming it loads. The terrain code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h. It keeps the terrain data scripts
// give it and the texture scale of hit texture coordinates, which stays
// (1, 1, 1) until the terrain data give their size.
class TerrainCollider : public Collider
{
    ORVEL_OBJECT_CLASS(TerrainCollider, Collider, 154)
    ORVEL_OBJECT_TRANSFERS()
public:
    TerrainCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void SetTerrainData(InstanceID terrainData) { m_TerrainData = terrainData; }
    InstanceID GetTerrainData() const { return m_TerrainData; }
    // Texture coordinates per world unit along x, y and z.
    Vector3f GetTexCoordScale() const { return m_InverseSize; }

private:
    InstanceID m_TerrainData = 0;
    Vector3f m_InverseSize = Vector3f(1.0F, 1.0F, 1.0F);
};
