// The joints as the kit receives them, over real Bullet: break limits,
// frames, the hinge's limits and motor, the spring's range, the character
// joint's twist and swing, the configurable joint's refusals and swapped
// bodies, breaking after a step, and a joint without a body.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
// Pi as a float, for turning the degrees set on the components into the radians the kit holds: 180
// degrees is this value.
constexpr float kJointTestPi = 3.1415927F;

// Builds bodies and joints through the components and then reads back what the kit holds. The
// usual order in a test is Body, Joined, the setters, AwakeAfterLoad, and then KitDesc on the
// result.
class JointTest : public PhysicsTest
{
protected:
    // A game object with a unit box body.
    GameObject& Body(const char* name, const Vector3f& position)
    {
        GameObject& object = MakeObject(name, position);
        AddComponent<BoxCollider>(object).SetSize(Vector3f(1, 1, 1));
        Rigidbody& body = AddComponent<Rigidbody>(object);
        body.AwakeAfterLoad(kAwakeFromCode);
        return object;
    }
    template<class T>
    T& Joined(GameObject& object)
    {
        // Adding the component may already make a kit joint from the default settings. A test that
        // expects a refusal therefore has to release that joint first or change the connected
        // body, since a refused reload leaves an existing joint in place.
        T& joint = AddComponent<T>(object);
        return joint;
    }
    static PhysicsKitJointDesc KitDesc(const Joint& joint, int32_t type)
    {
        // The type must match the kind of joint: revolute for a hinge, distance for a spring
        // joint, D6 for the fixed, character and configurable ones. The values come from the kit
        // joint itself, not from the component. Without a kit joint the test is marked as failed
        // and a fresh description is returned, so the caller goes on without following a null
        // pointer.
        PhysicsKitJointDesc desc(type);
        EXPECT_NE(joint.GetKitJoint(), nullptr);
        if (joint.GetKitJoint() != nullptr)
            joint.GetKitJoint()->SaveToDesc(desc);
        return desc;
    }
};
} // namespace

TEST_F(JointTest, BreakLimitsReachTheKitAsTheLargestFloatWhenInfiniteAndUnchangedOtherwise)
{
    GameObject& object = Body("Crate", Vector3f(0, 2, 0));
    FixedJoint& joint = Joined<FixedJoint>(object);
    joint.AwakeAfterLoad(kAwakeFromCode);
    PhysicsKitJointDesc desc = KitDesc(joint, kKitJointD6);
    // No limit was set, so the default is infinite, and the kit receives the largest finite float
    // in its place.
    EXPECT_EQ(desc.maxForce, 3.4028235e38F);
    EXPECT_EQ(desc.maxTorque, 3.4028235e38F);
    // The user data leads from the kit joint back to its component.
    EXPECT_EQ(desc.userData, &joint);
    EXPECT_EQ(desc.actors[1], nullptr) << "joined to the world";
    EXPECT_EQ(desc.xMotion, kKitMotionLocked);
    EXPECT_EQ(desc.twistMotion, kKitMotionLocked);
    joint.SetBreakForce(250.0F);
    joint.SetBreakTorque(12.5F);
    joint.AwakeAfterLoad(kAwakeFromCode);
    // The description is a copy taken at the time of the call, so it has to be read again after
    // the second Create. 250 and 12.5 are exact in binary, which allows the plain comparison.
    desc = KitDesc(joint, kKitJointD6);
    EXPECT_EQ(desc.maxForce, 250.0F);
    EXPECT_EQ(desc.maxTorque, 12.5F);
}

TEST_F(JointTest, AZeroAxisActsAsXAndAConnectionToTheOwnBodyIsUndone)
{
    GameObject& object = Body("Door", Vector3f(0, 0, 0));
    HingeJoint& hinge = Joined<HingeJoint>(object);
    // A zero vector has no direction to turn about, so x stands in for it. The body sits at the
    // origin unturned, so the world axis calculated below equals the local one.
    hinge.SetAxis(Vector3f(0, 0, 0));
    hinge.SetAnchor(Vector3f(0, 0, 0));
    Vector3f anchor, axis, normal;
    hinge.CalculateGlobalFrame(anchor, axis, normal);
    EXPECT_EQ(axis, Vector3f(1, 0, 0));
    EXPECT_NEAR(Dot(axis, normal), 0.0F, 1e-6F) << "some perpendicular of the axis";
    EXPECT_NEAR(Magnitude(normal), 1.0F, 1e-5F);

    // A joint between a body and itself is meaningless; CheckConsistency clears the reference back
    // to 0, which stands for the world.
    hinge.SetConnectedBody(object.FindComponent(Rigidbody::kClassID)->GetInstanceID());
    hinge.CheckConsistency();
    EXPECT_EQ(hinge.GetConnectedBody(), 0);
}

