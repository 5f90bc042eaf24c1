// Navigation end to end: a level written by our scene writer (a 4 x 4 tile
// NavMesh asset, the scene's navigation settings naming it, 100 agents, a
// carving obstacle and an off-mesh link over a gap) loaded by the launched
// player, its frames run by the player loop with the job scheduler's workers.
// The agents cross 100 m to their destinations; the obstacle moved onto their
// way is carved out of its tiles and they walk around it; an agent takes the
// link of length 4 at speed 3.5 in 4/7 s.
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Misc/Tests/PlayerManagerTestSupport.h"
#include "Runtime/Misc/Tests/PlayerStartupTestSupport.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Navigation/PathFinding/CrowdSimulation.h"
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"
#include "Runtime/Writers/NavMeshTileSetWriter/NavMeshTileSetWriter.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
constexpr double kNavSceneStep = 1.0 / 60.0;
constexpr int kNavSceneAgents = 100;

class NavigationSceneIsolatedTest : public player_test::PlayerBundleTest
{
protected:
    void SetUp() override
    {
        PlayerBundleTest::SetUp();
        WriteBundle();
        LaunchQuietly();
    }
    void TearDown() override
    {
        ShutdownLaunchedPlayer();
        PlayerBundleTest::TearDown();
    }

    // 4 x 4 tiles of 30 m in squares of 2.5 m; the squares of x 55 to 57.5
    // are left out of the top row of tiles, a gap only a link crosses there.
    static std::vector<uint8_t> MeshBytes()
    {
        using namespace NavMeshTileSetWriter;
        NavTileSetLayout layout;
        layout.tileSizeX = layout.tileSizeZ = 30.0F;
        std::vector<NavSoupTile> soup = NavGridSoup(layout, 4, 4, 12, [](float, float) { return 0.0F; });
        for (NavSoupTile& tile : soup)
        {
            if (tile.x != 1 || tile.y != 3)
                continue;
            std::vector<NavSoupPolygon> kept;
            for (const NavSoupPolygon& polygon : tile.polygons)
            {
                float cx = 0.0F;
                for (const NavPoint& v : polygon.vertices)
                    cx += v[0];
                cx /= static_cast<float>(polygon.vertices.size());
                if (!(cx > 55.0F && cx < 57.5F))
                    kept.push_back(polygon);
            }
            tile.polygons = kept;
        }
        return WriteNavTileSet(layout, soup);
    }

    void WriteLevel()
    {
        std::string levelFile, sharedAssets;
        int32_t index = -1;
        ASSERT_TRUE(ResolveLevelFiles("Forest", -1, levelFile, sharedAssets, index));
        SceneFileBuilder file;
        auto& navMesh = static_cast<NavMesh&>(file.Keep(*SceneFileBuilder::Make<NavMesh>()));
        const std::vector<uint8_t> bytes = MeshBytes();
        navMesh.GetMeshData().Assign(bytes.data(), bytes.data() + bytes.size());
        navMesh.SetName("Ground");
        file.Add(navMesh);
        auto& settings = static_cast<NavMeshSettings&>(file.Keep(*SceneFileBuilder::Make<NavMeshSettings>()));
        settings.SetNavMesh(&navMesh);
        file.Add(settings);
        // Fifty lanes 100 m long below the gap's row of tiles, two walkers
        // one behind the other in each.
        for (int i = 0; i < kNavSceneAgents; ++i)
        {
            const std::string name = "Walker" + std::to_string(i);
            const float x = i < 50 ? 5.0F : 3.0F;
            GameObject& walker = file.MakeGameObject(name.c_str(), Vector3f(x, 0.0F, 6.0F + 1.3F * static_cast<float>(i % 50)));
            file.AddComponent<NavMeshAgent>(walker).m_ObstacleAvoidanceType = 2;
        }
        GameObject& jumper = file.MakeGameObject("Jumper", Vector3f(45, 0, 105));
        file.AddComponent<NavMeshAgent>(jumper);
        // A carving box of 6 x 4 x 6 m beside the lanes, to be moved onto them.
        GameObject& block = file.MakeGameObject("Block", Vector3f(60, 0, 100));
        block.GetTransform()->SetLocalScale(Vector3f(6, 2, 6));
        NavMeshObstacle& obstacle = file.AddComponent<NavMeshObstacle>(block);
        obstacle.SetCarving(true);
        GameObject& from = file.MakeGameObject("LinkStart", Vector3f(53.75F, 0, 105));
        GameObject& to = file.MakeGameObject("LinkEnd", Vector3f(57.75F, 0, 105));
        GameObject& holder = file.MakeGameObject("Link");
        OffMeshLink& link = file.AddComponent<OffMeshLink>(holder);
        link.SetStart(from.GetTransform());
        link.SetEnd(to.GetTransform());
        ASSERT_TRUE(file.Write(DataFolder() + "/" + levelFile));
    }

    void Frame()
    {
        m_Clock.Advance(kNavSceneStep);
        EngineRunFrame();
    }

