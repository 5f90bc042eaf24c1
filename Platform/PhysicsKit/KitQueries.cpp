/*
 * Answers ray and overlap queries by computing hits on single shapes and choosing which shapes of
 * a scene to test. A scene query validates its input, lets the broadphase name candidate objects,
 * filters their shapes by kind and group, and then tests the remaining shapes. The shape tests
 * move the ray or sphere into the shape's Bullet frame, where boxes, spheres, capsules and hulls
 * are solved directly and meshes and height fields pass triangles to a callback. Ray distances are
 * measured along a direction of unit length, and a ray starting inside a solid shape does not hit
 * it. Double precision takes over where float products would overflow or lose the radius.
 */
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

// A point in double, for the tests whose float products overflow far away.
struct Vec3d
{
    double x, y, z;
    Vec3d(double px, double py, double pz) : x(px), y(py), z(pz) {}
    explicit Vec3d(const btVector3& v) : x(v.x()), y(v.y()), z(v.z()) {}
    Vec3d operator+(const Vec3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vec3d operator-(const Vec3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vec3d operator*(double k) const { return {x * k, y * k, z * k}; }
    double Dot(const Vec3d& v) const { return x * v.x + y * v.y + z * v.z; }
    Vec3d Cross(const Vec3d& v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }
};

// The ends of the ray's part inside the box; false when the ray misses it. Each
// end is put exactly on the face it crosses and kept inside the box: o + d t
// from a far start is only as good as float is there, and could fall off a box
// thinner than that.
bool ClipToBox(const btVector3& o, const btVector3& d, const btVector3& mn, const btVector3& mx, float maxDistance, btVector3& from, btVector3& to)
{
    // The interval starts as the whole ray and shrinks axis by axis. For x from -1 to 1, a start
    // at x = -5 and direction (1, 0, 0), it becomes 4 to 6; with maxDistance 5 it ends at 5 and no
    // exit face is recorded.
    float t0 = 0.0F, t1 = maxDistance;
    int enterAxis = -1, exitAxis = -1;
    for (int i = 0; i < 3; ++i)
    {
        // A ray parallel to these two faces never crosses them, so it misses if it starts outside
        // them and is otherwise not limited by this axis.
        if (std::fabs(d[i]) < 1e-30F)
        {
            if (o[i] < mn[i] || o[i] > mx[i])
                return false;
            continue;
        }
        float inv = 1.0F / d[i];
        float a = (mn[i] - o[i]) * inv, b = (mx[i] - o[i]) * inv;
        // For a negative direction the far face is computed first, so the pair is put in order of
        // distance.
        if (a > b)
            std::swap(a, b);
        if (a > t0)
        {
            t0 = a;
            enterAxis = i;
        }
        if (b < t1)
        {
            t1 = b;
            exitAxis = i;
        }
        if (t0 > t1)
            return false;
    }
    from = o + d * t0;
    to = o + d * t1;
    // Without an entering axis the ray starts inside the box, and its own start remains the first
    // end.
    if (enterAxis >= 0)
        from[enterAxis] = d[enterAxis] > 0.0F ? mn[enterAxis] : mx[enterAxis];
    if (exitAxis >= 0)
        to[exitAxis] = d[exitAxis] > 0.0F ? mx[exitAxis] : mn[exitAxis];
    // Rounding can also push the other two coordinates out of the box, so both ends are clamped on
    // every axis.
    from.setMax(mn);
    from.setMin(mx);
    to.setMax(mn);
    to.setMin(mx);
    return true;
}

// Box centred at the origin with half extents h. Writes t and n only on a hit.
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, float maxDistance, float& t, btVector3& n)
{
    if (h.x() == 0.0F && h.y() == 0.0F && h.z() == 0.0F)
        return false; // a box without size has no surface
    // The interval is left open at both ends so that a start inside or beyond the box shows up as
    // a negative entry and can be told from a real hit.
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
        // A flat box works because its two faces give the same distance. With h = (1, 0, 1), a
        // start at y = 5 and direction (0, -1, 0), both are 5, and the hit is at 5 with normal (0,
        // 1, 0).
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
    // The face entered last is the one hit, and its normal points against the ray along that axis.
    n[enterAxis] = d[enterAxis] > 0.0F ? -1.0F : 1.0F;
    return true;
}

// Worked in double: the squares of a start about 1.8e19 away pass float's range,
// and the discriminant is taken from the ray's closest approach to the centre, not
// as the difference of two large squares, which loses the radius long before that.
bool RaySphereExact(const btVector3& o, const btVector3& d, const btVector3& c, float r, double maxDistance, double& t, btVector3& n)
{
    // Written as a negation so that a NaN radius is refused as well.
    if (!(r > 0.0F))
        return false; // a point has no surface
    const double m[3] = {double(o.x()) - c.x(), double(o.y()) - c.y(), double(o.z()) - c.z()};
    const double dir[3] = {d.x(), d.y(), d.z()};
    const double rr = double(r) * r;
    double b = 0.0, mm = 0.0, dd = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        b += m[i] * dir[i];
        mm += m[i] * m[i];
        dd += dir[i] * dir[i];
    }
    // The start counts as inside when it lies exactly on the surface.
    if (mm <= rr)
        return false; // starting inside
    // The ray is moving away from the centre, so from outside it cannot reach the sphere.
    if (b > 0.0)
        return false;
    // The closest point of the ray's line to the centre, and the half chord around it.
    const double along = b / dd;
    double closest[3], ll = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        closest[i] = m[i] - along * dir[i];
        ll += closest[i] * closest[i];
    }
    if (ll > rr)
        return false;
    // By Pythagoras the half chord follows from the radius and the closest distance; dividing by
    // dd expresses it in units of dir. For a start at z = -5, direction +z and radius 1, along is
    // -5, the half chord is 1 and t is 4.
    const double halfChord = std::sqrt((rr - ll) / dd);
    t = -along - halfChord;
    if (t > maxDistance)
        return false;
    // The closest point moved back by the half chord is the hit point relative to the centre, so
    // dividing by the radius gives a unit normal, (0, 0, -1) in that example.
    n = btVector3(float((closest[0] - halfChord * dir[0]) / r), float((closest[1] - halfChord * dir[1]) / r),
                  float((closest[2] - halfChord * dir[2]) / r));
    return true;
}

