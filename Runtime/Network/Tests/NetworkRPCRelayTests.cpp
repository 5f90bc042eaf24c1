// RPC sending, relaying and buffering between a server and clients on
// 127.0.0.1: who a relayed call reaches by mode, the buffer for late
// joiners, and removal of buffered calls on request.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Network/NetworkRPCDispatch.h"
#include "Runtime/Network/TestSupport/NetworkEngineStart.h"
#include "Runtime/Network/TestSupport/NetworkTestSupport.h"

using TestSupport::LogCapture;

namespace
{
struct RelayCallRecord
{
    std::string side;
    int32_t mode;
    int32_t value;
    bool sideWasClient;
};

std::vector<RelayCallRecord>& RelayCallRecords()
{
    static std::vector<RelayCallRecord> records;
    return records;
}

// The test's RPC: mode and value as two int32; the server relays it by mode.
void RelayTestCall(RpcParameters* parameters)
{
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, true);
    int32_t mode = -1;
    int32_t value = 0;
    stream.Read(mode);
    stream.Read(value);
    NetworkManager* manager = GetNetworkManager();
    RelayCallRecords().push_back({network_test::CurrentSide(), mode, value, manager != nullptr && manager->IsClient()});
    if (manager != nullptr && manager->IsServer())
    {
        const uint64_t timestamp = parameters->timestamp;
        manager->RelayRPC(parameters->name, mode, NetworkViewID::MakeSceneID(1), 0, parameters->hasTimestamp ? &timestamp : nullptr,
                          parameters->sender, &stream);
    }
}

bool RelayLogHas(const LogCapture& log, const std::string& line)
{
    const std::vector<std::string> messages = log.Messages();
    return std::find(messages.begin(), messages.end(), line) != messages.end();
}

std::vector<std::string> RelaySidesOf(int32_t value)
{
    std::vector<std::string> sides;
    for (const RelayCallRecord& record : RelayCallRecords())
    {
        if (record.value == value)
            sides.push_back(record.side);
    }
    return sides;
}
} // namespace

class NetworkRPCRelayTest : public NetworkManagersTest
{
protected:
    void SetUp() override
    {
        NetworkManagersTest::SetUp();
        RelayCallRecords().clear();
    }
    NetworkManager& Register(NetworkManager& manager)
    {
        manager.RegisterRPC("RelayTestCall", &RelayTestCall);
        return manager;
    }
    void Call(NetworkManager& client, int32_t mode, int32_t value)
    {
        BitStream parameters;
        parameters.Write(mode);
        parameters.Write(value);
        const uint64_t now = NetPeer::GetTimeMs();
        ASSERT_TRUE(client.GetPeer().Rpc("RelayTestCall", &parameters, kNetReliableOrdered, client.GetServerAddress(), false, &now));
    }
};

TEST_F(NetworkRPCRelayTest, ModesChooseWhomTheServerForwardsTo)
{
    NetworkManager& server = Register(StartServer("server", 8, nullptr, 1));
    NetworkManager& first = Register(JoinClient(server, "first"));
    NetworkManager& second = Register(JoinClient(server, "second"));
    (void)second;
    LogCapture log;
    Call(first, 2, 20);
    Call(first, 1, 10);
    Call(first, 0, 0);
    Call(first, 4, 40);
    Call(first, 6, 60);
    ASSERT_TRUE(PumpUntil([&] { return RelaySidesOf(60).size() == 2; }));
    PumpFor(30);
    EXPECT_EQ(RelaySidesOf(20), (std::vector<std::string>{"server", "second"}));
    EXPECT_EQ(RelaySidesOf(10), (std::vector<std::string>{"server", "second"}));
    EXPECT_EQ(RelaySidesOf(0), (std::vector<std::string>{"server"}));
    EXPECT_EQ(RelaySidesOf(40), (std::vector<std::string>{"server"}));
    EXPECT_EQ(RelaySidesOf(60), (std::vector<std::string>{"server", "second"}));
    ASSERT_EQ(server.GetRPCBuffer().size(), 2u);
    EXPECT_EQ(server.GetRPCBuffer()[0].sender, first.GetPlayerID());
    EXPECT_EQ(server.GetRPCBuffer()[0].parameters.size(), 8u);
    const std::vector<std::string> messages = log.Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Added RPC 'RelayTestCall' to buffer."), 2);
}

