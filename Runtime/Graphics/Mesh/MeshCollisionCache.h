#pragma once
// The physics engine's collision meshes cooked from one mesh, shared by every
// collider that uses the mesh unscaled: a triangle mesh and a convex mesh,
// each made on first demand or cooked ahead when the mesh is loaded with
// usage flags that ask for it. All physics work goes through IPhysics; with
// no physics module the slots stay empty.
#include <cstdint>

class Mesh;
class PhysicsKitStream;

class MeshCollisionCache
{
public:
    // The physics interface's kind numbers.
    enum Kind : int
    {
        kTriangle = 0,
        kConvex = 1,
    };
    // "m_MeshUsageFlags" bits that ask for cooking ahead.
    static constexpr int32_t kCookConvexFlag = 2;
    static constexpr int32_t kCookTriangleFlag = 4;

    MeshCollisionCache() = default;
    ~MeshCollisionCache() = default;
    MeshCollisionCache(const MeshCollisionCache&) = delete;
    MeshCollisionCache& operator=(const MeshCollisionCache&) = delete;

    // Drops the triangle mesh, then the convex mesh (a stream not yet made
    // into a mesh is freed); the cache is then empty and not stale.
    void Release();
    // The mesh's vertices or indices changed: existing collision meshes no
    // longer match it. Nothing to mark when there are none.
    void MarkStale();
    bool IsStale() const { return m_Stale; }

    // The shared mesh of each kind, cooked unmoved on first demand; null when
    // cooking fails (tried again on the next call).
    void* GetTriangleMesh(Mesh& mesh) { return GetMesh(mesh, kTriangle); }
    void* GetConvexMesh(Mesh& mesh) { return GetMesh(mesh, kConvex); }

    // After the mesh's read, possibly on the loading thread: cooks the kinds
    // the usage flags ask for into streams, without touching the world.
    void CookAfterRead(const Mesh& mesh, int32_t usageFlags);
    // First step of the mesh's wake-up, main thread: an awake that is not a
    // load's marks existing meshes stale; one after a threaded load (bit
    // value 2) makes the cooked streams into meshes and frees the streams.
    void AwakeAfterLoad(int mode);

    bool HasMesh(Kind kind) const { return m_Slots[kind].object != nullptr && !m_Slots[kind].isStream; }
    bool HasStream(Kind kind) const { return m_Slots[kind].object != nullptr && m_Slots[kind].isStream; }

private:
    struct Slot
    {
        void* object = nullptr;
        bool isStream = false;
    };
    void* GetMesh(Mesh& mesh, Kind kind);
    void MakeMeshFromStream(Kind kind);
    void Drop(Kind kind);

    Slot m_Slots[2];
    bool m_Stale = false;
};
