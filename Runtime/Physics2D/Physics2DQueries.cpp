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

// Whether the query shape and one child of the fixture's shape lie within
// the tolerance of each other.
bool ChildOverlaps(const b2Shape& query, b2Fixture& fixture, int child, bool useRadii)
{
    b2Transform identity;
    identity.SetIdentity();
    b2DistanceInput input;
    input.proxyA.Set(&query, 0);
    input.proxyB.Set(fixture.GetShape(), child);
    input.transformA = identity;
    input.transformB = fixture.GetBody()->GetTransform();
    input.useRadii = useRadii;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance < kOverlapTolerance;
}

// The same for any child.
bool ShapesOverlap(const b2Shape& query, b2Fixture& fixture, bool useRadii)
{
    for (int child = 0; child < fixture.GetShape()->GetChildCount(); ++child)
    {
        if (ChildOverlaps(query, fixture, child, useRadii))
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

// The box from `lower` to `upper` as a polygon, built from the corners
// directly: equal corners (a point area) are a valid query, though the
// library would refuse them as a polygon.
b2PolygonShape AreaPolygon(const b2Vec2& lower, const b2Vec2& upper, float radius)
{
    b2PolygonShape polygon;
    polygon.m_count = 4;
    polygon.m_vertices[0].Set(lower.x, lower.y);
    polygon.m_vertices[1].Set(upper.x, lower.y);
    polygon.m_vertices[2].Set(upper.x, upper.y);
    polygon.m_vertices[3].Set(lower.x, upper.y);
    polygon.m_normals[0].Set(0.0f, -1.0f);
    polygon.m_normals[1].Set(1.0f, 0.0f);
    polygon.m_normals[2].Set(0.0f, 1.0f);
    polygon.m_normals[3].Set(-1.0f, 0.0f);
    polygon.m_centroid.Set(0.5f * lower.x + 0.5f * upper.x, 0.5f * lower.y + 0.5f * upper.y);
    polygon.m_radius = radius;
    return polygon;
}

class OverlapAreaQuery2D : public b2QueryCallback
{
public:
    OverlapAreaQuery2D(const b2Vec2& lower, const b2Vec2& upper, const ColliderFilter& filter, std::vector<Collider2D*>& results)
        : m_Filter(filter), m_Results(results), m_Radius(physics2d_module::GetTuning().polygonRadius)
    {
        m_Box.lowerBound = lower;
        m_Box.upperBound = upper;
    }
    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = m_Filter.Accept(*fixture);
        if (collider == nullptr || Listed(m_Results, collider))
            return true;
        if (Touches(*fixture))
            m_Results.push_back(collider);
        return true;
    }
    const b2AABB& GetBox() const { return m_Box; }

private:
    // The distance test runs on the part of the area around each child (its
    // box grown by more than the skin and the tolerance): that part touches
    // the child exactly when the whole area does, and the library's distance
    // loses a small shape inside an area many orders of magnitude larger.
    bool Touches(b2Fixture& fixture) const
    {
        const float aroundChild = 1.0f + m_Radius;
        const b2Shape* shape = fixture.GetShape();
        const bool useRadii = shape->GetType() == b2Shape::e_circle;
        for (int child = 0; child < shape->GetChildCount(); ++child)
        {
            b2AABB around;
            shape->ComputeAABB(&around, fixture.GetBody()->GetTransform(), child);
            const b2Vec2 lower(std::max(m_Box.lowerBound.x, around.lowerBound.x - aroundChild),
                               std::max(m_Box.lowerBound.y, around.lowerBound.y - aroundChild));
            const b2Vec2 upper(std::min(m_Box.upperBound.x, around.upperBound.x + aroundChild),
                               std::min(m_Box.upperBound.y, around.upperBound.y + aroundChild));
            if (lower.x > upper.x || lower.y > upper.y)
                continue;
            const b2PolygonShape part = AreaPolygon(lower, upper, m_Radius);
            if (ChildOverlaps(part, fixture, child, useRadii))
                return true;
        }
        return false;
    }

    const ColliderFilter& m_Filter;
    std::vector<Collider2D*>& m_Results;
    float m_Radius;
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
        // In doubles: far from the start the squared distance overflows a float.
        const float distance =
            fraction > 0.0f ? static_cast<float>(std::hypot(double(hitPoint.x) - m_Start.x, double(hitPoint.y) - m_Start.y)) : 0.0f;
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

// The part of a segment from `start` to `end` that crosses the box around
// every shape of the world, as the cast that runs there. Worked out in
// doubles; the ends lie on the box's sides where the segment crosses them,
// since far out the segment's own points cannot be told apart near the shapes.
struct ClippedSegment
{
    double t0 = 0.0;  // fractions of the whole segment
    double t1 = 1.0;
    Vector2f from;
    Vector2f to;
};

bool ClipToShapes(b2World& world, const Vector2f& start, const Vector2f& end, double longest, ClippedSegment& clipped)
{
    bool any = false;
    b2AABB box{b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f)};
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // A disabled body is not in the world's tree: no cast meets it.
        if (!body->IsEnabled())
            continue;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        {
            const b2Shape* shape = fixture->GetShape();
            for (int child = 0; child < shape->GetChildCount(); ++child)
            {
                b2AABB childBox;
                shape->ComputeAABB(&childBox, body->GetTransform(), child);
                if (any)
                    box.Combine(childBox);
                else
                    box = childBox;
                any = true;
            }
        }
    }
    if (!any)
        return false;
    const double from[2] = {start.x, start.y};
    const double to[2] = {end.x, end.y};
    const double lower[2] = {double(box.lowerBound.x) - 1.0, double(box.lowerBound.y) - 1.0};
    const double upper[2] = {double(box.upperBound.x) + 1.0, double(box.upperBound.y) + 1.0};
    double t0 = 0.0;
    double t1 = 1.0;
    int enterAxis = -1;
    int exitAxis = -1;
    double enterAt = 0.0;
    double exitAt = 0.0;
    for (int axis = 0; axis < 2; ++axis)
    {
        const double along = to[axis] - from[axis];
        if (along == 0.0)
        {
            if (from[axis] < lower[axis] || from[axis] > upper[axis])
                return false;
            continue;
        }
        const double near = along > 0.0 ? lower[axis] : upper[axis];
        const double far = along > 0.0 ? upper[axis] : lower[axis];
        const double a = (near - from[axis]) / along;
        const double b = (far - from[axis]) / along;
        if (a > t0)
            t0 = a, enterAxis = axis, enterAt = near;
        if (b < t1)
            t1 = b, exitAxis = axis, exitAt = far;
    }
    if (!(t0 <= t1))
        return false;
    // Of a part still too long for the library, its first `longest` units.
    const double length = std::hypot(to[0] - from[0], to[1] - from[1]);
    if ((t1 - t0) * length > longest)
        t1 = t0 + longest / length, exitAxis = -1, exitAt = 0.0;
    // An end on a side of the box takes that side's coordinate exactly; the
    // other one is (1 - t) * start + t * end, which keeps the small
    // coordinates of a segment whose ends are far out on either side.
    auto pointAt = [&](double t, int onAxis, double at) {
        double p[2];
        for (int axis = 0; axis < 2; ++axis)
            p[axis] = axis == onAxis ? at : std::clamp((1.0 - t) * from[axis] + t * to[axis], lower[axis], upper[axis]);
        return Vector2f(static_cast<float>(p[0]), static_cast<float>(p[1]));
    };
    clipped.t0 = t0;
    clipped.t1 = t1;
    clipped.from = t0 == 0.0 ? start : pointAt(t0, enterAxis, enterAt);
    clipped.to = t1 == 1.0 ? end : pointAt(t1, exitAxis, exitAt);
    return true;
}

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
    Vector2f castStart = start;
    Vector2f castEnd = end;
    bool casts = hasLength;
    // A cast hit's fraction along the whole segment: offset + scale * its own.
    double fractionOffset = 0.0;
    double fractionScale = 1.0;
    Vector2f backwards;
    if (lengthSquared <= static_cast<float>(kLongestCast * kLongestCast))
        backwards = UnitOrZero(start - end);
    else
    {
        // In doubles: the segment itself may not fit in a float. The library
        // overflows on it, so only the part over the world's shapes is cast,
        // and of that at most its first kLongestCast units.
        const double dx = static_cast<double>(end.x) - start.x;
        const double dy = static_cast<double>(end.y) - start.y;
        const double length = std::hypot(dx, dy);
        backwards = Vector2f(static_cast<float>(-dx / length), static_cast<float>(-dy / length));
        ClippedSegment clipped;
        casts = ClipToShapes(*world, start, end, kLongestCast, clipped);
        if (casts)
        {
            castStart = clipped.from;
            castEnd = clipped.to;
            // Where a float cannot tell the ends apart there is nothing to cast.
            casts = SqrMagnitude(castEnd - castStart) > kMinSegmentLengthSquared;
            fractionOffset = clipped.t0;
            fractionScale = clipped.t1 - clipped.t0;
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
    if (casts)
    {
        const size_t castFirst = results.size();
        Raycast2DQuery query(start, filter, results, first);
        world->RayCast(&query, b2Vec2(castStart.x, castStart.y), b2Vec2(castEnd.x, castEnd.y));
        if (fractionOffset != 0.0 || fractionScale != 1.0)
        {
            for (size_t i = castFirst; i < results.size(); ++i)
                results[i].fraction = static_cast<float>(fractionOffset + fractionScale * results[i].fraction);
        }
    }
    if (hasLength)
    {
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
    // Measured in doubles: past about 1.8e19 the float square overflows on a
    // length that is still finite.
    if (!std::isfinite(end.x) || !std::isfinite(end.y) ||
        !std::isfinite(std::hypot(double(end.x) - origin.x, double(end.y) - origin.y)))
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
