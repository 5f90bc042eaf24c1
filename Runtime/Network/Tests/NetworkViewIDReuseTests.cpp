// The view id batches of players who left: a server hands them out again once
// nothing it holds uses an identifier of them (no view, no buffered call), so
// clients that keep leaving and joining do not use up the identifier space;
// and when the space is used up, the server says so once and answers the
// requests it cannot meet, so a client does not wait for a batch for ever.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Network/StateStreamPacker.h"
#include "Runtime/Network/TestSupport/NetworkEngineStart.h"
#include "Runtime/Network/TestSupport/NetworkTestSupport.h"

using TestSupport::LogCapture;

namespace
{
constexpr const char* kViewIDReuseExhausted = "No view id batch left for player";

class NetworkViewIDReuseTest : public NetworkManagersTest
{
protected:
    // A client that has joined `server`, its client init taken.
    NetworkManager& Join(NetworkManager& server, const std::string& label)
    {
        const int32_t before = server.GetConnectionCount();
        NetworkManager& client = JoinClient(server, label);
        EXPECT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == before + 1; })) << label << " did not join";
        return client;
    }
    void Leave(NetworkManager& server, NetworkManager& client)
    {
        const int32_t before = server.GetConnectionCount();
        AsCurrent(client, [&] { client.Disconnect(100); });
        EXPECT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == before - 1; })) << LabelOf(client) << " did not leave";
    }
    static std::vector<uint32_t> BatchesOf(const NetworkManager& client) { return client.GetViewIDAllocator().GetReceivedBatches(); }
    // A ship with one unsynchronised view, the server's prefab `asset` (its
    // first word `tag`); clients add it as theirs.
    GameObject& AddShipPrefab(NetworkManager& server, uint32_t tag, GUID& asset)
    {
        GameObject& ship = MakeGameObject("Ship");
        AsCurrent(server, [&] {
            NetworkView& view = AddComponent<NetworkView>(ship);
            view.ResetToDefaults();
            view.SetStateSynchronization(NetworkView::kSyncOff);
        });
        asset.data[0] = tag;
        server.AddPrefab(asset, ship);
        return ship;
    }
};

// A player who left keeps a batch while a view of the server, a buffered
// call or a player sent its instantiation uses one of its identifiers; the
// rest go out again, lowest first, before batches never handed out.
TEST_F(NetworkViewIDReuseTest, ABatchOfAPlayerWhoLeftGoesOutAgainOnceNoViewOrBufferedCallUsesIt)
{
    NetworkManager& server = StartServer();
    GUID asset;
    GameObject& ship = AddShipPrefab(server, 0x1D5u, asset);

    NetworkManager& first = Join(server, "first");
    ASSERT_EQ(BatchesOf(first), (std::vector<uint32_t>{0, 1}));
    first.AddPrefab(asset, ship);
    AsCurrent(first, [&] { EXPECT_NE(first.NetworkInstantiate(ship, Vector3f(0, 0, 0), Quaternionf::Identity(), 0), nullptr); });
    const NetworkViewID shipID = NetworkViewID::MakeAllocatedID(1);
    NetworkView* serversCopy = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (NetworkView* view : server.GetAllViews())
            serversCopy = view->GetViewID() == shipID ? view : serversCopy;
        return serversCopy != nullptr && server.GetRPCBuffer().size() == 1;
    })) << "the server made the first player's ship and buffered its call";
    const int32_t firstID = first.GetPlayerID();
    // Its allocation left it fewer than the minimum: it asked for batch 2.
    ASSERT_TRUE(PumpUntil([&] { return BatchesOf(first).size() == 3; }));
    Leave(server, first);
    EXPECT_EQ(server.GetViewIDAllocator().GetReleasedBatches(), (std::set<uint32_t>{0, 1, 2}));
    EXPECT_EQ(server.ViewIDOwner(shipID), firstID) << "a batch stays its owner's until handed out again";

    NetworkManager& second = Join(server, "second");
    EXPECT_EQ(BatchesOf(second), (std::vector<uint32_t>{1, 2})) << "batch 0 holds the ship's identifier";
    EXPECT_EQ(server.ViewIDOwner(NetworkViewID::MakeAllocatedID(50)), second.GetPlayerID());

    // The ship goes; its buffered instantiation, which late joiners get, stays.
    AsCurrent(server, [&] { DestroyGameObjectHierarchyImmediate(*serversCopy->GetGameObjectPtr()); });
    NetworkManager& third = Join(server, "third");
    EXPECT_EQ(BatchesOf(third), (std::vector<uint32_t>{3, 4})) << "the buffered call names the ship's identifier";

    // The second and third players were sent the instantiation (from the
    // buffer) and no destroy: they may still hold the ship, whatever became
    // of the server's copy and of the buffered call.
    AsCurrent(server, [&] { server.RemoveRPCs(firstID, NetworkViewID(), 0xFFFFFFFFu); });
    ASSERT_TRUE(server.GetRPCBuffer().empty());
    NetworkManager& fourth = Join(server, "fourth");
    EXPECT_EQ(BatchesOf(fourth), (std::vector<uint32_t>{5, 6})) << "players still connected may hold the ship";
    Leave(server, second);
    Leave(server, third);
    NetworkManager& fifth = Join(server, "fifth");
    EXPECT_EQ(BatchesOf(fifth), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(server.ViewIDOwner(shipID), fifth.GetPlayerID());
    EXPECT_EQ(server.GetViewIDAllocator().GetReleasedBatches(), (std::set<uint32_t>{2, 3, 4}));
    EXPECT_EQ(server.GetViewIDAllocator().CountBatchesOf(static_cast<uint32_t>(firstID)), 0u);
    EXPECT_EQ(server.GetViewIDAllocator().CountBatchesOf(static_cast<uint32_t>(fifth.GetPlayerID())), 2u);
}

