// Finite values whose sums leave the float range, a non-finite gravity or
// controller centre, a body too fast for Bullet's bounds, a body or gravity
// whose product is past the float range, a jointed body near the float limit
// of speed, and a place that puts a body's centre of mass past the float
// range: each is refused with a message (or the body brought back or
// simulated within the range), and the body, controller or manager keeps what
// it had and goes on working through the real fixed steps. A script log
// handler that destroys bodies, joints or game objects at such a message, also
// one from inside the kit's step, leaves nothing that is touched again.
#include <cmath>
#include <limits>
#include <string>
#include "Runtime/Core/TestSupport/LogReaction.h"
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

// A body whose collider sits 1e38 off its origin has its centre of mass
// there. Placing the body where that centre is past the float range (its
// origin at 3e38 through the body or its Transform, or a turn that swings the
// centre out) put the body at infinity for good, and the Transform with it at
// the next fixed step. The place is refused with one error, the body keeps
// the one it had and is placed and simulated as before afterwards.
TEST_F(ExtremeNumberTest, APlaceThatPutsTheCentreOfMassBeyondTheFloatRangeIsRefusedAndTheBodyKeepsItsPlace)
{
    struct FarPlacement
    {
        const char* name;
        float centre;
        // Where the body is put before, finite with its centre.
        float startZ;
        void (*place)(Rigidbody&, Transform&);
    };
    const FarPlacement placements[] = {
        {"the body's position", 1e38F, 0.0F, [](Rigidbody& b, Transform&) { b.SetPosition(Vector3f(0, 5, kExtremeHuge)); }},
        {"the Transform's position", 1e38F, 0.0F,
         [](Rigidbody&, Transform& t) { t.SetPosition(Vector3f(0, 5, kExtremeHuge)); }},
        {"the body's rotation", -1e38F, 2.5e38F,
         [](Rigidbody& b, Transform&) { b.SetRotation(Quaternionf(0, 1, 0, 0)); }},
        {"the Transform's rotation", -1e38F, 2.5e38F,
         [](Rigidbody&, Transform& t) { t.SetRotation(Quaternionf(0, 1, 0, 0)); }},
    };
    const char* const refusal = "centre of mass beyond the float range";
    float place = 0.0F;
    for (const bool kinematic : {false, true})
    {
        for (const FarPlacement& c : placements)
        {
            SCOPED_TRACE(std::string(c.name) + (kinematic ? ", kinematic" : ", dynamic"));
            GameObject& object = MakeObject(c.name, Vector3f(place, 5, 0));
            place += 10.0F;
            AddComponent<BoxCollider>(object).SetCenter(Vector3f(0, 0, c.centre));
            Rigidbody& body = AddComponent<Rigidbody>(object);
            body.SetIsKinematic(kinematic);
            body.SetUseGravity(false);
            Transform& transform = TransformOf(object);
            transform.SetPosition(Vector3f(place, 5, c.startZ));
            FixedSteps(1);
            const Vector3f before = body.GetPosition();
            ASSERT_EQ(before, Vector3f(place, 5, c.startZ));
            m_Log.Clear();
            c.place(body, transform);
            EXPECT_EQ(body.GetPosition(), before);
            FixedSteps(1);
            EXPECT_EQ(body.GetPosition(), before);
            EXPECT_TRUE(IsFiniteVector(transform.GetPosition()));
            EXPECT_EQ(CountLogged(refusal), 1);

            body.SetPosition(Vector3f(place, 6, 0));
            body.SetRotation(Quaternionf::Identity());
            FixedSteps(1);
            EXPECT_EQ(body.GetPosition(), Vector3f(place, 6, 0)) << "a sane place is taken";
            EXPECT_EQ(transform.GetPosition(), Vector3f(place, 6, 0));
            EXPECT_EQ(CountLogged(refusal), 1);
        }
    }
}

