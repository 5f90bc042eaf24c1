// Agents on a mesh activated by the scene's settings, moved frame by frame
// through the player loop's navigation slot.
#include <cmath>
#include <functional>
#include <limits>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Navigation/TestSupport/NavSceneFixture.h"

namespace
{
// Checks how a NavMeshAgent component, its transform and its member in the crowd keep in step.
// SetUp activates a grid mesh before a test makes its agents, so that an active agent near the
// mesh joins the crowd as it is created. A test then changes the component or the transform, runs
// frames where movement matters, and reads the outcome from the member through MemberOf and from
// the transform through PositionOf. Tests with several cases mostly destroy their objects after
// each one, so that the next case starts without neighbours left over.
class NavAgentTest : public NavSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        NavSceneTest::RegisterExtraClassCallbacks();
        // The test that sizes an agent from a mesh creates these two classes, so they are
        // registered on top of those of the base fixture.
        Mesh::RegisterClassCallbacks();
        MeshFilter::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        NavSceneTest::SetUp();
        m_Mesh = &MakeNavMesh(GridBytes(3, 3));
        ActivateScene(m_Mesh);
    }
    const CrowdMember& MemberOf(const NavMeshAgent& agent) const
    {
        // The handle is looked up anew at each call. The agent must be in the crowd, since a
        // handle of -1 stands for no member.
        return Manager().GetCrowd()->GetMember(agent.GetCrowdHandle());
    }
    NavMesh* m_Mesh = nullptr;
};

