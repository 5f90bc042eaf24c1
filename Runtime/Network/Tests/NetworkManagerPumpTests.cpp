// The network manager's message pump: dispatch by id (after a timestamp),
// packets of the master server, the queue switch, the debug levels, the
// state send timer, and the messages a peer must not take from anyone.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Network/TestSupport/NetworkTestSupport.h"

using TestSupport::LogCapture;

namespace
{
const SystemAddress kPumpStranger = SystemAddress::FromText("127.0.0.1", 4001);

std::vector<uint8_t> PumpBytesOf(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A client init as a server writes it; `batchCount` may claim more batches
// than follow.
std::vector<uint8_t> PumpClientInit(int32_t ownID, uint32_t batchCount, std::vector<uint32_t> batches)
{
    BitStream stream;
    stream.Write(static_cast<uint8_t>(kNetMsgClientInit));
    stream.Write(int32_t{1});
    stream.Write(int32_t{0});
    stream.Write(ownID);
    stream.Write(uint32_t{50});
    stream.Write(batchCount);
    for (uint32_t batch : batches)
        stream.Write(batch);
    return PumpBytesOf(stream);
}

std::vector<int32_t>& PumpPausedCalls()
{
    static std::vector<int32_t> calls;
    return calls;
}

void PumpPausedCall(RpcParameters* parameters)
{
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    int32_t value = -1;
    stream.Read(value);
    PumpPausedCalls().push_back(value);
}

double s_PumpClock = 0.0;
double PumpVirtualClock()
{
    return s_PumpClock;
}
} // namespace

TEST_F(NetworkManagersTest, AnInactivePeerIsPumpedSilently)
{
    LogCapture log;
    NetworkManager& manager = AddManager("idle", 2);
    for (int frame = 0; frame < 30; ++frame)
        Pump(manager);
    EXPECT_FALSE(manager.GetPeer().IsActive());
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(network_test::ProbeRecords().empty());
}

TEST_F(NetworkManagersTest, PacketsAreDispatchedByTheirIdAfterATimestamp)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<std::string> errors; // "%s" for the sender
    };
    const Case cases[] = {
        {"ignored id", {1}, {}},
        {"timestamp shorter than 10 bytes", {27, 0, 0, 0, 0, 0, 0, 0, 9}, {"Unhandled message 27 from %s"}},
        {"timestamp alone", {27}, {"Unhandled message 27 from %s"}},
        {"timestamped id", {27, 0, 0, 0, 0, 0, 0, 0, 9, 200}, {"Unhandled message 200 from %s"}},
        {"timestamped tamper notice", {27, 0, 0, 0, 0, 0, 0, 0, 9, 26, 5}, {"A packet has been tampered with in transit."}},
        {"rpc cut short", {11, 0, 3}, {"Malformed RPC packet from %s: RPC name cut short"}},
        {"pong, logged as a plain line", {28, 0, 0}, {}},
        {"NAT result without the punch-through plug-in", {74, 1}, {"Unhandled message 74 from %s"}},
        {"state update for no view",
         {127, 0x00, 0x05},
         {"View ID SceneID: 257 Level Prefix: 0 not found during lookup. Strange behaviour may occur",
          "Received state update for view id' SceneID: 257 Level Prefix: 0' but the NetworkView doesn't exist"}},
        {"timestamped initial state for no view",
         {27, 0, 0, 0, 0, 0, 0, 0, 9, 128, 0x00, 0x05},
         {"View ID SceneID: 257 Level Prefix: 0 not found during lookup. Strange behaviour may occur",
          "Received state update for view id' SceneID: 257 Level Prefix: 0' but the NetworkView doesn't exist"}},
        {"state update too short for a view", {127}, {"A state update from %s was too short to name a view."}},
        {"relayed message from no proxy in use", {135, 0}, {"A relayed message from %s was ignored: it is not the proxy server this server uses."}},
        {"proxy answer from no proxy in use", {136, 0}, {"A proxy answer from %s was ignored: it is not the proxy server this server uses."}},
        {"unknown", {250}, {"Unhandled message 250 from %s"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetworkManager& manager = AddManager("manager");
        LogCapture log;
        Inject(manager, c.bytes, kPumpStranger);
        std::vector<std::string> errors;
        for (std::string error : c.errors)
        {
            const size_t at = error.find("%s");
            if (at != std::string::npos)
                error.replace(at, 2, kPumpStranger.ToString());
            errors.push_back(error);
        }
        EXPECT_EQ(log.Errors(), errors);
    }
}

TEST_F(NetworkManagersTest, PacketsOfTheMasterServerGoToItsInterface)
{
    MasterServerInterface& master = Make<MasterServerInterface>();
    const SystemAddress masterAddress = SystemAddress::FromText("127.0.0.1", 23466);
    master.SetMasterServerAddress(masterAddress);
    SetManagerInContext(kMasterServerInterfaceSlot, &master);
    NetworkManager& manager = AddManager("manager");
    LogCapture log;
    Inject(manager, {200, 0, 0, 0, 7}, masterAddress);
    Inject(manager, {15}, masterAddress);
    EXPECT_EQ(master.GetPacketsReceived(), 2u);
    EXPECT_EQ(master.GetRowIdentifier(), 7);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Failed to connect to master server at " + masterAddress.ToString()});
    EXPECT_EQ(MessagesOf("manager"), (std::vector<std::string>{"OnMasterServerEvent 3", "OnFailedToConnectToMasterServer 15"}))
        << "the interface's own messages only: the packets never reached HandlePacket";
    log.Clear();
    Inject(manager, {200}, kPumpStranger);
    EXPECT_EQ(master.GetPacketsReceived(), 2u);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Unhandled message 200 from " + kPumpStranger.ToString()});
}

TEST_F(NetworkManagersTest, AHandlerThatStopsTheQueueLeavesTheRestInThePeer)
{
    NetworkManager& server = StartServer();
    NetworkManager& a = AddManager("a");
    NetworkManager& b = AddManager("b");
    ASSERT_EQ(a.OpenConnection("127.0.0.1", server.GetPort(), nullptr), 0);
    ASSERT_EQ(b.OpenConnection("127.0.0.1", server.GetPort(), nullptr), 0);
    // Both join requests wait at the server before it takes either.
    ASSERT_TRUE(PumpUntil([&] { return a.GetServerAddress() == server.GetOwnAddress() && b.GetServerAddress() == server.GetOwnAddress(); },
                          {&server, &a, &b}));
    network_test::OnNextProbeMessage() = [&] { server.SetMessageQueueRunning(false); };
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 1; }, {&server, &a, &b}));
    PumpFor(200, {&server, &a, &b});
    EXPECT_EQ(server.GetConnectionCount(), 1) << "the second join stays in the peer";
    EXPECT_EQ(CountMessages("server", "OnPlayerConnected 2"), 0u);
    server.SetMessageQueueRunning(true);
    ASSERT_TRUE(PumpUntil([&] { return a.IsClient() && b.IsClient(); }));
    EXPECT_EQ(server.GetConnectionCount(), 2);
}

