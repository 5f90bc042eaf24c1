/*
 * Runs NetPeer instances against each other, and against hand-driven ENet hosts and a raw datagram
 * socket, to check what a peer delivers, refuses, logs and drops. The fixture tests begin with a
 * server and a client already linked, while the framing tests set up their own ends and write
 * frames byte by byte. Waits pump the endpoints passed to them, and packets land in an endpoint's
 * `received` list, where they are looked up by their first byte. That list keeps old packets, so
 * it must be cleared before waiting for the same id again. RPC handlers report through one shared
 * record, which tests reset before use.
 */
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>
#include "Platform/NetPeer/NetPeer.h"
#include "Platform/NetPeer/NetPeerProtocol.h"
#include "Platform/NetPeer/Tests/NetPeerLoopback.h"

namespace
{
// Two linked peers: a server and one client.
class NetPeerMessageFixture : public ::testing::Test
{
protected:
    // A fatal assertion here makes gtest skip the test body, so the tests can rely on the link
    // being up at both ends.
    void SetUp() override
    {
        // Room for four links, not one, because some tests connect a further peer to this server.
        ASSERT_TRUE(server.Start(4, 4));
        ASSERT_TRUE(client.Start(1, 0));
        ASSERT_TRUE(client.peer.Connect("127.0.0.1", server.peer.GetOwnPort(), nullptr, 0));
        // Each end learns of the link at its own moment, so both notices are awaited; stopping
        // after the client's could leave the server's to turn up in the middle of a test.
        ASSERT_NE(NetPeerWaitFor(client, kNetIdConnectionRequestAccepted, {&server, &client}), nullptr);
        ASSERT_NE(NetPeerWaitFor(server, kNetIdNewIncomingConnection, {&server, &client}), nullptr);
        // Drops the connection notices, so that tests can index `received` from 0 and check it for
        // being empty.
        server.received.clear();
        client.received.clear();
    }

    // Members are destroyed in reverse order, so the client ends before the server.
    NetPeerEndpoint server, client;
};

// A copy of what an RPC handler was given. It owns its name and bytes, so it can be examined after
// the handler has returned.
struct NetPeerRpcCall
{
    std::string name;
    std::vector<uint8_t> bits;
    // Counts bits, not bytes: `bits` is rounded up to whole bytes, so its size alone can't tell 38
    // bits from 40.
    uint32_t bitCount = 0;
    bool hasTimestamp = false;
    uint64_t timestamp = 0;
    SystemAddress sender;
    // Goes up with each call while the other fields are overwritten, so a test can tell that
    // nothing ran, or that something ran just once.
    int calls = 0;
};

// The one record behind NetPeerRecordRpc, which is registered as a plain function and so has no
// object to write to. It outlives each test: assign a fresh NetPeerRpcCall before relying on
// `calls`.
NetPeerRpcCall& NetPeerLastRpcCall()
{
    static NetPeerRpcCall call;
    return call;
}

void NetPeerRecordRpc(RpcParameters* parameters)
{
    NetPeerRpcCall& call = NetPeerLastRpcCall();
    call.name = parameters->name;
    call.bitCount = parameters->numberOfBitsOfData;
    // Rounds the bits up to whole bytes: 38 bits give (38 + 7) / 8 = 5 bytes, and 0 bits give an
    // empty vector.
    call.bits.assign(parameters->input, parameters->input + (parameters->numberOfBitsOfData + 7) / 8);
    call.hasTimestamp = parameters->hasTimestamp;
    call.timestamp = parameters->timestamp;
    call.sender = parameters->sender;
    ++call.calls;
}

// Takes every packet that starts with 200, and counts its updates.
class NetPeerTakingPlugin : public NetPeerPlugin
{
public:
    void OnAttach(NetPeer&) override { ++attached; }
    void OnDetach(NetPeer&) override { ++detached; }
    void Update(NetPeer&) override { ++updates; }
    bool OnReceive(NetPeer&, NetPacket& packet) override
    {
        // The length is tested first, since an empty packet has no first byte to read.
        if (packet.length == 0 || packet.data[0] != 200)
            return false;
        // Returning true takes the packet, so it does not come out of Receive; returning false
        // passes it on.
        ++taken;
        return true;
    }
    int attached = 0, detached = 0, updates = 0, taken = 0;
};
} // namespace

TEST_F(NetPeerMessageFixture, EveryReliabilityDeliversTheBytesAsSent)
{
    // One message per reliability, each carrying the reliability in its second byte, so that a
    // late message from an earlier round would fail the comparison of bytes.
    for (int reliability : {kNetReliableOrdered, kNetReliable, kNetUnreliableSequenced, kNetUnreliable})
    {
        const uint8_t message[4] = {150, static_cast<uint8_t>(reliability), 0xE0, 0xE7};
        ASSERT_TRUE(client.peer.Send(message, sizeof(message), reliability, server.Address(), false)) << reliability;
        const NetPeerReceived* got = NetPeerWaitFor(server, 150, {&server, &client});
        ASSERT_NE(got, nullptr) << reliability;
        EXPECT_EQ(got->data, std::vector<uint8_t>(message, message + 4)) << "frame bytes in a message stay the message's";
        EXPECT_EQ(got->from, client.Address());
        EXPECT_EQ(got->guid, client.peer.GetOwnGuid());
        // Needed before the next round: Find returns the oldest packet with the id, which would be
        // this one again. It also ends the life of what `got` points to.
        server.received.clear();
    }
    // Created only now, so the log lines counted below come from the refused sends and not from
    // the rounds above.
    NetPeerLogRecorder log;
    const uint8_t message[1] = {150};
    EXPECT_FALSE(client.peer.Send(message, 1, 7, server.Address(), false)) << "no such reliability";
    EXPECT_EQ(log.CountContaining("NetPeer: reliability 7 does not exist"), 1u);
    EXPECT_FALSE(client.peer.Send(message, 1, kNetReliableOrdered, SystemAddress::FromText("127.0.0.1", 9), false))
        << "not linked";
}

TEST_F(NetPeerMessageFixture, ReliableOrderedMessagesArriveInOrder)
{
    // The messages are queued without pumping in between, so they are in flight together and could
    // overtake one another if the order were not kept.
    for (uint8_t i = 0; i < 100; ++i)
    {
        const uint8_t message[2] = {151, i};
        ASSERT_TRUE(client.peer.Send(message, 2, kNetReliableOrdered, server.Address(), false));
    }
    const uint64_t deadline = NetPeer::GetTimeMs() + 2000;
    // NetPeerWaitFor would return at the first packet with id 151, so this loop waits for the
    // count instead, and gives up after two seconds.
    while (server.Count(151) < 100 && NetPeer::GetTimeMs() < deadline)
        NetPeerPumpFor({&server, &client}, 2);
    ASSERT_EQ(server.Count(151), 100u);
    // The position in `received` is compared with the number sent. This works because SetUp
    // emptied the list and nothing else is sent to the server here.
    for (size_t i = 0; i < 100; ++i)
        EXPECT_EQ(server.received[i].data[1], i);
}

