// The 2D queries of the manager: segment and ray casts, ray intersections
// on depth planes, and point, circle and area overlaps.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace
{
// Below this squared length a segment has no direction (the library
// asserts on a zero-length cast).
constexpr float kMinSegmentLengthSquared = 1.4210855e-14f;
constexpr float kInfiniteDistanceLength = 100000.0f;
// The library's circle test squares the cast's length times the circle's
// distance from its start; on a longer cast that overflows and every circle
// is missed. Such a cast runs over its first this many units, its fractions
// scaled back to the whole segment.
constexpr double kLongestCast = 1e12;
constexpr float kPointModeRadius = 0.00001f;
constexpr float kOverlapTolerance = 1.1920929e-6f;

bool IsFinite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float DepthOf(const Collider2D& collider)
{
    const GameObject* gameObject = collider.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

// What every query keeps: layer in the mask, z in the range, triggers only
// when the settings let casts hit them.
struct ColliderFilter
{
    ColliderFilter(int mask, float minDepth, float maxDepth) : layerMask(mask)
    {
        if (minDepth == -INFINITY)
            minDepth = -FLT_MAX;
        if (maxDepth == INFINITY)
            maxDepth = FLT_MAX;
        if (!(minDepth < maxDepth))
            std::swap(minDepth, maxDepth);
        minimum = minDepth;
        maximum = maxDepth;
        const Physics2DSettings* settings = Physics2DSettings::Get();
        hitTriggers = settings == nullptr || settings->GetRaycastsHitTriggers();
    }

    Collider2D* Accept(b2Fixture& fixture) const
    {
        if (fixture.IsSensor() && !hitTriggers)
            return nullptr;
        Collider2D* collider = reinterpret_cast<Collider2D*>(fixture.GetUserData().pointer);
        if (collider == nullptr)
            return nullptr;
        const GameObject* gameObject = collider->GetGameObjectPtr();
        const uint32_t layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
        if ((layerMask & (1 << (layer & 31))) == 0)
            return nullptr;
        const float z = DepthOf(*collider);
        if (!(z >= minimum && z <= maximum))
            return nullptr;
        return collider;
    }

    int layerMask;
    float minimum;
    float maximum;
    bool hitTriggers;
};

void SortByDepth(std::vector<Collider2D*>& colliders)
{
    std::vector<std::pair<float, Collider2D*>> keyed;
    keyed.reserve(colliders.size());
    for (Collider2D* collider : colliders)
        keyed.emplace_back(DepthOf(*collider), collider);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        colliders[i] = keyed[i].second;
}

bool Listed(const std::vector<Collider2D*>& results, const Collider2D* collider)
{
    return std::find(results.begin(), results.end(), collider) != results.end();
}

class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const b2Vec2& point, const ColliderFilter& filter, std::vector<Collider2D*>& results)
        : m_Point(point), m_Filter(filter), m_Results(results)
    {
    }
    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = m_Filter.Accept(*fixture);
        if (collider != nullptr && !Listed(m_Results, collider) && fixture->TestPoint(m_Point))
            m_Results.push_back(collider);
        return true;
    }

private:
    b2Vec2 m_Point;
    const ColliderFilter& m_Filter;
    std::vector<Collider2D*>& m_Results;
};

// Whether the query shape and the fixture's shape (any child) lie within
// the tolerance of each other.
bool ShapesOverlap(const b2Shape& query, b2Fixture& fixture, bool useRadii)
{
    const b2Shape* shape = fixture.GetShape();
    b2Transform identity;
    identity.SetIdentity();
    for (int child = 0; child < shape->GetChildCount(); ++child)
    {
        b2DistanceInput input;
        input.proxyA.Set(&query, 0);
        input.proxyB.Set(shape, child);
        input.transformA = identity;
        input.transformB = fixture.GetBody()->GetTransform();
        input.useRadii = useRadii;
        b2SimplexCache cache;
        cache.count = 0;
        b2DistanceOutput output;
        b2Distance(&output, &cache, &input);
        if (output.distance < kOverlapTolerance)
            return true;
    }
    return false;
}

