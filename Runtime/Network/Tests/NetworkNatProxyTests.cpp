// Connections opened directly, through the proxy server and through NAT
// punch-through, and the connection tester, against the stand-in servers on
// 127.0.0.1. The 5 s and 61 s waits run on a virtual clock.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "Platform/NetPeer/TestSupport/NetStandInServers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/TestSupport/NetworkTestSupport.h"

using TestSupport::LogCapture;

namespace
{
// Seconds shown by the virtual clock. Environments take the clock as a plain function pointer, so
// the value has to live outside the fixture. It moves only where a test assigns or adds to it, and
// NatProxyClockNow is read only after UseVirtualClock has installed it.
double s_NatProxyClock = 0.0;
double NatProxyClockNow()
{
    return s_NatProxyClock;
}

// One recorded call, held by value so that a test can compare it long after the handler has
// returned.
struct NatProxyRpcCall
{
    std::string name;
    SystemAddress sender;
    std::vector<uint8_t> bits;
};
// Server and client register the same handler, so calls received on either side land here in order
// of arrival: index 0 is the first call of the test, whoever received it. SetUp empties it because
// it outlives each fixture.
std::vector<NatProxyRpcCall> s_NatProxyRpcCalls;
void NatProxyRecordRpc(RpcParameters* call)
{
    NatProxyRpcCall record;
    record.name = call->name;
    record.sender = call->sender;
    // The length comes in bits and is rounded up to whole bytes: 32 bits copy 4 bytes, and 33
    // would copy 5.
    record.bits.assign(call->input, call->input + (call->numberOfBitsOfData + 7) / 8);
    s_NatProxyRpcCalls.push_back(record);
}

class NetworkNatProxyTest : public NetworkManagersTest
{
protected:
    void SetUp() override
    {
        NetworkManagersTest::SetUp();
        s_NatProxyRpcCalls.clear();
    }
    template<class Server>
    Server& AddStandIn()
    {
        m_StandIns.emplace_back(new Server);
        Server& server = static_cast<Server&>(*m_StandIns.back());
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function returns a reference.
        EXPECT_TRUE(server.Start());
        m_ExtraPumps.push_back([&server] { server.Pump(); });
        return server;
    }
    // Replaces the network environment with one whose clock stands at 1000 s until a test moves
    // s_NatProxyClock. Call it before starting the operation whose timeout is measured; otherwise
    // its start time and its later checks come from different clocks.
    void UseVirtualClock()
    {
        s_NatProxyClock = 1000.0;
        NetworkEnvironment environment;
        environment.realtimeSinceStart = &NatProxyClockNow;
        SetNetworkEnvironment(environment);
    }
    // Builds a reliable delta-compressed view on a new object while the given manager is current.
    // Two managers given the same sceneID get views with the same ID, which is what pairs a
    // server's object with the client's copy.
    NetworkView& NatProxyView(NetworkManager& manager, const char* name, uint32_t sceneID)
    {
        NetworkView* made = nullptr;
        AsCurrent(manager, [&] {
            GameObject& object = MakeGameObject(name);
            NetworkView& view = AddComponent<NetworkView>(object);
            view.ResetToDefaults();
            view.SetStateSynchronization(NetworkView::kSyncReliableDeltaCompressed);
            view.SetViewID(NetworkViewID::MakeSceneID(sceneID));
            made = &view;
        });
        return *made;
    }
    void TearDown() override
    {
        m_ExtraPumps.clear();
        NetworkManagersTest::TearDown();
        m_StandIns.clear();
    }
    std::vector<std::unique_ptr<net_stand_in::StandInServer>> m_StandIns;
};
} // namespace

// Pins the return values of OpenConnection: 0 when the attempt was started, -2 when the proxy
// cannot be resolved or connected to, and -3 when a direct connect is refused. Each block uses its
// own manager and log, so no error carries over from one to the next.
TEST_F(NetworkNatProxyTest, OpenConnectionAnswersByTheWayItConnects)
{
    // An unresolvable proxy.
    {
        NetworkManager& client = AddManager("unresolved");
        client.SetUseProxy(true);
        LogCapture log;
        EXPECT_EQ(client.OpenConnection("127.0.0.1", 4000, nullptr), -2);
        EXPECT_EQ(log.Errors(),
                  std::vector<std::string>{"Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server."});
    }
    // A proxy address set explicitly is used as it is: the host name is never looked up.
    {
        net_stand_in::StandInProxy& proxy = AddStandIn<net_stand_in::StandInProxy>();
        NetworkManager& client = AddManager("explicit", 1);
        client.SetUseProxy(true);
        // This name cannot resolve, so a lookup would fail and OpenConnection would give -2 as in
        // the block above. The 0 expected below shows that the explicit address won.
        client.SetProxyHostName("proxy.host.invalid");
        client.SetProxyAddress(proxy.Address());
        // Attached first so that the attempt has something to detach; without it the later check
        // that NAT is off would pass trivially.
        ASSERT_TRUE(client.AttachNatPunchthrough());
        EXPECT_TRUE(client.GetUseNat());
        LogCapture log;
        EXPECT_EQ(client.OpenConnection("127.0.0.1", 4000, nullptr), 0);
        EXPECT_FALSE(client.GetUseNat()) << "a connection attempt detaches the punch-through plug-in";
        EXPECT_TRUE(log.Errors().empty());
        EXPECT_EQ(log.CountMessage("Sent connect request to proxy at " + proxy.Address().ToString() + "\n"), 1u);
        EXPECT_EQ(log.CountMessage("Running as client. No player ID set yet."), 1u);
        // The attempt must leave the configured address as it was, neither cleared nor replaced by
        // a lookup.
        EXPECT_EQ(client.GetProxyAddress(), proxy.Address());
    }
    // Refused connects: every link slot of the peer is taken.
    for (bool viaProxy : {true, false})
    {
        SCOPED_TRACE(viaProxy ? "proxy" : "direct");
        NetworkManager& client = AddManager(viaProxy ? "full proxy" : "full direct");
        // A peer started with room for one link runs out of slots after very few connects, and
        // OpenConnection then has to work with this already started, full peer.
        ASSERT_TRUE(client.GetPeer().Startup(1, 0, "127.0.0.1"));
        int started = 0;
        // Each attempt goes to another port, so none is a repeat of an earlier target. The bound
        // of 8 ends the loop if the peer keeps accepting, and the assertion below turns that into
        // a failure.
        while (started < 8 && client.GetPeer().Connect("127.0.0.1", static_cast<uint16_t>(4100 + started), nullptr, 0))
            ++started;
        ASSERT_LT(started, 8) << "the peer's slots never ran out";
        if (viaProxy)
        {
            client.SetUseProxy(true);
            client.SetProxyAddress(SystemAddress::FromText("127.0.0.1", 4099));
        }
        LogCapture log;
        // The target port 4098 differs from the proxy's 4099 and from the ports used to fill the
        // slots. The proxied error must name 4099, which shows that the refused connect was the
        // one to the proxy and not one to the target.
        EXPECT_EQ(client.OpenConnection("127.0.0.1", 4098, nullptr), viaProxy ? -2 : -3);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{viaProxy ? "Failed to connect to proxy server at 127.0.0.1:4099\n"
                                                                  : "Failed to connect. This is caused by an incorrect parameters, internal "
                                                                    "error or too many existing connections."});
    }
}

