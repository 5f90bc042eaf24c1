// Joints of the kit over real Bullet: revolute limits and motors, distance
// ranges, locked six-degree joints, breaking by force and by torque apart,
// the descriptions the kit refuses, and the probes of wheels and swept capsules.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitAllocator.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

using Kit = PhysicsKitTestScene;

namespace
{
// Fifty ticks make one second, so a Step count divided by 50 is the simulated time in seconds.
constexpr float kJointStep = 1.0F / 50.0F;
constexpr float kJointPi = 3.14159265F;
constexpr float kJointInfinity = std::numeric_limits<float>::infinity();

// Stands in for the owner of the joints: it notes what broke and answers whether the scene should
// release the joint. With release true the recorded pointers outlive their joints, so they may be
// compared but not followed.
struct BreakRecorder final : public PhysicsKitJointBreakReport
{
    bool OnJointBreak(float force, PhysicsKitJoint& joint) override
    {
        forces.push_back(force);
        joints.push_back(&joint);
        // True has the scene release the joint, which lowers its joint count; false leaves the
        // joint in the scene in the broken state, to be released by hand.
        return release;
    }
    std::vector<float> forces;
    std::vector<PhysicsKitJoint*> joints;
    bool release = true;
};

// A door: a 1 x 2 x 0.1 box whose hinge runs up its left edge at the world origin.
PhysicsKitActor* JointDoor(Kit& kit)
{
    // The box sizes are half extents, so the centre lies 0.5 from the left edge. Placing it at x
    // 0.5 puts that edge on the world origin, where DoorHinge expects it.
    return kit.Dynamic(Kit::Box(Vector3f(0.5F, 1.0F, 0.05F)), Vector3f(0.5F, 0.0F, 0.0F));
}

// Describes a hinge between the door and the world, since the second actor is left unset. The
// anchor -0.5 on a door centred at 0.5 meets the world anchor at 0, and the axes and normals
// agree, so the hinge starts at angle 0 without strain. Limits, motor and spring are left to the
// caller, who must also raise their flags.
PhysicsKitJointDesc DoorHinge(PhysicsKitActor* door)
{
    PhysicsKitJointDesc desc(kKitJointRevolute);
    desc.actors[0] = door;
    desc.localAnchor[0] = Vector3f(-0.5F, 0.0F, 0.0F);
    desc.localAxis[0] = Vector3f(0, 1, 0);
    desc.localNormal[0] = Vector3f(1, 0, 0);
    desc.localAnchor[1] = Vector3f(0, 0, 0);
    desc.localAxis[1] = Vector3f(0, 1, 0);
    desc.localNormal[1] = Vector3f(1, 0, 0);
    return desc;
}

// The door's turn about world +y (right hand), from where it started.
float DoorYaw(const PhysicsKitActor& door)
{
    // Turned by an angle a, the centre is at (0.5 cos a, 0, -0.5 sin a), hence the minus on z. A
    // quarter turn puts it at (0, 0, -0.5) and gives atan2(0.5, 0), half of pi. This measures the
    // angle without asking the joint, and holds while the hinge keeps the edge at the origin.
    const Vector3f p = door.GetGlobalPosition();
    return std::atan2(-p.z, p.x);
}

// A wheel of the test car: 0.4 m radius on 0.3 m of travel, spring 2000, damper 200.
PhysicsKitShapeDesc CarWheel(const Vector3f& position)
{
    // The other fields, the tire curves among them, keep the kit's defaults; the wheel test relies
    // on this when it reads the extremum slip back as 1.
    PhysicsKitShapeDesc wheel;
    wheel.type = kKitShapeWheel;
    wheel.radius = 0.4F;
    wheel.suspensionTravel = 0.3F;
    wheel.suspension.spring = 2000.0F;
    wheel.suspension.damper = 200.0F;
    wheel.inverseWheelMass = 1.0F;
    wheel.localPose.position = position;
    return wheel;
}
} // namespace

// Checks the hinge's own angle against the door's measured turn while it moves freely, then both
// limits by reversing the motor on the same joint.
TEST(KitJointTest, AHingeMotorTurnsTheDoorUntilItsUpperLimitAndTheAngleFollowsTheAxis)
{
    Kit kit(Vector3f(0, 0, 0));
    PhysicsKitActor* door = JointDoor(kit);
    PhysicsKitJointDesc desc = DoorHinge(door);
    desc.revoluteFlags = kKitRevoluteLimitEnabled | kKitRevoluteMotorEnabled;
    desc.limitLow.value = -0.5F;
    desc.limitHigh.value = 1.0F;
    desc.motor.velocityTarget = 2.0F;
    desc.motor.maxForce = 50.0F;
    PhysicsKitJoint* hinge = kit.scene->CreateJoint(desc);
    ASSERT_NE(hinge, nullptr);
    // At 2 radians a second, 0.2 seconds turns the door by at most 0.4, still short of the limit
    // at 1, so the two angles are compared while the door is in motion.
    kit.Step(kJointStep, 10);
    EXPECT_GT(hinge->GetAngle(), 0.1F);
    EXPECT_NEAR(hinge->GetAngle(), DoorYaw(*door), 0.02F) << "positive angles turn the door about its axis";
    // Two more seconds would carry the door about 4 radians further if nothing stopped it.
    kit.Step(kJointStep, 100);
    EXPECT_NEAR(hinge->GetAngle(), 1.0F, 0.05F);
    EXPECT_NEAR(door->GetGlobalPosition().y, 0.0F, 0.01F) << "the hinge holds the edge";
    // Turned round, the motor stops at the lower limit.
    desc.motor.velocityTarget = -2.0F;
    // Changes the living joint in place, so the door starts from the upper limit. The 1.5 radians
    // down to the lower one take 0.75 of the two seconds.
    ASSERT_TRUE(hinge->LoadFromDesc(desc));
    kit.Step(kJointStep, 100);
    EXPECT_NEAR(hinge->GetAngle(), -0.5F, 0.05F);
}

