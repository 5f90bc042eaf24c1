// Network views between two managers on 127.0.0.1: the initial state then
// updates, delta thresholds, the unreliable mode, who sends which view to
// whom, and the receiving checks; and a view's scope and packing alone.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Network/NetworkStateSerializers.h"
#include "Runtime/Network/TestSupport/NetworkEngineStart.h"
#include "Runtime/Network/TestSupport/NetworkTestSupport.h"

using TestSupport::LogCapture;

namespace
{
// The game object a log line about an unsupported observed class (or, when
// set, one starting with s_ViewStateDoomLine) destroys (once), as a log
// handler of the game might; the lines heard are counted.
GameObject* s_ViewStateDoomed = nullptr;
int s_ViewStateUnsupportedLines = 0;
const char* s_ViewStateDoomLine = nullptr;
void ViewStateDestroyOnUnsupported(const std::string& message, std::string&, std::string&, int, std::string&, int&, int, int)
{
    const char* line = s_ViewStateDoomLine != nullptr ? s_ViewStateDoomLine : "Network View synchronization of";
    if (message.rfind(line, 0) != 0)
        return;
    ++s_ViewStateUnsupportedLines;
    if (GameObject* doomed = s_ViewStateDoomed)
    {
        s_ViewStateDoomed = nullptr;
        DestroyGameObjectHierarchyImmediate(*doomed);
    }
}

size_t ViewStateCountLines(const LogCapture& log, const std::string& prefix)
{
    size_t count = 0;
    for (const std::string& message : log.Messages())
        count += message.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}
} // namespace

class NetworkViewStateTest : public NetworkManagersTest
{
protected:
    // A game object with a NetworkView observing its Transform, linked to
    // `manager`, with `id` assigned as `manager` sees it.
    NetworkView& MakeView(NetworkManager& manager, const char* name, const NetworkViewID& id, int32_t mode = 1)
    {
        NetworkView* made = nullptr;
        AsCurrent(manager, [&] {
            GameObject& object = MakeGameObject(name);
            NetworkView& view = AddComponent<NetworkView>(object);
            view.ResetToDefaults();
            view.SetStateSynchronization(mode);
            view.SetViewID(id);
            made = &view;
        });
        return *made;
    }
    static Transform& TransformOfView(NetworkView& view) { return *view.GetGameObjectPtr()->GetTransform(); }

    // A server tracing its sends at a high rate, a joined client, and one
    // scene view `sceneID` on each side, in `mode`.
    struct ViewPair
    {
        NetworkManager* server;
        NetworkManager* client;
        NetworkView* sent;
        NetworkView* copy;
    };
    ViewPair StartViewPair(uint32_t sceneID, int32_t mode)
    {
        NetworkManager& server = StartServer("server", 8, nullptr, 2);
        server.SetSendRate(200.0f);
        NetworkManager& client = JoinClient(server, "client");
        const NetworkViewID id = NetworkViewID::MakeSceneID(sceneID);
        return {&server, &client, &MakeView(server, "Mover", id, mode), &MakeView(client, "Copy", id, mode)};
    }

    // Pumps both sides for `rounds` send intervals of the server.
    void PumpRounds(int rounds)
    {
        for (int i = 0; i < rounds; ++i)
            PumpFor(15);
    }
};

TEST_F(NetworkViewStateTest, ANewPlayerGetsTheInitialStateThenUpdatesAboveTheThresholds)
{
    LogCapture log;
    const ViewPair pair = StartViewPair(3, 1);
    NetworkManager& server = *pair.server;
    NetworkView& sent = *pair.sent;
    NetworkView& copy = *pair.copy;
    EXPECT_EQ(sent.GetOwnerAddress(), server.GetOwnAddress());
    EXPECT_EQ(copy.GetOwnerAddress().binaryAddress, 0u);
    TransformOfView(sent).SetLocalTRS(Vector3f(1, 2, 3), Quaternionf::Identity(), Vector3f(1, 1, 1));

    ASSERT_TRUE(PumpUntil([&] { return TransformOfView(copy).GetLocalPosition().z == 3.0f; }));
    EXPECT_TRUE(copy.HasReceivedInitialState());
    EXPECT_EQ(ViewStateCountLines(log, "Sending generic initial state update, broadcast on"), 1u);

    // Within the threshold: no update goes out however often the server sends.
    const size_t updatesBefore = ViewStateCountLines(log, "Sending generic state update");
    TransformOfView(sent).SetLocalPosition(Vector3f(1.000005f, 2, 3));
    PumpRounds(5);
    EXPECT_EQ(ViewStateCountLines(log, "Sending generic state update"), updatesBefore);
    EXPECT_EQ(TransformOfView(copy).GetLocalPosition().x, 1.0f);

    // Beyond it, measured from the last value sent.
    TransformOfView(sent).SetLocalPosition(Vector3f(1.00002f, 2, 3));
    ASSERT_TRUE(PumpUntil([&] { return TransformOfView(copy).GetLocalPosition().x == 1.00002f; }));
    EXPECT_EQ(ViewStateCountLines(log, "Sending generic initial state update"), 1u);
    EXPECT_GE(ViewStateCountLines(log, "Sending generic state update"), updatesBefore + 1);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(NetworkViewStateTest, TheUnreliableModeSendsFullValuesEveryTime)
{
    LogCapture log;
    const ViewPair pair = StartViewPair(4, 2);
    NetworkView& sent = *pair.sent;
    NetworkView& copy = *pair.copy;
    ASSERT_TRUE(PumpUntil([&] { return copy.HasReceivedInitialState(); }));
    const size_t before = ViewStateCountLines(log, "Sending generic state update");
    PumpRounds(4);
    // Nothing moved, yet every round sends the whole state.
    EXPECT_GE(ViewStateCountLines(log, "Sending generic state update"), before + 2);
    EXPECT_TRUE(sent.GetLastSentState().empty());
    TransformOfView(sent).SetLocalPosition(Vector3f(0.000001f, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return TransformOfView(copy).GetLocalPosition().x == 0.000001f; }));
}