TEST_F(NetworkRPCRelayTest, AMode2CallFromTheOnlyPlayerGoesNowhere)
{
    NetworkManager& server = Register(StartServer());
    NetworkManager& only = Register(JoinClient(server, "only"));
    Call(only, 2, 7);
    ASSERT_TRUE(PumpUntil([&] { return RelaySidesOf(7).size() == 1; }));
    PumpFor(30);
    EXPECT_EQ(RelaySidesOf(7), (std::vector<std::string>{"server"}));
}

TEST_F(NetworkRPCRelayTest, ALateJoinerGetsTheBufferBeforeTheServerHearsOfIt)
{
    NetworkManager& server = Register(StartServer());
    NetworkManager& first = Register(JoinClient(server, "first"));
    Call(first, 6, 1);
    Call(first, 4, 2);
    ASSERT_TRUE(PumpUntil([&] { return server.GetRPCBuffer().size() == 2; }));
    // Whatever the server's scripts do on hearing of the player comes after
    // the buffer went out.
    network_test::OnNextProbeMessage() = [&server] {
        EXPECT_EQ(network_test::CurrentSide(), "server");
        server.RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    };
    NetworkManager& late = AddManager("late");
    Register(late);
    ASSERT_EQ(late.OpenConnection("127.0.0.1", server.GetPort(), nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return RelaySidesOf(2).size() == 2; }));
    EXPECT_TRUE(server.GetRPCBuffer().empty());
    std::vector<int32_t> lateValues;
    for (const RelayCallRecord& record : RelayCallRecords())
    {
        if (record.side == "late")
        {
            lateValues.push_back(record.value);
            EXPECT_TRUE(record.sideWasClient) << "a buffered call arrived before the client init";
        }
    }
    EXPECT_EQ(lateValues, (std::vector<int32_t>{1, 2}));
}

TEST_F(NetworkRPCRelayTest, BufferedCallsAreRemovedByPlayerViewAndGroup)
{
    NetworkManager& server = StartServer("server", 8, nullptr, 1);
    BitStream parameters;
    parameters.Write(int32_t{5});
    parameters.Write(true);
    server.AddRPCToBuffer("A", 1, NetworkViewID::MakeSceneID(1), 0, &parameters);
    server.AddRPCToBuffer("B", 2, NetworkViewID::MakeSceneID(1), 3, &parameters);
    server.AddRPCToBuffer("C", 1, NetworkViewID::MakeSceneID(2), 35, &parameters);
    // 33 bits of parameters keep 5 whole bytes.
    EXPECT_EQ(server.GetRPCBuffer()[0].parameters.size(), 5u);
    LogCapture log;
    server.RemoveRPCs(-1, NetworkViewID(), 0);
    EXPECT_TRUE(RelayLogHas(log, "0 RPC function were removed with RemoveRPC"));
    EXPECT_EQ(server.GetRPCBuffer().size(), 3u);
    server.RemoveRPCs(1, NetworkViewID(), 1u << 3);
    ASSERT_EQ(server.GetRPCBuffer().size(), 2u);
    EXPECT_EQ(server.GetRPCBuffer()[1].name, "B");
    EXPECT_TRUE(RelayLogHas(log, "RPC C with SceneID: 2 Level Prefix: 0, player ID 1 and group 35, removed from RPC buffer."));
    server.RemoveRPCs(-1, NetworkViewID::MakeSceneID(1), 0xFFFFFFFFu);
    EXPECT_TRUE(server.GetRPCBuffer().empty());
}

TEST_F(NetworkRPCRelayTest, AClientsRemoveRequestRemovesOnlyItsOwnCalls)
{
    NetworkManager& server = Register(StartServer());
    NetworkManager& first = Register(JoinClient(server, "first"));
    NetworkManager& second = Register(JoinClient(server, "second"));
    Call(first, 4, 1);
    Call(second, 4, 2);
    ASSERT_TRUE(PumpUntil([&] { return server.GetRPCBuffer().size() == 2; }));
    LogCapture log;
    // The first client asks to remove the second one's calls.
    first.RemoveRPCs(second.GetPlayerID(), NetworkViewID(), 0xFFFFFFFFu);
    ASSERT_TRUE(PumpUntil([&] { return server.GetRPCBuffer().size() == 1; }));
    EXPECT_EQ(server.GetRPCBuffer()[0].sender, second.GetPlayerID());
    EXPECT_TRUE(log.HasError("A request of player " + std::to_string(first.GetPlayerID()) + " to remove the RPCs of player " +
                             std::to_string(second.GetPlayerID()) + " removes only its own."));
}