// Leaves the height out, so an agent whose origin stands a base offset above the ground can be
// compared with a destination on the ground.
float AgentTestsDistanceXZ(const Vector3f& a, const Vector3f& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(NavAgentTest, TheMemberRadiusFollowsTheWiderHorizontalScaleAndPriorityIsTurnedAround)
{
    // Made inactive so that the scale and the settings below are in place before the agent joins
    // the crowd in Activate.
    GameObject& gameObject = MakeGameObject("agent", false);
    TransformOf(gameObject).SetPosition(Vector3f(5, 0, 5));
    TransformOf(gameObject).SetLocalScale(Vector3f(2, 1, 3));
    NavMeshAgent& agent = AddComponent<NavMeshAgent>(gameObject);
    agent.m_Radius = 0.6F;
    agent.m_Height = 1.5F;
    agent.avoidancePriority = 0;
    gameObject.Activate();
    ASSERT_NE(agent.GetCrowdHandle(), -1);
    // The wider of the scales 2 and 3 counts: 0.6 * 3 = 1.8. The height takes the vertical scale
    // alone: 1.5 * 1.
    EXPECT_FLOAT_EQ(MemberOf(agent).params.radius, 1.8F);
    EXPECT_FLOAT_EQ(MemberOf(agent).params.height, 1.5F);
    // The member holds 99 minus the component's priority, so 0 becomes 99 here and 99 becomes 0 in
    // the test of clamped settings.
    EXPECT_EQ(MemberOf(agent).params.priority, 99);
    // A new scale reaches the member through the transform's message.
    TransformOf(gameObject).SetLocalScale(Vector3f(1, 2, 1));
    // No frame runs in between. The component still holds 0.6 and 1.5, so the new scale gives 0.6
    // * 1 and 1.5 * 2 and is not multiplied onto the old result.
    EXPECT_FLOAT_EQ(MemberOf(agent).params.radius, 0.6F);
    EXPECT_FLOAT_EQ(MemberOf(agent).params.height, 3.0F);
}

TEST_F(NavAgentTest, AnAgentAddedToAMeshObjectTakesItsSizesFromTheMeshBox)
{
    Mesh& mesh = Make<Mesh>();
    const Vector3f vertices[] = {{-0.4F, 0, -0.6F}, {0.4F, 0, -0.6F}, {0.4F, 1.8F, 0.6F}, {-0.4F, 1.8F, 0.6F}};
    mesh.SetVertices(vertices, 4);
    const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
    mesh.SetTriangles(triangles, 6, 0);
    mesh.RecalculateBounds();
    GameObject& gameObject = MakeGameObject("agent", false);
    // The base offset worked out below is 1.8, so an origin at height 1.8 puts the agent's base
    // point at height 0.
    TransformOf(gameObject).SetPosition(Vector3f(5, 1.8F, 5));
    TransformOf(gameObject).SetLocalScale(Vector3f(2, 1, 3));
    AddComponent<MeshFilter>(gameObject).SetSharedMesh(mesh.GetInstanceID());
    NavMeshAgent& agent = AddComponent<NavMeshAgent>(gameObject);
    agent.ResetFromContext();
    // The box reaches 0.4 to each side in x and 0.6 in z, and the larger half becomes the radius.
    // The z scale of 3 is not in it yet; it comes in when the agent joins, as 0.6 * 3 = 1.8. The
    // expected height of 3.6 is twice the box's 1.8, and the base offset is 1.8 itself.
    EXPECT_FLOAT_EQ(agent.m_Radius, 0.6F);
    EXPECT_FLOAT_EQ(agent.m_Height, 3.6F);
    EXPECT_FLOAT_EQ(agent.m_BaseOffset, 1.8F);
    gameObject.Activate();
    ASSERT_NE(agent.GetCrowdHandle(), -1);
    EXPECT_FLOAT_EQ(MemberOf(agent).params.radius, 1.8F);
    // Without a mesh the defaults come back.
    GameObject& plain = MakeGameObject("plain");
    NavMeshAgent& bare = AddComponent<NavMeshAgent>(plain);
    // A value other than the default, so that the reset has something to undo.
    bare.m_Radius = 3.0F;
    bare.ResetFromContext();
    EXPECT_EQ(bare.m_Radius, 0.5F);
    EXPECT_EQ(bare.m_Height, 2.0F);
    EXPECT_EQ(bare.m_BaseOffset, 0.0F);
}

TEST_F(NavAgentTest, SettingsAreClampedAndBuildTheMemberBehaviour)
{
    struct Row
    {
        int avoidanceType;
        bool traverse, braking;
        int clampedType;
        uint8_t behaviour;
    };
    // The avoidance type is held within 0 to 4, so 9 becomes 4 and -3 becomes 0. A type of 0
    // leaves the avoid-others flag out, while the other two flags follow their own settings.
    const Row rows[] = {
        {4, true, true, 4, kCrowdAvoidOthers | kCrowdAutoTraverseLinks | kCrowdAutoBraking},
        {0, true, false, 0, kCrowdAutoTraverseLinks},
        {9, false, true, 4, kCrowdAvoidOthers | kCrowdAutoBraking},
        {-3, false, false, 0, 0},
    };
    for (const Row& row : rows)
    {
        // The agents of earlier rows stay at this same point. No frame runs in this test, so they
        // cannot push each other away.
        NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5));
        agent.m_ObstacleAvoidanceType = row.avoidanceType;
        agent.m_AutoTraverseOffMeshLink = row.traverse;
        agent.m_AutoBraking = row.braking;
        agent.avoidancePriority = 140;
        agent.m_Speed = -2.0F;
        agent.m_Radius = 0.0F;
        agent.m_AngularSpeed = std::numeric_limits<float>::quiet_NaN();
        // Clamps the component's own fields as well as handing them to the member, which is why
        // both sides are checked below. The priority shows both steps: 140 is cut to 99 and
        // reaches the member as 99 - 99 = 0.
        agent.PushParams();
        EXPECT_EQ(agent.m_ObstacleAvoidanceType, row.clampedType) << row.avoidanceType;
        EXPECT_EQ(MemberOf(agent).params.behaviour, row.behaviour) << row.avoidanceType;
        EXPECT_EQ(MemberOf(agent).params.avoidancePreset, row.clampedType) << row.avoidanceType;
        EXPECT_EQ(agent.avoidancePriority, 99);
        EXPECT_EQ(MemberOf(agent).params.priority, 0);
        EXPECT_EQ(agent.m_Speed, 0.0F);
        EXPECT_EQ(agent.m_AngularSpeed, 0.0F);
        // A radius of 0 is raised to the smallest size, so the member never gets an empty one from
        // this setting.
        EXPECT_FLOAT_EQ(MemberOf(agent).params.radius, 1e-5F);
    }
}