TEST_F(NetworkViewStateTest, AClientSendsOnlyTheViewsItOwnsAndOnlyToTheServer)
{
    LogCapture log;
    NetworkManager& server = StartServer("server");
    NetworkManager& client = JoinClient(server, "client", 2);
    client.SetSendRate(200.0f);
    server.SetSendRate(0.0f);
    ASSERT_FALSE(client.GetViewIDAllocator().GetAvailableRanges().empty());
    // The first identifier of batch 0 is the all-zero one, which names no view.
    const NetworkViewID clientID = NetworkViewID::MakeAllocatedID(client.GetViewIDAllocator().GetAvailableRanges()[0].first + 1);
    const NetworkViewID serverID = NetworkViewID::MakeSceneID(9);
    NetworkView& owned = MakeView(client, "Owned", clientID);
    NetworkView& notOwned = MakeView(client, "NotOwned", serverID);
    NetworkView& ownedOnServer = MakeView(server, "OwnedCopy", clientID);
    NetworkView& notOwnedOnServer = MakeView(server, "NotOwnedCopy", serverID);
    EXPECT_EQ(owned.GetOwnerAddress(), client.GetOwnAddress());
    EXPECT_EQ(ownedOnServer.GetOwnerAddress(), server.GetAddressOfPlayer(client.GetPlayerID()));

    TransformOfView(owned).SetLocalPosition(Vector3f(5, 0, 0));
    TransformOfView(notOwned).SetLocalPosition(Vector3f(7, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return TransformOfView(ownedOnServer).GetLocalPosition().x == 5.0f; }));
    PumpRounds(3);
    EXPECT_EQ(TransformOfView(notOwnedOnServer).GetLocalPosition().x, 0.0f);
    EXPECT_FALSE(notOwnedOnServer.HasReceivedInitialState());
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(NetworkViewStateTest, StateArrivesOnlyFromThoseAllowedToSendIt)
{
    NetworkManager& server = StartServer("server");
    NetworkManager& client = JoinClient(server, "client");
    server.SetSendRate(0.0f);
    client.SetSendRate(0.0f);
    const NetworkViewID serverID = NetworkViewID::MakeSceneID(11);
    NetworkView& serverView = MakeView(server, "ServerOwned", serverID);
    NetworkView& clientCopy = MakeView(client, "ClientCopy", serverID);
    TransformOfView(serverView).SetLocalPosition(Vector3f(2, 0, 0));

    BitStream packed;
    std::vector<uint8_t> image;
    AsCurrent(server, [&] { serverView.PackState(packed, &image, nullptr, 0, kNetMsgInitialState); });
    const std::vector<uint8_t> bytes(packed.GetData(), packed.GetData() + packed.GetNumberOfBytesUsed());

    LogCapture log;
    // The server owns the view: the client's copy of the state is refused.
    Inject(server, bytes, server.GetAddressOfPlayer(client.GetPlayerID()));
    EXPECT_TRUE(log.HasError("State update for view 'SceneID: 11 Level Prefix: 0' from " +
                             server.GetAddressOfPlayer(client.GetPlayerID()).ToString() +
                             " was ignored: that player does not own the view."));
    // A client takes state only from its server.
    log.Clear();
    Inject(client, bytes, SystemAddress::FromText("127.0.0.1", 4002));
    EXPECT_EQ(ViewStateCountLines(log, "Received state update for view 'SceneID: 11"), 0u);
    EXPECT_FALSE(clientCopy.HasReceivedInitialState());
    Inject(client, bytes, client.GetServerAddress());
    EXPECT_TRUE(clientCopy.HasReceivedInitialState());
    EXPECT_EQ(TransformOfView(clientCopy).GetLocalPosition().x, 2.0f);
}

