// Finite values whose sums leave the float range, a non-finite gravity or
// controller centre, a body too fast for Bullet's bounds, a body or gravity
// whose product is past the float range, and a jointed body near the float
// limit of speed: each is refused with a message (or the body brought back or
// simulated within the range), and the body, controller or manager keeps what
// it had and goes on working through the real fixed steps.
#include <cmath>
#include <limits>
#include <string>
#include "Runtime/Dynamics/Tests/FixedStepPhysicsTest.h"

namespace
{
constexpr float kExtremeHuge = 3e38F;

using ExtremeNumberTest = FixedStepPhysicsTest;

struct OverflowingPush
{
    const char* name;
    float mass;
    bool torque;
    int32_t mode;
    // Pushes given before the one that overflows (finite on their own).
    int acceptedFirst;
};
} // namespace

TEST_F(ExtremeNumberTest, PushesWhoseMotionWouldOverflowAreRefusedAndTheBodyKeepsFalling)
{
    const OverflowingPush cases[] = {
        {"acceleration times the mass", 2.0F, false, kKitAcceleration, 0},
        {"impulse on a tiny mass", 1e-7F, false, kKitImpulse, 0},
        {"force on a tiny mass", 1e-7F, false, kKitForce, 0},
        {"second velocity change", 1.0F, false, kKitVelocityChange, 1},
        {"torque impulse on a tiny mass", 1e-7F, true, kKitImpulse, 0},
    };
    float place = 0.0F;
    for (const OverflowingPush& push : cases)
    {
        SCOPED_TRACE(push.name);
        m_Log.Clear();
        GameObject& object = MakeObject(push.name, Vector3f(place, 5, 0));
        AddComponent<SphereCollider>(object);
        Rigidbody& body = AddComponent<Rigidbody>(object);
        body.SetMass(push.mass);
        const Vector3f value(kExtremeHuge, 0, 0);
        for (int i = 0; i <= push.acceptedFirst; ++i)
        {
            if (push.torque)
            {
                body.AddTorque(value, push.mode);
            }
            else
            {
                body.AddForce(value, push.mode);
            }
        }
        EXPECT_EQ(CountLogged("force would make the body's motion leave the float range"), 1);
        FixedSteps(1);
        EXPECT_TRUE(IsFiniteVector(body.GetVelocity()));
        EXPECT_TRUE(IsFiniteVector(body.GetAngularVelocity()));
        EXPECT_TRUE(IsFiniteVector(TransformOf(object).GetPosition()));
        // Still simulated once its speed is sane again (a first velocity
        // change of the largest size had taken it out): gravity pulls it down.
        body.SetVelocity(Vector3f(0, 0, 0));
        const float height = TransformOf(object).GetPosition().y;
        FixedSteps(3);
        EXPECT_LT(TransformOf(object).GetPosition().y, height);
        place += 10.0F;
    }
}

// Bullet pulls a body with its mass times the gravity: a mass of 3e38, or a
// gravity of -3e38 from the setter on a body of 2, made that force infinite,
// and the body's place and speed went to -inf at the first fixed step. Each
// now falls as a body of mass 1 beside it does, and no push is blamed.
TEST_F(ExtremeNumberTest, AHeavyBodyOrAHugeGravityFallsAsALightBodyDoesWithFiniteMotion)
{
    struct HeavyCase
    {
        const char* name;
        float mass;
        Vector3f gravity;
    };
    const HeavyCase cases[] = {
        {"mass 3e38", kExtremeHuge, Vector3f(0, -9.81F, 0)},
        {"gravity -3e38 on mass 2", 2.0F, Vector3f(0, -kExtremeHuge, 0)},
    };
    float place = 0.0F;
    for (const HeavyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Log.Clear();
        m_Manager->SetGravity(c.gravity);
        GameObject& lightObject = MakeObject("Light", Vector3f(place, 5, 0));
        AddComponent<SphereCollider>(lightObject);
        Rigidbody& light = AddComponent<Rigidbody>(lightObject);
        GameObject& heavyObject = MakeObject("Heavy", Vector3f(place + 10, 5, 0));
        AddComponent<SphereCollider>(heavyObject);
        Rigidbody& heavy = AddComponent<Rigidbody>(heavyObject);
        heavy.SetMass(c.mass);
        place += 100.0F;
        for (int i = 0; i < 3; ++i)
        {
            FixedSteps(1);
            const Vector3f position = TransformOf(heavyObject).GetPosition();
            ASSERT_TRUE(IsFiniteVector(position)) << "step " << i;
            ASSERT_TRUE(IsFiniteVector(heavy.GetVelocity())) << "step " << i;
            EXPECT_FLOAT_EQ(heavy.GetVelocity().y, light.GetVelocity().y) << "step " << i;
            EXPECT_FLOAT_EQ(position.y, TransformOf(lightObject).GetPosition().y) << "step " << i;
        }
        EXPECT_LT(TransformOf(heavyObject).GetPosition().y, 5.0F) << "it fell";
        EXPECT_EQ(CountLogged("force would make the body's motion leave the float range"), 0) << "no push was given";
    }
}

