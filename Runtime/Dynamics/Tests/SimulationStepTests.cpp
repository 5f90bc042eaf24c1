// The fixed step on real Bullet through the player loop's hooks: simulated
// poses written back parents first, what is and is not written, velocity
// messages, and the smoothing of rendered poses between steps.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Dynamics/BodySyncRecord.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
// Runs the player loop's physics hooks against a clock set by hand and compares each Transform
// with the actor the kit simulates. A fixed step simulates and writes the actors' poses into the
// Transforms, parents first. Setting the time past the fixed time and calling the interpolate hook
// replaces those poses with smoothed ones, and the restore hook puts the simulated ones back.
// Between steps the tests re-parent, place, destroy or reconfigure bodies, whose state the passes
// keep in sync records, and then check that the next passes follow. The last two tests cover the
// cloth hook.
constexpr float kStep = 0.02F;

// Time stands still unless a test moves the clock, so a smoothing fraction is exactly what the
// test sets: half a step past the fixed time blends at 0.5. The small readers look at the sync
// record, which a body may lack, while the makers build the usual ball and message probe.
class SimulationStepTest : public PhysicsTest
{
public:
    // Reached by the tables of scene changes below.
    using PhysicsTest::MakeObject;
    using SceneTest::AddComponent;

protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        m_Clock.SetFixedDeltaTime(kStep);
    }
    // Fixed time advances before the hook runs, and the in-step flag is up just for the hook's
    // duration, so whatever a test does between two calls counts as happening outside a step.
    void FixedStep()
    {
        m_Clock.SetFixedTime(m_Clock.GetFixedTime() + kStep);
        m_Clock.SetInFixedStep(true);
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
        m_Clock.SetInFixedStep(false);
    }
    // The body's sync record, which holds its smoothing state.
    const BodySyncRecord* RecordOf(Rigidbody& body) { return m_Manager->FindSyncRecord(body); }
    bool IsSmoothed(Rigidbody& body)
    {
        // A body without a record, such as one in an inactive game object, counts as not smoothed
        // instead of failing here.
        const BodySyncRecord* record = RecordOf(body);
        return record != nullptr && record->Has(BodySyncRecord::kSmoothed);
    }
    bool IsMarkedTeleported(Rigidbody& body)
    {
        const BodySyncRecord* record = RecordOf(body);
        return record != nullptr && record->teleported != 0;
    }

public:
    // The position is in world space even when a parent is given: a child made at (3, 10, 0) under
    // a parent at (0, 10, 0) starts at height 10, not 20. The default sphere has a radius of 0.5.
    Rigidbody& MakeBall(const char* name, const Vector3f& position, GameObject* parent = nullptr)
    {
        GameObject& ball = MakeObject(name, position, parent);
        AddComponent<SphereCollider>(ball);
        return AddComponent<Rigidbody>(ball);
    }

protected:
    PhysicsMessageProbe& AddProbe(GameObject& gameObject, const char* label, uint32_t interest = 0)
    {
        PhysicsMessageProbe& probe = AddComponent<PhysicsMessageProbe>(gameObject);
        probe.label = label;
        probe.interest = interest;
        // The interest was set after the component was added, so the game object has to gather its
        // mask again before it sends the probe the messages it asks for.
        gameObject.UpdateMessageInterest();
        return probe;
    }
    // Reads the Transform, which may show a smoothed pose. The simulated pose comes from the
    // body's actor, and most checks set the one against the other.
    static Vector3f PositionOf(const Component& component) { return TransformOf(component.GetGameObject()).GetPosition(); }

    FakeTimeManager m_Clock;
};

// Compares axis by axis. A tolerance of 0 is allowed and then demands equal values.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

TEST_F(SimulationStepTest, ADroppedSphereFallsAsSemiImplicitEulerPredictsAndComesToRestOnTheBox)
{
    GameObject& ground = MakeObject("Ground", Vector3f(0, 0, 0));
    // A height of 1 centred on the origin puts the top at 0.5, so a ball of radius 0.5 rests with
    // its centre at 1.0.
    AddComponent<BoxCollider>(ground).SetSize(Vector3f(10, 1, 10));
    Rigidbody& ball = MakeBall("Ball", Vector3f(0, 5, 0));
    PhysicsMessageProbe& probe = AddProbe(ball.GetGameObject(), "Ball", 1u << 5);

    // Has to equal the gravity the scene applies, since the predictions below are built on it.
    const float g = 9.81F;
    // Twenty steps keep the ball in free fall. The drop per step squared is 9.81 * 0.0004 =
    // 0.003924, so step 1 ends at 4.996 and step 20, with 210 such units, at 4.176, well above the
    // box.
    for (int n = 1; n <= 20; ++n)
    {
        FixedStep();
        // v(n) = -g n dt; y(n) = y0 - g dt^2 n (n + 1) / 2.
        const float expected = 5.0F - g * kStep * kStep * static_cast<float>(n * (n + 1)) * 0.5F;
        ASSERT_NEAR(PositionOf(ball).y, expected, 2e-3F) << "step " << n;
    }
    // One message for each step the body was awake, the last one carrying the actor's velocity
    // unchanged.
    ASSERT_EQ(probe.velocities.size(), 20u);
    EXPECT_NEAR(probe.velocities.back().y, -g * kStep * 20.0F, 1e-3F);
    EXPECT_EQ(probe.velocities.back(), ball.GetActor()->GetLinearVelocity());

    // Six seconds in all. The fall of 4 units takes about 0.9 of them, which leaves the rest for
    // the contact to settle.
    for (int n = 0; n < 300; ++n)
        FixedStep();
    EXPECT_NEAR(PositionOf(ball).y, 1.0F, 0.03F) << "resting on the box's top at 0.5";
    EXPECT_NEAR(PositionOf(ball).x, 0.0F, 1e-3F);
    EXPECT_LT(Magnitude(ball.GetVelocity()), 0.05F);

    // Without interest bit 5 no velocity messages.
    probe.interest = 0;
    ball.GetGameObject().UpdateMessageInterest();
    // A resting ball may have fallen asleep, and a sleeping body sends no velocity message anyway.
    // Waking it makes the cleared interest the one reason for silence.
    ball.GetActor()->WakeUp(Rigidbody::kWakeCounter);
    const size_t before = probe.velocities.size();
    FixedStep();
    EXPECT_EQ(probe.velocities.size(), before);
}

TEST_F(SimulationStepTest, AChildBodyUnderAParentBodyEndsAtItsOwnSimulatedPose)
{
    Rigidbody& parent = MakeBall("Parent", Vector3f(0, 10, 0));
    Rigidbody& child = MakeBall("Child", Vector3f(3, 10, 0), &parent.GetGameObject());
    parent.SetUseGravity(false);
    child.SetUseGravity(false);
    // The two velocities are at right angles, so any motion the child picks up from its parent's
    // Transform appears in x, where the child itself never moves.
    parent.SetVelocity(Vector3f(5, 0, 0));
    child.SetVelocity(Vector3f(0, 0, 3));
    for (int n = 0; n < 3; ++n)
        FixedStep();
    ExpectNear(PositionOf(parent), parent.GetActor()->GetGlobalPosition(), 1e-5F);
    ExpectNear(PositionOf(child), child.GetActor()->GetGlobalPosition(), 1e-5F);
    // Three steps at 3 units a second give 3 * 3 * 0.02 = 0.18 in z. Dragged along by the parent,
    // the child would also have gained up to 0.3 in x.
    ExpectNear(PositionOf(child), Vector3f(3, 10, 3 * 3 * kStep), 1e-4F);
}

