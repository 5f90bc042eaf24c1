#pragma once
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

// Names the mesh a game object draws and hands it to the game object's
// MeshRenderer (and mesh particle emitter) whenever the mesh is set, the
// filter wakes, or a component is added to the game object.
class MeshFilter : public Component
{
    ORVEL_OBJECT_CLASS(MeshFilter, Component, 33)
    ORVEL_OBJECT_TRANSFERS()
public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;

    // Sets the filter's mesh (0 = none) and hands it on.
    void SetSharedMesh(InstanceID mesh);
    PPtr<Mesh> GetMeshPPtr() const { return m_Mesh; }
    InstanceID GetSharedMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    Mesh* GetSharedMesh() const { return m_Mesh.Get(); }
    // Hands the mesh to the renderer (and emitter) that does not have it yet.
    void AssignMeshToRenderers();

    // The mesh particle emitter lives in a module above this one; it
    // installs how to reach an emitter's mesh on a game object.
    struct MeshEmitterAccess
    {
        // The game object's first mesh emitter's mesh; false when it has none.
        bool (*getMesh)(GameObject& gameObject, InstanceID& mesh) = nullptr;
        void (*setMesh)(GameObject& gameObject, InstanceID mesh) = nullptr;
    };
    static void SetMeshEmitterAccess(const MeshEmitterAccess& access);

private:
    PPtr<Mesh> m_Mesh;
};