    static GameObject* Named(const std::string& name)
    {
        std::vector<Object*> gameObjects;
        FindAllObjectsOfClass(GameObject::kClassID, &gameObjects, true);
        for (Object* object : gameObjects)
            if (name == static_cast<GameObject*>(object)->GetName())
                return static_cast<GameObject*>(object);
        return nullptr;
    }
    static NavMeshAgent& AgentOf(const std::string& name)
    {
        GameObject* gameObject = Named(name);
        EXPECT_NE(gameObject, nullptr) << name;
        return *static_cast<NavMeshAgent*>(gameObject->FindComponent(NavMeshAgent::kClassID));
    }
    static Vector3f PositionOf(const std::string& name) { return Named(name)->GetTransform()->GetPosition(); }

    player_test::VirtualClock m_Clock;
};
} // namespace

TEST_F(NavigationSceneIsolatedTest, AgentsCrossTheLoadedMeshAroundACarvedObstacleAndOverALink)
{
    WriteLevel();
    LoadLevel("Forest", LevelLoadMode::kReplace);
    NavMeshManager* manager = GetNavMeshManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(GetNavMeshSettings(), nullptr);
    dtNavMesh* mesh = GetNavMeshSettings()->GetRuntimeMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(manager->GetCrowd(), nullptr) << "the level's settings activated its mesh";
    EXPECT_EQ(manager->GetActiveMesh(), mesh);
    ASSERT_EQ(manager->AgentCount(), static_cast<size_t>(kNavSceneAgents + 1));
    for (int i = 0; i < kNavSceneAgents; ++i)
    {
        const std::string name = "Walker" + std::to_string(i);
        ASSERT_NE(AgentOf(name).GetCrowdHandle(), -1) << name;
        const Vector3f from = PositionOf(name);
        ASSERT_TRUE(AgentOf(name).SetDestination(Vector3f(from.x + 100.0F, 0.0F, from.z))) << name;
    }
    ASSERT_TRUE(AgentOf("Jumper").SetDestination(Vector3f(70, 0, 105)));
    ASSERT_NE(AccessJobScheduler(), nullptr);
    ASSERT_GT(AccessJobScheduler()->GetWorkerCount(), 0);

    for (int frame = 0; frame < 120; ++frame)
        Frame();
    // A hundred and one members: one job per 50 on the workers.
    EXPECT_EQ(manager->GetCrowd()->LastJobCount(), 2);
    // Under way, the block is moved onto the middle lanes: its tiles are carved.
    const dtTileId left = mesh->tileRefOf(mesh->tileAtCell(1, 1, 0));
    const dtTileId right = mesh->tileRefOf(mesh->tileAtCell(2, 1, 0));
    const dtTileId far = mesh->tileRefOf(mesh->tileAtCell(0, 3, 0));
    const Vector3f block(60, 0, 45);
    Named("Block")->GetTransform()->SetPosition(block);
    Frame();
    EXPECT_NE(mesh->tileRefOf(mesh->tileAtCell(1, 1, 0)), left);
    EXPECT_NE(mesh->tileRefOf(mesh->tileAtCell(2, 1, 0)), right);
    EXPECT_EQ(mesh->tileRefOf(mesh->tileAtCell(0, 3, 0)), far);

    // Everyone arrives; no walker ever stands inside the carved box (3 m to each side).
    float nearestToBlock = 100.0F;
    int linkFrames = 0;
    bool arrived = false;
    for (int frame = 0; frame < 3600 && !arrived; ++frame)
    {
        Frame();
        arrived = true;
        for (int i = 0; i < kNavSceneAgents; ++i)
        {
            const std::string name = "Walker" + std::to_string(i);
            const Vector3f p = PositionOf(name);
            nearestToBlock = std::min(nearestToBlock, std::max(std::fabs(p.x - block.x), std::fabs(p.z - block.z)));
            arrived = arrived && std::fabs(p.x - (i < 50 ? 105.0F : 103.0F)) < 0.5F;
        }
        linkFrames += AgentOf("Jumper").IsTraversingLink() ? 1 : 0;
        arrived = arrived && std::fabs(PositionOf("Jumper").x - 70.0F) < 0.5F;
    }
    EXPECT_TRUE(arrived);
    EXPECT_GT(nearestToBlock, 3.0F);
    for (int i = 0; i < kNavSceneAgents; ++i)
    {
        const std::string name = "Walker" + std::to_string(i);
        NavMeshAgent& a = AgentOf(name);
        EXPECT_LT(a.GetRemainingDistance(), 0.5F) << name << " at " << PositionOf(name).x << "," << PositionOf(name).z << " valid " << a.HasValidPath() << " partial " << a.HasPartialPath() << " stale " << a.IsPathStale() << " state " << int(manager->GetCrowd()->GetMember(a.GetCrowdHandle()).state) << " halted " << int(manager->GetCrowd()->GetMember(a.GetCrowdHandle()).halted);
    }
    // Twice the speed over the link: 4 / 7 s, give or take a frame.
    EXPECT_NEAR(linkFrames * kNavSceneStep, 4.0 / 7.0, 1.5 * kNavSceneStep);
}
