/*
 * Answers bounds questions through the installed provider, or through the renderer and mesh lookup
 * while none is set; installing null restores the latter.
 */
#include "Runtime/Physics2D/GameObjectLocalAABB.h"
#include "Runtime/Particles/GameObjectBounds.h"

namespace
{
GameObjectLocalAABBProvider s_Provider = nullptr;
}

void SetGameObjectLocalAABBProvider(GameObjectLocalAABBProvider provider)
{
    s_Provider = provider;
}

bool GetColliderFitBounds(GameObject& gameObject, AABB& bounds)
{
    if (s_Provider != nullptr)
        return s_Provider(gameObject, bounds);
    return GetGameObjectLocalAABB(gameObject, bounds);
}