// A paused queue (a level loading, say) takes no packets for longer than a
// link may go unanswered: the links stay up, and what arrived meanwhile is
// handed out in order once the queue runs again.
TEST_F(NetworkManagersTest, APausedQueueKeepsItsLinksAndTakesWhatArrivedWhenItRunsAgain)
{
    NetPeerTimeouts timeouts = network_test::NetworkTestTimeouts();
    timeouts.linkTimeoutMinimumMs = 200;
    timeouts.linkTimeoutMaximumMs = 400;
    timeouts.pingIntervalMs = 50;
    NetworkManager& server = AddManager("server");
    server.SetPeerTimeouts(timeouts);
    ASSERT_TRUE(server.InitializeServer(4, 0, nullptr, "127.0.0.1"));
    NetworkManager& client = AddManager("client");
    client.SetPeerTimeouts(timeouts);
    client.RegisterRPC("PumpPausedCall", &PumpPausedCall);
    PumpPausedCalls().clear();
    ASSERT_EQ(client.OpenConnection("127.0.0.1", server.GetPort(), nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.IsClient() && server.GetConnectionCount() == 1; }));
    const SystemAddress clientAddress = server.GetPlayerRecords().at(0).address;

    client.SetMessageQueueRunning(false);
    for (int32_t value = 1; value <= 5; ++value)
    {
        BitStream parameters;
        parameters.Write(value);
        ASSERT_TRUE(server.GetPeer().Rpc("PumpPausedCall", &parameters, kNetReliableOrdered, clientAddress, false, nullptr));
        PumpFor(250);
    }
    EXPECT_TRUE(PumpPausedCalls().empty()) << "nothing is taken while the queue is paused";
    EXPECT_EQ(server.GetConnectionCount(), 1);
    EXPECT_TRUE(server.GetPeer().IsConnected(clientAddress));
    EXPECT_TRUE(client.IsClient());
    EXPECT_EQ(CountMessages("server", "OnPlayerDisconnected 1"), 0u);

    client.SetMessageQueueRunning(true);
    EXPECT_TRUE(PumpUntil([&] { return PumpPausedCalls().size() == 5; }));
    EXPECT_EQ(PumpPausedCalls(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(server.GetConnectionCount(), 1);
}

// A connected peer sending bad packets: the first lines of each second are
// logged one by one, as they read, and the rest counted in one line at most
// once a second, so a flood of them does not flood the log. The bound is the
// sender's: another peer's bad packet is still logged.
TEST_F(NetworkManagersTest, BadPacketsOfAPeerLogABoundedNumberOfLinesAndACount)
{
    NetworkManager& server = StartServer();
    NetworkManager& flooder = JoinClient(server, "flooder");
    NetworkManager& other = JoinClient(server, "other");
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 2; }));
    PumpFor(100);
    // The players as the server sees them.
    SystemAddress flooderAddress;
    SystemAddress otherAddress;
    for (const auto& record : server.GetPlayerRecords())
    {
        if (record.address.port == flooder.GetOwnAddress().port)
            flooderAddress = record.address;
        if (record.address.port == other.GetOwnAddress().port)
            otherAddress = record.address;
    }
    const std::string from = flooderAddress.ToString();
    struct BadPacket
    {
        std::vector<uint8_t> bytes;
        std::string error;
    };
    const BadPacket kinds[] = {
        {{250}, "Unhandled message 250 from " + from},
        {{127}, "A state update from " + from + " was too short to name a view."},
        {{135, 0}, "A relayed message from " + from + " was ignored: it is not the proxy server this server uses."},
        {{11, 0, 3}, "Malformed RPC packet from " + from + ": RPC name cut short"},
    };
    constexpr uint32_t kSent = 400;
    LogCapture log;
    const uint64_t started = NetPeer::GetTimeMs();
    for (uint32_t i = 0; i < kSent; ++i)
    {
        const BadPacket& kind = kinds[i % 4];
        ASSERT_TRUE(flooder.GetPeer().Send(kind.bytes.data(), static_cast<uint32_t>(kind.bytes.size()), kNetReliableOrdered,
                                           flooder.GetServerAddress(), false));
    }
    Pump(flooder);
    network_test::NetworkTestSleepMs(100);
    Pump(server);
    const std::vector<std::string> firstFrame = log.Errors();
    ASSERT_GT(firstFrame.size(), size_t{NetworkManager::kLoggedPacketErrorsPerSecond}) << "the flood arrived in one frame";
    const std::string countTail = " more errors about packets from " + from + " were not logged";
    ASSERT_EQ(firstFrame.size(), size_t{NetworkManager::kLoggedPacketErrorsPerSecond} + 1);
    for (uint32_t i = 0; i < NetworkManager::kLoggedPacketErrorsPerSecond; ++i)
    {
        EXPECT_EQ(firstFrame[i], kinds[i % 4].error) << "line " << i;
    }
    EXPECT_NE(firstFrame.back().find(countTail), std::string::npos) << firstFrame.back();
    PumpFor(300);

    // Any of the flood a later frame took is counted when a second has passed.
    log.Clear();
    const uint8_t bad[] = {250};
    ASSERT_TRUE(other.GetPeer().Send(bad, 1, kNetReliableOrdered, other.GetServerAddress(), false));
    const std::string otherLine = "Unhandled message 250 from " + otherAddress.ToString();
    ASSERT_TRUE(PumpUntil([&] { return log.Errors() == std::vector<std::string>{otherLine}; }));
    ASSERT_LT(NetPeer::GetTimeMs() - started, 1000u) << "the check below takes the first second's lines";
    network_test::NetworkTestSleepMs(1000 - (NetPeer::GetTimeMs() - started) + 50);
    PumpFor(50);
    uint32_t counted = 0;
    for (const std::string& line : firstFrame)
    {
        if (line.find(countTail) != std::string::npos)
            counted += static_cast<uint32_t>(std::stoul(line));
    }
    size_t countLines = 0;
    for (const std::string& line : log.Errors())
    {
        if (line == otherLine)
            continue;
        ASSERT_NE(line.find(countTail), std::string::npos) << line;
        counted += static_cast<uint32_t>(std::stoul(line));
        ++countLines;
    }
    EXPECT_LE(countLines, 1u);
    EXPECT_EQ(counted, kSent - NetworkManager::kLoggedPacketErrorsPerSecond) << "every line left out is counted";
    EXPECT_TRUE(server.GetPeer().IsConnected(flooderAddress));
}

