// Obstacles on the scene's mesh: their crowd cylinders follow the transform
// and the reported velocity, and their carve state says when they moved,
// turned or grew enough to be carved again.
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Navigation/TestSupport/NavSceneFixture.h"

namespace
{
// Tests run against an active mesh, so an obstacle has a crowd to join as soon as it is switched
// on. The checks read the crowd's own cylinder as well as the component, because a value can be
// right in one and stale in the other.
class NavObstacleTest : public NavSceneTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first: the mesh and the scene activation below build on what it
        // sets up.
        NavSceneTest::SetUp();
        m_Mesh = &MakeNavMesh(GridBytes(2, 2));
        ActivateScene(m_Mesh);
    }
    // Returns a reference into the crowd, looked up by handle. The handle must not be -1, and a
    // test that wants to compare before and after has to take a copy.
    static const CrowdObstacle& CylinderOf(const NavMeshObstacle& obstacle)
    {
        return Manager().GetCrowd()->GetObstacle(obstacle.GetCrowdHandle());
    }
    // Kept so that a test can take the mesh out of the scene, or destroy its runtime, and bring
    // the same one back.
    NavMesh* m_Mesh = nullptr;
};

TEST_F(NavObstacleTest, TheCylinderTakesTheWiderHorizontalScaleAndTheVerticalOne)
{
    // Created inactive, so position and scale are in place before activation puts the cylinder
    // into the crowd.
    GameObject& gameObject = MakeGameObject("obstacle", false);
    TransformOf(gameObject).SetPosition(Vector3f(6, 0, 7));
    TransformOf(gameObject).SetLocalScale(Vector3f(1, 2, 4));
    NavMeshObstacle& obstacle = AddComponent<NavMeshObstacle>(gameObject);
    gameObject.Activate();
    ASSERT_NE(obstacle.GetCrowdHandle(), -1);
    // The default radius 0.5 times the wider horizontal scale, max(1, 4), gives 2; the default
    // height 2 times the vertical scale 2 gives 4.
    EXPECT_FLOAT_EQ(CylinderOf(obstacle).radius, 2.0F);
    EXPECT_FLOAT_EQ(CylinderOf(obstacle).height, 4.0F);
    EXPECT_EQ(CylinderOf(obstacle).position.x, 6.0F);
    // It follows moves and scale, not turns.
    TransformOf(gameObject).SetPosition(Vector3f(9, 0, 3));
    EXPECT_EQ(CylinderOf(obstacle).position.x, 9.0F);
    EXPECT_EQ(CylinderOf(obstacle).position.z, 3.0F);
    TransformOf(gameObject).SetLocalScale(Vector3f(3, 1, 1));
    // Now x is the wider side: 0.5 x 3 = 1.5, and the height falls back to 2 x 1.
    EXPECT_FLOAT_EQ(CylinderOf(obstacle).radius, 1.5F);
    EXPECT_FLOAT_EQ(CylinderOf(obstacle).height, 2.0F);
    // Zero is raised to the smallest size rather than kept, so the cylinder never has an empty
    // radius.
    obstacle.SetRadius(0.0F);
    EXPECT_FLOAT_EQ(obstacle.GetRadius(), 1e-5F);
    // A new size reaches the crowd at once, without a frame in between; the vertical scale is 1
    // here, so 3 stays 3.
    obstacle.SetHeight(3.0F);
    EXPECT_FLOAT_EQ(CylinderOf(obstacle).height, 3.0F);
}

