// The navigation manager as the engine runs it: made by NavMeshSettings'
// class init, stepped through the player loop's navigation slot, fed the
// scene's mesh by the settings, idled when that mesh goes away.
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Navigation/PathFinding/NavAlloc.h"
#include "Runtime/Navigation/TestSupport/NavSceneFixture.h"

namespace
{
// The complete warning text, because the captured messages are compared for equality with a list
// of three copies of it.
const char* const kManagerTestsNoMesh = "Failed to create agent because there is no valid NavMesh";

class NavManagerTest : public NavSceneTest
{
};

// The manager and the hook must already exist when the body starts, as nothing here makes them.
// The cleanup has to take both away together: a hook left installed would let the player loop step
// a manager that is gone.
TEST_F(NavManagerTest, LivesFromTheSettingsClassInitToItsCleanupAndInstallsTheNavigationHook)
{
    ASSERT_NE(GetNavMeshManager(), nullptr);
    EXPECT_EQ(GetModuleLoopHooks().navigationUpdate, &NavigationUpdateHook);
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
    CallAllClassCleanups();
    EXPECT_EQ(GetNavMeshManager(), nullptr);
    EXPECT_EQ(GetModuleLoopHooks().navigationUpdate, nullptr);
}

// The agent, obstacle and link are made while the manager lives and lose it afterwards, so every
// later call starts from a registered object and has to cope with a null manager.
TEST_F(NavManagerTest, AfterTheManagerIsGoneAgentsObstaclesLinksAndAssetsCallNothing)
{
    NavMesh& mesh = MakeNavMesh(GridBytes(2, 2));
    ActivateScene(&mesh);
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5));
    NavMeshObstacle& obstacle = MakeAt<NavMeshObstacle>("obstacle", Vector3f(12, 0, 5));
    OffMeshLink& link = MakeAt<OffMeshLink>("link", Vector3f(0, 0, 0));
    // A handle of -1 means outside the crowd. Both objects must really have joined, or the calls
    // after the manager's end would never reach the path that leaves a crowd.
    ASSERT_NE(agent.GetCrowdHandle(), -1);
    ASSERT_NE(obstacle.GetCrowdHandle(), -1);
    DestroyNavMeshManager();
    TestSupport::LogCapture log;
    EXPECT_FALSE(agent.SetDestination(Vector3f(15, 0, 15)));
    agent.SetEnabled(false);
    agent.SetEnabled(true);
    obstacle.SetEnabled(false);
    obstacle.SetEnabled(true);
    link.SetEnabled(false);
    link.SetEnabled(true);
    mesh.DestroyRuntime();
    DestroyObjectImmediate(&agent.GetGameObject());
    DestroyObjectImmediate(&obstacle.GetGameObject());
    DestroyObjectImmediate(&link.GetGameObject());
    EXPECT_EQ(GetNavMeshManager(), nullptr);
    // The capture began after the manager was destroyed, so it spans the failed SetDestination,
    // all the switching and the three destructions. One error is allowed for the whole run; a
    // second from any of these steps fails the test.
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(NavManagerTest, RemovingTheFirstOfThreeAgentsMovesTheThirdIntoItsPlace)
{
    TestSupport::LogCapture log;
    NavMeshAgent& a = MakeAt<NavMeshAgent>("a", Vector3f(1, 0, 1));
    NavMeshAgent& b = MakeAt<NavMeshAgent>("b", Vector3f(2, 0, 1));
    NavMeshAgent& c = MakeAt<NavMeshAgent>("c", Vector3f(3, 0, 1));
    // Without a mesh they register all the same, with a warning each.
    EXPECT_EQ(log.Messages(), std::vector<std::string>(3, kManagerTestsNoMesh));
    ASSERT_EQ(Manager().AgentCount(), 3u);
    EXPECT_EQ(a.GetManagerIndex(), 0);
    EXPECT_EQ(b.GetManagerIndex(), 1);
    EXPECT_EQ(c.GetManagerIndex(), 2);
    // Taking index 0 out of [a, b, c] gives [c, b]: the last entry fills the gap and its stored
    // index goes from 2 to 0, while b keeps 1. The registry and the index kept in the agent must
    // change together, so both sides are checked.
    a.SetEnabled(false);
    EXPECT_EQ(a.GetManagerIndex(), -1);
    EXPECT_EQ(c.GetManagerIndex(), 0);
    EXPECT_EQ(b.GetManagerIndex(), 1);
    ASSERT_EQ(Manager().AgentCount(), 2u);
    EXPECT_EQ(Manager().AgentAt(0), &c);
    EXPECT_EQ(Manager().AgentAt(1), &b);
    // Removing the last one moves nothing.
    b.SetEnabled(false);
    EXPECT_EQ(c.GetManagerIndex(), 0);
    EXPECT_EQ(Manager().AgentCount(), 1u);
    // Without a mesh the step does nothing, and the registry stays.
    Frame(1.0F / 30.0F);
    EXPECT_EQ(Manager().AgentCount(), 1u);
}