// Scripts learn from the initialization message whether the relay works: -2 comes with a relay
// port and -1 without one. The proxy reports port 0 when it has none to give, and the server still
// initializes.
TEST_F(NetworkNatProxyTest, AServerGetsItsRelayPortFromTheProxy)
{
    for (uint16_t port : {uint16_t(41000), uint16_t(0)})
    {
        SCOPED_TRACE(port);
        // Probe records are shared by both passes, so each one starts from an empty list.
        network_test::ProbeRecords().clear();
        net_stand_in::StandInProxy& proxy = AddStandIn<net_stand_in::StandInProxy>();
        // Set before the server starts, because the proxy's answer to the server's init request
        // carries this value.
        proxy.relayPort = port;
        NetworkManager& server = AddManager(port != 0 ? "server" : "portless", 2);
        server.SetUseProxy(true);
        server.SetProxyAddress(proxy.Address());
        LogCapture log;
        ASSERT_TRUE(server.InitializeServer(8, 0, nullptr, "127.0.0.1"));
        const std::string expected = port != 0 ? "OnServerInitialized -2" : "OnServerInitialized -1";
        // InitializeServer returns before the proxy has answered, so the message is awaited rather
        // than checked at once.
        ASSERT_TRUE(PumpUntil([&] { return CountMessages(LabelOf(server), expected) == 1; }, {&server}));
        EXPECT_EQ(log.CountMessage("Sending init req. to proxy server at " + proxy.Address().ToString()), 1u);
        EXPECT_EQ(log.CountMessage("Proxy version 2"), 1u);
        if (port != 0)
        {
            EXPECT_EQ(log.CountMessage("Successfully initialized relay service from proxy server. Using port 41000."), 1u);
            EXPECT_EQ(server.GetRelayPort(), 41000);
        }
        else
            EXPECT_EQ(log.CountMessage("Failed to initialize relay service from proxy server. No available ports reported."), 1u);
        // Running without a relay port is logged as an ordinary message and not as an error, so
        // this holds in both passes.
        EXPECT_TRUE(log.Errors().empty());
    }
}

// Two conditions must both hold before relayed traffic or a proxy answer is accepted: the server
// uses a proxy, and the sender is that proxy. Each case breaks one of them, and the end of the
// test meets both.
TEST_F(NetworkNatProxyTest, OnlyTheProxyInUseSpeaksForRelayedClients)
{
    net_stand_in::StandInProxy& proxy = AddStandIn<net_stand_in::StandInProxy>();
    NetworkManager& server = AddManager("server");
    // The address is set but the proxy is not switched on, so starting the server asks for no
    // relay port. That is why the port can be expected to be 0 until an answer is injected.
    server.SetProxyAddress(proxy.Address());
    ASSERT_TRUE(server.InitializeServer(8, 0, nullptr, "127.0.0.1"));
    const SystemAddress stranger = SystemAddress::FromText("127.0.0.1", 5999);
    const SystemAddress client = SystemAddress::FromText("10.0.0.7", 7000);
    // A complete and valid relayed join: the relay id, the client's address, then the join request
    // with the two int32 versions. Being well formed, it can be refused only because of who sent
    // it.
    BitStream join;
    join.Write(static_cast<uint8_t>(kNetMsgRelayedFrom));
    WriteRelayAddress(join, client);
    join.Write(static_cast<uint8_t>(kNetMsgJoinRequest));
    join.Write(int32_t(2));
    join.Write(int32_t(1));
    const std::vector<uint8_t> joinBytes(join.GetData(), join.GetData() + join.GetNumberOfBytesUsed());
    // A proxy answer: its id, four bytes holding 1, and the port with the high byte first, so 0x10
    // 0x00 is read as 0x1000, or 4096.
    const std::vector<uint8_t> answer = {136, 0, 0, 0, 1, 0x10, 0x00};
    struct Case
    {
        const char* name;
        bool useProxy;
        SystemAddress from;
    };
    // The first case has the right sender with the proxy switched off, the second the wrong sender
    // with it switched on.
    const Case cases[] = {
        {"the proxy while none is in use", false, proxy.Address()},
        {"a stranger while the proxy is in use", true, stranger},
    };
    // The refused cases run before the accepted one, since they rely on the server still having no
    // player and no relay port.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        network_test::ProbeRecords().clear();
        server.SetUseProxy(c.useProxy);
        LogCapture log;
        Inject(server, joinBytes, c.from);
        Inject(server, answer, c.from);
        EXPECT_EQ(server.GetConnectionCount(), 0) << "no one may act as a relayed player";
        EXPECT_EQ(server.GetRelayPort(), 0);
        EXPECT_TRUE(MessagesOf("server").empty());
        EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                                    "A relayed message from " + c.from.ToString() + " was ignored: it is not the proxy server this server uses.",
                                    "A proxy answer from " + c.from.ToString() + " was ignored: it is not the proxy server this server uses."}));
    }
    // From the proxy in use both are taken.
    server.SetUseProxy(true);
    // Both messages are the same bytes as in the refused cases; only the setting and the sender
    // differ, which puts the outcome down to those alone.
    network_test::ProbeRecords().clear();
    Inject(server, joinBytes, proxy.Address());
    Inject(server, answer, proxy.Address());
    ASSERT_EQ(server.GetConnectionCount(), 1);
    EXPECT_TRUE(server.GetPlayerRecordTable()[0].relayed);
    EXPECT_EQ(server.GetPlayerRecordTable()[0].address, client);
    EXPECT_EQ(server.GetRelayPort(), 0x1000);
    // A relayed message too short for its client, and one of no known kind.
    LogCapture log;
    // After the id only two bytes are left, while a client address takes six: four for the IP and
    // two for the port.
    Inject(server, {135, 1, 2}, proxy.Address());
    // Here the address is complete, four bytes of IP and 0x1B58, which is port 7000. The reader
    // therefore gets as far as the inner id 99 and reports that number.
    Inject(server, {135, 0x80, 0xFF, 0xFF, 0xFE, 0x1B, 0x58, 99}, proxy.Address());
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"A relayed message from " + proxy.Address().ToString() + " was too short to name its client.",
                                                      "Unhandled relayed message 99 from " + proxy.Address().ToString()}));
}