TEST_F(NetPeerMessageFixture, BroadcastReachesEveryLinkedPeerButTheOneNamed)
{
    NetPeerEndpoint other;
    ASSERT_TRUE(other.Start(1, 0));
    ASSERT_TRUE(other.peer.Connect("127.0.0.1", server.peer.GetOwnPort(), nullptr, 0));
    ASSERT_NE(NetPeerWaitFor(other, kNetIdConnectionRequestAccepted, {&server, &client, &other}), nullptr);
    const uint8_t message[2] = {152, 1};
    // With the broadcast flag true, the address names the peer to leave out, not the one to send
    // to.
    ASSERT_TRUE(server.peer.Send(message, 2, kNetReliableOrdered, client.Address(), true));
    ASSERT_NE(NetPeerWaitFor(other, 152, {&server, &client, &other}), nullptr);
    // That something does not arrive can only be seen by waiting: `other` having its copy does not
    // prove that one for `client` isn't still under way.
    NetPeerPumpFor({&server, &client, &other}, 50);
    EXPECT_EQ(client.Count(152), 0u);
}

TEST_F(NetPeerMessageFixture, AnRpcKeepsItsNameBitsAndTimestamp)
{
    // The record may still hold a call from an earlier test, and the check for 0 calls below needs
    // a fresh one.
    NetPeerLastRpcCall() = NetPeerRpcCall();
    server.peer.RegisterRpc("__RPCTestGreeting", &NetPeerRecordRpc);
    BitStream parameters;
    parameters.Write(int32_t(-5));
    parameters.Write1();
    parameters.WriteBits(reinterpret_cast<const uint8_t*>("\x15"), 5);
    // 32 bits for the integer, 1 for the single bit and 5 for the rest make 38, which is not a
    // whole number of bytes. A bit count rounded to bytes on the way would show up as 40.
    ASSERT_EQ(parameters.GetNumberOfBitsUsed(), 38u);
    // Its eight bytes all differ, so a swapped or lost byte would change the value.
    const uint64_t timestamp = 0x0123456789ABCDEFull;
    ASSERT_TRUE(client.peer.Rpc("__RPCTestGreeting", &parameters, kNetReliableOrdered, server.Address(), false, &timestamp));
    const NetPeerReceived* packet = NetPeerWaitFor(server, kNetIdRpc, {&server, &client});
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(NetPeerLastRpcCall().calls, 0) << "the call runs when the packet is handed back";

    // Receiving the packet did not run the handler; this call does. Null means success, otherwise
    // the result is an error text.
    EXPECT_EQ(server.peer.HandleRpcPacket(packet->data.data(), packet->data.size(), packet->from), nullptr);
    // A reference to the shared record, not a copy, so later calls change what it shows. The
    // checks on it therefore come before the next HandleRpcPacket.
    const NetPeerRpcCall& call = NetPeerLastRpcCall();
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(call.name, "__RPCTestGreeting");
    EXPECT_EQ(call.bitCount, 38u);
    // 38 bits fill 5 bytes, the last one using 6 of its 8 bits. Whole bytes are compared, so the 2
    // unused bits have to match too.
    EXPECT_EQ(call.bits, std::vector<uint8_t>(parameters.GetData(), parameters.GetData() + 5));
    EXPECT_TRUE(call.hasTimestamp);
    EXPECT_EQ(call.timestamp, timestamp);
    EXPECT_EQ(call.sender, client.Address());

    // The same packet with another sender: the dispatcher's extra entry.
    const SystemAddress relayed = SystemAddress::FromText("10.1.2.3", 4567);
    EXPECT_EQ(server.peer.HandleRpcPacket(packet->data.data(), packet->data.size(), relayed), nullptr);
    EXPECT_EQ(NetPeerLastRpcCall().sender, relayed);

    ASSERT_TRUE(client.peer.Rpc("__RPCTestGreeting", nullptr, kNetReliableOrdered, server.Address(), false, nullptr));
    // The first RPC packet is still in the list and has the same id, so the wait would find it
    // again. Clearing after the send loses nothing, because packets enter the list only while
    // pumping. `packet` must not be used from here on.
    server.received.clear();
    const NetPeerReceived* bare = NetPeerWaitFor(server, kNetIdRpc, {&server, &client});
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(server.peer.HandleRpcPacket(bare->data.data(), bare->data.size(), bare->from), nullptr);
    // The record held a timestamp and 38 bits from the call before, so these checks also show that
    // a bare call overwrites both.
    EXPECT_FALSE(NetPeerLastRpcCall().hasTimestamp);
    EXPECT_EQ(NetPeerLastRpcCall().bitCount, 0u);
}

TEST_F(NetPeerMessageFixture, RpcPacketsThatDoNotHoldTogetherAreRefusedWithATextAndRunNothing)
{
    NetPeerLastRpcCall() = NetPeerRpcCall();
    server.peer.RegisterRpc("Known", &NetPeerRecordRpc);
    BitStream parameters;
    parameters.Write(uint32_t(7));
    BitStream packet;
    ASSERT_TRUE(NetPeer::BuildRpcPacket(packet, "Known", &parameters, nullptr));
    // The layout the edits below count on is: id at 0, flags at 1, name length at 2, "Known" at 3
    // to 7, a four-byte bit count at 8 to 11, then the parameters.
    std::vector<uint8_t> whole(packet.GetData(), packet.GetData() + packet.GetNumberOfBytesUsed());
    // The unchanged packet has to run first. Otherwise the damaged copies could be refused for a
    // reason that has nothing to do with the damage.
    ASSERT_EQ(server.peer.HandleRpcPacket(whole.data(), whole.size(), client.Address()), nullptr);
    ASSERT_EQ(NetPeerLastRpcCall().calls, 1);

    // A well-formed packet for a name that was never registered gets an error text of its own,
    // different from the one for malformed packets.
    BitStream unknown;
    ASSERT_TRUE(NetPeer::BuildRpcPacket(unknown, "Unknown", nullptr, nullptr));
    const char* error = server.peer.HandleRpcPacket(unknown.GetData(), unknown.GetNumberOfBytesUsed(), client.Address());
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("Unknown RPC Unknown"), std::string::npos) << error;

    std::vector<uint8_t> bitCountTooLarge = whole;
    // Index 11 is the low byte of the bit count, as the high byte comes first. The packet carries
    // only the 4 bytes of the uint32_t.
    bitCountTooLarge[2 + 1 + 5 + 3] = 200; // bit count 200: 25 bytes that are not there
    std::vector<uint8_t> nameTooLong = whole;
    // The name length now claims 250 bytes, far past the end of the packet.
    nameTooLong[2] = 250;
    std::vector<uint8_t> badFlags = whole;
    // The value 6 sets bits 1 and 2. Bit 0 is the one that announces a timestamp, as the entry cut
    // short below uses it.
    badFlags[1] = 6;
    // Each entry breaks one thing. The last is laid out properly but starts with 150 instead of
    // the RPC id; it must be called malformed, not an unknown RPC named K, so the id has to be
    // checked before the name is looked up.
    const std::vector<std::vector<uint8_t>> broken = {
        {},
        {kNetIdRpc},
        std::vector<uint8_t>(whole.begin(), whole.end() - 1),
        bitCountTooLarge,
        nameTooLong,
        badFlags,
        {kNetIdRpc, 1, 0, 0}, // timestamp cut short
        {kNetIdRpc, 0, 0},    // empty name
        {150, 0, 1, 'K', 0, 0, 0, 0},
    };
    for (const std::vector<uint8_t>& bytes : broken)
    {
        // For the first entry the size is 0 and data() may be null, so the size has to be checked
        // before any byte is read.
        const char* problem = server.peer.HandleRpcPacket(bytes.data(), bytes.size(), client.Address());
        ASSERT_NE(problem, nullptr) << bytes.size();
        EXPECT_NE(std::string(problem).find("Malformed RPC packet from 127.0.0.1:"), std::string::npos) << problem;
    }
    // Still the single call made by the intact packet, so none of the damaged ones reached the
    // handler.
    EXPECT_EQ(NetPeerLastRpcCall().calls, 1);
}