// A state from an address that holds no player is refused with an error line
// that says so (not a channel one), bounded per sender like every packet error.
TEST_F(NetworkViewStateTest, StateFromAPeerThatHasNotJoinedIsRefusedWithABoundedError)
{
    NetworkManager& server = StartServer("server");
    server.SetSendRate(0.0f);
    const NetworkViewID viewID = NetworkViewID::MakeSceneID(12);
    NetworkView& serverView = MakeView(server, "ServerOwnedForStranger", viewID);
    TransformOfView(serverView).SetLocalPosition(Vector3f(7, 0, 0));
    BitStream packed;
    std::vector<uint8_t> image;
    AsCurrent(server, [&] { serverView.PackState(packed, &image, nullptr, 0, kNetMsgInitialState); });
    TransformOfView(serverView).SetLocalPosition(Vector3f(1, 0, 0));
    const std::vector<uint8_t> bytes(packed.GetData(), packed.GetData() + packed.GetNumberOfBytesUsed());
    const SystemAddress stranger = SystemAddress::FromText("127.0.0.1", 4003);

    LogCapture log;
    for (uint32_t i = 0; i < 2 * NetworkManager::kLoggedPacketErrorsPerSecond; ++i)
    {
        Inject(server, bytes, stranger);
    }
    const std::string refused = "State update for view '" + viewID.ToString() + "' from " + stranger.ToString() +
                                " was ignored: that peer has not joined.";
    EXPECT_EQ(log.CountErrorsStartingWith(refused), NetworkManager::kLoggedPacketErrorsPerSecond);
    EXPECT_EQ(ViewStateCountLines(log, "Received state update for view '" + viewID.ToString()), 0u);
    EXPECT_FALSE(serverView.HasReceivedInitialState());
    EXPECT_EQ(TransformOfView(serverView).GetLocalPosition().x, 1.0f);
}

// A client restarted on the port of one that left (without a word) joins as
// a new player: the views of the player who left are not its own, so the
// server takes no state for them from it, as it takes no destroy (each
// refusal an error line, bounded per sender like every packet error), and
// sends it their state as to any other player.
TEST_F(NetworkViewStateTest, AClientRestartedOnTheAddressOfOneWhoLeftDrivesNoneOfItsViewsAndGetsTheirState)
{
    NetworkManager& server = StartServer("server");
    server.SetSendRate(0.0f);
    NetworkManager& first = AddManager("first");
    ASSERT_TRUE(first.GetPeer().Startup(1, 0, "127.0.0.1"));
    const uint16_t port = first.GetPeer().GetOwnPort();
    ASSERT_EQ(first.OpenConnection("127.0.0.1", server.GetPort(), nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return first.IsClient() && server.GetConnectionCount() == 1; }));
    ASSERT_FALSE(first.GetViewIDAllocator().GetAvailableRanges().empty());
    const NetworkViewID shipID = NetworkViewID::MakeAllocatedID(first.GetViewIDAllocator().GetAvailableRanges()[0].first + 1);
    const int32_t firstID = first.GetPlayerID();
    first.SetSendRate(200.0f);
    NetworkView& ship = MakeView(first, "Ship", shipID);
    NetworkView& shipOnServer = MakeView(server, "ShipCopy", shipID);
    TransformOfView(ship).SetLocalPosition(Vector3f(5, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return TransformOfView(shipOnServer).GetLocalPosition().x == 5.0f; })) << "the owner's state goes in";

    first.GetPeer().Shutdown(0);
    NetworkManager& restarted = AddManager("restarted");
    ASSERT_TRUE(restarted.GetPeer().Startup(1, port, "127.0.0.1"));
    ASSERT_EQ(restarted.OpenConnection("127.0.0.1", server.GetPort(), nullptr), 0);
    const SystemAddress address = SystemAddress::FromText("127.0.0.1", port);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return restarted.IsClient() && server.GetConnectionCount() == 1 &&
                   server.GetPlayerIDForAddress(address) == restarted.GetPlayerID();
        },
        {&server, &restarted}));
    EXPECT_NE(restarted.GetPlayerID(), firstID);
    EXPECT_EQ(server.ViewIDOwner(shipID), firstID) << "the ship is still the first player's";

    NetworkView& seen = MakeView(restarted, "ShipSeen", shipID);
    TransformOfView(seen).SetLocalPosition(Vector3f(9, 0, 0));
    BitStream packed;
    std::vector<uint8_t> image;
    AsCurrent(restarted, [&] { seen.PackState(packed, &image, nullptr, 0, kNetMsgStateUpdate); });
    LogCapture log;
    const uint32_t sent = 2 * NetworkManager::kLoggedPacketErrorsPerSecond;
    for (uint32_t i = 0; i < sent; ++i)
    {
        ASSERT_TRUE(restarted.GetPeer().Send(packed, kNetReliableOrdered, restarted.GetServerAddress(), false));
    }
    const std::string refused = "State update for view '" + shipID.ToString() + "' from " + address.ToString() + " was ignored";
    EXPECT_TRUE(PumpUntil([&] { return log.CountErrorsStartingWith(refused) == NetworkManager::kLoggedPacketErrorsPerSecond; },
                          {&server, &restarted}));
    PumpFor(100, {&server, &restarted});
    EXPECT_EQ(TransformOfView(shipOnServer).GetLocalPosition().x, 5.0f);
    // The new player is not the ship's owner either when the server sends:
    // it gets the ship's state like every other player.
    server.SetSendRate(200.0f);
    EXPECT_TRUE(PumpUntil([&] { return TransformOfView(seen).GetLocalPosition().x == 5.0f; }, {&server, &restarted}))
        << "the server sends the ship to the player at its old owner's address";
    EXPECT_EQ(log.CountErrorsStartingWith(refused), NetworkManager::kLoggedPacketErrorsPerSecond);
    EXPECT_GE(log.CountContaining(" more errors about packets from " + address.ToString() + " were not logged"), 1u)
        << "the rest are counted";
}