// The proxy in use speaks only for the players it joined: a relayed call,
// state or leave naming a player linked directly is refused, and that
// player stays as it was.
TEST_F(NetworkNatProxyTest, TheProxyDoesNotSpeakForPlayersLinkedDirectly)
{
    net_stand_in::StandInProxy& proxy = AddStandIn<net_stand_in::StandInProxy>();
    NetworkManager& server = AddManager("server");
    server.SetUseProxy(true);
    server.SetProxyAddress(proxy.Address());
    ASSERT_TRUE(server.InitializeServer(8, 0, nullptr, "127.0.0.1"));
    server.RegisterRPC("NatProxyPing", &NatProxyRecordRpc);
    // Joined without the proxy, so the record's relayed flag stays false. The whole test depends
    // on that, hence the assertion on it below.
    JoinClient(server, "direct");
    ASSERT_EQ(server.GetConnectionCount(), 1);
    // A copy taken before any message is injected, so that the address and id expected later do
    // not come from a table the messages might have changed.
    const PlayerRecord player = server.GetPlayerRecordTable()[0];
    ASSERT_FALSE(player.relayed);

    BitStream rpc;
    BitStream parameters;
    parameters.Write(int32_t(5));
    ASSERT_TRUE(NetPeer::BuildRpcPacket(rpc, "NatProxyPing", &parameters, nullptr));
    BitStream state;
    state.Write(static_cast<uint8_t>(kNetMsgStateUpdate));
    NetworkViewID::MakeSceneID(1).Pack(state);
    // The inner id sits behind a timestamp of one id byte and eight bytes of time. The refusal
    // must name the initial state and not the timestamp, so the server has to look past the stamp
    // before it decides.
    BitStream stamped;
    stamped.Write(static_cast<uint8_t>(kNetIdTimestamp));
    stamped.Write(uint64_t(1234));
    stamped.Write(static_cast<uint8_t>(kNetMsgInitialState));
    NetworkViewID::MakeSceneID(1).Pack(stamped);
    // Pairs an inner message with the id that the log line is expected to report.
    struct Case
    {
        const char* name;
        const BitStream* inner;
        int innerID;
    };
    BitStream leave;
    leave.Write(static_cast<uint8_t>(kNetIdDisconnectionNotification));
    const Case cases[] = {
        {"a call", &rpc, kNetIdRpc},
        {"a leave", &leave, kNetIdDisconnectionNotification},
        {"a state update", &state, kNetMsgStateUpdate},
        {"a timestamped initial state", &stamped, kNetMsgInitialState},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The wrapper names the directly linked player as its client and is sent from the real
        // proxy. The sender check therefore passes, and only the check on how that player joined
        // can refuse it.
        BitStream message;
        message.Write(static_cast<uint8_t>(kNetMsgRelayedFrom));
        WriteRelayAddress(message, player.address);
        message.WriteBytes(c.inner->GetData(), c.inner->GetNumberOfBytesUsed());
        network_test::ProbeRecords().clear();
        LogCapture log;
        Inject(server, std::vector<uint8_t>(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed()), proxy.Address());
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"A relayed message " + std::to_string(c.innerID) + " from " +
                                                         proxy.Address().ToString() + " was ignored: player " +
                                                         std::to_string(player.playerID) + " at " + player.address.ToString() +
                                                         " did not join through the proxy server."});
        // The handler is registered under the name in the packet, so an empty list means the call
        // was stopped before dispatch and not that the name was unknown.
        EXPECT_TRUE(s_NatProxyRpcCalls.empty());
        EXPECT_TRUE(MessagesOf("server").empty());
        // Fatal on failure, because the next line indexes the table and the later cases need this
        // player still present.
        ASSERT_EQ(server.GetConnectionCount(), 1);
        EXPECT_EQ(server.GetPlayerRecordTable()[0].address, player.address);
    }
}

// Players the proxy speaks for take places of the server's maximum: a join
// past it is refused and logged, and a place a relayed player leaves is
// taken again.
TEST_F(NetworkNatProxyTest, RelayedJoinsStopAtTheServersMaximumConnections)
{
    net_stand_in::StandInProxy& proxy = AddStandIn<net_stand_in::StandInProxy>();
    NetworkManager& server = AddManager("server");
    server.SetUseProxy(true);
    server.SetProxyAddress(proxy.Address());
    // Two places make the limit reachable with a few injected joins.
    ASSERT_TRUE(server.InitializeServer(2, 0, nullptr, "127.0.0.1"));
    // Wraps a list of raw inner bytes as the proxy would: relay id, client address, then the bytes
    // unchanged. The same helper serves joins and leaves.
    const auto relayed = [](const SystemAddress& client, std::initializer_list<uint8_t> inner) {
        BitStream message;
        message.Write(static_cast<uint8_t>(kNetMsgRelayedFrom));
        WriteRelayAddress(message, client);
        for (uint8_t byte : inner)
            message.Write(byte);
        return std::vector<uint8_t>(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());
    };
    // 131, the proxy's int32 version and the client's int32 protocol version.
    const std::initializer_list<uint8_t> join = {kNetMsgJoinRequest, 0, 0, 0, 2, 0, 0, 0, 1};
    const char* const full = "through the proxy server was refused: this server already has the 2 players it takes.";
    // One injected message and the totals expected after it. The refusal count accumulates over
    // the whole run because the log is not cleared between steps.
    struct Step
    {
        const char* name;
        uint16_t clientPort;
        bool leaves;
        int32_t playersAfter;
        size_t refusalsAfter;
    };
    // Each step builds on the state left by the one before, so the order is fixed. For example,
    // port 7003 is refused while 7001 and 7002 are in, then accepted once 7001 has left, and the
    // refusal count stays at 2.
    const Step steps[] = {
        {"the first joins", 7001, false, 1, 0},
        {"the second joins", 7002, false, 2, 0},
        {"a third is refused", 7003, false, 2, 1},
        {"a fourth is refused as well", 7004, false, 2, 2},
        {"the first leaves", 7001, true, 1, 2},
        {"the third now joins", 7003, false, 2, 2},
    };
    LogCapture log;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // The clients share one IP and differ by port alone, so the server has to tell relayed
        // players apart by the full address.
        const SystemAddress client = SystemAddress::FromText("10.0.0.7", step.clientPort);
        Inject(server, relayed(client, step.leaves ? std::initializer_list<uint8_t>{kNetIdDisconnectionNotification} : join),
               proxy.Address());
        EXPECT_EQ(server.GetConnectionCount(), step.playersAfter);
        EXPECT_EQ(log.CountContaining(full), step.refusalsAfter);
    }
    // Refused joins take no player id.
    for (const char* message : {"OnPlayerConnected 1", "OnPlayerConnected 2", "OnPlayerConnected 3"})
        EXPECT_EQ(CountMessages("server", message), 1u) << message;
    // Still two slots, both taken: the late joiner filled the place the first player left. Its id
    // is nevertheless new. Ports 7001 and 7002 got 1 and 2, and 7003 gets 3; had the two refusals
    // used up ids, it would have got 5.
    EXPECT_EQ(server.GetPlayerSlotBits(), (std::vector<bool>{true, true}));
}