TEST_F(NavObstacleTest, ASizeThatIsNotANumberBecomesTheSmallestSize)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    NavMeshObstacle& obstacle = MakeAt<NavMeshObstacle>("obstacle", Vector3f(5, 0, 5));
    ASSERT_NE(obstacle.GetCrowdHandle(), -1);
    // A NaN fails ordered comparisons, so a clamp written as "if smaller than the minimum" would
    // let it through. The setters have to catch it as well.
    obstacle.SetRadius(nan);
    obstacle.SetHeight(nan);
    EXPECT_FLOAT_EQ(obstacle.GetRadius(), 1e-5F);
    EXPECT_FLOAT_EQ(obstacle.GetHeight(), 1e-5F);
    // The scale is 1, so the cylinder shows the same smallest size as the component.
    EXPECT_FLOAT_EQ(CylinderOf(obstacle).radius, 1e-5F);
    EXPECT_FLOAT_EQ(CylinderOf(obstacle).height, 1e-5F);

    // Read from data: radius, height and threshold are the last floats
    // before the carve flag, and the loader's consistency check repairs the sizes.
    obstacle.SetRadius(0.5F);
    obstacle.SetHeight(2.0F);
    std::vector<uint8_t> bytes = WriteObjectBytes(obstacle, 0);
    // 13 bytes are three 4-byte floats and the one-byte carve flag at the end.
    ASSERT_GE(bytes.size(), 13u);
    // Writes at size - 13, size - 9 and size - 5, which leaves the flag in the last byte alone.
    for (size_t at = bytes.size() - 13; at < bytes.size() - 1; at += 4)
        std::memcpy(&bytes[at], &nan, sizeof(nan));
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { obstacle.ReadObjectData(transfer); }));
    // Reading stores the raw value. This also proves that the bytes overwritten above really were
    // the radius; otherwise the repair below would have nothing to show.
    ASSERT_TRUE(std::isnan(obstacle.GetRadius()));
    obstacle.CheckConsistency();
    EXPECT_FLOAT_EQ(obstacle.GetRadius(), 1e-5F);
    EXPECT_FLOAT_EQ(obstacle.GetHeight(), 1e-5F);
}

TEST_F(NavObstacleTest, AReportedVelocityReachesTheCylinder)
{
    NavMeshObstacle& obstacle = MakeAt<NavMeshObstacle>("obstacle", Vector3f(5, 0, 5));
    EXPECT_EQ(obstacle.GetMessageInterestMask(), 32u);
    Vector3f velocity(3, 0, 0);
    // The message carries the vector's address as an integer, so the vector must live until the
    // send returns. The check right after it relies on the delivery being immediate.
    obstacle.GetGameObject().SendMessageToComponents(kOnDidVelocityChange, MessageData(MessageIdentifier::kVelocityParameter, reinterpret_cast<intptr_t>(&velocity)));
    EXPECT_EQ(CylinderOf(obstacle).velocity.x, 3.0F);
    EXPECT_EQ(obstacle.GetVelocity().x, 3.0F);
    // Out of the crowd and back: the stored velocity comes along.
    ActivateScene(nullptr);
    // Without an active mesh there is no cylinder to look at; until the obstacle rejoins, the
    // component holds the velocity.
    EXPECT_EQ(obstacle.GetCrowdHandle(), -1);
    ActivateScene(m_Mesh);
    ASSERT_NE(obstacle.GetCrowdHandle(), -1);
    EXPECT_EQ(CylinderOf(obstacle).velocity.x, 3.0F);
}