TEST_F(NetworkViewStateTest, AnUpdateBeforeAnyInitialStateIsIgnoredInTheDeltaMode)
{
    NetworkManager& server = StartServer("server");
    NetworkManager& client = JoinClient(server, "client");
    server.SetSendRate(0.0f);
    const NetworkViewID id = NetworkViewID::MakeSceneID(12);
    NetworkView& serverView = MakeView(server, "Source", id, 2);
    NetworkView& reliableCopy = MakeView(client, "Reliable", id, 1);
    TransformOfView(serverView).SetLocalPosition(Vector3f(4, 0, 0));
    BitStream packed;
    AsCurrent(server, [&] { serverView.PackState(packed, nullptr, nullptr, 0, kNetMsgStateUpdate); });
    const std::vector<uint8_t> bytes(packed.GetData(), packed.GetData() + packed.GetNumberOfBytesUsed());

    LogCapture log;
    Inject(client, bytes, client.GetServerAddress());
    EXPECT_TRUE(log.HasError("Received state update for view ID SceneID: 12 Level Prefix: 0 but no initial state has ever been sent. "
                             "Ignoring message.\n"));
    EXPECT_EQ(TransformOfView(reliableCopy).GetLocalPosition().x, 0.0f);
    // In the unreliable mode the same message applies.
    reliableCopy.SetStateSynchronization(2);
    Inject(client, bytes, client.GetServerAddress());
    EXPECT_EQ(TransformOfView(reliableCopy).GetLocalPosition().x, 4.0f);
}

TEST_F(NetworkViewStateTest, PackingWithoutASupportedObservedObject)
{
    NetworkManager& server = StartServer("server");
    NetworkView& view = MakeView(server, "Lonely", NetworkViewID::MakeSceneID(2));
    BitStream stream;
    {
        LogCapture log;
        view.SetObserved(nullptr);
        AsCurrent(server, [&] { EXPECT_FALSE(view.PackState(stream, nullptr, nullptr, 0, kNetMsgStateUpdate)); });
        EXPECT_EQ(log.Count(), 0u);
    }
    LogCapture log;
    view.SetObserved(&view);
    AsCurrent(server, [&] { EXPECT_FALSE(view.PackState(stream, nullptr, nullptr, 0, kNetMsgStateUpdate)); });
    EXPECT_TRUE(log.HasError("Network View synchronization of  NetworkView is not supported. Pack the state manually from a script."));
}

// A view whose observed object is missing, or of a class no serializer
// takes, sends nothing to a joined player, not even the initial state: the
// player is not counted as given one, and once the view observes its
// transform the first message it gets is the initial state.
class NetworkViewStateWithoutObservedTest : public NetworkViewStateTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(NetworkViewStateWithoutObservedTest, NoInitialStateGoesOutUntilItObservesItsTransform)
{
    const bool observeItself = GetParam();
    LogCapture log;
    const ViewPair pair = StartViewPair(3, NetworkView::kSyncReliableDeltaCompressed);
    NetworkView& sent = *pair.sent;
    NetworkView& copy = *pair.copy;
    const int32_t slot = pair.server->GetPlayerRecords().at(0).slotIndex;
    sent.SetObserved(observeItself ? static_cast<Component*>(&sent) : nullptr);
    PumpRounds(6);
    EXPECT_FALSE(copy.HasReceivedInitialState());
    EXPECT_FALSE(sent.IsInitialStateSent(slot));
    EXPECT_EQ(log.CountContaining("Refused a transform state"), 0u);
    EXPECT_EQ(log.CountErrorsStartingWith("Network View synchronization of  NetworkView is not supported") > 0, observeItself);

