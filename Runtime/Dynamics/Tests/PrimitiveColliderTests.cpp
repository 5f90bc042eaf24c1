// Box, sphere and capsule sizes, poses and skeletons, and bad data.
#include <cmath>
#include <limits>
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();
const char* const kIllegalParameters = "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";

// Compares exactly, component by component. Negative and positive zero count as equal here, so a
// test that cares about the sign of a zero has to look at it separately.
void ExpectQuaternion(const Quaternionf& q, float x, float y, float z, float w)
{
    EXPECT_EQ(q.x, x);
    EXPECT_EQ(q.y, y);
    EXPECT_EQ(q.z, z);
    EXPECT_EQ(q.w, w);
}
} // namespace

// A half extent is |size * scale| / 2 on its axis. With size 2 and scale -3, X gives |2 * -3| / 2
// = 3, while Y and Z give 1; a mirroring scale must not reach the shape as a negative extent.
TEST_F(PhysicsTest, TheBoxTakesAbsoluteHalfExtentsThroughTheScale)
{
    GameObject& object = MakeObject("Box");
    TransformOf(object).SetLocalScale(Vector3f(-3, 1, 1));
    BoxCollider& box = AddComponent<BoxCollider>(object);
    box.SetSize(Vector3f(2, 2, 2));
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetShape()->GetDimensions(), Vector3f(3, 1, 1));
    // A later scale change reaches the shape.
    TransformOf(object).SetLocalScale(Vector3f(1, 2, 1));
    // Y now gives 2 * 2 / 2 = 2 and X gives 1. The size was not set again: the transform change
    // alone updates the shape.
    EXPECT_EQ(box.GetShape()->GetDimensions(), Vector3f(1, 2, 1));
}

// The radius and the cylinder height have a floor of 1e-5, so a zero size still makes a shape. The
// sign is dropped before the floor applies, which is why -2 gives 2 and not 1e-5.
TEST_F(PhysicsTest, SpheresAndCapsulesNeverGoBelowTheSmallestSize)
{
    GameObject& object = MakeObject("Tiny");
    SphereCollider& sphere = AddComponent<SphereCollider>(object);
    sphere.SetRadius(0.0F);
    EXPECT_FLOAT_EQ(sphere.GetShape()->GetRadius(), 1e-5F);
    sphere.SetRadius(-2.0F);
    EXPECT_FLOAT_EQ(sphere.GetShape()->GetRadius(), 2.0F) << "the radius is taken as a length";
    GameObject& other = MakeObject("Thin");
    CapsuleCollider& capsule = AddComponent<CapsuleCollider>(other);
    capsule.SetRadius(0.0F);
    capsule.SetHeight(0.0F);
    EXPECT_FLOAT_EQ(capsule.GetShape()->GetRadius(), 1e-5F);
    EXPECT_FLOAT_EQ(capsule.GetShape()->GetHeight(), 1e-5F);
}

// The shape's height is the cylinder between the caps: the full height times the Y scale, less two
// radii. The radius takes the larger of the X and Z scales. This does not depend on the direction,
// so a capsule lying along X is not lengthened by the X scale, only thickened.
TEST_F(PhysicsTest, TheCapsuleRadiusFollowsXAndZScalesAndItsHeightOnlyY)
{
    GameObject& object = MakeObject("Lying");
    TransformOf(object).SetLocalScale(Vector3f(4, 1, 1));
    CapsuleCollider& capsule = AddComponent<CapsuleCollider>(object);
    capsule.SetDirection(0);
    capsule.SetRadius(0.5F);
    capsule.SetHeight(10.0F);
    // The radius is 0.5 * max(4, 1) = 2 and the height 10 * 1 - 2 * 2 = 6.
    EXPECT_FLOAT_EQ(capsule.GetShape()->GetRadius(), 2.0F);
    EXPECT_FLOAT_EQ(capsule.GetShape()->GetHeight(), 10.0F - 4.0F);
    // Shorter than its two caps: a cylinder of the smallest height.
    capsule.SetHeight(3.0F);
    // 3 - 4 = -1 is raised to the floor. What remains is close to a sphere of radius 2, so the
    // shape is taller than the height asked for.
    EXPECT_FLOAT_EQ(capsule.GetShape()->GetHeight(), 1e-5F);
    // The Y scale never widens it, whatever the direction.
    TransformOf(object).SetLocalScale(Vector3f(1, 3, 2));
    // The radius is 0.5 * max(1, 2) = 1 and the height 3 * 3 - 2 * 1 = 7.
    EXPECT_FLOAT_EQ(capsule.GetShape()->GetRadius(), 1.0F);
    EXPECT_FLOAT_EQ(capsule.GetShape()->GetHeight(), 9.0F - 2.0F);
}

