#pragma once
#include <memory>
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

// A Mesh as a kit triangle-mesh shape, or a convex shape when convex. The
// mesh must be cooked first: an unscaled collider shares the kit mesh its
// Mesh holds per kind; under any scale the collider cooks a private copy
// with the scale in its vertices (kit mesh shapes carry no scale) and owns
// it as long as its shape. Every scale change cooks again; moves only move
// the shape. A collider without a shape (no mesh, no triangles, failed
// cooking) tries again on each Transform change while enabled and active;
// cooking the kit refused is not tried again (nor logged again) until the
// mesh, its data, the convex flag or the scale differ.
class MeshCollider : public Collider
{
    ORVEL_OBJECT_CLASS(MeshCollider, Collider, 64)
    ORVEL_OBJECT_TRANSFERS()
public:
    MeshCollider(MemoryLabel label, ObjectCreationMode mode);
    ~MeshCollider() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Takes the mesh of the game object's MeshFilter, when there is one.
    void ResetFromContext() override;
    void ResetToDefaults() override;
    // Rebuilds a shape whose kind or flags no longer match the fields.
    void AwakeAfterLoad(AwakeMode mode) override;

    // The two flags, padding to 4, the mesh.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create(const Rigidbody* ignored) override;
    // A full build with new cooking.
    void ScaleChanged() override { Create(nullptr); }
    void Cleanup() override;
    // A new shape around the same kit mesh: no new cooking.
    void ReCreate() override;
    void TransformChanged(int mask) override;

    // Stores a mesh other than the one last built and builds the shape anew
    // when the collider is enabled on an active game object.
    void SetSharedMesh(InstanceID mesh);
    InstanceID GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
    // Store the flag and build the shape anew when there is one.
    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetSmoothSphereCollisions(bool smooth);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }

    bool UsesSharedKitMesh() const { return m_UsesSharedKitMesh; }

private:
    void CreateShapeFromKitMesh(void* kitMesh, const Rigidbody* ignored);
    void* ShapeKitMesh() const;
    bool IsLive() const;

    struct RefusedCooking;

    PPtr<Mesh> m_Mesh;
    // The mesh of the last build, 0 when m_Mesh did not resolve.
    InstanceID m_BuiltMesh = 0;
    bool m_UsesSharedKitMesh = false;
    bool m_Convex = false;
    bool m_SmoothSphereCollisions = false;
    // What the last refused cooking was given; null after one the kit took.
    std::unique_ptr<RefusedCooking> m_RefusedCooking;
};