// The write-back places parents before children by their depth in the
// hierarchy; a body moved under another body (or below one) between steps
// is ordered by where it is now, or its parent's write drags it away.
TEST_F(SimulationStepTest, AChildBodyReParentedBetweenStepsEndsAtItsOwnSimulatedPose)
{
    struct Case
    {
        const char* name;
        // Chooses which of the two links exists from the start; the other is made between steps.
        // Both cases end with the same chain of Top, Holder, Parent and Child.
        bool childMadeUnderParent;
    };
    const Case cases[] = {
        {"a body at the root moved under a body two levels down", false},
        {"a parent body with its child body moved two levels down", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& top = MakeObject("Top", Vector3f(0, 0, 0));
        GameObject& holder = MakeObject("Holder", Vector3f(0, 0, 0), &top);
        // When the flag is false the parent starts two levels down and the child at the root. When
        // it is true the parent starts at the root with the child already below it.
        Rigidbody& parent = MakeBall("Parent", Vector3f(0, 10, 0), c.childMadeUnderParent ? nullptr : &holder);
        Rigidbody& child = MakeBall("Child", Vector3f(3, 10, 0), c.childMadeUnderParent ? &parent.GetGameObject() : nullptr);
        parent.SetUseGravity(false);
        child.SetUseGravity(false);
        parent.SetVelocity(Vector3f(5, 0, 0));
        child.SetVelocity(Vector3f(0, 0, 3));
        FixedStep();
        // With the flag set, the parent moves and the child's depth changes too, although the
        // child's own parent link was not touched. Depth therefore has to be renewed for
        // everything below the Transform that moved.
        if (c.childMadeUnderParent)
            TransformOf(parent.GetGameObject()).SetParent(&TransformOf(holder));
        else
            TransformOf(child.GetGameObject()).SetParent(&TransformOf(parent.GetGameObject()));
        ASSERT_EQ(TransformOf(child.GetGameObject()).GetParent(), &TransformOf(parent.GetGameObject()));
        for (int n = 0; n < 3; ++n)
        {
            // Checked after every step, since a wrong order shows as soon as the parent's write
            // shifts the child by 5 * 0.02 = 0.1.
            FixedStep();
            ExpectNear(PositionOf(parent), parent.GetActor()->GetGlobalPosition(), 1e-5F);
            ExpectNear(PositionOf(child), child.GetActor()->GetGlobalPosition(), 1e-5F);
        }
        // One step before the move and three after it make four: 4 * 3 * 0.02 = 0.24.
        ExpectNear(PositionOf(child), Vector3f(3, 10, 4 * 3 * kStep), 1e-4F);
        // By now both bodies hang below Top, so this clears the scene for the next case.
        DestroyObjectImmediate(&top);
    }
}

TEST_F(SimulationStepTest, ABodyReParentedByAListenerOfTheSmoothingTakesItsNewDepth)
{
    // The smoothing switches the bodies' own transform handlers off; a
    // listener it runs may still move a body in the hierarchy.
    GameObject& top = MakeObject("Top", Vector3f(0, 0, 0));
    GameObject& holder = MakeObject("Holder", Vector3f(0, 0, 0), &top);
    Rigidbody& parent = MakeBall("Parent", Vector3f(0, 10, 0), &holder);
    Rigidbody& child = MakeBall("Child", Vector3f(3, 10, 0));
    Rigidbody& heard = MakeBall("Heard", Vector3f(-3, 10, 0));
    for (Rigidbody* body : {&parent, &child, &heard})
        body->SetUseGravity(false);
    parent.SetVelocity(Vector3f(5, 0, 0));
    child.SetVelocity(Vector3f(0, 0, 3));
    heard.SetVelocity(Vector3f(0, 1, 0));
    // This body alone interpolates, and it moves, so the smoothing has a changed pose to write and
    // the listener has something to hear.
    heard.SetInterpolation(1);
    FixedStep();
    FixedStep();
    PhysicsMessageProbe& probe = AddProbe(heard.GetGameObject(), "Heard");
    bool reParented = false;
    // The exchange lets the move happen once, however often the notice comes.
    probe.onTransformChange = [&] {
        if (!std::exchange(reParented, true))
            TransformOf(child.GetGameObject()).SetParent(&TransformOf(parent.GetGameObject()));
    };
    // Half a step past the fixed time the blended pose differs from the one the step wrote.
    m_Clock.SetTime(m_Clock.GetFixedTime() + kStep * 0.5);
    CallModuleLoopHook(GetModuleLoopHooks().physicsInterpolate);
    ASSERT_TRUE(reParented) << "the listener heard the smoothed pose";
    ASSERT_EQ(TransformOf(child.GetGameObject()).GetParent(), &TransformOf(parent.GetGameObject()));
    // The steps below write this body's pose as well, and their notices are not meant to run the
    // callback.
    probe.onTransformChange = nullptr;
    for (int n = 0; n < 3; ++n)
    {
        // The child was made at the root and now sits under a body two levels down. Were its old
        // depth still in use, it could be written before its parent and then be carried along by
        // the parent's write.
        FixedStep();
        ExpectNear(PositionOf(parent), parent.GetActor()->GetGlobalPosition(), 1e-5F);
        ExpectNear(PositionOf(child), child.GetActor()->GetGlobalPosition(), 1e-5F);
    }
    // This body stands at the root, so destroying Top would not take it along.
    DestroyObjectImmediate(&heard.GetGameObject());
    DestroyObjectImmediate(&child.GetGameObject());
    DestroyObjectImmediate(&top);
}

TEST_F(SimulationStepTest, SleepingBodiesAndKinematicBodiesMovedByTheirTransformAreNotWrittenBack)
{
    Rigidbody& sleeper = MakeBall("Sleeper", Vector3f(0, 10, 0));
    PhysicsMessageProbe& sleeperProbe = AddProbe(sleeper.GetGameObject(), "Sleeper", 1u << 5);
    // Put to sleep first and then moved in the kit alone, which leaves the actor 10 units above
    // its Transform. A write-back of the sleeper would show as a jump to height 20.
    sleeper.GetActor()->PutToSleep();
    sleeper.GetActor()->SetGlobalPosition(Vector3f(0, 20, 0));
    FixedStep();
    EXPECT_TRUE(sleeper.IsSleeping());
    EXPECT_EQ(PositionOf(sleeper), Vector3f(0, 10, 0));
    EXPECT_TRUE(sleeperProbe.velocities.empty());

    Rigidbody& mover = MakeBall("Mover", Vector3f(10, 0, 0));
    mover.SetIsKinematic(true);
    PhysicsMessageProbe& moverProbe = AddProbe(mover.GetGameObject(), "Mover", 1u << 5);
    // A write outside the write-back reaches the body's handler, which flags a kinematic body as
    // moved for this step.
    TransformOf(mover.GetGameObject()).SetPosition(Vector3f(11, 0, 0));
    EXPECT_TRUE(mover.GetKinematicMovedThisStep());
    FixedStep();
    // The velocity message stands in for the write-back here: a body that is passed over sends
    // none.
    EXPECT_TRUE(moverProbe.velocities.empty()) << "moved by its Transform: skipped this step";
    EXPECT_FALSE(mover.GetKinematicMovedThisStep());
    // The step before cleared the flag, so the body is handled again and sends its message even
    // though it has not moved.
    FixedStep();
    EXPECT_EQ(moverProbe.velocities.size(), 1u) << "written back again the step after";
}

TEST_F(SimulationStepTest, OnlyBodiesTheStepLeftAwakeAreWrittenBackAndSmoothed)
{
    Rigidbody& sleeper = MakeBall("Sleeper", Vector3f(0, 10, 0));
    Rigidbody& faller = MakeBall("Faller", Vector3f(5, 10, 0));
    sleeper.SetInterpolation(1);
    faller.SetInterpolation(1);
    // One step with both bodies awake gives each a written pose, so the sleeper has a shown
    // position to keep.
    FixedStep();
    const Vector3f shown = PositionOf(sleeper);
    sleeper.GetActor()->PutToSleep();
    // Moved in the kit alone: a write-back or a smoothing would show it.
    sleeper.GetActor()->SetGlobalPosition(Vector3f(0, 20, 0));
    for (int n = 0; n < 3; ++n)
    {
        // Each round is a whole frame in the loop's order: step, smooth, restore. Leaving out the
        // restore would leave the faller at a blended pose, and the comparison with its actor
        // below would fail.
        FixedStep();
        m_Clock.SetTime(m_Clock.GetFixedTime() + kStep * 0.5);
        CallModuleLoopHook(GetModuleLoopHooks().physicsInterpolate);
        CallModuleLoopHook(GetModuleLoopHooks().physicsRestorePoses);
    }
    EXPECT_EQ(PositionOf(sleeper), shown) << "asleep: its Transform is not rewritten";
    EXPECT_LT(PositionOf(faller).y, 10.0F);
    ExpectNear(PositionOf(faller), faller.GetActor()->GetGlobalPosition(), 1e-5F);

    // Woken, it is written back, and smoothed from where the step took it.
    sleeper.GetActor()->WakeUp(Rigidbody::kWakeCounter);
    FixedStep();
    const Vector3f simulated = sleeper.GetActor()->GetGlobalPosition();
    EXPECT_LT(simulated.y, 20.0F);
    // One step of gravity from rest takes about 0.004 off the height, so these bounds tell a fall
    // from 20 apart from the old pose at 10.
    EXPECT_GT(simulated.y, 19.9F);
    EXPECT_EQ(PositionOf(sleeper), simulated);
    m_Clock.SetTime(m_Clock.GetFixedTime() + kStep * 0.5);
    CallModuleLoopHook(GetModuleLoopHooks().physicsInterpolate);
    // The blend starts where the actor stood when the step began, at height 20. Had it started
    // from the pose last shown, near 10, the middle would lie around 15.
    ExpectNear(PositionOf(sleeper), (Vector3f(0, 20, 0) + simulated) * 0.5F, 1e-4F);
    CallModuleLoopHook(GetModuleLoopHooks().physicsRestorePoses);
    EXPECT_EQ(PositionOf(sleeper), simulated);
}

// The passes keep the Transform they found for each body; a game object
// whose Transform gives way to another (read data listing a second one
// first, a RectTransform taking over) has the new one written and smoothed,
// and the one gone is never touched again.
TEST_F(SimulationStepTest, ABodyWhoseTransformGivesWayToAnotherMovesTheNewOne)
{
    const struct
    {
        const char* name;
        ClassID replacement;
    } cases[] = {{"a second Transform listed first", Transform::kClassID},
                 {"a RectTransform", FakeRectTransform::kClassID}};
    // Moves each case's ball 5 units along, since the earlier ball stays in the scene.
    float x = 0.0F;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody& ball = MakeBall("Ball", Vector3f(x, 10, 0));
        x += 5.0F;
        ball.SetInterpolation(1);
        FixedStep();
        // A full frame before the swap makes every pass meet the first Transform, so one that was
        // remembered wrongly would be used later on.
        m_Clock.SetTime(m_Clock.GetFixedTime() + kStep * 0.5);
        CallModuleLoopHook(GetModuleLoopHooks().physicsInterpolate);
        CallModuleLoopHook(GetModuleLoopHooks().physicsRestorePoses);
        GameObject& gameObject = ball.GetGameObject();
        // Kept for its address alone, which is compared below; the object behind it may be gone by
        // then.
        const Transform* gone = &TransformOf(gameObject);
        if (c.replacement == Transform::kClassID)
        {
            AddComponent<Transform>(gameObject);
            GameObject::ComponentList& components = gameObject.GetComponentListInternal();
            // Puts the newly added Transform in front and the old one at the end, the order that
            // read data would give, before the game object sorts out which one it keeps.
            std::swap(components[0], components[components.Size() - 1]);
            gameObject.EnsureTransformFirst(true, true);
        }
        else
        {
            AddComponent<FakeRectTransform>(gameObject);
            gameObject.EnsureTransformFirst(false, true);
        }
        Transform& now = TransformOf(gameObject);
        // Without these checks the case could pass with the old Transform still in place and prove
        // nothing.
        ASSERT_NE(&now, gone);
        ASSERT_EQ(now.GetClassID(), c.replacement);
        ASSERT_EQ(gameObject.GetComponentClassIDAtIndex(0), c.replacement);

        // Taken just before the step, as the start of the blend that is expected after it.
        const Vector3f before = ball.GetActor()->GetGlobalPosition();
        FixedStep();
        const Vector3f simulated = ball.GetActor()->GetGlobalPosition();
        EXPECT_LT(simulated.y, before.y);
        EXPECT_EQ(now.GetPosition(), simulated);
        m_Clock.SetTime(m_Clock.GetFixedTime() + kStep * 0.5);
        CallModuleLoopHook(GetModuleLoopHooks().physicsInterpolate);
        ExpectNear(now.GetPosition(), (before + simulated) * 0.5F, 1e-4F);
        CallModuleLoopHook(GetModuleLoopHooks().physicsRestorePoses);
        EXPECT_EQ(now.GetPosition(), simulated);
    }
}