// A hinge's limits are hard stops whatever hardness its two limits carry
// (the engine's hinges send 0, the kit's default is 1): the door thrown at
// either limit stops there, the same way for every hardness, and the
// hardness values are kept for the read-back, each with its own limit.
TEST(KitJointTest, AHingeLimitStopsTheDoorHardWhateverItsHardness)
{
    // Gathers the farthest angle of each throw, two for each hardness: even places hold the upward
    // throws, odd places the downward ones.
    std::vector<float> widest;
    for (float hardness : {0.0F, 0.5F, 1.0F})
    {
        SCOPED_TRACE(testing::Message() << "hardness " << hardness);
        Kit kit(Vector3f(0, 0, 0));
        PhysicsKitActor* door = JointDoor(kit);
        // Without damping the door arrives at the limit with the speed it was thrown at, so that
        // the stop alone has to take it away.
        ASSERT_TRUE(door->SetAngularDamping(0.0F));
        PhysicsKitJointDesc desc = DoorHinge(door);
        desc.revoluteFlags = kKitRevoluteLimitEnabled;
        desc.limitLow = {-0.4F, 0.0F, hardness};
        // The two limits get different hardnesses, 0 and 1 or 1 and 0, so a read-back that mixed
        // up low and high would fail; at 0.5 they are equal.
        desc.limitHigh = {0.6F, 0.0F, 1.0F - hardness};
        PhysicsKitJoint* hinge = kit.scene->CreateJoint(desc);
        ASSERT_NE(hinge, nullptr);
        PhysicsKitJointDesc kept(kKitJointRevolute);
        hinge->SaveToDesc(kept);
        EXPECT_EQ(kept.limitLow.hardness, hardness);
        EXPECT_EQ(kept.limitHigh.hardness, 1.0F - hardness);
        for (float thrown : {6.0F, -6.0F})
        {
            SCOPED_TRACE(testing::Message() << "thrown at " << thrown);
            // Thrown about the hinge: the edge stays, the centre 0.5 out moves round it.
            const Vector3f p = door->GetGlobalPosition();
            ASSERT_TRUE(door->SetAngularVelocity(Vector3f(0, thrown, 0)));
            // The velocity of the centre is the spin crossed with its arm from the hinge. At p
            // (0.5, 0, 0) a throw of 6 gives (0, 0, -3). Spin alone would fight the anchor, and
            // the solver would change the speed of the throw.
            ASSERT_TRUE(door->SetLinearVelocity(Vector3f(thrown * p.z, 0, -thrown * p.x)));
            const float limit = thrown > 0.0F ? 0.6F : -0.4F;
            float farthest = 0.0F;
            // Stepping one tick at a time catches a brief overshoot that the angle after a second
            // would no longer show. At 6 radians a second a tick turns the door by 0.12, twice the
            // tolerance of 0.06, so running on for even one full tick past the limit fails.
            for (int i = 0; i < 50; ++i)
            {
                kit.Step(kJointStep);
                // The second throw starts from the upper limit, yet farthest starts at 0; taking
                // the minimum still ends at the lower limit, since that is below 0.
                farthest = thrown > 0.0F ? std::max(farthest, hinge->GetAngle()) : std::min(farthest, hinge->GetAngle());
            }
            EXPECT_NEAR(farthest, limit, 0.06F) << "no further than the limit";
            EXPECT_NEAR(hinge->GetAngle(), limit, 0.02F) << "held at it";
            EXPECT_NEAR(DoorYaw(*door), limit, 0.03F);
            widest.push_back(farthest);
        }
    }
    ASSERT_EQ(widest.size(), 6u);
    // Starts at 2 because the first two entries are the reference, and i % 2 picks the one thrown
    // the same way: entry 4 is held against 0, entry 5 against 1.
    for (size_t i = 2; i < widest.size(); ++i)
        EXPECT_NEAR(widest[i], widest[i % 2], 1e-4F) << "the same stop for every hardness";
}

// A motor drives the door up to its target either way; thrown faster than
// the target, a free-spinning motor lets it run on where a plain one brakes
// it back. With a target of 0 a free-spinning motor never brakes.
TEST(KitJointTest, AFreeSpinningMotorDrivesButNeverBrakes)
{
    // The range low to high is the spin allowed half a second after the throw. Rows thrown past
    // the target in its own direction part the two motors: a plain one is back near 1, a
    // free-spinning one still turns at 2.5 or more. The row thrown at -4 against a target of 1
    // shows that a free-spinning motor still turns round a door moving the wrong way.
    const struct
    {
        int32_t freeSpin;
        float target;
        float thrown;
        float low, high;
    } cases[] = {
        {0, 1.0F, 4.0F, 0.8F, 1.2F}, {1, 1.0F, 4.0F, 2.5F, 4.5F},  {0, -1.0F, -4.0F, -1.2F, -0.8F},
        {1, -1.0F, -4.0F, -4.5F, -2.5F}, {1, 1.0F, -4.0F, 0.8F, 1.2F}, {1, 0.0F, 3.0F, 2.0F, 3.5F},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "free spin " << c.freeSpin << ", target " << c.target << ", thrown " << c.thrown);
        Kit kit(Vector3f(0, 0, 0));
        PhysicsKitActor* door = JointDoor(kit);
        ASSERT_TRUE(door->SetAngularDamping(0.0F));
        PhysicsKitJointDesc desc = DoorHinge(door);
        desc.revoluteFlags = kKitRevoluteMotorEnabled;
        desc.motor.velocityTarget = c.target;
        desc.motor.maxForce = 20.0F;
        desc.motor.freeSpin = c.freeSpin;
        PhysicsKitJoint* hinge = kit.scene->CreateJoint(desc);
        ASSERT_NE(hinge, nullptr);
        // The throw comes after a second of driving, so the motor is known to work before its
        // braking is judged.
        kit.Step(kJointStep, 50);
        EXPECT_NEAR(door->GetAngularVelocity().y, c.target, 0.05F) << "the motor reaches its target";
        // Thrown about the hinge: the edge stays, the centre 0.5 out moves round it.
        const Vector3f p = door->GetGlobalPosition();
        door->SetAngularVelocity(Vector3f(0, c.thrown, 0));
        // As in the limit test, the centre gets the velocity that belongs to the spin, so that the
        // hinge takes none of the throw away.
        door->SetLinearVelocity(Vector3f(c.thrown * p.z, 0, -c.thrown * p.x));
        kit.Step(kJointStep, 25);
        const float speed = door->GetAngularVelocity().y;
        EXPECT_GT(speed, c.low);
        EXPECT_LT(speed, c.high);
        EXPECT_NEAR(door->GetGlobalPosition().y, 0.0F, 0.01F) << "the hinge holds the edge";
    }
}