TEST_F(NetPeerMessageFixture, AnRpcThroughTheRelayCarriesThePrefixAndTheWholeRpcPacket)
{
    // The "relay" here is the server itself: what reaches it is the message
    // a proxy would get.
    const SystemAddress finalTarget = SystemAddress::FromText("127.0.0.1", 10746);
    BitStream parameters;
    parameters.Write(uint8_t(9));
    // The two addresses play different parts: finalTarget is written into the message, while the
    // server's address is where the message is sent.
    ASSERT_TRUE(client.peer.RpcViaRelay("Relayed", &parameters, nullptr, finalTarget, server.Address()));
    const NetPeerReceived* relayed = NetPeerWaitFor(server, kNetIdRelayTo, {&server, &client});
    ASSERT_NE(relayed, nullptr);
    BitStream message(relayed->data.data(), relayed->data.size(), false);
    // Skips the id byte, as the relay address starts right after it.
    ASSERT_TRUE(message.IgnoreBits(8));
    SystemAddress target;
    ASSERT_TRUE(ReadRelayAddress(message, target));
    EXPECT_EQ(target, finalTarget);
    // The RPC packet starts at 7, after 1 byte of id and 6 bytes of address and port.
    EXPECT_EQ(relayed->data[7], kNetIdRpc);
    NetPeerLastRpcCall() = NetPeerRpcCall();
    server.peer.RegisterRpc("Relayed", &NetPeerRecordRpc);
    // What follows the prefix is handled like an RPC packet that came directly. The sender is
    // whatever the caller passes in, here the address read from the prefix, which is why the
    // record shows finalTarget and not the client.
    EXPECT_EQ(server.peer.HandleRpcPacket(relayed->data.data() + 7, relayed->data.size() - 7, target), nullptr);
    EXPECT_EQ(NetPeerLastRpcCall().bits, std::vector<uint8_t>{9});
    EXPECT_EQ(NetPeerLastRpcCall().sender, finalTarget);
}

TEST_F(NetPeerMessageFixture, APongNamesItsSenderAndEchoesThePingTime)
{
    // Has no link to the server: pings and pongs travel as unconnected datagrams, and the last
    // check confirms that pinging opened no connection.
    NetPeerEndpoint stranger;
    ASSERT_TRUE(stranger.Start(1, 0));
    // Taken before the ping is sent, so the echoed time has to lie between this and the time at
    // which it is checked.
    const uint64_t before = NetPeer::GetTimeMs();
    ASSERT_TRUE(stranger.peer.Ping("127.0.0.1", server.peer.GetOwnPort()));
    const NetPeerReceived* pong = NetPeerWaitFor(stranger, kNetIdPong, {&server, &stranger});
    ASSERT_NE(pong, nullptr);
    EXPECT_EQ(pong->from, server.Address());
    EXPECT_EQ(pong->guid, server.peer.GetOwnGuid());
    // 1 byte of id, 8 of ping time and 8 of GUID make 17.
    ASSERT_EQ(pong->data.size(), 17u);
    BitStream body(pong->data.data(), pong->data.size(), false);
    body.IgnoreBits(8);
    uint64_t pingTime = 0, guid = 0;
    ASSERT_TRUE(body.Read(pingTime));
    ASSERT_TRUE(body.Read(guid));
    EXPECT_GE(pingTime, before);
    EXPECT_LE(pingTime, NetPeer::GetTimeMs());
    EXPECT_EQ(guid, server.peer.GetOwnGuid().g);
    EXPECT_EQ(server.received.size(), 0u) << "the ping is no message to the server";
    EXPECT_EQ(stranger.peer.NumberOfConnections(), 0u);
}