    sent.SetObserved(&TransformOfView(sent));
    TransformOfView(sent).SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_TRUE(PumpUntil([&] { return TransformOfView(copy).GetLocalPosition().x == 5.0f; }));
    EXPECT_TRUE(copy.HasReceivedInitialState());
    EXPECT_TRUE(sent.IsInitialStateSent(slot));
    EXPECT_EQ(ViewStateCountLines(log, "Sending generic initial state update"), 1u);
}

INSTANTIATE_TEST_SUITE_P(MissingOrUnsupported, NetworkViewStateWithoutObservedTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unsupported" : "Missing"; });

// A lookup by view ID finds the views that take part in networking, state
// synchronised or not; a disabled view is not one of them, and a lookup that
// finds nothing says so.
TEST_F(NetworkViewStateTest, ALookupFindsEnabledViewsOfEitherModeAndLogsAMiss)
{
    NetworkManager& server = StartServer("server");
    NetworkView& synchronised = MakeView(server, "Synchronised", NetworkViewID::MakeSceneID(2));
    NetworkView& unsynchronised = MakeView(server, "Unsynchronised", NetworkViewID::MakeSceneID(3), NetworkView::kSyncOff);
    NetworkView& disabled = MakeView(server, "Disabled", NetworkViewID::MakeSceneID(4));
    disabled.SetEnabled(false);
    LogCapture log;
    EXPECT_EQ(server.FindNetworkView(NetworkViewID::MakeSceneID(2)), &synchronised);
    EXPECT_EQ(server.FindNetworkView(NetworkViewID::MakeSceneID(3)), &unsynchronised);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(server.FindNetworkView(NetworkViewID::MakeSceneID(4)), nullptr);
    EXPECT_EQ(server.FindNetworkView(NetworkViewID::MakeSceneID(5)), nullptr);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                                "View ID SceneID: 4 Level Prefix: 0 not found during lookup. Strange behaviour may occur",
                                "View ID SceneID: 5 Level Prefix: 0 not found during lookup. Strange behaviour may occur"}));
    disabled.SetEnabled(true);
    EXPECT_EQ(server.FindNetworkView(NetworkViewID::MakeSceneID(4)), &disabled);
}

// A view joins the front of its list: the frame's send takes the view linked
// last first, one enabled again moves to the front, and of two views with
// one ID the lookup finds the one linked last.
TEST_F(NetworkViewStateTest, TheViewLinkedLastIsSentAndFoundFirst)
{
    NetworkManager& server = StartServer("server", 8, nullptr, 2);
    server.SetSendRate(500.0f);
    JoinClient(server, "client");
    NetworkView& older = MakeView(server, "Older", NetworkViewID::MakeSceneID(2));
    NetworkView& newer = MakeView(server, "Newer", NetworkViewID::MakeSceneID(3));
    EXPECT_EQ(server.GetSynchronisedViews(), (std::vector<NetworkView*>{&newer, &older}));
    const std::string sent = "Sending generic initial state update";
    LogCapture log;
    PumpUntil([&] { return ViewStateCountLines(log, sent) >= 2; }, {&server});
    std::vector<std::string> order;
    for (const std::string& message : log.Messages())
    {
        if (message.rfind(sent, 0) == 0)
            order.push_back(message.substr(message.find("view ID")));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"view ID 'SceneID: 3 Level Prefix: 0'\n", "view ID 'SceneID: 2 Level Prefix: 0'\n"}));

    older.SetEnabled(false);
    older.SetEnabled(true);
    EXPECT_EQ(server.GetSynchronisedViews(), (std::vector<NetworkView*>{&older, &newer}));

    NetworkView& plainOlder = MakeView(server, "PlainOlder", NetworkViewID::MakeSceneID(4), NetworkView::kSyncOff);
    NetworkView& plainNewer = MakeView(server, "PlainNewer", NetworkViewID::MakeSceneID(4), NetworkView::kSyncOff);
    EXPECT_EQ(server.FindNetworkView(NetworkViewID::MakeSceneID(4)), &plainNewer);
    plainNewer.SetEnabled(false);
    EXPECT_EQ(server.FindNetworkView(NetworkViewID::MakeSceneID(4)), &plainOlder);
}

