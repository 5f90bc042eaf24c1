// Messages a linked peer sends with the id of one of the peer layer's own
// notices (a link lost or closed, an attempt refused, a pong): the layer
// drops them, so a client cannot leave the server's player table while its
// link stays (and join again with new identifiers), nor a peer make the other
// side's scripts hear of a failed connection or close a link.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Network/TestSupport/NetworkTestSupport.h"

using TestSupport::LogCapture;

namespace
{
std::vector<uint8_t> ForgedNoticeWithTimestamp(uint8_t id)
{
    std::vector<uint8_t> bytes(10, 0);
    bytes[0] = kNetIdTimestamp;
    bytes[9] = id;
    return bytes;
}

const uint8_t kForgedNoticeJoin[] = {kNetMsgJoinRequest, 0, 0, 0, 1};
} // namespace

TEST_F(NetworkManagersTest, AMessageWithTheIdOfAPeerLayerNoticeIsDropped)
{
    struct Case
    {
        const char* name;
        bool toClient; // else from the client to the server
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> pong(17, 0);
    pong[0] = kNetIdPong;
    const Case cases[] = {
        {"disconnection notice to the server", false, {kNetIdDisconnectionNotification}},
        {"lost connection to the server", false, {kNetIdConnectionLost}},
        {"disconnection notice after a timestamp", false, ForgedNoticeWithTimestamp(kNetIdDisconnectionNotification)},
        {"failed attempt to the server", false, {kNetIdConnectionAttemptFailed}},
        {"banned to the server", false, {kNetIdConnectionBanned}},
        {"accepted connection to the server", false, {kNetIdConnectionRequestAccepted}},
        {"pong to the server", false, pong},
        {"new incoming connection to the client", true, {kNetIdNewIncomingConnection}},
        {"disconnection notice to the client", true, {kNetIdDisconnectionNotification}},
        {"password refusal to the client", true, ForgedNoticeWithTimestamp(kNetIdInvalidPassword)},
    };
    NetworkManager& server = StartServer();
    NetworkManager& client = JoinClient(server, "client");
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 1; }));
    const SystemAddress clientSeen = client.GetOwnAddress();
    const SystemAddress serverSeen = client.GetServerAddress();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        network_test::ProbeRecords().clear();
        LogCapture log;
        NetworkManager& sender = c.toClient ? server : client;
        const SystemAddress to = c.toClient ? clientSeen : serverSeen;
        const SystemAddress from = c.toClient ? serverSeen : clientSeen;
        ASSERT_TRUE(sender.GetPeer().Send(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), kNetReliableOrdered, to, false));
        // A join request behind it on the same channel: its refusal shows the
        // message before it has been handled.
        ASSERT_TRUE(sender.GetPeer().Send(kForgedNoticeJoin, sizeof(kForgedNoticeJoin), kNetReliableOrdered, to, false));
        const std::string refused = c.toClient ? "A join request from " + from.ToString() + " was ignored: this peer is not a server."
                                               : "A second join request from " + from.ToString() +
                                                     " was refused: that address is already a connected player.";
        EXPECT_TRUE(PumpUntil([&] { return log.HasError(refused) || !network_test::ProbeRecords().empty(); }));
        PumpFor(50);
        EXPECT_EQ(log.Errors(), (std::vector<std::string>{"NetPeer: dropped a malformed frame from " + from.ToString() +
                                                              ": a message with the id of a notice of the peer layer",
                                                          refused}));
        EXPECT_EQ(log.CountContaining("Received pong from"), 0u);
        EXPECT_EQ(server.GetConnectionCount(), 1);
        EXPECT_EQ(server.GetHighestPlayerID(), 1) << "no second join";
        EXPECT_TRUE(client.IsClient());
        EXPECT_EQ(client.GetPeer().NumberOfConnections(), 1u);
        EXPECT_TRUE(MessagesOf("server").empty()) << testing::PrintToString(MessagesOf("server"));
        EXPECT_TRUE(MessagesOf("client").empty()) << testing::PrintToString(MessagesOf("client"));
    }
}