TEST_F(NetworkManagersTest, DebugLevelsGateTheNetworkLogButNotTheTableErrors)
{
    struct Case
    {
        int32_t level;
        bool unhandledShown; // NetLogError
        bool infoShown;      // NetLogInfo
        bool fullShown;      // NetLogFull
    };
    const Case cases[] = {{-1, false, false, false}, {0, true, false, false}, {1, true, true, false}, {2, true, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        LogCapture log;
        NetworkManager& server = StartServer("server", 4, nullptr, c.level);
        JoinClient(server, "client");
        ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 1; }));
        Inject(server, {250}, kPumpStranger);
        Inject(server, {26}, kPumpStranger);
        EXPECT_FALSE(server.MaySendToPlayer(kPumpStranger, 0));
        const std::vector<std::string> messages = log.Messages();
        auto shown = [&](const std::string& text) { return std::find(messages.begin(), messages.end(), text) != messages.end(); };
        EXPECT_EQ(shown("Unhandled message 250 from " + kPumpStranger.ToString()), c.unhandledShown);
        EXPECT_TRUE(shown("A packet has been tampered with in transit.")) << "a table error shows at every level";
        EXPECT_EQ(shown("Sent initalization to player 1"), c.infoShown);
        EXPECT_EQ(shown("NetworkPlayer instance not found for address " + kPumpStranger.ToString() + ", probably not connected"),
                  c.infoShown);
        EXPECT_EQ(shown("Allocated 2 batches of size 50 for player 1"), c.fullShown);
        EXPECT_EQ(shown("Network protocol version 1 connected"), c.fullShown);
        server.Disconnect(0);
    }
}