// Follows one proxied client through a whole session: join, state, calls in both directions, a
// view-ID request and the leave. The parts share one connection and must stay in this order.
TEST_F(NetworkNatProxyTest, AProxiedClientJoinsExchangesStateAndRPCsAndLeaves)
{
    net_stand_in::StandInProxy& proxy = AddStandIn<net_stand_in::StandInProxy>();
    NetworkManager& server = AddManager("server", 1);
    server.SetUseProxy(true);
    server.SetProxyAddress(proxy.Address());
    ASSERT_TRUE(server.InitializeServer(8, 0, nullptr, "127.0.0.1"));
    // A nonzero relay port shows that the proxy has answered this server, so the client is started
    // only after the proxy knows where to relay.
    ASSERT_TRUE(PumpUntil([&] { return server.GetRelayPort() != 0; }, {&server}));
    server.RegisterRPC("NatProxyPing", &NatProxyRecordRpc);

    NetworkManager& client = AddManager("client", 1);
    client.SetUseProxy(true);
    client.SetProxyAddress(proxy.Address());
    client.RegisterRPC("NatProxyPing", &NatProxyRecordRpc);
    LogCapture log;
    // The caller still passes the server's real address. The link itself goes to the proxy, which
    // is told the wanted server in the join request.
    ASSERT_EQ(client.OpenConnection("127.0.0.1", server.GetPort(), nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.IsClient() && server.GetConnectionCount() == 1; }));
    EXPECT_EQ(client.GetServerAddress(), proxy.Address()) << "everything for the server goes to the proxy";
    const PlayerRecord record = server.GetPlayerRecordTable()[0];
    EXPECT_TRUE(record.relayed);
    // The server has no direct link to this client; the address it stores is the one carried in
    // the relay wrapper.
    EXPECT_EQ(record.address, client.GetPeer().GetOwnAddress());
    EXPECT_EQ(log.CountMessage("Registering new proxied client " + record.address.ToString()), 1u);
    EXPECT_EQ(log.CountMessage("Sending init req. to " + SystemAddress::FromText("127.0.0.1", server.GetPort()).ToString() +
                               ", relayed through proxy"),
              1u);
    EXPECT_EQ(CountMessages("client", "OnConnectedToServer 0"), 1u);
    EXPECT_EQ(CountMessages("server", "OnPlayerConnected 1"), 1u);

    // State: the server's view reaches the client through the proxy.
    server.SetSendRate(200.0f);
    // Both views use scene ID 1. With different IDs the client would have no view to apply the
    // server's state to.
    NetworkView& serverView = NatProxyView(server, "Mover", 1);
    NetworkView& clientView = NatProxyView(client, "Copy", 1);
    serverView.GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(3.0f, 4.0f, 5.0f));
    // Waits on x alone and then checks z, so the whole position has to arrive together. Exact
    // comparison works because 3, 4 and 5 have exact float values.
    ASSERT_TRUE(PumpUntil([&] { return clientView.GetGameObjectPtr()->GetTransform()->GetPosition().x == 3.0f; }));
    EXPECT_EQ(clientView.GetGameObjectPtr()->GetTransform()->GetPosition().z, 5.0f);

    // RPCs both ways: the server sees the client's own address as the sender.
    BitStream parameters;
    parameters.Write(int32_t(77));
    // Sent to GetServerAddress, which for a proxied client is the proxy.
    ASSERT_TRUE(client.GetPeer().Rpc("NatProxyPing", &parameters, kNetReliableOrdered, client.GetServerAddress(), false, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return s_NatProxyRpcCalls.size() == 1; }));
    EXPECT_EQ(s_NatProxyRpcCalls[0].sender, record.address);
    // The player is picked by id: 1 is the id given in the OnPlayerConnected message above.
    AsCurrent(server, [&] { server.RelayRPCToPlayer("NatProxyPing", &parameters, 1); });
    ASSERT_TRUE(PumpUntil([&] { return s_NatProxyRpcCalls.size() == 2; }));
    // The two directions are not symmetric. The server reads the client's address from the
    // wrapper, while the client sees just its own link and so has the proxy as sender.
    EXPECT_EQ(s_NatProxyRpcCalls[1].sender, proxy.Address());
    // The int32 is written with the high byte first, so 77 arrives as 0, 0, 0, 77.
    EXPECT_EQ(s_NatProxyRpcCalls[1].bits, (std::vector<uint8_t>{0, 0, 0, 77}));

    // A view-ID batch the client asks for comes back through the proxy.
    NetworkViewID taken;
    // Taking an ID lowers the client's stock and leaves one request for a further batch
    // outstanding. The ID itself is handed out at once, without waiting for the reply.
    AsCurrent(client, [&] { EXPECT_TRUE(client.AllocateViewID(taken)); });
    EXPECT_EQ(client.GetViewIDAllocator().GetOutstandingRequests(), 1u);
    // Counted after the ID was taken and before any pumping, so the reply cannot be in yet and the
    // stock must then grow by exactly one batch.
    const uint32_t left = client.GetViewIDAllocator().CountAvailableIDs();
    ASSERT_TRUE(PumpUntil([&] { return client.GetViewIDAllocator().GetOutstandingRequests() == 0; }));
    EXPECT_EQ(client.GetViewIDAllocator().CountAvailableIDs(), left + client.GetViewIDAllocator().GetBatchSize());
    EXPECT_TRUE(log.Errors().empty());

    // The leave arrives as a relayed 19 and drops the player like a direct one.
    log.Clear();
    // The argument gives the disconnect time to send its notice; the server drops the player only
    // when that notice comes through the proxy.
    client.Disconnect(100);
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 0; }, {&server}));
    EXPECT_EQ(log.CountMessage("A proxied client has disconnected from this server. Player ID 1, IP " + record.address.ToString()), 1u);
    EXPECT_EQ(CountMessages("server", "OnPlayerDisconnected 1"), 1u);
}

// The client gives the correct password and is refused all the same: a server with a password
// takes no relayed joins at all.
TEST_F(NetworkNatProxyTest, APasswordProtectedServerRefusesRelayedJoins)
{
    net_stand_in::StandInProxy& proxy = AddStandIn<net_stand_in::StandInProxy>();
    NetworkManager& server = AddManager("server");
    server.SetUseProxy(true);
    server.SetProxyAddress(proxy.Address());
    ASSERT_TRUE(server.InitializeServer(8, 0, "secret", "127.0.0.1"));
    ASSERT_TRUE(PumpUntil([&] { return server.GetRelayPort() != 0; }, {&server}));
    NetworkManager& client = AddManager("client");
    client.SetUseProxy(true);
    client.SetProxyAddress(proxy.Address());
    LogCapture log;
    ASSERT_EQ(client.OpenConnection("127.0.0.1", server.GetPort(), "secret"), 0);
    const std::string refusal = "was refused: this server is password protected.";
    // A refusal changes no player count, so the log is the only thing to wait on. The text is
    // searched for within each line because the start of the line varies with the sender.
    ASSERT_TRUE(PumpUntil([&] {
        for (const std::string& error : log.Errors())
            if (error.find(refusal) != std::string::npos)
                return true;
        return false;
    }));
    // Keeps pumping after the refusal, so that a join still on its way would show up in the checks
    // below.
    PumpFor(100);
    EXPECT_EQ(server.GetConnectionCount(), 0);
    EXPECT_FALSE(client.IsClient());
    // The join request carries the password as its layout has it; no log line does.
    EXPECT_EQ(proxy.lastPassword, "secret");
    // The proxy was asked for the server's own address, so the join reached it complete and the
    // refusal came from the server.
    EXPECT_EQ(proxy.lastWanted, SystemAddress::FromText("127.0.0.1", server.GetPort()));
    for (const auto& entry : log.Entries())
        EXPECT_EQ(entry.message.find("secret"), std::string::npos) << entry.message;
}