// A body held by a joint, touching another body, given a speed of -3e38 and
// then a new scale: Bullet's float solve summed the joint's and the
// contact's impulses past the range and both bodies turned to NaN at the
// next fixed step. They stay finite (the solve is left out for such a tick,
// with a message), for every kind of joint.
TEST_F(ExtremeNumberTest, AJointedBodyGivenASpeedNearTheFloatLimitStaysFiniteBesideABodyItTouches)
{
    struct JointKind
    {
        const char* name;
        Joint& (*add)(GameObject&);
    };
    const JointKind kinds[] = {
        {"FixedJoint", [](GameObject& o) -> Joint& { return AddComponent<FixedJoint>(o); }},
        {"HingeJoint", [](GameObject& o) -> Joint& { return AddComponent<HingeJoint>(o); }},
        {"CharacterJoint", [](GameObject& o) -> Joint& { return AddComponent<CharacterJoint>(o); }},
    };
    float place = 0.0F;
    for (const JointKind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        m_Log.Clear();
        // The box sits 3 along x of its body, touching the other body's box there.
        GameObject& held = MakeObject("Held", Vector3f(place, 5, 0));
        AddComponent<BoxCollider>(held).SetCenter(Vector3f(3, 0, 0));
        Rigidbody& body = AddComponent<Rigidbody>(held);
        GameObject& beside = MakeObject("Beside", Vector3f(place + 2, 5, 0));
        AddComponent<BoxCollider>(beside);
        Rigidbody& other = AddComponent<Rigidbody>(beside);
        place += 1000.0F;
        Joint& joint = kind.add(held);
        joint.SetAnchor(Vector3f(3, 1, 0));
        joint.AwakeAfterLoad(kAwakeFromCode);
        ASSERT_NE(joint.GetKitJoint(), nullptr);
        FixedSteps(1);
        body.SetVelocity(Vector3f(-kExtremeHuge, 0, 0));
        TransformOf(held).SetLocalScale(Vector3f(2, 2, 2));
        for (int i = 0; i < 3; ++i)
        {
            FixedSteps(1);
            ASSERT_TRUE(IsFiniteVector(TransformOf(held).GetPosition())) << "step " << i;
            ASSERT_TRUE(IsFiniteVector(body.GetVelocity())) << "step " << i;
            ASSERT_TRUE(IsFiniteVector(body.GetAngularVelocity())) << "step " << i;
            ASSERT_TRUE(IsFiniteVector(TransformOf(beside).GetPosition())) << "step " << i;
            ASSERT_TRUE(IsFiniteVector(other.GetVelocity())) << "step " << i;
        }
        EXPECT_EQ(CountLogged("cannot be solved within the float range"), 1);
    }
}