// Obstacles and links each have a registry of their own, so the link indices start at 0 again
// although two obstacles are still registered. Both must follow the agents' rule: the last entry
// takes the freed place and learns its new index.
TEST_F(NavManagerTest, ThreeObstaclesAndThreeLinksSwapOutTheSameWay)
{
    NavMeshObstacle* obstacles[3] = {&MakeAt<NavMeshObstacle>("o0", Vector3f(0, 0, 0)),
                                     &MakeAt<NavMeshObstacle>("o1", Vector3f(0, 0, 0)),
                                     &MakeAt<NavMeshObstacle>("o2", Vector3f(0, 0, 0))};
    obstacles[0]->SetEnabled(false);
    EXPECT_EQ(obstacles[0]->GetManagerIndex(), -1);
    EXPECT_EQ(obstacles[2]->GetManagerIndex(), 0);
    EXPECT_EQ(Manager().ObstacleAt(0), obstacles[2]);
    OffMeshLink* links[3] = {&MakeAt<OffMeshLink>("l0", Vector3f(0, 0, 0)),
                             &MakeAt<OffMeshLink>("l1", Vector3f(0, 0, 0)),
                             &MakeAt<OffMeshLink>("l2", Vector3f(0, 0, 0))};
    ASSERT_EQ(Manager().OffMeshLinkCount(), 3u);
    links[0]->SetEnabled(false);
    EXPECT_EQ(links[0]->GetManagerIndex(), -1);
    EXPECT_EQ(links[2]->GetManagerIndex(), 0);
    EXPECT_EQ(Manager().OffMeshLinkAt(0), links[2]);
}