TEST_F(SimulationStepTest, WrittenAndSmoothedPosesReachOtherListenersChildrenAndTheWorldMatrix)
{
    // Alone, a body's pose is written without the notice; another listener
    // on the game object and a child still hear of it.
    Rigidbody& alone = MakeBall("Alone", Vector3f(0, 10, 0));
    Rigidbody& heard = MakeBall("Heard", Vector3f(5, 10, 0));
    PhysicsMessageProbe& probe = AddProbe(heard.GetGameObject(), "Heard");
    Rigidbody& carrier = MakeBall("Carrier", Vector3f(10, 10, 0));
    GameObject& rider = MakeObject("Rider", Vector3f(10, 11, 0), &carrier.GetGameObject());
    PhysicsMessageProbe& riderProbe = AddProbe(rider, "Rider");
    for (Rigidbody* body : {&alone, &heard, &carrier})
    {
        body->SetInterpolation(1);
        // Cached before the step, so a stale one would show.
        ExpectNear(TransformOf(body->GetGameObject()).GetLocalToWorldMatrix().GetPosition(), PositionOf(*body), 0.0F);
    }
    // Making the objects may already have raised notices, so the counts are taken as differences
    // from here.
    const int heardBefore = probe.transformChanges;
    const int riderBefore = riderProbe.transformChanges;
    FixedStep();
    FixedStep();
    EXPECT_EQ(probe.transformChanges, heardBefore + 2);
    // The rider has no body of its own. It hears one notice for each step because the Transform
    // above it was written.
    EXPECT_EQ(riderProbe.transformChanges, riderBefore + 2);
    for (Rigidbody* body : {&alone, &heard, &carrier})
    {
        const Vector3f simulated = body->GetActor()->GetGlobalPosition();
        ASSERT_LT(simulated.y, 10.0F) << body->GetGameObject().GetName();
        EXPECT_EQ(PositionOf(*body), simulated);
        // The matrix was read before the steps, so this fails if a pose written without a notice
        // left the cached one in use.
        ExpectNear(TransformOf(body->GetGameObject()).GetLocalToWorldMatrix().GetPosition(), simulated, 1e-6F);
    }
    // The rider was placed 1 above the carrier and must keep that offset through the carrier's
    // writes.
    ExpectNear(TransformOf(rider).GetPosition(), carrier.GetActor()->GetGlobalPosition() + Vector3f(0, 1, 0), 1e-5F);

    m_Clock.SetTime(m_Clock.GetFixedTime() + kStep * 0.5);
    CallModuleLoopHook(GetModuleLoopHooks().physicsInterpolate);
    // The smoothing is one more write, hence one more notice for each probe.
    EXPECT_EQ(probe.transformChanges, heardBefore + 3);
    EXPECT_EQ(riderProbe.transformChanges, riderBefore + 3);
    for (Rigidbody* body : {&alone, &heard, &carrier})
    {
        const Vector3f smoothed = PositionOf(*body);
        // The bodies fall, so a pose halfway back lies higher than the simulated one.
        EXPECT_GT(smoothed.y, body->GetActor()->GetGlobalPosition().y) << "halfway back to the previous pose";
        ExpectNear(TransformOf(body->GetGameObject()).GetLocalToWorldMatrix().GetPosition(), smoothed, 1e-6F);
    }
    ExpectNear(TransformOf(rider).GetPosition(), PositionOf(carrier) + Vector3f(0, 1, 0), 1e-5F);
}