TEST_F(NavAgentTest, SettingsThatAreNotANumberEndAtTheirLowerBoundsBeforeReachingTheMember)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        // The pointers to members pair a field of the component with the parameter it feeds, so
        // one loop can spoil and check a different pair in each row.
        float NavMeshAgent::*field;
        float CrowdMemberParams::*param;
        float clamped;
    };
    const Row rows[] = {
        {&NavMeshAgent::m_Speed, &CrowdMemberParams::speed, 0.0F},
        {&NavMeshAgent::m_Radius, &CrowdMemberParams::radius, 1e-5F},
        {&NavMeshAgent::m_Height, &CrowdMemberParams::height, 1e-5F},
        {&NavMeshAgent::m_Acceleration, &CrowdMemberParams::acceleration, 0.0F},
    };
    for (const Row& row : rows)
    {
        NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5));
        ASSERT_NE(agent.GetCrowdHandle(), -1);
        agent.*row.field = nan;
        // Takes the path of a component just read from a file, where the fields were written
        // directly and no setter has seen them. Comparisons with a NaN are false, so a clamp has
        // to be written such that this case ends at a bound.
        agent.AwakeAfterLoad(kAwakeLoadedFromFile);
        EXPECT_FLOAT_EQ(agent.*row.field, row.clamped);
        EXPECT_FLOAT_EQ(MemberOf(agent).params.*row.param, row.clamped);
    }
    // A speed beyond the upper bound still ends at it.
    NavMeshAgent& fast = MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5));
    fast.m_Speed = std::numeric_limits<float>::infinity();
    fast.PushParams();
    // An infinite speed goes to the upper bound, unlike an infinite radius or height, which the
    // next test expects at the smallest size.
    EXPECT_EQ(fast.m_Speed, 1e15F);
}

TEST_F(NavAgentTest, InfiniteSizesOrABaseOffsetNotFiniteReadFromAFileKeepEveryPointFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        const char* name;
        float NavMeshAgent::*field;
        float read;
        float clamped;
        bool logged;
    };
    // The sizes are corrected silently, while a base offset that is not finite is set to 0 with an
    // error; the last column tells the two apart.
    const Row rows[] = {
        {"infinite radius", &NavMeshAgent::m_Radius, inf, 1e-5F, false},
        {"infinite height", &NavMeshAgent::m_Height, inf, 1e-5F, false},
        {"nan base offset", &NavMeshAgent::m_BaseOffset, nan, 0.0F, true},
        {"infinite base offset", &NavMeshAgent::m_BaseOffset, -inf, 0.0F, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5));
        // A neighbour one unit away with nearly the same destination. A bad size or position of
        // the first agent could spread to it through the crowd's steering, so its points are
        // checked too.
        NavMeshAgent& other = MakeAt<NavMeshAgent>("other", Vector3f(6, 0, 5));
        ASSERT_NE(agent.GetCrowdHandle(), -1);
        agent.*row.field = row.read;
        {
            TestSupport::LogCapture log;
            agent.AwakeAfterLoad(kAwakeLoadedFromFile);
            EXPECT_EQ(log.CountMessage("NavMeshAgent base offset is not finite; it is set to 0"), row.logged ? 1u : 0u);
        }
        EXPECT_EQ(agent.*row.field, row.clamped);
        ASSERT_TRUE(agent.SetDestination(Vector3f(25, 0, 5)));
        ASSERT_TRUE(other.SetDestination(Vector3f(25, 0, 6)));
        Frames(20);
        // The agent has to walk on as well, from 5 past 6. A position that is not a number would
        // fail this comparison too.
        EXPECT_GT(MemberOf(agent).position.x, 6.0F);
        for (const Vector3f& p : {MemberOf(agent).position, PositionOf(agent), MemberOf(other).position,
                                  PositionOf(other)})
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << p.x << " " << p.y;
        DestroyObjectImmediate(&agent.GetGameObject());
        DestroyObjectImmediate(&other.GetGameObject());
    }
}

