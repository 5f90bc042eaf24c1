/*
 * Aims rays and overlap spheres at a single shape from 10 to 1e38 units away and compares the
 * answers with results worked out in the tables. Each table row names a shape kind, which
 * FarRayScene builds in a scene of its own. CheckFarRayFrom puts the ray's start the given
 * distance back and sends that one ray through the closest-hit query, the all-hits query and the
 * shape's own test, so the three answers must agree. ExpectFarRayHit judges each hit found. The
 * sphere test reuses the scenes and distances, with a radius just under or just over the gap.
 */
#include <cmath>
#include <limits>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

// Rays from far away: the squares of a start's distance overflow float long
// before its coordinates do, and lose a small shape's radius before that.

namespace
{
using FarRayKit = PhysicsKitTestScene;

// PointSphere and SegmentCapsule are the zero-radius forms of their neighbours; their rows expect
// a miss even from a ray running straight through the centre or along the axis.
enum class FarRayShape { Sphere, PointSphere, Capsule, SegmentCapsule, Box, Hull, Quad, Ground };

// A shape at `at`; the ray runs along the axis `direction` through the point
// `impact` (relative to the shape), hitting there with `normal` when `hits`.
struct FarRayCase
{
    const char* name;
    FarRayShape shape;
    Vector3f at;
    // Must be a signed unit axis: the helpers take any non-zero component as the axis to move the
    // start along and to loosen the tolerance on.
    Vector3f direction;
    // In rows that miss, this lies on no surface and only fixes the line the ray runs along.
    Vector3f impact;
    bool hits;
    Vector3f normal;
};

// Half chords of a round surface of radius 0.5, from 0.25 minus the squared offsets across the
// ray. An offset of 0.1 leaves 0.24, offsets of 0.2 and 0.1 leave 0.20, and 0.3 with 0.2 leave
// 0.12. Dividing a root by the radius gives that component of the unit normal.
const double kRoot024 = std::sqrt(0.24), kRoot020 = std::sqrt(0.20), kRoot012 = std::sqrt(0.12);

const FarRayCase kFarRayCases[] = {
    {"sphere side", FarRayShape::Sphere, Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(-float(kRoot024), 0.1F, 0), true,
     Vector3f(-float(kRoot024 / 0.5), 0.2F, 0)},
    {"sphere top", FarRayShape::Sphere, Vector3f(0, 4, -6), Vector3f(0, -1, 0), Vector3f(0.2F, float(kRoot020), -0.1F), true,
     Vector3f(0.4F, float(kRoot020 / 0.5), -0.2F)},
    {"sphere passed by", FarRayShape::Sphere, Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0.6F, 0), false, Vector3f()},
    {"sphere passed by above", FarRayShape::Sphere, Vector3f(0, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 0.51F, 0), false, Vector3f()},
    {"point sphere through its centre", FarRayShape::PointSphere, Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 0), false, Vector3f()},
    {"capsule side", FarRayShape::Capsule, Vector3f(-4, 1, 0), Vector3f(1, 0, 0), Vector3f(-0.4F, 0.5F, 0.3F), true, Vector3f(-0.8F, 0, 0.6F)},
    {"capsule side from behind", FarRayShape::Capsule, Vector3f(0, 0, 0), Vector3f(0, 0, -1), Vector3f(0.1F, -0.9F, float(kRoot024)), true,
     Vector3f(0.2F, 0, float(kRoot024 / 0.5))},
    {"capsule upper cap", FarRayShape::Capsule, Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(0.3F, 1.2F, -float(kRoot012)), true,
     Vector3f(0.6F, 0.4F, -float(kRoot012 / 0.5))},
    {"capsule top", FarRayShape::Capsule, Vector3f(0, 0, 0), Vector3f(0, -1, 0), Vector3f(0.1F, 1.0F + float(kRoot020), 0.2F), true,
     Vector3f(0.2F, float(kRoot020 / 0.5), 0.4F)},
    {"capsule passed by", FarRayShape::Capsule, Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 0.6F), false, Vector3f()},
    {"capsule passed by over its top", FarRayShape::Capsule, Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1.55F, 0), false, Vector3f()},
    {"segment capsule along its axis", FarRayShape::SegmentCapsule, Vector3f(0, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 0), false, Vector3f()},
    {"box face", FarRayShape::Box, Vector3f(5, -3, 2), Vector3f(1, 0, 0), Vector3f(-0.5F, 0.7F, -1.5F), true, Vector3f(-1, 0, 0)},
    {"box passed by", FarRayShape::Box, Vector3f(0, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1.2F, 0), false, Vector3f()},
    {"hull face", FarRayShape::Hull, Vector3f(0, 0, -3), Vector3f(0, 0, -1), Vector3f(0.5F, -0.25F, 1), true, Vector3f(0, 0, 1)},
    {"quad front", FarRayShape::Quad, Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(3, 0.3F, 0.2F), true, Vector3f(-1, 0, 0)},
    {"quad back", FarRayShape::Quad, Vector3f(2, 0, 1), Vector3f(-1, 0, 0), Vector3f(3, -0.6F, 0.7F), true, Vector3f(1, 0, 0)},
    {"ground", FarRayShape::Ground, Vector3f(-7, 2, 3), Vector3f(0, -1, 0), Vector3f(1.3F, 1, 2.7F), true, Vector3f(0, 1, 0)},
};