TEST_F(JointTest, TheHingeClampsItsLimitsAtEveryCreateAndOrdersThemWithTheirBounces)
{
    GameObject& object = Body("Door", Vector3f(0, 0, 0));
    HingeJoint& hinge = Joined<HingeJoint>(object);
    JointLimits limits;
    // Only the lower limit is out of range. It reaches the kit as -360 degrees, which is -2 pi in
    // radians.
    limits.min = -400.0F;
    limits.max = 30.0F;
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    const char* const message = "Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees.";
    hinge.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_EQ(CountLogged(message), 1);
    PhysicsKitJointDesc desc = KitDesc(hinge, kKitJointRevolute);
    EXPECT_FLOAT_EQ(desc.limitLow.value, -2.0F * kJointTestPi);
    // The clamp works on the value being sent, not on the stored one. As -400 stays in the
    // component, the next Create finds it out of range again and the message count goes to 2.
    EXPECT_EQ(hinge.GetLimits().min, -400.0F) << "the stored value stays";
    hinge.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_EQ(CountLogged(message), 2) << "again at the next Create";

    // Now the lower limit is above the upper one. The kit must get -45 degrees (-pi/4) as the low
    // limit and 90 degrees (pi/2) as the high one, and each bounce moves along with its angle:
    // 0.75 to the low side, 0.25 to the high side.
    limits.min = 90.0F;
    limits.minBounce = 0.25F;
    limits.max = -45.0F;
    limits.maxBounce = 0.75F;
    hinge.SetLimits(limits);
    hinge.AwakeAfterLoad(kAwakeFromCode);
    desc = KitDesc(hinge, kKitJointRevolute);
    EXPECT_FLOAT_EQ(desc.limitLow.value, -45.0F * kJointTestPi / 180.0F);
    EXPECT_EQ(desc.limitLow.restitution, 0.75F);
    EXPECT_FLOAT_EQ(desc.limitHigh.value, 90.0F * kJointTestPi / 180.0F);
    EXPECT_EQ(desc.limitHigh.restitution, 0.25F);
    EXPECT_EQ(desc.limitLow.hardness, 0.0F) << "the hardness a hinge never stores reaches the kit as 0";
    EXPECT_EQ(desc.limitHigh.hardness, 0.0F);

    // Each hardness travels with its own limit through the exchange.
    limits.minLimitHardness = 0.25F;
    limits.maxLimitHardness = 0.5F;
    hinge.SetLimits(limits);
    hinge.AwakeAfterLoad(kAwakeFromCode);
    // The limits are still the wrong way round, so the hardness set for the maximum, 0.5, belongs
    // to -45 degrees and arrives on the low side, while the 0.25 of the minimum arrives on the
    // high side.
    desc = KitDesc(hinge, kKitJointRevolute);
    EXPECT_EQ(desc.limitLow.hardness, 0.5F);
    EXPECT_EQ(desc.limitHigh.hardness, 0.25F);
}

TEST_F(JointTest, TheHingeFlagsFollowItsSwitchesAndTheMotorSpeedIsInRadians)
{
    GameObject& object = Body("Wheel", Vector3f(0, 0, 0));
    HingeJoint& hinge = Joined<HingeJoint>(object);
    JointMotor motor;
    // 360 degrees per second is one turn per second, so the kit must hold 2 pi radians per second.
    motor.targetVelocity = 360.0F;
    motor.force = 10.0F;
    hinge.SetMotor(motor);
    const struct
    {
        // The flags add up from one bit per switch: limits 1, motor 2, spring 4. All three on give
        // 7, none gives 0, and the single cases show that no switch sets another's bit.
        bool limits, motor, spring;
        uint32_t flags;
    } cases[] = {{false, true, false, 2}, {true, true, true, 7}, {true, false, false, 1}, {false, false, true, 4}, {false, false, false, 0}};
    for (const auto& c : cases)
    {
        hinge.SetUseLimits(c.limits);
        hinge.SetUseMotor(c.motor);
        hinge.SetUseSpring(c.spring);
        hinge.AwakeAfterLoad(kAwakeFromCode);
        const PhysicsKitJointDesc desc = KitDesc(hinge, kKitJointRevolute);
        EXPECT_EQ(desc.revoluteFlags, c.flags);
        // The speed and the force are checked in every case, also with the motor switched off: the
        // switch only changes the flag, and the motor's numbers are sent regardless.
        EXPECT_FLOAT_EQ(desc.motor.velocityTarget, 2.0F * kJointTestPi);
        EXPECT_EQ(desc.motor.maxForce, 10.0F);
    }
}

// A motor speed that is not a number holds the motor still, with a message at
// each Create: the hinge is still made, and its body does not turn.
TEST_F(JointTest, AHingeMotorSpeedThatIsNotANumberHoldsStillAndSaysSo)
{
    GameObject& object = Body("Wheel", Vector3f(0, 0, 0));
    HingeJoint& hinge = Joined<HingeJoint>(object);
    hinge.SetMotor(JointMotor{std::nanf(""), 50.0F, 0});
    hinge.SetUseMotor(true);
    const char* const message = "HingeJoint motor target velocity must be a number; 0 is used.";
    hinge.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_EQ(CountLogged(message), 1);
    // The speed is replaced on its way to the kit, so the joint is made and the motor flag stays
    // on: a motor with target 0 that holds its body still.
    ASSERT_NE(hinge.GetKitJoint(), nullptr) << "the hinge still holds its body";
    const PhysicsKitJointDesc desc = KitDesc(hinge, kKitJointRevolute);
    EXPECT_EQ(desc.motor.velocityTarget, 0.0F);
    EXPECT_EQ(desc.revoluteFlags, (uint32_t)kKitRevoluteMotorEnabled);
    EXPECT_TRUE(std::isnan(hinge.GetMotor().targetVelocity)) << "the stored value stays";
    float farthest = 0.0F;
    for (int i = 0; i < 25; ++i)
    {
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
        const Quaternionf r = TransformOf(object).GetRotation();
        // The angle of a rotation is twice the arc cosine of w. The absolute value is taken
        // because a quaternion and its negative are the same rotation, and the cap at 1 keeps a
        // rounding error from making acos return NaN. Keeping the largest angle of all steps also
        // catches a body that turns away and comes back.
        farthest = std::max(farthest, 2.0F * std::acos(std::min(1.0F, std::fabs(r.w))));
    }
    EXPECT_LT(farthest, 0.01F) << "the body does not turn";
    hinge.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_EQ(CountLogged(message), 2) << "again at the next Create";
}

TEST_F(JointTest, TheSpringJointOrdersItsRangeAndSwitchesEverythingOn)
{
    GameObject& a = Body("A", Vector3f(0, 0, 0));
    GameObject& b = Body("B", Vector3f(0, 3, 0));
    SpringJoint& spring = Joined<SpringJoint>(a);
    // The minimum of 1.0 is above the maximum of 0.5, so the two must change places on the way to
    // the kit.
    spring.SetMinDistance(1.0F);
    spring.SetMaxDistance(0.5F);
    spring.SetConnectedBody(b.FindComponent(Rigidbody::kClassID)->GetInstanceID());
    spring.AwakeAfterLoad(kAwakeFromCode);
    const PhysicsKitJointDesc desc = KitDesc(spring, kKitJointDistance);
    EXPECT_EQ(desc.minDistance, 0.5F);
    EXPECT_EQ(desc.maxDistance, 1.0F);
    EXPECT_EQ(desc.distanceFlags, 7u);
    // The spring and damper were not set in this test, so these are the component's defaults.
    EXPECT_EQ(desc.distanceSpring.spring, 2.0F);
    EXPECT_EQ(desc.distanceSpring.damper, 0.2F);
    EXPECT_EQ(desc.actors[1], static_cast<Rigidbody*>(b.FindComponent(Rigidbody::kClassID))->GetActor());
    // Automatic configuration: the connected anchor is the own anchor in the other's space.
    EXPECT_EQ(spring.GetConnectedAnchor(), Vector3f(0, -3, 0));
}

