// Log handlers of the game that destroy network views (or their game
// objects) while the network code is still at work on them: a player's
// slot handed out, a view's state sent, an RPC passed on, an identifier
// assigned or a copy instantiated, a view destroyed. What is gone is not
// touched again, and the rest goes on.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Network/NetworkRPCDispatch.h"
#include "Runtime/Network/TestSupport/NetworkEngineStart.h"
#include "Runtime/Network/TestSupport/NetworkTestSupport.h"

using TestSupport::LogCapture;

namespace NetworkCallbackLifeTests
{
namespace
{
// The s_DoomAt-th line starting with s_DoomLine destroys s_Doomed (or, with
// s_DoomRootOfContext, the root game object of the hierarchy of the line's
// context); every such line is counted.
const char* s_DoomLine = nullptr;
GameObject* s_Doomed = nullptr;
bool s_DoomRootOfContext = false;
int s_DoomAt = 1;
int s_DoomLines = 0;

void DestroyOnLine(const std::string& message, std::string&, std::string&, int, std::string&, int&, int, int instanceId)
{
    if (s_DoomLine == nullptr || message.rfind(s_DoomLine, 0) != 0 || ++s_DoomLines != s_DoomAt)
        return;
    GameObject* doomed = s_Doomed;
    if (s_DoomRootOfContext)
    {
        Object* context = FindLiveObject(instanceId);
        if (context != nullptr && IsClassDerivedFrom(context->GetClassID(), NetworkView::kClassID))
        {
            GameObject* holder = static_cast<NetworkView*>(context)->GetGameObjectPtr();
            Transform* root = holder != nullptr ? holder->GetTransform() : nullptr;
            while (root != nullptr && root->GetParent() != nullptr)
                root = root->GetParent();
            doomed = root != nullptr ? root->GetGameObjectPtr() : nullptr;
        }
    }
    s_Doomed = nullptr;
    if (doomed != nullptr)
        DestroyGameObjectHierarchyImmediate(*doomed);
}

// Installs the handler for one scope.
class DoomOnLine
{
public:
    DoomOnLine(const char* line, GameObject* doomed, int at = 1, bool rootOfContext = false)
    {
        s_DoomLine = line;
        s_Doomed = doomed;
        s_DoomAt = at;
        s_DoomRootOfContext = rootOfContext;
        s_DoomLines = 0;
        SetLogPreprocessHook(&DestroyOnLine);
    }
    ~DoomOnLine()
    {
        SetLogPreprocessHook(nullptr);
        s_DoomLine = nullptr;
        s_Doomed = nullptr;
        s_DoomRootOfContext = false;
    }
    DoomOnLine(const DoomOnLine&) = delete;
    DoomOnLine& operator=(const DoomOnLine&) = delete;
};

size_t CountLinesStarting(const LogCapture& log, const std::string& prefix)
{
    size_t count = 0;
    for (const std::string& message : log.Messages())
        count += message.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

// An RPC packet as the peer layer delivers it: no timestamp, the name, the
// parameter bit count (big-endian) and the bits.
std::vector<uint8_t> CallbackLifeRpcPacket(const std::string& name, const BitStream& parameters)
{
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(kNetIdRpc), 0, static_cast<uint8_t>(name.size())};
    bytes.insert(bytes.end(), name.begin(), name.end());
    const uint32_t bits = parameters.GetNumberOfBitsUsed();
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(bits >> shift));
    bytes.insert(bytes.end(), parameters.GetData(), parameters.GetData() + parameters.GetNumberOfBytesUsed());
    return bytes;
}
} // namespace

class NetworkCallbackLifeTest : public NetworkManagersTest
{
protected:
    void TearDown() override
    {
        SetLogPreprocessHook(nullptr);
        NetworkManagersTest::TearDown();
    }
    NetworkView* MakeView(NetworkManager& manager, uint32_t sceneID, int32_t mode)
    {
        NetworkView* view = nullptr;
        AsCurrent(manager, [&] { view = MakeNetworkViewObject(sceneID, mode); });
        return view;
    }
};