TEST_F(NetworkNatProxyTest, PunchThroughFailuresReachScriptsOnlyWhenThisPeerStartedThem)
{
    net_stand_in::StandInFacilitator& facilitator = AddStandIn<net_stand_in::StandInFacilitator>();
    NetworkManager& client = AddManager("client");
    client.SetFacilitatorAddress(facilitator.Address());
    LogCapture log;
    // 0 means only that the attempt has begun. No peer with this guid is linked to the
    // facilitator, so the failure comes later as message 69. The log prints the guid in decimal:
    // 0x1234 is 4660.
    ASSERT_EQ(client.ConnectThroughNat(NetGuid{0x1234}, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return CountMessages("client", "OnFailedToConnect 69") == 1; }, {&client}));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"NAT target 4660 not connected to NAT facilitator " + facilitator.Address().ToString() + "\n"});

    // The message is null where scripts must hear nothing. In the error text, %s stands for the
    // sender, whose form depends on the notice.
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* error;
        const char* message;
    };
    // For 73 the top bit of the second byte tells who started the attempt: 0x80 means this peer
    // did and scripts are told, 0x00 means the other side did. With that byte absent it counts as
    // not started here. For 71 the eight bytes are the target guid, here 9. The 69 has one byte
    // where eight are needed, so it is logged and goes no further.
    const Case cases[] = {
        {{73, 0x80}, "Initiating NAT punchthrough attempt to target %s failed\n", "OnFailedToConnect 73"},
        {{73, 0x00}, "Receiving NAT punchthrough attempt from target %s failed\n", nullptr},
        {{73}, "Receiving NAT punchthrough attempt from target %s failed\n", nullptr},
        {{71, 0, 0, 0, 0, 0, 0, 0, 9}, "Connection to target 9 lost\n", "OnFailedToConnect 71"},
        {{69, 0}, "A NAT punch-through notice 69 from %s was too short.", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        network_test::ProbeRecords().clear();
        log.Clear();
        // Built by hand because the 73 messages name the sender by its guid, which has to be a
        // known value, 55. The packet points into the local copy of the bytes, so that copy must
        // outlive ProcessPacket.
        NetPacket packet;
        std::vector<uint8_t> bytes = c.bytes;
        packet.systemAddress = facilitator.Address();
        packet.guid = NetGuid{55};
        packet.length = static_cast<uint32_t>(bytes.size());
        packet.data = bytes.data();
        AsCurrent(client, [&] { client.ProcessPacket(packet); });
        std::string error = c.error;
        const size_t at = error.find("%s");
        // The too-short notice names the facilitator's address and the 73 lines name guid 55. The
        // 71 line has no placeholder and is compared as it stands.
        if (at != std::string::npos)
            error.replace(at, 2, std::string(c.bytes[0] == 69 ? facilitator.Address().ToString() : "55"));
        EXPECT_EQ(log.Errors(), std::vector<std::string>{error});
        if (c.message != nullptr)
            EXPECT_EQ(MessagesOf("client"), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(MessagesOf("client").empty());
    }
}

TEST_F(NetworkNatProxyTest, APunchThroughConnectsAndJoinsAndAServerKeepsItsFacilitator)
{
    // Held in a local pointer instead of AddStandIn, since the test destroys this facilitator
    // halfway. The pump checks the pointer on each run and does nothing once it is empty.
    std::unique_ptr<net_stand_in::StandInFacilitator> facilitator(new net_stand_in::StandInFacilitator);
    ASSERT_TRUE(facilitator->Start());
    m_ExtraPumps.push_back([&] {
        if (facilitator != nullptr)
            facilitator->Pump();
    });
    // Copied because the log lines are compared with it, and it has to be usable whatever happens
    // to the facilitator.
    const SystemAddress facilitatorAddress = facilitator->Address();
    NetworkManager& server = AddManager("server", 1);
    ASSERT_TRUE(server.InitializeServer(8, 0, nullptr, "127.0.0.1"));
    server.SetFacilitatorAddress(facilitatorAddress);
    LogCapture log;
    ASSERT_TRUE(server.AttachNatPunchthrough());
    EXPECT_TRUE(server.GetUseNat());
    // The server must be linked before the client asks for it; otherwise the facilitator would
    // answer that the target is not connected.
    ASSERT_TRUE(PumpUntil([&] { return log.CountMessage("Connected to facilitator at " + facilitatorAddress.ToString() + "\n") == 1; }));

    NetworkManager& client = AddManager("client", 1);
    client.SetFacilitatorAddress(facilitatorAddress);
    ASSERT_EQ(client.ConnectThroughNat(server.GetPeer().GetOwnGuid(), nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.IsClient() && server.GetConnectionCount() == 1; }));
    // After the punch the client is linked straight to the server, and the facilitator is no part
    // of that link.
    EXPECT_EQ(client.GetServerAddress(), SystemAddress::FromText("127.0.0.1", server.GetPort()));
    EXPECT_EQ(log.CountMessage("Successfully performed NAT punchthrough to " + client.GetServerAddress().ToString() + "\n"), 1u);
    EXPECT_EQ(log.CountMessage("Doing NAT punch through to " + server.GetPeer().GetOwnGuid().ToString() + " using " +
                               facilitatorAddress.ToString() + "\n"),
              1u);
    EXPECT_EQ(log.CountContaining("Successfully accepted NAT punchthrough connection from "), 1u);
    EXPECT_TRUE(log.Errors().empty());

    // A copy of a result from anyone but the facilitator is dropped by the plug-in.
    const uint8_t forged[2] = {74, 1};
    ASSERT_TRUE(server.GetPeer().Send(forged, sizeof(forged), kNetReliableOrdered, server.GetPlayerRecordTable()[0].address, false));
    PumpFor(100);
    // Still 1, the line from the real punch above; a second one would mean the copy was acted on.
    EXPECT_EQ(log.CountContaining("Successfully performed NAT punchthrough"), 1u);
    // Nor does a copy behind a timestamp pass, whichever way it goes.
    network_test::ProbeRecords().clear();
    // 27 and eight bytes of time come first, then the same result as before: the first id seen is
    // the timestamp's and not 74.
    const uint8_t stampedSuccess[] = {27, 0, 0, 0, 0, 0, 0, 0, 1, 74, 1};
    // The target guid is complete at eight bytes, so this notice cannot be turned away for being
    // too short.
    const uint8_t stampedTargetMissing[] = {27, 0, 0, 0, 0, 0, 0, 0, 1, 69, 0, 0, 0, 0, 0, 0, 0, 7};
    ASSERT_TRUE(server.GetPeer().Send(stampedSuccess, sizeof(stampedSuccess), kNetReliableOrdered,
                                      server.GetPlayerRecordTable()[0].address, false));
    ASSERT_TRUE(client.GetPeer().Send(stampedTargetMissing, sizeof(stampedTargetMissing), kNetReliableOrdered,
                                      client.GetServerAddress(), false));
    ASSERT_TRUE(PumpUntil([&] { return log.CountContaining("it came behind a timestamp") == 2; }));
    const std::string stampedRefusal = " was ignored: it came behind a timestamp, as no facilitator sends one.";
    std::vector<std::string> errors = log.Errors();
    // The two refusals are logged by different peers and their order depends on arrival. Sorting
    // fixes it, with the 69 line ahead of the 74 line.
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "A NAT punch-through result 69 from " + server.GetPlayerRecordTable()[0].address.ToString() + stampedRefusal,
                          "A NAT punch-through result 74 from " + client.GetServerAddress().ToString() + stampedRefusal}));
    EXPECT_EQ(log.CountContaining("Successfully performed NAT punchthrough"), 1u);
    EXPECT_TRUE(MessagesOf("server").empty());
    EXPECT_TRUE(MessagesOf("client").empty());
    // The facilitator goes away: the server links to it again.
    log.Clear();
    // Destroying the facilitator ends its link to the server. The server treats that as a loss to
    // repair and not as an error or a player leaving.
    facilitator.reset();
    ASSERT_TRUE(PumpUntil([&] { return log.CountMessage("Connection lost to NAT facilitator, reconnecting.\n") == 1; }, {&server}));
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(NetworkNatProxyTest, AnInternalConnectionTakesOnlyPongsFromThePingedAddresses)
{
    UseVirtualClock();
    NetworkManager& server = StartServer("server", 8, "secret");
    NetworkManager& client = AddManager("client", 1);
    const SystemAddress serverAddress = SystemAddress::FromText("127.0.0.1", server.GetPort());
    LogCapture log;
    // Pings the given addresses and returns. The connection itself starts only when one of them
    // answers with a pong.
    ASSERT_TRUE(client.ConnectInternally({serverAddress}, "secret"));
    // A pong from an address that was not pinged is logged and not taken.
    Inject(client, {28, 0, 0, 0, 0, 0, 0, 0, 0}, SystemAddress::FromText("127.0.0.1", 6001));
    // Still waiting for the real server, so the stray pong neither completed nor cancelled the
    // attempt.
    EXPECT_TRUE(client.IsInternalConnectionPending());
    EXPECT_EQ(log.CountMessage("Received pong from 127.0.0.1:6001"), 1u);
    ASSERT_TRUE(PumpUntil([&] { return client.IsClient(); }));
    EXPECT_FALSE(client.IsInternalConnectionPending());
    EXPECT_EQ(log.CountMessage("Received pong from " + serverAddress.ToString()), 1u);
    EXPECT_EQ(server.GetConnectionCount(), 1) << "the connection carried the server password";
    for (const auto& entry : log.Entries())
        EXPECT_EQ(entry.message.find("secret"), std::string::npos) << entry.message;

    // No pong within 5 s gives -5.
    NetworkManager& lonely = AddManager("lonely");
    ASSERT_TRUE(lonely.ConnectInternally({SystemAddress::FromText("127.0.0.1", 6002)}, nullptr));
    log.Clear();
    // The ping went out at 1000 s on the virtual clock, so 5.9 s have passed. The limit compares
    // whole seconds: 5 is not more than 5, and the attempt stays open.
    s_NatProxyClock += 5.9;
    Pump(lonely);
    EXPECT_TRUE(lonely.IsInternalConnectionPending()) << "5 whole seconds are not more than 5";
    // Now 6 s have passed, the first whole second above the limit.
    s_NatProxyClock += 0.1;
    Pump(lonely);
    EXPECT_FALSE(lonely.IsInternalConnectionPending());
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Unable to connect internally to NAT target(s), no response."});
    EXPECT_EQ(MessagesOf("lonely"), std::vector<std::string>{"OnFailedToConnect -5"});
}

