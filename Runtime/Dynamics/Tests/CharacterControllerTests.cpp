// The character controller over the kit's real controller and Bullet: its
// kit description, trigger refusal, fall speed, hit messages, refused data,
// upright capsule, a handler that takes the controller away, walls, steps,
// root motion and a capsule caught inside a box.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
// Adds a floor to the physics fixture whose top face is at y = 0 (centre -0.5, thickness 1), so
// heights above the ground can be read straight from a Transform.
class CharacterControllerTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        GameObject& floor = MakeObject("Floor", Vector3f(0, -0.5F, 0));
        AddComponent<BoxCollider>(floor).SetSize(Vector3f(60, 1, 60));
    }
    // A controller of radius 0.3 and height 2 whose feet stand at (x, 0, z).
    CharacterController& Walker(const char* name, float x, float z, bool listens = true)
    {
        // Half the height (1.0), the skin (0.08) and a gap of 0.01 put the centre at y = 1.09.
        // Once it has come down on the floor it rests near 1.08, the height the tests expect.
        GameObject& object = MakeObject(name, Vector3f(x, 1.0F + 0.08F + 0.01F, z));
        // Without a probe the object has no receiver for the controller's hit messages, which the
        // wall test relies on.
        if (listens)
            AddComponent<PhysicsMessageProbe>(object).label = name;
        CharacterController& controller = AddComponent<CharacterController>(object);
        controller.AwakeAfterLoad(kAwakeFromCode);
        return controller;
    }
    GameObject& Box(const char* name, const Vector3f& position, const Vector3f& size)
    {
        GameObject& object = MakeObject(name, position);
        AddComponent<BoxCollider>(object).SetSize(size);
        return object;
    }
    static PhysicsMessageProbe* ProbeOf(CharacterController& controller)
    {
        // The lookup uses the probe's own class id, so the unchecked cast fits what it finds.
        return static_cast<PhysicsMessageProbe*>(controller.GetGameObject().FindComponent(PhysicsMessageProbe::kClassID));
    }
    static Vector3f Where(CharacterController& controller) { return TransformOf(controller.GetGameObject()).GetPosition(); }
    // Adds 0.05 of downward motion to each step to keep the controller pressed to the floor. The
    // count multiplies the whole step: ten steps of 0.2 ask for 2.0 of travel.
    static void Walk(CharacterController& controller, const Vector3f& step, int count)
    {
        for (int i = 0; i < count; ++i)
            controller.Move(step + Vector3f(0, -0.05F, 0));
    }
};
} // namespace

// The default limit is 45 degrees, whose cosine is 0.7071. The cosine of 100 degrees is negative
// (about -0.17), so the clamp turns it into 0.
TEST_F(CharacterControllerTest, TheSlopeLimitReachesTheKitAsACosineClampedAtZero)
{
    CharacterController& controller = Walker("Hero", 0, 0);
    ASSERT_NE(controller.GetKitController(), nullptr);
    EXPECT_NEAR(controller.KitSlopeLimit(), 0.7071F, 1e-4F);
    EXPECT_NEAR(controller.GetKitController()->GetSlopeLimit(), 0.7071F, 1e-4F);
    EXPECT_EQ(controller.GetKitController()->GetStepOffset(), 0.3F);
    EXPECT_FLOAT_EQ(controller.GetKitController()->GetRadius(), 0.3F);
    // The kit's height is the straight part between the two round caps: 2.0 less twice the radius
    // of 0.3 leaves 1.4.
    EXPECT_FLOAT_EQ(controller.GetKitController()->GetHeight(), 2.0F - 0.6F);
    ASSERT_NE(controller.GetShape(), nullptr);
    EXPECT_EQ(controller.GetShape()->userData, &controller);
    controller.SetSlopeLimit(100.0F);
    EXPECT_EQ(controller.KitSlopeLimit(), 0.0F);
    // The component's own value changes at once; the kit's value is checked after another awake,
    // which passes the data on again.
    controller.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_EQ(controller.GetKitController()->GetSlopeLimit(), 0.0F);
}

// The refusal has to show in the log, in the component's own flag and in the flags of the kit
// shape.
TEST_F(CharacterControllerTest, ItCannotBeATrigger)
{
    CharacterController& controller = Walker("Hero", 0, 0);
    controller.SetIsTrigger(true);
    EXPECT_TRUE(Logged("A Character Controller cannot be a trigger."));
    EXPECT_FALSE(controller.GetIsTrigger());
    EXPECT_EQ(controller.GetShape()->GetFlags() & kKitShapeTriggerFlags, 0u);
}

