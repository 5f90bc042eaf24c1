#pragma once
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

// No serialized fields yet: registered under its id, name and base so
// that data naming it loads. The 3D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h, and only the operations below, which
// the primitives need, are in place (the shape sizes itself without any
// physics scene behind it).
class MeshCollider : public Collider
{
    ORVEL_OBJECT_CLASS(MeshCollider, Collider, 64)
    ORVEL_OBJECT_TRANSFERS()
public:
    MeshCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Takes the mesh of the game object's MeshFilter, when there is one.
    void ResetFromContext() override;

    void SetSharedMesh(InstanceID mesh) { m_Mesh.SetInstanceID(mesh); }
    InstanceID GetSharedMeshInstanceID() const { return m_Mesh.GetInstanceID(); }

private:
    PPtr<Mesh> m_Mesh;
};