// A scale that takes a size past the float range, when the agent joins or
// later, gives the member the smallest size with an error instead of one
// that would make the steering of its neighbours not a number.
TEST_F(NavAgentTest, ASizeTheScaleTakesPastTheFloatRangeBecomesTheSmallestWithAnError)
{
    struct Case
    {
        const char* name;
        Vector3f scale;
        // Chooses the path under test: the scale is either there when the agent joins, or reaches
        // a member that exists already through the transform's message.
        bool scaledBeforeJoining;
        float radius;
        float height;
    };
    // The largest float is about 3.4e38. The radius of 4 set below gives 4 * 1e38 = 4e38 and the
    // height of 2 gives 2 * 3e38 = 6e38, so both overflow to infinity although the scales
    // themselves are finite. The size that does not overflow keeps its normal value.
    const Case cases[] = {
        {"radius, scaled later", Vector3f(1e38F, 1, 1), false, 1e-5F, 2.0F},
        {"radius, scaled before joining", Vector3f(1, 1, 1e38F), true, 1e-5F, 2.0F},
        {"height, scaled later", Vector3f(1, 3e38F, 1), false, 4.0F, 1e-5F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = MakeGameObject("agent", false);
        TransformOf(gameObject).SetPosition(Vector3f(8, 0, 10));
        NavMeshAgent& agent = AddComponent<NavMeshAgent>(gameObject);
        agent.m_Radius = 4.0F;
        NavMeshAgent& other = MakeAt<NavMeshAgent>("other", Vector3f(12, 0, 10));
        {
            TestSupport::LogCapture log;
            if (c.scaledBeforeJoining)
                TransformOf(gameObject).SetLocalScale(c.scale);
            gameObject.Activate();
            ASSERT_NE(agent.GetCrowdHandle(), -1);
            if (!c.scaledBeforeJoining)
                TransformOf(gameObject).SetLocalScale(c.scale);
            // Joining and the wake's push report it each.
            EXPECT_GE(log.CountMessage("NavMeshAgent size is not finite at its transform's scale; the agent takes the "
                                       "smallest size"),
                      1u);
        }
        EXPECT_EQ(MemberOf(agent).params.radius, c.radius);
        EXPECT_EQ(MemberOf(agent).params.height, c.height);
        // The two walk towards each other along z = 10, from 8 to 17 and from 12 to 3, so each has
        // to steer around the other while the corrected size is in use.
        ASSERT_TRUE(agent.SetDestination(Vector3f(17, 0, 10)));
        ASSERT_TRUE(other.SetDestination(Vector3f(3, 0, 10)));
        Frames(20);
        for (const Vector3f& p : {MemberOf(agent).position, MemberOf(other).position, PositionOf(other)})
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << p.x << " " << p.y;
        DestroyObjectImmediate(&gameObject);
        DestroyObjectImmediate(&other.GetGameObject());
    }
}

// A scale that is not finite makes the transform's placement of the member's
// point not a number: the transform keeps its position, through the frame's
// write-back and through a new base offset alike.
TEST_F(NavAgentTest, AScaleNotFiniteLeavesTheTransformWhereItWas)
{
    struct Case
    {
        const char* name;
        Vector3f scale;
        float baseOffset;
        bool newOffset;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"height scale not a number, frames", Vector3f(1, nan, 1), 0.0F, false},
        {"horizontal scale infinite, frames", Vector3f(inf, 1, 1), 0.0F, false},
        {"horizontal scale not a number, offset, frames", Vector3f(nan, 1, 1), 1.0F, false},
        {"height scale not a number, new offset", Vector3f(1, nan, 1), 0.0F, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Placed at the height of its base offset, so that the base point is at height 0 in the
        // case with an offset of 1 too.
        NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(5, c.baseOffset, 5));
        agent.SetBaseOffset(c.baseOffset);
        ASSERT_NE(agent.GetCrowdHandle(), -1);
        ASSERT_TRUE(agent.SetDestination(Vector3f(25, 0, 5)));
        Frames(5);
        // Taken after some frames of walking but before the scale is spoiled.
        const Vector3f before = PositionOf(agent);
        {
            TestSupport::LogCapture log;
            TransformOf(agent.GetGameObject()).SetLocalScale(c.scale);
            EXPECT_GE(log.CountMessage("NavMeshAgent size is not finite at its transform's scale; the agent takes the "
                                       "smallest size"),
                      1u);
            // Moves the transform by another path than the frames do: a new offset places it again
            // from the member's point.
            if (c.newOffset)
                agent.SetBaseOffset(0.5F);
            Frames(5);
        }
        const Vector3f after = PositionOf(agent);
        EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z))
            << after.x << " " << after.y << " " << after.z;
        // The agent still has a destination far ahead, so with a finite scale these frames would
        // have carried the transform on.
        EXPECT_EQ(after, before);
        DestroyObjectImmediate(&agent.GetGameObject());
    }
}

TEST_F(NavAgentTest, AnAgentWalksToItsDestinationAndItsTransformFollowsTheMember)
{
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(2, 0, 2));
    agent.SetBaseOffset(1.0F);
    // With an offset of 1 the origin has to stand at height 1 for the base point to be at height
    // 0.
    TransformOf(agent.GetGameObject()).SetPosition(Vector3f(2, 1, 2));
    ASSERT_TRUE(agent.SetDestination(Vector3f(27, 0, 26)));
    EXPECT_TRUE(agent.HasDestination());
    // The straight way is about 34.7 long (25 in x and 24 in z). The frames have to cover it and
    // also let the agent settle close to the end.
    Frames(450);
    const Vector3f at = PositionOf(agent);
    EXPECT_LT(AgentTestsDistanceXZ(at, Vector3f(27, 0, 26)), 0.2F);
    // The base point is on the member; the origin stands the offset above it.
    EXPECT_NEAR(at.y, MemberOf(agent).position.y + 1.0F, 1e-4F);
    EXPECT_LT(agent.GetRemainingDistance(), 0.2F);
    EXPECT_TRUE(agent.HasValidPath());
    EXPECT_FALSE(agent.HasPartialPath());
}