// Anyone can send a datagram: pongs are taken only from addresses this peer
// pinged lately, and the datagrams dropped are logged once, then counted in
// a line at most once a second, so a flood of them does not flood the log.
TEST_F(NetPeerMessageFixture, APongFromAnAddressThatWasNotPingedIsDroppedAndAFloodOfThemIsCounted)
{
    NetPeerLogRecorder log;
    ENetSocket raw = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(raw, ENET_SOCKET_NULL);
    ENetAddress self;
    enet_address_set_host_ip(&self, "127.0.0.1");
    self.port = 0;
    ASSERT_EQ(enet_socket_bind(raw, &self), 0);
    // The socket was bound to port 0, so this reads back the port the system chose. The expected
    // log lines and the later ping both need the real number.
    ASSERT_EQ(enet_socket_get_address(raw, &self), 0);
    ENetAddress to;
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = server.peer.GetOwnPort();
    // Builds the 7 magic bytes and the kind, then fills up to `bytes` with 1, 2, 3 and so on. In a
    // pong, the fill bytes 1 to 8 stand where the ping time goes and 9 to 16 where the GUID goes.
    const auto sendDatagram = [&](uint8_t kind, size_t bytes) {
        std::vector<uint8_t> datagram(NetPeerProtocol::kOfflineMagic, NetPeerProtocol::kOfflineMagic + 7);
        datagram.push_back(kind);
        for (uint8_t i = 1; datagram.size() < bytes; ++i)
            datagram.push_back(i);
        ENetBuffer buffer;
        buffer.data = datagram.data();
        buffer.dataLength = datagram.size();
        EXPECT_EQ(enet_socket_send(raw, &to, &buffer, 1), static_cast<int>(datagram.size()));
    };
    const std::string from = "127.0.0.1:" + std::to_string(self.port);

    // All 50 are sent before the server is pumped, so they are handled close together: the first
    // is logged by itself and the other 49 are only counted.
    for (int i = 0; i < 50; ++i)
        sendDatagram(NetPeerProtocol::kOfflinePong, NetPeerProtocol::kOfflinePongBytes);
    NetPeerPumpFor({&server}, 100);
    EXPECT_EQ(server.Count(kNetIdPong), 0u);
    EXPECT_EQ(NetPeerLogRecorder::Lines(), std::vector<std::string>{"NetPeer: dropped a pong from an address this peer did not ping from " + from});

    // A second on, the next drop brings the count of those not logged.
    struct timespec pause = {1, 100000000};
    // Waits 1.1 seconds, a little over the one-second spacing of the log lines.
    nanosleep(&pause, nullptr);
    // A kind the server does not accept. This drop is what brings out the waiting count of 49 and
    // it then gets a line of its own, so it is not part of that count.
    sendDatagram(3, NetPeerProtocol::kOfflinePingBytes);
    NetPeerPumpFor({&server}, 100);
    EXPECT_EQ(NetPeerLogRecorder::Lines(),
              (std::vector<std::string>{"NetPeer: dropped a pong from an address this peer did not ping from " + from,
                                        "NetPeer: dropped 49 more unconnected datagrams since the last such line",
                                        "NetPeer: dropped a malformed unconnected datagram from " + from}));

    // Once pinged, the address's pong comes through with the GUID it names.
    ASSERT_TRUE(server.peer.Ping("127.0.0.1", self.port));
    // Has to come after the Ping, which is what makes the server accept pongs from this address.
    // The bytes are the same as those of the 50 dropped before.
    sendDatagram(NetPeerProtocol::kOfflinePong, NetPeerProtocol::kOfflinePongBytes);
    const NetPeerReceived* pong = NetPeerWaitFor(server, kNetIdPong, {&server});
    ASSERT_NE(pong, nullptr);
    EXPECT_EQ(pong->from.ToString(), from);
    // The fill bytes 9 to 16, read with the high byte first: 09 0A 0B 0C 0D 0E 0F 10.
    EXPECT_EQ(pong->guid.g, 0x090A0B0C0D0E0F10ull);
    enet_socket_destroy(raw);
}

TEST_F(NetPeerMessageFixture, APlugInSeesPacketsFirstAndMayTakeThem)
{
    NetPeerTakingPlugin plugin;
    server.peer.AttachPlugin(&plugin);
    // Attaching the same plug-in again has no effect: OnAttach runs once, and the single detach at
    // the end is enough to remove it.
    server.peer.AttachPlugin(&plugin);
    EXPECT_EQ(plugin.attached, 1);
    const uint8_t taken[1] = {200};
    const uint8_t kept[1] = {153};
    ASSERT_TRUE(client.peer.Send(taken, 1, kNetReliableOrdered, server.Address(), false));
    // Sent after the taken message on the same ordered path. Once it has arrived, the earlier one
    // has been handled too, and its absence from `received` means something.
    ASSERT_TRUE(client.peer.Send(kept, 1, kNetReliableOrdered, server.Address(), false));
    ASSERT_NE(NetPeerWaitFor(server, 153, {&server, &client}), nullptr);
    EXPECT_EQ(plugin.taken, 1);
    EXPECT_EQ(server.Count(200), 0u);
    EXPECT_GT(plugin.updates, 0);
    // The plug-in is a local while the server belongs to the fixture and outlives it, so it has to
    // be detached before the test returns.
    server.peer.DetachPlugin(&plugin);
    EXPECT_EQ(plugin.detached, 1);
}

namespace
{
// Sees every packet and update; on the first packet (or update) runs the
// change it is given to the plug-in list.
class NetPeerChangingPlugin : public NetPeerPlugin
{
public:
    void OnDetach(NetPeer& peer) override
    {
        ++detached;
        if (onDetach)
            std::exchange(onDetach, nullptr)(peer);
    }
    void Update(NetPeer& peer) override
    {
        ++updates;
        if (onUpdate)
            std::exchange(onUpdate, nullptr)(peer);
    }
    bool OnReceive(NetPeer& peer, NetPacket& packet) override
    {
        // Counted before the change is run, so a plug-in that detaches itself on this packet has
        // still seen it once.
        if (packet.length > 0 && packet.data[0] == 201)
            ++seen;
        if (onReceive)
            std::exchange(onReceive, nullptr)(peer);
        return false;
    }
    int seen = 0, updates = 0, detached = 0;
    std::function<void(NetPeer&)> onReceive, onUpdate, onDetach;
};
} // namespace

