// The network manager's connection life cycle over 127.0.0.1: joining with
// the client init, player ids and slots, refusals, leaving and lost links,
// and the quit.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Network/TestSupport/NetworkTestSupport.h"

using TestSupport::LogCapture;

namespace
{
bool ConnectionLogHas(const LogCapture& log, const std::string& message, int mode)
{
    for (const TestSupport::LoggedEntry& entry : log.Entries())
    {
        if (entry.message == message && entry.mode == mode)
            return true;
    }
    return false;
}

std::vector<uint8_t> ConnectionBytesOf(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}
} // namespace

TEST_F(NetworkManagersTest, JoiningClientsGetTheirInitIdsAndBatches)
{
    LogCapture log;
    NetworkManager& server = StartServer("server", 8, nullptr, 2);
    EXPECT_TRUE(server.IsServer());
    EXPECT_EQ(server.GetPlayerID(), 0);

    NetworkManager& a = JoinClient(server, "a", 1);
    NetworkManager& b = JoinClient(server, "b", 1);
    NetworkManager& c = JoinClient(server, "c", 1);
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 3; }));

    const NetworkManager* clients[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i)
    {
        const NetworkManager& client = *clients[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(client.GetPlayerID(), i + 1);
        EXPECT_EQ(client.GetPeerType(), NetworkManager::kClient);
        EXPECT_EQ(client.GetSendGroupMask(), 0xFFFFFFFFu);
        EXPECT_EQ(client.GetViewIDAllocator().GetBatchSize(), 50u);
        EXPECT_EQ(client.GetViewIDAllocator().GetReceivedBatches().size(), 2u);
        EXPECT_EQ(client.GetViewIDAllocator().GetServerPlayer(), 0u);
        ASSERT_EQ(client.GetConnectionCount(), 1);
        const PlayerRecord serverRecord = client.GetPlayerRecords()[0];
        EXPECT_EQ(serverRecord.playerID, 0);
        EXPECT_EQ(serverRecord.slotIndex, 0);
        EXPECT_EQ(serverRecord.address, server.GetOwnAddress());
        EXPECT_EQ(serverRecord.guidText, "") << "a client's record of the server has no GUID text";
        EXPECT_EQ(server.GetPlayerIDForAddress(client.GetOwnAddress()), i + 1);
        const std::string side = std::string(1, static_cast<char>('a' + i));
        EXPECT_EQ(MessagesOf(side), std::vector<std::string>{"OnConnectedToServer 0"});
        EXPECT_TRUE(ConnectionLogHas(log, "Set player ID to " + std::to_string(i + 1) + "\n", kLogModeLog));
        EXPECT_TRUE(ConnectionLogHas(log, "Sent initalization to player " + std::to_string(i + 1), kLogModeLog));
        EXPECT_TRUE(ConnectionLogHas(log, "Allocated 2 batches of size 50 for player " + std::to_string(i + 1), kLogModeLog));
    }
    EXPECT_EQ(MessagesOf("server"), (std::vector<std::string>{"OnPlayerConnected 1", "OnPlayerConnected 2", "OnPlayerConnected 3"}));
    // Each after its client init went out, the new record already listed.
    int32_t expectedCount = 1;
    for (const network_test::ProbeRecord& record : network_test::ProbeRecords())
    {
        if (record.side == "server")
        {
            EXPECT_EQ(record.connections, expectedCount++) << record.message << " " << record.value;
        }
    }
    const std::vector<PlayerRecord> records = server.GetPlayerRecords();
    for (size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(records[i].slotIndex, static_cast<int32_t>(i));
        EXPECT_FALSE(records[i].guidText.empty());
        EXPECT_EQ(records[i].receiveGroups, 0xFFFFFFFFu);
        EXPECT_EQ(records[i].sendGroups, 0xFFFFFFFFu);
    }
    EXPECT_EQ(server.GetViewIDAllocator().GetBatchOwners(), (std::vector<uint32_t>{1, 1, 2, 2, 3, 3})) << "two per player, in order";
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

TEST_F(NetworkManagersTest, TheClientInitHasTheEngineLayout)
{
    NetworkManager& server = StartServer();
    // A bare peer joins as another program would: the join request by hand.
    NetPeer raw;
    raw.SetTimeouts(network_test::NetworkTestTimeouts());
    ASSERT_TRUE(raw.Startup(1, 0, "127.0.0.1"));
    ASSERT_TRUE(raw.Connect("127.0.0.1", server.GetPort(), nullptr, 0));
    std::vector<uint8_t> init;
    auto drain = [&](uint8_t wanted) {
        while (NetPacket* packet = raw.Receive())
        {
            if (packet->length > 0 && packet->data[0] == wanted)
                init.assign(packet->data, packet->data + packet->length);
            raw.DeallocatePacket(packet);
        }
        return !init.empty();
    };
    ASSERT_TRUE(PumpUntil([&] { return drain(kNetIdConnectionRequestAccepted); }));
    init.clear();
    BitStream join;
    join.Write(static_cast<uint8_t>(kNetMsgJoinRequest));
    join.Write(int32_t{1});
    EXPECT_EQ(ConnectionBytesOf(join), (std::vector<uint8_t>{131, 0, 0, 0, 1}));
    ASSERT_TRUE(raw.Send(join, kNetReliableOrdered, server.GetOwnAddress(), false));
    ASSERT_TRUE(PumpUntil([&] { return drain(kNetMsgClientInit); }));

    // id; protocol 1; the server's id 0; the new id 1; batch size 50; two
    // batches, 0 and 1.
    const std::vector<uint8_t> expected = {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(init, expected);
    raw.Shutdown(0);
}

TEST_F(NetworkManagersTest, IdsAreNotReusedAfterALeaveButSlotsAre)
{
    NetworkManager& server = StartServer();
    NetworkManager& a = JoinClient(server, "a");
    NetworkManager& b = JoinClient(server, "b");
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 2; }));
    a.Disconnect(100);
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 1; }));
    EXPECT_EQ(server.GetPlayerSlotBits(), (std::vector<bool>{false, true}));

    NetworkManager& c = JoinClient(server, "c");
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 2; }));
    EXPECT_EQ(c.GetPlayerID(), 3);
    EXPECT_EQ(server.GetHighestPlayerID(), 3);
    const std::vector<PlayerRecord> records = server.GetPlayerRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].playerID, b.GetPlayerID());
    EXPECT_EQ(records[0].slotIndex, 1);
    EXPECT_EQ(records[1].playerID, 3);
    EXPECT_EQ(records[1].slotIndex, 0) << "the leaver's slot is taken again";
    EXPECT_EQ(server.GetPlayerSlotBits(), (std::vector<bool>{true, true}));
}