// The smoothing writes the poses nobody hears a batch at a time. A pose that
// is heard runs code: every body before it must show its smoothed pose by
// then, and a body that code destroys must never be written afterwards.
TEST_F(SimulationStepTest, AListenerOfASmoothedPoseSeesTheBodiesBeforeItSmoothedAndMayDestroyOthers)
{
    std::vector<Rigidbody*> bodies;
    // Spheres of diameter 1 set 3 apart never touch, so each falls on its own.
    for (int i = 0; i < 6; ++i)
        bodies.push_back(&MakeBall("Ball", Vector3f(static_cast<float>(i) * 3.0F, 10, 0)));
    Rigidbody& heard = *bodies[3];
    PhysicsMessageProbe& probe = AddProbe(heard.GetGameObject(), "Heard");
    for (Rigidbody* body : bodies)
        body->SetInterpolation(1);
    FixedStep();
    std::vector<Vector3f> previous;
    // The poses after the first step are the start of the blend and those after the second its
    // end. The expected middles are worked out here, before the listener can destroy a body.
    for (Rigidbody* body : bodies)
        previous.push_back(body->GetActor()->GetGlobalPosition());
    FixedStep();
    std::vector<Vector3f> smoothed;
    for (size_t i = 0; i < bodies.size(); ++i)
        smoothed.push_back((previous[i] + bodies[i]->GetActor()->GetGlobalPosition()) * 0.5F);

    // The order the smoothing visits the bodies in: the kit's moved list.
    const std::vector<PhysicsKitActor*>& moved = GetMainPhysicsScene()->GetMovedActors();
    // Makes sure that the list holds these bodies and no others, so the places found below run
    // from 0 to 5 without a gap.
    ASSERT_EQ(moved.size(), bodies.size());
    std::vector<ptrdiff_t> places;
    // The places are copied out because destroying a body changes the list while the listener
    // runs.
    for (Rigidbody* body : bodies)
        places.push_back(std::find(moved.begin(), moved.end(), body->GetActor()) - moved.begin());
    const ptrdiff_t heardAt = places[3];
    ASSERT_GT(heardAt, 0) << "some body is smoothed before the heard one";
    // One body visited before the heard one and one after it are destroyed by its listener.
    size_t doomedBefore = bodies.size();
    size_t doomedAfter = bodies.size();
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        if (places[i] < heardAt && doomedBefore == bodies.size())
            doomedBefore = i;
        if (places[i] > heardAt)
            doomedAfter = i;
    }
    ASSERT_LT(doomedBefore, bodies.size());
    ASSERT_LT(doomedAfter, bodies.size());

    int checked = 0;
    bool heardOnce = false;
    probe.onTransformChange = [&] {
        // A second run would read the entries that the first one set to null.
        if (std::exchange(heardOnce, true))
            return;
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            // Leaves out the heard body and those after it, which need not show their smoothed
            // pose yet.
            if (places[i] >= heardAt)
                continue;
            SCOPED_TRACE(i);
            ExpectNear(PositionOf(*bodies[i]), smoothed[i], 1e-4F);
            ++checked;
        }
        for (size_t doomed : {doomedBefore, doomedAfter})
            DestroyObjectImmediate(&std::exchange(bodies[doomed], nullptr)->GetGameObject());
    };
    m_Clock.SetTime(m_Clock.GetFixedTime() + kStep * 0.5);
    CallModuleLoopHook(GetModuleLoopHooks().physicsInterpolate);
    // Places count from 0, so a heard body at place 3, say, has exactly three bodies before it.
    EXPECT_EQ(checked, heardAt) << "every body before the heard one was looked at";
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        if (bodies[i] == nullptr)
            continue;
        SCOPED_TRACE(i);
        // The heard body itself is included: its pose was written before its listener ran.
        if (places[i] <= heardAt)
        {
            ExpectNear(PositionOf(*bodies[i]), smoothed[i], 1e-4F);
            continue;
        }
        // A body moved into a destroyed one's place in the list may be
        // passed over this frame: then it shows its simulated pose.
        const Vector3f shown = PositionOf(*bodies[i]);
        const bool smoothedOrSimulated =
            Magnitude(shown - smoothed[i]) < 1e-4F || shown == bodies[i]->GetActor()->GetGlobalPosition();
        EXPECT_TRUE(smoothedOrSimulated) << shown.y;
    }
}

TEST_F(SimulationStepTest, ABodyDestroyedByAMessageOfTheWriteBackIsPassedOver)
{
    Rigidbody& first = MakeBall("First", Vector3f(0, 10, 0));
    GameObject& holder = MakeObject("Holder", Vector3f(5, 0, 0));
    Rigidbody& deeper = MakeBall("Deeper", Vector3f(5, 10, 0), &holder);
    PhysicsMessageProbe& probe = AddProbe(first.GetGameObject(), "First", 1u << 5);
    // The deeper body listens for velocities too, so it would be due a message of its own if the
    // pass still reached it.
    AddProbe(deeper.GetGameObject(), "Deeper", 1u << 5);
    GameObject* doomed = &deeper.GetGameObject();
    // Parents first: the deeper body comes after the one whose message destroys it.
    probe.onVelocity = [&] {
        // The callback runs again in the second step, when the exchange has already emptied the
        // pointer.
        if (doomed != nullptr)
            DestroyObjectImmediate(std::exchange(doomed, nullptr));
    };
    FixedStep();
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(probe.velocities.size(), 1u);
    FixedStep();
    // The first body goes on being written, which shows that the destruction upset no one but the
    // body destroyed.
    EXPECT_EQ(probe.velocities.size(), 2u);
    EXPECT_LT(PositionOf(first).y, 10.0F);
}