TEST_F(NetworkNatProxyTest, TheConnectionTesterClassifiesTheNatType)
{
    struct Case
    {
        uint8_t natType;
        int32_t status;
    };
    // NAT type reported by the tester against the status it becomes. Types 0 to 4 are known; 5 is
    // the first value beyond them and 200 one far beyond, and both end as -2 with an error logged.
    const Case cases[] = {{0, 2}, {1, 7}, {2, 8}, {3, 5}, {4, 6}, {5, -2}, {200, -2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.natType));
        net_stand_in::StandInConnectionTester& tester = AddStandIn<net_stand_in::StandInConnectionTester>();
        tester.natType = c.natType;
        NetworkManager& manager = AddManager("manager", 1);
        manager.SetConnectionTesterAddress(tester.Address());
        LogCapture log;
        // -1 stands for a test without a result yet. The waits in these tests rely on it: the
        // status leaves -1 once, when the test ends.
        EXPECT_EQ(manager.TestConnection(true), -1);
        ASSERT_TRUE(PumpUntil([&] { return manager.GetTesterStatus() != -1; }, {&manager}));
        EXPECT_EQ(manager.GetTesterStatus(), c.status);
        EXPECT_EQ(log.CountMessage("Starting NAT connection test."), 1u);
        if (c.status == -2)
            EXPECT_EQ(log.Errors(), std::vector<std::string>{"Connection Tester returned invalid NAT type."});
        else
            EXPECT_TRUE(log.Errors().empty());
        EXPECT_FALSE(manager.GetConnectionTester()->GetPeer().IsActive()) << "the tester's peer shuts down with the result";
        // Quitting discards the tester object and puts the status back to -1, so after it -1 means
        // no test at all. A pointer from GetConnectionTester must not be kept across this call.
        AsCurrent(manager, [&] { manager.NetworkOnApplicationQuit(); });
        EXPECT_EQ(manager.GetTesterStatus(), -1);
        EXPECT_EQ(manager.GetConnectionTester(), nullptr);
    }
}

// Passing false asks whether the tester can reach this host's port, where true asks for the NAT
// type. There are three endings: the tester says it could not connect, it does connect, or it
// stays silent.
TEST_F(NetworkNatProxyTest, AReachabilityTestEndsByTheTestersAnswerOrItsSilence)
{
    // The tester cannot reach this host: 254 gives 3.
    {
        net_stand_in::StandInConnectionTester& tester = AddStandIn<net_stand_in::StandInConnectionTester>();
        tester.connectBack = false;
        NetworkManager& server = StartServer("server", 8, nullptr, 1);
        server.SetConnectionTesterAddress(tester.Address());
        LogCapture log;
        server.TestConnection(false);
        ASSERT_TRUE(PumpUntil([&] { return server.GetTesterStatus() != -1; }, {&server}));
        EXPECT_EQ(server.GetTesterStatus(), 3);
        // The tester can only try the port it is told, and that must be the one the game server
        // listens on.
        EXPECT_EQ(tester.requestedPort, server.GetPort());
        EXPECT_EQ(log.CountMessage("Connection Tester requesting test on external IP and port " + std::to_string(server.GetPort())), 1u);
    }
    // The tester connects to this host: 2, seen by the manager's peer.
    {
        net_stand_in::StandInConnectionTester& tester = AddStandIn<net_stand_in::StandInConnectionTester>();
        NetworkManager& server = StartServer("reached", 8, nullptr, 1);
        server.SetConnectionTesterAddress(tester.Address());
        LogCapture log;
        server.TestConnection(false);
        ASSERT_TRUE(PumpUntil([&] { return server.GetTesterStatus() != -1; }, {&server}));
        EXPECT_EQ(server.GetTesterStatus(), 2);
        // The incoming link arrives at the manager's peer and not at the tester's, so the result
        // has to be passed on to the tester object for both to agree on 2.
        EXPECT_EQ(server.GetConnectionTester()->GetStatus(), 2);
        EXPECT_EQ(log.CountContaining("New connection established"), 0u) << "nothing else is done for the tester's link";
        EXPECT_EQ(server.GetConnectionCount(), 0);
    }
    // Silence: -2 once more than 60 s passed, so after 61 s.
    {
        // Installed only now, because the two blocks above depend on no timeout. The clock then
        // stands still during the set-up, so the test starts at 1000 s however long the pumping
        // really takes.
        UseVirtualClock();
        net_stand_in::StandInConnectionTester& tester = AddStandIn<net_stand_in::StandInConnectionTester>();
        tester.silent = true;
        NetworkManager& manager = AddManager("silent");
        manager.SetConnectionTesterAddress(tester.Address());
        LogCapture log;
        manager.TestConnection(true);
        // These 100 ms are real time, enough to link to the tester, while the virtual time does
        // not move.
        PumpFor(100, {&manager});
        EXPECT_EQ(manager.GetTesterStatus(), -1);
        // Exactly 60 s is not more than 60, so the test must still be running. One more second
        // makes it 61 and ends it.
        s_NatProxyClock += 60.0;
        Pump(manager);
        EXPECT_EQ(manager.GetTesterStatus(), -1);
        s_NatProxyClock += 1.0;
        Pump(manager);
        EXPECT_EQ(manager.GetTesterStatus(), -2);
        EXPECT_EQ(log.CountMessage("Timeout during connection test"), 1u);
    }
}