TEST_F(NavManagerTest, TheCrowdTakesTenAgentRadiiOfTileZeroAsItsQueryReach)
{
    NavMesh& mesh = MakeNavMesh(GridBytes(2, 2));
    ActivateScene(&mesh);
    ASSERT_NE(Manager().GetCrowd(), nullptr);
    EXPECT_EQ(Manager().GetActiveMesh(), mesh.GetRuntimeMesh());
    // 10 x 0.5 = 5: the crowd's box is 2, 1.5 and 2 times that.
    const Vector3f& extents = Manager().GetCrowd()->GetHalfExtents();
    EXPECT_FLOAT_EQ(extents.x, 10.0F);
    EXPECT_FLOAT_EQ(extents.y, 7.5F);
    EXPECT_FLOAT_EQ(extents.z, 10.0F);
    // With a radius of 0.25 the reach is 10 x 0.25 = 2.5 and the x extent twice that, 5. The value
    // halves against the first mesh, so a crowd that kept its old extents on a change of mesh
    // would fail here.
    NavMesh& wide = MakeNavMesh(GridBytes(2, 2, 10.0F, 4, 0.25F));
    ActivateScene(&wide);
    EXPECT_FLOAT_EQ(Manager().GetCrowd()->GetHalfExtents().x, 5.0F);
    // Presets 1-4 are slot 0 with fewer samples.
    const uint8_t expected[5][3] = {{7, 3, 3}, {5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int slot = 0; slot < 5; ++slot)
    {
        // A row of the table holds divisions, rings and depth of one slot: slot 1 expects 5, 2 and
        // 1. Slot 4 has the same three counts as slot 0.
        const AvoidancePreset& preset = Manager().GetCrowd()->GetAvoidancePreset(slot);
        EXPECT_EQ(preset.divisions, expected[slot][0]) << slot;
        EXPECT_EQ(preset.rings, expected[slot][1]) << slot;
        EXPECT_EQ(preset.depth, expected[slot][2]) << slot;
        // The horizon must equal that of slot 0 exactly, with no tolerance, which shows that the
        // slots differ in their sample counts and not in how far they look ahead.
        EXPECT_EQ(preset.horizon, Manager().GetCrowd()->GetAvoidancePreset(0).horizon) << slot;
    }
}

TEST_F(NavManagerTest, WithADeltaTimeOfZeroLinksUpdateButTheCrowdStands)
{
    NavMesh& mesh = MakeNavMesh(GridBytes(2, 2));
    ActivateScene(&mesh);
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(2, 0, 2));
    ASSERT_TRUE(agent.SetDestination(Vector3f(18, 0, 18)));
    OffMeshLink& link = MakeLinkBetween(Vector3f(5, 0, 15), Vector3f(15, 0, 15));
    // Marks the link as pending again, so that a cleared flag after the frames below can only come
    // from the manager's step having dealt with links.
    link.InvalidateConnection();
    ASSERT_TRUE(link.NeedsUpdate());
    const Vector3f before = PositionOf(agent);
    // A delta time of zero still runs the step. The position is then compared exactly, so even a
    // tiny drift of the agent fails.
    Frames(5, 0.0F);
    EXPECT_EQ(PositionOf(agent).x, before.x);
    EXPECT_EQ(PositionOf(agent).z, before.z);
    EXPECT_FALSE(link.NeedsUpdate());
    EXPECT_NE(link.GetConnection(), 0u);
    // The same agent with the same destination walks as soon as time passes, which proves that it
    // stood still because of the delta time and not for want of a path.
    Frames(5);
    EXPECT_GT(PositionOf(agent).x, before.x);
}

TEST_F(NavManagerTest, DestroyingTheActiveMeshIdlesTheManagerBeforeTheMeshIsFreed)
{
    NavMesh& mesh = MakeNavMesh(GridBytes(2, 2));
    ActivateScene(&mesh);
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(2, 0, 2));
    NavMeshObstacle& obstacle = MakeAt<NavMeshObstacle>("obstacle", Vector3f(8, 0, 8));
    ASSERT_NE(agent.GetCrowdHandle(), -1);
    ASSERT_NE(obstacle.GetCrowdHandle(), -1);
    Frames(2);
    // The crowd works on the mesh's runtime data, so the manager has to let go of it while that
    // data still exists. Both objects must also get their handles reset to -1, or they would keep
    // handles into a crowd that is gone.
    DestroyObjectImmediate(&mesh);
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
    EXPECT_EQ(Manager().GetActiveMesh(), nullptr);
    EXPECT_EQ(agent.GetCrowdHandle(), -1);
    EXPECT_EQ(obstacle.GetCrowdHandle(), -1);
    // Idle: the step does nothing, the agent keeps its registration.
    Frames(2);
    EXPECT_EQ(agent.GetManagerIndex(), 0);
}