// A joining player's slot is marked in every view, each logging as it
// changes: a view destroyed by a handler of one of those lines (the one
// logging, or one after it in the list) is passed over.
TEST_F(NetworkCallbackLifeTest, AViewDestroyedWhileAJoinersSlotIsMarkedIsPassedOver)
{
    const struct
    {
        const char* name;
        bool reusedSlot;
        bool destroyLater;
        const char* doomLine;
        const char* countedLine;
    } cases[] = {
        {"a new slot, the later view destroyed", false, true, "New scope index 0", "New scope index 0"},
        {"a reused slot, the logging view destroyed", true, false, "Initial state being sent to index 0",
         "Scope index 0 is now in scope"},
        {"a reused slot, the later view destroyed", true, true, "Scope index 0 is now in scope",
         "Scope index 0 is now in scope"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetworkManager& server = StartServer("server", 8, nullptr, 1);
        server.SetSendRate(0.0f);
        NetworkManager* leaver = c.reusedSlot ? &JoinClient(server, "leaver") : nullptr;
        NetworkView* first = MakeView(server, 2, NetworkView::kSyncUnreliable);
        NetworkView* later = MakeView(server, 3, NetworkView::kSyncUnreliable);
        ASSERT_EQ(server.GetAllViews(), (std::vector<NetworkView*>{first, later}));
        if (leaver != nullptr)
        {
            // The leaver was given the initial states: its slot keeps the bits.
            AsCurrent(server, [&] {
                first->SendStateToAllButOwner();
                later->SendStateToAllButOwner();
            });
            ASSERT_TRUE(first->IsInitialStateSent(0));
            leaver->Disconnect(100);
            ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 0; }));
        }
        NetworkView* doomed = c.destroyLater ? later : first;
        NetworkView* kept = c.destroyLater ? first : later;
        const InstanceID doomedID = doomed->GetInstanceID();
        LogCapture log;
        {
            DoomOnLine doom(c.doomLine, doomed->GetGameObjectPtr());
            JoinClient(server, "joiner");
        }
        EXPECT_EQ(FindLiveObject(doomedID), nullptr);
        EXPECT_EQ(server.GetAllViews(), std::vector<NetworkView*>{kept});
        EXPECT_EQ(CountLinesStarting(log, c.countedLine), 1u) << "only the view left alive is marked";
        EXPECT_TRUE(kept->IsInScope(0));
        DestroyGameObjectHierarchyImmediate(*kept->GetGameObjectPtr());
        server.Disconnect(0);
        for (Side& side : m_Sides)
            side.manager->GetPeer().Shutdown(0);
    }
}

// A view whose player slot was handed out again marks the new player as
// given the initial state as it sends, logging: a handler destroying the
// view on that line ends the send there.
TEST_F(NetworkCallbackLifeTest, AViewDestroyedWhileItsReceiversAreChosenSendsNothing)
{
    NetworkManager& server = StartServer("server", 8, nullptr, 2);
    server.SetSendRate(0.0f);
    JoinClient(server, "client");
    NetworkView* view = MakeView(server, 2, NetworkView::kSyncReliableDeltaCompressed);
    const int32_t slot = server.GetPlayerRecords().at(0).slotIndex;
    AsCurrent(server, [&] { view->SendStateToAllButOwner(); });
    ASSERT_TRUE(view->IsInitialStateSent(slot));
    // As the manager does when the slot is handed to a new player.
    view->SetInitialStateSent(slot, false);
    const InstanceID viewID = view->GetInstanceID();
    LogCapture log;
    {
        DoomOnLine doom("Initial state being sent to index", view->GetGameObjectPtr());
        AsCurrent(server, [&] { view->SendStateToAllButOwner(); });
        EXPECT_EQ(s_DoomLines, 1);
    }
    EXPECT_EQ(FindLiveObject(viewID), nullptr);
    EXPECT_EQ(CountLinesStarting(log, "Sending generic"), 0u);
    EXPECT_TRUE(server.GetSynchronisedViews().empty());
}