TEST_F(NavAgentTest, TheAgentTurnsTowardsItsVelocityButNotForASlowDrift)
{
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5));
    Transform& transform = TransformOf(agent.GetGameObject());
    // The velocity is written into the member by hand and UpdateTransform is called directly. A
    // crowd frame in between would replace the velocity with one of its own.
    CrowdMember& member = Manager().GetCrowd()->GetMember(agent.GetCrowdHandle());
    // s2 = 0.0005: no turn.
    member.velocity = Vector3f(0.01F, 0, 0.02F);
    agent.UpdateTransform(0.1F);
    EXPECT_NEAR(EulerFromQuaternion(transform.GetRotation()).y, 0.0F, 1e-3F);
    // Towards +x at 120 degrees per second: a tenth of a second turns 12 degrees.
    member.velocity = Vector3f(2.0F, 0, 0);
    agent.UpdateTransform(0.1F);
    // For a turn about the y axis alone, y is the sine and w the cosine of half the angle, so
    // twice their arctangent is the yaw in radians.
    const float yaw = 2.0F * std::atan2(transform.GetRotation().y, transform.GetRotation().w);
    EXPECT_NEAR(yaw, 12.0F / 180.0F * 3.14159265F, 1e-4F);
    // Sixty steps of up to 12 degrees allow 720, far more than the 78 that are left. The yaw has
    // to stop at 90 degrees, facing +x, and not swing past it.
    for (int i = 0; i < 60; ++i)
        agent.UpdateTransform(0.1F);
    EXPECT_NEAR(2.0F * std::atan2(transform.GetRotation().y, transform.GetRotation().w), 3.14159265F / 2.0F, 1e-4F);
}

TEST_F(NavAgentTest, WithinTheStoppingDistanceTheMemberIsHaltedAndAFartherDestinationReleasesIt)
{
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(2, 0, 5));
    agent.m_StoppingDistance = 1.0F;
    ASSERT_TRUE(agent.SetDestination(Vector3f(8, 0, 5)));
    bool halted = false;
    // Steps one frame at a time to look at the agent in the very frame that halts it; 200 frames
    // are the limit if it is never halted.
    for (int frame = 0; frame < 200 && !halted; ++frame)
    {
        Frame(1.0F / 30.0F);
        halted = MemberOf(agent).halted != 0;
        if (halted)
        {
            EXPECT_LT(agent.GetRemainingDistance(), 1.0F);
            EXPECT_TRUE(agent.IsWithinStoppingDistance());
        }
    }
    // Without a halt the checks inside the loop would not have run at all.
    ASSERT_TRUE(halted);
    EXPECT_GT(AgentTestsDistanceXZ(PositionOf(agent), Vector3f(8, 0, 5)), 0.0F);
    // The remaining distance is now far above the stopping distance of 1, so the halt has to be
    // lifted within a few frames without any other call.
    ASSERT_TRUE(agent.SetDestination(Vector3f(25, 0, 5)));
    Frames(3);
    EXPECT_EQ(MemberOf(agent).halted, 0);
    EXPECT_FALSE(agent.IsWithinStoppingDistance());
    Frames(200);
    EXPECT_GT(PositionOf(agent).x, 20.0F);
}