TEST_F(NetworkManagersTest, StateGoesOutAtTheSendRateAndOnlyWithAPlayer)
{
    NetworkEnvironment environment;
    environment.realtimeSinceStart = &PumpVirtualClock;
    SetNetworkEnvironment(environment);
    s_PumpClock = 10.0;
    NetworkManager& server = StartServer();
    server.SetSendRate(10.0f);
    for (double t : {10.0, 11.0, 20.0})
    {
        s_PumpClock = t;
        Pump(server);
        EXPECT_EQ(server.GetLastSendTime(), -1.0) << "no player: no state at " << t;
    }
    JoinClient(server, "client");
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 1; }));
    struct Step
    {
        double now;
        double lastSend;
    };
    // From the first send on, at most one every 0.1 s of the clock.
    s_PumpClock = 30.0;
    Pump(server);
    EXPECT_EQ(server.GetLastSendTime(), 30.0);
    const Step steps[] = {{30.05, 30.0}, {30.1, 30.0}, {30.11, 30.11}, {30.2, 30.11}, {30.5, 30.5}, {30.5, 30.5}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.now);
        s_PumpClock = step.now;
        Pump(server);
        EXPECT_EQ(server.GetLastSendTime(), step.lastSend);
    }
    server.SetSendRate(0.0f);
    s_PumpClock = 100.0;
    Pump(server);
    EXPECT_EQ(server.GetLastSendTime(), 30.5) << "a send rate of 0 sends nothing";
}