// Bit 4 of Move's result tells a landing from a move that ends in the air. The steps below depend
// on their order, since both landings and positions set by hand can clear the speed.
TEST_F(CharacterControllerTest, LandingEndsADownwardFallSpeedAndAHandMoveEndsAnyButItsOwnMovesDoNot)
{
    CharacterController& controller = Walker("Hero", 0, 0);
    TransformOf(controller.GetGameObject()).SetPosition(Vector3f(0, 3, 0));
    // Set after the position, because a position written by hand would clear it.
    controller.SetFallSpeed(-4.0F);
    // From 3.0 down to 2.5 is still far above the resting height of 1.08, so this move cannot
    // land.
    EXPECT_EQ(controller.Move(Vector3f(0.1F, -0.5F, 0)) & 4u, 0u) << "still in the air";
    EXPECT_EQ(controller.GetFallSpeed(), -4.0F) << "its own move leaves the speed";
    // Asks for 5 down from 2.5, so the floor ends the move and with it the downward speed.
    EXPECT_NE(controller.Move(Vector3f(0, -5, 0)) & 4u, 0u);
    EXPECT_EQ(controller.GetFallSpeed(), 0.0F);
    EXPECT_NEAR(Where(controller).y, 1.08F, 0.03F);
    controller.SetFallSpeed(3.0F);
    EXPECT_NE(controller.Move(Vector3f(0, -1, 0)) & 4u, 0u);
    EXPECT_EQ(controller.GetFallSpeed(), 3.0F) << "a rising speed stays";
    controller.SetFallSpeed(-2.0F);
    // The new place is in the air, so it is the written position, not a landing, that clears the
    // speed. The kit controller has to follow it there as well.
    TransformOf(controller.GetGameObject()).SetPosition(Vector3f(5, 4, 0));
    EXPECT_EQ(controller.GetFallSpeed(), 0.0F);
    // The kit gives controller positions in double precision, hence the array of doubles.
    double kit[3];
    controller.GetKitController()->GetPosition(kit);
    EXPECT_NEAR(kit[0], 5.0, 1e-5);
    EXPECT_NEAR(kit[1], 4.0, 1e-5);
}

TEST_F(CharacterControllerTest, AWallHitReachesTheReceiverAndWithoutOneNothingIsKept)
{
    Box("Wall", Vector3f(2, 2, 0), Vector3f(1, 4, 40));
    CharacterController& deaf = Walker("Deaf", 0, 0, false);
    // Ten steps ask for x = 2.0, but the wall's near face is at 2 - 0.5 = 1.5, which stops the
    // centre about one radius earlier, at 1.2.
    Walk(deaf, Vector3f(0.2F, 0, 0), 10);
    EXPECT_LT(Where(deaf).x, 1.5F - 0.3F + 0.01F);
    CharacterController& hero = Walker("Hero", 0, 10);
    PhysicsMessageProbe* probe = ProbeOf(hero);
    ASSERT_NE(probe, nullptr);
    // A short move along z, far from the wall: a wall hit recorded here could only be left over
    // from the other controller's moves.
    hero.Move(Vector3f(0, 0, 0.1F));
    for (const ControllerHitRecord& hit : probe->controllerHits)
        EXPECT_NE(hit.collider->GetGameObject().GetName(), std::string("Wall")) << "nothing left over from the deaf one's moves";
    // Drops the floor hits of the first move, so the checks below see just the walk into the wall.
    probe->controllerHits.clear();
    // The x part is blocked at the wall while the z part goes on: 20 steps of 0.1 lead from 10.1
    // to about 12.1, which leaves slack above the 11.5 asked for below.
    Walk(hero, Vector3f(0.2F, 0, 0.1F), 20);
    bool wall = false;
    for (const ControllerHitRecord& hit : probe->controllerHits)
    {
        if (hit.collider->GetGameObject().GetName() == std::string("Wall"))
        {
            wall = true;
            // The normal points from the wall back to the controller, and the hit point lies on
            // the wall's near face.
            EXPECT_NEAR(hit.normal.x, -1.0F, 0.05F);
            EXPECT_NEAR(hit.point.x, 1.5F, 0.02F);
            EXPECT_GT(hit.moveLength, 0.0F);
        }
    }
    EXPECT_TRUE(wall);
    EXPECT_LT(Where(hero).x, 1.5F - 0.3F + 0.01F) << "held at the wall";
    EXPECT_GT(Where(hero).z, 11.5F) << "slid along it";
}