TEST_F(SimulationStepTest, TransformWritesDuringWriteBackAreIgnoredAndOutsideItTheyTeleportWithoutSmoothing)
{
    Rigidbody& ball = MakeBall("Ball", Vector3f(0, 10, 0));
    ball.SetInterpolation(1);
    ASSERT_TRUE(IsSmoothed(ball));
    FixedStep();
    ASSERT_FALSE(IsMarkedTeleported(ball));
    const Vector3f simulated = ball.GetActor()->GetGlobalPosition();

    // Switches the bodies' Transform handling off for one write, which brings about the situation
    // of the write-back without running a step.
    m_Manager->SetTransformMessageEnabled(false);
    TransformOf(ball.GetGameObject()).SetPosition(Vector3f(7, 7, 7));
    m_Manager->SetTransformMessageEnabled(true);
    EXPECT_EQ(ball.GetActor()->GetGlobalPosition(), simulated) << "an awake dynamic body ignores it";
    EXPECT_FALSE(IsMarkedTeleported(ball));

    // The same kind of write with handling on moves the actor at once and marks the body, so that
    // the next smoothing leaves it out.
    TransformOf(ball.GetGameObject()).SetPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(ball.GetActor()->GetGlobalPosition(), Vector3f(1, 2, 3));
    EXPECT_TRUE(IsMarkedTeleported(ball));
    // Called directly with the time since the step and the step's length, half a step here. A body
    // that was not marked would be drawn back towards its earlier pose near height 10.
    m_Manager->InterpolateBodies(kStep * 0.5F, kStep);
    EXPECT_EQ(PositionOf(ball), Vector3f(1, 2, 3)) << "not smoothed in the frame it was placed";
}

// A reset body does not interpolate, so no frame may treat it as smoothed:
// putting back its simulated pose would rewrite its Transform every frame.
TEST_F(SimulationStepTest, ABodyResetToItsDefaultsIsNoLongerSmoothed)
{
    Rigidbody& ball = MakeBall("Ball", Vector3f(0, 10, 0));
    ball.SetInterpolation(1);
    ASSERT_TRUE(IsSmoothed(ball));
    ball.ResetToDefaults();
    EXPECT_FALSE(IsSmoothed(ball));
    FixedStep();
    const Vector3f written = PositionOf(ball);
    // A body still smoothed would be put halfway between 10 and the written height of about 9.996,
    // which the exact comparison would catch.
    m_Manager->InterpolateBodies(kStep * 0.5F, kStep);
    EXPECT_EQ(PositionOf(ball), written) << "the write-back's pose stands";
}

TEST_F(SimulationStepTest, AKinematicBodyMovedByAnimationInTheStepIsOnlyMoved)
{
    Rigidbody& body = MakeBall("Animated", Vector3f(0, 0, 0));
    body.SetIsKinematic(true);
    // Setting the position silently and then calling the handler by hand lets the test choose the
    // change flags the body sees.
    TransformOf(body.GetGameObject()).SetPositionWithoutNotification(Vector3f(0, 1, 0));
    body.OnTransformChanged(kPositionChanged | kMovedByAnimationInPhysicsStep);
    EXPECT_EQ(body.GetActor()->GetGlobalPosition(), Vector3f(0, 0, 0)) << "not teleported";
    EXPECT_TRUE(body.GetKinematicMovedThisStep());
    // The animated position was taken as a target, and the kinematic body reaches it by this step.
    FixedStep();
    ExpectNear(body.GetActor()->GetGlobalPosition(), Vector3f(0, 1, 0), 1e-5F);

    TransformOf(body.GetGameObject()).SetPositionWithoutNotification(Vector3f(0, 2, 0));
    // The same call without the animation flag places the actor straight away, with no step in
    // between.
    body.OnTransformChanged(kPositionChanged);
    EXPECT_EQ(body.GetActor()->GetGlobalPosition(), Vector3f(0, 2, 0)) << "from outside: placed at once";
}

TEST_F(SimulationStepTest, InterpolationRunsFromThePreviousPoseAtTheStepAndClampsAfterOneStep)
{
    Rigidbody& ball = MakeBall("Ball", Vector3f(0, 10, 0));
    ball.SetUseGravity(false);
    ball.SetInterpolation(1);
    ball.SetVelocity(Vector3f(10, 0, 0));
    // A new node is skipped once.
    m_Clock.SetTime(m_Clock.GetFixedTime() + kStep * 0.5);
    CallModuleLoopHook(GetModuleLoopHooks().physicsInterpolate);
    EXPECT_EQ(PositionOf(ball), Vector3f(0, 10, 0));

    FixedStep();
    const Vector3f previous(0, 10, 0);
    const Vector3f current = ball.GetActor()->GetGlobalPosition();
    ASSERT_NEAR(current.x, 10.0F * kStep, 1e-4F);
    const struct
    {
        // Time since the step and the blend it should give. A quarter step puts x at 0.25 * 0.2 =
        // 0.05; one and a half steps are held at 1, so x stops at 0.2 and does not run on to 0.3.
        double since;
        float fraction;
    } cases[] = {{0.0, 0.0F}, {kStep * 0.25, 0.25F}, {kStep * 1.5, 1.0F}};
    for (const auto& c : cases)
    {
        // Every case counts from the same fixed time with no restore in between, so the blend has
        // to come from the remembered poses and not from what the Transform shows.
        m_Clock.SetTime(m_Clock.GetFixedTime() + c.since);
        CallModuleLoopHook(GetModuleLoopHooks().physicsInterpolate);
        ExpectNear(PositionOf(ball), previous + (current - previous) * c.fraction, 1e-4F);
    }
    // The restore hook puts the simulated pose back before the next steps.
    CallModuleLoopHook(GetModuleLoopHooks().physicsRestorePoses);
    EXPECT_EQ(PositionOf(ball), current);
}

TEST_F(SimulationStepTest, ExtrapolationRunsAheadAndKeepsTheRotationWhenAlmostNotTurning)
{
    Rigidbody& ball = MakeBall("Ball", Vector3f(0, 10, 0));
    ball.SetUseGravity(false);
    ball.SetInterpolation(2);
    ball.SetVelocity(Vector3f(0, 0, 4));
    // Slow enough for the smoothing to leave the rotation exactly as it is, while the position
    // still runs ahead.
    ball.SetAngularVelocity(Vector3f(0, 5e-6F, 0));
    FixedStep();
    const Vector3f at = ball.GetActor()->GetGlobalPosition();
    const Quaternionf rotation = ball.GetActor()->GetGlobalOrientation();
    m_Manager->InterpolateBodies(0.01F, kStep);
    // At 4 units a second, 0.01 seconds ahead is 0.04 further along z.
    ExpectNear(PositionOf(ball), at + ball.GetVelocity() * 0.01F, 1e-5F);
    EXPECT_EQ(TransformOf(ball.GetGameObject()).GetRotation(), rotation);

    ball.SetAngularVelocity(Vector3f(0, 2, 0));
    FixedStep();
    const Quaternionf turned = ball.GetActor()->GetGlobalOrientation();
    const Vector3f omega = ball.GetAngularVelocity();
    // This is five steps ahead: unlike interpolation, extrapolation is not held at one step here.
    m_Manager->InterpolateBodies(0.1F, kStep);
    const float speed = Magnitude(omega);
    // A quaternion takes half the angle. Turning at about 2 radians a second for 0.1 seconds is
    // 0.2 radians, so sine and cosine are taken of about 0.1.
    const Vector3f axis = omega / speed * std::sin(0.1F * speed * 0.5F);
    // The extra turn is multiplied on the left because the angular velocity is given in world
    // axes.
    const Quaternionf expected = Normalize(Quaternionf(axis.x, axis.y, axis.z, std::cos(0.1F * speed * 0.5F))) * turned;
    EXPECT_TRUE(CompareApproximately(TransformOf(ball.GetGameObject()).GetRotation(), expected, 1e-5F));
}

