#pragma once
// Stand-in for the 3D physics layer's ray casts, behind the same script
// calls with the same signatures (Physics.Raycast, Collider.Raycast; every
// hit of a ray is asked of it directly), for tests that run without the physics scene: brute-force
// rays against axis-aligned box colliders. It keeps the layer's rules the
// kit relies on: an infinite ray length is clipped, a zero-size box is never
// hit, sizes count by their absolute value, the layer mask filters each
// hit, a 0.001-thick box is hit and triggers stay ray-castable.
// The calls go through switches (SwitchedInternalCall.h): while no stand-in
// is alive, they reach the physics layer's own bodies, so the kit's tests on
// the real physics share a process with the ones on the stand-in.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "TouchUI/Input/EngineObjects.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"

class FakeBoxCollider
{
public:
    OrvelEngine::Vector3 position{};
    OrvelEngine::Vector3 center{};
    OrvelEngine::Vector3 size{1.0F, 1.0F, 1.0F};
    int32_t layer = 0;
    bool isTrigger = false;
    bool enabled = true;
    std::string name;

    OrvelEngine::Collider* AsCollider() { return reinterpret_cast<OrvelEngine::Collider*>(this); }
    OrvelEngine::Transform* AsTransform() { return reinterpret_cast<OrvelEngine::Transform*>(&m_TransformTag); }
    OrvelEngine::GameObject* AsGameObject() { return reinterpret_cast<OrvelEngine::GameObject*>(&m_GameObjectTag); }
    static FakeBoxCollider* From(OrvelEngine::Collider* collider) { return reinterpret_cast<FakeBoxCollider*>(collider); }

    // Distance along the ray to the box, or false.
    bool Intersect(const OrvelEngine::Ray& ray, float maxDistance, float& distance) const
    {
        const OrvelEngine::Vector3 half{std::fabs(size.x) * 0.5F, std::fabs(size.y) * 0.5F, std::fabs(size.z) * 0.5F};
        if (half.x == 0.0F && half.y == 0.0F && half.z == 0.0F)
            return false;
        const float lo[3] = {position.x + center.x - half.x, position.y + center.y - half.y, position.z + center.z - half.z};
        const float hi[3] = {position.x + center.x + half.x, position.y + center.y + half.y, position.z + center.z + half.z};
        const float o[3] = {ray.m_Origin.x, ray.m_Origin.y, ray.m_Origin.z};
        const float d[3] = {ray.m_Direction.x, ray.m_Direction.y, ray.m_Direction.z};
        float enter = 0.0F;
        float leave = std::min(maxDistance, kClippedLength);
        for (int axis = 0; axis < 3; ++axis)
        {
            if (d[axis] == 0.0F)
            {
                if (o[axis] < lo[axis] || o[axis] > hi[axis])
                    return false;
                continue;
            }
            float t0 = (lo[axis] - o[axis]) / d[axis];
            float t1 = (hi[axis] - o[axis]) / d[axis];
            if (t0 > t1)
                std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
            if (enter > leave)
                return false;
        }
        distance = enter;
        return true;
    }

    // An infinite ray is cut to this length, as the physics layer does.
    static constexpr float kClippedLength = 1.0e6F;

private:
    char m_TransformTag = 0;
    char m_GameObjectTag = 0;
};

class FakeRayCastPhysics
{
public:
    // The kit's tests run without an engine start: the stand-in installs its
    // switches itself.
    FakeRayCastPhysics()
    {
        s_Current = this;
        InstallSwitches();
    }
    ~FakeRayCastPhysics()
    {
        if (s_Current == this)
            s_Current = nullptr;
    }
    FakeRayCastPhysics(const FakeRayCastPhysics&) = delete;
    FakeRayCastPhysics& operator=(const FakeRayCastPhysics&) = delete;