// A twist limit with a spring in it gives way to a steady torque by about
// the torque over the spring; without one it holds hard.
TEST(KitJointTest, ASoftLimitsSpringAndDamperHoldBeyondItWhereAHardOneStops)
{
    const float torque = 2.0F;
    const float limit = 0.2F;
    // Larger than any angle, so the first real spring passes the comparison with its forerunner.
    float previousBeyond = 1e9F;
    for (float spring : {0.0F, 10.0F, 40.0F, 1.0e4F})
    {
        SCOPED_TRACE(spring);
        Kit kit(Vector3f(0, 0, 0));
        PhysicsKitActor* wheel = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(0, 0, 0));
        ASSERT_TRUE(wheel->SetAngularDamping(0.0F));
        // The second actor stays the world, and every motion but the twist is locked. The ball can
        // therefore turn about x alone, which is also what makes the twist formula below valid.
        PhysicsKitJointDesc desc(kKitJointD6);
        desc.actors[0] = wheel;
        desc.localAxis[0] = desc.localAxis[1] = Vector3f(1, 0, 0);
        desc.localNormal[0] = desc.localNormal[1] = Vector3f(0, 1, 0);
        desc.xMotion = desc.yMotion = desc.zMotion = kKitMotionLocked;
        desc.swing1Motion = desc.swing2Motion = kKitMotionLocked;
        desc.twistMotion = kKitMotionLimited;
        desc.twistLimitLow.value = -limit;
        desc.twistLimitHigh.value = limit;
        // The spring sits on the high limit alone, while both limits have the same size.
        desc.twistLimitHigh.spring = spring;
        // The damper is there to let the sprung cases settle within the six seconds; with spring 0
        // both are 0, which asks for a hard stop.
        desc.twistLimitHigh.damping = spring > 0.0F ? 1.0F : 0.0F;
        PhysicsKitJoint* joint = kit.scene->CreateJoint(desc);
        ASSERT_NE(joint, nullptr);
        for (int i = 0; i < 300; ++i)
        {
            // The torque is given again before every tick to make it a steady load rather than a
            // single push.
            ASSERT_TRUE(wheel->AddTorque(Vector3f(torque, 0, 0), kKitForce, true));
            kit.Step(kJointStep);
        }
        const Quaternionf q = wheel->GetGlobalOrientation();
        // A turn by a about x is the quaternion (sin a/2, 0, 0, cos a/2), so twice the arctangent
        // gives a back: for 0.4, x is 0.199 and w 0.980.
        const float twist = 2.0F * std::atan2(q.x, q.w);
        const float beyond = twist - limit;
        EXPECT_LT(std::fabs(wheel->GetAngularVelocity().x), 0.05F) << "settled";
        if (spring == 0.0F || spring > 1000.0F)
        {
            EXPECT_NEAR(beyond, 0.0F, 0.02F) << "a hard stop, or a spring too stiff for the tick held as one";
        }
        else
        {
            // At rest the spring balances the torque: 2 / 10 gives 0.2 beyond the limit and 2 / 40
            // gives 0.05. The tolerance shrinks with the expected value, to 0.042 and 0.012.
            EXPECT_NEAR(beyond, torque / spring, 0.2F * torque / spring + 0.002F) << "held by the spring";
            EXPECT_LT(beyond, previousBeyond) << "a stiffer spring gives less";
        }
        // The hard stop gives about 0, which no soft limit could undercut, so the comparison
        // starts afresh after it.
        previousBeyond = spring == 0.0F ? 1e9F : beyond;
        EXPECT_TRUE(std::isfinite(wheel->GetGlobalPosition().x));
    }
}

// Every case breaks one thing in a description that is otherwise accepted. The spoiled form must
// be refused both as a new joint and as a reload of a living one, and the sound form must be
// accepted in between.
TEST(KitJointTest, TheKitRefusesBadDescriptionsAndARefusedReloadChangesNothing)
{
    Kit kit(Vector3f(0, 0, 0));
    PhysicsKitActor* door = JointDoor(kit);
    PhysicsKitActor* other = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(3, 0, 0));
    // spoil changes the finished description in place. Several of them also set the flags or
    // motions that bring the bad value into use, as with the limited swing and twist angles.
    const struct
    {
        const char* what;
        int32_t type;
        std::function<void(PhysicsKitJointDesc&)> spoil;
    } cases[] = {
        {"no actor", kKitJointRevolute, [](PhysicsKitJointDesc& d) { d.actors[0] = nullptr; }},
        {"one actor twice", kKitJointRevolute, [&](PhysicsKitJointDesc& d) { d.actors[1] = d.actors[0]; }},
        {"break force 0", kKitJointRevolute, [](PhysicsKitJointDesc& d) { d.maxForce = 0.0F; }},
        {"break torque below 0", kKitJointD6, [](PhysicsKitJointDesc& d) { d.maxTorque = -1.0F; }},
        {"bounce above 1", kKitJointRevolute, [](PhysicsKitJointDesc& d) { d.limitHigh.restitution = 1.5F; }},
        {"hardness below 0", kKitJointRevolute, [](PhysicsKitJointDesc& d) { d.limitLow.hardness = -0.1F; }},
        {"hardness above 1", kKitJointRevolute, [](PhysicsKitJointDesc& d) { d.limitHigh.hardness = 1.01F; }},
        {"hardness not a number", kKitJointRevolute, [](PhysicsKitJointDesc& d) { d.limitHigh.hardness = std::nanf(""); }},
        {"negative motor force", kKitJointRevolute, [](PhysicsKitJointDesc& d) { d.motor.maxForce = -1.0F; }},
        // Clamped, it would turn the door at full speed forward.
        {"motor speed not a number", kKitJointRevolute, [](PhysicsKitJointDesc& d) { d.motor.velocityTarget = std::nanf(""); d.revoluteFlags = kKitRevoluteMotorEnabled; }},
        {"negative spring", kKitJointRevolute, [](PhysicsKitJointDesc& d) { d.spring.spring = -1.0F; }},
        {"negative damper", kKitJointRevolute, [](PhysicsKitJointDesc& d) { d.spring.damper = -1.0F; }},
        {"low above high", kKitJointRevolute, [](PhysicsKitJointDesc& d) { d.limitLow.value = 1.0F; }},
        {"projection distance below 0", kKitJointRevolute, [](PhysicsKitJointDesc& d) { d.projectionDistance = -1.0F; }},
        {"projection angle below 0.02", kKitJointRevolute, [](PhysicsKitJointDesc& d) { d.projectionAngle = 0.01F; }},
        {"negative minimum", kKitJointDistance, [](PhysicsKitJointDesc& d) { d.minDistance = -1.0F; }},
        {"maximum below minimum", kKitJointDistance, [](PhysicsKitJointDesc& d) { d.minDistance = 2.0F; d.maxDistance = 1.0F; d.distanceFlags = 3; }},
        {"negative distance spring", kKitJointDistance, [](PhysicsKitJointDesc& d) { d.distanceSpring.spring = -2.0F; }},
        // An infinite stiffness or damping leaves the solver nothing finite (a distance joint's bodies turn to NaN).
        {"infinite distance spring", kKitJointDistance,
         [](PhysicsKitJointDesc& d) { d.distanceSpring.spring = kJointInfinity; }},
        {"infinite distance damper", kKitJointDistance,
         [](PhysicsKitJointDesc& d) { d.distanceSpring.damper = kJointInfinity; }},
        // Held off beyond every distance, the body is thrown to infinity.
        {"infinite minimum", kKitJointDistance,
         [](PhysicsKitJointDesc& d) { d.minDistance = d.maxDistance = kJointInfinity; d.distanceFlags = 3; }},
        {"swing beyond pi", kKitJointD6, [](PhysicsKitJointDesc& d) { d.swing1Motion = kKitMotionLimited; d.swing2Motion = kKitMotionLimited; d.swing1Limit.value = 3.5F; }},
        {"swing beyond half pi, other free", kKitJointD6, [](PhysicsKitJointDesc& d) { d.swing2Motion = kKitMotionLimited; d.swing2Limit.value = 2.0F; }},
        {"twist below -pi", kKitJointD6, [](PhysicsKitJointDesc& d) { d.twistMotion = kKitMotionLimited; d.twistLimitLow.value = -3.5F; }},
        {"twist low above high", kKitJointD6, [](PhysicsKitJointDesc& d) { d.twistMotion = kKitMotionLimited; d.twistLimitLow.value = 0.5F; d.twistLimitHigh.value = 0.2F; }},
        {"slerp with a locked angle", kKitJointD6, [](PhysicsKitJointDesc& d) { d.d6Flags = kKitD6SlerpDrive; d.twistMotion = kKitMotionLocked; }},
        {"gear with locked twist", kKitJointD6, [](PhysicsKitJointDesc& d) { d.d6Flags = kKitD6Gearing; d.twistMotion = kKitMotionLocked; }},
    };
    for (const auto& c : cases)
    {
        PhysicsKitJointDesc desc = c.type == kKitJointRevolute ? DoorHinge(door) : PhysicsKitJointDesc(c.type);
        desc.type = c.type;
        desc.actors[0] = door;
        // The hinge hangs on the world and the other types on a second body. The case with one
        // actor twice overwrites this.
        desc.actors[1] = c.type == kKitJointRevolute ? nullptr : other;
        // Copied before the spoiling, so that the two descriptions differ in the fault alone; if
        // this one were refused, the refusal of the other would prove nothing.
        PhysicsKitJointDesc good = desc;
        c.spoil(desc);
        // Errors of the case before would otherwise satisfy the check that this refusal was
        // reported.
        kit.sink.errors.clear();
        EXPECT_EQ(kit.scene->CreateJoint(desc), nullptr) << c.what;
        EXPECT_FALSE(kit.sink.errors.empty()) << c.what;
        PhysicsKitJoint* joint = kit.scene->CreateJoint(good);
        ASSERT_NE(joint, nullptr) << c.what;
        // The refusal has to come before anything is stored: a reload that copied fields and then
        // failed would leave the joint half changed.
        EXPECT_FALSE(joint->LoadFromDesc(desc)) << c.what;
        PhysicsKitJointDesc kept(c.type);
        joint->SaveToDesc(kept);
        // The three fields read back are ones that some cases spoil: a break force of 0, the same
        // actor twice, a projection angle of 0.01. A value that slipped through would differ from
        // the good one there.
        EXPECT_EQ(kept.maxForce, good.maxForce) << c.what;
        EXPECT_EQ(kept.actors[1], good.actors[1]) << c.what;
        EXPECT_EQ(kept.projectionAngle, good.projectionAngle) << c.what;
        // Leaves the shared door without joints for the next case, and makes the final count of 0
        // show that refused descriptions left none behind either.
        kit.scene->ReleaseJoint(*joint);
    }
    EXPECT_EQ(kit.scene->GetJointCount(), 0u);
}

