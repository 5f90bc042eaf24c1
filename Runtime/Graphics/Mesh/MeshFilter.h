#pragma once
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

// No serialized fields yet: registered under its id, name and base so
// that data naming it loads. The mesh and renderer code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h, and only the operations below, which
// the primitives need, are in place.
class MeshFilter : public Component
{
    ORVEL_OBJECT_CLASS(MeshFilter, Component, 33)
    ORVEL_OBJECT_TRANSFERS()
public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Sets the filter's mesh (0 = none) and hands it to the MeshRenderer of
    // the same game object.
    void SetSharedMesh(InstanceID mesh);
    InstanceID GetSharedMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    Mesh* GetSharedMesh() const { return m_Mesh.Get(); }

private:
    PPtr<Mesh> m_Mesh;
};