// A spring joint's range with a distance that is not a number is refused by
// the kit like a negative one, with its message, rather than made without that side.
TEST_F(JointTest, ASpringJointDistanceThatIsNotANumberIsRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        // NaN needs cases of its own: any ordering comparison with it is false, so neither a test
        // for a negative distance nor the ordering of the two ends will notice it by itself.
        const char* name;
        float minDistance;
        float maxDistance;
    } cases[] = {{"minimum", nan, 0.5F}, {"maximum", 0.0F, nan}, {"both", nan, nan}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& a = Body("A", Vector3f(0, 0, 0));
        GameObject& b = Body("B", Vector3f(0, 3, 0));
        SpringJoint& spring = Joined<SpringJoint>(a);
        spring.SetMinDistance(c.minDistance);
        spring.SetMaxDistance(c.maxDistance);
        spring.SetConnectedBody(b.FindComponent(Rigidbody::kClassID)->GetInstanceID());
        // Without this, a joint made as the component was added would outlive the refused reload,
        // and the null check below would fail. The log is cleared afterwards so that just this
        // Create is counted.
        spring.ReleaseKitJoint();
        m_Log.Clear();
        spring.AwakeAfterLoad(kAwakeFromCode);
        EXPECT_EQ(spring.GetKitJoint(), nullptr);
        EXPECT_EQ(CountLogged("invalid joint description"), 1);
        DestroyObjectImmediate(&a);
        DestroyObjectImmediate(&b);
    }
}

// An infinite spring or damper is refused by the kit like a negative one: no
// kit joint, the kit's message, and the bodies keep finite poses as they fall.
// A spring joint's infinite spring or damper is refused (its bodies would
// turn to NaN); a hinge's is taken, the solver bounding it. The bodies stay
// finite either way.
TEST_F(JointTest, AnInfiniteSpringOrDamperLeavesTheBodiesFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        // The same two infinities are tried on both kinds of joint, because the outcome differs:
        // the spring joint is refused, the hinge is made. The hinge flag also chooses what is
        // expected further down.
        const char* name;
        bool hinge;
        float spring;
        float damper;
    } cases[] = {
        {"spring joint, infinite spring", false, inf, 0.2F},
        {"spring joint, infinite damper", false, 2.0F, inf},
        {"hinge, infinite spring", true, inf, 0.0F},
        {"hinge, infinite damper", true, 1.0F, inf},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& a = Body("A", Vector3f(0, 0, 0));
        GameObject& b = Body("B", Vector3f(0, 3, 0));
        Joint* joint = nullptr;
        if (c.hinge)
        {
            HingeJoint& hinge = Joined<HingeJoint>(a);
            hinge.SetSpring(JointSpring{c.spring, c.damper, 30.0F});
            hinge.SetUseSpring(true);
            joint = &hinge;
        }
        else
        {
            SpringJoint& spring = Joined<SpringJoint>(a);
            spring.SetSpring(c.spring);
            spring.SetDamper(c.damper);
            joint = &spring;
        }
        // Naming another body calls for a new kit joint and not a reload, so when the kit refuses
        // the spring joint, none is left from before.
        joint->SetConnectedBody(b.FindComponent(Rigidbody::kClassID)->GetInstanceID());
        m_Log.Clear();
        joint->AwakeAfterLoad(kAwakeFromCode);
        if (c.hinge)
        {
            EXPECT_NE(joint->GetKitJoint(), nullptr);
            EXPECT_EQ(CountLogged("invalid joint description"), 0);
        }
        else
        {
            EXPECT_EQ(joint->GetKitJoint(), nullptr);
            EXPECT_EQ(CountLogged("invalid joint description"), 1);
        }
        // Ten steps give a bad value time to spread. The refused pairs simply fall, while the
        // hinge pairs are solved with the infinite value, and in both cases the positions must
        // stay finite.
        for (int i = 0; i < 10; ++i)
            CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
        for (GameObject* o : {&a, &b})
        {
            const PhysicsKitActor* actor = static_cast<Rigidbody*>(o->FindComponent(Rigidbody::kClassID))->GetActor();
            ASSERT_NE(actor, nullptr);
            const Vector3f p = actor->GetGlobalPosition();
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << o->GetName();
        }
        DestroyObjectImmediate(&a);
        DestroyObjectImmediate(&b);
    }
    // Destroying the two objects of each case also removed their joints from the scene, including
    // the hinges that were made.
    EXPECT_EQ(MainScene().GetJointCount(), 0u);
}

