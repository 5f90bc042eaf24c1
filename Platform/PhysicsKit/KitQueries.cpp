#include <algorithm>
#include <cfloat>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/Gimpact/btGImpactShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include "Platform/PhysicsKit/KitInternal.h"

// Ray and sphere tests of single shapes, worked out by the kit itself so that
// distances are exact for every size (thin and flat boxes included) and mesh
// hits carry their triangle and barycentric coordinates.

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The part [t0, t1] of the ray inside the box; false when the ray misses it.
bool ClipToBox(const btVector3& o, const btVector3& d, const btVector3& mn, const btVector3& mx, float& t0, float& t1)
{
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(d[i]) < 1e-30F)
        {
            if (o[i] < mn[i] || o[i] > mx[i])
                return false;
            continue;
        }
        float inv = 1.0F / d[i];
        float a = (mn[i] - o[i]) * inv, b = (mx[i] - o[i]) * inv;
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1)
            return false;
    }
    return true;
}

bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, float maxDistance, float& t, btVector3& n)
{
    if (h.x() == 0.0F && h.y() == 0.0F && h.z() == 0.0F)
        return false; // a box without size has no surface
    float tEnter = -kInfinity, tExit = kInfinity;
    int enterAxis = -1;
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(d[i]) < 1e-30F)
        {
            if (o[i] < -h[i] || o[i] > h[i])
                return false;
            continue;
        }
        float a = (-h[i] - o[i]) / d[i], b = (h[i] - o[i]) / d[i];
        if (a > b)
            std::swap(a, b);
        if (a > tEnter)
        {
            tEnter = a;
            enterAxis = i;
        }
        tExit = std::min(tExit, b);
        if (tEnter > tExit)
            return false;
    }
    // A ray starting inside the box does not hit it.
    if (tExit < 0.0F || tEnter < 0.0F || enterAxis < 0)
        return false;
    if (tEnter > maxDistance)
        return false;
    t = tEnter;
    n.setZero();
    n[enterAxis] = d[enterAxis] > 0.0F ? -1.0F : 1.0F;
    return true;
}

bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float maxDistance, float& t, btVector3& n)
{
    btVector3 m = o - c;
    float b = m.dot(d), cc = m.dot(m) - r * r;
    if (cc <= 0.0F)
        return false; // starting inside
    if (b > 0.0F)
        return false;
    float disc = b * b - cc;
    if (disc < 0.0F)
        return false;
    t = -b - std::sqrt(disc);
    if (t > maxDistance)
        return false;
    n = (m + d * t) / r;
    return true;
}

// Capsule around local y from -halfHeight to +halfHeight.
bool RayCapsule(const btVector3& o, const btVector3& d, float r, float halfHeight, float maxDistance, float& t, btVector3& n)
{
    bool hit = false;
    float best = maxDistance;
    btVector3 bestNormal;
    // Inside: the closest point of the axis segment is within the radius.
    float cy = std::clamp((float)o.y(), -halfHeight, halfHeight);
    if ((o - btVector3(0, cy, 0)).length2() <= r * r)
        return false; // starting inside
    float a = d.x() * d.x() + d.z() * d.z();
    if (a > 1e-20F)
    {
        float b = o.x() * d.x() + o.z() * d.z();
        float c = o.x() * o.x() + o.z() * o.z() - r * r;
        float disc = b * b - a * c;
        if (disc >= 0.0F)
        {
            float s = (-b - std::sqrt(disc)) / a;
            float y = o.y() + d.y() * s;
            if (s >= 0.0F && s <= best && y >= -halfHeight && y <= halfHeight)
            {
                best = s;
                bestNormal = btVector3(o.x() + d.x() * s, 0.0F, o.z() + d.z() * s) / r;
                hit = true;
            }
        }
    }
    for (float end : {-halfHeight, halfHeight})
    {
        float s;
        btVector3 sn;
        if (RaySphere(o, d, btVector3(0, end, 0), r, best, s, sn) && s <= best)
        {
            best = s;
            bestNormal = sn;
            hit = true;
        }
    }
    if (hit)
    {
        t = best;
        n = bestNormal;
    }
    return hit;
}