// The write-back remembers the pose it wrote, for the smoothing after it and
// as the next step's start. A placement that marks no teleport must still win:
// between steps it is where the next step begins, after a step it is where the
// smoothing runs to.
TEST_F(SimulationStepTest, SmoothingFollowsPlacementsThatMarkNoTeleport)
{
    // A quarter turn about y. The rounded components are normalized to give a unit quaternion.
    const Quaternionf turned = Normalize(Quaternionf(0.0F, 0.7071F, 0.0F, 0.7071F));
    const struct
    {
        const char* what;
        bool kinematic;
        // Decides which end of the blend the placement replaces: its start when it comes before
        // the step, its end when it comes after.
        bool afterStep;
        void (*place)(Rigidbody& body, const Quaternionf& turned);
    } cases[] = {
        {"nothing placed", false, false, nullptr},
        {"a body turned by its rotation matrix between steps", false, false,
         [](Rigidbody& body, const Quaternionf& q) { body.SetRotationMatrix(q); }},
        {"a body turned by its rotation matrix after the step", false, true,
         [](Rigidbody& body, const Quaternionf& q) { body.SetRotationMatrix(q); }},
        {"a kinematic body placed between steps, turning to a target in the next", true, false,
         [](Rigidbody& body, const Quaternionf& q) {
             // The position takes effect at once while the rotation waits as a target, so the
             // blend starts at the raised position with the old rotation and ends turned.
             body.SetPosition(body.GetPosition() + Vector3f(0, 2, 0));
             body.SetRotationMatrix(q);
         }},
        {"a kinematic body placed after the step", true, true,
         [](Rigidbody& body, const Quaternionf&) { body.SetPosition(body.GetPosition() + Vector3f(0, 2, 0)); }},
        {"a kinematic target reached while time stands still", true, false,
         [](Rigidbody& body, const Quaternionf& q) {
             // For a kinematic body this sets a target. The hook for stopped time carries the body
             // there without a step, so the turned pose becomes the start of the next one.
             body.SetRotationMatrix(q);
             CallModuleLoopHook(GetModuleLoopHooks().physicsRefreshWhileStopped);
         }},
    };
    float x = 0.0F;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rigidbody& ball = MakeBall(c.what, Vector3f(x += 5.0F, 10, 0));
        ball.SetUseGravity(false);
        ball.SetInterpolation(1);
        if (c.kinematic)
            ball.SetIsKinematic(true);
        else
        {
            ball.SetVelocity(Vector3f(10, 0, 0));
            ball.SetAngularVelocity(Vector3f(0, 3, 0));
        }
        // Steps enough for a kinematic body's switch to settle and its pose to be remembered.
        for (int n = 0; n < 3; ++n)
            FixedStep();
        PhysicsKitActor& actor = *ball.GetActor();
        // With no placement, the blend starts from the pose the last step left.
        PhysicsKitPose from = actor.GetGlobalPose();
        if (c.place != nullptr && !c.afterStep)
        {
            c.place(ball, turned);
            const PhysicsKitPose placed = actor.GetGlobalPose();
            // Guards against a placement that does nothing, which would turn the case into a copy
            // of the first one.
            ASSERT_FALSE(placed.position == from.position && placed.rotation == from.rotation) << "the placement moved it";
            from = placed;
        }
        FixedStep();
        PhysicsKitPose to = actor.GetGlobalPose();
        if (c.place != nullptr && c.afterStep)
        {
            c.place(ball, turned);
            const PhysicsKitPose placed = actor.GetGlobalPose();
            ASSERT_FALSE(placed.position == to.position && placed.rotation == to.rotation) << "the placement moved it";
            to = placed;
        }
        // Goes straight to the smoothing pass, with half a step gone, so both position and
        // rotation should lie midway.
        m_Manager->InterpolateBodies(kStep * 0.5F, kStep);
        const Transform& transform = TransformOf(ball.GetGameObject());
        ExpectNear(transform.GetPosition(), (from.position + to.position) * 0.5F, 1e-4F);
        EXPECT_TRUE(CompareApproximately(transform.GetRotation(), Slerp(from.rotation, to.rotation, 0.5F), 1e-4F));
    }
}

namespace
{
// Steps once and checks every body the step left awake: its Transform holds
// the simulated pose after the write-back, the blend of the poses before and
// after the step half a step later when it interpolates, and the simulated
// pose again once restored.
void ExpectTransformsFollowBodies(const std::vector<Rigidbody*>& bodies, const std::function<void()>& step, FakeTimeManager& clock)
{
    // Taken from the actors and not from the Transforms, because the blend has to start at the
    // simulated pose.
    std::vector<Vector3f> before;
    for (Rigidbody* body : bodies)
        before.push_back(body->GetActor()->GetGlobalPosition());
    step();
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        SCOPED_TRACE(bodies[i]->GetGameObject().GetName());
        // A body the step put to sleep is not written, so nothing is asked of its Transform at
        // this point.
        if (!bodies[i]->IsSleeping())
        {
            EXPECT_EQ(bodies[i]->GetGameObject().GetTransform()->GetPosition(), bodies[i]->GetActor()->GetGlobalPosition());
        }
    }
    clock.SetTime(clock.GetFixedTime() + kStep * 0.5);
    CallModuleLoopHook(GetModuleLoopHooks().physicsInterpolate);
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        SCOPED_TRACE(bodies[i]->GetGameObject().GetName());
        const Vector3f simulated = bodies[i]->GetActor()->GetGlobalPosition();
        const Vector3f shown = bodies[i]->GetGameObject().GetTransform()->GetPosition();
        // Mode 1 blends and mode 0 shows the simulated pose exactly. Extrapolating bodies and
        // sleeping interpolated ones are not judged here, but they must match again after the
        // restore.
        if (bodies[i]->GetInterpolation() == 1 && !bodies[i]->IsSleeping())
            ExpectNear(shown, (before[i] + simulated) * 0.5F, 1e-4F);
        else if (bodies[i]->GetInterpolation() == 0)
        {
            EXPECT_EQ(shown, simulated);
        }
    }
    CallModuleLoopHook(GetModuleLoopHooks().physicsRestorePoses);
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        SCOPED_TRACE(bodies[i]->GetGameObject().GetName());
        // Holds for every body whatever its mode, asleep or not, and must be exact: the restore
        // copies the pose and does not blend back.
        EXPECT_EQ(bodies[i]->GetGameObject().GetTransform()->GetPosition(), bodies[i]->GetActor()->GetGlobalPosition());
    }
}
} // namespace

