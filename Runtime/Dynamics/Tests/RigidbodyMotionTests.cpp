// The motion side of rigid bodies: lock flags, forces, hand placement, root
// motion and the network state through IPhysics.
#include <cstring>
#include <limits>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
// Gives the tests a ready body with a sphere, and a clock whose inverse frame delta they can set,
// since root motion on a dynamic body turns a per-frame delta into a velocity.
class RigidbodyMotionTest : public PhysicsTest
{
protected:
    Rigidbody& MakeBody(const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& object = MakeObject("Body", position);
        // The sphere comes first, so the body finds a collider to take over when it is added.
        AddComponent<SphereCollider>(object);
        return AddComponent<Rigidbody>(object);
    }
    // Lives as long as the test. The kinematic root motion test leaves it alone, because there the
    // delta is applied as a distance and no frame time enters.
    FakeTimeManager m_Clock;
};

// The v-table slot of a virtual member function (the Itanium ABI keeps
// 1 + its byte offset in the member pointer's first word).
template<class F>
std::ptrdiff_t SlotOf(F function)
{
    // A member pointer can't be cast to an integer, so its first word is copied out byte by byte.
    std::ptrdiff_t word;
    // A member pointer is larger than one word under this ABI; the copy takes just the first, so
    // it must be at least that big.
    static_assert(sizeof(function) >= sizeof(word));
    std::memcpy(&word, &function, sizeof(word));
    // With 8-byte pointers, slot 2 lies at byte 16 and is stored as 17: (17 - 1) / 8 = 2. This
    // holds for virtual functions only, as a non-virtual one stores its address here.
    return (word - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}
} // namespace

TEST_F(RigidbodyMotionTest, ConstraintsKeepTheLockBitsAndOnlyClearingOneWakesTheBody)
{
    Rigidbody& body = MakeBody();
    body.SetConstraints(0xFF);
    // 0xFF without bit 0 (1) and bit 7 (128) leaves 255 - 129 = 126, which is bits 1 to 6.
    EXPECT_EQ(body.GetConstraints(), 126);
    EXPECT_TRUE(body.GetActor()->ReadBodyFlag(2));
    EXPECT_TRUE(body.GetActor()->ReadBodyFlag(64));
    EXPECT_FALSE(body.GetActor()->ReadBodyFlag(1)) << "bit 0 is gravity, not a lock";
    EXPECT_FALSE(body.GetActor()->ReadBodyFlag(128)) << "bit 7 is kinematic, not a lock";

    // Put to sleep by hand, so that being awake later can only come from the setter.
    body.GetActor()->PutToSleep();
    body.SetConstraints(126 | 0);
    EXPECT_TRUE(body.IsSleeping()) << "setting the same locks";
    body.SetConstraints(0);
    // Starts the next check from one lock, 2. The body is put to sleep again after this, since
    // clearing all locks in the line before wakes it.
    body.SetConstraints(2);
    body.GetActor()->PutToSleep();
    body.SetConstraints(2 | 4);
    EXPECT_TRUE(body.IsSleeping()) << "setting a lock does not wake";
    // Goes from 2 | 4 to 4, so lock 2 is cleared while lock 4 stays.
    body.SetConstraints(4);
    EXPECT_FALSE(body.IsSleeping()) << "clearing one does";
    // Waking restarts the counter at its full value, so the body gets the whole time before it may
    // sleep again.
    EXPECT_FLOAT_EQ(body.GetActor()->GetWakeCounter(), Rigidbody::kWakeCounter);
}

