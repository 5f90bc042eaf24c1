#pragma once
// Navigation components in a scene as the player runs them: the scene
// classes with the navigation classes (so NavMeshSettings' class init makes
// the navigation manager), a NavMesh asset built from tile-set bytes and
// woken like a loaded one, the scene's settings in slot 21 naming it, game
// objects with agents, obstacles and links, and frames stepped through the
// player loop's navigation hook at a chosen delta time.
#include <functional>
#include <gtest/gtest.h>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Navigation/PathFinding/CrowdSimulation.h"
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"
#include "Runtime/Writers/NavMeshTileSetWriter/NavMeshTileSetWriter.h"

class NavSceneTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        Behaviour::RegisterClassCallbacks();
        NavMesh::RegisterClassCallbacks();
        NavMeshAgent::RegisterClassCallbacks();
        NavMeshSettings::RegisterClassCallbacks();
        OffMeshLink::RegisterClassCallbacks();
        NavMeshObstacle::RegisterClassCallbacks();
    }

    void TearDown() override
    {
        SetManagerInContext(kNavMeshSettingsSlot, nullptr);
        SceneTest::TearDown();
    }

    static NavMeshManager& Manager()
    {
        NavMeshManager* manager = GetNavMeshManager();
        EXPECT_NE(manager, nullptr);
        return *manager;
    }

    // A flat grid of tilesX x tilesY tiles of tileSize, quads x quads squares each.
    static std::vector<uint8_t> GridBytes(int tilesX, int tilesY, float tileSize = 10.0F, int quads = 4,
                                          float agentRadius = 0.5F,
                                          const std::function<void(std::vector<NavMeshTileSetWriter::NavSoupTile>&)>&
                                              edit = nullptr)
    {
        using namespace NavMeshTileSetWriter;
        NavTileSetLayout layout;
        layout.tileSizeX = tileSize;
        layout.tileSizeZ = tileSize;
        std::vector<NavSoupTile> soup = NavGridSoup(layout, tilesX, tilesY, quads, [](float, float) { return 0.0F; });
        for (NavSoupTile& tile : soup)
            tile.agentRadius = agentRadius;
        if (edit)
            edit(soup);
        return WriteNavTileSet(layout, soup);
    }

    NavMesh& MakeNavMesh(const std::vector<uint8_t>& bytes)
    {
        NavMesh& mesh = Make<NavMesh>();
        mesh.GetMeshData().Assign(bytes.data(), bytes.data() + bytes.size());
        mesh.AwakeAfterLoad(kAwakeLoadedFromFile);
        EXPECT_NE(mesh.GetRuntimeMesh(), nullptr);
        return mesh;
    }

    // The scene's settings in slot 21, naming the mesh, woken as a loaded scene wakes them.
    NavMeshSettings& ActivateScene(NavMesh* mesh)
    {
        NavMeshSettings& settings = Make<NavMeshSettings>();
        settings.SetNavMesh(mesh);
        SetManagerInContext(kNavMeshSettingsSlot, &settings);
        settings.AwakeAfterLoad(kAwakeLoadedFromFile);
        return settings;
    }

    template<class T>
    T& MakeAt(const char* name, const Vector3f& position, bool active = true)
    {
        GameObject& gameObject = MakeGameObject(name, false);
        TransformOf(gameObject).SetPosition(position);
        T& component = AddComponent<T>(gameObject);
        if (active)
            gameObject.Activate();
        return component;
    }

    // A link between two new end objects at the points, activated once set up.
    OffMeshLink& MakeLinkBetween(const Vector3f& start, const Vector3f& end)
    {
        GameObject& from = MakeGameObject("from");
        GameObject& to = MakeGameObject("to");
        TransformOf(from).SetPosition(start);
        TransformOf(to).SetPosition(end);
        GameObject& holder = MakeGameObject("link", false);
        OffMeshLink& link = AddComponent<OffMeshLink>(holder);
        link.SetStart(&TransformOf(from));
        link.SetEnd(&TransformOf(to));
        holder.Activate();
        return link;
    }

    // One frame of the player loop's navigation slot at the delta time.
    void Frame(float dt)
    {
        m_Clock.SetFrameInverseDelta(dt > 0.0F ? 1.0F / dt : 0.0F);
        ASSERT_NE(GetModuleLoopHooks().navigationUpdate, nullptr);
        GetModuleLoopHooks().navigationUpdate();
    }
    void Frames(int count, float dt = 1.0F / 30.0F)
    {
        for (int i = 0; i < count; ++i)
            Frame(dt);
    }

    static Vector3f PositionOf(Component& component) { return TransformOf(component.GetGameObject()).GetPosition(); }

    FakeTimeManager m_Clock;
};