// The frame's send goes over a copy of the synchronised views: one that an
// earlier view's send destroyed is passed over, not touched.
TEST_F(NetworkViewStateTest, AViewDestroyedWhileTheFramesStateGoesOutIsPassedOver)
{
    NetworkManager& server = StartServer("server");
    server.SetSendRate(500.0f);
    JoinClient(server, "client");
    // The view linked last sends first.
    NetworkView* doomed = nullptr;
    AsCurrent(server, [&] { doomed = MakeNetworkViewObject(3, NetworkView::kSyncReliableDeltaCompressed); });
    NetworkView& unsupported = MakeView(server, "Unsupported", NetworkViewID::MakeSceneID(2));
    unsupported.SetObserved(&unsupported);
    ASSERT_EQ(server.GetSynchronisedViews(), (std::vector<NetworkView*>{&unsupported, doomed}));
    s_ViewStateDoomed = doomed->GetGameObjectPtr();
    s_ViewStateUnsupportedLines = 0;
    SetLogPreprocessHook(&ViewStateDestroyOnUnsupported);
    PumpUntil([&] { return s_ViewStateUnsupportedLines >= 2; }, {&server});
    SetLogPreprocessHook(nullptr);
    EXPECT_EQ(s_ViewStateDoomed, nullptr) << "the first send destroyed the second view";
    EXPECT_GE(s_ViewStateUnsupportedLines, 2);
    EXPECT_EQ(server.GetSynchronisedViews(), std::vector<NetworkView*>{&unsupported});
}

// A log handler that destroys the game object of the view whose packing it
// hears about: that view sends nothing, and the views after it still do.
TEST_F(NetworkViewStateTest, AViewDestroyedWhilePackingItsOwnStateSendsNothing)
{
    NetworkManager& server = StartServer("server", 8, nullptr, 2);
    server.SetSendRate(500.0f);
    NetworkManager& client = JoinClient(server, "client");
    NetworkView& steady = MakeView(server, "Steady", NetworkViewID::MakeSceneID(2));
    NetworkView& steadyCopy = MakeView(client, "SteadyCopy", NetworkViewID::MakeSceneID(2));
    NetworkView& doomedCopy = MakeView(client, "DoomedCopy", NetworkViewID::MakeSceneID(3));
    NetworkView& doomed = MakeView(server, "Doomed", NetworkViewID::MakeSceneID(3));
    doomed.SetObserved(&doomed);
    const InstanceID doomedID = doomed.GetInstanceID();
    ASSERT_EQ(server.GetSynchronisedViews(), (std::vector<NetworkView*>{&doomed, &steady}));
    TransformOfView(steady).SetLocalPosition(Vector3f(6, 0, 0));
    LogCapture log;
    s_ViewStateDoomed = doomed.GetGameObjectPtr();
    s_ViewStateUnsupportedLines = 0;
    SetLogPreprocessHook(&ViewStateDestroyOnUnsupported);
    const bool arrived = PumpUntil([&] { return TransformOfView(steadyCopy).GetLocalPosition().x == 6.0f; });
    PumpRounds(3);
    SetLogPreprocessHook(nullptr);
    EXPECT_TRUE(arrived);
    EXPECT_EQ(s_ViewStateDoomed, nullptr);
    EXPECT_EQ(FindLiveObject(doomedID), nullptr);
    EXPECT_EQ(s_ViewStateUnsupportedLines, 1);
    EXPECT_EQ(server.GetSynchronisedViews(), std::vector<NetworkView*>{&steady});
    EXPECT_EQ(ViewStateCountLines(log, "Sending generic initial state update, broadcast on, view ID 'SceneID: 3"), 0u);
    EXPECT_EQ(ViewStateCountLines(log, "Sending generic initial state update, broadcast on, view ID 'SceneID: 2"), 1u);
    EXPECT_FALSE(doomedCopy.HasReceivedInitialState());
    EXPECT_TRUE(steadyCopy.HasReceivedInitialState());
}