// A plug-in may change the plug-in list from its hooks: the pass goes on
// over the plug-ins attached when it began, passing over one detached
// meanwhile, each of the others seeing the packet once.
TEST_F(NetPeerMessageFixture, APlugInMayDetachItselfOrOthersOrAttachOneWhilePacketsAreHandedOut)
{
    struct Case
    {
        const char* name;
        // What the first plug-in does on the first packet, to itself (0) or
        // the others (1, 2), or to a fresh one (3).
        bool detachSelf, detachLast, attachFresh;
        // Packets seen by each plug-in, the fresh one last. It stays at 0 even when attached,
        // because the pass covers only the plug-ins that were there when it began.
        int expectedSeen[4];
    };
    const Case cases[] = {
        {"detaches itself", true, false, false, {1, 1, 1, 0}},
        {"detaches the last", false, true, false, {1, 1, 0, 0}},
        {"attaches one (the list grows)", false, false, true, {1, 1, 1, 0}},
        {"detaches itself and attaches one", true, false, true, {1, 1, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetPeerChangingPlugin plugins[4];
        for (int i = 0; i < 3; ++i)
            server.peer.AttachPlugin(&plugins[i]);
        // Only the first plug-in gets a change to make, so the other two are still to come in the
        // pass when the list is altered. When a case does both, the attaching comes before the
        // detaching.
        plugins[0].onReceive = [&](NetPeer& peer) {
            if (c.attachFresh)
                peer.AttachPlugin(&plugins[3]);
            if (c.detachLast)
                peer.DetachPlugin(&plugins[2]);
            if (c.detachSelf)
                peer.DetachPlugin(&plugins[0]);
        };
        const uint8_t marked[1] = {201};
        ASSERT_TRUE(client.peer.Send(marked, 1, kNetReliableOrdered, server.Address(), false));
        ASSERT_NE(NetPeerWaitFor(server, 201, {&server, &client}), nullptr);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(plugins[i].seen, c.expectedSeen[i]) << "plug-in " << i;
        }
        // No plug-in took the packet, so it must be delivered, and only once, whatever happened to
        // the list.
        EXPECT_EQ(server.Count(201), 1u);
        // The plug-ins end with this round and the server does not, so none may stay attached. In
        // three of the four cases some of them are already off the list, and detaching those again
        // has to do nothing.
        for (NetPeerChangingPlugin& plugin : plugins)
            server.peer.DetachPlugin(&plugin);
        server.received.clear();
    }

    // The same from the updates: one detaching the next leaves it out of
    // the pass; the peer's end detaches every plug-in once, one whose
    // detach detaches another included.
    NetPeerChangingPlugin first, second, third;
    {
        NetPeerEndpoint own;
        ASSERT_TRUE(own.Start(1, 0));
        own.peer.AttachPlugin(&first);
        own.peer.AttachPlugin(&second);
        first.onUpdate = [&](NetPeer& peer) { peer.DetachPlugin(&second); };
        // A single Pump runs the updates. `first` detaches `second` before its turn comes, so
        // `second` gets no update at all.
        own.Pump();
        EXPECT_EQ(second.updates, 0);
        EXPECT_EQ(second.detached, 1);
        own.peer.AttachPlugin(&second);
        // As the peer ends, `first` is detached and in turn detaches `second`. The peer must then
        // not detach `second` again, which would bring its count to 3.
        first.onDetach = [&](NetPeer& peer) { peer.DetachPlugin(&second); };
        own.peer.AttachPlugin(&third);
        // Attaches itself again while the peer is ending. If the peer took it back, it would be
        // detached a second time, or the peer would go on without end.
        third.onDetach = [&](NetPeer& peer) { peer.AttachPlugin(&third); };
    }
    EXPECT_EQ(first.detached, 1);
    EXPECT_EQ(second.detached, 2) << "once at the update, once as the peer ended";
    EXPECT_EQ(third.detached, 1) << "a peer that goes takes no plug-in back";
}

// A caller that takes no packets for a while (a paused message queue) has
// the peer serviced so its links stay up: what arrives is held for Receive,
// in order, up to a bound, past which nothing more is taken in.
TEST_F(NetPeerMessageFixture, ServicingWithoutDeliveringHoldsWhatArrivesUpToABound)
{
    // Each round queues 200 messages of 1000 bytes, numbered 0 to 199 in their second byte. The
    // client is pumped so that they go out; the server is only serviced, so nothing reaches its
    // `received` list.
    const auto flood = [&](int rounds) {
        std::vector<uint8_t> message(1000, 151);
        for (int round = 0; round < rounds; ++round)
        {
            for (uint32_t i = 0; i < 200; ++i)
            {
                message[1] = static_cast<uint8_t>(i);
                client.peer.Send(message.data(), static_cast<uint32_t>(message.size()), kNetReliableOrdered, server.Address(), false);
            }
            client.Pump();
            server.peer.ServiceWithoutDelivering();
        }
    };
    // A few messages are held, not handed out.
    flood(1);
    EXPECT_TRUE(server.received.empty());
    const uint64_t deadline = NetPeer::GetTimeMs() + 5000;
    // How much gets across in a round depends on timing, so rounds go on until the bound is
    // reached, or five seconds are over.
    while (server.peer.GetHeldBytes() < NetPeer::kMaxHeldBytes && NetPeer::GetTimeMs() < deadline)
        flood(1);
    const size_t held = server.peer.GetHeldBytes();
    ASSERT_GE(held, NetPeer::kMaxHeldBytes);
    // The bound reached, the rest stays in ENet.
    flood(20);
    // Equal to the byte: 20 more rounds offer 4,000 more messages, and none may be taken in once
    // the bound is reached.
    EXPECT_EQ(server.peer.GetHeldBytes(), held);
    // Receive hands out all of it, in the order sent.
    server.Pump();
    EXPECT_EQ(server.peer.GetHeldBytes(), 0u);
    // Dividing by 1100 rather than by the message size of 1000 leaves room for up to 100 bytes of
    // overhead per message in the held bytes.
    ASSERT_GT(server.received.size(), NetPeer::kMaxHeldBytes / 1100);
    for (size_t i = 0; i < server.received.size(); ++i)
    {
        ASSERT_EQ(server.received[i].id, 151) << i;
        // The numbering starts again at 0 each round, so message 450 must carry 450 % 200 = 50. A
        // message lost, doubled or swapped shifts the sequence.
        ASSERT_EQ(server.received[i].data[1], static_cast<uint8_t>(i % 200)) << i;
    }
}

TEST_F(NetPeerMessageFixture, AMessageOverThePacketLimitIsRefusedWithALoggedError)
{
    NetPeerLogRecorder log;
    // One byte too many: the frame byte put before each message counts towards the limit as well,
    // so the largest message is kMaxPacketBytes - 1.
    std::vector<uint8_t> large(NetPeerProtocol::kMaxPacketBytes, 154);
    EXPECT_FALSE(client.peer.Send(large.data(), large.size(), kNetReliableOrdered, server.Address(), false));
    EXPECT_EQ(log.CountContaining("over the limit"), 1u);
    large.resize(NetPeerProtocol::kMaxPacketBytes - 1);
    EXPECT_TRUE(client.peer.Send(large.data(), large.size(), kNetReliableOrdered, server.Address(), false));
    // A message of this size travels in many fragments, so it is given more than the usual two
    // seconds.
    const NetPeerReceived* got = NetPeerWaitFor(server, 154, {&server, &client}, 5000);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->data.size(), large.size());
}