// How far back along the ray each start lies; the first is an ordinary ray.
const double kFarRayStarts[] = {10.0, 1e6, 1e12, 2e19, 1e30, 1e38};

// A quad in the mesh's x = 3 plane, away from its origin.
const Vector3f kFarRayQuad[] = {Vector3f(3, -1, -1), Vector3f(3, 1, -1), Vector3f(3, 1, 1), Vector3f(3, -1, 1)};
// The two triangles share the diagonal y = z. The quad rows strike away from it, so a ray crosses
// one triangle and a single hit is the right count.
const uint32_t kFarRayQuadIndices[] = {0, 1, 2, 0, 2, 3};

struct FarRayScene
{
    FarRayKit kit;
    PhysicsKitShape* shape = nullptr;

    // A mesh that fails to cook returns early and leaves `shape` null, as does an actor that is
    // not created; the tests assert on the pointer before using it.
    FarRayScene(FarRayShape kind, Vector3f at)
    {
        PhysicsKitShapeDesc desc;
        switch (kind)
        {
            case FarRayShape::Sphere: desc = FarRayKit::Sphere(0.5F); break;
            case FarRayShape::PointSphere: desc = FarRayKit::Sphere(0.0F); break;
            case FarRayShape::Capsule:
            case FarRayShape::SegmentCapsule:
                desc.type = kKitShapeCapsule;
                desc.radius = kind == FarRayShape::Capsule ? 0.5F : 0.0F;
                desc.height = 2.0F;
                break;
            case FarRayShape::Box: desc = FarRayKit::Box(Vector3f(0.5F, 1, 2)); break;
            case FarRayShape::Hull:
            {
                Vector3f corners[8];
                // The low three bits of i choose the signs of x, y and z: i = 5 gives (1, -1, 1).
                // The eight corners form a cube reaching 1 from its centre on every axis.
                for (int i = 0; i < 8; ++i)
                    corners[i] = Vector3f((i & 1) ? 1.0F : -1.0F, (i & 2) ? 1.0F : -1.0F, (i & 4) ? 1.0F : -1.0F);
                PhysicsKitConvexMeshDesc hull;
                hull.vertexCount = 8;
                hull.vertices = corners;
                ByteVectorKitStream stream;
                if (!CookPhysicsKitConvexMesh(hull, stream))
                    return;
                desc.type = kKitShapeConvex;
                desc.convexMesh = kit.sdk->CreateConvexMesh(stream);
                break;
            }
            case FarRayShape::Quad:
            {
                PhysicsKitTriangleMeshDesc quad;
                quad.vertexCount = 4;
                quad.vertices = kFarRayQuad;
                quad.triangleCount = 2;
                quad.indices = kFarRayQuadIndices;
                ByteVectorKitStream stream;
                if (!CookPhysicsKitTriangleMesh(quad, stream))
                    return;
                desc.type = kKitShapeTriangleMesh;
                desc.triangleMesh = kit.sdk->CreateTriangleMesh(stream);
                break;
            }
            case FarRayShape::Ground:
            {
                // 3 x 3 samples, 2 apart, all at height 2 x 0.5: the plane y = 1 over x, z in [0, 4].
                std::vector<PhysicsKitHeightFieldSample> samples(9);
                // The description below holds only a pointer to these samples, so the vector has
                // to live until the height field has been created.
                for (PhysicsKitHeightFieldSample& sample : samples)
                    sample.height = 2;
                PhysicsKitHeightFieldDesc field;
                field.rows = 3;
                field.columns = 3;
                field.samples = samples.data();
                desc.type = kKitShapeHeightField;
                desc.heightField = kit.sdk->CreateHeightField(field);
                desc.rowScale = 2.0F;
                desc.columnScale = 2.0F;
                desc.heightScale = 0.5F;
                break;
            }
        }
        PhysicsKitActor* actor = kit.Static(desc, at);
        if (actor != nullptr)
            shape = actor->GetShape(0);
    }
};