bool RayPlanes(const btVector3& o, const btVector3& d, const std::vector<btVector4>& planes, float maxDistance, float& t, btVector3& n)
{
    float tEnter = -kInfinity, tExit = kInfinity;
    btVector3 enterNormal(0, 0, 0);
    for (const btVector4& p : planes)
    {
        btVector3 pn(p.x(), p.y(), p.z());
        float denom = pn.dot(d), dist = pn.dot(o) - p.w();
        if (std::fabs(denom) < 1e-30F)
        {
            if (dist > 0.0F)
                return false;
            continue;
        }
        float s = -dist / denom;
        if (denom < 0.0F)
        {
            if (s > tEnter)
            {
                tEnter = s;
                enterNormal = pn;
            }
        }
        else
            tExit = std::min(tExit, s);
        if (tEnter > tExit)
            return false;
    }
    if (tExit < 0.0F || tEnter < 0.0F)
        return false; // behind, or starting inside
    if (tEnter > maxDistance)
        return false;
    t = tEnter;
    n = enterNormal;
    return true;
}

// Exact ray against every triangle the tree hands over; both sides count.
struct TriangleRayCallback final : public btTriangleCallback
{
    btVector3 origin, direction;
    float maxDistance;
    bool hit = false;
    float t = 0.0F, u = 0.0F, v = 0.0F;
    int face = 0;
    btVector3 normal;

    void processTriangle(btVector3* tri, int, int triangleIndex) override
    {
        btVector3 e1 = tri[1] - tri[0], e2 = tri[2] - tri[0];
        btVector3 p = direction.cross(e2);
        float det = e1.dot(p);
        if (std::fabs(det) < 1e-20F)
            return;
        float inv = 1.0F / det;
        btVector3 s = origin - tri[0];
        float bu = s.dot(p) * inv;
        if (bu < 0.0F || bu > 1.0F)
            return;
        btVector3 q = s.cross(e1);
        float bv = direction.dot(q) * inv;
        if (bv < 0.0F || bu + bv > 1.0F)
            return;
        float dist = e2.dot(q) * inv;
        if (dist < 0.0F || dist > maxDistance || (hit && dist >= t))
            return;
        hit = true;
        t = dist;
        u = bu;
        v = bv;
        face = triangleIndex;
        normal = e1.cross(e2).normalized();
        if (normal.dot(direction) > 0.0F)
            normal = -normal;
    }
};

btVector3 ClosestPointOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c)
{
    btVector3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0.0F && d2 <= 0.0F)
        return a;
    btVector3 bp = p - b;
    float d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0.0F && d4 <= d3)
        return b;
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0F && d1 >= 0.0F && d3 <= 0.0F)
        return a + ab * (d1 / (d1 - d3));
    btVector3 cp = p - c;
    float d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0.0F && d5 <= d6)
        return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0F && d2 >= 0.0F && d6 <= 0.0F)
        return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0F && (d4 - d3) >= 0.0F && (d5 - d6) >= 0.0F)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float denom = 1.0F / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

struct TriangleSphereCallback final : public btTriangleCallback
{
    btVector3 center;
    float radiusSquared;
    bool touches = false;
    void processTriangle(btVector3* tri, int, int) override
    {
        if (!touches && (ClosestPointOnTriangle(center, tri[0], tri[1], tri[2]) - center).length2() <= radiusSquared)
            touches = true;
    }
};

// The shape's Bullet frame in the world (height fields are centred there).
btTransform BulletFrame(const KitShape& shape) { return shape.GetWorldTransform() * shape.m_BtOffset; }
}