// Gives a float distance and leaves t alone on a miss, which RaySphereExact does not promise for
// its own t.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float maxDistance, float& t, btVector3& n)
{
    double exact;
    if (!RaySphereExact(o, d, c, r, maxDistance, exact, n))
        return false;
    // Rounding cannot carry the distance past maxDistance, because that limit is itself a float.
    t = float(exact);
    return true;
}

// Capsule around local y from -halfHeight to +halfHeight.
bool RayCapsule(const btVector3& o, const btVector3& d, float r, float halfHeight, float maxDistance, float& t, btVector3& n)
{
    if (!(r > 0.0F))
        return false; // a segment has no surface
    bool hit = false;
    double best = maxDistance;
    btVector3 bestNormal;
    // Inside: the closest point of the axis segment is within the radius.
    float cy = std::clamp((float)o.y(), -halfHeight, halfHeight);
    // The squared distance to the nearest axis point covers the side and both caps in one test.
    if ((o - btVector3(0, cy, 0)).length2() <= r * r)
        return false; // starting inside
    // The side, in double and from the closest approach to the axis as for spheres.
    const double ox = o.x(), oz = o.z(), dx = d.x(), dz = d.z(), rr = double(r) * r;
    const double a = dx * dx + dz * dz;
    // With almost no movement across the axis the ray runs along it, so the side cannot be entered
    // and dividing by a would be useless; the caps decide.
    if (a > 1e-20)
    {
        const double along = (ox * dx + oz * dz) / a;
        const double cx = ox - along * dx, cz = oz - along * dz;
        const double ll = cx * cx + cz * cz;
        // Seen along y, the side is a circle of radius r, and this asks whether the ray's line
        // crosses it at all.
        if (ll <= rr)
        {
            const double halfChord = std::sqrt((rr - ll) / a);
            const double s = -along - halfChord;
            const double y = o.y() + d.y() * s;
            // The cylinder has no ends in the calculation, so the crossing must also fall between
            // the caps. A start above a cap but within the radius gives a negative s and is left
            // to the caps. With r = 1, halfHeight = 2, a start at (-5, 1, 0) and direction +x, s
            // is 4 and y is 1, so the side is hit.
            if (s >= 0.0 && s <= best && y >= -halfHeight && y <= halfHeight)
            {
                best = s;
                bestNormal = btVector3(float((cx - halfChord * dx) / r), 0.0F, float((cz - halfChord * dz) / r));
                hit = true;
            }
        }
    }
    // The caps lie inside the side's cylinder: the ray meets one first only when it
    // misses the side. From far away both caps' distances round alike, so the cap
    // whose hit point lies first along the ray wins.
    if (!hit)
    {
        double firstAlong = 0.0;
        for (float end : {-halfHeight, halfHeight})
        {
            double s;
            btVector3 sn;
            if (!RaySphereExact(o, d, btVector3(0, end, 0), r, maxDistance, s, sn))
                continue;
            // This is the hit point's position along the ray, measured from the capsule's centre
            // and so free of the large start distance. For r = 1, halfHeight = 2 and a ray
            // straight down, the lower cap gives 1 and the upper one -3, so the upper cap wins.
            const double along = (double(sn.x()) * dx + double(sn.y()) * d.y() + double(sn.z()) * dz) * r + double(end) * d.y();
            if (!hit || along <= firstAlong)
            {
                best = s;
                bestNormal = sn;
                firstAlong = along;
                hit = true;
            }
        }
    }
    if (hit)
    {
        t = float(best);
        n = bestNormal;
    }
    return hit;
}