// The physics step's velocity: one not finite is refused with an error and
// the cylinder keeps its last one (a crowd cell bound would not be a
// number); a finite one past an agent's top speed is kept within it.
TEST_F(NavObstacleTest, AReportedVelocityNotFiniteIsRefusedAndAHugeOneBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Reports one velocity after a good one. The kept vector is what both the crowd and the
    // component must hold afterwards, and refused says whether an error is due.
    struct Case
    {
        Vector3f reported;
        Vector3f kept;
        bool refused;
    };
    // One bad component refuses the whole vector: in the second row x is a plain 3, yet z stays at
    // the earlier 1. In the last row 3e38 is finite, though its square would overflow a float, so
    // each component is cut to 1e15 with its sign kept.
    const Case cases[] = {
        {Vector3f(nan, 0, 0), Vector3f(3, 0, 1), true},
        {Vector3f(3, 0, inf), Vector3f(3, 0, 1), true},
        {Vector3f(-inf, -inf, -inf), Vector3f(3, 0, 1), true},
        {Vector3f(3e38F, 0, -3e38F), Vector3f(1e15F, 0, -1e15F), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.reported.x << " " << c.reported.y << " " << c.reported.z);
        NavMeshObstacle& obstacle = MakeAt<NavMeshObstacle>("obstacle", Vector3f(10, 0, 10));
        NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(8, 0, 10));
        // The way from x = 8 to x = 17 along z = 10 leads straight through the obstacle at x = 10,
        // so the agent has to steer by the reported velocity.
        ASSERT_TRUE(agent.SetDestination(Vector3f(17, 0, 10)));
        // Takes the vector by value; the address sent is that of the parameter, which lives until
        // the send has returned.
        const auto report = [&obstacle](Vector3f velocity) {
            obstacle.GetGameObject().SendMessageToComponents(
                kOnDidVelocityChange,
                MessageData(MessageIdentifier::kVelocityParameter, reinterpret_cast<intptr_t>(&velocity)));
        };
        // A good velocity comes first, so that "kept its last one" can be told from "was reset to
        // zero".
        report(Vector3f(3, 0, 1));
        {
            // The capture covers just the one report, so errors from other steps cannot change the
            // count.
            TestSupport::LogCapture log;
            report(c.reported);
            EXPECT_EQ(log.CountMessage("NavMeshObstacle velocity is not finite; the obstacle keeps its last velocity"),
                      c.refused ? 1u : 0u);
        }
        // Both copies are checked, because the component's copy is the one handed to the crowd
        // when the obstacle rejoins.
        for (const Vector3f& v : {CylinderOf(obstacle).velocity, obstacle.GetVelocity()})
        {
            EXPECT_EQ(v.x, c.kept.x);
            EXPECT_EQ(v.y, c.kept.y);
            EXPECT_EQ(v.z, c.kept.z);
        }
        // Lets the crowd steer with the stored velocity; a value that is not finite would spread
        // into the agent's position here.
        Frames(20);
        const Vector3f p = PositionOf(agent);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << p.x << " " << p.y;
        // Both go before the next case, or its agent would also meet the cylinder left over from
        // this one.
        DestroyObjectImmediate(&obstacle.GetGameObject());
        DestroyObjectImmediate(&agent.GetGameObject());
    }
}

TEST_F(NavObstacleTest, AMoveBelowTheThresholdAsksForNoNewCarve)
{
    NavMeshObstacle& obstacle = MakeAt<NavMeshObstacle>("obstacle", Vector3f(5, 0, 5));
    Transform& transform = TransformOf(obstacle.GetGameObject());
    // Until the first carve it always asks.
    EXPECT_TRUE(obstacle.NeedsCarveUpdate());
    Matrix4x4f matrix;
    Vector3f halfExtents;
    obstacle.SetMoveThreshold(0.5F);
    // Recording hands out the box to carve and clears the change bits. Later moves are measured
    // from the place recorded here.
    obstacle.RecordCarveState(matrix, halfExtents);
    EXPECT_EQ(obstacle.GetChangeBits(), 0u);
    EXPECT_FALSE(obstacle.NeedsCarveUpdate());
    // No bounds: the half extents are (radius, height, radius).
    EXPECT_EQ(halfExtents.x, 0.5F);
    EXPECT_EQ(halfExtents.y, 2.0F);
    EXPECT_EQ(matrix.GetPosition().x, 5.0F);
    // 0.4 from the recorded place: the change bit is set, but the distance is below 0.5, so the
    // bit alone does not ask for a carve.
    transform.SetPosition(Vector3f(5.4F, 0, 5));
    EXPECT_EQ(obstacle.GetChangeBits(), NavMeshObstacle::kMoved);
    EXPECT_FALSE(obstacle.NeedsCarveUpdate());
    // Only 0.2 from the last place but 0.6 from the recorded one. Small moves add up instead of
    // being forgiven one by one.
    transform.SetPosition(Vector3f(5.6F, 0, 5));
    EXPECT_TRUE(obstacle.NeedsCarveUpdate());
    // With threshold 0 any reported change asks.
    obstacle.SetMoveThreshold(0.0F);
    // Recorded again at 5.6, so the next move counts as 0.001 and not as the whole way from 5.
    obstacle.RecordCarveState(matrix, halfExtents);
    transform.SetPosition(Vector3f(5.6F, 0, 5.001F));
    EXPECT_TRUE(obstacle.NeedsCarveUpdate());
}