namespace
{
size_t CountErrorsWith(const LogCapture& log, const std::string& part)
{
    const std::vector<std::string> errors = log.Errors();
    const auto mentions = [&](const std::string& error) { return error.find(part) != std::string::npos; };
    return static_cast<size_t>(std::count_if(errors.begin(), errors.end(), mentions));
}
} // namespace

// A player's buffered calls are kept up to a limit of its own and one of all
// players together; over it a call still runs and is passed on but is not
// kept, logged once until calls are removed. The server's own calls count
// for neither limit.
TEST_F(NetworkRPCRelayTest, BufferedCallsOfPlayersAreKeptUpToTheirLimits)
{
    NetworkManager& server = Register(StartServer());
    NetworkManager& first = Register(JoinClient(server, "first"));
    NetworkManager& second = Register(JoinClient(server, "second"));
    EXPECT_GE(server.GetMaxBufferedRPCBytesPerPlayer(), 1024u * 1024u);
    EXPECT_GE(server.GetMaxBufferedRPCBytes(), server.GetMaxBufferedRPCBytesPerPlayer());
    Call(first, 4, 1);
    ASSERT_TRUE(PumpUntil([&] { return server.GetRPCBuffer().size() == 1; }));
    const size_t entryBytes = server.GetBufferedRPCBytesOf(first.GetPlayerID());
    ASSERT_GT(entryBytes, 8u);
    server.SetMaxBufferedRPCBytesPerPlayer(3 * entryBytes);

    LogCapture log;
    for (int32_t value = 2; value <= 5; ++value)
        Call(first, 6, value);
    ASSERT_TRUE(PumpUntil([&] { return RelaySidesOf(5).size() == 2; }));
    EXPECT_EQ(RelaySidesOf(5), (std::vector<std::string>{"server", "second"}))
        << "a call over the limit is still passed on";
    EXPECT_EQ(server.GetRPCBuffer().size(), 3u);
    EXPECT_EQ(server.GetBufferedRPCBytesOf(first.GetPlayerID()), 3 * entryBytes);
    EXPECT_EQ(CountErrorsWith(log, "RPC 'RelayTestCall' of player " + std::to_string(first.GetPlayerID()) +
                                       " was not added to the RPC buffer: the player's buffered calls would exceed " +
                                       std::to_string(3 * entryBytes) + " bytes."),
              1u);

    // The server's own calls are not counted; the other player has a limit
    // of its own until all players together reach theirs.
    server.SetMaxBufferedRPCBytes(4 * entryBytes);
    BitStream own;
    own.Write(int32_t{0});
    own.Write(int32_t{0});
    for (int i = 0; i < 8; ++i)
        server.AddRPCToBuffer("RelayTestCall", server.GetPlayerID(), NetworkViewID::MakeSceneID(1), 0, &own);
    Call(second, 4, 10);
    Call(second, 4, 11);
    Call(second, 4, 12);
    ASSERT_TRUE(PumpUntil([&] { return RelaySidesOf(12).size() == 1; }));
    PumpFor(30);
    EXPECT_EQ(server.GetRPCBuffer().size(), 12u);
    EXPECT_EQ(server.GetBufferedRPCBytesOf(second.GetPlayerID()), entryBytes);
    EXPECT_EQ(CountErrorsWith(log, "the buffered calls of all players would exceed " + std::to_string(4 * entryBytes) +
                                       " bytes."),
              1u);

    // Removed calls make room again.
    first.RemoveRPCs(first.GetPlayerID(), NetworkViewID(), 0xFFFFFFFFu);
    ASSERT_TRUE(PumpUntil([&] { return server.GetBufferedRPCBytesOf(first.GetPlayerID()) == 0; }));
    Call(first, 4, 20);
    ASSERT_TRUE(PumpUntil([&] { return server.GetBufferedRPCBytesOf(first.GetPlayerID()) == entryBytes; }));
    EXPECT_EQ(server.GetRPCBuffer().back().sender, first.GetPlayerID());
    server.RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_EQ(server.GetBufferedRPCBytesOf(second.GetPlayerID()), 0u);
    EXPECT_EQ(server.GetBufferedRPCBytesOf(server.GetPlayerID()), 0u);
}

