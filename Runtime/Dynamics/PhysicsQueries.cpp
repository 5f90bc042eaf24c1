/*
 * Runs ray and sphere queries against the main physics scene and turns the kit's answers into
 * engine records and colliders. Without a main scene, queries report no hit or an empty list. The
 * two queries with many results fill one static list each through a collector object and return a
 * reference to it, which the next call of the same query overwrites. A hit's face index and
 * barycentric pair can later be passed to CalculateRaycastTexCoord to find the texture coordinate
 * at that point.
 */
#include "Runtime/Dynamics/PhysicsQueries.h"
#include <cfloat>
#include <cmath>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Dynamics/CollisionMeshSource.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/Colliders/TerrainCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"

namespace
{
constexpr uint32_t kAllHintFlags = 0xFFFFFFFFu;

class HitCollector final : public PhysicsKitRaycastReport
{
public:
    explicit HitCollector(std::vector<RaycastHitRecord>& hits) : m_Hits(hits) {}
    bool OnHit(const PhysicsKitRaycastHit& hit) override
    {
        m_Hits.push_back(HitRecordFromKit(hit));
        return true;
    }

private:
    std::vector<RaycastHitRecord>& m_Hits;
};

// Narrows the kit's candidates down to the shapes that pass their own test against the sphere. One
// entry is added per passing shape and duplicates are not removed, so a collider would be listed
// once for each such shape.
class SphereCollector final : public PhysicsKitShapeReport
{
public:
    SphereCollector(const PhysicsKitSphere& sphere, std::vector<Collider*>& colliders) : m_Sphere(sphere), m_Colliders(colliders) {}
    bool OnShapes(uint32_t count, PhysicsKitShape* const* shapes) override
    {
        // Makes room for the case that every shape in this report passes, so the loop does not
        // reallocate.
        m_Colliders.reserve(m_Colliders.size() + count);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (shapes[i]->CheckOverlapSphere(m_Sphere))
                m_Colliders.push_back(static_cast<Collider*>(shapes[i]->userData));
        }
        return true;
    }

private:
    PhysicsKitSphere m_Sphere;
    std::vector<Collider*>& m_Colliders;
};

// One list serves all RaycastAll calls, and clearing it keeps its capacity for the next one. A
// caller that needs the hits beyond the next call has to copy them. OverlapSphere has its own
// list, so the two queries do not disturb each other.
std::vector<RaycastHitRecord>& AllHits()
{
    static std::vector<RaycastHitRecord> s_Hits;
    return s_Hits;
}

std::vector<Collider*>& OverlapResults()
{
    static std::vector<Collider*> s_Colliders;
    return s_Colliders;
}

// The pair weights the second and third corners, and the first corner gets the rest. With (0.25,
// 0.5) and corner values (2, 0), (1, 0) and (0, 1), the first weighs 0.25 and the result is (0.75,
// 0.5).
Vector2f Interpolate(const std::vector<Vector2f>& uv, uint32_t i0, uint32_t i1, uint32_t i2, const Vector2f& barycentric)
{
    const float u = barycentric.x, v = barycentric.y, w = 1.0F - u - v;
    return Vector2f(uv[i1].x * u + uv[i2].x * v + uv[i0].x * w, uv[i1].y * u + uv[i2].y * v + uv[i0].y * w);
}

// Answers (0, 0) when the mesh, its source data, the triangle or a usable coordinate set cannot be
// had, so a caller cannot tell that from a real coordinate of zero.
Vector2f MeshTexCoord(const MeshCollider& collider, const Vector2f& barycentric, uint32_t faceIndex, int32_t channel)
{
    const Mesh* mesh = PPtr<Mesh>::Dereference(collider.GetSharedMesh());
    const CollisionMeshSource* data = mesh != nullptr ? ReadCollisionMeshSource(*mesh) : nullptr;
    uint32_t i0 = 0, i1 = 0, i2 = 0;
    if (data == nullptr || !FindMeshTriangle(*data, faceIndex, i0, i1, i2))
        return Vector2f(0.0F, 0.0F);
    const std::vector<Vector2f>* set = nullptr;
    // Only channel 1 asks for the second set, and it falls back to the first when the second is
    // empty. Every other channel number reads the first.
    if (channel == 1 && !data->uv1.empty())
        set = &data->uv1;
    else if (!data->uv0.empty())
        set = &data->uv0;
    // A set may hold fewer entries than the triangle's vertex indices call for, so each index is
    // checked before it is used.
    if (set == nullptr || i0 >= set->size() || i1 >= set->size() || i2 >= set->size())
        return Vector2f(0.0F, 0.0F);
    return Interpolate(*set, i0, i1, i2, barycentric);
}
} // namespace

