#include "Runtime/Physics2D/GameObjectLocalAABB.h"

namespace
{
GameObjectLocalAABBProvider s_Provider = nullptr;
}

void SetGameObjectLocalAABBProvider(GameObjectLocalAABBProvider provider)
{
    s_Provider = provider;
}

bool GetGameObjectLocalAABB(GameObject& gameObject, AABB& bounds)
{
    return s_Provider != nullptr && s_Provider(gameObject, bounds);
}