namespace
{
const SystemAddress kRelayStranger = SystemAddress::FromText("127.0.0.1", 4301);

// An RPC packet as the peer layer delivers it: no timestamp, the name, the
// parameter bit count (big-endian) and the bits.
std::vector<uint8_t> RelayRpcPacket(const std::string& name, const BitStream& parameters)
{
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(kNetIdRpc), 0, static_cast<uint8_t>(name.size())};
    bytes.insert(bytes.end(), name.begin(), name.end());
    const uint32_t bits = parameters.GetNumberOfBitsUsed();
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(bits >> shift));
    bytes.insert(bytes.end(), parameters.GetData(), parameters.GetData() + parameters.GetNumberOfBytesUsed());
    return bytes;
}
} // namespace

// A peer whose link is up but who has not joined has no player record: the
// server neither runs, buffers nor passes on its script calls, relays none
// of them to one player, and destroys nothing for it, not even a view of no
// batch (whose owner is as unknown as the stranger).
TEST_F(NetworkRPCRelayTest, CallsAndDestroysFromAPeerThatHasNotJoinedAreRefused)
{
    RegisterScriptRPC("RelayStrangerCall");
    NetworkManager& server = StartServer();
    NetworkManager& player = JoinClient(server, "player");
    NetworkView* view = nullptr;
    AsCurrent(server, [&] { view = MakeNetworkViewObject(1, NetworkView::kSyncOff); });
    struct Case
    {
        const char* name;
        std::string rpc;
        std::vector<uint8_t> parameters; // after the view identifier
        NetworkViewID view;
        std::string error;
    };
    const std::string stranger = kRelayStranger.ToString();
    const Case cases[] = {
        {"a call for everyone, buffered", "RelayStrangerCall", {0xC0}, NetworkViewID::MakeSceneID(1),
         "RPC 'RelayStrangerCall' from " + stranger + " was ignored: it is not a connected player."},
        {"a call for one player", "RelayStrangerCall", {0x70, 0, 0, 0, 0x10}, NetworkViewID::MakeSceneID(1),
         "RPC 'RelayStrangerCall' from " + stranger + " was ignored: it is not a connected player."},
        {"a destroy of a scene view", "__RPCNetworkDestroy", {}, NetworkViewID::MakeSceneID(1),
         "Network.Destroy from " + stranger + " was refused: it is not a connected player"},
        {"a destroy of a view of no batch", "__RPCNetworkDestroy", {}, NetworkViewID::MakeAllocatedID(30000),
         "Network.Destroy from " + stranger + " was refused: it is not a connected player"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitStream parameters;
        c.view.Pack(parameters);
        for (uint8_t byte : c.parameters)
            parameters.Write(byte);
        LogCapture log;
        Inject(server, RelayRpcPacket(c.rpc, parameters), kRelayStranger);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{c.error});
        EXPECT_TRUE(server.GetRPCBuffer().empty());
        EXPECT_NE(server.FindNetworkView(NetworkViewID::MakeSceneID(1)), nullptr);
        PumpFor(30);
        EXPECT_EQ(log.Errors().size(), 1u) << "nothing reached the player";
    }
    (void)player;
    DestroyGameObjectHierarchyImmediate(*view->GetGameObjectPtr());
}

// On a client only the server speaks for the game: a destroy from any other
// peer it is linked to leaves the view, one from the server takes it away
// (disabled at once, the object itself goes with the frame's delayed
// destroys).
TEST_F(NetworkRPCRelayTest, AClientTakesDestroysOnlyFromItsServer)
{
    NetworkManager& server = StartServer();
    NetworkManager& player = JoinClient(server, "player");
    NetworkView* serverView = nullptr;
    NetworkView* playerView = nullptr;
    AsCurrent(server, [&] { serverView = MakeNetworkViewObject(2, NetworkView::kSyncOff); });
    AsCurrent(player, [&] { playerView = MakeNetworkViewObject(2, NetworkView::kSyncOff); });
    BitStream parameters;
    NetworkViewID::MakeSceneID(2).Pack(parameters);
    {
        LogCapture log;
        Inject(player, RelayRpcPacket("__RPCNetworkDestroy", parameters), kRelayStranger);
        const std::string refused =
            "Network.Destroy from " + kRelayStranger.ToString() + " was refused: it is not a connected player";
        EXPECT_EQ(log.Errors(), std::vector<std::string>{refused});
        EXPECT_TRUE(playerView->GetEnabled());
    }
    AsCurrent(server, [&] { server.NetworkDestroy(NetworkViewID::MakeSceneID(2)); });
    EXPECT_TRUE(PumpUntil([&] { return !playerView->GetEnabled(); })) << "the server's destroy reached the player";
    DestroyGameObjectHierarchyImmediate(*serverView->GetGameObjectPtr());
    DestroyGameObjectHierarchyImmediate(*playerView->GetGameObjectPtr());
}