TEST_F(NetworkManagersTest, ANewIncomingConnectionToANonServerIsClosed)
{
    LogCapture log;
    NetworkManager& manager = AddManager("manager");
    ASSERT_TRUE(manager.GetPeer().Startup(2, 0, "127.0.0.1"));
    manager.GetPeer().SetMaximumIncomingConnections(1);
    NetPeer raw;
    raw.SetTimeouts(network_test::NetworkTestTimeouts());
    ASSERT_TRUE(raw.Startup(1, 0, "127.0.0.1"));
    ASSERT_TRUE(raw.Connect("127.0.0.1", manager.GetPeer().GetOwnPort(), nullptr, 0));
    bool closed = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
            while (NetPacket* packet = raw.Receive())
            {
                closed = closed || packet->data[0] == kNetIdDisconnectionNotification;
                raw.DeallocatePacket(packet);
            }
            return closed;
        },
        {&manager}));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"New incoming connection but not a server."});
    EXPECT_EQ(manager.GetPeer().NumberOfConnections(), 0u);
    raw.Shutdown(0);
}

TEST_F(NetworkManagersTest, EngineMessagesFromTheWrongSideAreRefused)
{
    struct Case
    {
        const char* name;
        int role; // 0 disconnected, 1 server, 2 client that has joined, 3 client still connecting
        bool fromServer; // else from a stranger
        std::vector<uint8_t> bytes;
        std::string error; // "%s" for the sender
    };
    const std::vector<uint8_t> goodInit = PumpClientInit(7, 2, {0, 1});
    const Case cases[] = {
        {"client init to a server", 1, false, goodInit, "A client init from %s was ignored: this peer is a server."},
        {"client init while not connecting", 0, false, goodInit,
         "A client init from %s was ignored: it is not the server this peer is connecting to."},
        {"client init from a stranger", 3, false, goodInit,
         "A client init from %s was ignored: it is not the server this peer is connecting to."},
        {"second client init", 2, true, goodInit,
         "A client init from %s was ignored: it is not the server this peer is connecting to."},
        {"client init naming too many batches", 3, true, PumpClientInit(7, 3, {0, 1}),
         "A client init from %s was ignored: it names 3 batches but holds fewer."},
        {"client init naming 2^30 batches", 3, true, PumpClientInit(7, 0x40000000u, {0}),
         "A client init from %s was ignored: it names 1073741824 batches but holds fewer."},
        {"short client init", 3, true, {129, 0, 0, 0, 1, 0}, "A client init from %s was ignored: it is too short."},
        {"join request to a client", 2, true, {131, 0, 0, 0, 1}, "A join request from %s was ignored: this peer is not a server."},
        {"join request while disconnected", 0, false, {131, 0, 0, 0, 1},
         "A join request from %s was ignored: this peer is not a server."},
        {"remove-RPCs request to a client", 2, true, {130, 0, 0, 0, 0},
         "A request to remove RPCs from %s was ignored: only a server keeps RPCs."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        network_test::ProbeRecords().clear();
        NetworkManager* server = nullptr;
        NetworkManager& subject = c.role == 1 ? StartServer("subject") : AddManager("subject");
        if (c.role >= 2)
        {
            server = &StartServer("its server");
            if (c.role == 3)
            {
                // Joined at the link level, its join request not yet answered.
                ASSERT_EQ(subject.OpenConnection("127.0.0.1", server->GetPort(), nullptr), 0);
                ASSERT_TRUE(PumpUntil([&] { return !subject.GetServerAddress().IsUnassigned(); }, {&subject, server}));
            }
            else
            {
                ASSERT_EQ(subject.OpenConnection("127.0.0.1", server->GetPort(), nullptr), 0);
                ASSERT_TRUE(PumpUntil([&] { return subject.IsClient(); }, {&subject, server}));
            }
        }
        const SystemAddress from = c.fromServer && server != nullptr ? server->GetOwnAddress() : kPumpStranger;
        const int32_t peerType = subject.GetPeerType();
        const int32_t playerID = subject.GetPlayerID();
        const size_t batches = subject.GetViewIDAllocator().GetReceivedBatches().size();
        const size_t records = network_test::ProbeRecords().size();
        LogCapture log;
        Inject(subject, c.bytes, from);
        std::string error = c.error;
        error.replace(error.find("%s"), 2, from.ToString());
        EXPECT_EQ(log.Errors(), std::vector<std::string>{error});
        EXPECT_EQ(subject.GetPeerType(), peerType);
        EXPECT_EQ(subject.GetPlayerID(), playerID);
        EXPECT_EQ(subject.GetViewIDAllocator().GetReceivedBatches().size(), batches);
        EXPECT_EQ(network_test::ProbeRecords().size(), records) << "no script message";
        subject.Disconnect(0);
        if (server != nullptr)
            server->Disconnect(0);
    }
}

TEST_F(NetworkManagersTest, ASecondJoinRequestFromAPlayerIsRefused)
{
    NetworkManager& server = StartServer();
    NetworkManager& client = JoinClient(server, "client");
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 1; }));
    LogCapture log;
    BitStream join;
    join.Write(static_cast<uint8_t>(kNetMsgJoinRequest));
    join.Write(int32_t{1});
    ASSERT_TRUE(client.GetPeer().Send(join, kNetReliableOrdered, server.GetOwnAddress(), false));
    const std::string expected = "A second join request from " + client.GetOwnAddress().ToString() +
                                 " was refused: that address is already a connected player.";
    ASSERT_TRUE(PumpUntil([&] { return log.HasError(expected); }));
    EXPECT_EQ(server.GetConnectionCount(), 1);
    EXPECT_EQ(server.GetPlayerSlotBits(), std::vector<bool>{true});
    EXPECT_EQ(server.GetViewIDAllocator().GetBatchOwners().size(), 2u);
    EXPECT_EQ(server.GetHighestPlayerID(), 1);
    EXPECT_EQ(CountMessages("server", "OnPlayerConnected 2"), 0u);
    EXPECT_EQ(client.GetPlayerID(), 1);
}