// A player that was passed on another's instantiation holds the copy until a
// destroy of it reaches that player, whatever the server did with its own
// copy: the batch of its identifier stays out of use while such a player is
// connected, after the owner has left and its calls are removed.
TEST_F(NetworkViewIDReuseTest, ABatchStaysOutOfUseWhileAPlayerMayStillHoldACopyOfItsView)
{
    const struct
    {
        const char* name;
        bool destroyedEverywhere;
        std::vector<uint32_t> nextBatches;
    } cases[] = {
        {"the server's copy destroyed there alone", false, {3, 4}},
        {"destroyed everywhere by its owner", true, {2, 3}},
    };
    uint32_t tag = 0x3B10u;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetworkManager& server = StartServer(std::string("server, ") + c.name);
        GUID asset;
        GameObject& ship = AddShipPrefab(server, tag++, asset);
        NetworkManager& watcher = Join(server, "watcher");
        watcher.AddPrefab(asset, ship);
        NetworkManager& owner = Join(server, "owner");
        owner.AddPrefab(asset, ship);
        ASSERT_EQ(BatchesOf(owner), (std::vector<uint32_t>{2, 3}));
        AsCurrent(owner, [&] { EXPECT_NE(owner.NetworkInstantiate(ship, Vector3f(0, 0, 0), Quaternionf::Identity(), 0), nullptr); });
        const auto copyOn = [&](NetworkManager& side) -> NetworkView* {
            for (NetworkView* view : side.GetAllViews())
            {
                if (view->GetGameObjectPtr() != &ship && view->GetViewID().GetID() / 50 == 2)
                    return view;
            }
            return nullptr;
        };
        ASSERT_TRUE(PumpUntil([&] { return copyOn(server) != nullptr && copyOn(watcher) != nullptr && BatchesOf(owner).size() == 3; }));
        const NetworkViewID shipID = copyOn(watcher)->GetViewID();
        if (c.destroyedEverywhere)
        {
            AsCurrent(owner, [&] { owner.NetworkDestroy(shipID); });
            ASSERT_TRUE(PumpUntil([&] { return !copyOn(server)->GetEnabled() && !copyOn(watcher)->GetEnabled(); }));
            // What the frame's delayed destroys do with the disabled copies.
            for (NetworkManager* side : {&server, &watcher})
                AsCurrent(*side, [&] { DestroyGameObjectHierarchyImmediate(*copyOn(*side)->GetGameObjectPtr()); });
        }
        else
        {
            AsCurrent(server, [&] { DestroyGameObjectHierarchyImmediate(*copyOn(server)->GetGameObjectPtr()); });
        }
        const int32_t ownerID = owner.GetPlayerID();
        AsCurrent(server, [&] { server.RemoveRPCs(ownerID, NetworkViewID(), 0xFFFFFFFFu); });
        ASSERT_TRUE(server.GetRPCBuffer().empty());
        Leave(server, owner);
        ASSERT_EQ(server.GetViewIDAllocator().GetReleasedBatches(), (std::set<uint32_t>{2, 3, 4}));

        NetworkManager& next = Join(server, "next");
        EXPECT_EQ(BatchesOf(next), c.nextBatches);
        EXPECT_EQ(copyOn(watcher) != nullptr, !c.destroyedEverywhere);
        if (!c.destroyedEverywhere)
        {
            // Once the watcher has left, nobody holds the ship.
            Leave(server, watcher);
            EXPECT_EQ(BatchesOf(Join(server, "after the watcher")), (std::vector<uint32_t>{0, 1}));
            EXPECT_EQ(BatchesOf(Join(server, "last")), (std::vector<uint32_t>{2, 5}));
            AsCurrent(watcher, [&] { DestroyGameObjectHierarchyImmediate(*copyOn(watcher)->GetGameObjectPtr()); });
        }
        AsCurrent(server, [&] { server.Disconnect(0); });
    }
}