class OverlapCircleQuery2D : public b2QueryCallback
{
public:
    OverlapCircleQuery2D(const b2Vec2& point, float radius, const ColliderFilter& filter, std::vector<Collider2D*>& results)
        : m_Point(point), m_Filter(filter), m_Results(results), m_PointMode(radius < kPointModeRadius)
    {
        m_Circle.m_p = point;
        m_Circle.m_radius = m_PointMode ? 0.0f : radius;
        b2Transform identity;
        identity.SetIdentity();
        if (m_PointMode)
            m_Box.lowerBound = m_Box.upperBound = point;
        else
            m_Circle.ComputeAABB(&m_Box, identity, 0);
    }
    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = m_Filter.Accept(*fixture);
        if (collider == nullptr || Listed(m_Results, collider))
            return true;
        const bool hit = m_PointMode ? fixture->TestPoint(m_Point) : ShapesOverlap(m_Circle, *fixture, true);
        if (hit)
            m_Results.push_back(collider);
        return true;
    }
    const b2AABB& GetBox() const { return m_Box; }

private:
    b2Vec2 m_Point;
    const ColliderFilter& m_Filter;
    std::vector<Collider2D*>& m_Results;
    bool m_PointMode;
    b2CircleShape m_Circle;
    b2AABB m_Box;
};

class OverlapAreaQuery2D : public b2QueryCallback
{
public:
    OverlapAreaQuery2D(const b2Vec2& lower, const b2Vec2& upper, const ColliderFilter& filter, std::vector<Collider2D*>& results)
        : m_Filter(filter), m_Results(results)
    {
        m_Box.lowerBound = lower;
        m_Box.upperBound = upper;
        // Built from the corners directly: equal corners (a point area) are
        // a valid query, though the library would refuse them as a polygon.
        m_Polygon.m_count = 4;
        m_Polygon.m_vertices[0].Set(lower.x, lower.y);
        m_Polygon.m_vertices[1].Set(upper.x, lower.y);
        m_Polygon.m_vertices[2].Set(upper.x, upper.y);
        m_Polygon.m_vertices[3].Set(lower.x, upper.y);
        m_Polygon.m_normals[0].Set(0.0f, -1.0f);
        m_Polygon.m_normals[1].Set(1.0f, 0.0f);
        m_Polygon.m_normals[2].Set(0.0f, 1.0f);
        m_Polygon.m_normals[3].Set(-1.0f, 0.0f);
        m_Polygon.m_centroid = 0.5f * (lower + upper);
        m_Polygon.m_radius = physics2d_module::GetTuning().polygonRadius;
    }
    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = m_Filter.Accept(*fixture);
        if (collider == nullptr || Listed(m_Results, collider))
            return true;
        if (ShapesOverlap(m_Polygon, *fixture, fixture->GetShape()->GetType() == b2Shape::e_circle))
            m_Results.push_back(collider);
        return true;
    }
    const b2AABB& GetBox() const { return m_Box; }

private:
    const ColliderFilter& m_Filter;
    std::vector<Collider2D*>& m_Results;
    b2PolygonShape m_Polygon;
    b2AABB m_Box;
};

class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const Vector2f& start, const ColliderFilter& filter, std::vector<RaycastHit2D>& results, size_t first)
        : m_Start(start), m_Filter(filter), m_Results(results), m_First(first)
    {
    }
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = m_Filter.Accept(*fixture);
        if (collider == nullptr)
            return -1.0f;
        const Vector2f hitPoint(point.x, point.y);
        const float distance = fraction > 0.0f ? Magnitude(hitPoint - m_Start) : 0.0f;
        const RaycastHit2D hit{hitPoint, hitPoint, Vector2f(normal.x, normal.y), distance, fraction, collider};
        for (size_t i = m_First; i < m_Results.size(); ++i)
        {
            if (m_Results[i].collider == collider)
            {
                if (fraction < m_Results[i].fraction)
                    m_Results[i] = hit;
                return 1.0f;
            }
        }
        m_Results.push_back(hit);
        // Never shortened: every collider along the whole segment reports.
        return 1.0f;
    }

private:
    Vector2f m_Start;
    const ColliderFilter& m_Filter;
    std::vector<RaycastHit2D>& m_Results;
    size_t m_First;
};

// The squared length of a direction beyond about 1e19 overflows, and below
// about 1e-19 it is lost or inexact: such a direction is first divided by
// its largest component, else it would turn into no direction at all.
bool SquaredLengthIsExact(float squaredLength)
{
    return std::isfinite(squaredLength) && squaredLength >= FLT_MIN;
}

Vector2f UnitOrZero(const Vector2f& v)
{
    if (SquaredLengthIsExact(SqrMagnitude(v)))
        return v / Magnitude(v);
    const float largest = std::max(std::fabs(v.x), std::fabs(v.y));
    if (!(largest > 0.0f))
        return Vector2f(0.0f, 0.0f);
    const Vector2f scaled = v / largest;
    return scaled / Magnitude(scaled);
}