TEST_F(NetworkManagersTest, RefusedConnectionsReachScriptsWithTheirIds)
{
    struct Case
    {
        const char* name;
        int serverMax;      // -1: no server listens
        const char* serverPassword;
        const char* clientPassword;
        int fillers;        // clients joined first
        int expectedId;
        std::string error;  // with "%s" for the server's address
    };
    const Case cases[] = {
        {"nobody listens", -1, nullptr, nullptr, 0, 15,
         "The connection request to %s failed. Are you sure the server can be connected to?"},
        {"server full", 1, nullptr, nullptr, 1, 18, "The system we attempted to connect to is not accepting new connections."},
        {"wrong password", 4, "right", "wrong", 0, 23,
         "The remote system is using a password and has refused our connection because we did not set the correct password."},
        {"no password", 4, "right", nullptr, 0, 23,
         "The remote system is using a password and has refused our connection because we did not set the correct password."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        network_test::ProbeRecords().clear();
        uint16_t port = 0;
        NetworkManager* server = nullptr;
        if (c.serverMax >= 0)
        {
            server = &StartServer(std::string("server ") + c.name, c.serverMax, c.serverPassword);
            port = server->GetPort();
            for (int i = 0; i < c.fillers; ++i)
                JoinClient(*server, std::string("filler ") + c.name, 0, c.serverPassword);
        }
        else
        {
            // A port that was just free: bound, then released.
            NetPeer probe;
            ASSERT_TRUE(probe.Startup(1, 0, "127.0.0.1"));
            port = probe.GetOwnPort();
            probe.Shutdown(0);
        }
        LogCapture log;
        const std::string label = std::string("client ") + c.name;
        NetworkManager& client = AddManager(label);
        ASSERT_EQ(client.OpenConnection("127.0.0.1", port, c.clientPassword), 0);
        ASSERT_TRUE(PumpUntil([&] { return CountMessages(label, "OnFailedToConnect " + std::to_string(c.expectedId)) == 1; }))
            << testing::PrintToString(MessagesOf(label));
        std::string error = c.error;
        const size_t at = error.find("%s");
        if (at != std::string::npos)
            error.replace(at, 2, SystemAddress::FromText("127.0.0.1", port).ToString());
        EXPECT_TRUE(log.HasError(error)) << testing::PrintToString(log.Errors());
        EXPECT_FALSE(client.IsClient());
        EXPECT_EQ(MessagesOf(label).size(), 1u);
        client.Disconnect(0);
        if (server != nullptr)
            server->Disconnect(0);
    }
}

TEST_F(NetworkManagersTest, InjectedRefusalsAreReportedWhateverTheDebugLevel)
{
    struct Case
    {
        uint8_t id;
        bool fromProxy;
        const char* error; // "%s" for the sender
        int message;       // -1: no message
    };
    const Case cases[] = {
        {16, false,
         "Failed to connect to %s because this system is already connected. This can occur when the network connection is "
         "disconnected too quickly for the remote system to receive the disconnect notification, for example when using "
         "Network.Disconnect(0).",
         16},
        {21, false, "We preset an RSA public key which does not match what the system we connected to is using.", 21},
        {22, false, "We are banned from the system we attempted to connect to.", 22},
        {23, true, "The proxy server is using a password and has refused our connection because we did not set it correctly.", 23},
        {23, false, "The remote system is using a password and has refused our connection because we did not set the correct password.",
         23},
        {26, false, "A packet has been tampered with in transit.", -1},
    };
    const SystemAddress proxy = SystemAddress::FromText("127.0.0.1", 10746);
    const SystemAddress other = SystemAddress::FromText("127.0.0.1", 4000);
    for (int level : {0, 2})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.id) + (c.fromProxy ? " from the proxy" : "") + " at level " + std::to_string(level));
            network_test::ProbeRecords().clear();
            NetworkManager& client = AddManager("client", level);
            client.SetProxyAddress(proxy);
            const SystemAddress& from = c.fromProxy ? proxy : other;
            LogCapture log;
            Inject(client, {c.id}, from);
            std::string error = c.error;
            const size_t at = error.find("%s");
            if (at != std::string::npos)
                error.replace(at, 2, from.ToString());
            EXPECT_EQ(log.Errors(), std::vector<std::string>{error});
            if (c.message >= 0)
                EXPECT_EQ(MessagesOf("client"), std::vector<std::string>{"OnFailedToConnect " + std::to_string(c.message)});
            else
                EXPECT_TRUE(MessagesOf("client").empty());
        }
    }
}