// Every send failing (the players' links are closing), a log handler that
// destroys the view on the first failure line: the rest of the players are
// passed over and the view is not touched again.
TEST_F(NetworkViewStateTest, AViewDestroyedByAFailedSendsLogLineStopsSending)
{
    const struct
    {
        const char* name;
        int32_t mode;
        bool updateFirst;
        const char* line;
    } cases[] = {
        {"initial, delta", NetworkView::kSyncReliableDeltaCompressed, false, "Failed to send initial update"},
        {"initial, unreliable", NetworkView::kSyncUnreliable, false, "Failed to send initial update"},
        {"update, delta", NetworkView::kSyncReliableDeltaCompressed, true, "Failed to send state update"},
        {"update, unreliable", NetworkView::kSyncUnreliable, true, "Failed to send state update"},
    };
    // Tracing on, as the lines after a send would then reach for the view.
    NetworkManager& server = StartServer("server", 8, nullptr, 2);
    server.SetSendRate(0.0f);
    JoinClient(server, "first");
    JoinClient(server, "second");
    ASSERT_EQ(server.GetPlayerRecords().size(), 2u);
    std::vector<NetworkView*> views;
    for (const auto& c : cases)
    {
        const NetworkViewID id = NetworkViewID::MakeSceneID(3 + static_cast<uint32_t>(views.size()));
        views.push_back(&MakeView(server, c.name, id, c.mode));
        if (c.updateFirst)
            AsCurrent(server, [&] { views.back()->SendStateToAllButOwner(); });
    }
    for (const PlayerRecord& player : server.GetPlayerRecords())
        server.GetPeer().CloseConnection(player.address, true);

    for (size_t i = 0; i < views.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        NetworkView& view = *views[i];
        const InstanceID viewID = view.GetInstanceID();
        TransformOfView(view).SetLocalPosition(Vector3f(4, 0, 0));
        LogCapture log;
        s_ViewStateDoomed = view.GetGameObjectPtr();
        s_ViewStateDoomLine = cases[i].line;
        s_ViewStateUnsupportedLines = 0;
        SetLogPreprocessHook(&ViewStateDestroyOnUnsupported);
        AsCurrent(server, [&] { view.SendStateToAllButOwner(); });
        SetLogPreprocessHook(nullptr);
        s_ViewStateDoomLine = nullptr;
        EXPECT_EQ(s_ViewStateDoomed, nullptr);
        EXPECT_EQ(FindLiveObject(viewID), nullptr);
        EXPECT_EQ(s_ViewStateUnsupportedLines, 1) << "the send to the second player went on";
        EXPECT_EQ(ViewStateCountLines(log, "Sending generic"), 0u);
    }
}

// A scene identifier past the compact forms (or a level prefix set past
// them) cannot name the view in a state message: none goes out, and the
// player still counts as not given the initial state.
TEST_F(NetworkViewStateTest, AViewWhoseIdentifierHasNoCompactFormSendsNoState)
{
    NetworkManager& server = StartServer("server");
    NetworkManager& client = JoinClient(server, "client");
    server.SetSendRate(0.0f);
    client.SetSendRate(0.0f);
    NetworkViewID levelPrefixed = NetworkViewID::MakeSceneID(2);
    levelPrefixed.SetLevelPrefix(NetworkViewID::kMaxLongLevelPrefix + 1);
    const NetworkViewID ids[] = {NetworkViewID::MakeSceneID(NetworkViewID::kMaxLongSceneID + 1), levelPrefixed};
    const int32_t slot = server.GetPlayerRecords().at(0).slotIndex;
    for (const NetworkViewID& id : ids)
    {
        SCOPED_TRACE(id.ToString());
        NetworkView& view = MakeView(server, "Unnamed", id);
        LogCapture log;
        AsCurrent(server, [&] { view.SendStateToAllButOwner(); });
        EXPECT_TRUE(
            log.HasError("State of view ID '" + id.ToString() + "' was not sent: the identifier has no compact form"));
        EXPECT_FALSE(view.IsInitialStateSent(slot));
        log.Clear();
        PumpFor(50);
        EXPECT_TRUE(log.Errors().empty()) << "nothing reached the client";
        view.SetEnabled(false);
    }
}