TEST_F(NavManagerTest, AMeshDestroyedByTheLogOfItsFailedCreationIsNotTouchedAgain)
{
    // Woken by itself, and through the scene's settings naming it.
    for (const bool throughSettings : {false, true})
    {
        SCOPED_TRACE(throughSettings ? "through the settings" : "by itself");
        // Each round first makes a good mesh active, so that the end of the round can tell a
        // manager left alone from one that was idled.
        NavMesh& good = MakeNavMesh(GridBytes(1, 1));
        ActivateScene(&good);
        ASSERT_NE(Manager().GetCrowd(), nullptr);
        std::vector<uint8_t> bytes = GridBytes(1, 1);
        // Flips all bits of the first byte. The size stays right, but the data no longer makes a
        // runtime mesh.
        bytes[0] ^= 0xFF;
        NavMesh& bad = Make<NavMesh>();
        bad.GetMeshData().Assign(bytes.data(), bytes.data() + bytes.size());
        NavMeshSettings& settings = Make<NavMeshSettings>();
        settings.SetNavMesh(&bad);
        // The settings are put in the slot by hand and not woken, so that the branch below alone
        // decides which object wakes and meets the bad data.
        SetManagerInContext(kNavMeshSettingsSlot, &settings);
        // Read in advance, because the reference is dead once the log has destroyed the mesh; the
        // id can still be looked up then.
        const InstanceID id = bad.GetInstanceID();
        // The mesh is destroyed inside the logging call, while its own creation code is still
        // running. That code must return without reading a member or handing the mesh to the
        // manager.
        TestSupport::LogReaction reaction(kLogKindError, "", [&bad] { DestroyObjectImmediate(&bad); });
        TestSupport::LogCapture log;
        if (throughSettings)
            settings.AwakeAfterLoad(kAwakeLoadedFromFile);
        else
            bad.AwakeAfterLoad(kAwakeLoadedFromFile);
        EXPECT_EQ(log.CountMessage("Creating NavMesh failed"), 1u);
        EXPECT_EQ(FindLiveObject(id), nullptr);
        // The settings name a mesh that is gone: no mesh is active.
        EXPECT_EQ(settings.GetRuntimeMesh(), nullptr);
        // Woken by itself, the bad mesh never concerned the manager and the good one stays active.
        // Through the settings, the scene asked for a mesh that is gone, so the good one has to go
        // as well.
        EXPECT_EQ(Manager().GetActiveMesh(), throughSettings ? nullptr : good.GetRuntimeMesh());
        // Steps the manager in the state it was left in, where a leftover pointer to the destroyed
        // mesh would be used.
        Frames(2);
    }
}

TEST_F(NavManagerTest, AnAgentSwitchedOffByTheLogWhenTheMeshComesLeavesNoOtherOutOfTheCrowd)
{
    // Enabled before any mesh: registered, outside the crowd.
    NavMeshAgent& far = MakeAt<NavMeshAgent>("far", Vector3f(50, 0, 50));
    NavMeshAgent& first = MakeAt<NavMeshAgent>("first", Vector3f(2, 0, 2));
    NavMeshAgent& last = MakeAt<NavMeshAgent>("last", Vector3f(8, 0, 8));
    ASSERT_EQ(Manager().AgentCount(), 3u);
    // Installed after the three agents were made, since each of them logs a warning of its own for
    // the missing mesh.
    TestSupport::LogReaction reaction(kLogKindWarning, "", [&far] { far.SetEnabled(false); });
    TestSupport::LogCapture log;
    NavMesh& mesh = MakeNavMesh(GridBytes(2, 2));
    ActivateScene(&mesh);
    // One warning in all: the far agent is tried once, and neither of the others is refused.
    EXPECT_EQ(log.CountMessage("Failed to create agent because it is not close enough to the NavMesh"), 1u);
    EXPECT_EQ(far.GetManagerIndex(), -1);
    EXPECT_NE(first.GetCrowdHandle(), -1);
    EXPECT_NE(last.GetCrowdHandle(), -1);
    EXPECT_EQ(Manager().AgentCount(), 2u);
}

// What the log reaction does to the chosen agent. Destroy and SwitchOff leave two agents
// registered; SwitchOffAndOn leaves three, with the agent registered anew.
enum class ManagerTestsTakeAway
{
    Destroy,
    SwitchOff,
    SwitchOffAndOn
};

