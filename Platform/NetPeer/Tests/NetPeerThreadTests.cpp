#include <enet/enet.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>
#include "Platform/NetPeer/NetPeer.h"
#include "Platform/NetPeer/NetPeerProtocol.h"
#include "Platform/NetPeer/Tests/NetPeerLoopback.h"

TEST(NetPeerThread, OnlyTheThreadThatStartedThePeerServicesIt)
{
    NetPeerLogRecorder log;
    NetPeerEndpoint server, client;
    ASSERT_TRUE(server.Start(2, 2));
    ASSERT_TRUE(client.Start(1, 0));
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", server.peer.GetOwnPort(), nullptr, 0));
    ASSERT_NE(NetPeerWaitFor(server, kNetIdNewIncomingConnection, {&server, &client}), nullptr);

    const uint8_t message[1] = {155};
    ASSERT_TRUE(client.peer.Send(message, 1, kNetReliableOrdered, server.Address(), false));
    NetPacket* fromOtherThread = nullptr;
    std::thread other([&] { fromOtherThread = server.peer.Receive(); });
    other.join();
    EXPECT_EQ(fromOtherThread, nullptr);
    EXPECT_EQ(log.CountContaining("called from a thread that did not start the peer"), 1u);
    EXPECT_NE(NetPeerWaitFor(server, 155, {&server, &client}), nullptr) << "the packet waits for the right thread";
}