// The all-zero identifier is that of views not given one yet (and on the
// server it lies in the first player's batch 0): a state naming it is
// refused by either side with one error, whoever sends it, and a server's
// view without an identifier sends no state at all.
TEST_F(NetworkViewStateTest, AStateThatNamesNoViewIsNeitherSentNorTaken)
{
    NetworkManager& server = StartServer("server");
    NetworkManager& first = JoinClient(server, "first");
    NetworkManager& second = JoinClient(server, "second");
    server.SetSendRate(0.0f);
    first.SetSendRate(0.0f);
    second.SetSendRate(0.0f);
    ASSERT_EQ(server.ViewIDOwner(NetworkViewID()), first.GetPlayerID()) << "the first player holds batch 0";
    NetworkView& onServer = MakeView(server, "NoIDOnServer", NetworkViewID());
    NetworkView& onSecond = MakeView(second, "NoIDOnSecond", NetworkViewID());
    ASSERT_EQ(onServer.GetOwnerAddress(), server.GetAddressOfPlayer(first.GetPlayerID()));
    TransformOfView(onServer).SetLocalPosition(Vector3f(2, 0, 0));
    BitStream packed;
    std::vector<uint8_t> image;
    AsCurrent(server, [&] { onServer.PackState(packed, &image, nullptr, 0, kNetMsgInitialState); });

    const SystemAddress firstAddress = server.GetAddressOfPlayer(first.GetPlayerID());
    const struct
    {
        const char* name;
        NetworkManager* from;
        SystemAddress to;
        NetworkManager* receiver;
        NetworkView* view;
        SystemAddress senderAsSeen;
    } cases[] = {
        {"from the owner of batch 0", &first, first.GetServerAddress(), &server, &onServer, firstAddress},
        {"from the server", &server, server.GetAddressOfPlayer(second.GetPlayerID()), &second, &onSecond,
         second.GetServerAddress()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ASSERT_TRUE(c.from->GetPeer().Send(packed, kNetReliableOrdered, c.to, false));
        const std::string refused = "A state update from " + c.senderAsSeen.ToString() + " was refused: it names no view";
        EXPECT_TRUE(PumpUntil([&] { return !log.Errors().empty(); }));
        PumpFor(30);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{refused});
        EXPECT_FALSE(c.view->HasReceivedInitialState());
    }
    EXPECT_EQ(TransformOfView(onSecond).GetLocalPosition().x, 0.0f);

    // The server's own send pass passes over its view without an identifier.
    LogCapture log;
    server.SetSendRate(200.0f);
    PumpRounds(5);
    for (const PlayerRecord& record : server.GetPlayerRecords())
    {
        EXPECT_FALSE(onServer.IsInitialStateSent(record.slotIndex)) << "player " << record.playerID;
    }
    EXPECT_FALSE(onSecond.HasReceivedInitialState());
    EXPECT_EQ(TransformOfView(onSecond).GetLocalPosition().x, 0.0f);
    EXPECT_TRUE(log.Errors().empty()) << testing::PrintToString(log.Errors());
}

TEST_F(NetworkViewStateTest, ScopesGrowOnDemandAndStartInScope)
{
    NetworkManager& server = StartServer("server");
    NetworkView& view = MakeView(server, "Scoped", NetworkViewID::MakeSceneID(2));
    EXPECT_TRUE(view.IsInScope(5));
    view.SetScope(5, false);
    EXPECT_FALSE(view.IsInScope(5));
    // Growing adds clear bits: the slots a player takes are put in scope
    // when the manager hands them out.
    EXPECT_FALSE(view.IsInScope(3));
    view.SetScope(9, false);
    EXPECT_FALSE(view.IsInScope(9));
    EXPECT_TRUE(view.IsInScope(12));
    EXPECT_FALSE(view.IsInitialStateSent(12));
    view.SetInitialStateSent(12, false);
    EXPECT_FALSE(view.IsInitialStateSent(12));
    view.SetInitialStateSent(12, true);
    EXPECT_TRUE(view.IsInitialStateSent(12));
    view.ClearOwnerAndInitialState();
    EXPECT_FALSE(view.IsInitialStateSent(12));
    EXPECT_EQ(view.GetOwnerAddress().binaryAddress, 0u);
}

TEST_F(NetworkViewStateTest, TheStoredFieldsRoundTripWithTheirTypeTree)
{
    GameObject& object = MakeGameObject("Stored");
    NetworkView& view = AddComponent<NetworkView>(object);
    view.ResetToDefaults();
    EXPECT_EQ(view.GetObserved(), object.GetTransform());
    EXPECT_EQ(view.GetStateSynchronization(), 1);
    EXPECT_EQ(view.GetGroup(), 0u);
    EXPECT_EQ(view.GetOwnerAddress().binaryAddress, 0u);
    view.SetStateSynchronization(2);
    view.SetViewID(NetworkViewID::MakeSceneID(77));
    NetworkView& copy = Make<NetworkView>();
    ExpectObjectRoundTrip(view, copy);
    EXPECT_EQ(copy.GetStateSynchronization(), 2);
    EXPECT_EQ(copy.GetViewID(), NetworkViewID::MakeSceneID(77));
    EXPECT_EQ(copy.GetObserved(), object.GetTransform());

    const TypeTree tree = BuildObjectTree(view, 0);
    EXPECT_STREQ(tree.m_Type.c_str(), "NetworkView");
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str() + ":" + std::to_string(child.m_MetaFlag));
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(fields.end() - 3, fields.end()),
              (std::vector<std::string>{"m_StateSynchronization:int:0", "m_Observed:PPtr<Component>:0", "m_ViewID:NetworkViewID:16"}));
    const TypeTree& id = tree.m_Children.back();
    ASSERT_EQ(id.m_Children.size(), 2u);
    EXPECT_STREQ(id.m_Children.front().m_Name.c_str(), "m_ID");
    EXPECT_STREQ(id.m_Children.back().m_Name.c_str(), "m_Type");
}