TEST_F(NavObstacleTest, AThresholdNotAboveZeroMakesEveryMoveAskForACarve)
{
    NavMeshObstacle& obstacle = MakeAt<NavMeshObstacle>("obstacle", Vector3f(5, 0, 5));
    Transform& transform = TransformOf(obstacle.GetGameObject());
    Matrix4x4f matrix;
    Vector3f halfExtents;
    float x = 5.0F;
    // "Distance above threshold" is false for a NaN whatever the distance, and squaring turns -1
    // into 1. Either would silence moves that have to ask.
    for (float threshold : {std::numeric_limits<float>::quiet_NaN(), -1.0F, -std::numeric_limits<float>::infinity()})
    {
        obstacle.SetMoveThreshold(threshold);
        obstacle.RecordCarveState(matrix, halfExtents);
        // 0.3 is less than 1 on purpose: a threshold of -1 taken by its square would not ask for
        // this move.
        x += 0.3F;
        transform.SetPosition(Vector3f(x, 0, 5));
        EXPECT_TRUE(obstacle.NeedsCarveUpdate()) << threshold;
    }
}

TEST_F(NavObstacleTest, ATurnCountsByTheAngleTimesTheShapeSize)
{
    NavMeshObstacle& obstacle = MakeAt<NavMeshObstacle>("obstacle", Vector3f(5, 0, 5));
    // Radius and height of 1 make the half extents (1, 1, 1), whose squared length is the 3 used
    // in the sums below.
    obstacle.SetRadius(1.0F);
    obstacle.SetHeight(1.0F);
    Transform& transform = TransformOf(obstacle.GetGameObject());
    Matrix4x4f matrix;
    Vector3f halfExtents;
    // A turn of 0.1 rad about y; a quaternion holds the sine and cosine of half the angle, hence
    // 0.05.
    const Quaternionf turned(0.0F, std::sin(0.05F), 0.0F, std::cos(0.05F));
    // 0.1 rad with half extents (1, 1, 1) and unit scale: 0.01 x 3 x 3 = 0.09.
    struct Row
    {
        float threshold;
        bool asks;
    };
    // Compared as squares: 0.25 squared is 0.0625, below 0.09, so the turn asks; 0.31 squared is
    // 0.0961, above it, so it does not.
    for (const Row row : {Row{0.25F, true}, Row{0.31F, false}})
    {
        // Back to no rotation before recording, so that the second row measures the same 0.1 rad
        // turn as the first.
        transform.SetRotation(Quaternionf(0, 0, 0, 1));
        obstacle.SetMoveThreshold(row.threshold);
        obstacle.RecordCarveState(matrix, halfExtents);
        transform.SetRotation(turned);
        EXPECT_EQ(obstacle.GetChangeBits(), NavMeshObstacle::kRotated);
        EXPECT_NEAR(AngleBetweenRotations(Quaternionf(0, 0, 0, 1), turned), 0.1F, 1e-5F);
        EXPECT_EQ(obstacle.NeedsCarveUpdate(), row.asks) << row.threshold;
    }
    // A scale change counts by the size times the scale difference.
    obstacle.SetMoveThreshold(1.0F);
    // Recorded with the turn in place, so from here on only the scale differs from the recorded
    // state.
    obstacle.RecordCarveState(matrix, halfExtents);
    transform.SetLocalScale(Vector3f(1.5F, 1, 1));
    EXPECT_NE(obstacle.GetChangeBits() & NavMeshObstacle::kScaled, 0u);
    EXPECT_FALSE(obstacle.NeedsCarveUpdate()); // 3 x 0.25 = 0.75
    // Measured from the recorded scale 1, not from 1.5: the difference is 0.6 and its square 0.36.
    transform.SetLocalScale(Vector3f(1.6F, 1, 1));
    EXPECT_TRUE(obstacle.NeedsCarveUpdate()); // 3 x 0.36 = 1.08
}