// One client leaving and joining again and again takes the same batches
// back each time: the owner table does not grow with the joins.
TEST_F(NetworkViewIDReuseTest, AClientThatKeepsLeavingAndJoiningTakesItsBatchesBack)
{
    NetworkManager& server = StartServer();
    NetworkManager& client = AddManager("rejoiner");
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_EQ(client.OpenConnection("127.0.0.1", server.GetPort(), nullptr), 0);
        ASSERT_TRUE(PumpUntil([&] { return client.IsClient() && server.GetConnectionCount() == 1; }));
        EXPECT_EQ(BatchesOf(client), (std::vector<uint32_t>{0, 1}));
        Leave(server, client);
    }
    EXPECT_EQ(server.GetViewIDAllocator().GetBatchOwners().size(), 2u);
    EXPECT_EQ(server.GetHighestPlayerID(), 12);
}

// With every batch given out, the server logs that once and answers each
// request it cannot meet with a refusal the client logs; once a player
// leaves, the next request gets that player's batch.
TEST_F(NetworkViewIDReuseTest, AUsedUpIdSpaceIsLoggedOnceAndRequestsAreAnsweredUntilABatchIsFree)
{
    // Four batches in all, one to each joiner.
    NetworkManager& server = AddManager("server");
    ASSERT_TRUE(server.SetViewIDBatchSize(1u << 27));
    ASSERT_TRUE(server.InitializeServer(8, 0, nullptr, "127.0.0.1"));
    ASSERT_EQ(server.GetViewIDAllocator().CountPossibleBatches(), 4u);
    std::vector<NetworkManager*> holders;
    for (const char* label : {"a", "b", "c", "d"})
        holders.push_back(&Join(server, label));
    for (NetworkManager* holder : holders)
    {
        EXPECT_EQ(BatchesOf(*holder).size(), 1u);
    }

    LogCapture log;
    NetworkManager& late = Join(server, "late");
    EXPECT_TRUE(BatchesOf(late).empty());
    EXPECT_EQ(log.CountErrorsStartingWith(kViewIDReuseExhausted), 1u);
    const NetworkViewIDAllocator& lateIDs = late.GetViewIDAllocator();
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        SCOPED_TRACE(attempt);
        NetworkViewID id;
        AsCurrent(late, [&] { EXPECT_FALSE(late.AllocateViewID(id)); });
        EXPECT_EQ(lateIDs.GetOutstandingRequests(), 1u);
        EXPECT_TRUE(PumpUntil([&] { return lateIDs.GetOutstandingRequests() == 0; })) << "the refusal arrives";
        EXPECT_EQ(log.CountErrorsStartingWith("The server has no view id batch left to give"), static_cast<size_t>(attempt) + 1);
    }
    EXPECT_EQ(log.CountErrorsStartingWith(kViewIDReuseExhausted), 1u) << "the server logged it once";
    EXPECT_EQ(log.CountErrorsStartingWith("Refused view id batch"), 0u);

    const uint32_t freed = BatchesOf(*holders[1]).front();
    Leave(server, *holders[1]);
    NetworkViewID id;
    AsCurrent(late, [&] { EXPECT_FALSE(late.AllocateViewID(id)); });
    ASSERT_TRUE(PumpUntil([&] { return !BatchesOf(late).empty(); }));
    EXPECT_EQ(BatchesOf(late), std::vector<uint32_t>{freed});
    AsCurrent(late, [&] { EXPECT_TRUE(late.AllocateViewID(id)); });
    EXPECT_EQ(id.GetID() >> 27, freed);
    EXPECT_EQ(server.ViewIDOwner(id), late.GetPlayerID());
    EXPECT_EQ(log.CountErrorsStartingWith(kViewIDReuseExhausted), 1u);
}