// The shape's own axis is Y, so direction 0 needs a quarter turn about Z and direction 2 a quarter
// turn about X; 0.70710677 is the sine and cosine of half that angle. Direction 1 and values out
// of range share one result, a half turn about X, which takes Y to -Y and so leaves the capsule on
// the same axis.
TEST_F(PhysicsTest, TheCapsuleIsTurnedOntoItsDirection)
{
    ExpectQuaternion(CapsuleCollider::DirectionTurn(0), 0.0F, 0.0F, 0.70710677F, 0.70710677F);
    ExpectQuaternion(CapsuleCollider::DirectionTurn(2), 0.70710677F, 0.0F, 0.0F, 0.70710677F);
    for (int other : {1, 3, -1})
    {
        const Quaternionf q = CapsuleCollider::DirectionTurn(other);
        ExpectQuaternion(q, 1.0F, 0.0F, 0.0F, -0.0F);
        // The comparison above cannot tell 0.0 from -0.0, so the sign bit is checked on its own.
        EXPECT_TRUE(std::signbit(q.w)) << other;
    }
    // The static capsule stands along its direction.
    GameObject& object = MakeObject("Axis", Vector3f(1, 2, 3));
    CapsuleCollider& capsule = AddComponent<CapsuleCollider>(object);
    capsule.SetCenter(Vector3f(0, 1, 0));
    capsule.SetDirection(2);
    const PhysicsKitPose pose = capsule.GetShape()->GetGlobalPose();
    EXPECT_NEAR(pose.position.y, 3.0F, 1e-5F);
    // Turning the shape's Y axis must give the world Z axis. The absolute value accepts either
    // end, as a capsule is the same both ways round.
    const Vector3f axis = RotateVectorByQuat(pose.rotation, Vector3f(0, 1, 0));
    EXPECT_NEAR(std::fabs(axis.z), 1.0F, 1e-5F);
}