// The server logs as it buffers a call it passes on: a handler destroying
// the view's game object on that line leaves the call with nothing to run
// in (no "not found in any script" error for a freed game object).
TEST_F(NetworkCallbackLifeTest, AViewDestroyedWhileItsCallIsPassedOnRunsNothing)
{
    RegisterScriptRPC("CallbackLifeCall");
    NetworkManager& server = StartServer("server", 8, nullptr, 1);
    NetworkManager& first = JoinClient(server, "first");
    JoinClient(server, "second");
    NetworkView* view = MakeView(server, 2, NetworkView::kSyncOff);
    const InstanceID viewID = view->GetInstanceID();
    SystemAddress firstAddress;
    for (const PlayerRecord& record : server.GetPlayerRecords())
        firstAddress = record.playerID == first.GetPlayerID() ? record.address : firstAddress;
    BitStream parameters;
    NetworkViewID::MakeSceneID(2).Pack(parameters);
    parameters.Write(static_cast<uint8_t>(0xC0)); // for everyone, buffered
    LogCapture log;
    {
        DoomOnLine doom("Added RPC 'CallbackLifeCall' to buffer.", view->GetGameObjectPtr());
        Inject(server, CallbackLifeRpcPacket("CallbackLifeCall", parameters), firstAddress);
        EXPECT_EQ(s_DoomLines, 1);
    }
    EXPECT_EQ(FindLiveObject(viewID), nullptr);
    EXPECT_EQ(server.GetRPCBuffer().size(), 1u);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});
}

// Identifiers are assigned to a copy's views before it wakes, each logged:
// a handler that destroys the view being logged, or the whole copy while
// the view of its first child is logged, leaves nothing of them touched.
TEST_F(NetworkCallbackLifeTest, ViewsDestroyedWhileTheirIdentifiersAreAssignedAreLeft)
{
    {
        SCOPED_TRACE("one view");
        NetworkManager& server = StartServer("server", 8, nullptr, 2);
        NetworkView* view = MakeView(server, 2, NetworkView::kSyncOff);
        const InstanceID viewID = view->GetInstanceID();
        {
            DoomOnLine doom("Assigning a view ID", view->GetGameObjectPtr());
            AsCurrent(server, [&] { view->SetViewID(NetworkViewID::MakeSceneID(5)); });
            EXPECT_EQ(s_DoomLines, 1);
        }
        EXPECT_EQ(FindLiveObject(viewID), nullptr);
    }
    {
        SCOPED_TRACE("an instantiated copy");
        NetworkManager& server = StartServer("instantiating", 8, nullptr, 2);
        GameObject& ship = MakeGameObject("Ship");
        GameObject& turret = MakeGameObject("Turret");
        GameObject& mast = MakeGameObject("Mast");
        ASSERT_TRUE(turret.GetTransform()->SetParent(ship.GetTransform()));
        ASSERT_TRUE(mast.GetTransform()->SetParent(ship.GetTransform()));
        AsCurrent(server, [&] {
            for (GameObject* part : {&ship, &turret, &mast})
                AddComponent<NetworkView>(*part).ResetToDefaults();
        });
        GUID asset;
        asset.data[0] = 0x5A1Fu;
        server.AddPrefab(asset, ship);
        const size_t viewsBefore = server.GetAllViews().size();
        Object* copy = nullptr;
        {
            DoomOnLine doom("Assigning a view ID: old view ID", nullptr, 2, true);
            AsCurrent(server,
                      [&] { copy = server.NetworkInstantiate(ship, Vector3f(0, 0, 0), Quaternionf::Identity(), 0); });
            EXPECT_EQ(s_DoomLines, 2) << "the views of the destroyed copy were left";
        }
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(server.GetAllViews().size(), viewsBefore);
        EXPECT_EQ(ship.GetTransform()->GetChildrenCount(), 2);
    }
}