// What the passes keep of each body (its actor, Transform, depth, kinematic
// and interpolation state, the poses it blends) follows every change made
// between steps through the components' own calls: after each, and over the
// steps that follow, every body's Transform ends where the body is.
TEST_F(SimulationStepTest, TheStepsPassesFollowBodiesChangedBetweenSteps)
{
    struct Case
    {
        const char* name;
        // Changes the scene between steps; may add bodies to or take them from the list.
        std::function<void(SimulationStepTest&, std::vector<Rigidbody*>&)> change;
        // The first this many bodies were placed by hand: not smoothed (their Transforms
        // left alone) before the next step.
        size_t placed = 0;
    };
    // The cases build on one another, so an index means whatever the earlier changes left. Balls 0
    // to 4 become 0, 2, 3, 4, Added after the second case, and 2, 3, 4, Added, Ball 0 again after
    // the third.
    const Case cases[] = {
        {"a body added", [](SimulationStepTest& t, std::vector<Rigidbody*>& bodies) {
             Rigidbody& added = t.MakeBall("Added", Vector3f(30, 12, 0));
             added.SetInterpolation(1);
             bodies.push_back(&added);
         }},
        {"a body's game object destroyed", [](SimulationStepTest&, std::vector<Rigidbody*>& bodies) {
             DestroyObjectImmediate(&bodies[1]->GetGameObject());
             bodies.erase(bodies.begin() + 1);
         }},
        {"a body's Rigidbody destroyed, its slot taken by a new one", [](SimulationStepTest& t, std::vector<Rigidbody*>& bodies) {
             GameObject& left = bodies[0]->GetGameObject();
             // Destroys the component alone. The game object keeps its collider and Transform, and
             // the new Rigidbody takes over from there.
             DestroyObjectImmediate(bodies[0]);
             bodies.erase(bodies.begin());
             Rigidbody& again = t.AddComponent<Rigidbody>(left);
             again.SetInterpolation(1);
             bodies.push_back(&again);
         }},
        {"a game object deactivated and activated again", [](SimulationStepTest&, std::vector<Rigidbody*>& bodies) {
             bodies[2]->GetGameObject().SetActive(false);
             bodies[2]->GetGameObject().SetActive(true);
         }},
        {"a Transform moved under another game object", [](SimulationStepTest& t, std::vector<Rigidbody*>& bodies) {
             GameObject& holder = t.MakeObject("Holder", Vector3f(-7, 3, 2));
             TransformOf(bodies[0]->GetGameObject()).SetParent(&TransformOf(holder));
         }},
        {"a Transform moved back to the root", [](SimulationStepTest&, std::vector<Rigidbody*>& bodies) {
             TransformOf(bodies[0]->GetGameObject()).SetParent(nullptr);
         }},
        {"interpolation switched off, to extrapolation and back", [](SimulationStepTest&, std::vector<Rigidbody*>& bodies) {
             // From here on the list holds all three modes at once, so the later cases run over a
             // mixed scene.
             bodies[1]->SetInterpolation(0);
             bodies[2]->SetInterpolation(2);
             bodies[3]->SetInterpolation(0);
             bodies[3]->SetInterpolation(1);
         }},
        {"a body made kinematic and dynamic again", [](SimulationStepTest&, std::vector<Rigidbody*>& bodies) {
             bodies[3]->SetIsKinematic(true);
             // Switched back with no step in between, so the passes must end up with the dynamic
             // state. The velocity is set after that, when the body is dynamic again.
             bodies[3]->SetIsKinematic(false);
             bodies[3]->SetVelocity(Vector3f(0, -1, 0));
         }},
        {"bodies placed by their Transform and by their position", [](SimulationStepTest&, std::vector<Rigidbody*>& bodies) {
             TransformOf(bodies[0]->GetGameObject()).SetPosition(Vector3f(-20, 15, 4));
             bodies[1]->SetPosition(Vector3f(20, 15, -4));
         }, 2},
    };
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 5; ++i)
    {
        const std::string name = "Ball " + std::to_string(i);
        bodies.push_back(&MakeBall(name.c_str(), Vector3f(static_cast<float>(i) * 3.0F, 20, 0)));
        bodies.back()->SetInterpolation(1);
    }
    const auto step = [this] { FixedStep(); };
    // One round before any change shows that the bodies are followed to begin with and gives the
    // passes something to remember.
    ExpectTransformsFollowBodies(bodies, step, m_Clock);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.change(*this, bodies);
        std::vector<Vector3f> shownBefore;
        // Read after the change, so a body placed by hand is expected to stay at its new pose.
        for (Rigidbody* body : bodies)
            shownBefore.push_back(PositionOf(*body));
        // Smooths before any step has seen the change, the moment when state left over from before
        // it would still be in use.
        m_Clock.SetTime(m_Clock.GetFixedTime() + kStep * 0.75);
        CallModuleLoopHook(GetModuleLoopHooks().physicsInterpolate);
        for (size_t i = 0; i < c.placed; ++i)
            EXPECT_EQ(PositionOf(*bodies[i]), shownBefore[i]) << bodies[i]->GetGameObject().GetName();
        CallModuleLoopHook(GetModuleLoopHooks().physicsRestorePoses);
        // This step goes unchecked; the blends are compared from the next one on.
        FixedStep();
        for (int i = 0; i < 3; ++i)
            ExpectTransformsFollowBodies(bodies, step, m_Clock);
    }
}