namespace
{
// A bare ENet host: what another program could send to a peer.
class NetPeerBareHost
{
public:
    explicit NetPeerBareHost(uint16_t peers)
    {
        enet_initialize();
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        host = enet_host_create(&address, peers, NetPeerProtocol::kChannelCount, 0, 0);
    }
    ~NetPeerBareHost()
    {
        if (host != nullptr)
            enet_host_destroy(host);
    }
    // Services until an event of `type` (its packet, if any, left to the caller).
    bool WaitFor(ENetEventType type, ENetEvent& event, std::initializer_list<NetPeerEndpoint*> others)
    {
        const uint64_t deadline = NetPeer::GetTimeMs() + 2000;
        while (NetPeer::GetTimeMs() < deadline)
        {
            for (NetPeerEndpoint* other : others)
                other->Pump();
            // Waits up to a millisecond for an event, which keeps the loop from spinning while the
            // other endpoints are still pumped often.
            if (enet_host_service(host, &event, 1) > 0)
            {
                if (event.type == type)
                    return true;
                // Events of other types are dropped, and a received packet belongs to whoever took
                // the event, so it is destroyed here. Frames that arrive before the awaited event
                // are lost to the caller.
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
            }
        }
        return false;
    }
    // Opens an ENet link to `server` as a peer would and waits for its
    // challenge frame; the link, or null.
    ENetPeer* ConnectTo(NetPeerEndpoint& server, std::vector<uint8_t>& challenge)
    {
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = server.peer.GetOwnPort();
        ENetPeer* link = enet_host_connect(host, &address, NetPeerProtocol::kChannelCount, NetPeerProtocol::kProtocolConnectData);
        ENetEvent event;
        // The connect event comes before the challenge and is passed over by this wait. The first
        // packet is taken to be the challenge, on whichever link it comes, so callers check its
        // size.
        if (link == nullptr || !WaitFor(ENET_EVENT_TYPE_RECEIVE, event, {&server}))
            return nullptr;
        challenge.assign(event.packet->data, event.packet->data + event.packet->dataLength);
        enet_packet_destroy(event.packet);
        return link;
    }
    void Send(ENetPeer* peer, std::vector<uint8_t> bytes)
    {
        // The packet gets its own copy of the bytes, so the vector may go when this returns. The
        // flush puts it on the wire at once, without servicing the host.
        enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }

    ENetHost* host = nullptr;
};

SystemAddress NetPeerAddressOfBareHost(const NetPeerBareHost& bare)
{
    // The host was created with port 0, and ENet stores the port it was really given in `address`.
    // The host must not be null.
    return SystemAddress::FromText("127.0.0.1", bare.host->address.port);
}
} // namespace

TEST(NetPeerFraming, MalformedFramesAreDroppedWithALoggedError)
{
    NetPeerLogRecorder log;
    NetPeerEndpoint server;
    ASSERT_TRUE(server.Start(2, 2));
    NetPeerBareHost bare(1);
    ASSERT_NE(bare.host, nullptr);
    std::vector<uint8_t> challenge;
    ENetPeer* link = bare.ConnectTo(server, challenge);
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(challenge.size(), NetPeerProtocol::kChallengeBytes);
    EXPECT_EQ(challenge[0], NetPeerProtocol::kFrameChallenge);
    ENetEvent event;

    // Four different reasons to drop a frame, each of which has to be logged once while leaving
    // the link open, since the same link carries the response that follows.
    bare.Send(link, {NetPeerProtocol::kFrameUser, 150, 1});             // before the handshake
    bare.Send(link, {NetPeerProtocol::kFrameLast, 1, 2, 3});            // reserved frame byte
    bare.Send(link, {0x41, 0x42});                                      // no frame byte at all
    bare.Send(link, {NetPeerProtocol::kFrameAccepted, 1, 2, 3, 4, 5, 6}); // a client's frame
    NetPeerPumpFor({&server}, 100);
    EXPECT_EQ(log.CountContaining("NetPeer: dropped a malformed frame from 127.0.0.1:"), 4u);
    EXPECT_TRUE(server.received.empty());

    // Unlike the frames above, a bad response closes the link. It is therefore sent last, and the
    // server gives its reason in the data of the disconnect event.
    bare.Send(link, {NetPeerProtocol::kFrameResponse, 1, 2}); // a response cut short ends the link
    ASSERT_TRUE(bare.WaitFor(ENET_EVENT_TYPE_DISCONNECT, event, {&server}));
    EXPECT_EQ(event.data, NetPeerProtocol::kReasonProtocol);
    EXPECT_TRUE(server.received.empty());
}