TEST_F(ExtremeNumberTest, AControllerMoveBeyondTheFloatRangeIsRefusedAndTheControllerKeepsItsPlace)
{
    GameObject& object = MakeObject("Walker", Vector3f(0, 5, 0));
    CharacterController& controller = AddComponent<CharacterController>(object);
    controller.Move(Vector3f(2e38F, 0, 0));
    ASSERT_EQ(TransformOf(object).GetPosition().x, 2e38F) << "a far move that stays in range is made";
    EXPECT_EQ(CountLogged("controller move would leave the float range"), 0);

    controller.Move(Vector3f(2e38F, 0, 0));
    EXPECT_EQ(CountLogged("controller move would leave the float range"), 1);
    EXPECT_EQ(TransformOf(object).GetPosition().x, 2e38F);
    FixedSteps(1);
    controller.Move(Vector3f(-2e38F, 0, 0));
    EXPECT_TRUE(IsFiniteVector(TransformOf(object).GetPosition()));
    EXPECT_NEAR(TransformOf(object).GetPosition().x, 0.0F, 1e-3F) << "it comes back from where it was kept";
}

TEST_F(ExtremeNumberTest, NonFiniteGravityIsRefusedAndRootMotionStillMovesTheController)
{
    GameObject& object = MakeObject("Walker", Vector3f(0, 5, 0));
    CharacterController& controller = AddComponent<CharacterController>(object);
    const Vector3f gravity = m_Manager->GetGravity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (const Vector3f& bad : {Vector3f(0, nan, 0), Vector3f(infinity, 0, 0), Vector3f(0, 0, -infinity)})
    {
        m_Log.Clear();
        m_Manager->SetGravity(bad);
        EXPECT_EQ(CountLogged("Physics gravity must be finite"), 1);
        EXPECT_EQ(m_Manager->GetGravity(), gravity);
    }

    // The controller's fall is summed from the manager's gravity at each root motion.
    m_Clock.SetDeltaTime(0.02F);
    RootMotionRecord record{Vector3f(1, 0, 0), Quaternionf::Identity(), 1.0F, false};
    for (int i = 0; i < 2; ++i)
    {
        record.handled = false;
        controller.OnAnimatorMoveBuiltin(record);
        FixedSteps(1);
    }
    EXPECT_NEAR(TransformOf(object).GetPosition().x, 2.0F, 1e-4F);
    EXPECT_LT(TransformOf(object).GetPosition().y, 5.0F);
}


TEST_F(ExtremeNumberTest, ABodyTooFastForTheWorldComesBackWhenGivenASaneSpeed)
{
    // Bullet takes a body out of the simulation once its bounds with a tick's
    // motion pass its limit, and would keep it out whatever came next.
    GameObject& object = MakeObject("Fast", Vector3f(0, 5, 0));
    AddComponent<SphereCollider>(object);
    Rigidbody& body = AddComponent<Rigidbody>(object);
    body.SetVelocity(Vector3f(1e9F, 0, 0));
    FixedSteps(1);
    body.SetVelocity(Vector3f(0, 0, 0));
    const float height = TransformOf(object).GetPosition().y;
    FixedSteps(3);
    EXPECT_LT(TransformOf(object).GetPosition().y, height) << "gravity pulls it down again";
    EXPECT_TRUE(IsFiniteVector(TransformOf(object).GetPosition()));
    EXPECT_TRUE(IsFiniteVector(body.GetVelocity()));
}