// A skeleton is a small closed mesh inside the shape, shrunk by the factor passed in. Points and
// indices are compared exactly and in order, so another corner order or winding fails even when
// the solid is the same.
TEST_F(PhysicsTest, ContinuousCollisionSkeletonsFollowTheirTables)
{
    GameObject& object = MakeObject("Fast");
    Rigidbody& body = AddComponent<Rigidbody>(object);
    BoxCollider& box = AddComponent<BoxCollider>(object);
    box.SetSize(Vector3f(2, 4, 6));
    const CCDSkeletonMesh boxMesh = box.GetCCDSkeletonMesh(0.5F);
    // Half extents (1, 2, 3) times 0.5 give (0.5, 1, 1.5). Index 0 has the signs (+, -, -); adding
    // 4 turns X to minus, 2 turns Y to plus and 1 turns Z to plus, so index 5 is (-, -, +).
    const std::vector<Vector3f> boxPoints = {Vector3f(0.5F, -1, -1.5F), Vector3f(0.5F, -1, 1.5F), Vector3f(0.5F, 1, -1.5F),
                                             Vector3f(0.5F, 1, 1.5F),   Vector3f(-0.5F, -1, -1.5F), Vector3f(-0.5F, -1, 1.5F),
                                             Vector3f(-0.5F, 1, -1.5F), Vector3f(-0.5F, 1, 1.5F)};
    EXPECT_EQ(boxMesh.points, boxPoints);
    EXPECT_EQ(boxMesh.triangles, (std::vector<uint32_t>{0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                                         4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6}));

    GameObject& ball = MakeObject("Ball");
    SphereCollider& sphere = AddComponent<SphereCollider>(ball);
    sphere.SetRadius(2.0F);
    const CCDSkeletonMesh sphereMesh = sphere.GetCCDSkeletonMesh(0.5F);
    // An octahedron of radius 2 * 0.5 = 1: the bottom point, a ring of four, the top point. Four
    // triangles join the ring to the bottom and four to the top.
    EXPECT_EQ(sphereMesh.points, (std::vector<Vector3f>{Vector3f(0, -1, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, -1), Vector3f(1, 0, 0),
                                                        Vector3f(0, 0, 1), Vector3f(0, 1, 0)}));
    EXPECT_EQ(sphereMesh.triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4}));

    GameObject& pill = MakeObject("Pill");
    CapsuleCollider& capsule = AddComponent<CapsuleCollider>(pill);
    capsule.SetRadius(1.0F);
    capsule.SetHeight(6.0F);
    const CCDSkeletonMesh capsuleMesh = capsule.GetCCDSkeletonMesh(0.5F);
    // The shrunk radius is 1 * 0.5. Half the cylinder, (6 - 2 * 1) / 2 = 2, is not shrunk, so the
    // skeleton's tips lie at 2.5 while the capsule's lie at 3.
    const float a = 0.5F;
    const float b = 2.0F;
    EXPECT_EQ(capsuleMesh.points, (std::vector<Vector3f>{Vector3f(0, -a - b, 0), Vector3f(-a, -b, 0), Vector3f(0, -b, -a), Vector3f(a, -b, 0),
                                                         Vector3f(0, -b, a), Vector3f(-a, b, 0), Vector3f(0, b, -a), Vector3f(a, b, 0),
                                                         Vector3f(0, b, a), Vector3f(0, a + b, 0)}));
    // Point 0 is the lower tip, 1 to 4 the lower ring, 5 to 8 the upper ring and 9 the upper tip.
    // That makes 4 triangles below, 8 around the side and 4 above.
    EXPECT_EQ(capsuleMesh.triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                                                            3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8}));

    // On a body with continuous collision the shape carries its skeleton;
    // mode 2 also sweeps against other bodies.
    EXPECT_EQ(box.GetShape()->GetCCDSkeleton(), nullptr);
    body.SetCollisionDetectionMode(1);
    // The shape is fetched anew after a mode change and not kept from before, so the checks hold
    // even if the change makes another shape.
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_NE(box.GetShape()->GetCCDSkeleton(), nullptr);
    EXPECT_EQ(box.GetShape()->GetFlags() & kKitShapeDynamicDynamicCCD, 0u);
    body.SetCollisionDetectionMode(2);
    EXPECT_NE(box.GetShape()->GetCCDSkeleton(), nullptr);
    EXPECT_NE(box.GetShape()->GetFlags() & kKitShapeDynamicDynamicCCD, 0u);
}

TEST_F(PhysicsTest, ACentreChangeOnTheBodysOwnObjectRecomputesTheMass)
{
    GameObject& object = MakeObject("Body");
    Rigidbody& body = AddComponent<Rigidbody>(object);
    BoxCollider& box = AddComponent<BoxCollider>(object);
    EXPECT_EQ(body.GetActor()->GetCMassLocalPose().position, Vector3f(0, 0, 0));
    // The box holds the whole mass, so the centre of mass goes where its centre goes: from 0 to 1
    // on X, in the body's local space.
    box.SetCenter(Vector3f(1, 0, 0));
    EXPECT_NEAR(body.GetActor()->GetCMassLocalPose().position.x, 1.0F, 1e-5F);
    SphereCollider& sphere = AddComponent<SphereCollider>(object);
    sphere.SetRadius(0.0F);
    sphere.SetCenter(Vector3f(0, 0, 0));
    CapsuleCollider& capsule = AddComponent<CapsuleCollider>(object);
    capsule.SetEnabled(false);
    EXPECT_NE(body.GetActor()->GetCMassLocalPose().position.x, 1.0F) << "the tiny sphere pulls the centre back";
}