Vector3f UnitOrZero(const Vector3f& v)
{
    if (SquaredLengthIsExact(SqrMagnitude(v)))
        return v / Magnitude(v);
    const float largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    if (!(largest > 0.0f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f scaled = v / largest;
    return scaled / Magnitude(scaled);
}
} // namespace

int Physics2DManager::OverlapPointAll(const Vector2f& point, int layerMask, std::vector<Collider2D*>& results, float minDepth,
                                      float maxDepth)
{
    results.clear();
    b2World* world = Physics2DModule::GetWorld();
    if (world == nullptr || !IsFinite(point))
        return 0;
    const ColliderFilter filter(layerMask, minDepth, maxDepth);
    const b2Vec2 p(point.x, point.y);
    OverlapPointQuery2D query(p, filter, results);
    b2AABB box;
    box.lowerBound = box.upperBound = p;
    world->QueryAABB(&query, box);
    SortByDepth(results);
    return static_cast<int>(results.size());
}

int Physics2DManager::OverlapCircleAll(const Vector2f& point, float radius, int layerMask, std::vector<Collider2D*>& results,
                                       float minDepth, float maxDepth)
{
    results.clear();
    b2World* world = Physics2DModule::GetWorld();
    if (world == nullptr || !IsFinite(point) || !std::isfinite(radius))
        return 0;
    const ColliderFilter filter(layerMask, minDepth, maxDepth);
    OverlapCircleQuery2D query(b2Vec2(point.x, point.y), radius, filter, results);
    world->QueryAABB(&query, query.GetBox());
    SortByDepth(results);
    return static_cast<int>(results.size());
}

Collider2D* Physics2DManager::OverlapCircle(const Vector2f& point, float radius, int layerMask, float minDepth, float maxDepth)
{
    std::vector<Collider2D*> results;
    return OverlapCircleAll(point, radius, layerMask, results, minDepth, maxDepth) > 0 ? results[0] : nullptr;
}

int Physics2DManager::OverlapAreaAll(const Vector2f& a, const Vector2f& b, int layerMask, std::vector<Collider2D*>& results,
                                     float minDepth, float maxDepth)
{
    results.clear();
    b2World* world = Physics2DModule::GetWorld();
    if (world == nullptr || !IsFinite(a) || !IsFinite(b))
        return 0;
    const ColliderFilter filter(layerMask, minDepth, maxDepth);
    const b2Vec2 lower(std::min(a.x, b.x), std::min(a.y, b.y));
    const b2Vec2 upper(std::max(a.x, b.x), std::max(a.y, b.y));
    OverlapAreaQuery2D query(lower, upper, filter, results);
    world->QueryAABB(&query, query.GetBox());
    SortByDepth(results);
    return static_cast<int>(results.size());
}

int Physics2DManager::Raycast(const Vector2f& start, const Vector2f& end, int layerMask, std::vector<RaycastHit2D>& results,
                              float minDepth, float maxDepth)
{
    b2World* world = Physics2DModule::GetWorld();
    if (world == nullptr || !IsFinite(start) || !IsFinite(end))
        return 0;
    const size_t first = results.size();
    const ColliderFilter filter(layerMask, minDepth, maxDepth);
    const Vector2f segment = end - start;
    const float lengthSquared = SqrMagnitude(segment);
    const bool hasLength = lengthSquared > kMinSegmentLengthSquared;
    Vector2f castEnd = end;
    float fractionScale = 1.0f;
    Vector2f backwards;
    if (lengthSquared <= static_cast<float>(kLongestCast * kLongestCast))
        backwards = UnitOrZero(start - end);
    else
    {
        // In doubles: the segment itself may not fit in a float.
        const double dx = static_cast<double>(end.x) - start.x;
        const double dy = static_cast<double>(end.y) - start.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        backwards = Vector2f(static_cast<float>(-dx / length), static_cast<float>(-dy / length));
        const double ratio = kLongestCast / length;
        const Vector2f shortened(static_cast<float>(start.x + dx * ratio), static_cast<float>(start.y + dy * ratio));
        // Far out a float cannot move by the shorter length: the whole segment is cast.
        if (SqrMagnitude(shortened - start) > kMinSegmentLengthSquared)
        {
            castEnd = shortened;
            fractionScale = static_cast<float>(ratio);
        }
    }

    const Physics2DSettings* settings = Physics2DSettings::Get();
    if (settings == nullptr || settings->GetRaycastsStartInColliders())
    {
        std::vector<Collider2D*> inside;
        OverlapPointAll(start, layerMask, inside, filter.minimum, filter.maximum);
        const Vector2f normal = hasLength ? backwards : Vector2f(0.0f, 0.0f);
        for (Collider2D* collider : inside)
            results.push_back(RaycastHit2D{start, start, normal, 0.0f, 0.0f, collider});
    }
    if (hasLength)
    {
        Raycast2DQuery query(start, filter, results, first);
        world->RayCast(&query, b2Vec2(start.x, start.y), b2Vec2(castEnd.x, castEnd.y));
        if (fractionScale != 1.0f)
        {
            for (size_t i = first; i < results.size(); ++i)
                results[i].fraction *= fractionScale;
        }
        std::sort(results.begin() + static_cast<std::ptrdiff_t>(first), results.end(),
                         [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    }
    return static_cast<int>(results.size() - first);
}

int Physics2DManager::RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                                 std::vector<RaycastHit2D>& results, float minDepth, float maxDepth)
{
    if (!IsFinite(origin) || !IsFinite(direction) || std::isnan(distance))
        return 0;
    const size_t first = results.size();
    const Vector2f unit = UnitOrZero(direction);
    const bool infinite = distance == INFINITY;
    Vector2f end = origin + unit * (infinite ? kInfiniteDistanceLength : distance);
    if (!std::isfinite(Magnitude(end - origin)))
        end = origin + unit * kInfiniteDistanceLength;
    const int count = Raycast(origin, end, layerMask, results, minDepth, maxDepth);
    // Fractions of an endless cast become distances along the direction.
    if (infinite)
    {
        for (size_t i = first; i < results.size(); ++i)
            results[i].fraction *= kInfiniteDistanceLength;
    }
    return count;
}

int Physics2DManager::RaycastToBuffer(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                                      RaycastHit2D* buffer, int capacity, float minDepth, float maxDepth)
{
    if (capacity <= 0 || buffer == nullptr)
        return 0;
    std::vector<RaycastHit2D>& hits = m_CastScratch;
    hits.clear();
    RaycastAll(origin, direction, distance, layerMask, hits, minDepth, maxDepth);
    const size_t count = std::min(static_cast<size_t>(capacity), hits.size());
    std::copy_n(hits.begin(), count, buffer);
    hits.clear();
    return static_cast<int>(count);
}

int Physics2DManager::GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                                            std::vector<RaycastHit2D>& results)
{
    results.clear();
    if (!IsFinite(origin) || !IsFinite(direction) || std::isnan(distance))
        return 0;
    const Vector3f unit = UnitOrZero(direction);
    const bool infinite = distance == INFINITY;
    const float length = infinite ? kInfiniteDistanceLength : distance;
    const float scale = infinite ? 1.0f : 1.0f / distance;
    const float endZ = origin.z + unit.z * length;
    // A ray that does not travel in depth meets no depth plane.
    if (!(std::fabs(origin.z - endZ) >= 1e-6f))
        return 0;

    std::vector<RaycastHit2D> hits;
    Raycast(Vector2f(origin.x, origin.y), Vector2f(origin.x + unit.x * length, origin.y + unit.y * length), layerMask, hits,
            origin.z, endZ);
    std::vector<std::pair<float, RaycastHit2D>> keyed;
    keyed.reserve(hits.size());
    for (const RaycastHit2D& hit : hits)
        keyed.emplace_back(DepthOf(*hit.collider), hit);
    const bool towardsLargerZ = endZ > origin.z;
    std::stable_sort(keyed.begin(), keyed.end(), [towardsLargerZ](const auto& a, const auto& b) {
        return towardsLargerZ ? a.first < b.first : a.first > b.first;
    });

    const Ray ray(origin, unit);
    for (auto& [z, hit] : keyed)
    {
        Plane plane;
        plane.SetNormalAndPosition(Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, z));
        float t = 0.0f;
        if (!RayHitsPlane(ray, plane, t))
            continue;
        const Vector2f onPlane(origin.x + t * unit.x, origin.y + t * unit.y);
        if (!hit.collider->OverlapPoint(onPlane))
            continue;
        hit.point = onPlane;
        hit.distance = t * scale;
        hit.fraction = t * scale;
        results.push_back(hit);
    }
    return static_cast<int>(results.size());
}

int Physics2DManager::GetRayIntersectionToBuffer(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                                                 RaycastHit2D* buffer, int capacity)
{
    if (capacity <= 0 || buffer == nullptr)
        return 0;
    std::vector<RaycastHit2D> hits;
    const int count = std::min(capacity, GetRayIntersectionAll(origin, direction, distance, layerMask, hits));
    std::copy(hits.begin(), hits.begin() + count, buffer);
    return count;
}