// The default step offset of 0.3 lies between the two obstacles, whose tops are at 0.2 and 0.5.
// Both begin at x = 7 - 5 = 2, and 40 steps of 0.1 would reach x = 4.
TEST_F(CharacterControllerTest, StepsBelowTheStepOffsetAreClimbedAndTheRotationNeitherTiltsNorMovesTheCapsule)
{
    Box("Step", Vector3f(7, 0.1F, 0), Vector3f(10, 0.2F, 4));
    Box("Ledge", Vector3f(7, 0.25F, 10), Vector3f(10, 0.5F, 4));
    CharacterController& low = Walker("Low", 0, 0);
    CharacterController& high = Walker("High", 0, 10);
    Walk(low, Vector3f(0.1F, 0, 0), 40);
    Walk(high, Vector3f(0.1F, 0, 0), 40);
    EXPECT_GT(Where(low).x, 2.5F) << "on the 0.2 step";
    EXPECT_NEAR(Where(low).y, 0.2F + 1.08F, 0.03F);
    EXPECT_LT(Where(high).x, 2.0F - 0.3F + 0.01F) << "stopped by the 0.5 ledge";

    GameObject& object = low.GetGameObject();
    const Vector3f before = low.GetShape()->GetGlobalPose().position;
    // A turn of 45 degrees about z, which would tilt the capsule if the object's rotation were
    // passed on to the kit.
    TransformOf(object).SetRotation(Quaternionf(0, 0, 0.38268343F, 0.92387953F));
    const PhysicsKitPose after = low.GetShape()->GetGlobalPose();
    EXPECT_EQ(after.position, before);
    // A quaternion and its negative are the same rotation, so w may be 1 or -1 for an upright
    // capsule.
    EXPECT_NEAR(std::fabs(after.rotation.w), 1.0F, 1e-5F) << "upright";
}

// Tries a negative skin width and then a negative step offset. Without a kit controller, Move must
// still be callable and return no flags.
TEST_F(CharacterControllerTest, RefusedDataLeavesNoControllerAndNoShape)
{
    for (int field = 0; field < 2; ++field)
    {
        GameObject& object = MakeObject("Broken", Vector3f(0, 5, 0));
        CharacterController& controller = AddComponent<CharacterController>(object);
        if (field == 0)
            controller.SetSkinWidth(-0.1F);
        else
            controller.SetStepOffset(-0.3F);
        // The bad value is set before this call, so the kit controller is refused when it would be
        // made rather than changed later.
        controller.AwakeAfterLoad(kAwakeFromCode);
        EXPECT_EQ(controller.GetKitController(), nullptr) << field;
        EXPECT_EQ(controller.GetShape(), nullptr) << field;
        EXPECT_EQ(controller.Move(Vector3f(1, 0, 0)), 0u);
    }
}

// The handler disables the controller from inside its own Move, so the kit controller goes while
// hits are still being delivered. Move must not use it afterwards, nor write the kit's position to
// the Transform.
TEST_F(CharacterControllerTest, AHandlerThatTakesTheControllerAwayEndsTheMoveWithTheTransformUnmoved)
{
    Box("Wall", Vector3f(2, 2, 0), Vector3f(1, 4, 40));
    // Starts 0.5 from the wall's face at x = 1.5, so the move of 1.0 below is bound to hit it.
    CharacterController& hero = Walker("Hero", 1.0F, 0);
    PhysicsMessageProbe* probe = ProbeOf(hero);
    probe->onControllerHit = [&] { hero.SetEnabled(false); };
    const Vector3f start = Where(hero);
    hero.Move(Vector3f(1.0F, 0, 0.5F));
    EXPECT_EQ(probe->controllerHits.size(), 1u) << "the rest are dropped";
    EXPECT_EQ(hero.GetKitController(), nullptr);
    EXPECT_EQ(Where(hero), start);
}

