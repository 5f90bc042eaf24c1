/*
 * Links real peers over loopback and checks the whole life of a connection: password check,
 * refusals, closing, loss and shutdown, and the addresses a peer reports for itself. Connect only
 * starts an attempt, and its outcome arrives later as a packet whose id the tests wait for.
 * Everything runs on one thread, so each wait is given the endpoints it has to pump; a peer left
 * out of that list neither answers nor hears anything in the meantime. The numbers in the test
 * names are the message ids expected.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Platform/NetPeer/NetPeer.h"
#include "Platform/NetPeer/Tests/NetPeerLoopback.h"

namespace
{
// True means only that the attempt has begun, even when the password turns out wrong. A null
// password is sent with length 0, which spares strlen a null pointer.
bool NetPeerLinkConnect(NetPeerEndpoint& client, NetPeerEndpoint& server, const char* password)
{
    return client.peer.Connect("127.0.0.1", server.peer.GetOwnPort(), password, password != nullptr ? std::strlen(password) : 0);
}
} // namespace

TEST(NetPeerLink, RightPasswordIsAcceptedOnBothSidesWithGuidsAndAddresses)
{
    NetPeerEndpoint server, client;
    ASSERT_TRUE(server.Start(4, 4));
    ASSERT_TRUE(client.Start(1, 0));
    server.peer.SetIncomingPassword("open sesame", 11);
    ASSERT_TRUE(NetPeerLinkConnect(client, server, "open sesame"));

    // Both endpoints are pumped, since the server has to answer before the client can be accepted.
    const NetPeerReceived* accepted = NetPeerWaitFor(client, kNetIdConnectionRequestAccepted, {&client, &server});
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(accepted->from, server.Address());
    EXPECT_EQ(accepted->guid, server.peer.GetOwnGuid());
    // Each side gets its own message at its own moment, so the server's is waited for separately.
    const NetPeerReceived* incoming = NetPeerWaitFor(server, kNetIdNewIncomingConnection, {&client, &server});
    ASSERT_NE(incoming, nullptr);
    EXPECT_EQ(incoming->from, client.Address());
    EXPECT_EQ(incoming->guid, client.peer.GetOwnGuid());
    EXPECT_EQ(server.peer.GetGuidFromAddress(client.Address()), client.peer.GetOwnGuid());
    EXPECT_NE(client.peer.GetOwnGuid(), server.peer.GetOwnGuid());
    EXPECT_EQ(server.peer.NumberOfConnections(), 1u);
    EXPECT_TRUE(client.peer.IsConnected(server.Address()));
    EXPECT_GE(client.peer.GetLastPing(server.Address()), 0);
    // -1 stands for an address without a link, which keeps it apart from a measured ping of 0 ms
    // on a fast loopback.
    EXPECT_EQ(client.peer.GetLastPing(SystemAddress::FromText("127.0.0.1", 9)), -1);
}

TEST(NetPeerLink, WrongPasswordIsRefusedWith23AndNeverAnnounced)
{
    NetPeerEndpoint server, client;
    ASSERT_TRUE(server.Start(4, 4));
    ASSERT_TRUE(client.Start(1, 0));
    server.peer.SetIncomingPassword("right", 5);
    ASSERT_TRUE(NetPeerLinkConnect(client, server, "wrong"));
    ASSERT_NE(NetPeerWaitFor(client, kNetIdInvalidPassword, {&client, &server}), nullptr);
    // The refusal has arrived by now. The extra 50 ms give a wrong announcement time to show up
    // before the counts are checked for zero.
    NetPeerPumpFor({&client, &server}, 50);
    EXPECT_EQ(server.Count(kNetIdNewIncomingConnection), 0u);
    EXPECT_EQ(client.Count(kNetIdConnectionRequestAccepted), 0u);
    EXPECT_EQ(server.peer.NumberOfConnections(), 0u);

    // A password the server does not ask for is wrong as well.
    NetPeerEndpoint open, extra;
    ASSERT_TRUE(open.Start(2, 2));
    ASSERT_TRUE(extra.Start(1, 0));
    ASSERT_TRUE(NetPeerLinkConnect(extra, open, "unasked"));
    EXPECT_NE(NetPeerWaitFor(extra, kNetIdInvalidPassword, {&extra, &open}), nullptr);
}

TEST(NetPeerLink, NobodyListeningFailsWith15WithinTheAttemptWindow)
{
    uint16_t closedPort = 0;
    {
        // Takes a port that was just in use and is released at the end of the block, so that very
        // likely nobody listens on it.
        NetPeerEndpoint gone;
        ASSERT_TRUE(gone.Start(1, 0));
        closedPort = gone.peer.GetOwnPort();
    }
    NetPeerEndpoint client;
    ASSERT_TRUE(client.Start(1, 0));
    const uint64_t start = NetPeer::GetTimeMs();
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", closedPort, nullptr, 0));
    const NetPeerReceived* failed = NetPeerWaitFor(client, kNetIdConnectionAttemptFailed, {&client});
    ASSERT_NE(failed, nullptr);
    const uint64_t took = NetPeer::GetTimeMs() - start;
    // Four attempts 60 ms apart make 240 ms; 5 ms are allowed for the rounding of the clock. The
    // lower bound shows that all the attempts were waited out, the upper one that the failure is
    // reported promptly.
    EXPECT_GE(took, 4u * 60u - 5u);
    EXPECT_LT(took, 1000u);
    EXPECT_EQ(failed->from.port, closedPort);
}

TEST(NetPeerLink, AFullServerRefusesWith18AndASecondConnectGives16)
{
    NetPeerEndpoint server, first, second;
    // Only one place is open for incoming links. The first client must hold it before the second
    // one tries, hence the wait in between.
    ASSERT_TRUE(server.Start(2, 1));
    ASSERT_TRUE(first.Start(1, 0));
    ASSERT_TRUE(second.Start(1, 0));
    ASSERT_TRUE(NetPeerLinkConnect(first, server, nullptr));
    ASSERT_NE(NetPeerWaitFor(first, kNetIdConnectionRequestAccepted, {&server, &first}), nullptr);
    ASSERT_TRUE(NetPeerLinkConnect(second, server, nullptr));
    ASSERT_NE(NetPeerWaitFor(second, kNetIdNoFreeIncomingConnections, {&server, &first, &second}), nullptr);
    EXPECT_EQ(second.Count(kNetIdConnectionRequestAccepted), 0u);
    EXPECT_EQ(server.Count(kNetIdNewIncomingConnection), 1u);

    // Connect still answers true for a peer that is already linked; the refusal comes as a message
    // and leaves the existing link alone.
    ASSERT_TRUE(NetPeerLinkConnect(first, server, nullptr));
    const NetPeerReceived* twice = NetPeerWaitFor(first, kNetIdAlreadyConnected, {&server, &first});
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->from, server.Address());
    EXPECT_TRUE(first.peer.IsConnected(server.Address())) << "the first link stays";
}

TEST(NetPeerLink, ClosingWithNoticeGives19AndALostLinkGives20)
{
    NetPeerEndpoint server, polite, silent;
    ASSERT_TRUE(server.Start(3, 3));
    ASSERT_TRUE(polite.Start(1, 0));
    ASSERT_TRUE(silent.Start(1, 0));
    ASSERT_TRUE(NetPeerLinkConnect(polite, server, nullptr));
    // Two clients share the server, one for each way of closing, and both have to be linked before
    // the first one leaves.
    ASSERT_TRUE(NetPeerLinkConnect(silent, server, nullptr));
    ASSERT_NE(NetPeerWaitFor(polite, kNetIdConnectionRequestAccepted, {&server, &polite, &silent}), nullptr);
    ASSERT_NE(NetPeerWaitFor(silent, kNetIdConnectionRequestAccepted, {&server, &polite, &silent}), nullptr);

    polite.peer.CloseConnection(server.Address(), true);
    const NetPeerReceived* notice = NetPeerWaitFor(server, kNetIdDisconnectionNotification, {&server, &polite, &silent});
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->from, polite.Address());
    EXPECT_EQ(polite.Count(kNetIdDisconnectionNotification) + polite.Count(kNetIdConnectionLost), 0u)
        << "the side that closes hears nothing";

    const uint64_t start = NetPeer::GetTimeMs();
    // Without a notice the server can only find out from the silence, so the loss arrives after
    // its link timeout and not at once. The limit of 1000 ms holds because the endpoints use short
    // timeouts.
    silent.peer.CloseConnection(server.Address(), false);
    const NetPeerReceived* lost = NetPeerWaitFor(server, kNetIdConnectionLost, {&server, &silent});
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->from, silent.Address());
    EXPECT_LT(NetPeer::GetTimeMs() - start, 1000u);
    // Both ways of ending a link have to give its place back.
    EXPECT_EQ(server.peer.NumberOfConnections(), 0u);
}

TEST(NetPeerLink, ShuttingDownTellsEveryLinkedPeer)
{
    NetPeerEndpoint server, client;
    ASSERT_TRUE(server.Start(2, 2));
    ASSERT_TRUE(client.Start(1, 0));
    ASSERT_TRUE(NetPeerLinkConnect(client, server, nullptr));
    // Waits for both sides, so that the link is complete at each end before the server goes away.
    ASSERT_NE(NetPeerWaitFor(server, kNetIdNewIncomingConnection, {&server, &client}), nullptr);
    ASSERT_NE(NetPeerWaitFor(client, kNetIdConnectionRequestAccepted, {&server, &client}), nullptr);
    // The server is inactive once this returns and is not pumped again, so the notice has to go
    // out during the call.
    server.peer.Shutdown(300);
    EXPECT_FALSE(server.peer.IsActive());
    EXPECT_NE(NetPeerWaitFor(client, kNetIdDisconnectionNotification, {&client}), nullptr);
}

TEST(NetPeerAddress, OwnAddressIsNeverTheUnspecifiedAddress)
{
    NetPeerEndpoint bound;
    ASSERT_TRUE(bound.Start(1, 0));
    EXPECT_EQ(bound.Address().ToString(false), "127.0.0.1");
    EXPECT_NE(bound.Address().port, 0);

    // Started without a bind address, so the socket listens on every interface. The address
    // reported must still be one that another peer could use.
    NetPeer everywhere;
    ASSERT_TRUE(everywhere.Startup(1, 0));
    const SystemAddress own = everywhere.GetOwnAddress();
    EXPECT_NE(own.binaryAddress, 0u);
    EXPECT_FALSE(own.IsUnassigned());
    EXPECT_EQ(own.port, everywhere.GetOwnPort());
    EXPECT_NE(own.port, 0);

    // Linked to a server, it is the address that server sees.
    NetPeerEndpoint server;
    ASSERT_TRUE(server.Start(1, 1));
    everywhere.SetTimeouts(NetPeerShortTimeouts());
    ASSERT_TRUE(everywhere.Connect("127.0.0.1", server.peer.GetOwnPort(), nullptr, 0));
    // `everywhere` is a bare NetPeer and not an endpoint the helpers can pump, so its packets are
    // received and freed by hand. The deadline of 2 seconds keeps a failed link from hanging the
    // test.
    const NetPeerReceived* incoming = nullptr;
    const uint64_t deadline = NetPeer::GetTimeMs() + 2000;
    while (incoming == nullptr && NetPeer::GetTimeMs() < deadline)
    {
        if (NetPacket* packet = everywhere.Receive())
            everywhere.DeallocatePacket(packet);
        server.Pump();
        incoming = server.Find(kNetIdNewIncomingConnection);
    }
    ASSERT_NE(incoming, nullptr);
    // The server may announce the link before this side has finished its own half. Up to 50 rounds
    // of 2 ms give it about 100 ms to catch up.
    for (int i = 0; i < 50 && !everywhere.IsConnected(server.Address()); ++i)
    {
        if (NetPacket* packet = everywhere.Receive())
            everywhere.DeallocatePacket(packet);
        NetPeerPumpFor({&server}, 2);
    }
    // What the server saw as the sender is the reference: once linked, the peer has to report the
    // same address and port.
    EXPECT_EQ(everywhere.GetOwnAddress(), incoming->from);
    everywhere.Shutdown(0);
}

TEST(NetPeerAddress, APortInUseCannotBeStartedTwice)
{
    // Created before the failing starts, so that it catches what they log.
    NetPeerLogRecorder log;
    NetPeerEndpoint first;
    ASSERT_TRUE(first.Start(1, 0));
    NetPeer second;
    EXPECT_FALSE(second.Startup(1, first.peer.GetOwnPort(), "127.0.0.1"));
    EXPECT_FALSE(second.IsActive());
    // Text that is not an IPv4 address is refused with one log line, not taken as a wish to bind
    // to every interface.
    EXPECT_FALSE(second.Startup(1, 0, "not an address"));
    EXPECT_EQ(log.CountContaining("NetPeer: not an address is not an IPv4 address to bind"), 1u);
    EXPECT_FALSE(second.Connect("127.0.0.1", first.peer.GetOwnPort(), nullptr, 0)) << "not started";
    // The failed starts must leave nothing behind: the same object can still start on a free port,
    // and only then does another Startup count as a second one.
    ASSERT_TRUE(second.Startup(1, 0, "127.0.0.1"));
    EXPECT_FALSE(second.Startup(1, 0, "127.0.0.1")) << "already started";
}