// A link sending malformed frames in a burst: the first of each second are
// logged one by one and the rest counted, in one line at most once a second.
TEST(NetPeerFraming, ABurstOfMalformedFramesLogsABoundedNumberOfLinesAndACount)
{
    NetPeerLogRecorder log;
    NetPeerEndpoint server;
    ASSERT_TRUE(server.Start(2, 2));
    NetPeerBareHost bare(1);
    ASSERT_NE(bare.host, nullptr);
    std::vector<uint8_t> challenge;
    ENetPeer* link = bare.ConnectTo(server, challenge);
    ASSERT_NE(link, nullptr);
    const std::string from = NetPeerAddressOfBareHost(bare).ToString();
    constexpr uint32_t kBurst = 200;
    const uint64_t started = NetPeer::GetTimeMs();
    const uint8_t reserved[] = {NetPeerProtocol::kFrameLast, 1};
    for (uint32_t i = 0; i < kBurst; ++i)
    {
        // Queued without a flush each time, so the whole burst leaves together and falls within
        // one second at the server.
        enet_peer_send(link, 0, enet_packet_create(reserved, sizeof(reserved), ENET_PACKET_FLAG_RELIABLE));
    }
    enet_host_flush(bare.host);
    // Both ends serviced, so acknowledgements let the whole burst through.
    auto pumpBoth = [&](uint64_t ms) {
        const uint64_t deadline = NetPeer::GetTimeMs() + ms;
        ENetEvent event;
        while (NetPeer::GetTimeMs() < deadline)
        {
            server.Pump();
            if (enet_host_service(bare.host, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    };
    pumpBoth(300);
    const std::string countHead = "NetPeer: dropped ";
    const std::string countTail = " more malformed frames from " + from + " since the last such line";
    auto countedLines = [&](uint32_t& counted) {
        size_t lines = 0;
        for (const std::string& line : NetPeerLogRecorder::Lines())
        {
            // The single-frame lines start with the same head, so the tail is needed to tell the
            // two kinds apart. It also makes sure that stoul finds digits, which it reads up to
            // the space before "more".
            if (line.size() > countHead.size() + countTail.size() && line.compare(0, countHead.size(), countHead) == 0 &&
                line.find(countTail) != std::string::npos)
            {
                counted += static_cast<uint32_t>(std::stoul(line.substr(countHead.size())));
                ++lines;
            }
        }
        return lines;
    };
    const std::string logged = "NetPeer: dropped a malformed frame from " + from + ": unknown frame byte";
    // If the machine is so slow that a second has gone by, a new second's lines may have been
    // logged and the exact counts below would mean nothing.
    ASSERT_LT(NetPeer::GetTimeMs() - started, 1000u) << "the checks take the first second's lines";
    EXPECT_EQ(log.CountContaining(logged), size_t{NetPeer::kLoggedMalformedFramesPerSecond});
    uint32_t counted = 0;
    EXPECT_EQ(countedLines(counted), 1u) << "the count follows at once the first time";
    // What came after the count line waits a second for the next one.
    pumpBoth(1000 - (NetPeer::GetTimeMs() - started) + 100);
    // countedLines adds to the number it is given, so without this the first count would be
    // included twice.
    counted = 0;
    const size_t countLines = countedLines(counted);
    EXPECT_LE(countLines, 2u);
    EXPECT_EQ(counted, kBurst - NetPeer::kLoggedMalformedFramesPerSecond) << "every frame left out is counted";
    EXPECT_EQ(log.CountContaining(logged), size_t{NetPeer::kLoggedMalformedFramesPerSecond});
    // The single lines and the count lines together make up the whole log, so nothing else was
    // written during the burst.
    EXPECT_EQ(NetPeerLogRecorder::Lines().size(), NetPeer::kLoggedMalformedFramesPerSecond + countLines);
    EXPECT_TRUE(server.received.empty());
}

TEST(NetPeerFraming, ThePasswordNeverCrossesTheWireOnlyTheDigestOfAFreshNonce)
{
    NetPeerBareHost bare(2);
    ASSERT_NE(bare.host, nullptr);
    NetPeerEndpoint client;
    ASSERT_TRUE(client.Start(1, 0));
    const std::string password = "correct horse";
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", bare.host->address.port, password.data(), password.size()));
    ENetEvent event;
    ASSERT_TRUE(bare.WaitFor(ENET_EVENT_TYPE_CONNECT, event, {&client}));
    EXPECT_EQ(event.data, NetPeerProtocol::kProtocolConnectData);
    ENetPeer* link = event.peer;

    // The test plays the server: frame byte, version, nonce, then 8 more bytes. The nonce is
    // computed, so it is known here, and its neighbouring bytes differ.
    std::vector<uint8_t> challenge = {NetPeerProtocol::kFrameChallenge, NetPeerProtocol::kProtocolVersion};
    for (uint32_t i = 0; i < NetPeerProtocol::kNonceBytes; ++i)
        challenge.push_back(static_cast<uint8_t>(i * 37 + 1));
    for (int i = 0; i < 8; ++i)
        challenge.push_back(static_cast<uint8_t>(0xA0 + i));
    bare.Send(link, challenge);
    ASSERT_TRUE(bare.WaitFor(ENET_EVENT_TYPE_RECEIVE, event, {&client}));
    const std::vector<uint8_t> response(event.packet->data, event.packet->data + event.packet->dataLength);
    enet_packet_destroy(event.packet);

    ASSERT_EQ(response.size(), NetPeerProtocol::kResponseBytes);
    EXPECT_EQ(response[0], NetPeerProtocol::kFrameResponse);
    const std::string wire(response.begin(), response.end());
    // Searches the whole frame for a piece of the password in plain text; the digest check below
    // shows what is sent in its place.
    EXPECT_EQ(wire.find("correct"), std::string::npos);
    // HMAC-SHA-256 keyed with the password over the nonce and the client GUID.
    std::vector<uint8_t> message(challenge.begin() + 2, challenge.begin() + 2 + NetPeerProtocol::kNonceBytes);
    // The GUID is the last 8 bytes of the response. The digest covers it along with the nonce,
    // while the challenge's frame byte, version and last 8 bytes are left out.
    message.insert(message.end(), response.end() - 8, response.end());
    uint8_t digest[32];
    unsigned int length = 32;
    HMAC(EVP_sha256(), password.data(), static_cast<int>(password.size()), message.data(), message.size(), digest, &length);
    EXPECT_EQ(std::vector<uint8_t>(response.begin() + 1, response.begin() + 33), std::vector<uint8_t>(digest, digest + 32));
    uint64_t guid = 0;
    // Rebuilds the number with the high byte first, from bytes 33 to 40: byte 0 is the frame byte
    // and 1 to 32 are the digest.
    for (int i = 0; i < 8; ++i)
        guid = (guid << 8) | response[33 + i];
    EXPECT_EQ(guid, client.peer.GetOwnGuid().g);
}

namespace
{
// The response of a peer without a password to `challenge` (a whole
// challenge frame), naming the peer `guid`.
std::vector<uint8_t> NetPeerBareResponseTo(const std::vector<uint8_t>& challenge, uint64_t guid)
{
    uint8_t guidBytes[8];
    // High byte first: for i = 0 the shift is 56, for i = 7 it is 0, so 0x0102030405060708 becomes
    // 1, 2, 3 up to 8. The digest must cover the same bytes that are sent.
    for (int i = 0; i < 8; ++i)
        guidBytes[i] = static_cast<uint8_t>(guid >> (56 - 8 * i));
    std::vector<uint8_t> message(challenge.begin() + 2, challenge.begin() + 2 + NetPeerProtocol::kNonceBytes);
    message.insert(message.end(), guidBytes, guidBytes + 8);
    // The key length passed below is 0, so this byte is not read; it only gives HMAC a pointer
    // that is not null.
    static const uint8_t kNoKey = 0;
    uint8_t digest[32];
    unsigned int length = 32;
    HMAC(EVP_sha256(), &kNoKey, 0, message.data(), message.size(), digest, &length);
    std::vector<uint8_t> response = {NetPeerProtocol::kFrameResponse};
    response.insert(response.end(), digest, digest + 32);
    response.insert(response.end(), guidBytes, guidBytes + 8);
    return response;
}
} // namespace

TEST(NetPeerFraming, APacketOverTheLoweredLimitIsNeverDelivered)
{
    NetPeerEndpoint server;
    ASSERT_TRUE(server.Start(2, 2));
    NetPeerBareHost bare(1);
    ASSERT_NE(bare.host, nullptr);
    std::vector<uint8_t> challenge;
    ENetPeer* link = bare.ConnectTo(server, challenge);
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(challenge.size(), NetPeerProtocol::kChallengeBytes);
    ENetEvent event;

    // The handshake of a peer without a password, answered by the bare host.
    bare.Send(link, NetPeerBareResponseTo(challenge, 0x0102030405060708ULL));
    ASSERT_TRUE(bare.WaitFor(ENET_EVENT_TYPE_RECEIVE, event, {&server}));
    EXPECT_EQ(event.packet->data[0], NetPeerProtocol::kFrameAccepted);
    enet_packet_destroy(event.packet);
    // The limit is to be tested on an announced link, because a user frame sent before the
    // handshake is dropped as malformed anyway.
    ASSERT_NE(NetPeerWaitFor(server, kNetIdNewIncomingConnection, {&server}), nullptr);

    // Without its frame byte the message would arrive with 156 as its first byte, which is the id
    // counted below.
    std::vector<uint8_t> oversize(NetPeerProtocol::kMaxPacketBytes + 1, 156);
    oversize[0] = NetPeerProtocol::kFrameUser;
    bare.Send(link, oversize);
    const uint64_t deadline = NetPeer::GetTimeMs() + 300;
    while (NetPeer::GetTimeMs() < deadline)
    {
        // The bare host has to be serviced as well: ENet splits a packet this large into fragments
        // and sends more of them as acknowledgements come in.
        enet_host_service(bare.host, &event, 1);
        server.Pump();
    }
    EXPECT_EQ(server.Count(156), 0u);
    EXPECT_TRUE(server.peer.IsConnected(NetPeerAddressOfBareHost(bare)));
}

namespace
{
// Services the bare host and `others` until a frame starting with `frame`
// arrives on `link`; the first bytes of every frame each link got are kept.
bool NetPeerBareAwaitFrame(NetPeerBareHost& bare, ENetPeer* link, uint8_t frame, std::initializer_list<NetPeerEndpoint*> others,
                           std::map<ENetPeer*, std::vector<uint8_t>>& firstBytes, uint64_t limitMs = 2000)
{
    const uint64_t deadline = NetPeer::GetTimeMs() + limitMs;
    bool arrived = false;
    while (!arrived && NetPeer::GetTimeMs() < deadline)
    {
        for (NetPeerEndpoint* other : others)
            other->Pump();
        ENetEvent event;
        // Takes all events that are ready before looking at `arrived`, so frames that come along
        // with the awaited one are recorded too, on whichever link they arrive.
        while (enet_host_service(bare.host, &event, 1) > 0)
        {
            if (event.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            const uint8_t first = event.packet->dataLength > 0 ? event.packet->data[0] : 0;
            firstBytes[event.peer].push_back(first);
            // Once true it stays true, as later frames of the same pass must not undo it. An empty
            // packet is recorded as 0.
            arrived = arrived || (event.peer == link && first == frame);
            enet_packet_destroy(event.packet);
        }
    }
    return arrived;
}
} // namespace

// One program opening a second link from the address of one the server
// holds (a client restarted on the same port, its first link left behind):
// the new link replaces the old, reported lost first, so what is sent to
// the address reaches the live link. Other peers are not touched.
TEST(NetPeerFraming, ASecondIncomingLinkFromOneAddressReplacesTheFirst)
{
    NetPeerEndpoint server, other;
    ASSERT_TRUE(server.Start(4, 4));
    ASSERT_TRUE(other.Start(1, 0));
    ASSERT_TRUE(other.peer.Connect("127.0.0.1", server.peer.GetOwnPort(), nullptr, 0));
    ASSERT_NE(NetPeerWaitFor(other, kNetIdConnectionRequestAccepted, {&server, &other}), nullptr);
    // Two links from one host share its socket, so the server sees both under the same address and
    // port.
    NetPeerBareHost bare(2);
    ASSERT_NE(bare.host, nullptr);
    const SystemAddress bareAddress = NetPeerAddressOfBareHost(bare);
    std::map<ENetPeer*, std::vector<uint8_t>> firstBytes;
    ENetPeer* links[2] = {nullptr, nullptr};
    const uint64_t guids[2] = {0x1111111111111111ull, 0x2222222222222222ull};
    for (int i = 0; i < 2; ++i)
    {
        std::vector<uint8_t> challenge;
        links[i] = bare.ConnectTo(server, challenge);
        ASSERT_NE(links[i], nullptr);
        ASSERT_EQ(challenge.size(), NetPeerProtocol::kChallengeBytes);
        bare.Send(links[i], NetPeerBareResponseTo(challenge, guids[i]));
        ASSERT_TRUE(NetPeerBareAwaitFrame(bare, links[i], NetPeerProtocol::kFrameAccepted, {&server, &other}, firstBytes));
    }
    // The accepted frame can reach the bare host before the server's own notices have been taken,
    // so the server is pumped a little longer.
    NetPeerPumpFor({&server, &other}, 50);

    std::vector<std::pair<uint8_t, uint64_t>> notices;
    for (const NetPeerReceived& item : server.received)
    {
        if (item.from == bareAddress)
            notices.emplace_back(item.id, item.guid.g);
    }
    // The loss carries the first link's GUID and comes before the second link is announced, so
    // whoever follows the notices never sees two links under one address.
    const std::vector<std::pair<uint8_t, uint64_t>> expected = {
        {kNetIdNewIncomingConnection, guids[0]}, {kNetIdConnectionLost, guids[0]}, {kNetIdNewIncomingConnection, guids[1]}};
    EXPECT_EQ(notices, expected);
    EXPECT_EQ(server.peer.NumberOfConnections(), 2u) << "the other peer and the new link";
    EXPECT_EQ(server.peer.GetGuidFromAddress(bareAddress).g, guids[1]);

    const uint8_t toBare[1] = {157};
    const uint8_t toOther[1] = {158};
    ASSERT_TRUE(server.peer.Send(toBare, 1, kNetReliableOrdered, bareAddress, false));
    ASSERT_TRUE(server.peer.Send(toOther, 1, kNetReliableOrdered, other.Address(), false));
    // Clears the frames of the two handshakes, so that an entry for the old link could only come
    // from what was sent just now.
    firstBytes.clear();
    EXPECT_TRUE(NetPeerBareAwaitFrame(bare, links[1], NetPeerProtocol::kFrameUser, {&server, &other}, firstBytes, 500));
    EXPECT_EQ(firstBytes.count(links[0]), 0u) << "nothing goes over the old link";
    EXPECT_NE(NetPeerWaitFor(other, 158, {&server, &other}), nullptr);
    EXPECT_TRUE(server.peer.IsConnected(other.Address()));
}

TEST(NetPeerFraming, AClientThatNeverAnswersItsChallengeGivesItsSlotBack)
{
    NetPeerEndpoint server, client;
    // Only one incoming link is allowed, so the bare host uses up the one place and the client can
    // get in only after that has been freed.
    ASSERT_TRUE(server.Start(2, 1));
    ASSERT_TRUE(client.Start(1, 0));
    NetPeerBareHost bare(1);
    ASSERT_NE(bare.host, nullptr);
    std::vector<uint8_t> challenge;
    ASSERT_NE(bare.ConnectTo(server, challenge), nullptr);
    const uint64_t start = NetPeer::GetTimeMs();
    ENetEvent event;
    // WaitFor keeps the bare host serviced, so the ENet link itself stays healthy and the silence
    // is only in the handshake. The reason checked next shows that the server closed the link, as
    // a link lost to an ENet time-out carries 0.
    ASSERT_TRUE(bare.WaitFor(ENET_EVENT_TYPE_DISCONNECT, event, {&server}));
    EXPECT_EQ(event.data, NetPeerProtocol::kReasonProtocol);
    EXPECT_LT(NetPeer::GetTimeMs() - start, 1000u);
    EXPECT_TRUE(server.received.empty()) << "never announced";

    ASSERT_TRUE(client.peer.Connect("127.0.0.1", server.peer.GetOwnPort(), nullptr, 0));
    EXPECT_NE(NetPeerWaitFor(client, kNetIdConnectionRequestAccepted, {&server, &client}), nullptr);
}