TEST_F(ExtremeNumberTest, ANonFiniteControllerCenterIsRefusedAndMovesKeepTheTransformFinite)
{
    GameObject& object = MakeObject("Walker", Vector3f(0, 5, 0));
    CharacterController& controller = AddComponent<CharacterController>(object);
    controller.SetCenter(Vector3f(0, 1, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (const Vector3f& bad : {Vector3f(nan, 0, 0), Vector3f(0, infinity, 0), Vector3f(0, 0, -infinity)})
    {
        m_Log.Clear();
        controller.SetCenter(bad);
        EXPECT_EQ(CountLogged("CharacterController center must be a finite vector; the old center is kept."), 1);
        EXPECT_EQ(controller.GetCenter(), Vector3f(0, 1, 0));
    }
    const Vector3f before = TransformOf(object).GetPosition();
    controller.Move(Vector3f(1, 0, 0));
    FixedSteps(1);
    controller.Move(Vector3f(1, 0, 0));
    EXPECT_TRUE(IsFiniteVector(TransformOf(object).GetPosition()));
    EXPECT_NEAR(TransformOf(object).GetPosition().x, before.x + 2.0F, 1e-3F);
}

// A finite centre whose offset at the Transform's scale is past the float
// range (1e6 along x at a scale of 3e38): the move placed the Transform at
// NaN for good. It keeps its place, says so once while that goes on, and
// follows its controller again once the scale is sane.
TEST_F(ExtremeNumberTest, AControllerWhoseScaledCenterIsBeyondTheFloatRangeKeepsItsTransformFinite)
{
    GameObject& object = MakeObject("Walker", Vector3f(3, 5, 0));
    CharacterController& controller = AddComponent<CharacterController>(object);
    controller.SetCenter(Vector3f(1e6F, 0, 0));
    TransformOf(object).SetLocalScale(Vector3f(kExtremeHuge, 1, 1));
    const Vector3f before = TransformOf(object).GetPosition();
    const char* const refusal = "CharacterController center is beyond the float range at this scale";
    for (int i = 0; i < 2; ++i)
    {
        controller.Move(Vector3f(0, 0, -1));
        ASSERT_TRUE(IsFiniteVector(TransformOf(object).GetPosition())) << "move " << i;
        EXPECT_EQ(TransformOf(object).GetPosition(), before) << "move " << i;
    }
    EXPECT_EQ(CountLogged(refusal), 1);

    TransformOf(object).SetLocalScale(Vector3f(1, 1, 1));
    TransformOf(object).SetPosition(Vector3f(3, 5, 0));
    controller.Move(Vector3f(0, 0, -1));
    EXPECT_NEAR(TransformOf(object).GetPosition().z, -1.0F, 1e-3F);
    EXPECT_TRUE(IsFiniteVector(TransformOf(object).GetPosition()));
    EXPECT_EQ(CountLogged(refusal), 1);
}

// A collider's centre from a script that is not finite is refused for every
// kind that has one: the body under it keeps falling with a finite pose.
TEST_F(ExtremeNumberTest, ANonFiniteColliderCenterIsRefusedAndTheBodyKeepsAFinitePose)
{
    struct Kind
    {
        const char* name;
        Collider& (*add)(GameObject&);
        void (*setCenter)(Collider&, const Vector3f&);
        Vector3f (*getCenter)(const Collider&);
    };
    const Kind kinds[] = {
        {"SphereCollider", [](GameObject& o) -> Collider& { return AddComponent<SphereCollider>(o); },
         [](Collider& c, const Vector3f& v) { static_cast<SphereCollider&>(c).SetCenter(v); },
         [](const Collider& c) { return static_cast<const SphereCollider&>(c).GetCenter(); }},
        {"BoxCollider", [](GameObject& o) -> Collider& { return AddComponent<BoxCollider>(o); },
         [](Collider& c, const Vector3f& v) { static_cast<BoxCollider&>(c).SetCenter(v); },
         [](const Collider& c) { return static_cast<const BoxCollider&>(c).GetCenter(); }},
        {"CapsuleCollider", [](GameObject& o) -> Collider& { return AddComponent<CapsuleCollider>(o); },
         [](Collider& c, const Vector3f& v) { static_cast<CapsuleCollider&>(c).SetCenter(v); },
         [](const Collider& c) { return static_cast<const CapsuleCollider&>(c).GetCenter(); }},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    float place = 0.0F;
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        // Apart, so that no two bodies touch.
        GameObject& object = MakeObject(kind.name, Vector3f(place, 5, 0));
        place += 10.0F;
        Collider& collider = kind.add(object);
        AddComponent<Rigidbody>(object);
        kind.setCenter(collider, Vector3f(0, 1, 0));
        const std::string refusal = std::string(kind.name) + " center must be a finite vector; the old center is kept.";
        for (const Vector3f& bad : {Vector3f(nan, 0, 0), Vector3f(0, infinity, 0), Vector3f(0, 0, -infinity)})
        {
            m_Log.Clear();
            kind.setCenter(collider, bad);
            EXPECT_EQ(CountLogged(refusal), 1);
            EXPECT_EQ(kind.getCenter(collider), Vector3f(0, 1, 0));
        }
        const float height = TransformOf(object).GetPosition().y;
        FixedSteps(3);
        EXPECT_TRUE(IsFiniteVector(TransformOf(object).GetPosition()));
        EXPECT_LT(TransformOf(object).GetPosition().y, height) << "the body still falls";
    }
}