// The refusal of such a place runs the game's script log handler at once,
// and the handler may destroy the body or its game object there: the body is
// not touched again, on any way a place reaches it. (The write into the freed
// body shows under AddressSanitizer.)
TEST_F(ExtremeNumberTest, ALogHandlerDestroyingTheBodyAtTheRefusalOfAFarPlaceIsSafe)
{
    struct FarPlaceEntry
    {
        const char* name;
        bool kinematic;
        // Where the body starts, finite with its centre of mass 1e38 along z (-1e38 when false).
        bool centreAhead;
        float startZ;
        void (*place)(Rigidbody&, Transform&);
    };
    const FarPlaceEntry entries[] = {
        {"Transform position, dynamic", false, true, 0.0F,
         [](Rigidbody&, Transform& t) { t.SetPosition(Vector3f(0, 5, kExtremeHuge)); }},
        {"Transform position, kinematic", true, true, 0.0F,
         [](Rigidbody&, Transform& t) { t.SetPosition(Vector3f(0, 5, kExtremeHuge)); }},
        {"Transform rotation, dynamic", false, false, 2.5e38F,
         [](Rigidbody&, Transform& t) { t.SetRotation(Quaternionf(0, 1, 0, 0)); }},
        {"Transform rotation, kinematic", true, false, 2.5e38F,
         [](Rigidbody&, Transform& t) { t.SetRotation(Quaternionf(0, 1, 0, 0)); }},
        {"Transform position and rotation, kinematic", true, false, 2.5e38F,
         [](Rigidbody&, Transform& t) { t.SetPositionAndRotation(Vector3f(1, 5, 2.5e38F), Quaternionf(0, 1, 0, 0)); }},
        {"body position, kinematic", true, true, 0.0F,
         [](Rigidbody& b, Transform&) { b.SetPosition(Vector3f(0, 5, kExtremeHuge)); }},
        {"body rotation, kinematic", true, false, 2.5e38F,
         [](Rigidbody& b, Transform&) { b.SetRotation(Quaternionf(0, 1, 0, 0)); }},
        {"network state", false, true, 0.0F,
         [](Rigidbody& b, Transform&) {
             BodySyncState state;
             state.position = Vector3f(0, 5, kExtremeHuge);
             b.ApplySyncState(state);
         }},
        {"root motion, kinematic", true, true, 0.0F,
         [](Rigidbody& b, Transform&) {
             RootMotionRecord record{Vector3f(0, 0, kExtremeHuge), Quaternionf::Identity(), 1.0F, false};
             b.GetGameObject().SendMessageToComponents(
                 kOnAnimatorMoveBuiltin, MessageData(MessageIdentifier::kAnimatorMoveParameter, reinterpret_cast<intptr_t>(&record)));
         }},
    };
    float place = 0.0F;
    for (const bool wholeObject : {false, true})
    {
        for (const FarPlaceEntry& entry : entries)
        {
            SCOPED_TRACE(std::string(entry.name) + (wholeObject ? ", game object destroyed" : ", body destroyed"));
            GameObject& object = MakeObject(entry.name, Vector3f(place, 5, entry.startZ));
            place += 10.0F;
            AddComponent<BoxCollider>(object).SetCenter(Vector3f(0, 0, entry.centreAhead ? 1e38F : -1e38F));
            Rigidbody& body = AddComponent<Rigidbody>(object);
            body.SetIsKinematic(entry.kinematic);
            body.SetUseGravity(false);
            FixedSteps(1);
            const InstanceID objectId = object.GetInstanceID();
            const InstanceID bodyId = body.GetInstanceID();
            m_Log.Clear();
            {
                TestSupport::LogReaction reaction(kLogKindError, "centre of mass beyond the float range", [&] {
                    if (wholeObject)
                        DestroyObjectImmediate(&object);
                    else
                        DestroyObjectImmediate(&body);
                });
                entry.place(body, TransformOf(object));
                EXPECT_TRUE(reaction.Ran());
            }
            EXPECT_EQ(ObjectFromInstanceId(bodyId), nullptr) << "the handler destroyed the body";
            EXPECT_EQ(ObjectFromInstanceId(objectId) == nullptr, wholeObject);
            FixedSteps(1);
            if (Object* left = ObjectFromInstanceId(objectId))
                DestroyObjectImmediate(left);
        }
    }
}