TEST_F(NavManagerTest, AnAgentTakenAwayByTheLogOfAMoveLeavesEveryOtherAgentMovedThatFrame)
{
    // The mover's move reaches a child whose obstacle refuses a position that is not finite with an error.
    struct Case
    {
        const char* name;
        // Index of the agent that gets the obstacle as a child, and so the one whose move sets off
        // the error.
        int mover;
        // Index of the agent removed at that moment. With mover 1 and this at 0, the registry goes
        // from [0, 1, 2] to [2, 1]: agent 2 lands in a place the walk has already passed and would
        // miss its move.
        int takenAway;
        ManagerTestsTakeAway how;
    };
    const Case cases[] = {
        {"the moving agent destroyed", 0, 0, ManagerTestsTakeAway::Destroy},
        {"an agent moved before switched off", 1, 0, ManagerTestsTakeAway::SwitchOff},
        {"the moving agent switched off and on again", 0, 0, ManagerTestsTakeAway::SwitchOffAndOn},
    };
    NavMesh& mesh = MakeNavMesh(GridBytes(2, 2));
    ActivateScene(&mesh);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NavMeshAgent* agents[3];
        GameObject* holders[3];
        for (int i = 0; i < 3; ++i)
        {
            // Gives x = 2, 8 and 14. Each agent walks to z = 18 on its own x, so the three run
            // side by side and progress can be read from z alone.
            const float x = 2.0F + 6.0F * static_cast<float>(i);
            agents[i] = &MakeAt<NavMeshAgent>("agent", Vector3f(x, 0, 2));
            // Kept apart from the agents, because the Destroy case removes the component only. The
            // holder survives it and is what the round cleans up through.
            holders[i] = &agents[i]->GetGameObject();
            ASSERT_EQ(agents[i]->GetManagerIndex(), i);
            ASSERT_TRUE(agents[i]->SetDestination(Vector3f(x, 0, 18)));
        }
        NavMeshObstacle& child = MakeAt<NavMeshObstacle>("child", Vector3f(18, 0, 18));
        ASSERT_TRUE(TransformOf(child.GetGameObject()).SetParent(&TransformOf(*holders[c.mover])));
        TestSupport::LogCapture log;
        // Setting the position logs an error at once, checked on the next line. From now on the
        // child's world position is not finite, so a move of its parent brings the refusal again.
        TransformOf(child.GetGameObject()).SetLocalPosition(Vector3f(std::numeric_limits<float>::infinity(), 0, 0));
        ASSERT_EQ(log.Errors().size(), 1u);
        // This frame runs before the reaction is installed, so neither its errors nor the one from
        // setting the position can trigger the removal early.
        Frame(1.0F / 30.0F);
        NavMeshAgent* away = agents[c.takenAway];
        const ManagerTestsTakeAway how = c.how;
        TestSupport::LogReaction reaction(kLogKindError, "NavMeshObstacle position is not finite", [away, how] {
            if (how == ManagerTestsTakeAway::Destroy)
            {
                DestroyObjectImmediate(away);
                return;
            }
            away->SetEnabled(false);
            if (how == ManagerTestsTakeAway::SwitchOffAndOn)
                away->SetEnabled(true);
        });
        Frame(1.0F / 30.0F);
        // The off-and-on case ends with three agents whether or not anything happened, so the
        // count alone would not show that the removal took place.
        ASSERT_TRUE(reaction.Ran());
        ASSERT_EQ(Manager().AgentCount(), how == ManagerTestsTakeAway::SwitchOffAndOn ? 3u : 2u);
        for (int i = 0; i < 3; ++i)
        {
            // The pointer may be dangling after Destroy, so the agent taken away is skipped before
            // anything is read through it.
            if (i == c.takenAway)
                continue;
            // The crowd has already advanced its member, and the transform must have followed in
            // the same frame. An agent skipped by the walk would lag behind by one frame's
            // movement.
            const Vector3f member = Manager().GetCrowd()->GetMember(agents[i]->GetCrowdHandle()).position;
            EXPECT_NEAR(PositionOf(*agents[i]).z, member.z, 1e-4F) << "agent " << i;
            // Beyond the start at z = 2, so that the match above cannot come from an agent that
            // never moved.
            EXPECT_GT(PositionOf(*agents[i]).z, 2.0F) << "agent " << i;
        }
        // Clears the round, the child going with its parent. The next case needs an empty
        // registry, as it asserts that its agents get the indices 0, 1 and 2.
        for (GameObject* holder : holders)
            DestroyObjectImmediate(holder);
        ASSERT_EQ(Manager().AgentCount(), 0u);
    }
}