TEST_F(NavAgentTest, ADestinationInTheSamePolygonOnlyMovesTheRouteEnd)
{
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(2, 0, 2));
    ASSERT_TRUE(agent.SetDestination(Vector3f(26, 0, 26)));
    Frames(3);
    // The search for the first destination has to be finished, or its request would be counted
    // together with the next one.
    ASSERT_EQ(Manager().GetCrowd()->RequestCount(), 0);
    const dtPolyId last = MemberOf(agent).route.Last();
    const int count = MemberOf(agent).route.count;
    ASSERT_NE(last, 0u);
    ASSERT_TRUE(agent.SetDestination(Vector3f(26.5F, 0, 26.2F)));
    ASSERT_EQ(Manager().GetCrowd()->RequestCount(), 1);
    // The new point lies in the polygon the route already ends in, so the request asks for no path
    // search. The component reports the new destination at once, before a frame has handled the
    // request.
    EXPECT_EQ(Manager().GetCrowd()->Request(0).state, kTargetRequestAdjustOnly);
    EXPECT_NEAR(agent.GetDestination().z, 26.2F, 1e-4F);
    Frame(1.0F / 30.0F);
    EXPECT_EQ(MemberOf(agent).route.Last(), last);
    // The count may shrink, because the agent walks on during this frame and can leave polygons at
    // the front of its route behind. The last polygon has to stay the same.
    EXPECT_LE(MemberOf(agent).route.count, count);
    EXPECT_NEAR(MemberOf(agent).route.target.x, 26.5F, 1e-4F);
    EXPECT_NEAR(MemberOf(agent).route.target.z, 26.2F, 1e-4F);
    // Another polygon asks for a search.
    ASSERT_TRUE(agent.SetDestination(Vector3f(15, 0, 26)));
    // The frame above used up the earlier request, so index 0 is the new one.
    EXPECT_EQ(Manager().GetCrowd()->Request(0).state, kTargetRequestPending);
}

TEST_F(NavAgentTest, JoiningLogsTheTwoWarningsAndCallsOutsideTheCrowdLogTheirErrors)
{
    TestSupport::LogCapture log;
    NavMeshAgent& far = MakeAt<NavMeshAgent>("far", Vector3f(200, 0, 200));
    EXPECT_EQ(far.GetCrowdHandle(), -1);
    // The whole list is compared, so a second message would fail the test as well as a missing
    // one.
    ASSERT_EQ(log.Messages(),
              std::vector<std::string>{"Failed to create agent because it is not close enough to the NavMesh"});
    EXPECT_EQ(log.Entries()[0].instanceId, far.GetInstanceID());
    EXPECT_FALSE(far.SetDestination(Vector3f(5, 0, 5)));
    EXPECT_EQ(far.GetRemainingDistance(), std::numeric_limits<float>::infinity());
    const std::vector<std::string> errors = {
        "\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.",
        "\"GetRemainingDistance\" can only be called on an active agent that has been placed on a NavMesh."};
    EXPECT_EQ(log.Errors(), errors);
    // Empties the log so that the comparison after the mesh is taken away sees only the message of
    // the second agent.
    log.Clear();
    ActivateScene(nullptr);
    MakeAt<NavMeshAgent>("meshless", Vector3f(5, 0, 5));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Failed to create agent because there is no valid NavMesh"});
}

TEST_F(NavAgentTest, ADestinationOffTheMeshFailsButIsRecordedForRepathing)
{
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5));
    EXPECT_FALSE(agent.SetDestination(Vector3f(100, 0, 100)));
    EXPECT_TRUE(agent.HasDestination());
    EXPECT_EQ(agent.GetRequestedDestination().x, 100.0F);
    // The two getters part here: the requested point keeps the 100 that was asked for, while the
    // destination reads 5, the x at which the agent stands.
    EXPECT_EQ(agent.GetDestination().x, 5.0F);
}

TEST_F(NavAgentTest, MovingTheTransformMovesTheMemberButTheAgentsOwnWriteDoesNotComeBack)
{
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5));
    TransformOf(agent.GetGameObject()).SetPosition(Vector3f(12, 0, 7));
    // No frame has run yet: the member is moved during the call that sets the transform's
    // position.
    EXPECT_NEAR(MemberOf(agent).position.x, 12.0F, 1e-4F);
    EXPECT_NEAR(MemberOf(agent).position.z, 7.0F, 1e-4F);
    ASSERT_TRUE(agent.SetDestination(Vector3f(25, 0, 7)));
    Frames(30);
    // The member moved on and the transform followed it exactly.
    EXPECT_EQ(PositionOf(agent).x, MemberOf(agent).position.x);
    EXPECT_GT(PositionOf(agent).x, 14.0F);
}