bool KitRaycastShape(const KitShape& shape, const btVector3& worldOrigin, const btVector3& worldDirection, float maxDistance, KitLocalHit& hit)
{
    btTransform frame = BulletFrame(shape);
    btTransform inverse = frame.inverse();
    btVector3 o = inverse * worldOrigin;
    btVector3 d = inverse.getBasis() * worldDirection;
    float t = 0.0F;
    btVector3 n;
    hit.faceID = 0;
    hit.u = hit.v = 0.0F;
    bool found = false;
    switch (shape.m_Type)
    {
        case kKitShapeBox: found = RayBox(o, d, ToBt(shape.m_Dimensions), maxDistance, t, n); break;
        case kKitShapeSphere: found = RaySphere(o, d, btVector3(0, 0, 0), shape.m_Radius, maxDistance, t, n); break;
        case kKitShapeCapsule: found = RayCapsule(o, d, shape.m_Radius, shape.m_Height * 0.5F, maxDistance, t, n); break;
        case kKitShapeConvex: found = RayPlanes(o, d, shape.m_ConvexMesh->GetPlanes(), maxDistance, t, n); break;
        case kKitShapeTriangleMesh:
        case kKitShapeHeightField:
        {
            btTransform identity;
            identity.setIdentity();
            btVector3 mn, mx;
            shape.GetBtShape()->getAabb(identity, mn, mx);
            btVector3 pad(1e-3F, 1e-3F, 1e-3F);
            float t0 = 0.0F, t1 = maxDistance;
            if (!ClipToBox(o, d, mn - pad, mx + pad, t0, t1))
                return false;
            TriangleRayCallback cb;
            cb.origin = o;
            cb.direction = d;
            cb.maxDistance = maxDistance;
            btVector3 from = o + d * t0, to = o + d * t1;
            if (shape.m_Type == kKitShapeHeightField)
            {
                // The kit's own cells (split and holes) are walked over the ray's box.
                btVector3 lo = from, hi = from;
                lo.setMin(to);
                hi.setMax(to);
                static_cast<const btConcaveShape*>(shape.GetBtShape())->processAllTriangles(&cb, lo, hi);
            }
            else if (shape.GetBtShape()->getShapeType() == GIMPACT_SHAPE_PROXYTYPE)
                static_cast<const btGImpactMeshShape*>(shape.GetBtShape())->processAllTrianglesRay(&cb, from, to);
            else
                static_cast<btBvhTriangleMeshShape*>(shape.GetBtShape())->performRaycast(&cb, from, to);
            if (!cb.hit)
                return false;
            found = true;
            t = cb.t;
            n = cb.normal;
            hit.faceID = (uint32_t)cb.face;
            hit.u = cb.u;
            hit.v = cb.v;
            break;
        }
        default: break;
    }
    if (!found)
        return false;
    hit.distance = t;
    hit.normal = (frame.getBasis() * n).normalized();
    return true;
}

bool KitShapeTouchesSphere(const KitShape& shape, const btVector3& worldCenter, float radius)
{
    btTransform frame = BulletFrame(shape);
    btVector3 c = frame.inverse() * worldCenter;
    switch (shape.m_Type)
    {
        case kKitShapeBox:
        {
            btVector3 h = ToBt(shape.m_Dimensions);
            btVector3 p(std::clamp((float)c.x(), -(float)h.x(), (float)h.x()), std::clamp((float)c.y(), -(float)h.y(), (float)h.y()),
                        std::clamp((float)c.z(), -(float)h.z(), (float)h.z()));
            return (p - c).length2() <= radius * radius;
        }
        case kKitShapeSphere:
            return c.length() <= shape.m_Radius + radius;
        case kKitShapeCapsule:
        {
            float half = shape.m_Height * 0.5F;
            btVector3 axis(0, std::clamp((float)c.y(), -half, half), 0);
            return (c - axis).length() <= shape.m_Radius + radius;
        }
        case kKitShapeConvex:
        {
            btGjkEpaSolver2::sResults results;
            btTransform identity;
            identity.setIdentity();
            btScalar distance = btGjkEpaSolver2::SignedDistance(c, 0.0F, static_cast<const btConvexShape*>(shape.GetBtShape()), identity, results);
            return distance <= radius;
        }
        case kKitShapeTriangleMesh:
        case kKitShapeHeightField:
        {
            TriangleSphereCallback cb;
            cb.center = c;
            cb.radiusSquared = radius * radius;
            btVector3 r(radius, radius, radius);
            shape.GetBtShape()->getUserPointer();
            const_cast<btConcaveShape*>(static_cast<const btConcaveShape*>(shape.GetBtShape()))->processAllTriangles(&cb, c - r, c + r);
            return cb.touches;
        }
        default:
            return false;
    }
}