TEST_F(NetworkManagersTest, LeavingIsSeenOnBothSides)
{
    // A client leaving with notice: the server drops it and tells scripts
    // while the record is still listed.
    {
        LogCapture log;
        NetworkManager& server = StartServer("server", 8, nullptr, 1);
        NetworkManager& client = JoinClient(server, "client");
        ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 1; }));
        const std::string clientAddress = client.GetOwnAddress().ToString();
        AsCurrent(client, [&] { client.Disconnect(100); });
        EXPECT_EQ(MessagesOf("client").back(), "OnDisconnectedFromServer 19") << "a local disconnect is 19";
        ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 0; }, {&server}));
        ASSERT_EQ(MessagesOf("server").back(), "OnPlayerDisconnected 1");
        EXPECT_EQ(network_test::ProbeRecords().back().connections, 1) << "sent while the record is still listed";
        EXPECT_TRUE(ConnectionLogHas(log, "A client has disconnected from this server. Player ID 1, IP " + clientAddress, kLogModeLog));
        server.Disconnect(0);
    }
    // The server leaving with notice, and a server that stops answering.
    struct Case
    {
        const char* name;
        bool serverPumpsOn; // false: the server goes silent instead
        int expected;
    };
    for (const Case& c : {Case{"notice", true, 19}, Case{"lost", false, 20}})
    {
        SCOPED_TRACE(c.name);
        network_test::ProbeRecords().clear();
        NetworkManager& server = StartServer();
        NetworkManager& client = AddManager("client");
        NetPeerTimeouts timeouts = network_test::NetworkTestTimeouts();
        timeouts.linkTimeoutMinimumMs = 100;
        timeouts.linkTimeoutMaximumMs = 200;
        timeouts.pingIntervalMs = 40;
        client.SetPeerTimeouts(timeouts);
        ASSERT_EQ(client.OpenConnection("127.0.0.1", server.GetPort(), nullptr), 0);
        ASSERT_TRUE(PumpUntil([&] { return client.IsClient() && server.GetConnectionCount() == 1; }));
        LogCapture log;
        if (c.serverPumpsOn)
            server.Disconnect(100);
        ASSERT_TRUE(PumpUntil([&] { return !MessagesOf("client").empty() && MessagesOf("client").back() != "OnConnectedToServer 0"; },
                              {&client}, 5000));
        EXPECT_EQ(MessagesOf("client").back(), "OnDisconnectedFromServer " + std::to_string(c.expected));
        EXPECT_TRUE(ConnectionLogHas(log, "The server has disconnected from the client. Most likely the server has shut down.", kLogModeLog));
        EXPECT_EQ(client.GetPeerType(), NetworkManager::kDisconnected);
        EXPECT_EQ(client.GetConnectionCount(), 0);
        server.Disconnect(0);
        client.Disconnect(0);
    }
}