// Runs the same ball through both ends of the range, first with hard stops and then with a spring:
// it drops to the maximum, is thrown at the minimum, and falls back.
TEST(KitJointTest, ADistanceJointHoldsItsRangeHardOrThroughItsSpring)
{
    for (bool spring : {false, true})
    {
        Kit kit;
        PhysicsKitActor* ball = kit.Dynamic(Kit::Sphere(0.25F), Vector3f(0, -1, 0));
        PhysicsKitJointDesc desc(kKitJointDistance);
        desc.actors[0] = ball;
        // The second actor is the world, so this anchor is the origin. The ball starts 1 below it,
        // inside the range of 0.5 to 2, and falls freely for the first metre.
        desc.localAnchor[1] = Vector3f(0, 0, 0);
        desc.minDistance = 0.5F;
        desc.maxDistance = 2.0F;
        desc.distanceFlags = kKitDistanceMaxEnabled | kKitDistanceMinEnabled | (spring ? kKitDistanceSpringEnabled : 0U);
        desc.distanceSpring.spring = spring ? 400.0F : 0.0F;
        desc.distanceSpring.damper = spring ? 20.0F : 0.0F;
        PhysicsKitJoint* rope = kit.scene->CreateJoint(desc);
        ASSERT_NE(rope, nullptr);
        float longest = 0.0F;
        for (int i = 0; i < 150; ++i)
        {
            kit.Step(kJointStep);
            longest = std::max(longest, rope->GetAnchorDistance());
        }
        // On the spring the ball hangs a little beyond the maximum: its weight of 9.81 over 400 is
        // about 0.025.
        EXPECT_NEAR(rope->GetAnchorDistance(), 2.0F, spring ? 0.1F : 0.03F) << spring;
        // After a metre of fall the ball moves at 4.4, about 0.09 a tick, which a hard stop may
        // overrun once. The spring of 400 would stretch by roughly 0.25 even without its damper,
        // hence 2.3.
        EXPECT_LT(longest, spring ? 2.3F : 2.1F) << spring;
        // Thrown up towards the anchor, it is held off at the minimum (the spring gives way further).
        ball->SetLinearVelocity(Vector3f(0, spring ? 12.0F : 30.0F, 0));
        // Starts above any distance the ball can reach, so the first tick replaces it.
        float shortest = 10.0F;
        for (int i = 0; i < 25; ++i)
        {
            kit.Step(kJointStep);
            shortest = std::min(shortest, rope->GetAnchorDistance());
        }
        // At 30 the ball covers 0.6 in a tick, more than the minimum itself, so a stop that waited
        // for the range to be broken could let it pass through the anchor.
        EXPECT_GT(shortest, spring ? 0.1F : 0.45F) << spring;
        // The upper bound shows that the throw really reached the minimum; without it a ball that
        // hardly moved would pass.
        EXPECT_LT(shortest, spring ? 1.5F : 0.6F) << spring;
        kit.Step(kJointStep, 150);
        EXPECT_NEAR(rope->GetAnchorDistance(), 2.0F, spring ? 0.1F : 0.03F) << "back at its longest " << spring;
    }
}

// A spring of 1e37 stretched a hundred units pushes with an infinite force:
// the push is dropped at every tick, and was said at every tick, fifty
// messages a second for as long as it lasted. It is said once while it goes
// on; the body stays finite, and the spring pulls once it is sane again.
TEST(KitJointTest, ADistanceSpringPushTooStrongForTheBodyIsDroppedAndSaidOnceWhileItLasts)
{
    Kit kit(Vector3f(0, 0, 0));
    // Without gravity the spring is the one thing that can move the ball. It is stretched by 99,
    // and 99 times 1e37 is past the largest float, about 3.4e38.
    PhysicsKitActor* ball = kit.Dynamic(Kit::Sphere(0.25F), Vector3f(100, 0, 0));
    PhysicsKitJointDesc desc(kKitJointDistance);
    desc.actors[0] = ball;
    desc.maxDistance = 1.0F;
    desc.distanceFlags = kKitDistanceMaxEnabled | kKitDistanceSpringEnabled;
    desc.distanceSpring.spring = 1e37F;
    PhysicsKitJoint* rope = kit.scene->CreateJoint(desc);
    ASSERT_NE(rope, nullptr);
    // Counts the messages of this one kind by their text, so that another error cannot be taken
    // for a repeat.
    auto refusals = [&kit] {
        return std::count_if(kit.sink.errors.begin(), kit.sink.errors.end(), [](const std::string& e) {
            return e.find("force would make the body's motion leave the float range") != std::string::npos;
        });
    };
    kit.Step(kJointStep, 10);
    EXPECT_EQ(refusals(), 1);
    const Vector3f p = ball->GetGlobalPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // Exact equality is meant: even a small part of the push would have moved the ball.
    EXPECT_EQ(p.x, 100.0F) << "no push reached it";

    desc.distanceSpring.spring = 50.0F;
    // The new spring pulls with 50 times 99, which is finite. Ten ticks of a push that goes
    // through end the first refusal, and no message is added.
    ASSERT_TRUE(rope->LoadFromDesc(desc));
    kit.Step(kJointStep, 10);
    EXPECT_LT(ball->GetGlobalPosition().x, 100.0F) << "pulled in";
    EXPECT_EQ(refusals(), 1);

    // Too strong again later: said again.
    desc.distanceSpring.spring = 1e37F;
    ASSERT_TRUE(rope->LoadFromDesc(desc));
    kit.Step(kJointStep, 10);
    // The count rises by one for the new spell, not by one for each tick of it.
    EXPECT_EQ(refusals(), 2);
}