TEST_F(JointTest, TheCharacterJointSendsItsTwistInRadiansAndItsChecksHoldTheLimits)
{
    GameObject& object = Body("Arm", Vector3f(0, 0, 0));
    CharacterJoint& joint = Joined<CharacterJoint>(object);
    joint.AwakeAfterLoad(kAwakeFromCode);
    PhysicsKitJointDesc desc = KitDesc(joint, kKitJointD6);
    // These are the defaults in radians: -20 degrees is about -0.349 and 70 degrees about 1.222.
    EXPECT_NEAR(desc.twistLimitLow.value, -0.349F, 1e-3F);
    EXPECT_NEAR(desc.twistLimitHigh.value, 1.222F, 1e-3F);
    EXPECT_EQ(desc.swing1Motion, kKitMotionLimited);
    EXPECT_EQ(desc.xMotion, kKitMotionLocked);
    // The slerp flag and a spring of 50 are sent even though the drive type is 0, so a flag or a
    // spring on its own does not mean that the joint drives its body.
    EXPECT_EQ(desc.d6Flags, (uint32_t)kKitD6SlerpDrive);
    EXPECT_EQ(desc.slerpDrive.spring, 50.0F);
    EXPECT_EQ(desc.slerpDrive.driveType, 0) << "the drive stays off";
    // The target rotation is taken from the body's own rotation when the joint is created; nothing
    // in this test sets it.
    EXPECT_TRUE(CompareApproximately(joint.GetTargetRotation(), TransformOf(object).GetRotation()));
    // Low 70 and high -20 exchange places.
    joint.SetLowTwistLimit(SoftJointLimit{70.0F, 0.5F, 0, 0});
    joint.SetHighTwistLimit(SoftJointLimit{-20.0F, 0.1F, 0, 0});
    joint.AwakeAfterLoad(kAwakeFromCode);
    desc = KitDesc(joint, kKitJointD6);
    // Once exchanged, the angles are the same as the defaults, so the bounce is what proves the
    // exchange: 0.1 was set with -20 and has to arrive on the low side.
    EXPECT_NEAR(desc.twistLimitLow.value, -0.349F, 1e-3F);
    EXPECT_EQ(desc.twistLimitLow.restitution, 0.1F);
    EXPECT_NEAR(desc.twistLimitHigh.value, 1.222F, 1e-3F);

    joint.SetSwing1Limit(SoftJointLimit{200.0F, 0, 0, 0});
    joint.SetLowTwistLimit(SoftJointLimit{-250.0F, 0, 0, 0});
    joint.SetSwing2Limit(SoftJointLimit{-5.0F, 0, 0, 0});
    // Unlike the hinge, which clamps only what it sends, this check changes the stored values. The
    // swing limits are held between 0 and 180, so 200 becomes 180 and -5 becomes 0, and the low
    // twist limit is held at -180.
    joint.CheckConsistency();
    EXPECT_EQ(joint.GetSwing1Limit().limit, 180.0F);
    EXPECT_EQ(joint.GetLowTwistLimit().limit, -180.0F);
    EXPECT_EQ(joint.GetSwing2Limit().limit, 0.0F);
}

TEST_F(JointTest, TheConfigurableJointIsRefusedASlerpDriveWithALockedAngleAndSwapsItsBodies)
{
    GameObject& object = Body("Block", Vector3f(1, 2, 3));
    ConfigurableJoint& joint = Joined<ConfigurableJoint>(object);
    joint.SetRotationDriveMode(1);
    // The fourth motion is the twist, and 0 locks it while the others are free with 2. Together
    // with rotation drive mode 1, the slerp drive, that is the combination the kit turns down.
    joint.SetMotions(ConfigurableJoint::Motions{2, 2, 2, 0, 2, 2});
    joint.AwakeAfterLoad(kAwakeFromCode);
    // Both outcomes are allowed here, as adding the component may have made a joint with the
    // default settings. If it did, that joint still shows the old state, no flags and a free
    // twist, and it must be released so that the next Create starts from nothing.
    if (joint.GetKitJoint() != nullptr)
    {
        // A joint made before is left as it was by the refused reload.
        const PhysicsKitJointDesc kept = KitDesc(joint, kKitJointD6);
        EXPECT_EQ(kept.d6Flags, 0u);
        EXPECT_EQ(kept.twistMotion, kKitMotionFree);
        joint.ReleaseKitJoint();
        joint.AwakeAfterLoad(kAwakeFromCode);
    }
    EXPECT_EQ(joint.GetKitJoint(), nullptr) << "the kit refuses the slerp drive";

    // The locked twist stays as it is. Leaving the slerp mode is enough for the kit to accept the
    // joint, as the locked twist motion at the end confirms.
    joint.SetRotationDriveMode(0);
    joint.SetSwapBodies(true);
    joint.AwakeAfterLoad(kAwakeFromCode);
    const PhysicsKitJointDesc desc = KitDesc(joint, kKitJointD6);
    EXPECT_EQ(desc.actors[0], nullptr) << "the world in slot 0";
    EXPECT_EQ(desc.actors[1], static_cast<Rigidbody*>(object.FindComponent(Rigidbody::kClassID))->GetActor());
    // The anchor is at the body's own origin, so its world point is the position of the block, (1,
    // 2, 3). With the bodies swapped, that point is in slot 0 and the body's local point is in
    // slot 1.
    EXPECT_EQ(desc.localAnchor[0], Vector3f(1, 2, 3)) << "the world frame at index 0";
    EXPECT_EQ(desc.localAnchor[1], Vector3f(0, 0, 0));
    EXPECT_EQ(desc.twistMotion, kKitMotionLocked);
}

