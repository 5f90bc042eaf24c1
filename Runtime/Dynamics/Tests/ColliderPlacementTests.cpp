// Where collider shapes go and what they carry, as components in a scene.
#include <utility>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
// A collider without a shape gives false, because the null check cuts off the rest of the
// expression. A test that has asserted this can therefore dereference GetShape() straight away.
bool IsStatic(const Collider& collider)
{
    return collider.GetShape() != nullptr && collider.GetShape()->GetActor().userData == nullptr && !collider.GetShape()->GetActor().IsDynamic();
}
} // namespace

TEST_F(PhysicsTest, ACollidersShapeSitsOnTheNearestBodyUpTheChainThenOnTheNextThenOnAStaticActor)
{
    // Bodies sit on Grand and Parent but none on Child, so the box has to look up the chain, past
    // its own object, to find one.
    GameObject& grand = MakeObject("Grand");
    Rigidbody& top = AddComponent<Rigidbody>(grand);
    GameObject& parent = MakeObject("Parent", Vector3f(0, 0, 0), &grand);
    Rigidbody& nearest = AddComponent<Rigidbody>(parent);
    GameObject& child = MakeObject("Child", Vector3f(1, 0, 0), &parent);
    BoxCollider& box = AddComponent<BoxCollider>(child);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), &nearest);
    // userData leads back from the kit's shape to the collider that owns it.
    EXPECT_EQ(box.GetShape()->userData, &box);
    // The component's answer and the kit's have to agree: the shape must hang on the very actor
    // that the attached body drives.
    EXPECT_EQ(&box.GetShape()->GetActor(), nearest.GetActor());

    // The nearest body goes: its colliders move one body up.
    DestroyObjectImmediate(&nearest);
    // The shape is fetched anew after each change, since moving to another body may replace it. An
    // earlier pointer must not be kept here.
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), &top);
    // Exactly one shape: the box arrived and left no second copy of itself on the actor.
    EXPECT_EQ(top.GetActor()->GetShapeCount(), 1u);

    // With this body gone none is left up the chain, which is the last case of the search.
    DestroyObjectImmediate(&top);
    EXPECT_TRUE(IsStatic(box));
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
    EXPECT_EQ(box.GetShape()->GetActor().GetShapeCount(), 1u) << "a static actor of its own";
}

TEST_F(PhysicsTest, ABodyAddedLaterTakesTheCollidersBelowIt)
{
    GameObject& root = MakeObject("Root");
    GameObject& child = MakeObject("Child", Vector3f(0, 2, 0), &root);
    SphereCollider& sphere = AddComponent<SphereCollider>(child);
    // The starting point matters: without a static shape first, the checks below would not show
    // that the new body took over an existing one.
    ASSERT_TRUE(IsStatic(sphere));
    Rigidbody& body = AddComponent<Rigidbody>(root);
    EXPECT_EQ(sphere.GetAttachedRigidbody(), &body);
    EXPECT_EQ(MainScene().GetStaticShapeCount(), 0u) << "the static actor went with the old shape";
    // The pose is relative to the actor of the body on Root, not to Child. Child stands 2 above
    // Root, so the shape's local y is 2.
    const PhysicsKitPose local = sphere.GetShape()->GetLocalPose();
    EXPECT_FLOAT_EQ(local.position.y, 2.0F);
}

TEST_F(PhysicsTest, ReparentingUnderAnotherBodyMovesTheShape)
{
    GameObject& first = MakeObject("First");
    Rigidbody& firstBody = AddComponent<Rigidbody>(first);
    GameObject& second = MakeObject("Second", Vector3f(5, 0, 0));
    Rigidbody& secondBody = AddComponent<Rigidbody>(second);
    GameObject& child = MakeObject("Child", Vector3f(1, 0, 0), &first);
    BoxCollider& box = AddComponent<BoxCollider>(child);
    ASSERT_EQ(box.GetAttachedRigidbody(), &firstBody);
    // Nothing is called on the box itself, so the change of parent alone has to bring its shape to
    // the other body.
    TransformOf(child).SetParent(&TransformOf(second));
    EXPECT_EQ(box.GetAttachedRigidbody(), &secondBody);
    // A shape left behind would keep colliding as part of the first body.
    EXPECT_EQ(firstBody.GetActor()->GetShapeCount(), 0u);
}