TEST_F(NetworkManagersTest, GroupMasksGateSendingAndReceivingPerPlayer)
{
    NetworkManager& server = StartServer();
    NetworkManager& client = JoinClient(server, "client");
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 1; }));
    const SystemAddress address = client.GetOwnAddress();
    EXPECT_TRUE(server.MayReceiveGroup(address, 3));
    EXPECT_TRUE(server.SetPlayerReceivingEnabled(1, 3, false));
    EXPECT_FALSE(server.MayReceiveGroup(address, 3));
    EXPECT_FALSE(server.MayReceiveGroup(address, 35)) << "groups wrap at 32";
    EXPECT_TRUE(server.MayReceiveGroup(address, 4));
    EXPECT_TRUE(server.SetPlayerSendingEnabled(1, 0, false));
    EXPECT_FALSE(server.MaySendToPlayer(address, 0));
    EXPECT_TRUE(server.MaySendToPlayer(address, 1));
    EXPECT_FALSE(server.SetPlayerSendingEnabled(9, 0, false)) << "no player 9";
    server.SetSendingGroupEnabled(5, false);
    EXPECT_EQ(server.GetSendGroupMask(), ~(1u << 5));
    server.SetLevelPrefix(7);
    EXPECT_EQ(server.GetLevelPrefix(), 7u);
    server.Disconnect(0);
    EXPECT_EQ(server.GetSendGroupMask(), 0u);
    EXPECT_EQ(server.GetLevelPrefix(), 0u);
}

TEST_F(NetworkManagersTest, ThePeerLayersLinesGoToTheEngineLog)
{
    NetworkManager& manager = AddManager("manager");
    LogCapture log;
    EXPECT_FALSE(manager.InitializeServer(4, 0, nullptr, "not-an-address"));
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"NetPeer: not-an-address is not an IPv4 address to bind",
                                                      "Failed to initialize network interface. Is the listen port 0 already in use?"}));
    EXPECT_FALSE(manager.IsServer());
    EXPECT_TRUE(manager.InitializeServer(4, 0, nullptr, "127.0.0.1")) << "a failed start leaves the manager able to start";
    EXPECT_FALSE(manager.InitializeServer(4, 0, nullptr, "127.0.0.1"));
    EXPECT_TRUE(log.HasError("Cannot start a server: this peer is already running. Disconnect first."));
    EXPECT_EQ(manager.OpenConnection("127.0.0.1", 9, nullptr), -3) << "a server does not connect";
}