// A transform moved to, or a base offset of, a value that is not finite is
// refused with an error: the member keeps walking from where it was, and so
// does its neighbour.
TEST_F(NavAgentTest, APositionOrBaseOffsetThatIsNotFiniteLeavesTheMemberWhereItWas)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        // Takes the agent as an argument because the list is built before the agents of its cases
        // exist.
        std::function<void(NavMeshAgent&)> spoil;
        const char* error;
    };
    const Case cases[] = {
        {"nan position", [nan](NavMeshAgent& a) { TransformOf(a.GetGameObject()).SetPosition(Vector3f(nan, 0, 5)); },
         "NavMeshAgent position is not finite"},
        {"infinite position",
         [inf](NavMeshAgent& a) { TransformOf(a.GetGameObject()).SetPosition(Vector3f(5, -inf, 5)); },
         "NavMeshAgent position is not finite"},
        {"position back on", [nan](NavMeshAgent& a) {
             // Spoils the transform while position updates are switched off, to cover the point
             // being taken up when they are switched on again.
             a.SetUpdatePosition(false);
             TransformOf(a.GetGameObject()).SetPosition(Vector3f(nan, nan, nan));
             a.SetUpdatePosition(true);
         },
         "NavMeshAgent position is not finite"},
        {"nan base offset", [nan](NavMeshAgent& a) { a.SetBaseOffset(nan); }, "NavMeshAgent base offset is not finite"},
        {"infinite base offset", [inf](NavMeshAgent& a) { a.SetBaseOffset(inf); },
         "NavMeshAgent base offset is not finite"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5));
        NavMeshAgent& other = MakeAt<NavMeshAgent>("other", Vector3f(6, 0, 5));
        ASSERT_TRUE(agent.SetDestination(Vector3f(25, 0, 5)));
        ASSERT_TRUE(other.SetDestination(Vector3f(25, 0, 6)));
        Frames(2);
        const Vector3f before = MemberOf(agent).position;
        {
            TestSupport::LogCapture log;
            c.spoil(agent);
            ASSERT_FALSE(log.Errors().empty());
            EXPECT_NE(log.Errors()[0].find(c.error), std::string::npos) << log.Errors()[0];
        }
        // Read before another frame runs, so a walking step cannot hide a jump. The base offset
        // has to stay 0 too, also in the cases that tried to change it.
        EXPECT_EQ(MemberOf(agent).position.x, before.x);
        EXPECT_EQ(agent.m_BaseOffset, 0.0F);
        Frames(20);
        // More than a unit of progress shows that the destination outlived the refused value.
        EXPECT_GT(MemberOf(agent).position.x, before.x + 1.0F);
        for (const Vector3f& p : {MemberOf(agent).position, MemberOf(other).position, PositionOf(other)})
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << p.x << " " << p.y;
        DestroyObjectImmediate(&agent.GetGameObject());
        DestroyObjectImmediate(&other.GetGameObject());
    }
}

// A script that moves the transform to a point that is not finite is refused
// (the member keeps its place); the transform itself comes back to the member
// at the next frame instead of staying lost, with or without a base offset.
TEST_F(NavAgentTest, ATransformMovedToAPointNotFiniteComesBackToTheMember)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Vector3f spoiled;
        float baseOffset;
    };
    const Case cases[] = {{{nan, 0, 5}, 0.0F}, {{5, -inf, inf}, 0.0F}, {{-1, 34.65F, nan}, 1.5F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.baseOffset);
        NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5));
        agent.SetBaseOffset(c.baseOffset);
        ASSERT_TRUE(agent.SetDestination(Vector3f(25, 0, 5)));
        Frames(2);
        {
            TestSupport::LogCapture log;
            TransformOf(agent.GetGameObject()).SetPosition(c.spoiled);
            // One move gives exactly one error; the same refusal must not be logged twice.
            EXPECT_EQ(log.Errors().size(), 1u);
        }
        Frames(3);
        const Vector3f member = MemberOf(agent).position;
        const Vector3f placed = PositionOf(agent);
        EXPECT_FLOAT_EQ(placed.x, member.x);
        // The origin returns to its place above the member, offset included: with 1.5 it stands
        // 1.5 higher than the member's point.
        EXPECT_FLOAT_EQ(placed.y, member.y + c.baseOffset);
        EXPECT_FLOAT_EQ(placed.z, member.z);
        DestroyObjectImmediate(&agent.GetGameObject());
    }
}