    FakeBoxCollider& AddBox(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Vector3 size, int32_t layer = 0)
    {
        m_Colliders.push_back(std::make_unique<FakeBoxCollider>());
        FakeBoxCollider& box = *m_Colliders.back();
        box.name = name;
        box.position = position;
        box.size = size;
        box.layer = layer;
        return box;
    }
    size_t ColliderCount() const { return m_Colliders.size(); }
    FakeBoxCollider* FindByGameObject(OrvelEngine::GameObject* gameObject) const
    {
        for (const auto& box : m_Colliders)
            if (box->AsGameObject() == gameObject)
                return box.get();
        return nullptr;
    }

    // Native bodies, registered under the physics layer's call names and
    // with its signatures: origin and direction by reference (the direction
    // normalised here, a direction without length hits nothing), the nearest
    // hit written in place.
    static bool Raycast(OrvelEngine::Vector3* origin, OrvelEngine::Vector3* direction, OrvelEngine::RaycastHit* hit, float maxDistance,
                        int32_t layerMask)
    {
        *hit = OrvelEngine::RaycastHit{};
        OrvelEngine::Ray ray;
        if (!MakeRay(*origin, *direction, ray))
            return false;
        bool found = false;
        float best = std::numeric_limits<float>::infinity();
        for (const auto& box : s_Current->m_Colliders)
        {
            float distance = 0.0F;
            if (!Castable(*box, layerMask) || !box->Intersect(ray, maxDistance, distance) || !(distance < best))
                continue;
            best = distance;
            Fill(*hit, ray, *box, distance);
            found = true;
        }
        return found;
    }
    // Every hit, up to `capacity` of them written, as the UI manager asks
    // for them; answers how many were written.
    int32_t RaycastAll(const OrvelEngine::Ray& cast, float maxDistance, int32_t layerMask, OrvelEngine::RaycastHit* hits,
                       int32_t capacity)
    {
        OrvelEngine::Ray ray;
        if (!MakeRay(cast.m_Origin, cast.m_Direction, ray))
            return 0;
        int32_t count = 0;
        for (const auto& box : m_Colliders)
        {
            float distance = 0.0F;
            if (count < capacity && Castable(*box, layerMask) && box->Intersect(ray, maxDistance, distance))
                Fill(hits[count++], ray, *box, distance);
        }
        return count;
    }
    static bool ColliderRaycast(OrvelEngine::Collider* collider, OrvelEngine::Ray* ray, OrvelEngine::RaycastHit* hit, float maxDistance)
    {
        FakeBoxCollider* box = FakeBoxCollider::From(collider);
        float distance = 0.0F;
        if (box == nullptr || !box->enabled || !box->Intersect(*ray, maxDistance, distance))
            return false;
        Fill(*hit, *ray, *box, distance);
        return true;
    }

private:
    static bool MakeRay(OrvelEngine::Vector3 origin, OrvelEngine::Vector3 direction, OrvelEngine::Ray& ray)
    {
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        if (!(length > 1e-5F))
            return false;
        ray.m_Origin = origin;
        ray.m_Direction = {direction.x / length, direction.y / length, direction.z / length};
        return true;
    }
    static bool Castable(const FakeBoxCollider& box, int32_t layerMask)
    {
        return box.enabled && (static_cast<uint32_t>(layerMask) & (1U << (box.layer & 31))) != 0;
    }
    static void Fill(OrvelEngine::RaycastHit& hit, const OrvelEngine::Ray& ray, FakeBoxCollider& box, float distance)
    {
        hit = OrvelEngine::RaycastHit{};
        hit.m_Point = ray.PointAtDistance(distance);
        hit.m_Distance = distance;
        hit.m_Collider = box.AsCollider();
    }

    static bool Alive() { return s_Current != nullptr; }
    static void InstallSwitches()
    {
        SwitchedInternalCall<&Raycast>::Install("OrvelEngine.Physics::INTERNAL_CALL_Internal_Raycast", &Alive);
        SwitchedInternalCall<&ColliderRaycast>::Install("OrvelEngine.Collider::INTERNAL_CALL_Internal_Raycast", &Alive);
    }

    static inline FakeRayCastPhysics* s_Current = nullptr;
    static inline const bool s_SwitchesAdded = InternalCallSwitches::Add(&InstallSwitches);
    std::vector<std::unique_ptr<FakeBoxCollider>> m_Colliders;
};