// A count beyond what the transport's host can hold is refused with the real
// bound, before any socket is opened; the largest one it holds starts.
TEST_F(NetworkManagersTest, AServerForMoreConnectionsThanTheTransportHoldsIsRefusedWithItsBound)
{
    NetworkManager& manager = AddManager("manager");
    const int refused[] = {-1, NetworkManager::kMaxServerConnections + 1, 4096, 65535, 65536};
    for (int count : refused)
    {
        SCOPED_TRACE(count);
        LogCapture log;
        EXPECT_FALSE(manager.InitializeServer(count, 0, nullptr, "127.0.0.1"));
        EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Cannot start a server for " + std::to_string(count) +
                                                          " connections: it takes 0 to 4094."}));
        EXPECT_FALSE(manager.IsServer());
        EXPECT_FALSE(manager.GetPeer().IsActive());
    }
    LogCapture log;
    ASSERT_TRUE(manager.InitializeServer(NetworkManager::kMaxServerConnections, 0, nullptr, "127.0.0.1"));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});
    EXPECT_EQ(manager.GetMaxConnections(), NetworkManager::kMaxServerConnections);
    manager.Disconnect(0);
}

TEST_F(NetworkManagersTest, AClientInitWithBatchesThatDoNotFitLogsOnceAndStillJoins)
{
    NetworkManager& server = StartServer();
    NetworkManager& client = AddManager("client");
    ASSERT_EQ(client.OpenConnection("127.0.0.1", server.GetPort(), nullptr), 0);
    // Joined at the link level; the server's own answer is not taken.
    ASSERT_TRUE(PumpUntil([&] { return !client.GetServerAddress().IsUnassigned(); }, {&client, &server}));
    LogCapture log;
    BitStream stream;
    stream.Write(static_cast<uint8_t>(kNetMsgClientInit));
    for (int32_t value : {1, 0, 4})
        stream.Write(value);
    stream.Write(uint32_t{0}); // batch size 0: no batch fits
    stream.Write(uint32_t{1000});
    for (uint32_t i = 0; i < 1000; ++i)
        stream.Write(i);
    Inject(client, PumpBytesOf(stream), client.GetServerAddress());
    EXPECT_EQ(log.Errors().size(), 1u) << testing::PrintToString(log.Errors());
    EXPECT_TRUE(client.IsClient());
    EXPECT_EQ(client.GetPlayerID(), 4);
    EXPECT_TRUE(client.GetViewIDAllocator().GetReceivedBatches().empty());
    EXPECT_EQ(MessagesOf("client"), std::vector<std::string>{"OnConnectedToServer 0"});
}