// The targets name where the connected side stands relative to the joint's
// own body: a body joined to the world goes the other way of its target
// position, speed and rotation, and with its bodies swapped it goes the way
// of each.
TEST_F(JointTest, AConfigurableJointDrivesItsBodyAgainstItsTargetsAndWithThemWhenSwapped)
{
    enum TargetKind
    {
        kTargetPosition,
        kTargetVelocity,
        kTargetRotation
    };
    const char* const names[] = {"position", "velocity", "rotation"};
    const float halfAngle = 0.3F;
    // A turn of 0.6 radians about x: a quaternion holds the sine and cosine of half the angle,
    // here 0.3.
    const Quaternionf twist(std::sin(halfAngle), 0, 0, std::cos(halfAngle));
    // Two directions times three kinds of target give six rounds, each with its own body and joint
    // that are destroyed at the end.
    for (bool swap : {false, true})
    {
        for (TargetKind kind : {kTargetPosition, kTargetVelocity, kTargetRotation})
        {
            SCOPED_TRACE(testing::Message() << names[kind] << (swap ? ", bodies swapped" : ""));
            GameObject& object = Body("Slider", Vector3f(0, 0, 0));
            ConfigurableJoint& joint = Joined<ConfigurableJoint>(object);
            joint.SetAxis(Vector3f(1, 0, 0));
            joint.SetSecondaryAxis(Vector3f(0, 1, 0));
            joint.SetSwapBodies(swap);
            // A first value of 1 makes the drive seek a position or an angle, and the 2 used
            // further down makes it seek a speed. The last number bounds the force and is the
            // largest float here, so the drive is not held back by it.
            const JointDrive toPosition{1, 100.0F, 20.0F, 3.4028235e38F};
            if (kind == kTargetRotation)
            {
                // Only the twist about x is free, so the angular x drive is the one thing that can
                // move the body.
                joint.SetMotions(ConfigurableJoint::Motions{0, 0, 0, 2, 0, 0});
                joint.SetAngularXDrive(toPosition);
                joint.SetTargetRotation(twist);
            }
            else
            {
                // Only x is free. The locked y holds the body up against gravity, so its position
                // along x shows the drive and nothing else.
                joint.SetMotions(ConfigurableJoint::Motions{2, 0, 0, 0, 0, 0});
                joint.SetXDrive(kind == kTargetPosition ? toPosition : JointDrive{2, 0.0F, 0.0F, 100.0F});
                if (kind == kTargetPosition)
                    joint.SetTargetPosition(Vector3f(0.5F, 0, 0));
                else
                    joint.SetTargetVelocity(Vector3f(0.5F, 0, 0));
            }
            joint.AwakeAfterLoad(kAwakeFromCode);
            ASSERT_NE(joint.GetKitJoint(), nullptr);
            // A hundred steps are long enough for a position or angle drive to settle on its
            // target, and they fix the distance covered by the speed drive.
            for (int i = 0; i < 100; ++i)
                CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
            const float sign = swap ? 1.0F : -1.0F;
            const Transform& t = TransformOf(object);
            if (kind == kTargetRotation)
            {
                const Quaternionf r = t.GetRotation();
                // The arc tangent of x and w keeps the sign of the turn, which an arc cosine of w
                // would lose. The result must be 0.6 with the bodies swapped and -0.6 without.
                EXPECT_NEAR(2.0F * std::atan2(r.x, r.w), 2.0F * halfAngle * sign, 0.02F);
            }
            else
            {
                const float seconds = 100.0F * 0.02F; // the fixed step with no time manager
                // The position drive ends at 0.5 and stays there. The speed drive keeps moving for
                // 100 steps of 0.02, two seconds, and so covers 0.5 * 2 = 1.0. The sign is
                // negative unless the bodies are swapped.
                EXPECT_NEAR(t.GetPosition().x, kind == kTargetPosition ? 0.5F * sign : 0.5F * seconds * sign, 0.02F);
            }
            DestroyObjectImmediate(&object);
        }
    }
}

// A target rotation from the data that is not finite has no angles to drive
// to: the kit refuses the joint rather than turn its body to NaN. One whose
// parts are too large to square in float is still a rotation and is driven to.
TEST_F(JointTest, AConfigurableJointTargetRotationThatIsNotFiniteIsRefusedAndALongOneIsDrivenTo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float halfAngle = 0.3F;
    const float s = std::sin(halfAngle), c = std::cos(halfAngle);
    const struct
    {
        const char* name;
        Quaternionf target;
        bool made;
    } cases[] = {
        {"a NaN part", Quaternionf(nan, 0, 0, 1), false},
        {"an infinite part", Quaternionf(inf, 0, 0, 1), false},
        {"parts beyond the float square", Quaternionf(s * 1e38F, 0, 0, c * 1e38F), true},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        GameObject& object = Body("Wheel", Vector3f(0, 0, 0));
        ConfigurableJoint& joint = Joined<ConfigurableJoint>(object);
        joint.SetAxis(Vector3f(1, 0, 0));
        joint.SetSecondaryAxis(Vector3f(0, 1, 0));
        joint.SetMotions(ConfigurableJoint::Motions{0, 0, 0, 2, 0, 0});
        joint.SetAngularXDrive(JointDrive{1, 100.0F, 20.0F, 3.4028235e38F});
        joint.SetTargetRotation(k.target);
        // Made anew: a refused reload would leave the joint made when it was added.
        joint.ReleaseKitJoint();
        m_Log.Clear();
        joint.AwakeAfterLoad(kAwakeFromCode);
        EXPECT_EQ(joint.GetKitJoint() != nullptr, k.made);
        EXPECT_EQ(CountLogged("invalid joint description"), k.made ? 0 : 1);
        // The steps run for the refused cases too. The body then falls without a joint, and its
        // position must stay finite.
        for (int i = 0; i < 100; ++i)
            CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
        const PhysicsKitActor* actor = static_cast<Rigidbody*>(object.FindComponent(Rigidbody::kClassID))->GetActor();
        ASSERT_NE(actor, nullptr);
        const Vector3f p = actor->GetGlobalPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        if (k.made)
        {
            // Joined to the world, the body turns the other way of its target.
            const Quaternionf r = TransformOf(object).GetRotation();
            EXPECT_NEAR(2.0F * std::atan2(r.x, r.w), -2.0F * halfAngle, 0.02F);
        }
        DestroyObjectImmediate(&object);
    }
}

TEST_F(JointTest, AJointBrokenByAForceBeyondItsLimitIsReportedAndGoneAfterTheStep)
{
    GameObject& object = Body("Crate", Vector3f(0, 5, 0));
    PhysicsMessageProbe& probe = AddComponent<PhysicsMessageProbe>(object);
    probe.label = "Crate";
    FixedJoint& joint = Joined<FixedJoint>(object);
    // Holding the crate against gravity takes more than 2.0, so the first step is enough to break
    // the joint.
    joint.SetBreakForce(2.0F);
    joint.AwakeAfterLoad(kAwakeFromCode);
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    // The id is taken before the step because the component is destroyed in it; afterwards the
    // reference may not be used, while the id can still be looked up.
    const InstanceID id = joint.GetInstanceID();
    CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
    EXPECT_EQ(ObjectFromInstanceId(id), nullptr) << "destroyed after the step";
    bool heard = false;
    // rfind with start 0 can match only at the beginning of the line, so this is a prefix test.
    // What follows the message name in the log line is not checked.
    for (const std::string& line : SceneLog())
        heard = heard || line.rfind("Crate OnJointBreak ", 0) == 0;
    EXPECT_TRUE(heard);
    // A strong one holds.
    GameObject& other = Body("Anvil", Vector3f(5, 5, 0));
    FixedJoint& strong = Joined<FixedJoint>(other);
    strong.SetBreakForce(1000.0F);
    strong.AwakeAfterLoad(kAwakeFromCode);
    for (int i = 0; i < 10; ++i)
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
    // The break test must not destroy every loaded joint: with a limit of 1000 the same kind of
    // joint keeps simulating, and the body stays at its height of 5 for all ten steps.
    ASSERT_NE(strong.GetKitJoint(), nullptr);
    EXPECT_EQ(strong.GetKitJoint()->GetState(), kKitJointSimulating);
    EXPECT_NEAR(TransformOf(other).GetPosition().y, 5.0F, 0.02F);
}