// ---- scene queries ----

namespace
{
template<class Visit>
struct RayCandidates final : public btBroadphaseRayCallback
{
    Visit& visit;
    explicit RayCandidates(Visit& v) : visit(v) {}
    bool process(const btBroadphaseProxy* proxy) override
    {
        visit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

bool ShapeMatches(const KitActor& actor, const KitShape& shape, int32_t shapesType, uint32_t groups)
{
    int32_t kind = actor.IsDynamic() ? kKitDynamicShapes : kKitStaticShapes;
    return (shapesType & kind) != 0 && ((groups >> shape.m_Group) & 1U) != 0;
}

bool BoundsTouch(const PhysicsKitBounds& a, const btVector3& mn, const btVector3& mx)
{
    return a.min.x <= mx.x() && a.max.x >= mn.x() && a.min.y <= mx.y() && a.max.y >= mn.y() && a.min.z <= mx.z() && a.max.z >= mn.z();
}

bool PrepareRay(const PhysicsKitRay& ray, float& maxDistance, btVector3& origin, btVector3& direction)
{
    if (!KitRayNormalise(ray, origin, direction) || std::isnan(maxDistance) || maxDistance < 0.0F)
        return false;
    if (maxDistance > FLT_MAX)
        maxDistance = FLT_MAX;
    return true;
}
}

template<class Visit>
void KitScene::VisitRayCandidates(const btVector3& from, const btVector3& direction, float maxDistance, Visit visit) const
{
    RefreshFiltersIfDirty();
    // Bullet's tree walk fails for rays reaching beyond float range: clip the ray to the scene's bounds first.
    btVector3 mn, mx;
    m_Broadphase->getBroadphaseAabb(mn, mx);
    btVector3 pad(1.0F, 1.0F, 1.0F);
    float t0 = 0.0F, t1 = maxDistance;
    if (!ClipToBox(from, direction, mn - pad, mx + pad, t0, t1))
        return;
    btVector3 a = from + direction * t0, b = from + direction * t1;
    RayCandidates<Visit> callback(visit);
    for (int i = 0; i < 3; ++i)
    {
        callback.m_rayDirectionInverse[i] = direction[i] == 0.0F ? BT_LARGE_FLOAT : 1.0F / direction[i];
        callback.m_signs[i] = callback.m_rayDirectionInverse[i] < 0.0F;
    }
    callback.m_lambda_max = (b - a).dot(direction);
    m_Broadphase->rayTest(a, b, callback);
}

PhysicsKitShape* KitScene::RaycastClosestShape(const PhysicsKitRay& ray, int32_t shapesType, PhysicsKitRaycastHit& hit, uint32_t groups, float maxDistance, uint32_t) const
{
    btVector3 origin, direction;
    if (!PrepareRay(ray, maxDistance, origin, direction))
        return nullptr;
    const KitShape* best = nullptr;
    KitLocalHit bestHit{};
    float reach = maxDistance;
    VisitRayCandidates(origin, direction, maxDistance, [&](const btCollisionObject* object) {
        const KitActor* actor = static_cast<const KitActor*>(object->getUserPointer());
        if (actor == nullptr)
            return;
        for (const std::unique_ptr<KitShape>& s : actor->m_Shapes)
        {
            if (!ShapeMatches(*actor, *s, shapesType, groups) || s->GetFlag(kKitShapeDisableRaycasting))
                continue;
            KitLocalHit local;
            if (KitRaycastShape(*s, origin, direction, reach, local) && (best == nullptr || local.distance < bestHit.distance))
            {
                best = s.get();
                bestHit = local;
                reach = local.distance;
            }
        }
    });
    if (best == nullptr)
        return nullptr;
    best->FillHit(bestHit, origin, direction, hit);
    return hit.shape;
}

uint32_t KitScene::RaycastAllShapes(const PhysicsKitRay& ray, PhysicsKitRaycastReport& report, int32_t shapesType, uint32_t groups, float maxDistance, uint32_t) const
{
    btVector3 origin, direction;
    if (!PrepareRay(ray, maxDistance, origin, direction))
        return 0;
    uint32_t count = 0;
    bool go = true;
    VisitRayCandidates(origin, direction, maxDistance, [&](const btCollisionObject* object) {
        const KitActor* actor = static_cast<const KitActor*>(object->getUserPointer());
        if (actor == nullptr || !go)
            return;
        for (const std::unique_ptr<KitShape>& s : actor->m_Shapes)
        {
            if (!go || !ShapeMatches(*actor, *s, shapesType, groups) || s->GetFlag(kKitShapeDisableRaycasting))
                continue;
            KitLocalHit local;
            if (!KitRaycastShape(*s, origin, direction, maxDistance, local))
                continue;
            PhysicsKitRaycastHit hit;
            s->FillHit(local, origin, direction, hit);
            ++count;
            go = report.OnHit(hit);
        }
    });
    return count;
}

static uint32_t HandOver(std::vector<PhysicsKitShape*>& found, uint32_t maxShapes, PhysicsKitShape** shapes, PhysicsKitShapeReport* report)
{
    if (shapes != nullptr)
        for (uint32_t i = 0; i < found.size() && i < maxShapes; ++i)
            shapes[i] = found[i];
    if (report != nullptr && !found.empty())
        report->OnShapes((uint32_t)found.size(), found.data());
    return (uint32_t)found.size();
}

uint32_t KitScene::OverlapSphereShapes(const PhysicsKitSphere& sphere, int32_t shapesType, uint32_t maxShapes, PhysicsKitShape** shapes, PhysicsKitShapeReport* report, uint32_t groups, bool accurate) const
{
    if (!IsFinite(sphere.center) || !IsFinite(sphere.radius) || sphere.radius < 0.0F)
        return 0;
    btVector3 c = ToBt(sphere.center), r(sphere.radius, sphere.radius, sphere.radius);
    PhysicsKitBounds box{sphere.center - Vector3f(sphere.radius, sphere.radius, sphere.radius), sphere.center + Vector3f(sphere.radius, sphere.radius, sphere.radius)};
    std::vector<PhysicsKitShape*> found;
    VisitBoxCandidates(c - r, c + r, [&](const btCollisionObject* object) {
        const KitActor* actor = static_cast<const KitActor*>(object->getUserPointer());
        if (actor == nullptr)
            return;
        for (const std::unique_ptr<KitShape>& s : actor->m_Shapes)
        {
            if (!ShapeMatches(*actor, *s, shapesType, groups))
                continue;
            bool touches;
            if (accurate)
                touches = KitShapeTouchesSphere(*s, c, sphere.radius);
            else
            {
                PhysicsKitBounds b;
                s->GetWorldBounds(b);
                touches = BoundsTouch(box, ToBt(b.min), ToBt(b.max));
            }
            if (touches)
                found.push_back(s.get());
        }
    });
    return HandOver(found, maxShapes, shapes, report);
}

uint32_t KitScene::OverlapAABBShapes(const PhysicsKitBounds& box, int32_t shapesType, uint32_t maxShapes, PhysicsKitShape** shapes, PhysicsKitShapeReport* report, uint32_t groups) const
{
    if (!IsFinite(box.min) || !IsFinite(box.max))
        return 0;
    std::vector<PhysicsKitShape*> found;
    VisitBoxCandidates(ToBt(box.min), ToBt(box.max), [&](const btCollisionObject* object) {
        const KitActor* actor = static_cast<const KitActor*>(object->getUserPointer());
        if (actor == nullptr)
            return;
        for (const std::unique_ptr<KitShape>& s : actor->m_Shapes)
        {
            if (!ShapeMatches(*actor, *s, shapesType, groups))
                continue;
            PhysicsKitBounds b;
            s->GetWorldBounds(b);
            if (BoundsTouch(box, ToBt(b.min), ToBt(b.max)))
                found.push_back(s.get());
        }
    });
    return HandOver(found, maxShapes, shapes, report);
}