TEST_F(NetworkManagersTest, APeerThatFloodsIsTakenABudgetAFrameWithNothingLostOrReordered)
{
    NetworkManager& server = StartServer();
    server.RegisterRPC("PumpPausedCall", &PumpPausedCall);
    NetworkManager& client = JoinClient(server, "client");
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 1; }));
    // Calls numbered in the order sent: what the server's function was called
    // with shows what one update took and in which order.
    const int kFlood = 2 * NetworkManager::kMaxPacketsPerUpdate + 7;
    PumpPausedCalls().clear();
    for (int32_t i = 0; i < kFlood; ++i)
    {
        BitStream parameters;
        parameters.Write(i);
        ASSERT_TRUE(client.GetPeer().Rpc("PumpPausedCall", &parameters, kNetReliableOrdered, server.GetOwnAddress(), false, nullptr));
    }
    // The client's update puts them on the wire; all wait at the server before it takes any.
    Pump(client);
    network_test::NetworkTestSleepMs(50);
    std::vector<size_t> perUpdate;
    const uint64_t deadline = NetPeer::GetTimeMs() + 5000;
    while (PumpPausedCalls().size() < static_cast<size_t>(kFlood) && NetPeer::GetTimeMs() < deadline)
    {
        const size_t before = PumpPausedCalls().size();
        Pump(server);
        perUpdate.push_back(PumpPausedCalls().size() - before);
        Pump(client);
        network_test::NetworkTestSleepMs(1);
    }
    ASSERT_FALSE(perUpdate.empty());
    EXPECT_EQ(perUpdate.front(), static_cast<size_t>(NetworkManager::kMaxPacketsPerUpdate))
        << "the first update finds the whole flood waiting and takes its budget";
    for (size_t taken : perUpdate)
        EXPECT_LE(taken, static_cast<size_t>(NetworkManager::kMaxPacketsPerUpdate));
    const std::vector<int32_t> calls = PumpPausedCalls();
    ASSERT_EQ(calls.size(), static_cast<size_t>(kFlood)) << "every packet is taken by a later update";
    for (int32_t i = 0; i < kFlood; ++i)
    {
        ASSERT_EQ(calls[static_cast<size_t>(i)], i) << "packet " << i;
    }
    EXPECT_EQ(server.GetConnectionCount(), 1);
}

// Neither side turns a peer away for its protocol version: a server takes a
// join request of another version and answers with its init, and a client
// joins on an init of another version.
TEST_F(NetworkManagersTest, NoProtocolVersionIsRefusedOnEitherSide)
{
    NetworkManager& server = StartServer("server", 8, nullptr, 2);
    NetPeer raw;
    raw.SetTimeouts(network_test::NetworkTestTimeouts());
    ASSERT_TRUE(raw.Startup(1, 0, "127.0.0.1"));
    std::vector<uint8_t> heard; // first byte of each packet the raw peer got
    m_ExtraPumps.push_back([&] {
        while (NetPacket* packet = raw.Receive())
        {
            if (packet->length > 0)
                heard.push_back(packet->data[0]);
            raw.DeallocatePacket(packet);
        }
    });
    const auto heardId = [&](uint8_t id) { return std::find(heard.begin(), heard.end(), id) != heard.end(); };
    ASSERT_TRUE(raw.Connect("127.0.0.1", server.GetPort(), nullptr, 0));
    ASSERT_TRUE(PumpUntil([&] { return heardId(kNetIdConnectionRequestAccepted); }));
    {
        LogCapture log;
        BitStream join;
        join.Write(static_cast<uint8_t>(kNetMsgJoinRequest));
        join.Write(int32_t{99});
        ASSERT_TRUE(raw.Send(join, kNetReliableOrdered, SystemAddress::FromText("127.0.0.1", server.GetPort()), false));
        ASSERT_TRUE(PumpUntil([&] { return heardId(kNetMsgClientInit); }));
        EXPECT_EQ(server.GetPlayerRecords().size(), 1u);
        EXPECT_EQ(server.GetHighestPlayerID(), 1);
        const std::vector<std::string> lines = log.Messages();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Network protocol version 99 connected"), lines.end());
        EXPECT_TRUE(log.Errors().empty()) << testing::PrintToString(log.Errors());
    }
    m_ExtraPumps.clear();
    raw.Shutdown(0);

    NetworkManager& client = AddManager("client");
    ASSERT_EQ(client.OpenConnection("127.0.0.1", server.GetPort(), nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return !client.GetServerAddress().IsUnassigned(); }, {&client, &server}));
    LogCapture log;
    BitStream init;
    init.Write(static_cast<uint8_t>(kNetMsgClientInit));
    for (int32_t value : {99, 0, 4})
        init.Write(value);
    init.Write(uint32_t{50});
    init.Write(uint32_t{1});
    init.Write(uint32_t{3});
    Inject(client, PumpBytesOf(init), client.GetServerAddress());
    EXPECT_TRUE(log.Errors().empty()) << testing::PrintToString(log.Errors());
    EXPECT_TRUE(client.IsClient());
    EXPECT_EQ(client.GetPlayerID(), 4);
    EXPECT_EQ(client.GetViewIDAllocator().GetReceivedBatches(), std::vector<uint32_t>{3});
}