TEST_F(NetworkManagersTest, QuittingClosesTheLinkOnlyWhileTheQuitStands)
{
    static bool s_QuitStands = false;
    NetworkEnvironment environment;
    environment.quitRequested = [] { return s_QuitStands; };
    SetNetworkEnvironment(environment);

    NetworkManager& server = StartServer();
    NetworkManager& client = JoinClient(server, "client");
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 1; }));

    s_QuitStands = false;
    AsCurrent(server, [&] { server.NetworkOnApplicationQuit(); });
    PumpFor(100);
    EXPECT_TRUE(server.IsServer());
    EXPECT_EQ(server.GetConnectionCount(), 1);
    EXPECT_TRUE(client.IsClient());
    EXPECT_TRUE(MessagesOf("client") == std::vector<std::string>{"OnConnectedToServer 0"});

    s_QuitStands = true;
    AsCurrent(server, [&] { server.NetworkOnApplicationQuit(); });
    EXPECT_FALSE(server.GetPeer().IsActive());
    EXPECT_EQ(server.GetPeerType(), NetworkManager::kDisconnected);
    EXPECT_EQ(MessagesOf("server").back(), "OnDisconnectedFromServer 19");
    ASSERT_TRUE(PumpUntil([&] { return !client.IsClient(); }, {&client}));
    EXPECT_EQ(MessagesOf("client").back(), "OnDisconnectedFromServer 19");
}

TEST_F(NetworkManagersTest, PasswordsNeverReachALogLine)
{
    LogCapture log;
    const char* const password = "hunter2-secret";
    NetworkManager& server = StartServer("server", 4, password, 2);
    EXPECT_TRUE(server.IsPasswordProtected());
    NetworkManager& client = JoinClient(server, "client", 2, password);
    EXPECT_TRUE(client.IsClient());
    NetworkManager& intruder = AddManager("intruder", 2);
    ASSERT_EQ(intruder.OpenConnection("127.0.0.1", server.GetPort(), "hunter2-wrong"), 0);
    ASSERT_TRUE(PumpUntil([&] { return CountMessages("intruder", "OnFailedToConnect 23") == 1; }));
    for (const std::string& message : log.Messages())
        EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
    server.Disconnect(0);
    EXPECT_FALSE(server.IsPasswordProtected()) << "a reset clears the password";
}