// A weld between a crate and the world carries the crate's weight as a force and, with its anchor
// off centre, as a torque. Only one of the two thresholds is finite in each row, which shows which
// of them broke the joint.
TEST(KitJointTest, JointsBreakByForceOrByTorqueApartAndTheReportMayReleaseThem)
{
    const struct
    {
        // The largest float serves as no threshold. A weight of 9.81 breaks a limit of 5 but not
        // 50; 2 from the centre it makes a torque of 19.6, which breaks 5 but not 100.
        float force, torque;
        float offset; // of the anchor from the body's centre, along x
        bool breaks;
    } cases[] = {
        {5.0F, kKitLargestFloat, 0.0F, true},    // holds 9.81 N
        {50.0F, kKitLargestFloat, 0.0F, false},
        {kKitLargestFloat, 5.0F, 2.0F, true},    // holds 19.6 N m about the anchor
        {kKitLargestFloat, 5.0F, 0.0F, false},   // no torque about a centred anchor
        {kKitLargestFloat, 100.0F, 2.0F, false},
    };
    for (const auto& c : cases)
    {
        Kit kit;
        BreakRecorder recorder;
        kit.scene->SetJointBreakReport(&recorder);
        PhysicsKitActor* crate = kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(0, 0, 0));
        PhysicsKitJointDesc desc(kKitJointD6);
        desc.xMotion = desc.yMotion = desc.zMotion = kKitMotionLocked;
        desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kKitMotionLocked;
        desc.actors[0] = crate;
        desc.localAnchor[0] = Vector3f(c.offset, 0, 0);
        // The crate stands at the origin unturned, so the same numbers name one point in both
        // frames and the joint starts unstrained.
        desc.localAnchor[1] = Vector3f(c.offset, 0, 0);
        desc.maxForce = c.force;
        desc.maxTorque = c.torque;
        PhysicsKitJoint* joint = kit.scene->CreateJoint(desc);
        ASSERT_NE(joint, nullptr);
        // In 0.4 seconds a free crate falls about 0.78, so one that breaks loose in the first
        // ticks is well below -0.5 at the end.
        kit.Step(kJointStep, 20);
        if (c.breaks)
        {
            ASSERT_EQ(recorder.forces.size(), 1u) << c.force << " " << c.torque;
            // Compares the address alone; the joint behind it is already released here.
            EXPECT_EQ(recorder.joints[0], joint);
            EXPECT_EQ(kit.scene->GetJointCount(), 0u) << "released on the report's answer";
            EXPECT_LT(crate->GetGlobalPosition().y, -0.5F) << "the crate falls once free";
        }
        else
        {
            EXPECT_TRUE(recorder.forces.empty()) << c.force << " " << c.torque;
            EXPECT_EQ(joint->GetState(), kKitJointSimulating);
            // Held off its centre, the crate leans a little on the solver's give.
            EXPECT_NEAR(crate->GetGlobalPosition().y, 0.0F, c.offset > 0.0F ? 0.25F : 0.02F) << c.force << " " << c.torque;
        }
    }
    // A report that keeps the joint leaves it broken, without its hold.
    Kit kit;
    BreakRecorder keeper;
    keeper.release = false;
    kit.scene->SetJointBreakReport(&keeper);
    PhysicsKitActor* crate = kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(0, 0, 0));
    PhysicsKitJointDesc desc(kKitJointD6);
    desc.xMotion = desc.yMotion = desc.zMotion = kKitMotionLocked;
    desc.actors[0] = crate;
    // Far below the weight of 9.81, so the joint breaks early in the five ticks, and the ticks
    // left would show a second report.
    desc.maxForce = 1.0F;
    PhysicsKitJoint* joint = kit.scene->CreateJoint(desc);
    ASSERT_NE(joint, nullptr);
    kit.Step(kJointStep, 5);
    EXPECT_EQ(keeper.forces.size(), 1u) << "reported once";
    EXPECT_GT(keeper.forces[0], 1.0F);
    EXPECT_EQ(joint->GetState(), kKitJointBroken);
    // The broken joint still belongs to the scene and counts until somebody releases it.
    EXPECT_EQ(kit.scene->GetJointCount(), 1u);
}

// A joint outlives the release of one of its actors: it turns broken but stays a valid object that
// its user can ask for its state and has to release.
TEST(KitJointTest, AReleasedActorLeavesItsJointBrokenAndTheSceneSteps)
{
    Kit kit;
    PhysicsKitActor* a = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(0, 0, 0));
    PhysicsKitActor* b = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(2, 0, 0));
    PhysicsKitJointDesc desc(kKitJointD6);
    desc.actors[0] = a;
    desc.actors[1] = b;
    PhysicsKitJoint* joint = kit.scene->CreateJoint(desc);
    ASSERT_NE(joint, nullptr);
    kit.scene->ReleaseActor(*b);
    EXPECT_EQ(joint->GetState(), kKitJointBroken);
    // The step shows that the scene no longer reaches for the released body through the joint.
    kit.Step(kJointStep, 3);
    kit.scene->ReleaseJoint(*joint);
    EXPECT_EQ(kit.scene->GetJointCount(), 0u);
}

