// Network instantiation of a prefab that the server's manager lists in
// "m_AssetToPrefab" of the global managers file, read through the
// PersistentManager as the player starts: the client gets a "(Clone)" copy
// with the identifiers the server gave, over 127.0.0.1.
#include <gtest/gtest.h>
#include <functional>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Persistence/TestSupport/GlobalManagersFileFixture.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
class NetworkInstantiateFromFileTest : public GlobalManagersFileFixture
{
protected:
    NetworkInstantiateFromFileTest() : GlobalManagersFileFixture("network-instantiate-from-file") {}
    void SetUp() override
    {
        StartEngine({kNetworkManagerSlot}, {&GameObject::RegisterClassCallbacks, &Component::RegisterClassCallbacks,
                                            &Behaviour::RegisterClassCallbacks, &Transform::RegisterClassCallbacks,
                                            &NetworkManager::RegisterClassCallbacks, &NetworkView::RegisterClassCallbacks});
        BuildMessageRegistry();
        BuildMessageHandlerTables();
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        if (m_Client != nullptr)
        {
            m_Client->GetPeer().Shutdown(0);
            DeleteObject(m_Client);
        }
        if (NetworkManager* server = GetNetworkManager())
            server->GetPeer().Shutdown(0);
        GlobalManagersFileFixture::TearDown();
    }

    // Pumps both, each in slot 13 as the player loop would have it.
    bool PumpUntil(NetworkManager& server, const std::function<bool()>& done)
    {
        const uint64_t deadline = NetPeer::GetTimeMs() + 3000;
        while (NetPeer::GetTimeMs() < deadline && !done())
        {
            for (NetworkManager* manager : {&server, m_Client})
            {
                SetManagerInContext(kNetworkManagerSlot, manager);
                manager->NetworkUpdate();
            }
            SetManagerInContext(kNetworkManagerSlot, &server);
        }
        return done();
    }

    // Writes the global managers file with a "Ship" prefab of a view under
    // `asset` in the manager's table and loads it as the player does.
    void LoadManagersWithShipPrefab(const GUID& asset)
    {
        {
            SceneFileBuilder file;
            for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
            {
                const ClassID classId = GetManagerContext().classIds[slot];
                if (classId == -1 || classId == NetworkManager::kClassID)
                    continue;
                Object* manager = SceneFileBuilder::Make(classId);
                ASSERT_NE(manager, nullptr) << classId;
                file.Keep(*manager);
                file.AddAt(LocalIdOfSlot(slot), *manager);
            }
            NetworkManager* written = SceneFileBuilder::Make<NetworkManager>();
            file.Keep(*written);
            file.AddAt(LocalIdOfSlot(kNetworkManagerSlot), *written);
            file.ContinueAt(100);
            GameObject& ship = file.MakeGameObject("Ship");
            NetworkView& view = file.AddComponent<NetworkView>(ship);
            view.SetObserved(ship.GetTransform());
            view.SetStateSynchronization(NetworkView::kSyncReliableDeltaCompressed);
            written->AddPrefab(asset, ship);
            ASSERT_TRUE(file.Write(m_Folder.File(kGlobalManagersPath)));
        }
        ASSERT_EQ(PlayerLoadGlobalManagers(kGlobalManagersPath), "");
    }