TEST_F(CharacterControllerTest, RootMotionMovesWithGatheredGravityByItsWeight)
{
    FakeTimeManager clock;
    // The two values belong together: 1 / 0.02 = 50.
    clock.SetDeltaTime(0.02F);
    clock.SetFrameInverseDelta(50.0F);
    CharacterController& hero = Walker("Hero", 0, 0);
    // High above the floor, so that no landing clears the speed being gathered.
    TransformOf(hero.GetGameObject()).SetPosition(Vector3f(0, 10, 0));
    // The record holds the movement, a rotation of 90 degrees about y, a gravity weight of 0 and a
    // handled flag that the controller is to set.
    RootMotionRecord record{Vector3f(0.5F, 0.25F, 0), Quaternionf(0, 0.70710677F, 0, 0.70710677F), 0.0F, false};
    hero.GetGameObject().SendMessageToComponents(kOnAnimatorMoveBuiltin, MessageData(MessageIdentifier::kAnimatorMoveParameter,
                                                                                       reinterpret_cast<intptr_t>(&record)));
    EXPECT_NEAR(Where(hero).y, 10.25F, 1e-3F) << "weight 0: the animation's own rise";
    EXPECT_NEAR(Where(hero).x, 0.5F, 1e-3F);
    // Gravity is gathered even at weight 0, where it does not affect the movement: one step gives
    // -9.81 * 0.02 = -0.1962.
    EXPECT_NEAR(hero.GetFallSpeed(), -9.81F * 0.02F, 1e-4F);
    EXPECT_EQ(record.handled, true);
    EXPECT_TRUE(CompareApproximately(TransformOf(hero.GetGameObject()).GetRotation(), record.rotation));
    // Weight 1: the fall alone, even when the record says it was applied.
    record.gravityWeight = 1.0F;
    const float y = Where(hero).y;
    hero.GetGameObject().SendMessageToComponents(kOnAnimatorMoveBuiltin, MessageData(MessageIdentifier::kAnimatorMoveParameter,
                                                                                       reinterpret_cast<intptr_t>(&record)));
    // The second step brings the speed to -0.3924, which over 0.02 is a drop of about 0.0078. The
    // record's own rise of 0.25 does not count at weight 1.
    EXPECT_NEAR(Where(hero).y, y + 0.02F * (-9.81F * 0.04F), 1e-3F);
}

// At time scale 0 the frame's step is 0 while the time manager reports an
// inverse step of 1: the fall gathers nothing and the controller stays put.
TEST_F(CharacterControllerTest, RootMotionInAFrameWithoutTimeGathersNoFall)
{
    FakeTimeManager clock;
    clock.SetDeltaTime(0.0F);
    clock.SetFrameInverseDelta(1.0F);
    CharacterController& hero = Walker("Hero", 0, 0);
    // In the air, so that a gathered fall would show as lost height instead of being stopped by
    // the floor.
    TransformOf(hero.GetGameObject()).SetPosition(Vector3f(0, 10, 0));
    RootMotionRecord record{Vector3f(0, 0, 0), Quaternionf::Identity(), 1.0F, false};
    hero.GetGameObject().SendMessageToComponents(kOnAnimatorMoveBuiltin, MessageData(MessageIdentifier::kAnimatorMoveParameter,
                                                                                       reinterpret_cast<intptr_t>(&record)));
    EXPECT_EQ(hero.GetFallSpeed(), 0.0F);
    EXPECT_NEAR(Where(hero).y, 10.0F, 1e-4F);
    EXPECT_TRUE(record.handled);
}

// The kit controller keeps its old size for one it refuses: the component
// refuses it too, so that both keep the size the capsule has.
TEST_F(CharacterControllerTest, ASizeThatIsNotFiniteIsRefusedAndTheKitAndTheComponentAgree)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const char* const radiusMessage = "CharacterController radius must be a finite number; the old radius is kept.";
    const char* const heightMessage = "CharacterController height must be a finite number; the old height is kept.";
    // 3e38 is a finite float, but doubled by the object's scale it passes the largest one (about
    // 3.4e38) and becomes infinite. The check therefore has to look at the scaled size, not just
    // at the number given.
    const struct
    {
        bool radius;
        float value;
        float scale; // of the object, on every axis
    } cases[] = {{true, nan, 1.0F},  {true, infinity, 1.0F},  {true, 3e38F, 2.0F},
                 {false, nan, 1.0F}, {false, -infinity, 1.0F}, {false, 3e38F, 2.0F}};
    int index = 0;
    for (const auto& c : cases)
    {
        // Controllers of earlier cases stay in the scene; 3 units between them keeps even the
        // widest, of scaled radius 1.0, clear of its neighbours.
        CharacterController& controller = Walker("Hero", 3.0F * static_cast<float>(index++), 0);
        TransformOf(controller.GetGameObject()).SetLocalScale(Vector3f(c.scale, c.scale, c.scale));
        ASSERT_NE(controller.GetKitController(), nullptr);
        // Cleared after the scale is set, so that the counts below cover the size setters alone.
        m_Log.Clear();
        if (c.radius)
            controller.SetRadius(c.value);
        else
            controller.SetHeight(c.value);
        EXPECT_EQ(CountLogged(c.radius ? radiusMessage : heightMessage), 1) << c.radius << " " << c.value;
        EXPECT_EQ(controller.GetRadius(), 0.3F) << c.radius << " " << c.value;
        EXPECT_EQ(controller.GetHeight(), 2.0F) << c.radius << " " << c.value;
        float radius, height;
        controller.GetGlobalExtents(radius, height);
        // GetGlobalExtents works the size out from the component with its scale, and the kit must
        // hold exactly the same numbers.
        EXPECT_EQ(controller.GetKitController()->GetRadius(), radius) << c.radius << " " << c.value;
        EXPECT_EQ(controller.GetKitController()->GetHeight(), height) << c.radius << " " << c.value;
        // A usable size still goes through, and no other refusal was logged.
        controller.SetRadius(0.5F);
        EXPECT_FLOAT_EQ(controller.GetKitController()->GetRadius(), 0.5F * c.scale);
        EXPECT_EQ(m_Log.Messages().size(), 1u) << c.radius << " " << c.value;
    }
}

