// Rigid-body actors: the scenes they live in, mass rules and depth lists.
#include <limits>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

// Checks Rigidbody against the kit actor it owns: which scene the actor is in, which depth list
// the body is linked into, and whether fields and actor agree after a setter, a wake or a move.
// Several tests register a log reaction that destroys an object in the middle of an operation.
// Those take instance ids beforehand, because references to the destroyed object can't be used
// afterwards. Bodies are either added to an object directly, or made loose, given their settings
// and attached later, which is when they get an actor.
TEST_F(PhysicsTest, ABodyKeepsItsVelocityInTheInactiveSceneAcrossADeactivation)
{
    GameObject& object = MakeObject("Body", Vector3f(0, 5, 0));
    Rigidbody& body = AddComponent<Rigidbody>(object);
    AddComponent<SphereCollider>(object);
    ASSERT_TRUE(body.IsInMainScene());
    EXPECT_EQ(&body.GetActor()->GetScene(), GetMainPhysicsScene());
    EXPECT_EQ(body.GetActor()->userData, &body);
    // Set on the actor directly, so this velocity has to survive in the kit's own state.
    body.GetActor()->SetLinearVelocity(Vector3f(1, 2, 3));

    object.Deactivate(kDeactivateWithGameObject);
    // Deactivating keeps an actor for the body but moves it to the inactive scene, which is where
    // the velocity is held meanwhile.
    ASSERT_NE(body.GetActor(), nullptr);
    EXPECT_FALSE(body.IsInMainScene());
    EXPECT_EQ(&body.GetActor()->GetScene(), GetInactivePhysicsScene());
    // An inactive body takes no part in the depth ordering, so its link must be out of the lists
    // until it is active again.
    EXPECT_FALSE(body.GetDepthLink().IsInList());
    EXPECT_EQ(MainScene().GetActorCount(), 0u);

    object.Activate();
    ASSERT_TRUE(body.IsInMainScene());
    EXPECT_EQ(body.GetActor()->GetLinearVelocity(), Vector3f(1, 2, 3));
    EXPECT_EQ(body.GetActor()->GetShapeCount(), 1u) << "the sphere came back onto it";
    EXPECT_TRUE(body.GetDepthLink().IsInList());
}