// Only a server passes a call on to one player (and clears the relay bit as
// it does): a client asked to pass one on, by its server or by another peer
// it is linked to, refuses, so nothing reaches the server as the client's.
TEST_F(NetworkRPCRelayTest, AClientPassesNoCallOnToOnePlayer)
{
    RegisterScriptRPC("RelayClientPassOnCall");
    NetworkManager& server = StartServer();
    NetworkManager& player = JoinClient(server, "player");
    struct Case
    {
        const char* name;
        SystemAddress from;
    };
    const Case cases[] = {
        {"from a stranger", kRelayStranger},
        {"from its server", player.GetServerAddress()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitStream parameters;
        NetworkViewID::MakeSceneID(1).Pack(parameters);
        // Mode 3 (one player), the relay bit, target player 0: the server.
        for (uint8_t byte : {0x70, 0, 0, 0, 0})
            parameters.Write(static_cast<uint8_t>(byte));
        LogCapture log;
        Inject(player, RelayRpcPacket("RelayClientPassOnCall", parameters), c.from);
        PumpFor(50);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"RPC 'RelayClientPassOnCall' from " + c.from.ToString() +
                                                         " was refused: only a server passes a call on to one player"})
            << "nothing reached the server";
    }
}

// A client asks for a batch when it runs low and gets one; a client that
// keeps asking is given batches only up to its share of the identifiers, so
// the rest of the space stays for the server and the other players.
TEST_F(NetworkRPCRelayTest, BatchRequestsAreAnsweredUpToAShareOfTheIdsPerPlayer)
{
    NetworkManager& server = StartServer();
    NetworkManager& greedy = JoinClient(server, "greedy");
    NetworkManager& other = JoinClient(server, "other");
    const NetworkViewIDAllocator& ids = server.GetViewIDAllocator();
    const uint32_t greedyID = static_cast<uint32_t>(greedy.GetPlayerID());
    const auto askForOneMore = [&](NetworkManager& client) {
        const size_t received = client.GetViewIDAllocator().GetReceivedBatches().size();
        NetworkViewID id;
        AsCurrent(client, [&] { EXPECT_TRUE(client.AllocateViewID(id)); });
        EXPECT_TRUE(PumpUntil([&] { return client.GetViewIDAllocator().GetReceivedBatches().size() == received + 1; },
                              {&server, &client}));
        EXPECT_EQ(client.GetViewIDAllocator().GetOutstandingRequests(), 0u);
    };
    askForOneMore(greedy);
    ASSERT_EQ(ids.CountBatchesOf(greedyID), 3u) << "two at the join, one on request";

    SystemAddress greedyAddress;
    for (const PlayerRecord& record : server.GetPlayerRecords())
        greedyAddress = record.playerID == greedy.GetPlayerID() ? record.address : greedyAddress;
    const uint32_t share = NetworkManager::kMaxViewIDsPerPlayer / ids.GetBatchSize();
    const std::vector<uint8_t> request = RelayRpcPacket("__RPCRequestViewIDBatch", BitStream());
    {
        LogCapture log;
        while (ids.CountBatchesOf(greedyID) < share)
            Inject(server, request, greedyAddress);
        EXPECT_TRUE(log.Errors().empty());
    }
    const size_t handedOut = ids.GetBatchOwners().size();
    const std::string refused = "Failed to send RPC batch to player " + std::to_string(greedyID) +
                                ": it already has its share of " + std::to_string(share) + " batches";
    for (int i = 0; i < 3; ++i)
    {
        LogCapture log;
        Inject(server, request, greedyAddress);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{refused});
    }
    EXPECT_EQ(ids.GetBatchOwners().size(), handedOut);
    EXPECT_EQ(ids.CountBatchesOf(greedyID), share);

    askForOneMore(other);
    const uint32_t otherBatch = other.GetViewIDAllocator().GetReceivedBatches().back();
    EXPECT_EQ(ids.FindOwner(otherBatch * ids.GetBatchSize(), NetworkViewID::kAllocated), other.GetPlayerID());
}