// The notices are injected with a chosen sender, so nothing has to listen at these addresses. A
// server tells a leaving player from a lost helper server purely by the sender's address.
TEST_F(NetworkNatProxyTest, NoticesFromTheServersAroundAreNotAPlayerLeaving)
{
    const SystemAddress proxy = SystemAddress::FromText("127.0.0.1", 10746);
    const SystemAddress tester = SystemAddress::FromText("127.0.0.1", 10737);
    const SystemAddress facilitator = SystemAddress::FromText("127.0.0.1", 50005);
    const SystemAddress previousMaster = SystemAddress::FromText("127.0.0.1", 23466);
    // A client loses the proxy: its scripts hear it as a lost server.
    {
        NetworkManager& client = AddManager("client", 2);
        client.SetUseProxy(true);
        client.SetProxyAddress(proxy);
        LogCapture log;
        // The proxy is this client's only way to its server, so losing it is passed to scripts
        // with the notice's own id, 20.
        Inject(client, {kNetIdConnectionLost}, proxy);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Lost connection to proxy server at " + proxy.ToString()});
        EXPECT_EQ(MessagesOf("client"), std::vector<std::string>{"OnDisconnectedFromServer 20"});
    }
    // A server ignores the tester, the previous master server and the previous facilitator.
    NetworkManager& server = StartServer("server", 8, nullptr, 1);
    server.SetConnectionTesterAddress(tester);
    server.SetPreviousMasterServerAddress(previousMaster);
    server.SetFacilitatorAddress(facilitator);
    // Makes 50005 the previous facilitator. A late notice from it must still be recognized
    // although the current address is now 50006.
    server.ChangeFacilitatorAddress(SystemAddress::FromText("127.0.0.1", 50006));
    network_test::ProbeRecords().clear();
    LogCapture log;
    for (const SystemAddress& from : {tester, previousMaster, facilitator})
        Inject(server, {kNetIdDisconnectionNotification}, from);
    // Not one line of any kind: these notices are dropped silently, not merely kept from the
    // scripts.
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(MessagesOf("server").empty());
    // Any other notice is a player leaving.
    Inject(server, {kNetIdDisconnectionNotification}, SystemAddress::FromText("127.0.0.1", 6100));
    EXPECT_TRUE(log.HasError("A client which was not in the connected player list disconnected. ???"));
}

