/*
 * Answers queries for a game object's local bounds with values a test has set. The constructor
 * registers a static callback, which reaches the instance through a shared pointer and looks the
 * object up by instance ID. Keep one instance alive at a time: a second takes over from the first,
 * and whichever is destroyed first unregisters the callback for both.
 */
#pragma once
// Stands in for the game-object bounds of the renderers until they exist:
// tests give game objects bounds; others have none. Installed while alive.
#include <map>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Physics2D/GameObjectLocalAABB.h"

class FakeGameObjectLocalAABB
{
public:
    FakeGameObjectLocalAABB()
    {
        Current() = this;
        SetGameObjectLocalAABBProvider(&Provide);
    }
    ~FakeGameObjectLocalAABB()
    {
        SetGameObjectLocalAABBProvider(nullptr);
        Current() = nullptr;
    }
    FakeGameObjectLocalAABB(const FakeGameObjectLocalAABB&) = delete;
    FakeGameObjectLocalAABB& operator=(const FakeGameObjectLocalAABB&) = delete;

    void Set(const GameObject& gameObject, const AABB& bounds) { m_Bounds[gameObject.GetInstanceID()] = bounds; }

private:
    static FakeGameObjectLocalAABB*& Current()
    {
        static FakeGameObjectLocalAABB* current = nullptr;
        return current;
    }
    static bool Provide(GameObject& gameObject, AABB& bounds)
    {
        FakeGameObjectLocalAABB* fake = Current();
        if (fake == nullptr)
            return false;
        auto found = fake->m_Bounds.find(gameObject.GetInstanceID());
        if (found == fake->m_Bounds.end())
            return false;
        // Written only on a hit; for an unknown object the caller's bounds stay untouched.
        bounds = found->second;
        return true;
    }

    std::map<InstanceID, AABB> m_Bounds;
};
