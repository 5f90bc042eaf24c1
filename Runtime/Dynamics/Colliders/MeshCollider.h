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

    // Stores a mesh other than the one last built and builds the shape anew
    // when the collider is enabled on an active game object.
    void SetSharedMesh(InstanceID mesh);
    InstanceID GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
    // Store the flag and build the shape anew when there is one.
    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetSmoothSphereCollisions(bool smooth);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }

private:
    PPtr<Mesh> m_Mesh;
    // The mesh of the last build, 0 when m_Mesh did not resolve.
    InstanceID m_BuiltMesh = 0;
    bool m_Convex = false;
    bool m_SmoothSphereCollisions = false;
};