TEST(NetPeerThread, PeersOnTwoThreadsEachAnswerTheirOwnPings)
{
    // Each thread services a pair of peers of its own; unconnected pings are
    // answered inside the service of the host they reached.
    std::atomic<int> pongs[2] = {{0}, {0}};
    std::atomic<int> misplaced{0};
    const auto run = [&](int index) {
        NetPeer answering, asking;
        if (!answering.Startup(1, 0, "127.0.0.1") || !asking.Startup(1, 0, "127.0.0.1"))
            return;
        const uint64_t deadline = NetPeer::GetTimeMs() + 3000;
        int sent = 0;
        while (pongs[index].load() < 50 && NetPeer::GetTimeMs() < deadline)
        {
            if (sent < 200)
            {
                asking.Ping("127.0.0.1", answering.GetOwnPort());
                ++sent;
            }
            for (NetPeer* peer : {&answering, &asking})
            {
                while (NetPacket* packet = peer->Receive())
                {
                    if (packet->length > 0 && packet->data[0] == kNetIdPong)
                    {
                        if (peer == &asking && packet->systemAddress.port == answering.GetOwnPort() && packet->guid == answering.GetOwnGuid())
                            ++pongs[index];
                        else
                            ++misplaced;
                    }
                    peer->DeallocatePacket(packet);
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    EXPECT_GE(pongs[0].load(), 50);
    EXPECT_GE(pongs[1].load(), 50);
    EXPECT_EQ(misplaced.load(), 0);
}

namespace
{
// Counts the packets handed out after each service of the peer.
class NetPeerServiceCounter : public NetPeerPlugin
{
public:
    void Update(NetPeer&) override
    {
        if (sinceUpdate > mostInOneService)
            mostInOneService = sinceUpdate;
        sinceUpdate = 0;
    }
    bool OnReceive(NetPeer&, NetPacket&) override
    {
        ++sinceUpdate;
        ++total;
        return true;
    }
    size_t sinceUpdate = 0, mostInOneService = 0, total = 0;
};
} // namespace

TEST(NetPeerThread, APeerThatKeepsSendingCannotMakeOneServiceTakeWithoutBound)
{
    NetPeerEndpoint server;
    ASSERT_TRUE(server.Start(4, 4));
    const uint16_t port = server.peer.GetOwnPort();
    const int kFlooders = 4;
    std::atomic<int> linked{0};
    std::atomic<bool> flooding{false}, stop{false};
    // Each flooding peer services its own host on its own thread.
    const auto flood = [&] {
        NetPeer peer;
        peer.SetTimeouts(NetPeerShortTimeouts());
        if (!peer.Startup(1, 0, "127.0.0.1") || !peer.Connect("127.0.0.1", port, nullptr, 0))
            return;
        const SystemAddress target = SystemAddress::FromText("127.0.0.1", port);
        const uint64_t deadline = NetPeer::GetTimeMs() + 5000;
        while (!stop.load() && NetPeer::GetTimeMs() < deadline)
        {
            while (NetPacket* packet = peer.Receive())
            {
                if (packet->length > 0 && packet->data[0] == kNetIdConnectionRequestAccepted)
                    ++linked;
                peer.DeallocatePacket(packet);
            }
            if (!flooding.load())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const uint8_t message[1] = {157};
            for (int i = 0; i < 256; ++i)
                peer.Send(message, 1, kNetUnreliable, target, false);
        }
    };
    std::vector<std::thread> flooders;
    for (int i = 0; i < kFlooders; ++i)
        flooders.emplace_back(flood);
    const uint64_t linkDeadline = NetPeer::GetTimeMs() + 2000;
    while (linked.load() < kFlooders && NetPeer::GetTimeMs() < linkDeadline)
    {
        server.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server.Pump();
    const bool allLinked = linked.load() == kFlooders;

    NetPeerServiceCounter counter;
    server.peer.AttachPlugin(&counter);
    flooding = true;
    // Lets the flood build up in the socket before the first service.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint64_t floodEnd = NetPeer::GetTimeMs() + 1500;
    while (NetPeer::GetTimeMs() < floodEnd)
        server.Pump();
    stop = true;
    for (std::thread& flooder : flooders)
        flooder.join();
    server.Pump();
    server.peer.DetachPlugin(&counter);

    ASSERT_TRUE(allLinked);
    EXPECT_GT(counter.total, 0u);
    // Each packet taken costs at least a small block: no more than the
    // bytes one peer may have waiting fit in one service.
    EXPECT_LE(counter.mostInOneService, NetPeerProtocol::kMaxWaitingBytes / 256) << "of " << counter.total;
}

namespace
{
// The bytes the peer holds at the end of each service (all of them taken by
// that service: Receive services only when it has handed everything out).
class NetPeerHeldAfterService : public NetPeerPlugin
{
public:
    void Update(NetPeer& peer) override { mostHeld = std::max(mostHeld, peer.GetHeldBytes()); }
    bool OnReceive(NetPeer&, NetPacket& packet) override
    {
        pongs += packet.data[0] == kNetIdPong ? 1 : 0;
        return true;
    }
    size_t mostHeld = 0, pongs = 0;
};
} // namespace

// Pongs are taken off the socket inside ENet's service, beside its events:
// they count in what one service may take like every other packet, so a
// pinged address answering without end cannot make one service take more.
TEST(NetPeerThread, PongsCountInWhatOneServiceMayTake)
{
    NetPeerEndpoint server;
    ASSERT_TRUE(server.Start(4, 4));
    const uint16_t port = server.peer.GetOwnPort();
    std::atomic<bool> stop{false};
    // A linked peer that keeps sending, so that each of ENet's calls has an event.
    std::thread sender([&] {
        NetPeer peer;
        peer.SetTimeouts(NetPeerShortTimeouts());
        if (!peer.Startup(1, 0, "127.0.0.1") || !peer.Connect("127.0.0.1", port, nullptr, 0))
            return;
        const SystemAddress target = SystemAddress::FromText("127.0.0.1", port);
        const uint8_t message[1] = {157};
        const uint64_t deadline = NetPeer::GetTimeMs() + 5000;
        while (!stop.load() && NetPeer::GetTimeMs() < deadline)
        {
            while (NetPacket* packet = peer.Receive())
                peer.DeallocatePacket(packet);
            for (int i = 0; i < 64; ++i)
                peer.Send(message, 1, kNetUnreliable, target, false);
        }
    });
    // Raw sockets the server pings, each answering with pongs as fast as it can.
    const int kAnswerers = 3;
    std::vector<ENetSocket> answerers;
    for (int i = 0; i < kAnswerers; ++i)
    {
        ENetSocket raw = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress self;
        enet_address_set_host_ip(&self, "127.0.0.1");
        self.port = 0;
        if (raw == ENET_SOCKET_NULL || enet_socket_bind(raw, &self) != 0 || enet_socket_get_address(raw, &self) != 0)
            break;
        answerers.push_back(raw);
        server.peer.Ping("127.0.0.1", self.port);
    }
    std::vector<std::thread> answering;
    for (ENetSocket raw : answerers)
    {
        answering.emplace_back([&stop, raw, port] {
            ENetAddress to;
            enet_address_set_host_ip(&to, "127.0.0.1");
            to.port = port;
            uint8_t pong[NetPeerProtocol::kOfflinePongBytes] = {};
            std::memcpy(pong, NetPeerProtocol::kOfflineMagic, sizeof(NetPeerProtocol::kOfflineMagic));
            pong[sizeof(NetPeerProtocol::kOfflineMagic)] = NetPeerProtocol::kOfflinePong;
            ENetBuffer buffer;
            buffer.data = pong;
            buffer.dataLength = sizeof(pong);
            const uint64_t deadline = NetPeer::GetTimeMs() + 5000;
            while (!stop.load() && NetPeer::GetTimeMs() < deadline)
                enet_socket_send(raw, &to, &buffer, 1);
        });
    }
    NetPeerHeldAfterService counter;
    server.peer.AttachPlugin(&counter);
    const uint64_t floodEnd = NetPeer::GetTimeMs() + 1500;
    while (NetPeer::GetTimeMs() < floodEnd)
        server.Pump();
    stop = true;
    sender.join();
    for (std::thread& thread : answering)
        thread.join();
    for (ENetSocket raw : answerers)
        enet_socket_destroy(raw);
    server.Pump();
    server.peer.DetachPlugin(&counter);

    ASSERT_EQ(answerers.size(), static_cast<size_t>(kAnswerers));
    EXPECT_GT(counter.pongs, 0u);
    // The budget, and at most one call of ENet's (256 datagrams) past it.
    EXPECT_LE(counter.mostHeld, NetPeerProtocol::kMaxWaitingBytes + 256u * 512u) << counter.pongs << " pongs";
}