// A body over two children: scaling one afterwards gives the body the mass, centre of mass and inertia that it has
// when the child was scaled before the colliders were made, for every kind.
TEST_F(PhysicsTest, ScalingAColliderUnderABodyRecomputesTheMassFromItsNewSize)
{
    struct Kind
    {
        const char* name;
        void (*add)(GameObject&);
    };
    // The lambdas capture nothing, so they convert to the plain function pointers in Kind. Sizes
    // are set right after the collider is added, so with scaleFirst they already meet the scaled
    // transform.
    const Kind kinds[] = {
        {"Box", [](GameObject& o) { AddComponent<BoxCollider>(o).SetSize(Vector3f(1, 1, 1)); }},
        {"Sphere", [](GameObject& o) { AddComponent<SphereCollider>(o).SetRadius(0.5F); }},
        {"Capsule", [](GameObject& o) { AddComponent<CapsuleCollider>(o).SetHeight(2.0F); }},
    };
    float place = 0.0F;
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        // Builds one body with its two children and moves place on by 20, so that the bodies of
        // this test do not overlap. The two calls differ only in whether the right child is scaled
        // before or after the colliders are added.
        auto build = [&](bool scaleFirst) -> Rigidbody& {
            GameObject& root = MakeObject("Body", Vector3f(place, 0, 0));
            Rigidbody& body = AddComponent<Rigidbody>(root);
            GameObject& left = MakeObject("Left", Vector3f(place - 1, 0, 0), &root);
            GameObject& right = MakeObject("Right", Vector3f(place + 1, 0, 0), &root);
            place += 20.0F;
            if (scaleFirst)
                TransformOf(right).SetLocalScale(Vector3f(2, 2, 2));
            kind.add(left);
            kind.add(right);
            if (!scaleFirst)
                TransformOf(right).SetLocalScale(Vector3f(2, 2, 2));
            return body;
        };
        const PhysicsKitActor& scaledLater = *build(false).GetActor();
        const PhysicsKitActor& scaledFirst = *build(true).GetActor();
        // Twice the scale gives 8 times the volume, so at equal density the centre of mass lies at
        // (8 * 1 - 1 * 1) / 9, about 0.78. Had the scale been ignored it would be 0, so this also
        // keeps the comparisons below from passing on two equally wrong bodies.
        EXPECT_GT(scaledFirst.GetCMassLocalPose().position.x, 0.5F) << "the larger child holds most of the mass";
        EXPECT_NEAR(scaledLater.GetCMassLocalPose().position.x, scaledFirst.GetCMassLocalPose().position.x, 1e-4F);
        const Vector3f inertiaLater = scaledLater.GetMassSpaceInertiaTensor();
        const Vector3f inertiaFirst = scaledFirst.GetMassSpaceInertiaTensor();
        // The tolerance is relative, a thousandth of the expected value, as the inertia differs
        // between the kinds. Indexing from x relies on the three floats lying next to each other.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR((&inertiaLater.x)[axis], (&inertiaFirst.x)[axis], 1e-3F * (&inertiaFirst.x)[axis]) << axis;
    }
}

// The shape is changed behind the collider's back, then the setter gets the value the collider
// already holds. The shape must come back to it, so a setter cannot return early on an equal
// value.
TEST_F(PhysicsTest, AnEqualSizeIsStillPushedToTheShape)
{
    GameObject& object = MakeObject("Box");
    BoxCollider& box = AddComponent<BoxCollider>(object);
    box.GetShape()->SetDimensions(Vector3f(7, 7, 7));
    box.SetSize(box.GetSize());
    EXPECT_EQ(box.GetShape()->GetDimensions(), Vector3f(0.5F, 0.5F, 0.5F));
    SphereCollider& sphere = AddComponent<SphereCollider>(object);
    sphere.GetShape()->SetRadius(7.0F);
    sphere.SetRadius(sphere.GetRadius());
    EXPECT_FLOAT_EQ(sphere.GetShape()->GetRadius(), 0.5F);
    CapsuleCollider& capsule = AddComponent<CapsuleCollider>(object);
    capsule.GetShape()->SetHeight(7.0F);
    capsule.SetHeight(capsule.GetHeight());
    // The floor again: a default capsule is no taller than its two caps, so no cylinder is left
    // between them.
    EXPECT_FLOAT_EQ(capsule.GetShape()->GetHeight(), 1e-5F);
}