// A client's destroy that cannot be sent logs: a handler destroying the
// view's game object on that line leaves nothing more to destroy.
TEST_F(NetworkCallbackLifeTest, AViewDestroyedWhenItsDestroyCannotBeSentIsNotTouchedAgain)
{
    NetworkManager& server = StartServer();
    NetworkManager& client = JoinClient(server, "client");
    NetworkView* view = MakeView(client, 2, NetworkView::kSyncOff);
    const InstanceID viewID = view->GetInstanceID();
    client.GetPeer().CloseConnection(client.GetServerAddress(), false);
    ASSERT_TRUE(client.IsClient());
    LogCapture log;
    {
        DoomOnLine doom("Couldn't send RPC function '__RPCNetworkDestroy'", view->GetGameObjectPtr());
        AsCurrent(client, [&] { client.NetworkDestroy(NetworkViewID::MakeSceneID(2)); });
        EXPECT_EQ(s_DoomLines, 1);
    }
    EXPECT_EQ(FindLiveObject(viewID), nullptr);
}

// The copy's scripts hear that it was instantiated one by one, each one
// without a script logging: a script that a handler of that line adds to the
// copy, on the same game object, a child of it or a new child, is reached as
// well, and each once.
class NetworkInstantiateAddedScriptTest : public NetworkCallbackLifeTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        NetworkCallbackLifeTest::RegisterExtraClassCallbacks();
        DurnexBehaviour::RegisterClassCallbacks();
    }
};

namespace
{
std::function<void(GameObject&)> s_AddOnMissingScript;

void AddOnMissingScriptLine(const std::string& message, std::string&, std::string&, int, std::string&, int&, int,
                            int instanceId)
{
    if (!s_AddOnMissingScript || message.rfind("Network instantiated object, ", 0) != 0)
        return;
    Object* context = FindLiveObject(instanceId);
    if (context == nullptr || context->GetClassID() != GameObject::kClassID)
        return;
    const std::function<void(GameObject&)> add = std::move(s_AddOnMissingScript);
    s_AddOnMissingScript = nullptr;
    add(static_cast<GameObject&>(*context));
}
} // namespace

TEST_F(NetworkInstantiateAddedScriptTest, AScriptAddedWhileTheCopyHearsOfItIsReachedToo)
{
    struct Case
    {
        const char* name;
        std::function<void(GameObject&)> add;
    };
    const Case cases[] = {
        {"the same game object", [](GameObject& object) { AddComponent<DurnexBehaviour>(object); }},
        {"a child",
         [](GameObject& object) {
             Transform* child = object.GetTransform()->GetChild(0);
             if (child != nullptr)
                 AddComponent<DurnexBehaviour>(child->GetGameObject());
         }},
        {"a new child",
         [](GameObject& object) {
             GameObject& child = MakeGameObject("Flag");
             AddComponent<DurnexBehaviour>(child);
             child.GetTransform()->SetParent(object.GetTransform());
         }},
    };
    NetworkManager& server = StartServer();
    GameObject& ship = MakeGameObject("Ship");
    GameObject& turret = MakeGameObject("Turret");
    ASSERT_TRUE(turret.GetTransform()->SetParent(ship.GetTransform()));
    AsCurrent(server, [&] { AddComponent<NetworkView>(ship).ResetToDefaults(); });
    AddComponent<DurnexBehaviour>(ship);
    GUID asset;
    asset.data[0] = 0xADDu;
    server.AddPrefab(asset, ship);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        s_AddOnMissingScript = test.add;
        LogCapture log;
        // After the capture: it takes the hook for itself.
        SetLogPreprocessHook(&AddOnMissingScriptLine);
        Object* copy = nullptr;
        AsCurrent(server,
                  [&] { copy = server.NetworkInstantiate(ship, Vector3f(0, 0, 0), Quaternionf::Identity(), 0); });
        EXPECT_NE(copy, nullptr);
        EXPECT_FALSE(s_AddOnMissingScript) << "the copy's script was not reached";
        SetLogPreprocessHook(nullptr);
        EXPECT_EQ(CountLinesStarting(log, "Network instantiated object, "), 2u);
    }
    s_AddOnMissingScript = nullptr;
}