TEST_F(PhysicsTest, TriggersCarryTheTriggerFlagsAndRaycastFlagFixedWhenBuilt)
{
    // Expected flags for each setting: bits 1, 2 and 4 are there in both, and 0x40 joins them when
    // ray casts are not to hit triggers.
    const struct
    {
        bool raycastsHitTriggers;
        uint32_t flags;
    } cases[] = {{true, 1u | 2u | 4u}, {false, 1u | 2u | 4u | 0x40u}};
    for (const auto& c : cases)
    {
        m_Manager->SetRaycastsHitTriggers(c.raycastsHitTriggers);
        GameObject& object = MakeObject("Trigger");
        BoxCollider& box = AddComponent<BoxCollider>(object);
        // The box was added as a solid collider, so this switches an existing collider over; the
        // ReCreate below covers building it as a trigger.
        box.SetIsTrigger(true);
        ASSERT_NE(box.GetShape(), nullptr);
        // The mask 0x47 is 1, 2, 4 and 0x40 together, so other flags on the shape cannot disturb
        // the comparison.
        EXPECT_EQ(box.GetShape()->GetFlags() & 0x47u, c.flags) << c.raycastsHitTriggers;
        // Rebuilt as a trigger from the start.
        box.ReCreate();
        EXPECT_EQ(box.GetShape()->GetFlags() & 0x47u, c.flags) << c.raycastsHitTriggers;
        // The manager's setting changing later leaves the built shape as it is.
        m_Manager->SetRaycastsHitTriggers(!c.raycastsHitTriggers);
        EXPECT_EQ(box.GetShape()->GetFlags() & 0x47u, c.flags) << c.raycastsHitTriggers;
        // No longer a trigger: no trigger flags and ray casts hit it again.
        m_Manager->SetRaycastsHitTriggers(c.raycastsHitTriggers);
        box.SetIsTrigger(false);
        // Zero is expected for both settings: even with ray casts set to miss triggers, a solid
        // shape must not carry 0x40.
        EXPECT_EQ(box.GetShape()->GetFlags() & 0x47u, 0u);
    }
}

TEST_F(PhysicsTest, TriggersNeverCountForTheBodysMass)
{
    GameObject& object = MakeObject("Body");
    Rigidbody& body = AddComponent<Rigidbody>(object);
    body.SetMass(3.0F);
    BoxCollider& trigger = AddComponent<BoxCollider>(object);
    // The trigger is put off centre on purpose: if it counted, the centre of mass would leave the
    // origin towards x = 4.
    trigger.SetCenter(Vector3f(4, 0, 0));
    trigger.SetIsTrigger(true);
    // Only a trigger: the body's own mass, centre at the origin, unit inertia.
    PhysicsKitActor& actor = *body.GetActor();
    EXPECT_FLOAT_EQ(actor.GetMass(), 3.0F);
    EXPECT_EQ(actor.GetCMassLocalPose().position, Vector3f(0, 0, 0));
    EXPECT_EQ(actor.GetMassSpaceInertiaTensor(), Vector3f(1, 1, 1));

    // A solid sphere at (-2, 0, 0) alone decides the centre of mass.
    SphereCollider& solid = AddComponent<SphereCollider>(object);
    solid.SetCenter(Vector3f(-2, 0, 0));
    EXPECT_FLOAT_EQ(actor.GetMass(), 3.0F);
    // The sphere's centre, x = -2, is the whole answer. A counted trigger would pull the value
    // towards 4.
    EXPECT_NEAR(actor.GetCMassLocalPose().position.x, -2.0F, 1e-5F);
    // Resizing the trigger may have the mass worked out again, and the much larger box must still
    // have no say in it.
    trigger.SetSize(Vector3f(10, 10, 10));
    EXPECT_NEAR(actor.GetCMassLocalPose().position.x, -2.0F, 1e-5F);
}

TEST_F(PhysicsTest, TheStaticActorGroupFollowsTheCollisionMessagesOfTheObject)
{
    // Bit 1 decides first: interest 1 and interest 3 both give group 2, bit 2 by itself gives
    // group 1, and no interest gives group 0.
    const struct
    {
        uint32_t interest;
        uint16_t group;
    } cases[] = {{1u, 2}, {1u | 2u, 2}, {2u, 1}, {0u, 0}};
    for (const auto& c : cases)
    {
        // Handlers present before the shape is built.
        GameObject& before = MakeObject("Before");
        // The recorder is made apart from the object so that its mask is set before the object
        // takes it in.
        RecordingComponent& recorder = Make<RecordingComponent>();
        recorder.interestMask = c.interest;
        before.AddComponentInternal(&recorder);
        BoxCollider& first = AddComponent<BoxCollider>(before);
        EXPECT_EQ(first.GetShape()->GetActor().GetGroup(), c.group) << c.interest;

        // Handlers that arrive afterwards.
        GameObject& after = MakeObject("After");
        BoxCollider& second = AddComponent<BoxCollider>(after);
        RecordingComponent& late = Make<RecordingComponent>();
        late.interestMask = c.interest;
        after.AddComponentInternal(&late);
        // The collider is not touched after the recorder arrives, so the group of an actor already
        // built has to be brought up to date by the object's change.
        EXPECT_EQ(second.GetShape()->GetActor().GetGroup(), c.group) << c.interest;
    }
}