TEST_F(NavManagerTest, RebuildingTheActiveMeshRuntimeIdlesTheManagerToo)
{
    NavMesh& mesh = MakeNavMesh(GridBytes(2, 2));
    ActivateScene(&mesh);
    ASSERT_NE(Manager().GetCrowd(), nullptr);
    // Replaces the runtime data under a mesh that is active. The crowd built on the old data must
    // go, and the rebuild alone does not start a new one: that takes another activation.
    mesh.CreateRuntime();
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
    // Another mesh going away leaves the active one alone.
    NavMesh& other = MakeNavMesh(GridBytes(1, 1));
    ActivateScene(&mesh);
    ASSERT_NE(Manager().GetCrowd(), nullptr);
    // The manager has to compare the departing runtime mesh with its active one; idling on any
    // mesh's end would empty the crowd here.
    other.DestroyRuntime();
    EXPECT_NE(Manager().GetCrowd(), nullptr);
}

TEST_F(NavManagerTest, ASceneWhoseSettingsNameNoMeshDestroysTheCrowdOfTheSceneBefore)
{
    NavMesh& mesh = MakeNavMesh(GridBytes(2, 2));
    ActivateScene(&mesh);
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(2, 0, 2));
    ASSERT_NE(agent.GetCrowdHandle(), -1);
    // The agent leaves the crowd but stays registered, which is how the activation below finds it
    // without its being enabled again.
    ActivateScene(nullptr);
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
    EXPECT_EQ(agent.GetCrowdHandle(), -1);
    // The next scene's mesh takes the registered agent back in.
    ActivateScene(&mesh);
    EXPECT_NE(agent.GetCrowdHandle(), -1);
}

TEST_F(NavManagerTest, SettingsOfAReplacedSceneGoingAfterTheNewSceneWokeLeaveItsCrowd)
{
    NavMesh& first = MakeNavMesh(GridBytes(2, 2));
    NavMeshSettings& before = ActivateScene(&first);
    NavMesh& second = MakeNavMesh(GridBytes(1, 1));
    NavMeshSettings& after = ActivateScene(&second);
    ASSERT_EQ(Manager().GetActiveMesh(), second.GetRuntimeMesh());
    // The old settings go after the new ones have woken. They may idle the manager only if their
    // own mesh is the active one, and here that is already the second.
    DestroyObjectImmediate(&before);
    EXPECT_NE(Manager().GetCrowd(), nullptr);
    EXPECT_EQ(Manager().GetActiveMesh(), second.GetRuntimeMesh());
    // The settings of the active mesh take its crowd with them.
    SetManagerInContext(kNavMeshSettingsSlot, nullptr);
    // The second mesh is still alive here, so the crowd ends because of its settings and not
    // because of a destroyed mesh.
    DestroyObjectImmediate(&after);
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
}

// An agent that joined on the mesh of the scene before walks on the next
// scene's mesh once the first is gone, with nothing left of the first.
TEST_F(NavManagerTest, AnAgentCarriedOverToTheNextScenesMeshOutlivesTheMeshBefore)
{
    NavMesh& first = MakeNavMesh(GridBytes(2, 2));
    ActivateScene(&first);
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(2, 0, 2));
    ASSERT_NE(agent.GetCrowdHandle(), -1);
    // Gives the agent a route on the first mesh, so that there is something old to carry over when
    // the scene changes.
    ASSERT_TRUE(agent.SetDestination(Vector3f(8, 0, 2)));
    Frames(2);
    NavMesh& second = MakeNavMesh(GridBytes(2, 2));
    ActivateScene(&second);
    ASSERT_EQ(Manager().GetActiveMesh(), second.GetRuntimeMesh());
    ASSERT_NE(agent.GetCrowdHandle(), -1);
    // The route holds a plain pointer to its mesh. It must name the second one before the first is
    // destroyed, or the next step would follow it into freed memory.
    EXPECT_EQ(Manager().GetCrowd()->GetMember(agent.GetCrowdHandle()).route.mesh, second.GetRuntimeMesh());
    // No longer the active mesh, so its end must leave the crowd standing.
    DestroyObjectImmediate(&first);
    ASSERT_NE(Manager().GetCrowd(), nullptr);
    const Vector3f before = PositionOf(agent);
    ASSERT_TRUE(agent.SetDestination(Vector3f(15, 0, 15)));
    Frames(30);
    EXPECT_TRUE(agent.HasValidPath());
    EXPECT_FALSE(agent.IsPathStale());
    // The agent starts near (2, 2) and heads for (15, 15), so thirty frames have to carry it more
    // than one unit along both axes.
    EXPECT_GT(PositionOf(agent).x, before.x + 1.0F);
    EXPECT_GT(PositionOf(agent).z, before.z + 1.0F);
}

