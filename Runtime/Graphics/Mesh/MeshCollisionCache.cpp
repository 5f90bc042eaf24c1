/*
 * Keeps one slot per collision kind, holding nothing, a cooked stream or a finished mesh, with
 * isStream telling the last two apart. CookAfterRead fills slots with streams, AwakeAfterLoad or
 * the first GetMesh turns them into meshes, and GetMesh cooks directly when a slot is empty.
 * Staleness is only recorded here: GetMesh still returns the old mesh until Release empties both
 * slots and clears the mark.
 */
#include "Runtime/Graphics/Mesh/MeshCollisionCache.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

void MeshCollisionCache::Release()
{
    Drop(kTriangle);
    Drop(kConvex);
    m_Stale = false;
}

void MeshCollisionCache::Drop(Kind kind)
{
    Slot& slot = m_Slots[kind];
    if (slot.object == nullptr)
        return;
    if (IPhysics* physics = IPhysics::Get())
    {
        // The slot holds an untyped pointer, so isStream must be tested before the kind: a stream
        // in either slot is freed as a stream, not as a mesh.
        if (slot.isStream)
            physics->DeleteViaOwnDestructor(static_cast<PhysicsKitStream*>(slot.object));
        else if (kind == kTriangle)
            physics->DropTriangleMesh(static_cast<PhysicsKitTriangleMesh*>(slot.object));
        else
            physics->DropConvexMesh(static_cast<PhysicsKitConvexMesh*>(slot.object));
    }
    slot = Slot();
}

void MeshCollisionCache::MarkStale()
{
    if (m_Slots[kTriangle].object != nullptr || m_Slots[kConvex].object != nullptr)
        m_Stale = true;
}

void* MeshCollisionCache::GetMesh(Mesh& mesh, Kind kind)
{
    Slot& slot = m_Slots[kind];
    // A stream cooked ahead whose load has not woken yet becomes its mesh now.
    if (slot.isStream)
        MakeMeshFromStream(kind);
    if (slot.object == nullptr)
    {
        if (IPhysics* physics = IPhysics::Get())
            slot.object = physics->MakeCookedMesh(mesh, kind == kConvex, Matrix4x4f::Identity(), 0);
    }
    return slot.object;
}

void MeshCollisionCache::CookAfterRead(const Mesh& mesh, int32_t usageFlags)
{
    IPhysics* physics = IPhysics::Get();
    if (physics == nullptr)
        return;
    for (Kind kind : {kTriangle, kConvex})
    {
        // The flag bits don't follow the slot numbers: usageFlags 4 cooks only slot 0 (triangle),
        // 2 only slot 1 (convex), 6 both.
        const int32_t flag = kind == kTriangle ? kCookTriangleFlag : kCookConvexFlag;
        if ((usageFlags & flag) == 0)
            continue;
        // A second read replaces what the first one left.
        Drop(kind);
        // A failed cook leaves the slot empty, so GetMesh cooks on demand later.
        if (PhysicsKitStream* stream = physics->CookMeshToNewStream(mesh, kind == kConvex))
            m_Slots[kind] = Slot{stream, true};
    }
}

void MeshCollisionCache::AwakeAfterLoad(int mode)
{
    // The awake of a threaded load has bit value 1 clear too; its streams
    // were cooked from the very data just read and are not stale.
    if ((mode & 1) == 0 && (mode & 2) == 0)
        MarkStale();
    if ((mode & 2) != 0)
    {
        MakeMeshFromStream(kTriangle);
        MakeMeshFromStream(kConvex);
    }
}

void MeshCollisionCache::MakeMeshFromStream(Kind kind)
{
    Slot& slot = m_Slots[kind];
    if (slot.object == nullptr || !slot.isStream)
        return;
    IPhysics* physics = IPhysics::Get();
    if (physics == nullptr)
        return;
    auto* stream = static_cast<PhysicsKitStream*>(slot.object);
    void* made = physics->MakeCollisionMeshFromStream(kind == kConvex, *stream);
    physics->DeleteViaOwnDestructor(stream);
    // The stream is gone even when no mesh came out of it; a null result then reads as an empty
    // slot, which GetMesh fills by cooking from the mesh itself.
    slot = Slot{made, false};
}