    // Loads the file with the prefab under an asset numbered `assetNumber`,
    // starts its server and connects m_Client (which knows the prefab too).
    // The server and the prefab it read, or nulls with a test failure.
    std::pair<NetworkManager*, GameObject*> ConnectClientToServerWithShipPrefab(uint32_t assetNumber)
    {
        const GUID asset = ShipAsset(assetNumber);
        LoadManagersWithShipPrefab(asset);
        NetworkManager* server = GetNetworkManager();
        if (testing::Test::HasFatalFailure() || server == nullptr || server->GetAssetToPrefab().size() != 1u)
        {
            ADD_FAILURE() << "the server did not load one prefab";
            return {nullptr, nullptr};
        }
        GameObject* prefab = server->GetAssetToPrefab().begin()->second.Get();
        if (prefab == nullptr || !server->InitializeServer(2, 0, nullptr, "127.0.0.1"))
        {
            ADD_FAILURE() << "no prefab, or the server did not start";
            return {nullptr, nullptr};
        }
        m_Client = static_cast<NetworkManager*>(
            CreateObjectOfClass(NetworkManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Client->AddPrefab(asset, *prefab);
        if (m_Client->OpenConnection("127.0.0.1", server->GetPort(), nullptr) != 0 ||
            !PumpUntil(*server, [&] { return m_Client->IsClient(); }))
        {
            ADD_FAILURE() << "the client did not connect";
            return {nullptr, nullptr};
        }
        return {server, prefab};
    }

    // Sends an instantiate call for `asset` placed as given from `from` to
    // `to`, as the peer layer carries one (the whole prefab, group 0, the
    // given identifiers): the way a peer would send a copy its own
    // Network.Instantiate refuses to make.
    static void SendInstantiateCall(NetworkManager& from, const SystemAddress& to, const GUID& asset, const Vector3f& position,
                                    const Quaternionf& rotation, const std::vector<NetworkViewID>& ids)
    {
        BitStream call;
        call.Write(int32_t(0));
        for (uint32_t word : asset.data)
            call.Write(static_cast<int32_t>(word));
        call.Write(static_cast<uint8_t>(255));
        for (float value : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w})
            call.Write(value);
        call.Write(static_cast<int32_t>(ids.size()));
        for (const NetworkViewID& id : ids)
            id.Pack(call);
        const uint64_t now = NetPeer::GetTimeMs();
        EXPECT_TRUE(from.GetPeer().Rpc("__RPCNetworkInstantiate", &call, kNetReliableOrdered, to, false, &now));
    }
    static GUID ShipAsset(uint32_t assetNumber)
    {
        GUID asset;
        asset.data[0] = 0xA55E7u;
        asset.data[2] = assetNumber;
        return asset;
    }

    NetworkManager* m_Client = nullptr;
};

TEST_F(NetworkInstantiateFromFileTest, TheClientGetsACopyOfThePrefabTheServerReadFromItsFile)
{
    const auto [server, prefab] = ConnectClientToServerWithShipPrefab(42);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(prefab->GetInstanceID(), IdInFile(100)) << "the prefab loads from the file";

    Object* copy = server->NetworkInstantiate(*prefab, Vector3f(4, 5, 6), Quaternionf::Identity(), 0);
    ASSERT_NE(copy, nullptr);
    auto clientCopy = [&]() -> NetworkView* {
        for (NetworkView* candidate : m_Client->GetAllViews())
            if (!candidate->GetViewID().IsSceneID())
                return candidate;
        return nullptr;
    };
    ASSERT_TRUE(PumpUntil(*server, [&] { return clientCopy() != nullptr; }));
    NetworkView& arrived = *clientCopy();
    EXPECT_STREQ(arrived.GetGameObjectPtr()->GetName(), "Ship(Clone)");
    EXPECT_EQ(arrived.GetGameObjectPtr()->GetTransform()->GetPosition(), Vector3f(4, 5, 6));
    GameObject& serverCopy = *static_cast<GameObject*>(copy);
    NetworkView* sent = nullptr;
    for (int i = 0; i < serverCopy.GetComponentCount(); ++i)
        if (serverCopy.GetComponentClassIDAtIndex(i) == NetworkView::kClassID)
            sent = static_cast<NetworkView*>(serverCopy.GetComponentAtIndex(i));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(arrived.GetViewID(), sent->GetViewID());
    EXPECT_TRUE(server->IsViewIDMine(sent->GetViewID()));
    EXPECT_FALSE(m_Client->IsViewIDMine(arrived.GetViewID()));

    // The copy follows the server's: its transform's state arrives.
    server->SetSendRate(200.0f);
    serverCopy.GetTransform()->SetPosition(Vector3f(7, 5, 6));
    EXPECT_TRUE(PumpUntil(*server, [&] { return arrived.GetGameObjectPtr()->GetTransform()->GetPosition().x == 7.0f; }));
    DestroyObjectImmediate(arrived.GetGameObjectPtr());
    DestroyObjectImmediate(&serverCopy);
}
// A client's copy placed at a value that is not finite is refused by the
// server: not made there, not passed on, not buffered; a finite one behind
// it is taken.
TEST_F(NetworkInstantiateFromFileTest, TheServerRefusesAClientsCopyPlacedAtAValueThatIsNotFinite)
{
    const auto [server, prefab] = ConnectClientToServerWithShipPrefab(43);
    ASSERT_NE(server, nullptr);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Placement
    {
        Vector3f position;
        Quaternionf rotation;
    };
    const Placement placements[] = {
        {Vector3f(nan, 0, 0), Quaternionf::Identity()},
        {Vector3f(0, 0, -inf), Quaternionf::Identity()},
        {Vector3f(1, 2, 3), Quaternionf(0, nan, 0, 1)},
        {Vector3f(1, 2, 3), Quaternionf::Identity()},
    };
    TestSupport::LogCapture log;
    std::vector<Object*> clientCopies;
    SetManagerInContext(kNetworkManagerSlot, m_Client);
    // The client's own Network.Instantiate makes only the finite one: the
    // others go as a peer could send them, with identifiers of its own.
    for (const Placement& placement : placements)
    {
        const Vector3f& p = placement.position;
        const Quaternionf& q = placement.rotation;
        if (!std::isfinite(p.x + p.y + p.z + q.x + q.y + q.z + q.w))
        {
            NetworkViewID id;
            ASSERT_TRUE(m_Client->AllocateViewID(id));
            SendInstantiateCall(*m_Client, m_Client->GetServerAddress(), ShipAsset(43), p, q, {id});
        }
        else
            clientCopies.push_back(m_Client->NetworkInstantiate(*prefab, p, q, 0));
    }
    SetManagerInContext(kNetworkManagerSlot, server);

    auto serverCopies = [&] {
        std::vector<NetworkView*> copies;
        for (NetworkView* view : server->GetAllViews())
            if (!view->GetViewID().IsSceneID() && view->GetGameObjectPtr() != prefab)
                copies.push_back(view);
        return copies;
    };
    ASSERT_TRUE(PumpUntil(*server, [&] { return !serverCopies().empty(); }));
    const std::vector<NetworkView*> copies = serverCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->GetGameObjectPtr()->GetTransform()->GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(log.CountContaining("Network.Instantiate from player " + std::to_string(m_Client->GetPlayerID()) +
                                  " was refused: its position or rotation is not finite"),
              3u);
    EXPECT_EQ(server->GetRPCBuffer().size(), 1u);

    DestroyObjectImmediate(copies[0]->GetGameObjectPtr());
    SetManagerInContext(kNetworkManagerSlot, m_Client);
    for (Object* copy : clientCopies)
        if (copy != nullptr)
            DestroyObjectImmediate(static_cast<GameObject*>(copy));
    SetManagerInContext(kNetworkManagerSlot, server);
}
// What the server passes on is tested the same way on the client: a copy at
// a value that is not finite is not made there, the client stays connected
// and takes the finite one behind it.
TEST_F(NetworkInstantiateFromFileTest, TheClientRefusesTheServersCopyPlacedAtAValueThatIsNotFinite)
{
    const auto [server, prefab] = ConnectClientToServerWithShipPrefab(44);
    ASSERT_NE(server, nullptr);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct ServerPlacement
    {
        Vector3f position;
        Quaternionf rotation;
    };
    const ServerPlacement placements[] = {
        {Vector3f(0, nan, 0), Quaternionf::Identity()},
        {Vector3f(inf, 0, 0), Quaternionf::Identity()},
        {Vector3f(1, 2, 3), Quaternionf(nan, 0, 0, 1)},
        {Vector3f(1, 2, 3), Quaternionf(0, 0, 0, -inf)},
        {Vector3f(4, 5, 6), Quaternionf::Identity()},
    };
    TestSupport::LogCapture log;
    std::vector<Object*> serverCopies;
    // The server's own Network.Instantiate makes only the finite one: the
    // others go as a server could send them, with identifiers of its own.
    SystemAddress clientAddress;
    for (const PlayerRecord& record : server->GetPlayerRecords())
        clientAddress = record.address;
    for (const ServerPlacement& placement : placements)
    {
        const Vector3f& p = placement.position;
        const Quaternionf& q = placement.rotation;
        if (!std::isfinite(p.x + p.y + p.z + q.x + q.y + q.z + q.w))
        {
            NetworkViewID id;
            ASSERT_TRUE(server->AllocateViewID(id));
            SendInstantiateCall(*server, clientAddress, ShipAsset(44), p, q, {id});
        }
        else
            serverCopies.push_back(server->NetworkInstantiate(*prefab, p, q, 0));
    }

    auto clientCopies = [&] {
        std::vector<NetworkView*> copies;
        for (NetworkView* view : m_Client->GetAllViews())
            if (!view->GetViewID().IsSceneID() && view->GetGameObjectPtr() != prefab)
                copies.push_back(view);
        return copies;
    };
    // Reliable and ordered: the finite copy arrives after the refused ones.
    ASSERT_TRUE(PumpUntil(*server, [&] { return !clientCopies().empty(); }));
    const std::vector<NetworkView*> copies = clientCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->GetGameObjectPtr()->GetTransform()->GetPosition(), Vector3f(4, 5, 6));
    const std::string refusal =
        "Network.Instantiate from " + m_Client->GetServerAddress().ToString() + " was refused: its position or rotation is not finite";
    EXPECT_EQ(log.CountContaining(refusal), 4u);
    EXPECT_TRUE(m_Client->IsClient()) << "a refused call keeps the connection";
    EXPECT_EQ(server->GetConnectionCount(), 1);