namespace
{
// Stands for the PersistentManager while installed: records what it is asked
// to load and loads nothing.
class RecordingLoader : public PersistentObjectLoader
{
public:
    // The previous loader is read in the initializer, before the body installs this one; the other
    // way round it would save itself. Instances must end in reverse order of their making, for the
    // destructor puts back what each one found.
    RecordingLoader() : m_Previous(GetPersistentObjectLoader()) { SetPersistentObjectLoader(this); }
    ~RecordingLoader() override { SetPersistentObjectLoader(m_Previous); }
    // Returns null, as a load that fails would, so the caller goes on without an object and the id
    // is kept as the only trace.
    Object* LoadObject(InstanceID id) override
    {
        loads.push_back(id);
        return nullptr;
    }
    Object* LoadObjectOnLoadingThread(InstanceID id) override { return LoadObject(id); }
    // Says yes to every id, so that a caller which asks first still goes on to load and gets
    // recorded.
    bool IsObjectLoadable(InstanceID) override { return true; }
    void DetachObjectFromFile(InstanceID, DetachMode) override {}

    std::vector<InstanceID> loads;

private:
    PersistentObjectLoader* m_Previous;
};
} // namespace

// An unload frees a scene's objects in any order: settings going after their
// mesh (whose id a file still provides) must not load it again, or anything
// else its id may name in damaged data.
TEST_F(NavManagerTest, SettingsGoingAfterTheirMeshLoadNothing)
{
    Object* mesh = CreateObjectOfClass(NavMesh::kClassID, 424242, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(mesh, nullptr);
    TestSupport::LogCapture log;
    NavMeshSettings& settings = ActivateScene(static_cast<NavMesh*>(mesh));
    // The mesh goes while the settings still name it, which leaves them with an id and no live
    // object behind it.
    DeleteObject(mesh);
    SetManagerInContext(kNavMeshSettingsSlot, nullptr);
    // Installed only now, so that the list holds nothing but what the destruction of the settings
    // asks for.
    RecordingLoader loader;
    DestroyObjectImmediate(&settings);
    EXPECT_TRUE(loader.loads.empty());
}

TEST_F(NavManagerTest, AnAssetWokenAfterTheSettingsNamingItIsTheScenesMeshAgain)
{
    NavMesh& mesh = MakeNavMesh(GridBytes(2, 2));
    ActivateScene(&mesh);
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(2, 0, 2));
    // Wakes the mesh directly, with no call on the settings. It must end up active again with the
    // agent in the crowd, unlike a bare CreateRuntime, which leaves the manager idle.
    mesh.AwakeAfterLoad(kAwakeLoadedFromFile);
    ASSERT_NE(Manager().GetCrowd(), nullptr);
    EXPECT_EQ(Manager().GetActiveMesh(), mesh.GetRuntimeMesh());
    EXPECT_NE(agent.GetCrowdHandle(), -1);
    // An asset the settings do not name leaves the manager alone.
    NavMesh& other = MakeNavMesh(GridBytes(1, 1));
    EXPECT_EQ(Manager().GetActiveMesh(), mesh.GetRuntimeMesh());
    other.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(Manager().GetActiveMesh(), mesh.GetRuntimeMesh());
}

TEST_F(NavManagerTest, AMeshWithoutATileInSlotZeroLeavesTheManagerIdleSilently)
{
    TestSupport::LogCapture log;
    NavMesh& mesh = MakeNavMesh(GridBytes(2, 2));
    dtNavMesh* runtime = mesh.GetRuntimeMesh();
    // Leaves a valid runtime mesh whose slot 0 is empty. The crowd's reach comes from the agent
    // radius of that tile, so without it there is nothing to size a crowd by.
    ASSERT_TRUE(dtSucceeded(runtime->eraseTile(runtime->tileRefOf(runtime->tileAtIndex(0)), nullptr, nullptr)));
    Manager().SetNavMesh(runtime, nullptr);
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
    // With no mesh at all the manager stays idle too, and the error check below covers both calls.
    Manager().SetNavMesh(nullptr, nullptr);
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
    EXPECT_TRUE(log.Errors().empty());
}