TEST_F(NetworkManagersTest, ConnectingAgainToTheSameServerIsRefusedAsAlreadyConnected)
{
    NetworkManager& server = StartServer();
    NetworkManager& client = AddManager("client");
    ASSERT_EQ(client.OpenConnection("127.0.0.1", server.GetPort(), nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return !client.GetServerAddress().IsUnassigned(); }, {&client, &server}));
    LogCapture log;
    ASSERT_EQ(client.OpenConnection("127.0.0.1", server.GetPort(), nullptr), 0) << "still connecting: the peer is asked again";
    ASSERT_TRUE(PumpUntil([&] { return CountMessages("client", "OnFailedToConnect 16") == 1; }));
    const std::string expected = "Failed to connect to " + server.GetOwnAddress().ToString() +
                                 " because this system is already connected. This can occur when the network connection is "
                                 "disconnected too quickly for the remote system to receive the disconnect notification, for "
                                 "example when using Network.Disconnect(0).";
    EXPECT_TRUE(log.HasError(expected)) << testing::PrintToString(log.Errors());
    // A joined client does not connect again.
    ASSERT_TRUE(PumpUntil([&] { return client.IsClient(); }));
    EXPECT_EQ(client.OpenConnection("127.0.0.1", server.GetPort(), nullptr), -3);
}

// A peer that hosted after it joined a server keeps no batch size of that
// server: one of 0, or one that leaves no second batch below the largest
// identifier, left it with no identifiers for itself or its players.
TEST_F(NetworkManagersTest, AServersBatchSizeIsItsOwnAfterJoiningAnother)
{
    for (uint32_t foreignBatchSize : {0u, 0xFFFFFFFFu, 0x20000000u})
    {
        SCOPED_TRACE(foreignBatchSize);
        // The former server: a bare peer that answers the join with a client
        // init of its own batch size.
        NetPeer foreign;
        foreign.SetTimeouts(network_test::NetworkTestTimeouts());
        ASSERT_TRUE(foreign.Startup(1, 0, "127.0.0.1"));
        foreign.SetMaximumIncomingConnections(1);
        m_ExtraPumps.push_back([&] {
            while (NetPacket* packet = foreign.Receive())
            {
                if (packet->length > 0 && packet->data[0] == kNetMsgJoinRequest)
                {
                    BitStream init;
                    init.Write(static_cast<uint8_t>(kNetMsgClientInit));
                    init.Write(int32_t{1});
                    init.Write(int32_t{0});
                    init.Write(int32_t{1});
                    init.Write(foreignBatchSize);
                    init.Write(uint32_t{1});
                    init.Write(uint32_t{0});
                    foreign.Send(init, kNetReliableOrdered, packet->systemAddress, false);
                }
                foreign.DeallocatePacket(packet);
            }
        });
        NetworkManager& host = AddManager("host");
        ASSERT_EQ(host.OpenConnection("127.0.0.1", foreign.GetOwnPort(), nullptr), 0);
        ASSERT_TRUE(PumpUntil([&] { return host.IsClient(); }, {&host}));
        EXPECT_EQ(host.GetViewIDAllocator().GetBatchSize(), foreignBatchSize);
        host.Disconnect(0);
        m_ExtraPumps.clear();
        foreign.Shutdown(0);

        ASSERT_TRUE(host.InitializeServer(4, 0, nullptr, "127.0.0.1"));
        EXPECT_EQ(host.GetViewIDAllocator().GetBatchSize(), 50u);
        NetworkViewID own;
        bool allocated = false;
        AsCurrent(host, [&] { allocated = host.AllocateViewID(own); });
        EXPECT_TRUE(allocated);
        NetworkManager& joiner = JoinClient(host, "joiner");
        EXPECT_EQ(joiner.GetViewIDAllocator().GetBatchSize(), 50u);
        EXPECT_EQ(joiner.GetViewIDAllocator().CountAvailableIDs(), 100u);
        joiner.Disconnect(0);
        host.Disconnect(0);
    }
}