TEST_F(RigidbodyMotionTest, ForcesMoveDynamicBodiesAndAreIgnoredOnKinematicOnes)
{
    Rigidbody& body = MakeBody();
    body.SetUseGravity(false);
    // A velocity change shows in the body straight after the call, so this test runs no step.
    body.AddForce(Vector3f(0, 0, 5), kKitVelocityChange);
    EXPECT_EQ(body.GetVelocity(), Vector3f(0, 0, 5));
    // The body isn't turned, so its local x is the world's x. The change adds to the earlier one:
    // (0, 0, 5) becomes (1, 0, 5).
    body.AddRelativeForce(Vector3f(1, 0, 0), kKitVelocityChange);
    EXPECT_EQ(body.GetVelocity(), Vector3f(1, 0, 5));

    Rigidbody& still = MakeBody(Vector3f(5, 0, 0));
    still.SetIsKinematic(true);
    // The same kind of call that moved the dynamic body above, here through all four entry points.
    still.AddForce(Vector3f(0, 0, 5), kKitVelocityChange);
    still.AddRelativeForce(Vector3f(0, 0, 5), kKitVelocityChange);
    still.AddTorque(Vector3f(0, 0, 5), kKitVelocityChange);
    still.AddRelativeTorque(Vector3f(0, 0, 5), kKitVelocityChange);
    EXPECT_EQ(still.GetVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(still.GetAngularVelocity(), Vector3f(0, 0, 0));
}

TEST_F(RigidbodyMotionTest, RootMotionOnADynamicBodyBlendsTheLocalVerticalVelocityAndAddsPartOfGravity)
{
    Rigidbody& body = MakeBody();
    body.SetVelocity(Vector3f(0, -4, 0));
    m_Clock.SetFrameInverseDelta(50.0F);
    // The values in order are the position delta, the rotation delta, the weight w of the body's
    // own vertical velocity, and the handled flag that the receiver sets.
    RootMotionRecord record{Vector3f(0.1F, 0.2F, 0.3F), Quaternionf::Identity(), 0.25F, false};
    // The message carries only the record's address. The record must outlive the send, and the
    // receiver's change to the handled flag is seen here.
    MessageData data(MessageIdentifier::kAnimatorMoveParameter, reinterpret_cast<intptr_t>(&record));
    body.GetGameObject().SendMessageToComponents(kOnAnimatorMoveBuiltin, data);
    EXPECT_EQ(record.handled, true);
    // Motion velocity 50 x delta; local y = w v + (1 - w) motion, the rest from the motion.
    const Vector3f velocity = body.GetVelocity();
    EXPECT_NEAR(velocity.x, 5.0F, 1e-4F);
    // The motion's vertical velocity is 0.2 x 50 = 10, so y = 0.25 x -4 + 0.75 x 10 = 6.5. The
    // weight leaves x and z alone: 0.1 x 50 = 5 and 0.3 x 50 = 15.
    EXPECT_NEAR(velocity.y, 0.25F * -4.0F + 0.75F * 10.0F, 1e-4F);
    EXPECT_NEAR(velocity.z, 15.0F, 1e-4F);
    // The force m_Gravity x (w - 1) acts over the next step: it cancels three quarters of gravity.
    CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
    // Over a step of 0.02 a quarter of gravity takes off about 0.049, against 0.196 for all of it,
    // so the tolerance of 0.001 tells them apart.
    EXPECT_NEAR(body.GetVelocity().y, velocity.y - 9.81F * 0.25F * 0.02F, 1e-3F);

    // Applied once only.
    body.SetVelocity(Vector3f(0, 0, 0));
    // The record still says handled from the first send, so the same delta must not be added a
    // second time.
    body.GetGameObject().SendMessageToComponents(kOnAnimatorMoveBuiltin, data);
    EXPECT_EQ(body.GetVelocity(), Vector3f(0, 0, 0));
}

TEST_F(RigidbodyMotionTest, RootMotionInAFrameOfNoTimeKeepsAFiniteVelocity)
{
    Rigidbody& body = MakeBody();
    body.SetVelocity(Vector3f(1, 2, 3));
    // A frame of no time has an infinite inverse delta. Multiplied by it, the position delta would
    // give infinite velocities, and a weight of 1 would make the vertical share 0 x infinity,
    // which is NaN.
    m_Clock.SetFrameInverseDelta(std::numeric_limits<float>::infinity());
    RootMotionRecord record{Vector3f(0.1F, 0.2F, 0.3F), Quaternionf::Identity(), 1.0F, false};
    body.OnAnimatorMoveBuiltin(record);
    EXPECT_EQ(body.GetVelocity(), Vector3f(1, 2, 3));
    // The record counts as handled even though the velocity was left as it was.
    EXPECT_EQ(record.handled, true);
}

TEST_F(RigidbodyMotionTest, RootMotionMovesAKinematicBodyByTheDelta)
{
    Rigidbody& body = MakeBody(Vector3f(1, 1, 1));
    body.SetIsKinematic(true);
    // A turn of 45 degrees about y: the values are the sine and cosine of half the angle, 22.5
    // degrees.
    const Quaternionf turn = Normalize(Quaternionf(0, 0.3826834F, 0, 0.9238795F));
    RootMotionRecord record{Vector3f(0, 0, 2), turn, 1.0F, false};
    body.OnAnimatorMoveBuiltin(record);
    // The delta is added in world axes, (1, 1, 1) + (0, 0, 2), without being turned by the
    // rotation that comes with it. The new place can be read at once, with no step.
    EXPECT_EQ(body.GetPosition(), Vector3f(1, 1, 3));
    EXPECT_TRUE(CompareApproximately(body.GetRotation(), turn));
}

TEST_F(RigidbodyMotionTest, ABodyStateCapturedAndAppliedAgainRoundTripsAndNonFiniteStatesAreRefused)
{
    IPhysics* physics = IPhysics::Get();
    ASSERT_NE(physics, nullptr);
    Rigidbody& body = MakeBody();
    BodySyncState state;
    state.position = Vector3f(1, 2, 3);
    // Made unit length first, so the rotation read back can be compared with it directly.
    state.rotation = Normalize(Quaternionf(0.1F, 0.2F, 0.3F, 0.9F));
    state.linearVelocity = Vector3f(4, 5, 6);
    state.angularVelocity = Vector3f(0.5F, 0.25F, 0.125F);
    physics->ApplyBodySyncState(body, state);
    const BodySyncState captured = physics->CaptureBodySyncState(body);
    EXPECT_EQ(captured.position, state.position);
    EXPECT_TRUE(CompareApproximately(captured.rotation, state.rotation));
    EXPECT_EQ(captured.linearVelocity, state.linearVelocity);
    EXPECT_EQ(captured.angularVelocity, state.angularVelocity);
    EXPECT_EQ(physics->QueryBodyVelocity(body), Vector3f(4, 5, 6));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each copy differs from the good state in one number, so every one of the four fields has to
    // be checked for NaN or infinity by itself.
    BodySyncState bad[4] = {state, state, state, state};
    bad[0].position.x = nan;
    bad[1].rotation.w = inf;
    bad[2].linearVelocity.y = -inf;
    bad[3].angularVelocity.z = nan;
    for (const BodySyncState& refused : bad)
    {
        // Without this, the error logged for an earlier state would satisfy the check for the next
        // one.
        m_Log.Clear();
        physics->ApplyBodySyncState(body, refused);
        EXPECT_TRUE(m_Log.HasError("Refused a rigid body state with a non-finite value"));
        const BodySyncState kept = physics->CaptureBodySyncState(body);
        // The body still holds the good state applied before the loop.
        EXPECT_EQ(kept.position, state.position);
        EXPECT_EQ(kept.linearVelocity, state.linearVelocity);
        EXPECT_EQ(kept.angularVelocity, state.angularVelocity);
    }
}

TEST(IPhysicsLayout, TheSlotsFollowTheTablesOrder)
{
    // Slot 0 of the interface is the first operation after the two destructors.
    const std::ptrdiff_t first = SlotOf(&IPhysics::ApplyBodySyncState);
    // The list is the required order itself. A virtual added to or moved within the interface
    // shifts the slots after it, and callers that rely on the table's layout would then reach the
    // wrong function.
    const std::ptrdiff_t slots[] = {
        SlotOf(&IPhysics::ApplyBodySyncState),      SlotOf(&IPhysics::CaptureBodySyncState), SlotOf(&IPhysics::QueryBodyVelocity),
        SlotOf(&IPhysics::QueryGravity),            SlotOf(&IPhysics::MakeCollisionMeshFromStream),
        SlotOf(&IPhysics::DropTriangleMesh),        SlotOf(&IPhysics::DropConvexMesh),       SlotOf(&IPhysics::ApplyCapsuleHeight),
        SlotOf(&IPhysics::MakeScriptCollision),     SlotOf(&IPhysics::QueryColliderMaterialID),
        SlotOf(&IPhysics::QueryMeshColliderMeshID), SlotOf(&IPhysics::CookMeshInto),         SlotOf(&IPhysics::MakeCookedMesh),
        SlotOf(&IPhysics::CookMeshToNewStream),     SlotOf(&IPhysics::DeleteViaOwnDestructor),
        SlotOf(&IPhysics::DropHeightField),         SlotOf(&IPhysics::MakeHeightField)};
    // The Itanium ABI gives a virtual destructor two entries, which take slots 0 and 1.
    EXPECT_EQ(first, 2);
    // Slots must follow each other without gaps: the last entry, index 16, has to be slot 18.
    for (size_t i = 0; i < std::size(slots); ++i)
        EXPECT_EQ(slots[i], first + static_cast<std::ptrdiff_t>(i)) << "slot " << i;
}