// A view not given an identifier yet has the all-zero one, and identifier 0
// lies in the first player's first batch: a destroy naming it, or one too
// short to name anything, is refused rather than taking such a view away.
TEST_F(NetworkRPCRelayTest, ADestroyThatNamesNoViewIsRefused)
{
    NetworkManager& server = StartServer();
    NetworkManager& first = JoinClient(server, "first");
    ASSERT_EQ(server.ViewIDOwner(NetworkViewID()), first.GetPlayerID());
    NetworkView* unassigned = nullptr;
    AsCurrent(server, [&] {
        unassigned = MakeNetworkViewObject(1, NetworkView::kSyncOff);
        unassigned->SetViewID(NetworkViewID());
    });
    SystemAddress firstAddress;
    for (const PlayerRecord& record : server.GetPlayerRecords())
        firstAddress = record.playerID == first.GetPlayerID() ? record.address : firstAddress;
    BitStream zero;
    NetworkViewID().Pack(zero);
    BitStream tooShort;
    tooShort.Write(static_cast<uint8_t>(0x40));
    const struct
    {
        const char* name;
        std::vector<uint8_t> packet;
    } cases[] = {
        {"the all-zero identifier", RelayRpcPacket("__RPCNetworkDestroy", zero)},
        {"a byte short of an identifier", RelayRpcPacket("__RPCNetworkDestroy", tooShort)},
        {"no parameters", RelayRpcPacket("__RPCNetworkDestroy", BitStream())},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Inject(server, c.packet, firstAddress);
        const std::string refused =
            "Network.Destroy from " + firstAddress.ToString() + " was refused: it names no view";
        EXPECT_EQ(log.Errors(), std::vector<std::string>{refused});
        EXPECT_TRUE(unassigned->GetEnabled());
    }
    DestroyGameObjectHierarchyImmediate(*unassigned->GetGameObjectPtr());
}

// A script call naming the all-zero identifier, or too short to name one,
// reaches no view: not one still without an identifier, not the buffer, and
// not the player a relayed call names.
TEST_F(NetworkRPCRelayTest, AScriptCallThatNamesNoViewIsRefused)
{
    RegisterScriptRPC("RelayNoViewCall");
    NetworkManager& server = StartServer();
    NetworkManager& first = JoinClient(server, "first");
    NetworkManager& second = JoinClient(server, "second");
    NetworkView* unassigned = nullptr;
    AsCurrent(server, [&] {
        unassigned = MakeNetworkViewObject(1, NetworkView::kSyncOff);
        unassigned->SetViewID(NetworkViewID());
    });
    SystemAddress firstAddress;
    for (const PlayerRecord& record : server.GetPlayerRecords())
        firstAddress = record.playerID == first.GetPlayerID() ? record.address : firstAddress;
    const auto zeroWith = [](const std::vector<uint8_t>& after) {
        BitStream parameters;
        NetworkViewID().Pack(parameters);
        for (uint8_t byte : after)
            parameters.Write(byte);
        return RelayRpcPacket("RelayNoViewCall", parameters);
    };
    const uint8_t secondID = static_cast<uint8_t>(second.GetPlayerID());
    BitStream tooShort;
    tooShort.Write(static_cast<uint8_t>(0x40));
    const struct
    {
        const char* name;
        std::vector<uint8_t> packet;
    } cases[] = {
        {"for everyone, buffered", zeroWith({0xC0})},
        {"for the server only", zeroWith({0x00})},
        {"for one player",
         zeroWith({0x70, 0, 0, static_cast<uint8_t>(secondID >> 4), static_cast<uint8_t>(secondID << 4)})},
        {"a byte short of an identifier", RelayRpcPacket("RelayNoViewCall", tooShort)},
        {"no parameters", RelayRpcPacket("RelayNoViewCall", BitStream())},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Inject(server, c.packet, firstAddress);
        const std::string refused =
            "RPC 'RelayNoViewCall' from " + firstAddress.ToString() + " was refused: it names no view";
        EXPECT_EQ(log.Errors(), std::vector<std::string>{refused});
        EXPECT_TRUE(server.GetRPCBuffer().empty());
        PumpFor(30);
        EXPECT_EQ(log.Errors().size(), 1u) << "nothing reached a player";
    }
    DestroyGameObjectHierarchyImmediate(*unassigned->GetGameObjectPtr());
}