// Clips the ray against planes whose normals point outward, with p.w() as the plane's offset along
// its normal. The hit is the last plane entered, provided that no plane is left before it.
bool RayPlanes(const btVector3& o, const btVector3& d, const std::vector<btVector4>& planes, float maxDistance, float& t, btVector3& n)
{
    float tEnter = -kInfinity, tExit = kInfinity;
    btVector3 enterNormal(0, 0, 0);
    for (const btVector4& p : planes)
    {
        btVector3 pn(p.x(), p.y(), p.z());
        float denom = pn.dot(d), dist = pn.dot(o) - p.w();
        // A parallel ray outside one plane is outside the whole hull; on the inner side this plane
        // sets no limit.
        if (std::fabs(denom) < 1e-30F)
        {
            if (dist > 0.0F)
                return false;
            continue;
        }
        float s = -dist / denom;
        // Moving against the normal enters the half space, moving with it leaves. For a hull
        // between x = -1 and x = 1, a start at x = 5 going in -x enters at 4 and would leave at 6.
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
    // Without any entering plane tEnter is still minus infinity, so that case ends here too.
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
    // The caller sets origin, direction and maxDistance before the walk; the remaining fields
    // describe the closest hit so far and mean nothing while hit is false.
    btVector3 origin, direction;
    float maxDistance;
    bool hit = false;
    float t = 0.0F, u = 0.0F, v = 0.0F;
    int face = 0;
    btVector3 normal;

    // Whether the products below stay in float's range: a far start times two
    // edges does not.
    static bool FitsFloat(const btVector3& s, const btVector3& e1, const btVector3& e2)
    {
        auto largest = [](const btVector3& v) { return std::max({1.0, double(std::fabs(v.x())), double(std::fabs(v.y())), double(std::fabs(v.z()))}); };
        // Sizes below 1 count as 1, so a small edge cannot hide an overflow between the other
        // factors. A start offset of 1e20 with edges of 1e10 gives 6e40, above float's limit of
        // about 3.4e38, and is sent to DoubleHit.
        return 6.0 * largest(s) * largest(e1) * largest(e2) < FLT_MAX;
    }

    // Solves for the ray distance and the barycentric weights together by the Moller-Trumbore
    // method. The distance is not checked here; processTriangle does that.
    bool FloatHit(const btVector3& e1, const btVector3& e2, const btVector3& s, float& dist, float& bu, float& bv) const
    {
        btVector3 p = direction.cross(e2);
        float det = e1.dot(p);
        // The determinant vanishes when the ray lies parallel to the triangle. Its sign is
        // ignored, which lets both sides be hit.
        if (std::fabs(det) < 1e-20F)
            return false;
        float inv = 1.0F / det;
        // bu is the weight of the second corner and bv that of the third; the first has the
        // remaining 1 - bu - bv.
        bu = s.dot(p) * inv;
        if (bu < 0.0F || bu > 1.0F)
            return false;
        btVector3 q = s.cross(e1);
        bv = direction.dot(q) * inv;
        if (bv < 0.0F || bu + bv > 1.0F)
            return false;
        dist = e2.dot(q) * inv;
        return true;
    }

    // The same test in double, for the starts float cannot carry.
    bool DoubleHit(const btVector3* tri, float& dist, float& bu, float& bv) const
    {
        // The differences are taken anew from the corners in double, since those already formed in
        // float have lost digits.
        const Vec3d e1 = Vec3d(tri[1]) - Vec3d(tri[0]), e2 = Vec3d(tri[2]) - Vec3d(tri[0]), s = Vec3d(origin) - Vec3d(tri[0]);
        const Vec3d d(direction);
        const Vec3d p = d.Cross(e2);
        const double det = e1.Dot(p);
        if (std::fabs(det) < 1e-20)
            return false;
        const double u = s.Dot(p) / det;
        if (u < 0.0 || u > 1.0)
            return false;
        const Vec3d q = s.Cross(e1);
        const double v = d.Dot(q) / det;
        if (v < 0.0 || u + v > 1.0)
            return false;
        const double along = e2.Dot(q) / det;
        // The range is checked before narrowing, so a distance too large for float is not
        // converted.
        if (along < 0.0 || along > maxDistance)
            return false;
        dist = float(along);
        bu = float(u);
        bv = float(v);
        return true;
    }

    void processTriangle(btVector3* tri, int, int triangleIndex) override
    {
        btVector3 e1 = tri[1] - tri[0], e2 = tri[2] - tri[0];
        btVector3 s = origin - tri[0];
        float dist = 0.0F, bu = 0.0F, bv = 0.0F;
        bool crosses = FitsFloat(s, e1, e2) ? FloatHit(e1, e2, s, dist, bu, bv) : DoubleHit(tri, dist, bu, bv);
        // Triangles arrive in tree order, not by distance, so only a strictly closer one replaces
        // the hit; on a tie the first triangle stays.
        if (!crosses || dist < 0.0F || dist > maxDistance || (hit && dist >= t))
            return;
        hit = true;
        t = dist;
        u = bu;
        v = bv;
        face = triangleIndex;
        normal = e1.cross(e2).normalized();
        // The winding decides the sign of the cross product, so the normal is turned to face the
        // ray's start.
        if (normal.dot(direction) > 0.0F)
            normal = -normal;
    }
};

// In double: from a far centre the products of its offsets overflow float.
Vec3d ClosestPointOnTriangle(const Vec3d& p, const Vec3d& a, const Vec3d& b, const Vec3d& c)
{
    // The dot products tell which region p falls in: a corner, an edge or the inside. The corners
    // and edges are ruled out in turn, and the last formula is valid only after that.
    Vec3d ab = b - a, ac = c - a, ap = p - a;
    double d1 = ab.Dot(ap), d2 = ac.Dot(ap);
    if (d1 <= 0.0 && d2 <= 0.0)
        return a;
    Vec3d bp = p - b;
    double d3 = ab.Dot(bp), d4 = ac.Dot(bp);
    if (d3 >= 0.0 && d4 <= d3)
        return b;
    double vc = d1 * d4 - d3 * d2;
    // Beyond edge ab the answer is p projected onto it. With a at the origin, b = (1, 0, 0), c =
    // (0, 1, 0) and p = (0.5, -1, 0), d1 is 0.5, d3 is -0.5 and vc is -1, giving (0.5, 0, 0).
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0)
        return a + ab * (d1 / (d1 - d3));
    Vec3d cp = p - c;
    double d5 = ab.Dot(cp), d6 = ac.Dot(cp);
    if (d6 >= 0.0 && d5 <= d6)
        return c;
    double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0)
        return a + ac * (d2 / (d2 - d6));
    double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Inside, the three products are the corners' weights once divided by their sum. For p =
    // (0.25, 0.25, 1) over the same triangle va is 0.5 and vb and vc are 0.25, giving (0.25, 0.25,
    // 0).
    double denom = 1.0 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