// A handler of the first script's line that destroys a component before it
// (the copy's view) leaves the scripts behind it in its place: the second
// script is still reached.
TEST_F(NetworkInstantiateAddedScriptTest, AComponentDestroyedBeforeTheOneHeardHidesNoneAfterIt)
{
    NetworkManager& server = StartServer();
    GameObject& ship = MakeGameObject("Ship");
    AsCurrent(server, [&] { AddComponent<NetworkView>(ship).ResetToDefaults(); });
    AddComponent<DurnexBehaviour>(ship);
    AddComponent<DurnexBehaviour>(ship);
    GUID asset;
    asset.data[0] = 0xDE1u;
    server.AddPrefab(asset, ship);
    s_AddOnMissingScript = [](GameObject& object) {
        for (int i = 0; i < object.GetComponentCount(); ++i)
        {
            Component* component = object.GetComponentAtIndex(i);
            if (component != nullptr && component->GetClassID() == NetworkView::kClassID)
            {
                DestroyObjectImmediate(component);
                return;
            }
        }
    };
    LogCapture log;
    SetLogPreprocessHook(&AddOnMissingScriptLine);
    Object* copy = nullptr;
    AsCurrent(server, [&] { copy = server.NetworkInstantiate(ship, Vector3f(0, 0, 0), Quaternionf::Identity(), 0); });
    SetLogPreprocessHook(nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(s_AddOnMissingScript) << "the copy's script was not reached";
    EXPECT_EQ(static_cast<GameObject*>(copy)->GetComponentCount(), 3) << "the copy's view was not destroyed";
    EXPECT_EQ(CountLinesStarting(log, "Network instantiated object, "), 2u);
    s_AddOnMissingScript = nullptr;
}
} // namespace NetworkCallbackLifeTests

namespace NetworkCallbackLifeTests
{
namespace
{
// A scene view whose identifier has no compact form (loaded so) cannot name
// itself in a destroy: the refusal logs, and a script log handler that
// destroys the view's game object then leaves nothing of it to touch, as the
// server or as a client.
TEST_F(NetworkCallbackLifeTest, AViewDestroyedWhenItsIdentifierIsRefusedForADestroyIsNotTouchedAgain)
{
    const uint32_t kOversizedSceneID = NetworkViewID::kMaxLongSceneID + 1;
    for (const bool asServer : {true, false})
    {
        SCOPED_TRACE(asServer ? "as the server" : "as a client");
        NetworkManager& server = StartServer(asServer ? "refusing server" : "server");
        NetworkManager& destroyer = asServer ? server : JoinClient(server, "refusing client");
        NetworkView* view = MakeView(destroyer, kOversizedSceneID, NetworkView::kSyncOff);
        const InstanceID viewID = view->GetInstanceID();
        GameObject* holder = view->GetGameObjectPtr();
        LogCapture log;
        {
            TestSupport::LogReaction reaction(kLogKindError, "has no compact form and cannot be sent",
                                              [holder] { DestroyGameObjectHierarchyImmediate(*holder); });
            AsCurrent(destroyer, [&] { destroyer.NetworkDestroy(NetworkViewID::MakeSceneID(kOversizedSceneID)); });
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(viewID), nullptr);
        EXPECT_EQ(CountLinesStarting(log, "Network view id SceneID: " + std::to_string(kOversizedSceneID)), 1u);
        server.Disconnect(0);
        for (Side& side : m_Sides)
            side.manager->GetPeer().Shutdown(0);
    }
}
} // namespace
} // namespace NetworkCallbackLifeTests