TEST_F(PhysicsTest, BodiesAreOrderedByDepthAndTooDeepHierarchiesWarn)
{
    GameObject& root = MakeObject("Root");
    Rigidbody& parentBody = AddComponent<Rigidbody>(root);
    GameObject& child = MakeObject("Child", Vector3f(0, 0, 0), &root);
    Rigidbody& childBody = AddComponent<Rigidbody>(child);
    // The list index is the number of ancestors: the root has none, its child has one.
    EXPECT_EQ(m_Manager->GetDepthList(0).First(), &parentBody.GetDepthLink());
    EXPECT_EQ(m_Manager->GetDepthList(1).First(), &childBody.GetDepthLink());

    // 63 ancestors and more share the last list, with a warning each time.
    GameObject* deepest = &root;
    // Hangs 64 links in a chain under the root, so the last has 64 ancestors, one more than the
    // highest list index of 63.
    for (int depth = 1; depth <= 64; ++depth)
        deepest = &MakeObject("Link", Vector3f(0, 0, 0), deepest);
    m_Log.Clear();
    Rigidbody& deepBody = AddComponent<Rigidbody>(*deepest);
    EXPECT_TRUE(m_Log.HasError("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
    // The index is capped at 63, and the body is put at the end of that list.
    EXPECT_EQ(m_Manager->GetDepthList(63).Last(), &deepBody.GetDepthLink());
    m_Log.Clear();
    // Only one ancestor here. The log was cleared just before, so an error found now could only
    // come from this body.
    GameObject& shallow = MakeObject("Shallow", Vector3f(0, 0, 0), &root);
    AddComponent<Rigidbody>(shallow);
    EXPECT_FALSE(m_Log.HasError("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
}

TEST_F(PhysicsTest, ABodyALogHandlerDestroysOverTheTooDeepWarningLeavesNoLinkInTheDepthList)
{
    const char* const kTooDeep = "Too deep hierarchy";
    GameObject* deepest = &MakeObject("Root");
    // The same chain of 64 as above, but with no bodies in it, so the depth lists hold nothing
    // except the body under test.
    for (int depth = 1; depth <= 64; ++depth)
        deepest = &MakeObject("Link", Vector3f(0, 0, 0), deepest);
    GameObject& mover = MakeObject("Mover");
    Rigidbody& body = AddComponent<Rigidbody>(mover);
    // Taken now, because the body can't be asked for its id once the handler has destroyed it.
    const InstanceID bodyId = body.GetInstanceID();
    // The body starts out linked at depth 0, so the move below has an old link to remove as well
    // as a new one to make.
    ASSERT_TRUE(body.GetDepthLink().IsInList());
    {
        // The reaction lasts until the end of this block, so it is gone before the second half
        // sets up its own.
        TestSupport::LogReaction reaction(kLogKindError, kTooDeep, [&body] { DestroyObjectImmediate(&body); });
        m_Log.Clear();
        // Reparenting works out the body's depth again, and the warning runs the handler in the
        // middle of that. If the body were linked after the warning, the list would keep a pointer
        // into freed memory.
        TransformOf(mover).SetParent(&TransformOf(*deepest));
        EXPECT_EQ(CountLogged("Too deep hierarchy to perform rigidbody ordering."), 1);
        EXPECT_EQ(ObjectFromInstanceId(bodyId), nullptr) << "the handler destroyed the body";
        // Looks through all the lists, so that neither the old link at depth 0 nor a new one in
        // the last list is missed.
        for (int depth = 0; depth < PhysicsManager::kDepthListCount; ++depth)
            EXPECT_TRUE(m_Manager->GetDepthList(depth).IsEmpty()) << "depth " << depth;
    }

    // Added down there: the warning comes while the body wakes.
    Rigidbody& added = Make<Rigidbody>();
    const InstanceID addedId = added.GetInstanceID();
    TestSupport::LogReaction reaction(kLogKindError, kTooDeep, [&added] { DestroyObjectImmediate(&added); });
    // Attaching wakes the body, which logs the warning and destroys it inside this call. From here
    // on only the id may be used.
    deepest->AddComponentInternal(&added);
    EXPECT_EQ(ObjectFromInstanceId(addedId), nullptr) << "the handler destroyed the body";
    EXPECT_TRUE(m_Manager->GetDepthList(PhysicsManager::kDepthListCount - 1).IsEmpty());
}

// Rebuilding a body's colliders (its collision detection mode changes, or the
// body goes and they are made again without it) may log for one of them, and
// a log handler may destroy a collider later in the walk or the body itself:
// neither is touched again. (The freed collider of the walk shows under
// AddressSanitizer.)
TEST_F(PhysicsTest, ALogHandlerDestroyingAColliderOrTheBodyWhileTheBodysCollidersAreRebuiltIsSafe)
{
    // The handler reacts to one of these two messages, depending on which collider is made to
    // fail.
    const char* const kNotFinite = "Invalid parameter because it was infinity or nan.";
    const char* const kNoBody = "WheelCollider requires an attached Rigidbody to function.";
    enum Victim
    {
        // The box on the second child, which comes after the failing collider in the walk.
        kLaterCollider,
        kTheBody,
    };
    enum Rebuild
    {
        kModeChange,
        kWake, // the body wakes and applies its stored mode
        kBodyGoes,
    };
    const struct
    {
        const char* name;
        Victim victim;
        Rebuild rebuild;
    } cases[] = {
        {"mode change, later collider destroyed", kLaterCollider, kModeChange},
        {"mode change, body destroyed", kTheBody, kModeChange},
        {"wake, body destroyed", kTheBody, kWake},
        {"body destroyed, later collider destroyed", kLaterCollider, kBodyGoes},
        {"body destroyed, the body destroyed again", kTheBody, kBodyGoes},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The two ways a rebuild fails differ: without a body the wheel is refused, with one it is
        // the box at an infinite place.
        const bool bodyGoes = c.rebuild == kBodyGoes;
        GameObject& root = MakeObject("Cart");
        Rigidbody& body = AddComponent<Rigidbody>(root);
        // The first collider fails to be made again: a wheel needs the body,
        // a box whose place has become endless is refused.
        GameObject& first = MakeObject("First", Vector3f(0, 0, 0), &root);
        // Either way this collider logs while being rebuilt, which gives the handler its moment in
        // the middle of the walk.
        Collider& failing = bodyGoes ? static_cast<Collider&>(AddComponent<WheelCollider>(first))
                                       : static_cast<Collider&>(AddComponent<BoxCollider>(first));
        GameObject& second = MakeObject("Second", Vector3f(0, 2, 0), &root);
        BoxCollider& later = AddComponent<BoxCollider>(second);
        ASSERT_NE(failing.GetShape(), nullptr);
        ASSERT_NE(later.GetShape(), nullptr);
        // Both colliders must start out on the body's actor, or there would be nothing left to
        // walk when the handler runs.
        ASSERT_EQ(body.GetActor()->GetShapeCount(), 2u);
        // Sets the mode while both places are still finite, so this rebuild succeeds and the later
        // wake has a stored mode to apply.
        if (c.rebuild == kWake)
            body.SetCollisionDetectionMode(1);
        if (!bodyGoes)
        {
            // Done after the shapes exist. The move itself is refused, but the Transform now holds
            // an infinite place, so the next rebuild of this box fails and logs.
            TransformOf(first).SetLocalPosition(Vector3f(std::numeric_limits<float>::infinity(), 0, 0));
            ASSERT_NE(failing.GetShape(), nullptr) << "a refused move keeps the shape where it was";
        }
        // Both ids are kept, as either object may be gone after the rebuild.
        const InstanceID laterId = later.GetInstanceID();
        const InstanceID bodyId = body.GetInstanceID();
        Object* victim = c.victim == kLaterCollider ? static_cast<Object*>(&later) : static_cast<Object*>(&body);
        {
            // The reaction ends with this block, so the step and the clean-up below run without
            // it.
            TestSupport::LogReaction reaction(kLogKindError, bodyGoes ? kNoBody : kNotFinite,
                                              [victim] { DestroyObjectImmediate(victim); });
            if (bodyGoes)
                DestroyObjectImmediate(&body);
            else if (c.rebuild == kWake)
                body.AwakeAfterLoad(kAwakeFromCode);
            else
                body.SetCollisionDetectionMode(1);
            // Shows that the message was logged and the handler ran. Otherwise the checks below
            // might pass without the case having been met.
            EXPECT_TRUE(reaction.Ran());
        }
        // The victim must really be gone, including when the body is destroyed again from within
        // its own destruction.
        EXPECT_EQ(ObjectFromInstanceId(c.victim == kLaterCollider ? laterId : bodyId), nullptr);
        // The failing collider is never the victim, so it can still be asked. It is left without a
        // shape, not with its old one.
        EXPECT_EQ(failing.GetShape(), nullptr);
        if (c.victim == kLaterCollider && !bodyGoes)
        {
            ASSERT_NE(body.GetActor(), nullptr);
            // Both of the two shapes are gone: the first was refused, and the second belonged to
            // the destroyed collider.
            EXPECT_EQ(body.GetActor()->GetShapeCount(), 0u) << "nothing was made for the destroyed collider";
        }
        if (bodyGoes)
        {
            EXPECT_EQ(MainScene().GetActorCount(), 0u) << "nothing was made for the destroyed collider";
        }
        // A fixed step goes through what is left in the scene, so a stale pointer kept there would
        // be met now.
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
        // The children go with the root, which leaves the scene empty for the next case.
        DestroyObjectImmediate(&root);
        EXPECT_EQ(MainScene().GetActorCount(), 0u);
    }
}

// A setter that logs an unusable value may run a log handler that destroys
// the body; the setter stores nothing into it afterwards. (Shows under
// AddressSanitizer.)
TEST_F(PhysicsTest, ABodyALogHandlerDestroysAtASettersMessageIsNotWrittenTo)
{
    const struct
    {
        const char* text;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*set)(Rigidbody& body);
    } cases[] = {
        {"mass must be a finite number", [](Rigidbody& b) { b.SetMass(std::numeric_limits<float>::infinity()); }},
        {"mass must be at least", [](Rigidbody& b) { b.SetMass(-1.0F); }},
        {"Rigidbody drag must be", [](Rigidbody& b) { b.SetDrag(-1.0F); }},
        {"angular drag must be", [](Rigidbody& b) { b.SetAngularDrag(std::numeric_limits<float>::quiet_NaN()); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        GameObject& object = MakeObject("Body");
        AddComponent<BoxCollider>(object);
        Rigidbody& body = AddComponent<Rigidbody>(object);
        // Read before the setter, as the reference is of no use after it.
        const InstanceID id = body.GetInstanceID();
        TestSupport::LogReaction reaction(kLogKindError, c.text, [&body] { DestroyObjectImmediate(&body); });
        // The handler destroys the body while the setter is still running. The setter has to
        // return without touching its own fields again.
        c.set(body);
        // If the message text changed, the handler would not run and the case would prove nothing.
        EXPECT_TRUE(reaction.Ran());
        EXPECT_EQ(ObjectFromInstanceId(id), nullptr);
        EXPECT_EQ(MainScene().GetActorCount(), 1u) << "the box stays as a static shape";
        // Removes the box too, so that the next case again counts exactly one actor.
        DestroyObjectImmediate(&object);
    }
}

TEST_F(PhysicsTest, MassIsNeverBelowTheSmallestAndTheActorTakesTheBodysSettings)
{
    const struct
    {
        float mass;
        // The smallest mass is 1e-7. Negative values and NaN end there too; NaN is false in every
        // comparison, so a plain "less than" test would let it through.
        float kept;
    } cases[] = {{1e-9F, 1e-7F}, {-4.0F, 1e-7F}, {std::numeric_limits<float>::quiet_NaN(), 1e-7F}, {2.5F, 2.5F}};
    for (const auto& c : cases)
    {
        // A body on no object is enough here, as only the stored field is read.
        Rigidbody& body = Make<Rigidbody>();
        body.SetMass(c.mass);
        body.CheckConsistency();
        EXPECT_EQ(body.GetMass(), c.kept) << c.mass;
        // It was never attached, so no object would delete it.
        DeleteObject(&body);
    }

    GameObject& object = MakeObject("Settings");
    Rigidbody& body = Make<Rigidbody>();
    // Everything is set while the body is still loose. The actor made on attaching has to pick
    // these values up from the fields.
    body.SetMass(4.0F);
    body.SetDrag(0.5F);
    body.SetUseGravity(false);
    body.SetIsKinematic(true);
    // Bit 1 is not a lock and must be dropped: 2 | 64 | 1 is 67, of which 66 is kept.
    body.SetConstraints(2 | 64 | 1);
    object.AddComponentInternal(&body);
    PhysicsKitActor& actor = *body.GetActor();
    EXPECT_FLOAT_EQ(actor.GetMass(), 4.0F);
    EXPECT_FLOAT_EQ(actor.GetLinearDamping(), 0.5F);
    // The body stores whether gravity is used while the kit has a flag for disabling it, so false
    // on one side is true on the other.
    EXPECT_TRUE(actor.ReadBodyFlag(kKitBodyDisableGravity));
    EXPECT_TRUE(actor.ReadBodyFlag(kKitBodyKinematic));
    EXPECT_TRUE(actor.ReadBodyFlag(kKitBodyFrozenPositionX));
    EXPECT_TRUE(actor.ReadBodyFlag(kKitBodyFrozenRotationZ));
    EXPECT_EQ(body.GetConstraints(), 2 | 64);
    EXPECT_TRUE(body.GetKinematicMovedThisStep()) << "a kinematic body was moved to its Transform";
}

// A value the kit refuses leaves the kit with its old one: the body keeps
// what the kit simulates, and a body made afterwards from its fields still
// gets an actor.
TEST_F(PhysicsTest, UnusableMassOrDragLeavesTheBodyAndItsActorAgreed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const char* const massMessage = "Rigidbody mass must be at least 1e-07; 1e-07 is used.";
    const char* const dragMessage = "Rigidbody drag must be a finite number of 0 or more; 0 is used.";
    const char* const angularMessage = "Rigidbody angular drag must be a finite number of 0 or more; 0 is used.";
    const float infinity = std::numeric_limits<float>::infinity();
    const char* const infiniteMassMessage = "Rigidbody mass must be a finite number; 1 is used.";
    // The field under test, the value given to its setter, the value that must be kept, and the
    // message that must be logged.
    const struct
    {
        const char* field;
        float value;
        float kept;
        const char* message;
    } cases[] = {{"mass", 0.0F, 1e-7F, massMessage},          {"mass", -2.0F, 1e-7F, massMessage},
                 {"mass", nan, 1e-7F, massMessage},           {"mass", infinity, 1.0F, infiniteMassMessage},
                 {"mass", -infinity, 1e-7F, massMessage},     {"drag", -1.0F, 0.0F, dragMessage},
                 {"drag", nan, 0.0F, dragMessage},            {"angular", -0.5F, 0.0F, angularMessage},
                 {"angular", std::numeric_limits<float>::infinity(), 0.0F, angularMessage}};
    for (const auto& c : cases)
    {
        const std::string field = c.field;
        // Picks the setter by field name, so one loop can run the same two checks for mass, drag
        // and angular drag.
        auto set = [&](Rigidbody& body) {
            if (field == "mass")
                body.SetMass(c.value);
            else if (field == "drag")
                body.SetDrag(c.value);
            else
                body.SetAngularDrag(c.value);
        };
        auto stored = [&](const Rigidbody& body) {
            return field == "mass" ? body.GetMass() : field == "drag" ? body.GetDrag() : body.GetAngularDrag();
        };
        // Reads the same quantity from the kit, which calls the two drags linear and angular
        // damping.
        auto simulated = [&](const PhysicsKitActor& actor) {
            if (field == "mass")
                return actor.GetMass();
            return field == "drag" ? actor.GetLinearDamping() : actor.GetAngularDamping();
        };
        // On a live body.
        m_Log.Clear();
        // First half: the actor already exists, so the setter has to correct the field and the
        // actor together.
        GameObject& live = MakeObject("Live", Vector3f(0, 3, 0));
        AddComponent<BoxCollider>(live).SetSize(Vector3f(1, 1, 1));
        Rigidbody& body = AddComponent<Rigidbody>(live);
        body.AwakeAfterLoad(kAwakeFromCode);
        ASSERT_NE(body.GetActor(), nullptr);
        set(body);
        EXPECT_EQ(stored(body), c.kept) << c.field << " " << c.value;
        // If the field were corrected but the kit kept an older value, the body would report one
        // mass or drag and move with another.
        EXPECT_FLOAT_EQ(simulated(*body.GetActor()), c.kept) << c.field << " " << c.value;
        // Exactly one message: the log was cleared at the start of the case, and a correction must
        // not be reported twice.
        EXPECT_EQ(CountLogged(c.message), 1) << c.field << " " << c.value;
        // Set before the body has an actor.
        GameObject& fresh = MakeObject("Fresh", Vector3f(5, 3, 0));
        AddComponent<BoxCollider>(fresh).SetSize(Vector3f(1, 1, 1));
        // Second half: the body has no actor yet, so the bad value could only do harm later, when
        // an actor is described from the fields.
        Rigidbody& later = Make<Rigidbody>();
        set(later);
        fresh.AddComponentInternal(&later);
        ASSERT_NE(later.GetActor(), nullptr) << c.field << " " << c.value;
        EXPECT_TRUE(later.IsInMainScene());
        // An unusable value left in a field would make the kit refuse the description, and the
        // body would have no actor.
        EXPECT_FALSE(Logged("invalid actor description")) << c.field << " " << c.value;
    }
}

TEST_F(PhysicsTest, ABodysActorGroupFollowsTheCollisionMessagesOfItsObject)
{
    GameObject& object = MakeObject("Reporting");
    Rigidbody& body = AddComponent<Rigidbody>(object);
    // With no component interested in collision messages, the actor stays in group 0.
    EXPECT_EQ(body.GetActor()->GetGroup(), 0);
    RecordingComponent& recorder = Make<RecordingComponent>();
    recorder.interestMask = 2;
    object.AddComponentInternal(&recorder);
    // The group changes on the existing actor as soon as the component is added. An interest mask
    // of 2 alone gives group 1.
    EXPECT_EQ(body.GetActor()->GetGroup(), 1);
    RecordingComponent& stay = Make<RecordingComponent>();
    stay.interestMask = 1;
    object.AddComponentInternal(&stay);
    // A component with mask 1 joins the one with mask 2, and the group rises to 2. The numbers of
    // mask and group don't match one to one.
    EXPECT_EQ(body.GetActor()->GetGroup(), 2);
}

TEST_F(PhysicsTest, MovingTheTransformTeleportsTheBody)
{
    GameObject& object = MakeObject("Moved");
    Rigidbody& body = AddComponent<Rigidbody>(object);
    TransformOf(object).SetPosition(Vector3f(3, 4, 5));
    // No step runs in between: the actor is placed by the Transform change itself.
    EXPECT_EQ(body.GetActor()->GetGlobalPosition(), Vector3f(3, 4, 5));
}

// Game code adds a body to an object that already has a collider: the body
// takes the collider's shape, so the object falls and collides as one.
TEST_F(PhysicsTest, ABodyAddedAtRunTimeTakesTheCollidersOfItsObject)
{
    GameObject& ball = MakeObject("Ball", Vector3f(0, 5, 0));
    std::string error;
    // Components are added by name here, and a null result leaves the reason in the error string.
    auto* sphere = static_cast<Collider*>(AddComponentByName(ball, "SphereCollider", &error));
    ASSERT_NE(sphere, nullptr) << error;
    auto* body = static_cast<Rigidbody*>(AddComponentByName(ball, "Rigidbody", &error));
    ASSERT_NE(body, nullptr) << error;
    ASSERT_NE(body->GetActor(), nullptr);
    // One shape, not two: the collider's shape must be taken over and not made a second time.
    EXPECT_EQ(body->GetActor()->GetShapeCount(), 1u);
    ASSERT_NE(sphere->GetShape(), nullptr);
    // The shape must name the body's actor as its own. If it stayed on a static actor, the ball
    // would fall without its collider.
    EXPECT_EQ(&sphere->GetShape()->GetActor(), body->GetActor());
}
