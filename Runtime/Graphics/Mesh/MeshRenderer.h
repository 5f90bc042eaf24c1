#pragma once
#include "Runtime/Graphics/Mesh/Renderer.h"

// No serialized fields yet: registered under its id, name and base so
// that data naming it loads. The mesh and renderer code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h, and the operations below are recording
// stand-ins (FakeMeshRendering.cpp) for the primitives' needs.
class MeshRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(MeshRenderer, Renderer, 23)
    ORVEL_OBJECT_TRANSFERS()
public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The mesh the game object's MeshFilter hands on (0 = none).
    void SetSharedMesh(InstanceID mesh) { m_Mesh = mesh; }
    InstanceID GetSharedMeshInstanceID() const { return m_Mesh; }

private:
    InstanceID m_Mesh = 0;
};
