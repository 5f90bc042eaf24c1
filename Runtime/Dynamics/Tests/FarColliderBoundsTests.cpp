// The bounds of colliders whose size or place reaches the float limit.
#include <cfloat>
#include <cmath>
#include <functional>
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
// Runs colliders at or beyond the edge of float range through one table of cases and checks the
// bounds they report. Each case places an object, adds and sizes a collider through its callback,
// and gives the x corners expected.
struct FarBoundsCase
{
    const char* name;
    Vector3f position;
    std::function<Collider&(GameObject&)> add;
    Vector3f min, max;  // the corners expected on x (y and z are checked finite)
};

void ExpectFarBoundsNear(float actual, float expected, const char* what)
{
    // The tolerance is relative because neighbouring floats near 3e38 lie about 2e31 apart, so a
    // fixed small one would demand exact equality. An expected value of 0 would leave no tolerance
    // at all.
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-6F) << what;
}
} // namespace

TEST_F(PhysicsTest, BoundsNearTheFloatLimitHaveTheirCentreExtentsAndCornersInRange)
{
    // Centre (min + max) / 2 and extents (max - min) / 2 overflowed for a
    // shape wholly inside the range, and a shape past it made its corners
    // infinity minus infinity.
    const FarBoundsCase cases[] = {
        {"box far out",
         Vector3f(2e38F, 0, 0),
         [this](GameObject& o) -> Collider& {
             BoxCollider& box = AddComponent<BoxCollider>(o);
             // Half the size each side of 2e38 gives 1e38 to 3e38. Both corners fit, yet their
             // sum, 4e38, exceeds FLT_MAX (about 3.4e38).
             box.SetSize(Vector3f(2e38F, 1, 1));
             return box;
         },
         Vector3f(1e38F, 0, 0), Vector3f(3e38F, 0, 0)},
        {"capsule far out",
         Vector3f(2e38F, 0, 0),
         [this](GameObject& o) -> Collider& {
             CapsuleCollider& capsule = AddComponent<CapsuleCollider>(o);
             // The radius counts in full on each side, unlike a box's size, so 1e38 gives the same
             // corners as the box above.
             capsule.SetRadius(1e38F);
             return capsule;
         },
         Vector3f(1e38F, 0, 0), Vector3f(3e38F, 0, 0)},
        {"box reaching past the range",
         Vector3f(3e38F, 0, 0),
         [this](GameObject& o) -> Collider& {
             BoxCollider& box = AddComponent<BoxCollider>(o);
             // The upper corner would be about 4.7e38, so it is expected to stop at FLT_MAX while
             // the lower stays near 1.3e38.
             box.SetSize(Vector3f(FLT_MAX, 1, 1));
             return box;
         },
         Vector3f(3e38F - FLT_MAX * 0.5F, 0, 0), Vector3f(FLT_MAX, 0, 0)},
        {"capsule reaching past the range",
         Vector3f(1e38F, 0, 0),
         [this](GameObject& o) -> Collider& {
             CapsuleCollider& capsule = AddComponent<CapsuleCollider>(o);
             // The corners expected are about -2.4e38 and FLT_MAX, whose difference overflows
             // unless each is halved first.
             capsule.SetRadius(FLT_MAX);
             return capsule;
         },
         Vector3f(1e38F - FLT_MAX, 0, 0), Vector3f(FLT_MAX, 0, 0)},
        {"box as wide as the range",
         Vector3f(0, 0, 0),
         [this](GameObject& o) -> Collider& {
             BoxCollider& box = AddComponent<BoxCollider>(o);
             box.SetSize(Vector3f(FLT_MAX, 1, 1));
             return box;
         },
         Vector3f(-FLT_MAX * 0.5F, 0, 0), Vector3f(FLT_MAX * 0.5F, 0, 0)},
    };
    for (const FarBoundsCase& c : cases)
    {
        GameObject& object = MakeObject(c.name, c.position);
        Collider& collider = c.add(object);
        // A null shape ends the whole test here, so later cases do not run.
        ASSERT_NE(collider.GetShape(), nullptr) << c.name;
        const AABB bounds = collider.GetBounds();
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_TRUE(std::isfinite(bounds.GetCenter()[axis])) << c.name << " axis " << axis;
            EXPECT_TRUE(std::isfinite(bounds.GetExtent()[axis])) << c.name << " axis " << axis;
            EXPECT_TRUE(std::isfinite(bounds.GetMin()[axis])) << c.name << " axis " << axis;
            EXPECT_TRUE(std::isfinite(bounds.GetMax()[axis])) << c.name << " axis " << axis;
        }
        ExpectFarBoundsNear(bounds.GetMin().x, c.min.x, c.name);
        ExpectFarBoundsNear(bounds.GetMax().x, c.max.x, c.name);
    }
}