// The kit says some things inside its fixed step (here a spring joint's push
// past the float range), and the game's script log handler may then destroy
// the joint (and the body), the game object, or switch the body's collider off:
// it ran while the kit walked its joints and bodies, which then read the
// freed ones. The message comes once the kit's step is over, the handler's
// change is made, and the scene steps on.
TEST_F(ExtremeNumberTest, ALogHandlerChangingTheSceneAtAMessageFromInsideTheKitsStepIsSafe)
{
    enum class Change
    {
        kDestroyJoint,
        kDestroyBody,
        kDestroyGameObject,
        kDisableCollider,
    };
    const struct
    {
        const char* name;
        Change change;
    } changes[] = {
        {"joint destroyed", Change::kDestroyJoint},
        {"joint and body destroyed", Change::kDestroyBody},
        {"game object destroyed", Change::kDestroyGameObject},
        {"collider switched off", Change::kDisableCollider},
    };
    const char* const refusal = "force would make the body's motion leave the float range";
    float place = 0.0F;
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.name);
        GameObject& object = MakeObject(c.name, Vector3f(place, 5, 0));
        place += 1000.0F;
        SphereCollider& collider = AddComponent<SphereCollider>(object);
        Rigidbody& body = AddComponent<Rigidbody>(object);
        body.SetUseGravity(false);
        SpringJoint& spring = AddComponent<SpringJoint>(object);
        spring.SetSpring(1e37F);
        spring.SetMaxDistance(1.0F);
        spring.AwakeAfterLoad(kAwakeFromCode);
        ASSERT_NE(spring.GetKitJoint(), nullptr);
        // A neighbour the kit goes on stepping.
        GameObject& other = MakeObject("Neighbour", Vector3f(place - 500.0F, 5, 0));
        AddComponent<SphereCollider>(other);
        Rigidbody& neighbour = AddComponent<Rigidbody>(other);
        FixedSteps(1);
        body.SetPosition(Vector3f(place - 900.0F, 5, 0));
        const InstanceID objectId = object.GetInstanceID();
        const InstanceID bodyId = body.GetInstanceID();
        const InstanceID jointId = spring.GetInstanceID();
        m_Log.Clear();
        {
            TestSupport::LogReaction reaction(kLogKindError, refusal, [&] {
                switch (c.change)
                {
                    case Change::kDestroyJoint: DestroyObjectImmediate(&spring); break;
                    case Change::kDestroyBody:
                        // The joint first: a body is not removed while a joint needs it.
                        DestroyObjectImmediate(&spring);
                        DestroyObjectImmediate(&body);
                        break;
                    case Change::kDestroyGameObject: DestroyObjectImmediate(&object); break;
                    case Change::kDisableCollider: collider.SetEnabled(false); break;
                }
            });
            FixedSteps(1);
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(CountLogged(refusal), 1);
        EXPECT_EQ(ObjectFromInstanceId(jointId) == nullptr, c.change != Change::kDisableCollider);
        EXPECT_EQ(ObjectFromInstanceId(bodyId) == nullptr, c.change == Change::kDestroyBody || c.change == Change::kDestroyGameObject);
        EXPECT_EQ(ObjectFromInstanceId(objectId) == nullptr, c.change == Change::kDestroyGameObject);
        if (c.change == Change::kDisableCollider)
        {
            EXPECT_EQ(collider.GetShape(), nullptr);
        }
        const float height = TransformOf(other).GetPosition().y;
        neighbour.SetUseGravity(true);
        FixedSteps(2);
        EXPECT_LT(TransformOf(other).GetPosition().y, height) << "the scene steps on";
        if (Object* left = ObjectFromInstanceId(objectId))
            DestroyObjectImmediate(left);
    }
}