// The Animator's rotation is written to the Transform as it comes: one that
// is not finite would spoil the Transform and every child of it.
TEST_F(CharacterControllerTest, RootMotionWithARotationThatIsNotFiniteMovesButKeepsTheRotation)
{
    FakeTimeManager clock;
    clock.SetDeltaTime(0.02F);
    clock.SetFrameInverseDelta(50.0F);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // 45 degrees about y, a valid rotation other than identity, so that a reset to identity would
    // also be noticed.
    const Quaternionf turned(0, 0.38268343F, 0, 0.92387953F);
    // Covers NaN and infinity, in the vector part as well as in w.
    for (const Quaternionf& rotation :
         {Quaternionf(nan, 0, 0, 1), Quaternionf(0, 0, 0, infinity), Quaternionf(0, nan, 0, nan)})
    {
        CharacterController& hero = Walker("Hero", 0, 0);
        Transform& transform = TransformOf(hero.GetGameObject());
        transform.SetRotation(turned);
        // A child of the hero: its world position and rotation are worked out through the parent,
        // so a spoiled parent rotation would show up here.
        GameObject& hat = MakeObject("Hat", Vector3f(0, 2, 0), &hero.GetGameObject());
        const Quaternionf hatRotation = TransformOf(hat).GetRotation();
        m_Log.Clear();
        const float x = Where(hero).x;
        RootMotionRecord record{Vector3f(0.5F, 0, 0), rotation, 1.0F, false};
        hero.GetGameObject().SendMessageToComponents(
            kOnAnimatorMoveBuiltin,
            MessageData(MessageIdentifier::kAnimatorMoveParameter, reinterpret_cast<intptr_t>(&record)));
        // Refusing the rotation must not drop the movement of the same record.
        EXPECT_NEAR(Where(hero).x, x + 0.5F, 1e-3F) << "the move itself is made";
        EXPECT_TRUE(record.handled);
        EXPECT_TRUE(CompareApproximately(transform.GetRotation(), turned));
        EXPECT_TRUE(CompareApproximately(TransformOf(hat).GetRotation(), hatRotation));
        EXPECT_TRUE(std::isfinite(TransformOf(hat).GetPosition().y));
        EXPECT_EQ(CountLogged("Root motion rotation is not finite; the CharacterController keeps its rotation."), 1);
        // The next round puts its hero in the same place, where this one would be in the way.
        DestroyObjectImmediate(&hero.GetGameObject());
    }
}

// The extents are the radius (0.3) and half the height (1.0). The skin of 0.08 is not part of the
// bounds, though it does raise the centre to 1.09.
TEST_F(CharacterControllerTest, TheBoundsHoldTheUprightCapsule)
{
    CharacterController& controller = Walker("Hero", 4, 5);
    const AABB bounds = controller.GetBounds();
    EXPECT_NEAR(bounds.GetCenter().x, 4.0F, 1e-5F);
    EXPECT_NEAR(bounds.GetCenter().y, 1.09F, 1e-5F);
    EXPECT_NEAR(bounds.GetExtent().x, 0.3F, 1e-5F);
    EXPECT_NEAR(bounds.GetExtent().y, 1.0F, 1e-5F);
    EXPECT_NEAR(bounds.GetExtent().z, 0.3F, 1e-5F);
}

