/*
 * Makes a mesh's collision shapes on first request through installable hooks and keeps them until
 * Release. The hook table is shared by all meshes, and s_Hooks is never null, so only the
 * individual hooks need testing.
 */
#include "Runtime/Graphics/Mesh/CollisionMeshData.h"

namespace
{
const CollisionMeshHooks kNoHooks;
const CollisionMeshHooks* s_Hooks = &kNoHooks;
} // namespace

// Keeps the pointer, not a copy, so the table must outlive its use.
void SetCollisionMeshHooks(const CollisionMeshHooks* hooks)
{
    s_Hooks = hooks != nullptr ? hooks : &kNoHooks;
}

const CollisionMeshHooks& GetCollisionMeshHooks()
{
    return *s_Hooks;
}

// A null result is not remembered as a failure: the next call tries again. The dirty mark is not
// consulted here.
void* CollisionMeshData::GetTriangleShape(Mesh& mesh)
{
    if (m_TriangleShape == nullptr && s_Hooks->makeShape != nullptr)
        m_TriangleShape = s_Hooks->makeShape(mesh, 0);
    return m_TriangleShape;
}

void* CollisionMeshData::GetConvexShape(Mesh& mesh)
{
    if (m_ConvexShape == nullptr && s_Hooks->makeShape != nullptr)
        m_ConvexShape = s_Hooks->makeShape(mesh, 1);
    return m_ConvexShape;
}

void CollisionMeshData::AfterRead(Mesh& mesh, int usageFlags)
{
    // Either of the bits 2 and 4 is enough to start cooking.
    if ((usageFlags & 6) != 0 && s_Hooks->cookAhead != nullptr)
        s_Hooks->cookAhead(mesh, usageFlags);
}

void CollisionMeshData::Release()
{
    if (m_TriangleShape != nullptr && s_Hooks->dropShape != nullptr)
        s_Hooks->dropShape(m_TriangleShape, 0);
    if (m_ConvexShape != nullptr && s_Hooks->dropShape != nullptr)
        s_Hooks->dropShape(m_ConvexShape, 1);
    // Clearing the pointers keeps a second Release from dropping the same shape twice, and lets
    // later requests make new shapes.
    m_TriangleShape = nullptr;
    m_ConvexShape = nullptr;
    m_Dirty = false;
}