// A body woken with its game object, as a load wakes it, takes what changed
// while it waited in the inactive scene: its record mirrors the body once it
// is awake, and the steps that follow treat it as a body made that way.
TEST_F(SimulationStepTest, ABodyWokenWithItsGameObjectTakesWhatChangedWhileItWasInactive)
{
    struct Case
    {
        const char* name;
        std::function<void(Rigidbody&)> change;
    };
    const Case cases[] = {
        {"nothing changed", [](Rigidbody&) {}},
        {"interpolation switched off", [](Rigidbody& body) { body.SetInterpolation(0); }},
        {"extrapolation asked for", [](Rigidbody& body) { body.SetInterpolation(2); }},
        {"made kinematic", [](Rigidbody& body) { body.SetIsKinematic(true); }},
        {"moved under another game object", [this](Rigidbody& body) {
             GameObject& holder = MakeObject("Holder", Vector3f(0, 3, 0));
             TransformOf(body.GetGameObject()).SetParent(&TransformOf(holder));
         }},
        {"a velocity listener added", [this](Rigidbody& body) {
             AddProbe(body.GetGameObject(), "Listener", BodySyncRecord::kVelocityChangeInterest);
         }},
    };
    std::vector<Rigidbody*> bodies;
    float x = 0.0F;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody& body = MakeBall(c.name, Vector3f(x += 4.0F, 20, 0));
        body.SetInterpolation(1);
        // A step while active gives the body a record and a written pose, so there is something to
        // lose when it is deactivated.
        FixedStep();
        GameObject& gameObject = body.GetGameObject();
        gameObject.SetActive(false);
        ASSERT_EQ(RecordOf(body), nullptr) << "no record in the inactive scene";
        // With no record to update, the change reaches the component alone, and the record made on
        // activation has to pick it up from there.
        c.change(body);
        gameObject.SetActive(true);

        const BodySyncRecord* record = RecordOf(body);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->gameObject, &gameObject);
        // Compared with what the body itself reports, so the same checks serve every case in the
        // table.
        EXPECT_EQ(record->Has(BodySyncRecord::kKinematic), body.GetIsKinematic());
        EXPECT_EQ(record->interpolation, body.GetInterpolation());
        EXPECT_EQ(record->depth, TransformOf(gameObject).GetDepth());
        EXPECT_TRUE(record->Has(BodySyncRecord::kInDepthList));
        // The listener was added while the object was inactive, so this bit has to come from the
        // game object's interest mask and not from an earlier record.
        EXPECT_EQ(record->Has(BodySyncRecord::kHearsVelocityChange),
                  (gameObject.GetMessageInterestMask() & BodySyncRecord::kVelocityChangeInterest) != 0);
        const bool smoothed = body.GetInterpolation() != 0;
        EXPECT_EQ(IsSmoothed(body), smoothed);
        // The mark that keeps a teleported body out of the smoothing also covers a fresh record,
        // which has no earlier pose to blend from.
        EXPECT_EQ(IsMarkedTeleported(body), smoothed) << "not smoothed before its first step";
        bodies.push_back(&body);
    }
    const auto step = [this] { FixedStep(); };
    for (int i = 0; i < 3; ++i)
        ExpectTransformsFollowBodies(bodies, step, m_Clock);
    const auto* heard = dynamic_cast<PhysicsMessageProbe*>(bodies.back()->GetGameObject().FindComponent(PhysicsMessageProbe::kClassID));
    ASSERT_NE(heard, nullptr);
    // The listener's body belongs to the last case, so the three steps just run are the only ones
    // since its probe was added.
    EXPECT_EQ(heard->velocities.size(), 3u);
}

// A listener of a pose written by the write-back or the smoothing may destroy
// bodies still to come and make new ones: those destroyed are passed over,
// and the new ones (which may take the places the destroyed ones left)
// follow their own bodies from the next step.
TEST_F(SimulationStepTest, BodiesDestroyedAndMadeByAListenerOfEitherPassLeaveNoStaleState)
{
    // The same scene runs twice, with the listener set off by the write-back or by the smoothing.
    // The second run lies 40 units away in z.
    for (const bool whileSmoothing : {false, true})
    {
        SCOPED_TRACE(whileSmoothing ? "heard while smoothing" : "heard in the write-back");
        const float z = whileSmoothing ? 40.0F : 0.0F;
        std::vector<Rigidbody*> bodies;
        Rigidbody& first = MakeBall("First", Vector3f(0, 20, z));
        first.SetInterpolation(1);
        bodies.push_back(&first);
        GameObject& holder = MakeObject("Holder", Vector3f(5, 0, z));
        std::vector<GameObject*> doomed;
        for (int i = 0; i < 3; ++i)
        {
            Rigidbody& deeper = MakeBall("Deeper", Vector3f(5.0F + static_cast<float>(i) * 3.0F, 20, z), &holder);
            deeper.SetInterpolation(1);
            doomed.push_back(&deeper.GetGameObject());
        }
        PhysicsMessageProbe& probe = AddProbe(first.GetGameObject(), "First");
        // The first step raises the notice in the write-back already, so the smoothing run stays
        // unarmed until its two steps are over.
        bool armed = !whileSmoothing;
        // Parents first: in the write-back the deeper bodies come after the one heard.
        probe.onTransformChange = [&] {
            if (!armed)
                return;
            // The list is emptied before the loop starts, so a notice raised while bodies are
            // destroyed and made finds nothing left to do.
            for (GameObject* gameObject : std::exchange(doomed, {}))
            {
                DestroyObjectImmediate(gameObject);
                Rigidbody& made = MakeBall("Made", Vector3f(static_cast<float>(bodies.size()) * 3.0F, 25, z + 5.0F));
                // The list holds 1, 2 and 3 bodies as the new ones are made, so they get modes 2,
                // 1 and 2 and stand at x = 3, 6 and 9.
                made.SetInterpolation(bodies.size() % 2 == 0 ? 1 : 2);
                bodies.push_back(&made);
            }
        };
        FixedStep();
        if (whileSmoothing)
        {
            FixedStep();
            armed = true;
            m_Clock.SetTime(m_Clock.GetFixedTime() + kStep * 0.5);
            CallModuleLoopHook(GetModuleLoopHooks().physicsInterpolate);
            CallModuleLoopHook(GetModuleLoopHooks().physicsRestorePoses);
        }
        // Shows that the listener did run in the pass meant for it. The first body and the three
        // made then give the four below.
        ASSERT_TRUE(doomed.empty());
        ASSERT_EQ(bodies.size(), 4u);
        armed = false;
        // Gives the new bodies one step of their own before their blends are checked.
        FixedStep();
        const auto step = [this] { FixedStep(); };
        for (int i = 0; i < 3; ++i)
            ExpectTransformsFollowBodies(bodies, step, m_Clock);
        for (Rigidbody* body : bodies)
            DestroyObjectImmediate(&body->GetGameObject());
        DestroyObjectImmediate(&holder);
    }
}

// The cloth hook smooths the frame's own step. A frame without time (time
// scale 0) has a step of 0, while the time manager reports its inverse as 1.
TEST_F(SimulationStepTest, TheClothHookSmoothsTheFramesOwnStep)
{
    // The frames run in order on one running value. The first step is taken whole, then each frame
    // keeps 0.99 of the old value and adds 0.01 of its step: 0.02, then 0.0202, then 0.019998.
    // Reading the last step from the inverse of 1 would add 0.01 and give 0.029998.
    const struct
    {
        float delta;
        float inverse;
        float smoothed;
    } frames[] = {
        {0.02F, 50.0F, 0.02F},
        {0.04F, 25.0F, 0.99F * 0.02F + 0.01F * 0.04F},
        {0.0F, 1.0F, 0.99F * (0.99F * 0.02F + 0.01F * 0.04F)},
    };
    for (const auto& frame : frames)
    {
        m_Clock.SetDeltaTime(frame.delta);
        m_Clock.SetFrameInverseDelta(frame.inverse);
        CallModuleLoopHook(GetModuleLoopHooks().clothStep);
        EXPECT_FLOAT_EQ(m_Manager->GetSmoothedClothDelta(), frame.smoothed) << frame.delta;
    }
}

// Before any time was gathered there is nothing to step, yet an empty cloth
// scene still goes at the cloth step.
TEST_F(SimulationStepTest, AClothStepWithoutTimeStillReleasesEmptyClothScenes)
{
    m_Clock.SetDeltaTime(0.0F);
    m_Clock.SetFrameInverseDelta(1.0F);
    // Asking for a scene creates the empty one that the step has to let go; without it the loop at
    // the end would have nothing to show.
    ASSERT_NE(m_Manager->PickClothScene(), nullptr);
    CallModuleLoopHook(GetModuleLoopHooks().clothStep);
    // No time has come in, so the smoothed step stays at zero while the scenes are still released.
    EXPECT_EQ(m_Manager->GetSmoothedClothDelta(), 0.0F);
    for (PhysicsKitScene* slot : m_Manager->GetClothScenes())
        EXPECT_EQ(slot, nullptr);
}