// Refuses every request of the path-finding runtime while it is installed.
class ManagerTestsRefusingAllocator
{
public:
    // Hands out the address of a member, which is filled in before this body runs. The object must
    // stay where it is while installed, hence no copying.
    ManagerTestsRefusingAllocator() { dtSetAllocatorFunctions(&m_Functions); }
    // Takes the table out before the member it points to is gone. Activations after the scope need
    // allocations to succeed again.
    ~ManagerTestsRefusingAllocator() { dtSetAllocatorFunctions(nullptr); }
    ManagerTestsRefusingAllocator(const ManagerTestsRefusingAllocator&) = delete;
    ManagerTestsRefusingAllocator& operator=(const ManagerTestsRefusingAllocator&) = delete;

private:
    static void* Refuse(size_t, void*) { return nullptr; }
    // Returns null and leaves the old block alone, as a failed realloc does, so the caller still
    // owns that block.
    static void* RefuseGrowth(void*, size_t, void*) { return nullptr; }
    // Freeing really works, because blocks made before the refusal may be given back while it
    // lasts.
    static void Free(void* block, void*) { FreeWithLabel(block, kMemNavigation); }
    dtAllocatorFunctions m_Functions = {Refuse, RefuseGrowth, Free, nullptr};
};

TEST_F(NavManagerTest, ACrowdThatCannotTakeTheMeshIdlesTheManagerUntilTheNextActivation)
{
    NavMesh& mesh = MakeNavMesh(GridBytes(2, 2));
    ActivateScene(&mesh);
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(5, 0, 5));
    NavMeshObstacle& obstacle = MakeAt<NavMeshObstacle>("obstacle", Vector3f(12, 0, 5));
    OffMeshLink& link = MakeLinkBetween(Vector3f(5, 0, 15), Vector3f(15, 0, 15));
    // The link gets its connection in the manager's step, so a frame has to pass before there is
    // one to lose.
    Frame(1.0F / 30.0F);
    ASSERT_NE(agent.GetCrowdHandle(), -1);
    ASSERT_NE(obstacle.GetCrowdHandle(), -1);
    ASSERT_NE(link.GetConnection(), 0u);
    {
        // The crowd's queries over the mesh cannot be made.
        ManagerTestsRefusingAllocator refusing;
        // Sets the same mesh again, but now the new crowd cannot be built. The manager must end up
        // fully idle and not with half a crowd, and agent, obstacle and link must all be detached.
        Manager().SetNavMesh(mesh.GetRuntimeMesh(), mesh.GetHeightQuery());
    }
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
    EXPECT_EQ(Manager().GetCrowdQuery(), nullptr);
    EXPECT_EQ(agent.GetCrowdHandle(), -1);
    EXPECT_EQ(obstacle.GetCrowdHandle(), -1);
    EXPECT_EQ(link.GetConnection(), 0u);
    // Idle, with every object still registered.
    Frame(1.0F / 30.0F);
    // Only the ties to the crowd and the mesh are cut. The registrations stay, and the next
    // activation works from them.
    EXPECT_EQ(Manager().AgentCount(), 1u);
    EXPECT_EQ(Manager().ObstacleCount(), 1u);
    EXPECT_EQ(Manager().OffMeshLinkCount(), 1u);
    EXPECT_EQ(link.GetConnection(), 0u);
    // The next activation takes them all back.
    ActivateScene(&mesh);
    EXPECT_NE(agent.GetCrowdHandle(), -1);
    EXPECT_NE(obstacle.GetCrowdHandle(), -1);
    // The activation takes agent and obstacle in at once, as checked just before, while the link
    // waits for the next step to be connected.
    Frame(1.0F / 30.0F);
    EXPECT_NE(link.GetConnection(), 0u);
}
} // namespace