// Keeps every reported hit, so a shape reported twice shows up as a count other than one.
struct FarRayAllHits final : PhysicsKitRaycastReport
{
    std::vector<PhysicsKitRaycastHit> hits;
    bool OnHit(const PhysicsKitRaycastHit& hit) override
    {
        hits.push_back(hit);
        return true;
    }
};

void ExpectFarRayHit(const char* via, const PhysicsKitRaycastHit& hit, const FarRayCase& c, double back, Vector3f origin)
{
    SCOPED_TRACE(via);
    // Checked first because overflow shows as infinity or NaN. A failed assertion leaves only this
    // helper, so the caller still checks the remaining queries.
    ASSERT_TRUE(std::isfinite(hit.distance) && std::isfinite(hit.worldImpact.x) && std::isfinite(hit.worldImpact.y) &&
                std::isfinite(hit.worldImpact.z) && std::isfinite(hit.worldNormal.x) && std::isfinite(hit.worldNormal.y) &&
                std::isfinite(hit.worldNormal.z))
        << hit.distance;
    // Along the ray a float distance this long is good to its own precision only.
    const double alongTolerance = 1e-4 + back * 1e-6;
    // Measured from the start the ray really had, not from `back`: near 1e12 neighbouring floats
    // are 65536 apart, so the rounded start can lie far from the one asked for. The zero
    // components of the direction drop the other two axes from the sum.
    double expectedDistance = 0.0;
    for (int i = 0; i < 3; ++i)
        expectedDistance += (double(c.at[i]) + c.impact[i] - origin[i]) * c.direction[i];
    EXPECT_NEAR(hit.distance, expectedDistance, alongTolerance);
    for (int i = 0; i < 3; ++i)
    {
        // Only the ray's own axis gets the loose tolerance. From 1e12 the impact may be off by
        // about 1e6 along the ray, yet across it, and in the whole normal, 1e-4 still holds.
        const bool along = c.direction[i] != 0.0F;
        EXPECT_NEAR(hit.worldImpact[i], double(c.at[i]) + c.impact[i], along ? alongTolerance : 1e-4) << "axis " << i;
        EXPECT_NEAR(hit.worldNormal[i], c.normal[i], 1e-4) << "axis " << i;
    }
}

// The closest hit, all hits and the shape's own ray test from `back` before the impact point.
void CheckFarRayFrom(const FarRayScene& scene, const FarRayCase& c, double back)
{
    SCOPED_TRACE(testing::Message() << c.name << " from " << back);
    // The ray's other two coordinates are the impact's own, so they are exact.
    Vector3f origin = c.at + c.impact;
    // Computed in double and rounded once. For "box face" from 10, x is 5 - 0.5 - 10 = -5.5, while
    // y and z stay at -2.3 and 0.5.
    for (int i = 0; i < 3; ++i)
    {
        if (c.direction[i] != 0.0F)
            origin[i] = float(double(c.at[i]) + c.impact[i] - back * c.direction[i]);
    }
    const PhysicsKitRay ray{origin, c.direction};
    // No finite limit, so a miss cannot come from the ray ending before the shape.
    const float unlimited = std::numeric_limits<float>::infinity();

    PhysicsKitRaycastHit closest;
    PhysicsKitShape* closestShape = scene.kit.scene->RaycastClosestShape(ray, kKitAllShapes, closest, 0xFFFFFFFFU, unlimited, 0xFFFFFFFFU);
    FarRayAllHits all;
    const uint32_t allCount = scene.kit.scene->RaycastAllShapes(ray, all, kKitAllShapes, 0xFFFFFFFFU, unlimited, 0xFFFFFFFFU);
    PhysicsKitRaycastHit own;
    const bool ownHit = scene.shape->Raycast(ray, unlimited, 0xFFFFFFFFU, own, false);
    if (!c.hits)
    {
        EXPECT_EQ(closestShape, nullptr);
        EXPECT_EQ(allCount, 0U);
        EXPECT_FALSE(ownHit);
        return;
    }
    EXPECT_EQ(closestShape, scene.shape);
    // The expectation above does not stop the function, so this keeps an unfilled hit from being
    // compared.
    if (closestShape != nullptr)
    {
        ExpectFarRayHit("closest", closest, c, back, origin);
    }
    EXPECT_EQ(allCount, 1U);
    if (all.hits.size() == 1)
    {
        ExpectFarRayHit("all", all.hits[0], c, back, origin);
    }
    EXPECT_TRUE(ownHit);
    if (ownHit)
    {
        ExpectFarRayHit("shape", own, c, back, origin);
    }
}
}