// Positive infinity becomes the largest finite float. Every other value passes unchanged,
// including negative ones and NaN.
float KitRayDistance(float distance)
{
    return std::isinf(distance) && distance > 0.0F ? FLT_MAX : distance;
}

RaycastHitRecord HitRecordFromKit(const PhysicsKitRaycastHit& hit)
{
    RaycastHitRecord record;
    record.point = hit.worldImpact;
    record.normal = hit.worldNormal;
    record.faceIndex = hit.faceID;
    record.distance = hit.distance;
    record.barycentric = Vector2f(hit.u, hit.v);
    // Engine colliders are recovered from the shape's user data. The result can be null, which
    // readers of the record have to expect.
    record.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
    return record;
}

// `hit` is written only when something was hit. The direction goes to the kit as given and is not
// normalized here.
bool RaycastClosest(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask, RaycastHitRecord& hit)
{
    const PhysicsKitScene* scene = GetMainPhysicsScene();
    if (scene == nullptr)
        return false;
    PhysicsKitRaycastHit kitHit;
    const PhysicsKitRay ray{origin, direction};
    if (scene->RaycastClosestShape(ray, kKitAllShapes, kitHit, layerMask, KitRayDistance(distance), kAllHintFlags) == nullptr)
        return false;
    hit = HitRecordFromKit(kitHit);
    return true;
}

// The hits stand in the order the kit reports them and are not sorted by distance here.
const std::vector<RaycastHitRecord>& RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask)
{
    std::vector<RaycastHitRecord>& hits = AllHits();
    hits.clear();
    if (const PhysicsKitScene* scene = GetMainPhysicsScene())
    {
        HitCollector collector(hits);
        scene->RaycastAllShapes(PhysicsKitRay{origin, direction}, collector, kKitAllShapes, layerMask, KitRayDistance(distance),
                                kAllHintFlags);
    }
    return hits;
}

const std::vector<Collider*>& OverlapSphere(const Vector3f& center, float radius, uint32_t layerMask)
{
    std::vector<Collider*>& colliders = OverlapResults();
    colliders.clear();
    if (const PhysicsKitScene* scene = GetMainPhysicsScene())
    {
        const PhysicsKitSphere sphere{center, radius};
        SphereCollector collector(sphere, colliders);
        scene->OverlapSphereShapes(sphere, kKitAllShapes, 0, nullptr, &collector, layerMask, false);
    }
    return colliders;
}

// The collider's class decides which arguments count. A mesh uses the barycentric pair, face index
// and channel and ignores the point; a terrain uses only the point. Other colliders, and null,
// give (0, 0).
Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& barycentric, const Vector3f& point, uint32_t faceIndex,
                                  int32_t channel)
{
    if (collider == nullptr)
        return Vector2f(0.0F, 0.0F);
    if (IsClassDerivedFrom(collider->GetClassID(), MeshCollider::kClassID))
        return MeshTexCoord(*static_cast<const MeshCollider*>(collider), barycentric, faceIndex, channel);
    if (IsClassDerivedFrom(collider->GetClassID(), TerrainCollider::kClassID))
    {
        const TerrainCollider& terrain = *static_cast<const TerrainCollider*>(collider);
        const GameObject* gameObject = terrain.GetGameObjectPtr();
        const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
        const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0F, 0.0F, 0.0F);
        const Vector3f scale = terrain.GetTexCoordScale();
        // Terrain coordinates come from the offset to the terrain's position alone; its rotation
        // plays no part. With the terrain at x = 100 and a scale of 0.01, a point at x = 150 gives
        // 0.5. World z supplies the second coordinate.
        return Vector2f((point.x - position.x) * scale.x, (point.z - position.z) * scale.z);
    }
    return Vector2f(0.0F, 0.0F);
}