// A radius near the float range, of an agent or an obstacle, is held at the
// crowd's largest size with an error: pushing an overlapping neighbour away
// no longer leaves both at positions that are not a number.
TEST_F(NavAgentTest, AHugeAgentOrObstacleSizeIsHeldAndKeepsItsNeighboursFinite)
{
    struct Case
    {
        const char* name;
        bool obstacle;
        float radius;
        float scale;
    };
    // The sizes are finite, at most 3e38, with 0.5 * 3e38 = 1.5e38 for the scaled ones. They
    // therefore meet the upper limit of 1e15 and not the check for sizes that are not finite. The
    // square of 1e15 is 1e30 and fits a float, while the square of 1.5e38 does not.
    const Case cases[] = {{"agent radius", false, 1.5e38F, 1.0F}, {"agent scale", false, 0.5F, 3e38F},
                          {"obstacle radius", true, 3e38F, 1.0F}, {"obstacle scale", true, 0.5F, 3e38F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& big = MakeGameObject("big", false);
        TransformOf(big).SetPosition(Vector3f(5, 0, 5));
        TransformOf(big).SetLocalScale(Vector3f(c.scale, 1, 1));
        // Only 0.1 from the centre of the big one, so the two overlap from the start and the crowd
        // has to push them apart.
        NavMeshAgent& neighbour = MakeAt<NavMeshAgent>("neighbour", Vector3f(5.1F, 0, 5));
        NavMeshAgent* bigAgent = nullptr;
        {
            TestSupport::LogCapture log;
            // The object is still inactive, so the radius is set before the component joins.
            // bigAgent stays null for an obstacle, which has no member to check later.
            if (c.obstacle)
                AddComponent<NavMeshObstacle>(big).SetRadius(c.radius);
            else
                (bigAgent = &AddComponent<NavMeshAgent>(big))->m_Radius = c.radius;
            big.Activate();
            ASSERT_FALSE(log.Errors().empty());
            EXPECT_NE(log.Errors().back().find("larger than 1e15"), std::string::npos) << log.Errors().back();
        }
        if (bigAgent != nullptr)
        {
            ASSERT_NE(bigAgent->GetCrowdHandle(), -1);
            EXPECT_EQ(MemberOf(*bigAgent).params.radius, 1e15F);
        }
        ASSERT_TRUE(neighbour.SetDestination(Vector3f(20, 0, 20)));
        Frames(5);
        std::vector<Vector3f> points{MemberOf(neighbour).position, PositionOf(neighbour)};
        if (bigAgent != nullptr)
            points.push_back(MemberOf(*bigAgent).position);
        for (const Vector3f& p : points)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << p.x << " " << p.z;
        DestroyObjectImmediate(&big);
        DestroyObjectImmediate(&neighbour.GetGameObject());
    }
}

TEST_F(NavAgentTest, LeavingAndRejoiningTheCrowdFollowsTheComponentState)
{
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5));
    ASSERT_NE(agent.GetCrowdHandle(), -1);
    agent.SetEnabled(false);
    EXPECT_EQ(agent.GetCrowdHandle(), -1);
    // Switching the component off takes it out of the manager's list as well as the crowd, and
    // both have to take it back when it is switched on.
    EXPECT_EQ(agent.GetManagerIndex(), -1);
    EXPECT_EQ(Manager().AgentCount(), 0u);
    agent.SetEnabled(true);
    EXPECT_NE(agent.GetCrowdHandle(), -1);
    EXPECT_EQ(Manager().AgentCount(), 1u);
}
} // namespace

// A mesh file whose tiles lie far apart and whose recorded agent radius is
// huge gives the crowd a nearest-polygon box over millions of empty cells:
// the agent is still placed and walks.
TEST_F(NavSceneTest, AnAgentIsPlacedOnFarApartTilesOfAHugeRecordedRadius)
{
    // Uses the plain scene fixture because it needs a mesh of its own. The first tile stays where
    // it is and carries the agent; the others are moved 1 << 20 = 1048576 tiles away, which
    // stretches the range of the grid.
    const std::vector<uint8_t> bytes =
        GridBytes(2, 1, 10.0F, 4, 1e30F, [](std::vector<NavMeshTileSetWriter::NavSoupTile>& soup) {
            soup[1].y = 1 << 20;
            // Copies an element of the same vector, which push_back allows even when the storage
            // has to grow. The copy is then moved to the opposite corner, so the far tiles lie on
            // both sides of the first.
            soup.push_back(soup[1]);
            soup.back().x = -(1 << 20);
            soup.back().y = -(1 << 20);
        });
    NavMesh& mesh = MakeNavMesh(bytes);
    ActivateScene(&mesh);
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5));
    ASSERT_NE(agent.GetCrowdHandle(), -1);
    // Start and destination are both near the origin, so the walk itself is short and the far
    // tiles matter only for finding the nearest polygon.
    EXPECT_TRUE(agent.SetDestination(Vector3f(8, 0, 5)));
    Frames(10);
    EXPECT_GT(PositionOf(agent).x, 5.0F);
}
