#include <gtest/gtest.h>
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