struct TriangleSphereCallback final : public btTriangleCallback
{
    btVector3 center;
    double radiusSquared;
    bool touches = false;
    void processTriangle(btVector3* tri, int, int) override
    {
        // The callback cannot end Bullet's walk, so once one triangle touches, the others are
        // skipped here.
        if (touches)
            return;
        const Vec3d c(center), offset = ClosestPointOnTriangle(c, Vec3d(tri[0]), Vec3d(tri[1]), Vec3d(tri[2])) - c;
        touches = offset.Dot(offset) <= radiusSquared;
    }
};

// The shape's Bullet frame in the world (height fields are centred there).
btTransform BulletFrame(const KitShape& shape) { return shape.GetWorldTransform() * shape.m_BtOffset; }
}

// Returns the nearest hit within maxDistance, in world terms. The face and barycentric values are
// reset even on a miss, while distance and normal are written only on a hit.
bool KitRaycastShape(const KitShape& shape, const btVector3& worldOrigin, const btVector3& worldDirection, float maxDistance, KitLocalHit& hit)
{
    btTransform frame = BulletFrame(shape);
    btTransform inverse = frame.inverse();
    btVector3 o = inverse * worldOrigin;
    // Only the rotation applies to a direction. The frame does not scale, so a distance found
    // locally is valid in the world as well.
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
            // A flat mesh has bounds without thickness, and the padding keeps rays from slipping
            // past them through rounding.
            btVector3 pad(1e-3F, 1e-3F, 1e-3F);
            btVector3 from, to;
            if (!ClipToBox(o, d, mn - pad, mx + pad, maxDistance, from, to))
                return false;
            TriangleRayCallback cb;
            // The triangle test gets the unclipped start, so its distances count from the ray's
            // origin; the clipped ends serve only to steer the walk.
            cb.origin = o;
            cb.direction = d;
            cb.maxDistance = maxDistance;
            if (shape.m_Type == kKitShapeHeightField)
            {
                // The kit's own cells (split and holes) are walked over the ray's box.
                btVector3 lo = from, hi = from;
                // The segment's ends are in ray order, so the smaller and larger coordinates are
                // sorted out on each axis before they form a box.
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

// Touching at exactly the radius counts, and a sphere wholly inside a solid shape touches it too.
bool KitShapeTouchesSphere(const KitShape& shape, const btVector3& worldCenter, float radius)
{
    btTransform frame = BulletFrame(shape);
    btVector3 c = frame.inverse() * worldCenter;
    switch (shape.m_Type)
    {
        case kKitShapeBox:
        {
            btVector3 h = ToBt(shape.m_Dimensions);
            // Clamping the centre to the box gives the nearest point of the box, which is the
            // centre itself when it lies inside; the distance is then zero.
            btVector3 p(std::clamp((float)c.x(), -(float)h.x(), (float)h.x()), std::clamp((float)c.y(), -(float)h.y(), (float)h.y()),
                        std::clamp((float)c.z(), -(float)h.z(), (float)h.z()));
            const Vec3d offset = Vec3d(p) - Vec3d(c);
            return offset.Dot(offset) <= double(radius) * radius;
        }
        case kKitShapeSphere:
            return std::sqrt(Vec3d(c).Dot(Vec3d(c))) <= double(shape.m_Radius) + radius;
        case kKitShapeCapsule:
        {
            float half = shape.m_Height * 0.5F;
            // The capsule is handled as its axis segment with a radius, so the distance to the
            // nearest axis point is compared with the sum of both radii.
            const Vec3d offset = Vec3d(c) - Vec3d(0.0, std::clamp((float)c.y(), -half, half), 0.0);
            return std::sqrt(offset.Dot(offset)) <= double(shape.m_Radius) + radius;
        }
        case kKitShapeConvex:
        {
            // The solver's squared lengths overflow float for a far centre; from
            // there the nearest corner is as near as float can tell apart.
            if (std::max({std::fabs(c.x()), std::fabs(c.y()), std::fabs(c.z())}) > 1e18F)
            {
                const KitConvexMesh& hull = *shape.m_ConvexMesh;
                double nearest = std::numeric_limits<double>::infinity();
                for (uint32_t i = 0; i < hull.GetVertexCount(); ++i)
                {
                    const Vec3d offset = Vec3d(ToBt(hull.GetVertices()[i])) - Vec3d(c);
                    nearest = std::min(nearest, offset.Dot(offset));
                }
                return std::sqrt(nearest) <= radius;
            }
            btGjkEpaSolver2::sResults results;
            btTransform identity;
            identity.setIdentity();
            // The probe is the centre with no radius of its own. The distance is negative inside
            // the hull, so comparing it with the radius covers penetration as well.
            btScalar distance = btGjkEpaSolver2::SignedDistance(c, 0.0F, static_cast<const btConvexShape*>(shape.GetBtShape()), identity, results);
            return distance <= radius;
        }
        case kKitShapeTriangleMesh:
        case kKitShapeHeightField:
        {
            TriangleSphereCallback cb;
            cb.center = c;
            cb.radiusSquared = double(radius) * radius;
            // Only the part of the sphere's box over the shape: the cells of a
            // height field are counted in int.
            btTransform identity;
            identity.setIdentity();
            btVector3 mn, mx;
            shape.GetBtShape()->getAabb(identity, mn, mx);
            btVector3 r(radius, radius, radius), lo = c - r, hi = c + r;
            lo.setMax(mn);
            hi.setMin(mx);
            // An empty intersection on one axis means that the sphere's box misses the shape
            // altogether.
            if (lo.x() > hi.x() || lo.y() > hi.y() || lo.z() > hi.z())
                return false;
            const_cast<btConcaveShape*>(static_cast<const btConcaveShape*>(shape.GetBtShape()))->processAllTriangles(&cb, lo, hi);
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
    // Held by reference, so the visitor must outlive the walk; the callback lives only within
    // VisitRayCandidates, which owns its copy.
    Visit& visit;
    explicit RayCandidates(Visit& v) : visit(v) {}
    bool process(const btBroadphaseProxy* proxy) override
    {
        visit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// Both filters are bit masks. A shape in group 3 passes when bit 3 is set, so groups = 8 admits it
// and groups = 4 does not. The group number must stay below 32 for the shift to be valid.
bool ShapeMatches(const KitActor& actor, const KitShape& shape, int32_t shapesType, uint32_t groups)
{
    int32_t kind = actor.IsDynamic() ? kKitDynamicShapes : kKitStaticShapes;
    return (shapesType & kind) != 0 && ((groups >> shape.m_Group) & 1U) != 0;
}

bool BoundsTouch(const PhysicsKitBounds& a, const btVector3& mn, const btVector3& mx)
{
    // Boxes that merely share a face, edge or corner count as touching.
    return a.min.x <= mx.x() && a.max.x >= mn.x() && a.min.y <= mx.y() && a.max.y >= mn.y() && a.min.z <= mx.z() && a.max.z >= mn.z();
}

// Fills origin and direction and refuses a ray that cannot be normalised or a distance that is NaN
// or negative. Zero is a valid distance.
bool PrepareRay(const PhysicsKitRay& ray, float& maxDistance, btVector3& origin, btVector3& direction)
{
    if (!KitRayNormalise(ray, origin, direction) || std::isnan(maxDistance) || maxDistance < 0.0F)
        return false;
    // Infinity is lowered to the largest finite float, so multiplying it by a zero direction
    // component cannot give NaN.
    if (maxDistance > FLT_MAX)
        maxDistance = FLT_MAX;
    return true;
}
}

template<class Visit>
void KitScene::VisitRayCandidates(const btVector3& from, const btVector3& direction, float maxDistance, Visit visit) const
{
    // Must come before the walk, so that candidates are chosen with current filters.
    RefreshFiltersIfDirty();
    // Bullet's tree walk fails for rays reaching beyond float range: clip the ray to the scene's bounds first.
    btVector3 mn, mx;
    m_Broadphase->getBroadphaseAabb(mn, mx);
    // The margin gives the clip box some thickness even when the scene's contents are flat.
    btVector3 pad(1.0F, 1.0F, 1.0F);
    btVector3 a, b;
    if (!ClipToBox(from, direction, mn - pad, mx + pad, maxDistance, a, b))
        return;
    RayCandidates<Visit> callback(visit);
    for (int i = 0; i < 3; ++i)
    {
        // A zero component has no inverse, so a very large number stands in for it. Direction (0,
        // -1, 0) gives -1 for y and sets only that sign, which tells Bullet which side of a box
        // the ray meets first.
        callback.m_rayDirectionInverse[i] = direction[i] == 0.0F ? BT_LARGE_FLOAT : 1.0F / direction[i];
        callback.m_signs[i] = callback.m_rayDirectionInverse[i] < 0.0F;
    }
    // The direction has unit length, so this is the length of the clipped segment, not the
    // caller's maxDistance.
    callback.m_lambda_max = (b - a).dot(direction);
    m_Broadphase->rayTest(a, b, callback);
}

// Returns null and leaves hit untouched when nothing is struck.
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
            // Candidates come in no order of distance, so reach shrinks with each better hit and
            // lets later shapes fail early. At equal distance the shape found first is kept.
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

// Reports one hit per shape, its nearest, in the order of the walk and not by distance. The result
// includes the hit after which the report asked to stop.
uint32_t KitScene::RaycastAllShapes(const PhysicsKitRay& ray, PhysicsKitRaycastReport& report, int32_t shapesType, uint32_t groups, float maxDistance, uint32_t) const
{
    btVector3 origin, direction;
    if (!PrepareRay(ray, maxDistance, origin, direction))
        return 0;
    uint32_t count = 0;
    bool go = true;
    VisitRayCandidates(origin, direction, maxDistance, [&](const btCollisionObject* object) {
        const KitActor* actor = static_cast<const KitActor*>(object->getUserPointer());
        // The walk itself carries on after the report has declined more hits, so the remaining
        // candidates are passed over here and in the loop below.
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

// Gives the array at most maxShapes entries but the report the full list, and returns the full
// number. With 7 found and maxShapes 4, four are written and 7 is returned, so a caller can tell
// that its array was too small.
static uint32_t HandOver(std::vector<PhysicsKitShape*>& found, uint32_t maxShapes, PhysicsKitShape** shapes, PhysicsKitShapeReport* report)
{
    if (shapes != nullptr)
        for (uint32_t i = 0; i < found.size() && i < maxShapes; ++i)
            shapes[i] = found[i];
    if (report != nullptr && !found.empty())
        report->OnShapes((uint32_t)found.size(), found.data());
    return (uint32_t)found.size();
}

// A radius of zero is allowed and tests a point; a negative or non-finite one finds nothing.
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
                // The cheaper answer compares boxes only. For a sphere of radius 1 at the origin,
                // a shape whose bounds begin at (0.9, 0.9, 0.9) is reported, although that corner
                // is about 1.56 away.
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
            // An actor can hold several shapes, and a candidate object says nothing about which of
            // them is near, so the bounds are compared shape by shape.
            if (BoundsTouch(box, ToBt(b.min), ToBt(b.max)))
                found.push_back(s.get());
        }
    });
    return HandOver(found, maxShapes, shapes, report);
}