// Sizes from the game object's mesh when it has one, else the fallbacks.
TEST_F(PhysicsTest, TheNewCollidersAndJointsFitThemselvesToTheirObjectsBounds)
{
    Mesh& mesh = Make<Mesh>();
    // The box is given by centre and half sizes, so it reaches from y = -1 to y = 2. With no
    // renderer on the object, this box sets the sizes.
    mesh.SetBounds(AABB(Vector3f(0, 0.5F, 0), Vector3f(0.4F, 1.5F, 0.2F)));
    GameObject& shaped = MakeObject("Shaped", Vector3f(0, 0, 0));
    AddComponent<MeshFilter>(shaped).SetSharedMesh(mesh.GetInstanceID());
    GameObject& bare = MakeObject("Bare", Vector3f(5, 0, 0));

    CharacterController& fitted = AddComponent<CharacterController>(shaped);
    fitted.ResetFromContext();
    // The radius is how far the box reaches from the object's origin along x or z, whichever is
    // more: max(0.4, 0.2).
    EXPECT_FLOAT_EQ(fitted.GetRadius(), 0.4F);
    // The height is twice the reach of the box above the origin, 2 * (0.5 + 1.5) = 4, and not the
    // box's own height of 3.
    EXPECT_FLOAT_EQ(fitted.GetHeight(), 4.0F);
    CharacterController& plain = AddComponent<CharacterController>(bare);
    plain.ResetFromContext();
    // With no mesh to measure, the controller gets its fixed sizes.
    EXPECT_EQ(plain.GetRadius(), 0.5F);
    EXPECT_EQ(plain.GetHeight(), 2.0F);

    WheelCollider& wheel = AddComponent<WheelCollider>(shaped);
    wheel.ResetFromContext();
    EXPECT_EQ(wheel.GetCenter(), Vector3f(0, 0.5F, 0));
    // The wheel takes the centre of the box and its half height as the radius. The suspension
    // distance is a tenth of the radius, here 0.15 and for the bare wheel 0.1.
    EXPECT_FLOAT_EQ(wheel.GetRadius(), 1.5F);
    EXPECT_FLOAT_EQ(wheel.GetSuspensionDistance(), 0.15F);
    EXPECT_EQ(wheel.GetForwardFriction().extremumValue, 20000.0F);
    WheelCollider& bareWheel = AddComponent<WheelCollider>(bare);
    bareWheel.ResetFromContext();
    EXPECT_EQ(bareWheel.GetRadius(), 1.0F);
    EXPECT_FLOAT_EQ(bareWheel.GetSuspensionDistance(), 0.1F);

    RaycastCollider& ray = AddComponent<RaycastCollider>(shaped);
    ray.ResetFromContext();
    // The ray is as long as the box's half height and starts from its centre.
    EXPECT_FLOAT_EQ(ray.GetLength(), 1.5F);
    EXPECT_EQ(ray.GetCenter(), Vector3f(0, 0.5F, 0));

    // A joint's anchor sits on top of the bounds; a fixed joint's frames use it though it stores none.
    FixedJoint& fixed = AddComponent<FixedJoint>(shaped);
    fixed.ResetToDefaults();
    // The top of the box is at 0.5 + 1.5 = 2.
    EXPECT_EQ(fixed.GetAnchor(), Vector3f(0, 2.0F, 0));
    // The body is woken before the joint so that the joint finds it when it builds its kit joint.
    AddComponent<Rigidbody>(shaped).AwakeAfterLoad(kAwakeFromCode);
    fixed.AwakeAfterLoad(kAwakeFromCode);
    ASSERT_NE(fixed.GetKitJoint(), nullptr);
    PhysicsKitJointDesc desc(kKitJointD6);
    fixed.GetKitJoint()->SaveToDesc(desc);
    // No connected body is set, so the second frame is in world space. The object stands at the
    // origin without rotation, which makes both anchors the same point.
    EXPECT_EQ(desc.localAnchor[0], Vector3f(0, 2.0F, 0));
    EXPECT_EQ(desc.localAnchor[1], Vector3f(0, 2.0F, 0)) << "the world point";
    DeleteObject(&mesh);
}

TEST_F(CharacterControllerTest, ACrateDroppedOntoTheControllerIsStoodBesideAtTheNextMove)
{
    CharacterController& controller = Walker("Hero", 0, 0);
    // Reaches 0.28 into the capsule and its skin from +x.
    Box("Crate", Vector3f(0.6F, 1.0F, 0), Vector3f(1, 2, 1));
    // The move itself goes towards the crate, so getting clear of it cannot come from the
    // requested motion.
    const uint32_t flags = controller.Move(Vector3f(0.05F, -0.05F, 0));
    const Vector3f at = Where(controller);
    // The crate's near face is at 0.6 - 0.5 = 0.1. Radius and skin must fit in front of it, which
    // puts the centre at about -0.28.
    EXPECT_LE(at.x + 0.3F + 0.08F, 0.1F + 0.01F) << "beside the crate, not in it";
    EXPECT_GT(at.x, -0.4F) << "pushed out only as far as it was in";
    EXPECT_NEAR(at.y, 1.09F, 0.02F) << "still on the floor";
    EXPECT_NE(flags & kKitControllerCollisionDown, 0u) << "still on the floor";
}

