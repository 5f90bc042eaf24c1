// Rigid bodies whose colliders are far wider than a level: a million metres
// long, or so long that the square of the length leaves the float range.
#include <string>
#include "Runtime/Core/TestSupport/LogReaction.h"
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

// The message runs the game's script log handler at once, and the handler may
// destroy the collider or its game object there: neither the kit's actor nor
// the collider is written to afterwards, however the long shape came to the
// body. (The writes into the freed ones show under AddressSanitizer.)
TEST_F(WideColliderBodyTest, ALogHandlerDestroyingTheColliderAtTheInertiaMessageIsSafe)
{
    struct LongShape
    {
        const char* name;
        // A collider of a sane size on the game object of a body.
        Collider& (*add)(GameObject&);
        void (*lengthen)(GameObject&, Collider&);
    };
    const LongShape shapes[] = {
        {"box made long",
         [](GameObject& o) -> Collider& { return AddComponent<BoxCollider>(o); },
         [](GameObject&, Collider& c) { static_cast<BoxCollider&>(c).SetSize(Vector3f(2e20F, 1, 1)); }},
        {"capsule made long",
         [](GameObject& o) -> Collider& { return AddComponent<CapsuleCollider>(o); },
         [](GameObject&, Collider& c) { static_cast<CapsuleCollider&>(c).SetHeight(2e20F); }},
        {"long box added",
         [](GameObject& o) -> Collider& {
             BoxCollider& box = Make<BoxCollider>();
             box.SetSize(Vector3f(2e20F, 1, 1));
             return box;
         },
         [](GameObject& o, Collider& c) { o.AddComponentInternal(&c); }},
    };
    for (const bool wholeObject : {false, true})
    {
        for (const LongShape& shape : shapes)
        {
            SCOPED_TRACE(std::string(shape.name) + (wholeObject ? ", game object destroyed" : ", collider destroyed"));
            GameObject& object = MakeObject(shape.name, Vector3f(0, 5, 0));
            AddComponent<Rigidbody>(object).SetCollisionDetectionMode(1);
            Collider& collider = shape.add(object);
            const InstanceID objectId = object.GetInstanceID();
            const InstanceID colliderId = collider.GetInstanceID();
            m_Log.Clear();
            {
                TestSupport::LogReaction reaction(kLogKindError, "shapes too large for an inertia", [&] {
                    if (wholeObject)
                        DestroyObjectImmediate(&object);
                    else
                        DestroyObjectImmediate(&collider);
                });
                shape.lengthen(object, collider);
                EXPECT_TRUE(reaction.Ran());
            }
            EXPECT_EQ(CountLogged("shapes too large for an inertia"), 1);
            EXPECT_EQ(ObjectFromInstanceId(colliderId), nullptr) << "the handler destroyed the collider";
            EXPECT_EQ(ObjectFromInstanceId(objectId) == nullptr, wholeObject);
            FixedSteps(1);
            if (Object* left = ObjectFromInstanceId(objectId))
                DestroyObjectImmediate(left);
        }
    }
}

// A body whose one collider is a child 3e38 along x and along y, turned a
// little: each part of its place is a float, the length of its offset is
// not. The body's centre of mass went there and the body's place, read back
// from it, turned to infinity and NaN at once, and its Transform at the next
// fixed step. It says so, keeps its centre, and stays where it was.
TEST_F(WideColliderBodyTest, ABodyWhoseColliderLiesFartherThanTheFloatRangeFromItSaysSoAndKeepsItsPlace)
{
    GameObject& object = MakeObject("Far", Vector3f(0, 5, 0));
    Rigidbody& body = AddComponent<Rigidbody>(object);
    body.SetUseGravity(false);
    GameObject& part = MakeObject("Part", Vector3f(0, 0, 0), &object);
    TransformOf(part).SetLocalPosition(Vector3f(3e38F, 3e38F, 0));
    TransformOf(part).SetLocalRotation(Quaternionf(0, 0, 0.38268343F, 0.92387953F));
    m_Log.Clear();
    BoxCollider& box = Make<BoxCollider>();
    box.SetSize(Vector3f(1, 2, 5));
    part.AddComponentInternal(&box);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(CountLogged("shapes too large for an inertia"), 1);
    EXPECT_EQ(body.GetPosition(), Vector3f(0, 5, 0));
    FixedSteps(2);
    EXPECT_EQ(body.GetPosition(), Vector3f(0, 5, 0));
    EXPECT_EQ(TransformOf(object).GetPosition(), Vector3f(0, 5, 0));
    EXPECT_EQ(CountLogged("shapes too large for an inertia"), 1);
}