    SetManagerInContext(kNetworkManagerSlot, m_Client);
    DestroyObjectImmediate(copies[0]->GetGameObjectPtr());
    SetManagerInContext(kNetworkManagerSlot, server);
    for (Object* copy : serverCopies)
        if (copy != nullptr)
            DestroyObjectImmediate(static_cast<GameObject*>(copy));
}
// A script's own Network.Instantiate at a value that is not finite, on the
// server or a client, is refused with one error: no copy is made, no
// identifier taken, nothing sent or buffered, and the peers stay as they were.
TEST_F(NetworkInstantiateFromFileTest, AnInstantiationAtAValueThatIsNotFiniteIsRefusedWhereItIsAskedFor)
{
    const auto [server, prefab] = ConnectClientToServerWithShipPrefab(45);
    ASSERT_NE(server, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Refused
    {
        Vector3f position;
        Quaternionf rotation;
    };
    const Refused refused[] = {
        {Vector3f(nan, 0, 0), Quaternionf::Identity()},
        {Vector3f(0, -inf, 0), Quaternionf::Identity()},
        {Vector3f(1, 2, 3), Quaternionf(0, 0, inf, 1)},
        {Vector3f(1, 2, 3), Quaternionf(0, 0, 0, nan)},
    };
    const auto copiesOn = [&](NetworkManager& manager) {
        size_t copies = 0;
        for (NetworkView* view : manager.GetAllViews())
            copies += !view->GetViewID().IsSceneID() && view->GetGameObjectPtr() != prefab ? 1 : 0;
        return copies;
    };
    TestSupport::LogCapture log;
    for (NetworkManager* asking : {server, m_Client})
    {
        SetManagerInContext(kNetworkManagerSlot, asking);
        const uint32_t available = m_Client->GetViewIDAllocator().CountAvailableIDs();
        for (const Refused& placement : refused)
            EXPECT_EQ(asking->NetworkInstantiate(*prefab, placement.position, placement.rotation, 0), nullptr);
        EXPECT_EQ(m_Client->GetViewIDAllocator().CountAvailableIDs(), available) << "the client takes no identifier";
        SetManagerInContext(kNetworkManagerSlot, server);
    }
    EXPECT_EQ(log.CountContaining("Network.Instantiate was refused: its position or rotation is not finite"), 8u);
    // The pump would take anything sent: nothing arrives, and the server
    // keeps no call for late joiners.
    const size_t before = log.Count();
    int rounds = 0;
    PumpUntil(*server, [&] { return ++rounds > 200; });
    EXPECT_EQ(log.Count(), before);
    EXPECT_EQ(copiesOn(*server), 0u);
    EXPECT_EQ(copiesOn(*m_Client), 0u);
    EXPECT_TRUE(server->GetRPCBuffer().empty());
    EXPECT_TRUE(m_Client->IsClient());
}
} // namespace