// The capsule sits on the controller's own kinematic actor, which is no static actor of the collider: collision
// scripts of the object give it no report group, so a crate without scripts that lands on it reports nothing.
TEST_F(CharacterControllerTest, CollisionScriptsOfItsObjectGiveTheControllersActorNoReportGroup)
{
    // Made without the usual probe, because this test adds its own and changes what it listens
    // for.
    CharacterController& hero = Walker("Hero", 0, 0, false);
    GameObject& object = hero.GetGameObject();
    PhysicsMessageProbe& probe = AddComponent<PhysicsMessageProbe>(object);
    probe.label = "Hero";
    // Takes the two interest bits one at a time and then together.
    for (const uint32_t interest : {1u, 2u, 3u})
    {
        probe.interest = interest;
        // The object gathers its components' interest again here; changing the probe's field alone
        // would not reach the collider.
        object.UpdateMessageInterest();
        ASSERT_NE(hero.GetShape(), nullptr);
        EXPECT_EQ(hero.GetShape()->GetActor().GetGroup(), 0) << "interest " << interest;
    }
    // The crate's underside starts at 2.35, above the capsule's top at 2.09. Resting on the
    // capsule its centre is near 2.34, which is why 2.4 below tells a landing from a crate that
    // never fell.
    GameObject& crate = MakeObject("Crate", Vector3f(0, 2.6F, 0));
    AddComponent<BoxCollider>(crate).SetSize(Vector3f(0.5F, 0.5F, 0.5F));
    AddComponent<Rigidbody>(crate);
    // Emptied so that the final check sees just what the crate's landing reports.
    SceneLog().clear();
    for (int step = 0; step < 40; ++step)
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
    // Without this check, the empty log below would also pass if the two had never touched.
    EXPECT_LT(TransformOf(crate).GetPosition().y, 2.4F) << "the crate came down onto the capsule";
    EXPECT_EQ(SceneLogStartingWith("Hero OnCollision"), std::vector<std::string>{});
}

namespace
{
// Registers the renderer classes, base class first, before the physics fixture sets itself up, so
// that its tests can add a MeshRenderer.
class ControllerRendererTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        Renderer::RegisterClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
        PhysicsTest::SetUp();
    }
};
} // namespace

// A shown renderer's box counts over the mesh's, in the object's own space: a scaled object's controller is sized by
// that box, not by what the scale makes of it in the world.
TEST_F(ControllerRendererTest, AShownRendererSizesTheControllerInTheObjectsOwnSpace)
{
    Mesh& mesh = Make<Mesh>();
    mesh.SetBounds(AABB(Vector3f(0, 0.5F, 0), Vector3f(0.4F, 1.5F, 0.2F)));
    GameObject& object = MakeObject("Statue", Vector3f(3, 0, 0));
    TransformOf(object).SetLocalScale(Vector3f(3, 2, 3));
    AddComponent<MeshFilter>(object).SetSharedMesh(mesh.GetInstanceID());
    MeshRenderer& renderer = AddComponent<MeshRenderer>(object);
    CharacterController& controller = AddComponent<CharacterController>(object);
    controller.ResetFromContext();
    // Had the scale of (3, 2, 3) been applied, the radius would be 1.2 and the height 8.
    EXPECT_FLOAT_EQ(controller.GetRadius(), 0.4F) << "the mesh's box as the renderer draws it, unscaled";
    EXPECT_FLOAT_EQ(controller.GetHeight(), 4.0F);
    // A box only the renderer knows (wider than the mesh and off centre), kept as the renderer keeps its box: with the
    // object's scale (3, 2, 3) in it. In the object's space: centre (0.5, 1, -0.25), extents (0.5, 2, 1).
    renderer.GetTransformInfoForWrite().localAABB = AABB(Vector3f(1.5F, 2.0F, -0.75F), Vector3f(1.5F, 4.0F, 3.0F));
    // Fits again from the changed renderer box; the mesh's box is as before, so sizes that differ
    // from the first fit can only come from the renderer.
    controller.ResetFromContext();
    EXPECT_FLOAT_EQ(controller.GetRadius(), 1.0F) << "max(0.5 + 0.5, -0.25 + 1)";
    // Twice the reach above the origin in the object's space: 2 * (1 + 2).
    EXPECT_FLOAT_EQ(controller.GetHeight(), 6.0F);
    DeleteObject(&mesh);
}