TEST_F(PhysicsTest, NonFiniteSizesAndScalesLogAndMakeNoShape)
{
    const struct
    {
        const char* name;
        Vector3f scale;
        Vector3f size;
    } cases[] = {{"nan size", Vector3f(1, 1, 1), Vector3f(kNaN, 1, 1)},
                 {"infinite size", Vector3f(1, 1, 1), Vector3f(1, kInfinity, 1)},
                 {"nan scale", Vector3f(1, kNaN, 1), Vector3f(1, 1, 1)},
                 {"infinite scale", Vector3f(kInfinity, 1, 1), Vector3f(1, 1, 1)}};
    for (const auto& c : cases)
    {
        m_Log.Clear();
        GameObject& object = MakeObject(c.name);
        TransformOf(object).SetLocalScale(c.scale);
        // The size is set before the component is attached, so the first shape would be built from
        // the bad value. Adding the component first would give it a good shape from the defaults.
        BoxCollider& box = Make<BoxCollider>();
        box.SetSize(c.size);
        object.AddComponentInternal(&box);
        EXPECT_EQ(box.GetShape(), nullptr) << c.name;
        EXPECT_TRUE(m_Log.HasError(kIllegalParameters)) << c.name;
    }
    m_Log.Clear();
    GameObject& ball = MakeObject("Ball");
    SphereCollider& sphere = Make<SphereCollider>();
    sphere.SetRadius(kNaN);
    ball.AddComponentInternal(&sphere);
    EXPECT_EQ(sphere.GetShape(), nullptr);
    EXPECT_TRUE(m_Log.HasError(kIllegalParameters));
    m_Log.Clear();
    GameObject& pill = MakeObject("Pill");
    CapsuleCollider& capsule = Make<CapsuleCollider>();
    capsule.SetHeight(kInfinity);
    pill.AddComponentInternal(&capsule);
    EXPECT_EQ(capsule.GetShape(), nullptr);
    EXPECT_TRUE(m_Log.HasError(kIllegalParameters));
}

TEST_F(PhysicsTest, ANonFinitePoseRelativeToTheBodyLogsAndMakesNoShape)
{
    GameObject& root = MakeObject("Root");
    AddComponent<Rigidbody>(root);
    GameObject& child = MakeObject("Far", Vector3f(0, 0, 0), &root);
    // Moved before the collider is added, so that the first pose its shape would get is already
    // infinite.
    TransformOf(child).SetLocalPosition(Vector3f(kInfinity, 0, 0));
    m_Log.Clear();
    BoxCollider& box = AddComponent<BoxCollider>(child);
    EXPECT_EQ(box.GetShape(), nullptr);
    EXPECT_TRUE(m_Log.HasError("Invalid parameter because it was infinity or nan."));
    // The sizes are valid, so the message about parameters must stay out: a bad place and a bad
    // size are logged differently.
    EXPECT_FALSE(m_Log.HasError(kIllegalParameters));
}