// First lets a ball land on its probe, then compares the mass properties of two equal boxes, one
// of them carrying a probe.
TEST(KitJointTest, ASweptCapsuleHoldsItsBodyOnTheGroundAndGivesItNoMass)
{
    Kit kit;
    kit.Static(Kit::Box(Vector3f(10, 0.5F, 10)), Vector3f(0, -0.5F, 0));
    PhysicsKitShapeDesc ray;
    ray.type = kKitShapeCapsule;
    ray.radius = 1e-5F;
    ray.height = 1.0F;
    ray.capsuleFlags = kKitCapsuleSwept;
    // The middle of the capsule is 0.5 below the ball's centre and its height is 1, so its lower
    // end is 1.0 below. That is the height at which the body should stand.
    ray.localPose.position = Vector3f(0, -0.5F, 0);
    // The components run x, y, z, w, so this is a half turn about x, which points the capsule's
    // own up axis downwards.
    ray.localPose.rotation = Quaternionf(1, 0, 0, 0); // probing downwards
    // A small ball carried 1.2 above its ray's bottom end, falling from above the ground.
    PhysicsKitActor* body = kit.Dynamic({Kit::Sphere(0.1F), ray}, Vector3f(0, 2.0F, 0));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetShape(1)->GetCapsuleFlags(), kKitCapsuleSwept);
    kit.Step(kJointStep, 150);
    // Resting on the ball itself, the body would be at 0.1; the tolerance keeps the two outcomes
    // well apart.
    EXPECT_NEAR(body->GetGlobalPosition().y, 1.0F, 0.1F) << "stands on the line's end, not on the ball";

    // The line changes neither mass nor centre.
    PhysicsKitShapeDesc offsetRay = ray;
    // Three to the side and with a radius of 0.5, a capsule that counted as mass would pull the
    // centre along x and raise the inertia, so the exact comparisons below would fail.
    offsetRay.localPose.position = Vector3f(3, 0, 0);
    offsetRay.radius = 0.5F;
    PhysicsKitActor* plain = kit.Dynamic({Kit::Box(Vector3f(0.5F, 0.5F, 0.5F))}, Vector3f(20, 5, 0));
    PhysicsKitActor* probed = kit.Dynamic({Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), offsetRay}, Vector3f(-20, 5, 0));
    // Both bodies get the same total mass of 2 worked out from their shapes, so any difference can
    // come from the probe alone.
    ASSERT_TRUE(plain->UpdateMassFromShapes(0.0F, 2.0F));
    ASSERT_TRUE(probed->UpdateMassFromShapes(0.0F, 2.0F));
    EXPECT_EQ(probed->GetCMassLocalPose().position, plain->GetCMassLocalPose().position);
    EXPECT_EQ(probed->GetMassSpaceInertiaTensor(), plain->GetMassSpaceInertiaTensor());
}


// Checks the tire curve by itself, then a car of one box and four wheels at rest on its springs,
// and last which values the wheel's setters take.
TEST(KitJointTest, WheelsHoldTheirBodyOnTheSuspensionAndCheckTheirTireCurves)
{
    PhysicsKitTireFunction curve;
    EXPECT_TRUE(curve.IsValid()) << "the kit's default curve";
    // The curve's value is multiplied by the stiffness: 0.02 at its peak and 0.01 far out, each
    // times a million. A negative slip gives the same size with the sign turned.
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0F), 0.02F * 1000000.0F);
    EXPECT_FLOAT_EQ(curve.Evaluate(5.0F), 0.01F * 1000000.0F);
    EXPECT_FLOAT_EQ(curve.Evaluate(-1.0F), -0.02F * 1000000.0F);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.0F), 0.0F);
    const struct
    {
        // Each row breaks one rule: a peak at slip 0, an asymptote no further out than the peak, a
        // peak value of 0, an asymptote value of 0, a negative stiffness.
        float extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness;
    } bad[] = {{0, 1, 2, 1, 1}, {2, 1, 2, 1, 1}, {1, 0, 2, 1, 1}, {1, 1, 2, 0, 1}, {1, 1, 2, 1, -1}};
    for (const auto& b : bad)
    {
        PhysicsKitTireFunction f{b.extremumSlip, b.extremumValue, b.asymptoteSlip, b.asymptoteValue, b.stiffness};
        EXPECT_FALSE(f.IsValid());
    }

    Kit kit;
    kit.Static(Kit::Box(Vector3f(20, 0.5F, 20)), Vector3f(0, -0.5F, 0));
    // The box goes in first, so it is shape 0 and the wheels are shapes 1 to 4; the reads through
    // GetShape further down depend on this order.
    std::vector<PhysicsKitShapeDesc> shapes{Kit::Box(Vector3f(1.0F, 0.25F, 2.0F))};
    for (float x : {-1.0F, 1.0F})
    {
        for (float z : {-1.5F, 1.5F})
        {
            shapes.push_back(CarWheel(Vector3f(x, -0.25F, z)));
        }
    }
    PhysicsKitActor* car = kit.Dynamic(shapes, Vector3f(0, 1.5F, 0), 100.0F);
    ASSERT_NE(car, nullptr);
    kit.Step(kJointStep, 200);
    // Rests on its springs: 100 kg on 4 x 2000 N/m sinks 0.12 into the travel.
    const float y = car->GetGlobalPosition().y;
    EXPECT_GT(y, 0.25F + 0.4F) << "the box hangs above the ground";
    // Each wheel carries 981 / 4 = 245 and sinks 245 / 2000 = 0.1226. The wheel is mounted 0.25
    // below the centre, its radius is 0.4 and 0.3 of travel is left to give, which makes 0.827.
    EXPECT_NEAR(y, 0.25F + 0.4F + 0.3F - 0.1226F, 0.05F);
    PhysicsKitShape* wheel = car->GetShape(1);
    EXPECT_GT(wheel->GetSuspensionCompression(), 0.05F);
    // Setters keep what the kit accepts.
    EXPECT_FALSE(wheel->SetLateralTireForceFunction(PhysicsKitTireFunction{0, 1, 2, 1, 1}));
    // The refused curve had a peak at slip 0, so the default of 1 shows that nothing of it was
    // taken over.
    EXPECT_FLOAT_EQ(wheel->GetLateralTireForceFunction().extremumSlip, 1.0F);
    EXPECT_TRUE(wheel->SetInverseWheelMass(100000.0F));
    EXPECT_FLOAT_EQ(wheel->GetInverseWheelMass(), 100000.0F);
    EXPECT_FALSE(wheel->SetInverseWheelMass(0.0F));
    EXPECT_TRUE(wheel->SetRadius(0.8F));
    EXPECT_FLOAT_EQ(wheel->GetRadius(), 0.8F);
    EXPECT_FALSE(car->GetShape(0)->SetSuspensionTravel(1.0F)) << "a box is no wheel";
}

TEST(KitJointTest, WheelSuspensionsThatAreNotFiniteAreRefused)
{
    // An infinite spring or damper pushes the body with an infinite impulse:
    // its velocity turns to NaN, and Bullet goes on with it.
    const float inf = std::numeric_limits<float>::infinity();
    const PhysicsKitSpring bad[] = {{inf, 200.0F, 0.0F}, {2000.0F, inf, 0.0F}};
    for (const PhysicsKitSpring& spring : bad)
    {
        SCOPED_TRACE(testing::Message() << "spring " << spring.spring << " damper " << spring.damper);
        Kit kit;
        kit.Static(Kit::Box(Vector3f(20, 0.5F, 20)), Vector3f(0, -0.5F, 0));
        const PhysicsKitShapeDesc wheel = CarWheel(Vector3f(0, -0.25F, 0));
        PhysicsKitShapeDesc given = wheel;
        // Spoils a copy, because the sound wheel is still needed to build the car.
        given.suspension = spring;
        EXPECT_FALSE(given.IsValid());
        const std::vector<PhysicsKitShapeDesc> shapes{Kit::Box(Vector3f(1.0F, 0.25F, 2.0F)), wheel};
        PhysicsKitActor* car = kit.Dynamic(shapes, Vector3f(0, 0.8F, 0), 100.0F);
        ASSERT_NE(car, nullptr);
        PhysicsKitShape* shape = car->GetShape(1);
        // A living wheel refuses the same values, and the two reads after it show that the finite
        // half of the pair was not stored either.
        EXPECT_FALSE(shape->SetSuspension(spring));
        EXPECT_FLOAT_EQ(shape->GetSuspension().spring, 2000.0F);
        EXPECT_FLOAT_EQ(shape->GetSuspension().damper, 200.0F);
        kit.Step(kJointStep, 20);
        const Vector3f velocity = car->GetLinearVelocity();
        EXPECT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.y) && std::isfinite(velocity.z))
            << velocity.x << " " << velocity.y << " " << velocity.z;
        // Without its wheel the box would be on the ground at 0.25 by now, 0.55 below the start.
        // The bound of 0.5 thus also shows that the old suspension still carries it.
        EXPECT_LT(std::fabs(car->GetGlobalPosition().y - 0.8F), 0.5F);
    }
}