// A controller whose data the kit refuses loads without a kit controller, as
// a collider with illegal sizes does, and says so; its neighbour in the same
// file is not touched.
TEST_F(PhysicsFileTest, AControllerWithUnusableDataFromItsFileSaysSoAndStaysWithoutAKitController)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const char* const message =
        "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";
    // The offsets follow the serialized layout of the controller, so they have to change along
    // with it; the written value is there to notice when they no longer match.
    const struct
    {
        const char* field;
        size_t offset; // after the game object reference
        float written; // the reset value found there
        float value;
    } cases[] = {{"m_SlopeLimit", 16, 45.0F, nan}, {"m_SkinWidth", 24, 0.08F, nan}, {"m_StepOffset", 20, 0.3F, -0.3F},
                 {"m_Radius", 12, 0.3F, infinity},  {"m_Height", 8, 2.0F, nan},      {"m_Center", 36, 0.0F, nan}};
    int fileIndex = 0;
    for (const auto& c : cases)
    {
        const std::string file = "controllers" + std::to_string(fileIndex++) + ".scene";
        {
            // The builder's own objects must be gone before the load, since the count of
            // controllers below expects just the two from the file.
            SceneFileBuilder scene;
            GameObject& brokenObject = scene.MakeGameObject("Broken", Vector3f(0, 5, 0));
            // Attached to its object by hand instead of through the scene's AddComponent, because
            // its body is added further down as edited bytes.
            auto* spoiled = SceneFileBuilder::Make<CharacterController>();
            brokenObject.AddComponentInternal(spoiled);
            PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
            // The scene has to be the reference mapper while the body is written, so that the
            // reference to the game object is stored as this file knows it. The previous mapper
            // goes back right afterwards.
            SetPersistentReferenceMapper(&scene);
            std::vector<uint8_t> bytes = WriteObjectBody(*spoiled);
            SetPersistentReferenceMapper(previous);
            ASSERT_GE(bytes.size(), c.offset + 4) << c.field;
            float written;
            std::memcpy(&written, bytes.data() + c.offset, 4);
            // Reading the old value first shows that the offset really is at the named field; if
            // the layout has moved, the test stops here instead of spoiling some other field.
            ASSERT_EQ(written, c.written) << c.field;
            std::memcpy(bytes.data() + c.offset, &c.value, 4);
            scene.AddWithBody(*spoiled, bytes);
            scene.AddComponent<CharacterController>(scene.MakeGameObject("Sound", Vector3f(5, 5, 0)));
            ASSERT_TRUE(scene.Write(m_Folder.File(file)));
        }
        m_Log.Clear();
        ASSERT_TRUE(LoadAndAwake(file));
        std::vector<Object*> controllers;
        FindAllObjectsOfClass(CharacterController::kClassID, &controllers, false);
        ASSERT_EQ(controllers.size(), 2u) << c.field;
        InstanceID brokenId = 0;
        for (Object* object : controllers)
        {
            auto& controller = *static_cast<CharacterController*>(object);
            const bool broken = controller.GetGameObject().GetName() == std::string("Broken");
            // Changes on the broken controller alone and keeps its value for the other, so the
            // order in which the two are found does not matter.
            brokenId = broken ? controller.GetInstanceID() : brokenId;
            // One comparison covers both controllers: the broken one must have no kit controller
            // and the good one must have one.
            EXPECT_EQ(controller.GetKitController() == nullptr, broken) << c.field;
            EXPECT_EQ(controller.GetShape() == nullptr, broken) << c.field;
            if (broken)
            {
                const Vector3f before = TransformOf(controller.GetGameObject()).GetPosition();
                // Move has to do nothing and report nothing without a kit controller, even though
                // the object itself loaded normally.
                EXPECT_EQ(controller.Move(Vector3f(0, -0.1F, 0)), 0u) << c.field;
                EXPECT_EQ(TransformOf(controller.GetGameObject()).GetPosition(), before) << c.field;
            }
        }
        // Each creation attempt of the load says so, about the broken one only.
        EXPECT_GE(CountLogged(message), 1) << c.field;
        // A message about the good controller, or about another object, would carry a different id
        // and fail here.
        for (const TestSupport::LoggedEntry& entry : m_Log.Entries())
            EXPECT_EQ(entry.instanceId, brokenId) << c.field << ": " << entry.message;
        m_Files->UnloadFile(file);
        // The objects outlive the unloading of their file; left alive, they would add to the
        // controllers counted in the next case.
        for (Object* object : controllers)
            DestroyObjectImmediate(&static_cast<CharacterController*>(object)->GetGameObject());
    }
}
