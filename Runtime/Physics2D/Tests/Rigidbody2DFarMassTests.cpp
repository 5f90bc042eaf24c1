// A dynamic body whose collider lies far from its origin, retyped or with
// its rotation fixed and freed: the library's own mass step would subtract
// the far mass's offset from an inertia too coarse to keep it, and abort.
#include <cmath>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"

namespace
{
struct FarMassCase2D
{
    const char* name;
    // Box centre, or where a child with a circle sits when `onChild`.
    Vector2f offset;
    bool onChild;
    // Kinematic and back, else rotation fixed and freed.
    bool retype;
};

const FarMassCase2D kFarMassCases2D[] = {
    {"BoxCentreMadeKinematicAndDynamic", {1e4f, 7e3f}, false, true},
    {"BoxCentreRotationFixedAndFreed", {1e4f, 7e3f}, false, false},
    {"ChildCircleMadeKinematicAndDynamic", {3e5f, 0.0f}, true, true},
    {"ChildCircleRotationFixedAndFreed", {3e5f, 0.0f}, true, false},
};
} // namespace

TEST_F(Physics2DTest, AFarColliderSurvivesItsBodyChangingTypeOrRotationAndKeepsTheMassRule)
{
    for (const FarMassCase2D& c : kFarMassCases2D)
    {
        SCOPED_TRACE(c.name);
        Rigidbody2D* body = nullptr;
        GameObject& gameObject = MakeBodyObject("FarMass", Vector3f(0.0f, 0.0f, 0.0f), &body);
        body->SetMass(2.0f);
        Collider2D* collider = nullptr;
        if (c.onChild)
        {
            GameObject& child = MakeGameObject("FarChild");
            TransformOf(child).SetParent(&TransformOf(gameObject));
            TransformOf(child).SetLocalPosition(Vector3f(c.offset.x, c.offset.y, 0.0f));
            collider = &AddCollider<CircleCollider2D>(child);
        }
        else
        {
            BoxCollider2D& box = AddCollider<BoxCollider2D>(gameObject);
            box.SetCenter(c.offset);
            collider = &box;
        }
        ASSERT_EQ(collider->GetFixtures().size(), 1u);

        const TestSupport::LogCapture log;
        if (c.retype)
        {
            body->SetIsKinematic(true);
            body->SetIsKinematic(false);
        }
        else
        {
            body->SetFixedAngle(true);
            body->SetFixedAngle(false);
        }
        Step();

        const b2Body& simulated = *body->GetBody();
        EXPECT_EQ(simulated.GetType(), b2_dynamicBody);
        EXPECT_FLOAT_EQ(simulated.GetMass(), 2.0f);
        EXPECT_NEAR(simulated.GetLocalCenter().x, c.offset.x, 1.0f);
        EXPECT_NEAR(simulated.GetLocalCenter().y, c.offset.y, 1.0f);
        EXPECT_TRUE(std::isfinite(simulated.GetPosition().x) && std::isfinite(simulated.GetPosition().y));
        DestroyGameObjectHierarchyImmediate(gameObject);
    }
}