TEST(KitJointTest, JointsToTheWorldLeaveNothingAllocatedOnceTheirSceneIsGone)
{
    // Compared with itself later rather than with 0, as other parts of the program may hold
    // allocations of their own.
    const long before = PhysicsKitLiveAllocationCount();
    {
        // The inner block ends the scene's life before the second count; the joints are left for
        // the scene to clean up.
        Kit kit;
        PhysicsKitActor* crate = kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(0, 0, 0));
        for (int32_t type : {kKitJointRevolute, kKitJointD6, kKitJointDistance})
        {
            PhysicsKitJointDesc desc(type);
            // The second actor stays unset for all three types, so each joint needs a world side
            // of its own making.
            desc.actors[0] = crate;
            ASSERT_NE(kit.scene->CreateJoint(desc), nullptr) << type;
        }
        kit.Step(kJointStep, 3);
    }
    EXPECT_EQ(PhysicsKitLiveAllocationCount(), before) << "the world side of the joints is the scene's own";
}

// A soft limit's damper too strong for the tick, up to an infinite one,
// slows the body beyond the limit without throwing it back: it stays finite
// and comes to rest near the limit, on a linear axis and on the twist alike.
TEST(KitJointTest, ASoftLimitsDamperTooStrongForTheTickKeepsTheBodyAtRest)
{
    const float limit = 0.2F;
    for (bool linear : {true, false})
    {
        for (float damper : {1.0e4F, 1.0e30F, kJointInfinity})
        {
            SCOPED_TRACE(testing::Message() << (linear ? "linear" : "twist") << " damper " << damper);
            // Gravity loads the linear case. The twist case has none and gets its load from a
            // torque in the loop, so one rig serves both axes.
            Kit kit(Vector3f(0, linear ? -9.81F : 0.0F, 0));
            PhysicsKitActor* ball = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(0, 0, 0));
            PhysicsKitJointDesc desc(kKitJointD6);
            desc.actors[0] = ball;
            desc.localAxis[0] = desc.localAxis[1] = Vector3f(1, 0, 0);
            desc.localNormal[0] = desc.localNormal[1] = Vector3f(0, 1, 0);
            desc.xMotion = desc.yMotion = desc.zMotion = kKitMotionLocked;
            desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kKitMotionLocked;
            // Names the limit under test inside desc, so that the spring and damper written
            // through it are in the description before the joint is made.
            PhysicsKitSoftLimit& soft = linear ? desc.linearLimit : desc.twistLimitHigh;
            (linear ? desc.yMotion : desc.twistMotion) = kKitMotionLimited;
            desc.linearLimit.value = limit;
            desc.twistLimitLow.value = -limit;
            desc.twistLimitHigh.value = limit;
            // The resting place follows from this spring: the weight of 9.81 stretches it by about
            // 0.98, and the torque of 0.2 by 0.02. Both are below the 1.5 allowed beyond the
            // limit.
            soft.spring = 10.0F;
            soft.damping = damper;
            ASSERT_NE(kit.scene->CreateJoint(desc), nullptr);
            for (int i = 0; i < 200; ++i)
            {
                if (!linear)
                {
                    ASSERT_TRUE(ball->AddTorque(Vector3f(0.2F, 0, 0), kKitForce, true));
                }
                kit.Step(kJointStep);
            }
            const Vector3f p = ball->GetGlobalPosition();
            const Quaternionf q = ball->GetGlobalOrientation();
            // The ball hangs downwards, so y is negated to make the distance beyond the limit
            // positive for both axes.
            const float at = linear ? -p.y : 2.0F * std::atan2(q.x, q.w);
            ASSERT_TRUE(std::isfinite(at) && std::isfinite(p.x) && std::isfinite(p.z));
            EXPECT_GT(at, limit - 0.02F) << "held beyond the limit by the spring";
            EXPECT_LT(at, limit + 1.5F);
            const float speed = linear ? ball->GetLinearVelocity().y : ball->GetAngularVelocity().x;
            // The position alone could look right in the middle of a violent swing, so the speed
            // is checked as well.
            EXPECT_LT(std::fabs(speed), 0.5F) << "not thrown back and forth";
        }
    }
}

// A position drive pulls by its spring and brakes by its damper. With no damper
// nothing takes the motion away: the body swings through the target to as far
// beyond it as it started before it, for good, at any stiffness (one too stiff
// for the tick swings as the stiffest the tick takes). A damper lets it settle.
TEST(KitJointTest, ASpringOnlyDriveSwingsAboutItsTargetAndADampedOneSettlesThere)
{
    const float target = 0.5F;
    const struct
    {
        bool angular;
        float spring;
        float damping;
    } cases[] = {{false, 1.0e2F, 0.0F}, {false, 1.0e4F, 0.0F}, {false, 1.0e20F, 0.0F}, {true, 1.0e2F, 0.0F},
                 {true, 1.0e20F, 0.0F}, {false, 1.0e2F, 5.0F}, {true, 1.0e2F, 0.5F}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.angular ? "twist" : "x") << " spring " << c.spring << " damping "
                                        << c.damping);
        Kit kit(Vector3f(0, 0, 0));
        PhysicsKitActor* box = kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.3F, 0.2F)), Vector3f(0, 0, 0));
        // The body's own damping would take energy out of the swing and hide whether the drive
        // does so.
        ASSERT_TRUE(box->SetLinearDamping(0.0F));
        ASSERT_TRUE(box->SetAngularDamping(0.0F));
        PhysicsKitJointDesc desc(kKitJointD6);
        desc.actors[0] = box;
        desc.localAxis[0] = desc.localAxis[1] = Vector3f(1, 0, 0);
        desc.localNormal[0] = desc.localNormal[1] = Vector3f(0, 1, 0);
        desc.xMotion = desc.yMotion = desc.zMotion = kKitMotionLocked;
        desc.twistMotion = desc.swing1Motion = desc.swing2Motion = kKitMotionLocked;
        // A position drive with no force limit in effect, so that spring and damping alone shape
        // the motion.
        const PhysicsKitDrive drive{kKitDrivePosition, c.spring, c.damping, kKitLargestFloat};
        if (c.angular)
        {
            desc.twistMotion = kKitMotionFree;
            desc.twistDrive = drive;
            // The quaternion takes half the angle: for a target of 0.5 it is (sin 0.25, 0, 0, cos
            // 0.25).
            desc.driveOrientation = Quaternionf(std::sin(target * 0.5F), 0, 0, std::cos(target * 0.5F));
        }
        else
        {
            desc.xMotion = kKitMotionFree;
            desc.xDrive = drive;
            desc.drivePosition = Vector3f(target, 0, 0);
        }
        ASSERT_NE(kit.scene->CreateJoint(desc), nullptr);
        // Which side the target lies on follows the order of the actors; only
        // the distance from the start counts here.
        auto offset = [&] {
            const Quaternionf q = box->GetGlobalOrientation();
            return std::fabs(c.angular ? 2.0F * std::atan2(q.x, q.w) : box->GetGlobalPosition().x);
        };
        float farthest = 0.0F;
        float nearest = 1e9F;
        for (int i = 0; i < 500; ++i)
        {
            kit.Step(kJointStep);
            const float at = offset();
            ASSERT_TRUE(std::isfinite(at));
            farthest = std::max(farthest, at);
            // The body starts at offset 0, so the nearest point is taken from the second half
            // alone. By then five seconds have passed, in which a damped drive has settled.
            if (i >= 250)
                nearest = std::min(nearest, at);
        }
        if (c.damping == 0.0F)
        {
            // Starting at 0 with the target at 0.5, an undamped swing runs between 0 and 1. It
            // must reach 1 within 0.025 and come back to within 0.025 of the start.
            EXPECT_NEAR(farthest, 2.0F * target, 0.05F * target) << "as far beyond the target as it started";
            EXPECT_LT(nearest, 0.05F * target) << "and back to the start, still swinging";
        }
        else
        {
            EXPECT_NEAR(offset(), target, 0.02F * target) << "settled at the target";
            // Over the last five seconds the damped body may not drop below 0.45, so it rests at
            // the target rather than passing it at the moment of the last read.
            EXPECT_GT(nearest, 0.9F * target) << "no longer swinging";
        }
    }
}