TEST_F(NetworkNatProxyTest, AServerLinkedToItsFacilitatorMovesToANewOne)
{
    net_stand_in::StandInFacilitator& first = AddStandIn<net_stand_in::StandInFacilitator>();
    net_stand_in::StandInFacilitator& second = AddStandIn<net_stand_in::StandInFacilitator>();
    NetworkManager& server = StartServer("server", 8, nullptr, 1);
    server.SetFacilitatorAddress(first.Address());
    LogCapture log;
    ASSERT_TRUE(server.AttachNatPunchthrough());
    // The old link has to be fully up before the change; moving while it was still being made
    // would test something else.
    ASSERT_TRUE(PumpUntil([&] { return server.GetPeer().IsConnected(first.Address()); }, {&server}));
    server.ChangeFacilitatorAddress(second.Address());
    EXPECT_EQ(server.GetFacilitatorAddress(), second.Address());
    ASSERT_TRUE(PumpUntil([&] { return log.CountMessage("Connected to facilitator at " + second.Address().ToString() + "\n") == 1; }, {&server}));
    // The old link is closed as part of the move, so the server does not stay linked to both.
    EXPECT_FALSE(server.GetPeer().IsConnected(first.Address()));
    EXPECT_EQ(log.CountMessage("Connection lost to NAT facilitator, reconnecting.\n"), 0u) << "the old one's notice is not a loss";
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(NetworkNatProxyTest, AQuitRestoresTheDefaultsOfTheServersAround)
{
    net_stand_in::StandInFacilitator& facilitator = AddStandIn<net_stand_in::StandInFacilitator>();
    NetworkManager& server = StartServer("server");
    server.SetUseProxy(true);
    server.SetProxyPassword("proxy-secret");
    server.SetProxyAddress(SystemAddress::FromText("127.0.0.1", 4444));
    server.SetFacilitatorAddress(facilitator.Address());
    server.SetConnectionTesterAddress(SystemAddress::FromText("127.0.0.1", 4445));
    // Turns NAT on so that the quit has something to switch off; the proxy was switched on above
    // for the same reason.
    ASSERT_TRUE(server.AttachNatPunchthrough());
    EXPECT_TRUE(server.GetUseNat());
    AsCurrent(server, [&] { server.NetworkOnApplicationQuit(); });
    EXPECT_FALSE(server.GetUseNat());
    EXPECT_FALSE(server.GetUseProxy());
    // Each address goes back to IP 0 with its default port. An IP of 0 marks the address as
    // unresolved, so its next use can look up the host name again instead of keeping the explicit
    // address set here.
    for (const auto& [address, port] : {std::pair{server.GetProxyAddress(), kDefaultProxyPort},
                                        std::pair{server.GetFacilitatorAddress(), kDefaultFacilitatorPort},
                                        std::pair{server.GetConnectionTesterAddress(), kDefaultConnectionTesterPort}})
    {
        EXPECT_EQ(address.binaryAddress, 0u);
        EXPECT_EQ(address.port, port);
    }
    EXPECT_EQ(server.GetTesterStatus(), -1);
    EXPECT_EQ(server.GetMaxConnections(), 0);
}

// Needs no fixture, since ResolveAddress is called on the class and works only on its arguments.
// It fills an address whose IP is 0, leaves any other untouched, and on failure returns false and
// logs the text given by the caller.
TEST(NetworkResolveAddress, OnlyAnAddressWithoutItsIPIsFilledFromTheHostName)
{
    struct Case
    {
        const char* name;
        uint32_t startIP;
        const char* host;
        bool resolves;
        const char* expected; // the address after, with its port
    };
    const Case cases[] = {
        {"localhost", 0, "localhost", true, "127.0.0.1:10746"},
        {"dotted text", 0, "127.0.0.2", true, "127.0.0.2:10746"},
        {"with a port", 0, "127.0.0.1:5000", true, "127.0.0.1:5000"},
        {"localhost with a port", 0, "localhost:6000", true, "127.0.0.1:6000"},
        {"set explicitly", 0x0100007Fu, "no.such.host.invalid", true, "127.0.0.1:10746"},
        {"empty", 0, "", false, "0.0.0.0:10746"},
        {"bad port", 0, "127.0.0.1:port", false, "0.0.0.0:10746"},
        {"port out of range", 0, "127.0.0.1:70000", false, "0.0.0.0:10746"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SystemAddress address;
        address.binaryAddress = c.startIP;
        address.port = kDefaultProxyPort;
        LogCapture log;
        EXPECT_EQ(NetworkManager::ResolveAddress(address, c.host, "No address."), c.resolves);
        EXPECT_EQ(address.ToString(), c.expected);
        EXPECT_EQ(log.Errors(), c.resolves ? std::vector<std::string>{} : std::vector<std::string>{"No address."});
    }
}

// Both ways of not reaching the tester give -2, but only a tester that is full logs an error; one
// that does not answer leaves an ordinary message.
TEST_F(NetworkNatProxyTest, ATestEndsWithMinusTwoWhenTheTesterCannotBeReached)
{
    struct Case
    {
        const char* name;
        bool listening;
        bool full;
        const char* line;
        bool error;
    };
    const Case cases[] = {
        {"nothing listens", false, false, "Failed to connect to connection tester at %s", false},
        {"no free connection", true, true, "The connection tester is not accepting new connections, test finished.", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Nothing is started at port 4501, so the first case keeps this address and its connect
        // fails. The second case replaces it with a running tester's.
        SystemAddress address = SystemAddress::FromText("127.0.0.1", 4501);
        if (c.listening)
        {
            net_stand_in::StandInConnectionTester& tester = AddStandIn<net_stand_in::StandInConnectionTester>();
            // With no incoming connections allowed the tester still answers, but with a refusal,
            // which is told apart from getting no answer.
            if (c.full)
                tester.Peer().SetMaximumIncomingConnections(0);
            address = tester.Address();
        }
        NetworkManager& manager = AddManager("manager", 1);
        manager.SetConnectionTesterAddress(address);
        LogCapture log;
        manager.TestConnection(true);
        ASSERT_TRUE(PumpUntil([&] { return manager.GetTesterStatus() != -1; }, {&manager}));
        EXPECT_EQ(manager.GetTesterStatus(), -2);
        std::string line = c.line;
        const size_t at = line.find("%s");
        if (at != std::string::npos)
            line.replace(at, 2, address.ToString());
        EXPECT_EQ(log.CountMessage(line), 1u);
        EXPECT_EQ(log.HasError(line), c.error);
    }
    // A message of no known kind is logged and the test goes on to its answer.
    net_stand_in::StandInConnectionTester& tester = AddStandIn<net_stand_in::StandInConnectionTester>();
    tester.strayFirst = 99;
    // Type 3 gives status 5, as in the classification table. Reaching it shows that the stray
    // message before it did not end the test.
    tester.natType = 3;
    NetworkManager& manager = AddManager("stray", 1);
    manager.SetConnectionTesterAddress(tester.Address());
    LogCapture log;
    manager.TestConnection(true);
    ASSERT_TRUE(PumpUntil([&] { return manager.GetTesterStatus() != -1; }, {&manager}));
    EXPECT_EQ(manager.GetTesterStatus(), 5);
    EXPECT_EQ(log.CountMessage("Received invalid message type 99 from connection tester at " + tester.Address().ToString()), 1u);
}

// Each update takes at most kMaxPacketsPerUpdate messages from the tester, and what is left waits
// for later updates with nothing lost or reordered.
TEST_F(NetworkNatProxyTest, AConnectionTesterThatFloodsIsTakenABudgetAFrameInOrder)
{
    net_stand_in::StandInConnectionTester& tester = AddStandIn<net_stand_in::StandInConnectionTester>();
    tester.silent = true;
    NetworkManager& manager = AddManager("manager", 1);
    manager.SetConnectionTesterAddress(tester.Address());
    manager.TestConnection(true);
    ASSERT_NE(manager.GetConnectionTester(), nullptr);
    // Belongs to the connection tester object, so it is usable only while the test goes on. The
    // silent tester keeps it from finishing.
    NetPeer& testerPeer = manager.GetConnectionTester()->GetPeer();
    ASSERT_TRUE(PumpUntil([&] { return tester.Peer().IsConnected(testerPeer.GetOwnAddress()); }, {&manager}));
    // Lets the manager take in what belongs to the connecting itself, so that such messages do not
    // use up part of the budget counted below.
    PumpFor(20, {&manager});
    // Ids the tester never sends: each is logged with its id and the test goes on.
    const int kFlood = 2 * NetworkManager::kMaxPacketsPerUpdate + 5;
    // Gives ids 200 to 249 in turn: i = 49 gives 249 and i = 50 starts again at 200. The changing
    // id makes a swap of neighbouring messages visible in the log.
    auto floodID = [](int i) { return static_cast<uint8_t>(200 + i % 50); };
    LogCapture log;
    for (int i = 0; i < kFlood; ++i)
    {
        const uint8_t bytes[] = {floodID(i), static_cast<uint8_t>(i)};
        ASSERT_TRUE(tester.Peer().Send(bytes, sizeof(bytes), kNetReliableOrdered, testerPeer.GetOwnAddress(), false));
    }
    tester.Pump();
    // Leaves time for the whole flood to arrive before the first update, so that it finds more
    // waiting than it may take.
    network_test::NetworkTestSleepMs(50);
    const std::string kInvalid = "Received invalid message type ";
    std::vector<size_t> perUpdate;
    // Bounds the loop in real time, so a lost message ends in the count check below and not in an
    // endless wait.
    const uint64_t deadline = NetPeer::GetTimeMs() + 5000;
    while (log.CountContaining(kInvalid) < static_cast<size_t>(kFlood) && NetPeer::GetTimeMs() < deadline)
    {
        const size_t before = log.CountContaining(kInvalid);
        Pump(manager);
        // The lines added by this one update, which equals the messages it took, as each of them
        // logs one line.
        perUpdate.push_back(log.CountContaining(kInvalid) - before);
        tester.Pump();
        network_test::NetworkTestSleepMs(1);
    }
    // Must hold before front() is read, which needs an entry.
    ASSERT_FALSE(perUpdate.empty());
    // The first update faces a full backlog and has to use its budget exactly; later ones may find
    // fewer messages, so for them only the upper limit is checked.
    EXPECT_EQ(perUpdate.front(), static_cast<size_t>(NetworkManager::kMaxPacketsPerUpdate));
    for (size_t taken : perUpdate)
        EXPECT_LE(taken, static_cast<size_t>(NetworkManager::kMaxPacketsPerUpdate));
    std::vector<std::string> got;
    for (const std::string& message : log.Messages())
    {
        // rfind from position 0 matches only at the start of the text, so this is a prefix test
        // and other log lines are skipped.
        if (message.rfind(kInvalid, 0) == 0)
            got.push_back(message);
    }
    ASSERT_EQ(got.size(), static_cast<size_t>(kFlood)) << "every message is taken by a later update";
    const std::string from = " from connection tester at " + tester.Address().ToString();
    for (int i = 0; i < kFlood; ++i)
    {
        // Fatal at the first mismatch: one missing or swapped message would shift the lines after
        // it and flood the output.
        ASSERT_EQ(got[static_cast<size_t>(i)], kInvalid + std::to_string(floodID(i)) + from) << "message " << i;
    }
    EXPECT_EQ(manager.GetTesterStatus(), -1) << "the test is still running";
}