TEST_F(NetworkViewIDReuseTest, ABatchSizeTheIdsCannotHoldIsRefused)
{
    struct Case
    {
        uint32_t size;
        bool taken;
    };
    const Case cases[] = {{0u, false}, {1u, true}, {1u << 29, true}, {(1u << 29) + 1, false}, {0xFFFFFFFFu, false}};
    NetworkManager& manager = AddManager("sized");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        LogCapture log;
        const uint32_t before = manager.GetViewIDBatchSize();
        EXPECT_EQ(manager.SetViewIDBatchSize(c.size), c.taken);
        EXPECT_EQ(manager.GetViewIDBatchSize(), c.taken ? c.size : before);
        EXPECT_EQ(log.CountErrorsStartingWith("A view id batch size of"), c.taken ? 0u : 1u);
    }
}
// The all-zero identifier stands for "no identifier": a client holding batch
// 0 that names it in an instantiate of its own is refused once, and the
// server neither makes the copy nor buffers or passes on the call; the
// client's genuine instantiate behind it is taken.
TEST_F(NetworkViewIDReuseTest, AnInstantiateNamingTheAllZeroViewIdIsRefusedEvenFromTheOwnerOfBatchZero)
{
    NetworkManager& server = StartServer();
    GUID asset;
    GameObject& ship = AddShipPrefab(server, 0x2E70u, asset);
    NetworkManager& forger = Join(server, "forger");
    ASSERT_EQ(BatchesOf(forger).front(), 0u);
    ASSERT_EQ(server.ViewIDOwner(NetworkViewID()), forger.GetPlayerID()) << "the forger owns batch 0";
    forger.AddPrefab(asset, ship);
    NetworkManager& watcher = Join(server, "watcher");
    watcher.AddPrefab(asset, ship);

    BitStream forged;
    {
        StateStreamPacker packer(forged, false);
        int32_t group = 0;
        packer.Serialize(group);
        for (uint32_t word : asset.data)
        {
            int32_t value = static_cast<int32_t>(word);
            packer.Serialize(value);
        }
        uint8_t wholePrefab = 255;
        packer.Serialize(wholePrefab);
        Vector3f position(1, 2, 3);
        packer.Serialize(position, 0.0f);
        Quaternionf rotation = Quaternionf::Identity();
        packer.Serialize(rotation, 0.0f);
        int32_t count = 1;
        packer.Serialize(count);
        NetworkViewID none;
        packer.Serialize(none);
    }
    LogCapture log;
    const uint64_t now = NetPeer::GetTimeMs();
    ASSERT_TRUE(forger.GetPeer().Rpc("__RPCNetworkInstantiate", &forged, kNetReliableOrdered, forger.GetServerAddress(), false, &now));
    Object* genuine = nullptr;
    AsCurrent(forger, [&] { genuine = forger.NetworkInstantiate(ship, Vector3f(4, 5, 6), Quaternionf::Identity(), 0); });
    ASSERT_NE(genuine, nullptr);

    auto copiesOn = [&](NetworkManager& side) {
        std::vector<NetworkView*> copies;
        for (NetworkView* view : side.GetAllViews())
            if (view->GetGameObjectPtr() != &ship)
                copies.push_back(view);
        return copies;
    };
    // Reliable and ordered: the genuine call arrives after the forged one.
    ASSERT_TRUE(PumpUntil([&] { return !copiesOn(server).empty() && !copiesOn(watcher).empty(); }));
    PumpFor(50);
    for (NetworkManager* side : {&server, &watcher})
    {
        SCOPED_TRACE(LabelOf(*side));
        const std::vector<NetworkView*> copies = copiesOn(*side);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_NE(copies[0]->GetViewID(), NetworkViewID());
        EXPECT_EQ(copies[0]->GetGameObjectPtr()->GetTransform()->GetPosition(), Vector3f(4, 5, 6));
    }
    EXPECT_EQ(log.CountErrorsStartingWith("Network.Instantiate from player " + std::to_string(forger.GetPlayerID()) +
                                          " was refused: it names view ID 'AllocatedID: 0', which is no view"),
              1u);
    EXPECT_EQ(log.Errors().size(), 1u) << testing::PrintToString(log.Errors());
    EXPECT_EQ(server.GetRPCBuffer().size(), 1u) << "only the genuine call is kept for late joiners";
    EXPECT_TRUE(forger.IsClient()) << "a refused call keeps the connection";

    for (NetworkManager* side : {&server, &watcher, &forger})
        AsCurrent(*side, [&] {
            for (NetworkView* copy : copiesOn(*side))
                DestroyGameObjectHierarchyImmediate(*copy->GetGameObjectPtr());
        });
}
} // namespace