TEST_F(JointTest, AJointWithoutARigidbodyMakesNoKitJointAndSaysSoOnce)
{
    GameObject& object = MakeObject("Loose", Vector3f(0, 0, 0));
    HingeJoint& hinge = Joined<HingeJoint>(object);
    hinge.AwakeAfterLoad(kAwakeFromCode);
    // The second Create and the change of axis both meet the same missing body, yet the message
    // count below must still be 1.
    hinge.AwakeAfterLoad(kAwakeFromCode);
    hinge.SetAxis(Vector3f(0, 1, 0));
    EXPECT_EQ(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(MainScene().GetJointCount(), 0u);
    EXPECT_EQ(CountLogged("HingeJoint requires a Rigidbody on its GameObject; no joint is made."), 1);
    // A body added later is joined at the next Create.
    AddComponent<Rigidbody>(object).AwakeAfterLoad(kAwakeFromCode);
    hinge.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_NE(hinge.GetKitJoint(), nullptr);
}

TEST_F(JointTest, SettingsReloadTheKitJointInPlaceAndABodyChangeMakesANewOne)
{
    GameObject& a = Body("A", Vector3f(0, 0, 0));
    GameObject& b = Body("B", Vector3f(4, 0, 0));
    HingeJoint& hinge = Joined<HingeJoint>(a);
    hinge.SetAnchor(Vector3f(1, 0, 0));
    hinge.AwakeAfterLoad(kAwakeFromCode);
    // The address is kept to tell a reload from a new joint: as long as GetKitJoint returns this
    // pointer, the joint was changed in place.
    PhysicsKitJoint* first = hinge.GetKitJoint();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(KitDesc(hinge, kKitJointRevolute).localAnchor[1], Vector3f(1, 0, 0)) << "the world point of the anchor";
    // The collision switch reloads the same kit joint.
    hinge.SetEnableCollision(true);
    EXPECT_EQ(hinge.GetKitJoint(), first);
    EXPECT_NE(KitDesc(hinge, kKitJointRevolute).jointFlags & kKitJointCollisionEnabled, 0u);
    // A new anchor rewrites the frames of the same joint.
    hinge.SetAnchor(Vector3f(0, 2, 0));
    EXPECT_EQ(hinge.GetKitJoint(), first);
    EXPECT_EQ(KitDesc(hinge, kKitJointRevolute).localAnchor[0], Vector3f(0, 2, 0));
    // Settings alone reload without new frames.
    hinge.SetUseMotor(true);
    hinge.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_EQ(hinge.GetKitJoint(), first);
    EXPECT_EQ(KitDesc(hinge, kKitJointRevolute).revoluteFlags, (uint32_t)kKitRevoluteMotorEnabled);
    // Another body: a new kit joint on both actors.
    hinge.SetConnectedBody(b.FindComponent(Rigidbody::kClassID)->GetInstanceID());
    hinge.AwakeAfterLoad(kAwakeFromCode);
    // The scene's joint count is compared and not the address, since memory that was freed may be
    // handed out again for the new joint. A count of 1 shows that the old joint is gone and one
    // new joint took its place.
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(MainScene().GetJointCount(), 1u) << "the old one was released";
    EXPECT_EQ(KitDesc(hinge, kKitJointRevolute).actors[1], static_cast<Rigidbody*>(b.FindComponent(Rigidbody::kClassID))->GetActor());
    // Deactivated, the joint gives its kit joint up.
    a.Deactivate(kDeactivateWithGameObject);
    EXPECT_EQ(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(MainScene().GetJointCount(), 0u);
}

TEST_F(JointTest, TheCharacterJointDrivesTowardsTheRotationItHadAtCreateAndTheConfigurableAxisCanStayInTheWorld)
{
    GameObject& arm = Body("Arm", Vector3f(0, 0, 0));
    // An eighth of a turn, 45 degrees, about y: 0.3827 and 0.9239 are the sine and cosine of 22.5
    // degrees.
    const Quaternionf turned(0, 0.38268343F, 0, 0.92387953F);
    TransformOf(arm).SetRotation(turned);
    CharacterJoint& joint = Joined<CharacterJoint>(arm);
    joint.AwakeAfterLoad(kAwakeFromCode);
    const Quaternionf q = joint.GetJointFrameRotation();
    // The kit receives the inverse of the target rotation, carried into the frame of the joint by
    // q. For a unit quaternion the conjugate is the inverse.
    const Quaternionf expected = q * Conjugate(joint.GetTargetRotation()) * Conjugate(q);
    const Quaternionf sent = KitDesc(joint, kKitJointD6).driveOrientation;
    // A quaternion and its negative describe the same rotation, so either sign is accepted.
    EXPECT_TRUE(CompareApproximately(sent, expected, 1e-4F) || CompareApproximately(sent, expected * -1.0F, 1e-4F));
    EXPECT_TRUE(CompareApproximately(joint.GetTargetRotation(), turned, 1e-5F));

    GameObject& block = Body("Block", Vector3f(5, 0, 0));
    TransformOf(block).SetRotation(turned);
    ConfigurableJoint& free = Joined<ConfigurableJoint>(block);
    free.SetAxis(Vector3f(0, 0, 1));
    free.SetConfiguredInWorldSpace(true);
    Vector3f anchor, axis, normal;
    free.CalculateGlobalFrame(anchor, axis, normal);
    EXPECT_EQ(axis, Vector3f(0, 0, 1)) << "a world direction as it is";
    free.SetConfiguredInWorldSpace(false);
    free.CalculateGlobalFrame(anchor, axis, normal);
    // Taken as a local direction, z turns 45 degrees about y along with the block and gets an x
    // part of 0.7071. Two calls with nothing but the switch changed show that the frame is worked
    // out anew at each call.
    EXPECT_NEAR(axis.x, 0.70710677F, 1e-5F) << "turned with the block";
}

TEST_F(JointTest, TheSwingAndSecondaryAxesAndTheCollisionSwitchReloadTheSixDegreeJointsInPlace)
{
    // A quarter turn's half about y: the body's z is the world's (0.7071, 0, 0.7071).
    const Quaternionf turned(0, 0.38268343F, 0, 0.92387953F);
    const Vector3f worldZ(0.70710677F, 0.0F, 0.70710677F);
    enum Kind
    {
        kCharacter,
        kConfigurable,
        kConfigurableSwapped,
        kFixed
    };
    const struct
    {
        const char* name;
        Kind kind;
        // The slot that holds the joint's own body: 0 as a rule, 1 when the bodies are swapped.
        // The world is in the other slot.
        int ownSlot;
    } cases[] = {{"character", kCharacter, 0}, {"configurable", kConfigurable, 0}, {"configurable, bodies swapped", kConfigurableSwapped, 1},
                 {"fixed", kFixed, 0}};
    float x = 0.0F;
    for (const auto& t : cases)
    {
        SCOPED_TRACE(t.name);
        GameObject& object = Body(t.name, Vector3f(x, 0, 0));
        // The objects stay alive until the end of the test, as the final count of 4 needs them.
        // Five units between the unit boxes keep them from touching.
        x += 5.0F;
        TransformOf(object).SetRotation(turned);
        Joint* joint = nullptr;
        if (t.kind == kCharacter)
            joint = &Joined<CharacterJoint>(object);
        else if (t.kind == kFixed)
            joint = &Joined<FixedJoint>(object);
        else
        {
            ConfigurableJoint& configurable = Joined<ConfigurableJoint>(object);
            configurable.SetSwapBodies(t.kind == kConfigurableSwapped);
            joint = &configurable;
        }
        joint->SetAxis(Vector3f(1, 0, 0));
        joint->AwakeAfterLoad(kAwakeFromCode);
        PhysicsKitJoint* first = joint->GetKitJoint();
        ASSERT_NE(first, nullptr);
        // A copy of the joint as first made. The later checks compare with it, to show that a
        // reload changes nothing beyond the setting in question.
        const PhysicsKitJointDesc before = KitDesc(*joint, kKitJointD6);
        // The fixed joint has no second axis to set, so it takes part only in the collision switch
        // below.
        if (t.kind == kCharacter || t.kind == kConfigurable || t.kind == kConfigurableSwapped)
        {
            if (t.kind == kCharacter)
                static_cast<CharacterJoint*>(joint)->SetSwingAxis(Vector3f(0, 0, 1));
            else
                static_cast<ConfigurableJoint*>(joint)->SetSecondaryAxis(Vector3f(0, 0, 1));
            EXPECT_EQ(joint->GetKitJoint(), first) << "the same kit joint takes the new frames";
            const PhysicsKitJointDesc desc = KitDesc(*joint, kKitJointD6);
            const int world = 1 - t.ownSlot;
            // The new normal is given in the space of the body, so on the body's side it is plain
            // z. The world side must see it at (0.7071, 0, 0.7071), as the body is turned by 45
            // degrees.
            EXPECT_NEAR(desc.localNormal[t.ownSlot].z, 1.0F, 1e-5F) << "the body's own z";
            EXPECT_NEAR(desc.localNormal[t.ownSlot].y, 0.0F, 1e-5F);
            EXPECT_NEAR(desc.localNormal[world].x, worldZ.x, 1e-5F) << "the world side sees it turned with the body";
            EXPECT_NEAR(desc.localNormal[world].z, worldZ.z, 1e-5F);
            EXPECT_NEAR(desc.localAxis[t.ownSlot].x, before.localAxis[t.ownSlot].x, 1e-6F) << "the axis stays";
            EXPECT_EQ(desc.localAnchor[world], before.localAnchor[world]) << "anchors are not rewritten";
            EXPECT_EQ(desc.twistMotion, before.twistMotion);
        }
        // The collision switch on and off again, keeping the rest of the joint.
        for (bool enable : {true, false})
        {
            joint->SetEnableCollision(enable);
            EXPECT_EQ(joint->GetKitJoint(), first);
            const PhysicsKitJointDesc desc = KitDesc(*joint, kKitJointD6);
            EXPECT_EQ((desc.jointFlags & kKitJointCollisionEnabled) != 0, enable);
            EXPECT_EQ(joint->GetEnableCollision(), enable);
            EXPECT_EQ(desc.maxForce, before.maxForce);
            EXPECT_NEAR(desc.twistLimitLow.value, before.twistLimitLow.value, 1e-5F);
            EXPECT_NEAR(desc.twistLimitHigh.value, before.twistLimitHigh.value, 1e-5F);
            EXPECT_EQ(desc.swing1Motion, before.swing1Motion);
            EXPECT_EQ(desc.d6Flags, before.d6Flags);
        }
    }
    EXPECT_EQ(MainScene().GetJointCount(), 4u) << "no joint was made twice";
}

TEST_F(JointTest, AJointALogHandlerDestroysWhileItIsMadeLeavesNoKitJointBehind)
{
    const char* const kRefused = "invalid joint description"; // the kit's refusal
    const struct
    {
        // Each case names the text of the error that triggers the handler. The hinge limit of -400
        // is reported by the component while it prepares the joint; a bounce of 2 and negative
        // springs are turned down by the kit. The joint can therefore be destroyed at different
        // points of its creation.
        const char* name;
        const char* text;
        bool withBody;
        bool madeBefore; // a kit joint exists already: the refusal comes from the reload
        Joint& (*add)(GameObject& object);
        void (*spoil)(Joint& joint);
    } cases[] = {
        {"hinge limit", "out of bounds", true, false,
         [](GameObject& o) -> Joint& { return AddComponent<HingeJoint>(o); },
         [](Joint& j) { static_cast<HingeJoint&>(j).SetLimits(JointLimits{-400.0F, 0.0F, 0.0F, 30.0F, 0.0F, 0.0F}); }},
        {"hinge bounce", kRefused, true, false,
         [](GameObject& o) -> Joint& { return AddComponent<HingeJoint>(o); },
         [](Joint& j) { static_cast<HingeJoint&>(j).SetLimits(JointLimits{-30.0F, 2.0F, 0.0F, 30.0F, 0.0F, 0.0F}); }},
        {"character swing spring", kRefused, true, false,
         [](GameObject& o) -> Joint& { return AddComponent<CharacterJoint>(o); },
         [](Joint& j) { static_cast<CharacterJoint&>(j).SetSwing1Limit(SoftJointLimit{40.0F, 0.0F, -1.0F, 0.0F}); }},
        {"configurable drive spring, reloaded", kRefused, true, true,
         [](GameObject& o) -> Joint& { return AddComponent<ConfigurableJoint>(o); },
         [](Joint& j) {
             JointDrive drive;
             drive.positionSpring = -1.0F;
             static_cast<ConfigurableJoint&>(j).SetXDrive(drive);
         }},
    };
    // Without a body it says so as it is added.
    {
        SCOPED_TRACE("hinge without a body");
        GameObject& object = MakeObject("Loose", Vector3f(0, 0, 0));
        // The hinge is made unattached, so that the handler can refer to it before it is added.
        // The message comes while the component is being added, which is too early for a reference
        // returned by AddComponent.
        HingeJoint& hinge = Make<HingeJoint>();
        const InstanceID id = hinge.GetInstanceID();
        TestSupport::LogReaction reaction(kLogKindError, "requires a Rigidbody",
                                          [&hinge] { DestroyObjectImmediate(&hinge); });
        object.AddComponentInternal(&hinge);
        EXPECT_TRUE(reaction.Ran());
        EXPECT_EQ(ObjectFromInstanceId(id), nullptr);
        EXPECT_EQ(MainScene().GetJointCount(), 0u);
        DestroyObjectImmediate(&object);
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& object = c.withBody ? Body("Door", Vector3f(0, 0, 0)) : MakeObject("Loose", Vector3f(0, 0, 0));
        Joint& joint = c.add(object);
        // Needed for the reload case: a valid kit joint exists first, so that the refusal comes
        // from changing that joint and not from making a new one.
        if (c.madeBefore)
        {
            joint.AwakeAfterLoad(kAwakeFromCode);
            ASSERT_NE(joint.GetKitJoint(), nullptr);
        }
        c.spoil(joint);
        const InstanceID id = joint.GetInstanceID();
        // The handler must be in place before AwakeAfterLoad, as it destroys the joint in the
        // middle of that call. After it the reference is dead, and the checks below use only the
        // id taken beforehand.
        TestSupport::LogReaction reaction(kLogKindError, c.text, [&joint] { DestroyObjectImmediate(&joint); });
        m_Log.Clear();
        joint.AwakeAfterLoad(kAwakeFromCode);
        EXPECT_TRUE(reaction.Ran());
        EXPECT_EQ(ObjectFromInstanceId(id), nullptr);
        EXPECT_EQ(MainScene().GetJointCount(), 0u);
        // A step after the destruction would run into anything the scene still held for the joint.
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
        DestroyObjectImmediate(&object);
    }
}

// The refusal of a configurable joint's reload runs the log handler, which
// may destroy the connected body (or its game object) there: the kit lets go
// of the joint, and it was made again with the freed body's actor. No joint
// is made for the refused settings; once they are sane it is made to the
// world.
TEST_F(JointTest, AConfigurableJointWhoseConnectedBodyALogHandlerDestroysAtARefusedReloadIsMadeToTheWorld)
{
    // Destroying the body alone leaves its game object behind, while destroying the object takes
    // the body with it. The joint loses its connected actor either way.
    for (const bool wholeObject : {false, true})
    {
        SCOPED_TRACE(wholeObject ? "connected game object destroyed" : "connected body destroyed");
        GameObject& object = Body("Door", Vector3f(0, 0, 0));
        GameObject& frame = Body("Frame", Vector3f(2, 0, 0));
        auto& frameBody = *static_cast<Rigidbody*>(frame.FindComponent(Rigidbody::kClassID));
        ConfigurableJoint& joint = Joined<ConfigurableJoint>(object);
        joint.SetConnectedBody(frameBody.GetInstanceID());
        joint.AwakeAfterLoad(kAwakeFromCode);
        ASSERT_NE(joint.GetKitJoint(), nullptr);
        // Shows that the joint really hangs on the frame before the reload; the last check of the
        // test expects a null here.
        ASSERT_NE(KitDesc(joint, kKitJointD6).actors[1], nullptr);
        JointDrive drive;
        drive.positionSpring = -1.0F;
        joint.SetXDrive(drive);
        // Both ids are read now, because the references to the frame and its body may be dead once
        // the handler has run.
        const InstanceID frameId = frame.GetInstanceID();
        const InstanceID frameBodyId = frameBody.GetInstanceID();
        {
            // The inner block ends the life of the handler before the joint is created again
            // below, so it cannot react to anything logged later.
            TestSupport::LogReaction reaction(kLogKindError, "invalid joint description", [&] {
                if (wholeObject)
                    DestroyObjectImmediate(&frame);
                else
                    DestroyObjectImmediate(&frameBody);
            });
            joint.AwakeAfterLoad(kAwakeFromCode);
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(ObjectFromInstanceId(frameBodyId), nullptr);
        // The game object may be gone only in the round that destroyed all of it.
        EXPECT_EQ(ObjectFromInstanceId(frameId) == nullptr, wholeObject);
        EXPECT_EQ(joint.GetKitJoint(), nullptr) << "the refused settings make no joint";
        EXPECT_EQ(MainScene().GetJointCount(), 0u);

        // A default drive removes the reason for the refusal. The connected body is still the
        // destroyed one, so it resolves to nothing and the joint is made to the world.
        joint.SetXDrive(JointDrive());
        joint.AwakeAfterLoad(kAwakeFromCode);
        ASSERT_NE(joint.GetKitJoint(), nullptr);
        EXPECT_EQ(KitDesc(joint, kKitJointD6).actors[1], nullptr) << "joined to the world";
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
        DestroyObjectImmediate(&object);
        // The frame is left over only when just its body was destroyed. Looking it up by id covers
        // both rounds without touching a dead reference.
        if (Object* left = ObjectFromInstanceId(frameId))
            DestroyObjectImmediate(left);
    }
}
