// Rigid bodies whose colliders are far wider than a level: a million metres
// long, or so long that the square of the length leaves the float range.
#include "Runtime/Dynamics/Tests/FixedStepPhysicsTest.h"

namespace
{
class WideColliderBodyTest : public FixedStepPhysicsTest
{
protected:
    // A rigid body with a box of the given length along x, 5 m over a floor
    // 4e6 m square whose top is at 0.5.
    GameObject& DropLongBox(float length)
    {
        GameObject& floor = MakeObject("Floor");
        AddComponent<BoxCollider>(floor).SetSize(Vector3f(4e6F, 1, 4e6F));
        GameObject& object = MakeObject("Long", Vector3f(0, 5, 0));
        AddComponent<BoxCollider>(object).SetSize(Vector3f(length, 1, 1));
        AddComponent<Rigidbody>(object);
        return object;
    }
};
} // namespace

// The body falls and lands on the floor as a short one does (it hung in the
// air for good, no longer simulated, and said nothing).
TEST_F(WideColliderBodyTest, ABodyAMillionMetresLongFallsAndLandsOnTheFloor)
{
    GameObject& object = DropLongBox(2e6F);
    FixedSteps(20);
    EXPECT_LT(TransformOf(object).GetPosition().y, 4.5F) << "falling";
    FixedSteps(130);
    EXPECT_NEAR(TransformOf(object).GetPosition().y, 1.0F, 0.1F) << "resting on the floor";
}

// Its inertia cannot be a float: the body says so, takes its mass, and its
// Transform stays a number while it falls (it turned to NaN at once).
TEST_F(WideColliderBodyTest, ABodyTooLongForAnInertiaSaysSoAndStaysANumber)
{
    GameObject& object = DropLongBox(2e20F);
    EXPECT_EQ(CountLogged("shapes too large for an inertia"), 1);
    FixedSteps(20);
    const Vector3f position = TransformOf(object).GetPosition();
    ASSERT_TRUE(IsFiniteVector(position));
    EXPECT_LT(position.y, 5.0F) << "falling";
}