TEST_F(PhysicsTest, TheBoundsOfEachKind)
{
    GameObject& object = MakeObject("Bounds", Vector3f(1, 2, 3));
    SphereCollider& sphere = AddComponent<SphereCollider>(object);
    sphere.SetCenter(Vector3f(0, 1, 0));
    EXPECT_EQ(sphere.GetBounds().GetCenter(), Vector3f(1, 3, 3));
    EXPECT_EQ(sphere.GetBounds().GetExtent(), Vector3f(0.5F, 0.5F, 0.5F));
    CapsuleCollider& capsule = AddComponent<CapsuleCollider>(object);
    capsule.SetHeight(4.0F);
    const AABB capsuleBounds = capsule.GetBounds();
    // The extent is half the full height with the caps included, 4 / 2.
    EXPECT_NEAR(capsuleBounds.GetExtent().y, 2.0F, 1e-5F);
    EXPECT_NEAR(capsuleBounds.GetExtent().x, 0.5F, 1e-5F);
    BoxCollider& box = AddComponent<BoxCollider>(object);
    EXPECT_NEAR(box.GetBounds().GetExtent().x, 0.5F, 1e-3F);
    box.SetEnabled(false);
    // With the collider disabled, the bounds shrink to a point at the object's position.
    EXPECT_EQ(box.GetBounds().GetCenter(), Vector3f(1, 2, 3));
    EXPECT_EQ(box.GetBounds().GetExtent(), Vector3f(0, 0, 0));
}

