#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "Platform/NetPeer/NetPeer.h"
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