TEST(PhysicsKitFarRay, EveryShapeKindAnswersRaysFromAnyDistanceAtItsExactSurface)
{
    for (const FarRayCase& c : kFarRayCases)
    {
        FarRayScene scene(c.shape, c.at);
        // Ends the whole test, since CheckFarRayFrom calls through this pointer unconditionally.
        ASSERT_NE(scene.shape, nullptr) << c.name;
        for (double back : kFarRayStarts)
            CheckFarRayFrom(scene, c, back);
    }
}


namespace
{
// A sphere `gap` away from the shape's surface point `near` (relative to the
// shape), on the side `from` points to.
struct FarSphereCase
{
    const char* name;
    FarRayShape shape;
    Vector3f near;
    // The outward direction at `near`, so `near` stays the closest surface point however far the
    // centre moves out, and the gap is the true distance to the shape.
    Vector3f from;
};

const FarSphereCase kFarSphereCases[] = {
    {"sphere", FarRayShape::Sphere, Vector3f(-0.5F, 0, 0), Vector3f(-1, 0, 0)},
    {"capsule", FarRayShape::Capsule, Vector3f(-0.5F, 0.3F, 0), Vector3f(-1, 0, 0)},
    {"box", FarRayShape::Box, Vector3f(-0.5F, 0.7F, -1.5F), Vector3f(-1, 0, 0)},
    {"quad", FarRayShape::Quad, Vector3f(3, 0.3F, 0.2F), Vector3f(-1, 0, 0)},
    {"ground", FarRayShape::Ground, Vector3f(1.3F, 1, 2.7F), Vector3f(0, 1, 0)},
    {"hull", FarRayShape::Hull, Vector3f(0.5F, -0.25F, 1), Vector3f(0, 0, 1)},
};
}

TEST(PhysicsKitFarRay, SpheresFromAnyDistanceTouchAShapeExactlyWhenTheyReachIt)
{
    for (const FarSphereCase& c : kFarSphereCases)
    {
        FarRayScene scene(c.shape, Vector3f(0, 0, 0));
        ASSERT_NE(scene.shape, nullptr) << c.name;
        // From 2e19 on, the squared gap no longer fits a float: 4e38 against a largest value of
        // about 3.4e38.
        for (double gap : kFarRayStarts)
        {
            Vector3f center = c.near;
            for (int i = 0; i < 3; ++i)
            {
                if (c.from[i] != 0.0F)
                    center[i] = float(double(c.near[i]) + gap * c.from[i]);
            }
            // The radius misses or passes the surface by 5 percent of the gap, far more than float
            // rounding: for a gap of 10 it is 9.5 or 10.5. At large gaps the reaching sphere
            // swallows the shape whole, which must still count as touching, even for the flat quad
            // and ground.
            for (bool reaches : {false, true})
            {
                SCOPED_TRACE(testing::Message() << c.name << " from " << gap << (reaches ? " reaching" : " short of it"));
                const PhysicsKitSphere sphere{center, float(gap * (reaches ? 1.05 : 0.95))};
                EXPECT_EQ(scene.shape->CheckOverlapSphere(sphere), reaches);
                // Room for two, so a shape found twice would be counted as 2 instead of being
                // hidden by a full buffer.
                PhysicsKitShape* found[2] = {};
                EXPECT_EQ(scene.kit.scene->OverlapSphereShapes(sphere, kKitAllShapes, 2, found, nullptr, 0xFFFFFFFFU, true), reaches ? 1U : 0U);
            }
        }
    }
}