// The handler runs inside the failing call, so a setter or a transform update returns from its log
// line to find the collider or the body destroyed. It must stop there, as going on would touch
// freed memory.
TEST_F(PhysicsTest, ACollidersChangeWhoseLogMakesAHandlerDestroyTheColliderOrItsBodyGoesNoFurther)
{
    const char* const kNotFinite = "Invalid parameter because it was infinity or nan.";
    // A centre that is not finite is refused before it reaches the shape.
    const char* const kRefusedCenter = "center must be a finite vector; the old center is kept.";
    struct Case
    {
        const char* name;
        const char* text;
        bool destroyBody; // else the collider
        bool farAway;     // the child is placed where no pose relative to the body is finite first
        // Adds the collider to the object (a child of the body's object) and makes the change.
        Collider& (*add)(GameObject& object);
        void (*change)(Collider& collider, GameObject& object);
    };
    const Case cases[] = {
        {"box centre", kRefusedCenter, false, false,
         [](GameObject& o) -> Collider& { return AddComponent<BoxCollider>(o); },
         [](Collider& c, GameObject&) { static_cast<BoxCollider&>(c).SetCenter(Vector3f(kNaN, 0, 0)); }},
        {"box centre, the body goes", kRefusedCenter, true, false,
         [](GameObject& o) -> Collider& { return AddComponent<BoxCollider>(o); },
         [](Collider& c, GameObject&) { static_cast<BoxCollider&>(c).SetCenter(Vector3f(kNaN, 0, 0)); }},
        {"sphere centre", kRefusedCenter, false, false,
         [](GameObject& o) -> Collider& { return AddComponent<SphereCollider>(o); },
         [](Collider& c, GameObject&) { static_cast<SphereCollider&>(c).SetCenter(Vector3f(kNaN, 0, 0)); }},
        {"capsule centre", kRefusedCenter, false, false,
         [](GameObject& o) -> Collider& { return AddComponent<CapsuleCollider>(o); },
         [](Collider& c, GameObject&) { static_cast<CapsuleCollider&>(c).SetCenter(Vector3f(kNaN, 0, 0)); }},
        // An unplaceable child scaled: the pose is refused before the scale reaches the shape.
        {"box scaled", kNotFinite, false, true, [](GameObject& o) -> Collider& { return AddComponent<BoxCollider>(o); },
         [](Collider&, GameObject& o) { TransformOf(o).SetLocalScale(Vector3f(2, 2, 2)); }},
        {"ray scaled", kNotFinite, false, true,
         [](GameObject& o) -> Collider& { return AddComponent<RaycastCollider>(o); },
         [](Collider&, GameObject& o) { TransformOf(o).SetLocalScale(Vector3f(2, 2, 2)); }},
        {"wheel scaled", kNotFinite, false, true,
         [](GameObject& o) -> Collider& { return AddComponent<WheelCollider>(o); },
         [](Collider&, GameObject& o) { TransformOf(o).SetLocalScale(Vector3f(2, 2, 2)); }},
        {"wheel material", "not supported", false, false,
         [](GameObject& o) -> Collider& { return AddComponent<WheelCollider>(o); },
         [](Collider& c, GameObject&) { c.SetMaterial(0); }},
        {"controller made a trigger", "cannot be a trigger", false, false,
         [](GameObject& o) -> Collider& { return AddComponent<CharacterController>(o); },
         [](Collider& c, GameObject&) { c.SetIsTrigger(true); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& root = MakeObject("Root");
        Rigidbody& body = AddComponent<Rigidbody>(root);
        body.SetUseGravity(false);
        GameObject& child = MakeObject("Child", Vector3f(0, 1, 0), &root);
        Collider& collider = c.add(child);
        // Moved only after the collider was added, so that it has a shape from a finite place; the
        // scaling later meets a pose that must be refused.
        if (c.farAway)
            TransformOf(child).SetLocalPosition(Vector3f(kInfinity, 0, 0));
        // The ids are taken now because the victim cannot be asked once it is gone; looking up the
        // id of a destroyed object gives null.
        const InstanceID bodyId = body.GetInstanceID();
        const InstanceID colliderId = collider.GetInstanceID();
        Object* const victim = c.destroyBody ? static_cast<Object*>(&body) : static_cast<Object*>(&collider);
        // Made after the move above, so that an error logged by the move cannot set it off before
        // the change under test.
        TestSupport::LogReaction reaction(kLogKindError, c.text, [victim] { DestroyObjectImmediate(victim); });
        m_Log.Clear();
        c.change(collider, child);
        EXPECT_TRUE(reaction.Ran());
        EXPECT_EQ(ObjectFromInstanceId(c.destroyBody ? bodyId : colliderId), nullptr);
        EXPECT_NE(ObjectFromInstanceId(c.destroyBody ? colliderId : bodyId), nullptr) << "the other one stays";
        // Steps the physics after the destruction, so that a shape or body left behind in the
        // scene would be met here.
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
        DestroyObjectImmediate(&root);
    }
}

// A collider woke again re-applies its sizes and centre; when its place has
// become endless the refused pose is logged, and a log handler may destroy
// the collider there: its waking goes no further. (Shows under
// AddressSanitizer.)
TEST_F(PhysicsTest, AColliderALogHandlerDestroysWhileItWakesIsNotTouchedAgain)
{
    const struct
    {
        const char* name;
        Collider& (*add)(GameObject& object);
    } cases[] = {
        {"box", [](GameObject& o) -> Collider& { return AddComponent<BoxCollider>(o); }},
        {"sphere", [](GameObject& o) -> Collider& { return AddComponent<SphereCollider>(o); }},
        {"capsule", [](GameObject& o) -> Collider& { return AddComponent<CapsuleCollider>(o); }},
        {"ray", [](GameObject& o) -> Collider& { return AddComponent<RaycastCollider>(o); }},
        {"wheel", [](GameObject& o) -> Collider& { return AddComponent<WheelCollider>(o); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& root = MakeObject("Root");
        Rigidbody& body = AddComponent<Rigidbody>(root);
        body.SetUseGravity(false);
        GameObject& child = MakeObject("Child", Vector3f(0, 1, 0), &root);
        Collider& collider = c.add(child);
        TransformOf(child).SetLocalPosition(Vector3f(kInfinity, 0, 0));
        ASSERT_NE(collider.GetShape(), nullptr) << "the refused move keeps the shape where it was";
        const InstanceID colliderId = collider.GetInstanceID();
        {
            // The lambda holds the collider by reference. The block ends the reaction right after
            // the waking, so that a later error cannot set it off on the destroyed collider.
            TestSupport::LogReaction reaction(kLogKindError, "Invalid parameter because it was infinity or nan.",
                                              [&collider] { DestroyObjectImmediate(&collider); });
            collider.AwakeAfterLoad(kAwakeFromCode);
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(ObjectFromInstanceId(colliderId), nullptr);
        ASSERT_NE(body.GetActor(), nullptr);
        // The destroyed collider must have taken its shape off the body, which itself lives on.
        EXPECT_EQ(body.GetActor()->GetShapeCount(), 0u);
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
        DestroyObjectImmediate(&root);
    }
}