TEST_F(NavObstacleTest, ObstaclesLeaveWithTheMeshAndComeBackMarkedForCarving)
{
    NavMeshObstacle& obstacle = MakeAt<NavMeshObstacle>("obstacle", Vector3f(5, 0, 5));
    Matrix4x4f matrix;
    Vector3f halfExtents;
    // Clears the change bits, so the carve mark seen at the end can only come from leaving and
    // rejoining.
    obstacle.RecordCarveState(matrix, halfExtents);
    // Losing the runtime takes the cylinder away but not the registration: the obstacle keeps
    // index 0 with the manager, which is how it can be put back later.
    m_Mesh->DestroyRuntime();
    EXPECT_EQ(obstacle.GetCrowdHandle(), -1);
    EXPECT_EQ(obstacle.GetManagerIndex(), 0);
    m_Mesh->CreateRuntime();
    ActivateScene(m_Mesh);
    EXPECT_NE(obstacle.GetCrowdHandle(), -1);
    EXPECT_EQ(obstacle.GetChangeBits(), NavMeshObstacle::kCarveNeeded);
    // Switching the component off ends both, the cylinder and the registration.
    obstacle.SetEnabled(false);
    EXPECT_EQ(obstacle.GetCrowdHandle(), -1);
    EXPECT_EQ(obstacle.GetManagerIndex(), -1);
}

TEST_F(NavObstacleTest, MembersKeepClearOfACylinderInTheirWay)
{
    NavMeshObstacle& obstacle = MakeAt<NavMeshObstacle>("obstacle", Vector3f(10, 0, 10));
    obstacle.SetRadius(1.0F);
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(3, 0, 10));
    ASSERT_TRUE(agent.SetDestination(Vector3f(17, 0, 10)));
    float closest = 100.0F;
    // 200 frames of 1/30 s are about 6.7 s for a way of 14 units plus the detour.
    for (int frame = 0; frame < 200; ++frame)
    {
        Frame(1.0F / 30.0F);
        const Vector3f p = PositionOf(agent);
        // Horizontal distance between the two centres; the smallest over the whole walk is what
        // counts, not the last one.
        closest = std::min(closest, std::sqrt((p.x - 10) * (p.x - 10) + (p.z - 10) * (p.z - 10)));
    }
    // The cylinder's radius is 1, so the agent's centre stayed at least 0.2 outside it all the
    // way. The next check rules out that it kept clear by not walking past.
    EXPECT_GT(closest, 1.2F);
    EXPECT_GT(PositionOf(agent).x, 16.0F);
}
// A transform that is not finite leaves the cylinder where and as large as it
// was, with an error, and the members steering round it keep finite positions.
TEST_F(NavObstacleTest, ACylinderRefusesATransformThatIsNotFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Vector3f position;
        Vector3f scale;
        const char* error;
    };
    // Each row spoils one thing. An infinite height alone refuses the whole position, and in the
    // last row the NaN touches just the vertical scale, so it is the height that is not finite.
    const Case cases[] = {
        {Vector3f(nan, 0, nan), Vector3f(1, 1, 1), "NavMeshObstacle position is not finite"},
        {Vector3f(10, inf, 10), Vector3f(1, 1, 1), "NavMeshObstacle position is not finite"},
        {Vector3f(10, 0, 10), Vector3f(inf, 1, inf), "NavMeshObstacle size is not finite"},
        {Vector3f(10, 0, 10), Vector3f(1, nan, 1), "NavMeshObstacle size is not finite"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        NavMeshObstacle& obstacle = MakeAt<NavMeshObstacle>("obstacle", Vector3f(10, 0, 10));
        NavMeshAgent& a = MakeAt<NavMeshAgent>("a", Vector3f(8, 0, 10));
        // The two agents come along x and along z, so both steer round the cylinder from different
        // sides.
        NavMeshAgent& b = MakeAt<NavMeshAgent>("b", Vector3f(10, 0, 8));
        ASSERT_TRUE(a.SetDestination(Vector3f(17, 0, 10)));
        ASSERT_TRUE(b.SetDestination(Vector3f(10, 0, 17)));
        Frames(2);
        // A copy on purpose: a reference would compare the cylinder with itself below.
        const CrowdObstacle before = CylinderOf(obstacle);
        {
            TestSupport::LogCapture log;
            Transform& transform = TransformOf(obstacle.GetGameObject());
            transform.SetPosition(c.position);
            transform.SetLocalScale(c.scale);
            ASSERT_FALSE(log.Errors().empty());
            // The first error is the one that counts. In the position rows it comes from
            // SetPosition; in the size rows the position is unchanged and valid, so it comes from
            // SetLocalScale.
            EXPECT_NE(log.Errors()[0].find(c.error), std::string::npos) << log.Errors()[0];
        }
        EXPECT_EQ(CylinderOf(obstacle).position.x, before.position.x);
        EXPECT_EQ(CylinderOf(obstacle).position.y, before.position.y);
        EXPECT_EQ(CylinderOf(obstacle).radius, before.radius);
        EXPECT_EQ(CylinderOf(obstacle).height, before.height);
        // The members go on steering round the old cylinder; had the bad transform reached the
        // crowd, their positions would show it.
        Frames(20);
        for (NavMeshAgent* agent : {&a, &b})
        {
            const Vector3f p = PositionOf(*agent);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
        DestroyObjectImmediate(&obstacle.GetGameObject());
        DestroyObjectImmediate(&a.GetGameObject());
        DestroyObjectImmediate(&b.GetGameObject());
    }
}
} // namespace