// Every drive target is the world's frame relative to the body's when the
// body is actor 0, and the body's relative to the world's when it is actor 1:
// a body that is actor 0 goes the other way of each target. Position and
// speed of a drive then agree, and an orientation of turns about all three
// axes is reached as a whole.
TEST(KitJointTest, SixDegreeDriveTargetsAreActorOnesFrameRelativeToActorZeros)
{
    // The values index names, so the two lists must keep the same order.
    enum DriveKind
    {
        kPosition,
        kOrientation,
        kLinearVelocity,
        kAngularVelocity
    };
    const char* const names[] = {"position", "orientation", "linear velocity", "angular velocity"};
    // Turns of 0.4 about x, 0.3 about y and 0.5 about z, each written with half its angle. As they
    // differ and do not commute, a mix-up of axes or of their order gives another orientation.
    const Quaternionf turn = Quaternionf(std::sin(0.2F), 0, 0, std::cos(0.2F)) *
                             Quaternionf(0, std::sin(0.15F), 0, std::cos(0.15F)) *
                             Quaternionf(0, 0, std::sin(0.25F), std::cos(0.25F));
    for (int slot = 0; slot < 2; ++slot)
    {
        for (DriveKind kind : {kPosition, kOrientation, kLinearVelocity, kAngularVelocity})
        {
            SCOPED_TRACE(testing::Message() << names[kind] << ", body as actor " << slot);
            Kit kit(Vector3f(0, 0, 0));
            PhysicsKitActor* box = kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.3F, 0.2F)), Vector3f(0, 0, 0));
            PhysicsKitJointDesc desc(kKitJointD6);
            // The other slot stays unset and stands for the world; swapping the slots is the one
            // difference between the two rounds.
            desc.actors[slot] = box;
            desc.localAxis[0] = desc.localAxis[1] = Vector3f(1, 0, 0);
            desc.localNormal[0] = desc.localNormal[1] = Vector3f(0, 1, 0);
            desc.xMotion = desc.yMotion = desc.zMotion = kKitMotionLocked;
            desc.twistMotion = desc.swing1Motion = desc.swing2Motion = kKitMotionLocked;
            const PhysicsKitDrive toPosition{kKitDrivePosition, 100.0F, 20.0F, kKitLargestFloat};
            // A speed drive with neither spring nor damping: the target speed comes from the
            // description, and the last number bounds the push.
            const PhysicsKitDrive toSpeed{kKitDriveVelocity, 0.0F, 0.0F, 100.0F};
            switch (kind)
            {
            case kPosition:
                desc.xMotion = kKitMotionFree;
                desc.xDrive = toPosition;
                desc.drivePosition = Vector3f(0.5F, 0, 0);
                break;
            case kOrientation:
                desc.twistMotion = desc.swing1Motion = desc.swing2Motion = kKitMotionFree;
                desc.twistDrive = desc.swingDrive = PhysicsKitDrive{kKitDrivePosition, 100.0F, 10.0F, kKitLargestFloat};
                desc.driveOrientation = turn;
                break;
            case kLinearVelocity:
                desc.xMotion = kKitMotionFree;
                desc.xDrive = toSpeed;
                desc.driveLinearVelocity = Vector3f(0.5F, 0, 0);
                break;
            case kAngularVelocity:
                desc.twistMotion = kKitMotionFree;
                desc.twistDrive = toSpeed;
                desc.driveAngularVelocity = Vector3f(0.5F, 0, 0);
                break;
            }
            ASSERT_NE(kit.scene->CreateJoint(desc), nullptr);
            kit.Step(kJointStep, 300);
            // With the body as actor 0, a target of 0.5 places the world's frame 0.5 ahead of the
            // body, so the body ends at -0.5.
            const float sign = slot == 0 ? -1.0F : 1.0F;
            const Quaternionf q = box->GetGlobalOrientation();
            switch (kind)
            {
            case kPosition:
                EXPECT_NEAR(box->GetGlobalPosition().x, 0.5F * sign, 0.01F);
                break;
            case kOrientation:
            {
                // The inverse of a unit quaternion is the one with its vector part negated. It
                // undoes the whole turn, whereas negating the three angles in the same order would
                // give another orientation.
                const Quaternionf expected = slot == 0 ? Quaternionf(-turn.x, -turn.y, -turn.z, turn.w) : turn;
                const float dot = q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w;
                // A quaternion and its negative are the same orientation, hence the absolute
                // value. The product is the cosine of half the angle between the two, so this
                // allows an error of 0.02 radians.
                EXPECT_GT(std::fabs(dot), std::cos(0.01F)) << q.x << " " << q.y << " " << q.z << " " << q.w;
                break;
            }
            case kLinearVelocity:
                EXPECT_NEAR(box->GetLinearVelocity().x, 0.5F * sign, 0.01F);
                EXPECT_NEAR(box->GetGlobalPosition().x, 3.0F * sign, 0.1F) << "six seconds at half a metre a second";
                break;
            case kAngularVelocity:
                EXPECT_NEAR(box->GetAngularVelocity().x, 0.5F * sign, 0.01F);
                // Three radians is close to a half turn, and the angle read may come out a whole
                // turn away, such as -3.28 for 3. The remainder folds that difference of a full
                // turn back to about 0.
                EXPECT_NEAR(std::remainder(2.0F * std::atan2(q.x, q.w) - 3.0F * sign, 2.0F * kJointPi), 0.0F, 0.1F)
                    << "six seconds at half a radian a second";
                break;
            }
        }
    }
}