// A joint places its bodies at their Transforms as it is made. A body whose
// place the kit refuses (its centre of mass would be past the float range)
// says so each time, and the log handler may destroy that body or the
// joint's own game object there: the joint took the freed body's actor and
// handed it to the kit. No kit joint is made with a body gone; one whose
// connected body went is made to the world instead.
TEST_F(ExtremeNumberTest, ALogHandlerDestroyingABodyAJointPlacesIsSafe)
{
    enum class Victim
    {
        kOwnGameObject,
        kConnectedBody,
        kConnectedGameObject,
    };
    const struct
    {
        const char* name;
        Victim victim;
    } victims[] = {
        {"own game object destroyed", Victim::kOwnGameObject},
        {"connected body destroyed", Victim::kConnectedBody},
        {"connected game object destroyed", Victim::kConnectedGameObject},
    };
    const char* const refusal = "centre of mass beyond the float range";
    float place = 0.0F;
    for (const auto& v : victims)
    {
        SCOPED_TRACE(v.name);
        const bool ownRefused = v.victim == Victim::kOwnGameObject;
        GameObject& held = MakeObject("Held", Vector3f(place, 5, 0));
        AddComponent<BoxCollider>(held).SetCenter(Vector3f(0, 0, ownRefused ? 1e38F : 0.0F));
        AddComponent<Rigidbody>(held);
        GameObject& anchor = MakeObject("Anchor", Vector3f(place + 2, 5, 0));
        AddComponent<BoxCollider>(anchor).SetCenter(Vector3f(0, 0, ownRefused ? 0.0F : 1e38F));
        Rigidbody& anchorBody = AddComponent<Rigidbody>(anchor);
        place += 100.0F;
        // The refused body's Transform stands where its centre cannot go.
        TransformOf(ownRefused ? held : anchor).SetPosition(Vector3f(place, 5, kExtremeHuge));
        HingeJoint& joint = Make<HingeJoint>();
        joint.SetConnectedBody(anchorBody.GetInstanceID());
        const InstanceID heldId = held.GetInstanceID();
        const InstanceID anchorId = anchor.GetInstanceID();
        const InstanceID anchorBodyId = anchorBody.GetInstanceID();
        const InstanceID jointId = joint.GetInstanceID();
        m_Log.Clear();
        {
            TestSupport::LogReaction reaction(kLogKindError, refusal, [&] {
                switch (v.victim)
                {
                    case Victim::kOwnGameObject: DestroyObjectImmediate(&held); break;
                    case Victim::kConnectedBody: DestroyObjectImmediate(&anchorBody); break;
                    case Victim::kConnectedGameObject: DestroyObjectImmediate(&anchor); break;
                }
            });
            held.AddComponentInternal(&joint);
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(ObjectFromInstanceId(heldId) == nullptr, ownRefused);
        EXPECT_EQ(ObjectFromInstanceId(jointId) == nullptr, ownRefused);
        EXPECT_EQ(ObjectFromInstanceId(anchorBodyId), ownRefused ? static_cast<Object*>(&anchorBody) : nullptr);
        EXPECT_EQ(ObjectFromInstanceId(anchorId) == nullptr, v.victim == Victim::kConnectedGameObject);
        if (!ownRefused)
        {
            ASSERT_NE(joint.GetKitJoint(), nullptr) << "joined to the world";
            PhysicsKitJointDesc desc(kKitJointRevolute);
            joint.GetKitJoint()->SaveToDesc(desc);
            EXPECT_EQ(desc.actors[1], nullptr);
        }
        FixedSteps(1);
        for (const InstanceID id : {heldId, anchorId})
        {
            if (Object* left = ObjectFromInstanceId(id))
                DestroyObjectImmediate(left);
        }
    }
}