// Removal keeps the other buffered calls in their order of arrival, with
// their parameters, whichever of them go.
TEST_F(NetworkRPCRelayTest, RemovingBufferedCallsKeepsTheRestInOrder)
{
    NetworkManager& server = StartServer();
    const struct
    {
        const char* name;
        int32_t sender;
        uint32_t view;
        uint32_t group;
    } entries[] = {
        {"a", 1, 1, 0}, {"b", 2, 1, 0}, {"c", 1, 2, 1}, {"d", 1, 1, 0}, {"e", 2, 2, 1},
        {"f", 1, 2, 0}, {"g", 2, 1, 1}, {"h", 1, 1, 1}, {"i", 2, 2, 0}, {"j", 1, 1, 0},
    };
    for (const auto& entry : entries)
    {
        BitStream parameters;
        parameters.Write(static_cast<uint8_t>(entry.name[0]));
        server.AddRPCToBuffer(entry.name, entry.sender, NetworkViewID::MakeSceneID(entry.view), entry.group,
                              &parameters);
    }
    const auto remaining = [&server] {
        std::string names;
        for (const NetworkManager::BufferedRPC& entry : server.GetRPCBuffer())
        {
            names += entry.name;
            EXPECT_EQ(entry.parameters, std::vector<uint8_t>{static_cast<uint8_t>(entry.name[0])}) << entry.name;
        }
        return names;
    };
    const struct
    {
        int32_t player;
        NetworkViewID view;
        uint32_t mask;
        const char* left;
    } steps[] = {
        {-1, NetworkViewID(), 1u << 2, "abcdefghij"},
        {2, NetworkViewID(), 0xFFFFFFFFu, "acdfhj"},
        {-1, NetworkViewID::MakeSceneID(2), 1u << 0, "acdhj"},
        {1, NetworkViewID::MakeSceneID(1), 1u << 0, "ch"},
        {-1, NetworkViewID(), 0xFFFFFFFFu, ""},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.left);
        server.RemoveRPCs(step.player, step.view, step.mask);
        EXPECT_EQ(remaining(), step.left);
    }
}

// Texts of the relay path kept as the engine has always written them: the
// server's full-level line for a call passed on to one player, and its error
// for a view-id batch asked for by a peer that has not joined (which gets none).
TEST_F(NetworkRPCRelayTest, TheRelayLinesKeepTheirWording)
{
    RegisterScriptRPC("RelayWordingCall");
    NetworkManager& server = StartServer();
    NetworkManager& player = JoinClient(server, "player");
    SystemAddress playerAddress;
    for (const PlayerRecord& record : server.GetPlayerRecords())
        playerAddress = record.playerID == player.GetPlayerID() ? record.address : playerAddress;
    BitStream parameters;
    NetworkViewID::MakeSceneID(1).Pack(parameters);
    // Mode 3 (one player), the relay bit, target player 5 (big-endian, after the 4 bits).
    for (uint8_t byte : {0x70, 0, 0, 0, 0x50})
        parameters.Write(static_cast<uint8_t>(byte));
    const std::vector<uint8_t> relayed = RelayRpcPacket("RelayWordingCall", parameters);
    for (int level : {1, 2})
    {
        SCOPED_TRACE(level);
        server.SetDebugLevel(level);
        LogCapture log;
        Inject(server, relayed, playerAddress);
        EXPECT_EQ(RelayLogHas(log, "Relay RPC to specifc target - player ID 5"), level == 2);
    }
    server.SetDebugLevel(0);

    const size_t handedOut = server.GetViewIDAllocator().GetBatchOwners().size();
    LogCapture log;
    Inject(server, RelayRpcPacket("__RPCRequestViewIDBatch", BitStream()), kRelayStranger);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Failed to send RPC batch to because he is not in the player list!"});
    EXPECT_EQ(server.GetViewIDAllocator().GetBatchOwners().size(), handedOut);
}

namespace
{
// What a script log handler does to the server at the first line it reacts to.
enum class RelayBufferReaction
{
    kRemoveEveryCall,
    kAddCalls,
    kDisconnect,
};

struct RelayBufferReactionCase
{
    const char* name;
    RelayBufferReaction reaction;
    const char* left; // the names of the calls the buffer holds afterwards
};

void RelayBufferReact(NetworkManager& server, RelayBufferReaction reaction)
{
    BitStream parameters;
    parameters.Write(int32_t{9});
    switch (reaction)
    {
    case RelayBufferReaction::kRemoveEveryCall:
        server.RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
        return;
    case RelayBufferReaction::kAddCalls:
        // Enough to move the buffer to a larger block.
        for (const char* name : {"x", "y", "z", "w", "v"})
            server.AddRPCToBuffer(name, 2, NetworkViewID::MakeSceneID(1), 1, &parameters);
        return;
    case RelayBufferReaction::kDisconnect:
        server.Disconnect(0);
        return;
    }
}

std::string RelayBufferNames(const NetworkManager& server)
{
    std::string names;
    for (const NetworkManager::BufferedRPC& entry : server.GetRPCBuffer())
        names += entry.name;
    return names;
}

void RelayFillBuffer(NetworkManager& server)
{
    BitStream parameters;
    parameters.Write(int32_t{5});
    server.AddRPCToBuffer("a", 1, NetworkViewID::MakeSceneID(1), 0, &parameters);
    server.AddRPCToBuffer("b", 2, NetworkViewID::MakeSceneID(1), 1, &parameters);
    server.AddRPCToBuffer("c", 1, NetworkViewID::MakeSceneID(2), 0, &parameters);
}
} // namespace

