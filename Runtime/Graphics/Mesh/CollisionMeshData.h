#pragma once
// The collision shapes cooked from one mesh for the physics module, and the
// mark that they are stale. The physics module installs the hooks that make
// and drop shapes; without them a mesh has no shapes and marks nothing.
#include <cstdint>

class Mesh;

struct CollisionMeshHooks
{
    // kind 0 triangle shape, 1 convex shape; null when it cannot be made.
    void* (*makeShape)(Mesh& mesh, int kind) = nullptr;
    void (*dropShape)(void* shape, int kind) = nullptr;
    // Cooks ahead the shapes the usage flags ask for (after a read).
    void (*cookAhead)(Mesh& mesh, int usageFlags) = nullptr;
};

void SetCollisionMeshHooks(const CollisionMeshHooks* hooks);
const CollisionMeshHooks& GetCollisionMeshHooks();

class CollisionMeshData
{
public:
    CollisionMeshData() = default;
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;

    bool HasShape() const { return m_TriangleShape != nullptr || m_ConvexShape != nullptr; }
    bool IsDirty() const { return m_Dirty; }
    void ClearDirty() { m_Dirty = false; }
    // Only a mesh with a shape has anything to make stale.
    void MarkDirty()
    {
        if (HasShape())
            m_Dirty = true;
    }
    void* GetTriangleShape(Mesh& mesh);
    void* GetConvexShape(Mesh& mesh);
    void AfterRead(Mesh& mesh, int usageFlags);
    // Mode bit 1 clear: the shapes made before are stale.
    void AwakeFromLoad(int mode)
    {
        if ((mode & 1) == 0)
            MarkDirty();
    }
    void Release();

private:
    void* m_ConvexShape = nullptr;
    void* m_TriangleShape = nullptr;
    bool m_Dirty = false;
};