// A real rigid body stepped by 3D physics through the player loop's fixed-step slot.
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"

namespace
{
// Adds a physics manager and the collider and body classes to the navigation scene, with steps
// driven by hand through the loop hook that physics installs.
class NavObstaclePhysicsTest : public NavSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        NavSceneTest::RegisterExtraClassCallbacks();
        Rigidbody::RegisterClassCallbacks();
        PhysicsManager::RegisterClassCallbacks();
        Collider::RegisterClassCallbacks();
        SphereCollider::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        NavSceneTest::SetUp();
        m_Physics = &Make<PhysicsManager>();
        SetManagerInContext(kPhysicsManagerSlot, m_Physics);
        m_Physics->AwakeAfterLoad(kAwakeLoadedFromFile);
        // Without gravity nothing but the set velocity moves the body, so its path can be worked
        // out exactly.
        m_Physics->SetGravity(Vector3f(0, 0, 0));
        // Must match the 0.02 that FixedStep adds to the fixed time.
        m_Clock.SetFixedDeltaTime(0.02F);
        ActivateScene(&MakeNavMesh(GridBytes(2, 2)));
    }
    void TearDown() override
    {
        // The slot is cleared before the base tears down, so the context does not go on pointing
        // at this test's manager.
        SetManagerInContext(kPhysicsManagerSlot, nullptr);
        NavSceneTest::TearDown();
    }
    // One fixed step as the loop would do it: the time moves on first, and the clock is marked as
    // inside a fixed step just while the hook runs.
    void FixedStep()
    {
        m_Clock.SetFixedTime(m_Clock.GetFixedTime() + 0.02F);
        m_Clock.SetInFixedStep(true);
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
        m_Clock.SetInFixedStep(false);
    }
    PhysicsManager* m_Physics = nullptr;
};

TEST_F(NavObstaclePhysicsTest, ARigidBodysVelocityReachesTheCrowdThroughThePhysicsStep)
{
    // Inactive until collider, body and obstacle are all there, so activation finds the complete
    // object.
    GameObject& gameObject = MakeGameObject("rolling", false);
    TransformOf(gameObject).SetPosition(Vector3f(5, 1, 5));
    AddComponent<SphereCollider>(gameObject);
    Rigidbody& body = AddComponent<Rigidbody>(gameObject);
    NavMeshObstacle& obstacle = AddComponent<NavMeshObstacle>(gameObject);
    gameObject.Activate();
    ASSERT_NE(obstacle.GetCrowdHandle(), -1);
    body.SetVelocity(Vector3f(3, 0, 0));
    // Three steps of 0.02 s at speed 3 move the body by 0.18, from x = 5 to 5.18. No message is
    // sent by hand here: velocity and position have to arrive through the physics step.
    for (int i = 0; i < 3; ++i)
        FixedStep();
    const CrowdObstacle& cylinder = Manager().GetCrowd()->GetObstacle(obstacle.GetCrowdHandle());
    EXPECT_NEAR(cylinder.velocity.x, 3.0F, 1e-3F);
    EXPECT_NEAR(cylinder.velocity.z, 0.0F, 1e-3F);
    // The cylinder follows the body it moved.
    EXPECT_NEAR(cylinder.position.x, 5.0F + 3.0F * 0.06F, 1e-3F);
}
} // namespace