// Removing buffered calls logs a line for each (with debug level 1): a
// script log handler reacting to one may remove calls itself, add some or
// disconnect. The buffer is whole before any line goes out, and what the
// handler did stands.
TEST_F(NetworkRPCRelayTest, ALogHandlerThatChangesTheBufferWhileCallsAreRemovedLeavesItWhole)
{
    const RelayBufferReactionCase cases[] = {
        {"removes every call", RelayBufferReaction::kRemoveEveryCall, ""},
        {"adds calls", RelayBufferReaction::kAddCalls, "bxyzwv"},
        {"disconnects", RelayBufferReaction::kDisconnect, ""},
    };
    for (const RelayBufferReactionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        NetworkManager& server = StartServer(std::string("server ") + c.name, 8, nullptr, 1);
        RelayFillBuffer(server);
        {
            TestSupport::LogReaction reaction(kLogKindLog, "removed from RPC buffer.", [&] { RelayBufferReact(server, c.reaction); });
            AsCurrent(server, [&] { server.RemoveRPCs(-1, NetworkViewID(), 1u << 0); });
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(RelayBufferNames(server), c.left);
        EXPECT_TRUE(RelayLogHas(log, "RPC c with SceneID: 2 Level Prefix: 0, player ID 1 and group 0, removed from RPC buffer."));
        EXPECT_TRUE(RelayLogHas(log, "2 RPC function were removed with RemoveRPC"));
        // The byte counts follow what is left.
        EXPECT_EQ(server.GetBufferedRPCBytesOf(1), 0u);
        EXPECT_EQ(server.GetBufferedRPCBytesOf(2) == 0, std::string(c.left).empty());
        server.Disconnect(0);
    }
}

// A joiner whose link went before its join request was taken cannot be
// sent the buffered calls, and each failed send logs: a script log handler
// reacting to one may remove calls, add some or disconnect (which also takes
// the joiner's record away). Each call is taken from the buffer as it
// stands, so nothing freed or moved is read.
TEST_F(NetworkRPCRelayTest, ALogHandlerThatChangesTheBufferWhileAJoinerIsSentItLeavesItWhole)
{
    const RelayBufferReactionCase cases[] = {
        {"removes every call", RelayBufferReaction::kRemoveEveryCall, ""},
        {"adds calls", RelayBufferReaction::kAddCalls, "abcxyzwv"},
        {"disconnects", RelayBufferReaction::kDisconnect, ""},
    };
    for (const RelayBufferReactionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        NetworkManager& server = StartServer(std::string("server ") + c.name);
        RelayFillBuffer(server);
        {
            TestSupport::LogReaction reaction(kLogKindError, "Couldn't send buffered RPCs to client",
                                              [&] { RelayBufferReact(server, c.reaction); });
            Inject(server, {kNetMsgJoinRequest, 0, 0, 0, 1}, kRelayStranger);
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(RelayBufferNames(server), c.left);
        EXPECT_TRUE(log.HasError("Failed to send initialization message to new client"));
        // Every call the buffer held when it was reached was tried.
        const size_t tries = c.reaction == RelayBufferReaction::kAddCalls ? 8u : 1u;
        EXPECT_EQ(log.CountContaining("Couldn't send buffered RPCs to client"), tries);
        EXPECT_EQ(server.IsServer(), c.reaction != RelayBufferReaction::kDisconnect);
        // Its scripts hear of the joiner only while it is still a player.
        EXPECT_EQ(CountMessages(LabelOf(server), "OnPlayerConnected 1"), c.reaction != RelayBufferReaction::kDisconnect ? 1u : 0u);
        server.Disconnect(0);
    }
}