TEST_F(PhysicsTest, TheShapesGroupIsTheLayerAndFollowsIt)
{
    GameObject& object = MakeObject("Layered");
    object.SetLayer(4);
    CapsuleCollider& capsule = AddComponent<CapsuleCollider>(object);
    // This is the group of the shape, which holds the layer; the group of its actor is a separate
    // value and follows the collision messages.
    EXPECT_EQ(capsule.GetShape()->GetGroup(), 4);
    object.SetLayer(9);
    EXPECT_EQ(capsule.GetShape()->GetGroup(), 9);
}

TEST_F(PhysicsTest, AShapeExistsOnlyWhileEnabledOnAnActiveObject)
{
    GameObject& object = MakeObject("Switch");
    BoxCollider& box = AddComponent<BoxCollider>(object);
    box.SetEnabled(false);
    EXPECT_EQ(box.GetShape(), nullptr);
    // The static actor made for the box has to go together with its shape, or empty actors would
    // pile up in the scene.
    EXPECT_EQ(MainScene().GetActorCount(), 0u);
    box.SetEnabled(true);
    EXPECT_NE(box.GetShape(), nullptr);
    object.Deactivate(kDeactivateWithGameObject);
    EXPECT_EQ(box.GetShape(), nullptr);
    // It is switched off first so that switching it on is a real change made while the object is
    // inactive.
    box.SetEnabled(false);
    box.SetEnabled(true);
    EXPECT_EQ(box.GetShape(), nullptr) << "re-enabling on an inactive object makes no shape";
}

// A static collider keeps the Transform that places it; when that Transform
// gives way to another (read data listing a second one first, a
// RectTransform taking over), the new one's moves place the shape, and the
// one gone is never touched again.
TEST_F(PhysicsTest, AStaticShapeFollowsTheTransformThatTookItsTransformsPlace)
{
    const struct
    {
        const char* name;
        ClassID replacement;
        bool sphere;
    } cases[] = {{"box, a second Transform listed first", Transform::kClassID, false},
                 {"sphere, a second Transform listed first", Transform::kClassID, true},
                 {"box, a RectTransform", FakeRectTransform::kClassID, false},
                 {"sphere, a RectTransform", FakeRectTransform::kClassID, true}};
    // Each wall gets its own z (0, 10, 20, 30), as the earlier ones stay in the scene.
    float z = 0.0F;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& wall = MakeObject("Wall", Vector3f(1, 2, z));
        // The two branches give different types, so both are cast to the common base to let one
        // reference hold either.
        Collider& collider = c.sphere ? static_cast<Collider&>(AddComponent<SphereCollider>(wall))
                                      : static_cast<Collider&>(AddComponent<BoxCollider>(wall));
        ASSERT_TRUE(IsStatic(collider));
        // The first Transform has to move the shape before it is replaced, which shows that the
        // link existed at all.
        TransformOf(wall).SetPosition(Vector3f(4, 5, z));
        EXPECT_EQ(collider.GetShape()->GetActor().GetGlobalPosition(), Vector3f(4, 5, z));

        // Kept for the address comparison alone and never read through, as the object behind it
        // may no longer exist by then.
        const Transform* gone = &TransformOf(wall);
        if (c.replacement == Transform::kClassID)
        {
            AddComponent<Transform>(wall);
            GameObject::ComponentList& components = wall.GetComponentListInternal();
            // The added Transform is at the end of the list; the swap puts it first and the old
            // one last, the order that read data can have.
            std::swap(components[0], components[components.Size() - 1]);
            wall.EnsureTransformFirst(true, true);
        }
        else
        {
            AddComponent<FakeRectTransform>(wall);
            wall.EnsureTransformFirst(false, true);
        }
        Transform& now = TransformOf(wall);
        // Without a real replacement the last move would go through the old Transform and prove
        // nothing.
        ASSERT_NE(&now, gone);
        ASSERT_EQ(now.GetClassID(), c.replacement);
        now.SetPosition(Vector3f(7, 8, z));
        // The target differs from the earlier (4, 5, z), so a shape still tied to the old
        // Transform would show here.
        EXPECT_EQ(collider.GetShape()->GetActor().GetGlobalPosition(), Vector3f(7, 8, z));
        z += 10.0F;
    }
}
