// Network instantiation and destruction, and the batches of view
// identifiers a server hands its clients: the four engine RPCs and their
// sending side.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>
#include "Platform/NetPeer/BitStream.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptObjectFinding.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPCDispatch.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StateStreamPacker.h"

namespace
{
constexpr const char* kInstantiateRPC = "__RPCNetworkInstantiate";
constexpr const char* kDestroyRPC = "__RPCNetworkDestroy";
constexpr const char* kRequestBatchRPC = "__RPCRequestViewIDBatch";
constexpr const char* kReceiveBatchRPC = "__RPCReceiveViewIDBatch";
constexpr uint8_t kInstantiateWholePrefab = 255;
// Everyone, buffered for late joiners.
constexpr int kInstantiateRelayMode = 6;
// The smallest packed identifier.
constexpr uint32_t kMinimumViewIDBits = 16;

// The manager whose peer runs the handler (the one in slot 13 while it pumps).
NetworkManager* ManagerOf(const RpcParameters* call)
{
    NetworkManager* manager = GetNetworkManager();
    return call != nullptr && manager != nullptr && &manager->GetPeer() == call->peer ? manager : nullptr;
}

uint32_t ParameterBytes(const RpcParameters& call)
{
    return call.input != nullptr ? (call.numberOfBitsOfData + 7) / 8 : 0;
}

Transform* RootTransformOf(Object& object)
{
    if (object.GetClassID() == GameObject::kClassID)
        return static_cast<GameObject&>(object).GetTransform();
    Component* component = CastToComponent(&object);
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

// What a walk has visited, by instance ID: objects made during the walk may
// take the address of ones destroyed in it.
struct NetworkInstantiateSeen
{
    std::unordered_set<InstanceID> components;
    std::unordered_set<InstanceID> children;
};

template<class Visit>
void NetworkInstantiateVisit(Transform& node, NetworkInstantiateSeen& seen, Visit& visit)
{
    const ObjectLifeCheck nodeLife(node);
    if (GameObject* gameObject = node.GetGameObjectPtr())
    {
        const ObjectLifeCheck objectLife(*gameObject);
        // Read afresh after every visit, from the start: it may have removed
        // components before the one it ran on.
        for (int i = 0; objectLife.IsAlive() && i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentAtIndex(i);
            if (component == nullptr || !seen.components.insert(component->GetInstanceID()).second)
                continue;
            visit(*component);
            i = -1;
        }
    }
    for (int i = 0; nodeLife.IsAlive() && i < node.GetChildrenCount(); ++i)
    {
        Transform* child = node.GetChild(i);
        if (child == nullptr || !seen.children.insert(child->GetInstanceID()).second)
            continue;
        NetworkInstantiateVisit(*child, seen, visit);
        i = -1;
    }
}

// Every component of the hierarchy once, depth first: the node's components
// in order, then its children in order. A visit may run a script or a log
// handler that destroys parts of the hierarchy or adds to it: the hierarchy
// is read as it stands after each visit, so what is gone is not touched and
// what was added is visited in its place.
template<class Visit>
void NetworkInstantiateWalk(Transform& root, Visit&& visit)
{
    NetworkInstantiateSeen seen;
    NetworkInstantiateVisit(root, seen, visit);
}

// What an instantiate call carries.
struct InstantiateCall
{
    int32_t group = 0;
    GUID asset;
    uint8_t componentIndex = kInstantiateWholePrefab;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    std::vector<NetworkViewID> viewIDs;
};

// False when the parameters end early or name more identifiers than they hold.
bool ReadInstantiateCall(BitStream& parameters, InstantiateCall& call)
{
    StateStreamPacker packer(parameters, true);
    packer.Serialize(call.group);
    for (uint32_t& word : call.asset.data)
    {
        int32_t value = 0;
        packer.Serialize(value);
        word = static_cast<uint32_t>(value);
    }
    packer.Serialize(call.componentIndex);
    packer.Serialize(call.position, 0.0f);
    packer.Serialize(call.rotation, 0.0f);
    int32_t count = 0;
    packer.Serialize(count);
    if (!packer.IsReadOk() || count < 0 || static_cast<uint64_t>(count) * kMinimumViewIDBits > parameters.GetNumberOfUnreadBits())
        return false;
    call.viewIDs.resize(static_cast<size_t>(count));
    for (NetworkViewID& id : call.viewIDs)
        packer.Serialize(id);
    return packer.IsReadOk();
}

// A copy placed at a value that is not finite would spread it into the
// physics and rendering of every peer that makes it.
bool IsPlacedFinitely(const InstantiateCall& call)
{
    const float placement[] = {call.position.x, call.position.y, call.position.z, call.rotation.x,
                               call.rotation.y, call.rotation.z, call.rotation.w};
    return std::all_of(std::begin(placement), std::end(placement), [](float value) { return std::isfinite(value); });
}

void WriteInstantiateCall(BitStream& parameters, InstantiateCall& call)
{
    StateStreamPacker packer(parameters, false);
    packer.Serialize(call.group);
    for (uint32_t word : call.asset.data)
    {
        int32_t value = static_cast<int32_t>(word);
        packer.Serialize(value);
    }
    packer.Serialize(call.componentIndex);
    packer.Serialize(call.position, 0.0f);
    packer.Serialize(call.rotation, 0.0f);
    int32_t count = static_cast<int32_t>(call.viewIDs.size());
    packer.Serialize(count);
    for (NetworkViewID& id : call.viewIDs)
        packer.Serialize(id);
}
} // namespace

int32_t NetworkManager::AssignInstantiatedViewIDs(Transform& root, const NetworkViewID*& cursor, int32_t count, bool assign)
{
    bool ended = false;
    NetworkInstantiateWalk(root, [&](Component& component) {
        if (ended || !IsClassDerivedFrom(component.GetClassID(), NetworkView::kClassID))
            return;
        if (!assign)
        {
            ++count;
            return;
        }
        if (count < 1)
        {
            count = -1;
            ended = true;
            return;
        }
        static_cast<NetworkView&>(component).SetViewID(*cursor++);
        --count;
    });
    return count;
}

void NetworkManager::SendNetworkInstantiateMessage(GameObject& root, const SystemAddress& sender, uint64_t timestamp)
{
    Transform* transform = root.GetTransform();
    if (transform == nullptr)
        return;
    NetworkInstantiateWalk(*transform, [&](Component& component) {
        if (component.GetClassID() != DurnexBehaviour::kClassID)
            return;
        DurnexBehaviour& behaviour = static_cast<DurnexBehaviour&>(component);
        if (behaviour.GetInstance() == nullptr)
        {
            GameObject* gameObject = behaviour.GetGameObjectPtr();
            NetLogError(gameObject, "Network instantiated object, %s, has a missing script component attached",
                        gameObject != nullptr ? gameObject->GetName() : "");
            return;
        }
        const ScriptMethodRef method = behaviour.GetCachedMethod(kSlotOnNetworkInstantiate);
        if (method.IsNull())
            return;
        BitStream empty;
        UnpackAndInvokeRPC(behaviour, method, empty, sender, NetworkViewID(), timestamp, nullptr);
    });
}

Object* NetworkManager::InstantiateFromNetwork(BitStream& parameters, const SystemAddress& sender, uint64_t timestamp)
{
    InstantiateCall call;
    if (!ReadInstantiateCall(parameters, call))
    {
        NetLogError(nullptr, "Network.Instantiate from %s was refused: its parameters end before the view IDs they name",
                    sender.ToString().c_str());
        return nullptr;
    }
    const auto found = m_AssetToPrefab.find(call.asset);
    if (found == m_AssetToPrefab.end())
    {
        NetLogError(nullptr, "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    GameObject* prefab = found->second.Get();
    if (prefab == nullptr)
    {
        NetLogError(nullptr, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (call.componentIndex != kInstantiateWholePrefab)
    {
        if (call.componentIndex >= prefab->GetComponentCount())
        {
            NetLogError(nullptr, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = prefab->GetComponentAtIndex(call.componentIndex);
        if (source == nullptr)
            return nullptr;
    }
    TempRemapTable table;
    Object* clone = CloneObjectAtBeforeAwake(*source, call.position, call.rotation, table);
    Transform* root = clone != nullptr ? RootTransformOf(*clone) : nullptr;
    if (root == nullptr)
    {
        AwakeClonedObjects(table);
        return nullptr;
    }
    const InstanceID rootObject = root->GetGameObjectPtr() != nullptr ? root->GetGameObjectPtr()->GetInstanceID() : 0;
    const InstanceID cloneID = clone->GetInstanceID();
    const NetworkViewID* cursor = call.viewIDs.data();
    if (AssignInstantiatedViewIDs(*root, cursor, static_cast<int32_t>(call.viewIDs.size()), true) != 0)
        NetLogError(nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    AwakeClonedObjects(table);
    // A script may destroy the copy while it wakes.
    if (GameObject* rootGameObject = static_cast<GameObject*>(FindLiveObject(rootObject)))
        SendNetworkInstantiateMessage(*rootGameObject, sender, timestamp);
    return FindLiveObject(cloneID);
}

void NetworkManager::RPCNetworkInstantiate(RpcParameters* call)
{
    NetworkManager* manager = ManagerOf(call);
    if (manager == nullptr)
        return;
    BitStream parameters(call->input, ParameterBytes(*call), false);
    int32_t group = 0;
    parameters.Read(group);
    if (manager->FindPlayerRecord(call->sender) == nullptr || !manager->MayReceiveGroup(call->sender, group))
    {
        manager->NetLogInfo(nullptr, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    parameters.ResetReadPointer();
    if (manager->IsServer() && !manager->AcceptsInstantiateFrom(parameters, call->sender))
        return;
    if (!manager->IsServer())
    {
        // What the server passes on gets the same placement test; a call that
        // ends early is reported by the instantiation itself.
        InstantiateCall relayed;
        if (ReadInstantiateCall(parameters, relayed) && !IsPlacedFinitely(relayed))
        {
            manager->NetLogError(nullptr, "Network.Instantiate from %s was refused: its position or rotation is not finite",
                                 call->sender.ToString().c_str());
            return;
        }
    }
    parameters.ResetReadPointer();
    manager->InstantiateFromNetwork(parameters, call->sender, call->hasTimestamp ? call->timestamp : 0);
    parameters.ResetReadPointer();
    manager->RelayRPC(kInstantiateRPC, kInstantiateRelayMode, NetworkViewID(), static_cast<uint32_t>(group),
                      call->hasTimestamp ? &call->timestamp : nullptr, call->sender, &parameters);
    if (manager->IsServer())
    {
        parameters.ResetReadPointer();
        InstantiateCall passedOn;
        if (ReadInstantiateCall(parameters, passedOn))
        {
            std::vector<uint32_t> ids;
            for (const NetworkViewID& id : passedOn.viewIDs)
            {
                if (!id.IsSceneID() && id.GetID() != 0)
                    ids.push_back(id.GetID());
            }
            manager->NotePlayersHoldViews(ids, call->sender, static_cast<uint32_t>(group));
        }
    }
}

void NetworkManager::NotePlayersHoldViews(const std::vector<uint32_t>& ids, const SystemAddress& except, uint32_t group)
{
    for (const PlayerRecord& record : m_Players)
    {
        if (record.address == except || !MaySendToPlayer(record.address, static_cast<int>(group)) || record.disconnected)
            continue;
        for (uint32_t id : ids)
            m_PlayerHeldViewIDs[id].insert(record.playerID);
    }
}

void NetworkManager::NotePlayersDroppedView(const NetworkViewID& viewID, const SystemAddress& except, uint32_t group)
{
    if (viewID.IsSceneID())
        return;
    const auto held = m_PlayerHeldViewIDs.find(viewID.GetID());
    if (held == m_PlayerHeldViewIDs.end())
        return;
    for (const PlayerRecord& record : m_Players)
    {
        // The sender of a destroy took its own copy away.
        if (record.address == except ||
            (MaySendToPlayer(record.address, static_cast<int>(group)) && !record.disconnected))
            held->second.erase(record.playerID);
    }
    if (held->second.empty())
        m_PlayerHeldViewIDs.erase(held);
}

bool NetworkManager::AcceptsInstantiateFrom(BitStream& parameters, const SystemAddress& sender) const
{
    InstantiateCall call;
    const int32_t senderID = GetPlayerIDForAddress(sender);
    if (!ReadInstantiateCall(parameters, call))
    {
        NetLogError(nullptr, "Network.Instantiate from player %d was refused: its parameters end before the view IDs they name", senderID);
        return false;
    }
    // The buffer would hand such a copy to each late joiner as well.
    if (!IsPlacedFinitely(call))
    {
        NetLogError(nullptr, "Network.Instantiate from player %d was refused: its position or rotation is not finite",
                    senderID);
        return false;
    }
    // Only identifiers of the client's own batches, or it would take over
    // other players' views; and never the all-zero one, which stands for "no
    // identifier" (neither side allocates it) even when batch 0 is the
    // client's.
    for (const NetworkViewID& id : call.viewIDs)
    {
        if (id == NetworkViewID())
        {
            NetLogError(nullptr, "Network.Instantiate from player %d was refused: it names view ID '%s', which is no view",
                        senderID, id.ToString().c_str());
            return false;
        }
        if (id.IsSceneID() || ViewIDOwner(id) != senderID)
        {
            NetLogError(nullptr, "Network.Instantiate from player %d was refused: view ID '%s' is not one of its own", senderID,
                        id.ToString().c_str());
            return false;
        }
    }
    return true;
}

void NetworkManager::RPCNetworkDestroy(RpcParameters* call)
{
    NetworkManager* manager = ManagerOf(call);
    if (manager == nullptr)
        return;
    BitStream parameters(call->input, ParameterBytes(*call), false);
    NetworkViewID viewID;
    const bool named = viewID.Unpack(parameters);
    manager->NetLogFull(nullptr, "Network destroying view ID '%s'", viewID.ToString().c_str());
    // The all-zero identifier is that of views not given one yet (and what a
    // short parameter stream reads as): it names no view of the game.
    if (!named || viewID == NetworkViewID())
    {
        manager->NetLogError(nullptr, "Network.Destroy from %s was refused: it names no view",
                             call->sender.ToString().c_str());
        return;
    }
    // A peer without a player record destroys nothing (on a client only the
    // server has one); a server takes a client's destroy only for views that
    // client owns (an identifier of no batch has no owner either).
    const int32_t senderID = manager->GetPlayerIDForAddress(call->sender);
    if (senderID == -1 || (manager->IsServer() && manager->ViewIDOwner(viewID) != senderID))
    {
        if (senderID == -1)
            manager->NetLogError(nullptr, "Network.Destroy from %s was refused: it is not a connected player", call->sender.ToString().c_str());
        else
            manager->NetLogError(nullptr, "Network.Destroy from player %d was refused: view ID '%s' is not one of its own", senderID,
                                 viewID.ToString().c_str());
        return;
    }
    uint32_t group = 0;
    if (NetworkView* view = manager->FindNetworkView(viewID))
    {
        group = view->GetGroup();
        if (GameObject* gameObject = view->GetGameObjectPtr())
            DestroyObjectForScript(gameObject->GetInstanceID(), 0.0f);
    }
    else
        manager->NetLogError(nullptr, "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                             viewID.ToString().c_str());
    if (manager->IsServer())
    {
        parameters.ResetReadPointer();
        manager->BroadcastRPC(kDestroyRPC, &parameters, 1, call->sender, nullptr, group);
        manager->NotePlayersDroppedView(viewID, call->sender, group);
    }
}

void NetworkManager::CollectBufferedViewIDs(const BufferedRPC& entry, std::vector<uint32_t>& ids) const
{
    const auto add = [&](const NetworkViewID& id) {
        if (!id.IsSceneID() && id.GetID() != 0)
            ids.push_back(id.GetID());
    };
    add(entry.viewID);
    for (const NetworkViewID& id : entry.argumentViewIDs)
        add(id);
    if (entry.name != kInstantiateRPC)
        return;
    BitStream parameters(entry.parameters.data(), static_cast<uint32_t>(entry.parameters.size()), false);
    InstantiateCall call;
    if (ReadInstantiateCall(parameters, call))
    {
        for (const NetworkViewID& id : call.viewIDs)
            add(id);
    }
}

uint32_t NetworkManager::AllocateViewIDBatch(uint32_t player)
{
    if (m_ViewIDAllocator.GetReleasedBatches().empty())
        return m_ViewIDAllocator.AllocateBatch(player);
    const uint32_t batchSize = m_ViewIDAllocator.GetBatchSize();
    if (batchSize == 0)
        return m_ViewIDAllocator.AllocateBatch(player);
    // Every view here counts, enabled or not: a disabled one is still the
    // copy of its owner's instantiation on every peer.
    std::unordered_set<uint32_t> viewed;
    for (const NetworkView* view : m_AllViews)
    {
        const NetworkViewID& id = view->GetViewID();
        if (!id.IsSceneID() && id.GetID() != 0)
            viewed.insert(id.GetID() / batchSize);
    }
    return m_ViewIDAllocator.AllocateBatch(player, [&](uint32_t batch) {
        if (viewed.count(batch) != 0)
            return true;
        const uint64_t first = static_cast<uint64_t>(batch) * batchSize;
        const auto use = m_BufferedViewIDUses.lower_bound(static_cast<uint32_t>(first));
        if (use != m_BufferedViewIDUses.end() && use->first < first + batchSize)
            return true;
        const auto held = m_PlayerHeldViewIDs.lower_bound(static_cast<uint32_t>(first));
        return held != m_PlayerHeldViewIDs.end() && held->first < first + batchSize;
    });
}

void NetworkManager::RPCRequestViewIDBatch(RpcParameters* call)
{
    NetworkManager* manager = ManagerOf(call);
    if (manager == nullptr || !manager->IsServer())
        return;
    const PlayerRecord* found = manager->FindPlayerRecord(call->sender);
    if (found == nullptr)
    {
        manager->NetLogError(nullptr, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const PlayerRecord record = *found;
    const int32_t player = record.playerID;
    NetworkViewIDAllocator& allocator = manager->m_ViewIDAllocator;
    const uint32_t batchSize = std::max(allocator.GetBatchSize(), 1u);
    const uint32_t mostBatches = std::max(kMaxViewIDsPerPlayer / batchSize, 1u);
    const uint32_t held = allocator.CountBatchesOf(static_cast<uint32_t>(player));
    if (held >= mostBatches)
    {
        manager->NetLogError(nullptr, "Failed to send RPC batch to player %d: it already has its share of %u batches",
                             player, held);
        return;
    }
    // With none left the allocator logs once; the client is answered with
    // kNoBatch (a batch no client feeds), or it would wait for the batch
    // for ever and never ask again.
    const uint32_t batch = manager->AllocateViewIDBatch(static_cast<uint32_t>(player));
    BitStream answer;
    answer.Write(batch);
    // A player the proxy joined is reached through the proxy, like every
    // other call to it.
    if (!manager->SendRPCTo(record, kReceiveBatchRPC, &answer, nullptr))
        manager->NetLogError(nullptr, "Failed to send RPC batch to client!");
    else if (batch != NetworkViewIDAllocator::kNoBatch)
        manager->NetLogFull(nullptr, "Sent batch %d of size %d to %d\n", static_cast<int>(batch),
                            static_cast<int>(manager->m_ViewIDAllocator.GetBatchSize()), player);
}

void NetworkManager::RPCReceiveViewIDBatch(RpcParameters* call)
{
    NetworkManager* manager = ManagerOf(call);
    if (manager == nullptr)
        return;
    BitStream parameters(call->input, ParameterBytes(*call), false);
    uint32_t batch = 0;
    if (!parameters.Read(batch) || call->sender != manager->GetServerAddress() || !manager->IsClient())
    {
        manager->NetLogError(nullptr, "Failed receiving RPC batch index");
        return;
    }
    if (batch == NetworkViewIDAllocator::kNoBatch)
        manager->NetLogError(nullptr, "The server has no view id batch left to give: view ids run out once the %u left here "
                                      "are used. It is asked again at the next allocation.",
                             manager->m_ViewIDAllocator.CountAvailableIDs());
    else
        manager->m_ViewIDAllocator.FeedAvailableBatch(batch);
    const uint32_t outstanding = manager->m_ViewIDAllocator.GetOutstandingRequests();
    manager->m_ViewIDAllocator.SetOutstandingRequests(outstanding > 0 ? outstanding - 1 : 0);
}

bool NetworkManager::AllocateViewID(NetworkViewID& allocated)
{
    // Identifier 0 would read as the all-zero "no view" of the RPC buffer
    // and of calls that belong to no view: it is never handed out.
    uint32_t id = 0;
    bool taken = false;
    if (IsServer())
    {
        while (!taken)
        {
            if (m_OwnIDsLeft == 0)
            {
                const uint32_t batch = AllocateViewIDBatch(static_cast<uint32_t>(m_PlayerID));
                if (batch == NetworkViewIDAllocator::kNoBatch)
                    return false;
                m_OwnNextID = batch * m_ViewIDAllocator.GetBatchSize();
                m_OwnIDsLeft = m_ViewIDAllocator.GetBatchSize();
            }
            --m_OwnIDsLeft;
            id = m_OwnNextID++;
            taken = id != 0;
        }
        allocated = NetworkViewID::MakeAllocatedID(id);
        return true;
    }
    if (!IsClient())
        return false;
    while (m_ViewIDAllocator.TakeAvailableID(id))
    {
        if (id != 0)
        {
            taken = true;
            break;
        }
    }
    if (m_ViewIDAllocator.GetOutstandingRequests() == 0 && m_ViewIDAllocator.CountAvailableIDs() < m_ViewIDAllocator.GetMinimumAvailable())
    {
        if (m_Peer.Rpc(kRequestBatchRPC, nullptr, kNetReliableOrdered, m_ServerAddress, false, nullptr))
            m_ViewIDAllocator.SetOutstandingRequests(1);
    }
    if (!taken)
    {
        NetLogError(nullptr, "No view IDs are left to allocate; a new batch is on its way from the server");
        return false;
    }
    allocated = NetworkViewID::MakeAllocatedID(id);
    return true;
}

Object* NetworkManager::NetworkInstantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int32_t group)
{
    Transform* prefabRoot = RootTransformOf(prefab);
    GameObject* prefabObject = prefabRoot != nullptr ? prefabRoot->GetGameObjectPtr() : nullptr;
    const GUID* asset = prefabObject != nullptr ? FindAssetOfPrefab(prefabObject->GetInstanceID()) : nullptr;
    if (asset == nullptr || (!IsServer() && !IsClient()))
    {
        NetLogError(nullptr, asset == nullptr ? "Network.Instantiate: the object is not a prefab of the network manager's table"
                                              : "Network.Instantiate needs a connection");
        return nullptr;
    }
    InstantiateCall call;
    call.group = group;
    call.asset = *asset;
    call.position = position;
    call.rotation = rotation;
    // Every peer refuses such a call: a copy made here alone would leave the
    // peers apart, and a buffered call would go to each late joiner for it
    // to refuse.
    if (!IsPlacedFinitely(call))
    {
        NetLogError(nullptr, "Network.Instantiate was refused: its position or rotation is not finite");
        return nullptr;
    }
    if (&prefab != prefabObject)
    {
        for (int i = 0; i < prefabObject->GetComponentCount(); ++i)
            if (prefabObject->GetComponentAtIndex(i) == &prefab)
                call.componentIndex = static_cast<uint8_t>(i);
    }
    const NetworkViewID* none = nullptr;
    const int32_t views = AssignInstantiatedViewIDs(*prefabRoot, none, 0, false);
    for (int32_t i = 0; i < views; ++i)
    {
        NetworkViewID id;
        if (!AllocateViewID(id))
            return nullptr;
        call.viewIDs.push_back(id);
    }
    BitStream parameters;
    WriteInstantiateCall(parameters, call);
    const uint64_t now = NetPeer::GetTimeMs();
    const SystemAddress own = GetOwnAddress();
    if (IsServer())
    {
        BroadcastRPC(kInstantiateRPC, &parameters, 1, own, &now, static_cast<uint32_t>(group));
        AddRPCToBuffer(kInstantiateRPC, m_PlayerID, NetworkViewID(), static_cast<uint32_t>(group), &parameters);
    }
    else if (!m_Peer.Rpc(kInstantiateRPC, &parameters, kNetReliableOrdered, m_ServerAddress, false, &now))
        NetLogError(nullptr, "Couldn't send RPC function '%s'\n", kInstantiateRPC);
    parameters.ResetReadPointer();
    return InstantiateFromNetwork(parameters, own, now);
}

void NetworkManager::NetworkDestroy(const NetworkViewID& viewID)
{
    NetworkView* view = FindNetworkView(viewID);
    uint32_t group = view != nullptr ? view->GetGroup() : 0;
    // An identifier refused as it is packed and a failed send both log, and
    // a log handler may destroy the view at either.
    std::optional<ObjectLifeCheck> life;
    if (view != nullptr)
        life.emplace(*view);
    BitStream parameters;
    viewID.Pack(parameters);
    if (IsServer())
    {
        BroadcastRPC(kDestroyRPC, &parameters, 1, GetOwnAddress(), nullptr, group);
        NotePlayersDroppedView(viewID, GetOwnAddress(), group);
    }
    else if (IsClient() && !m_Peer.Rpc(kDestroyRPC, &parameters, kNetReliableOrdered, m_ServerAddress, false, nullptr))
        NetLogError(nullptr, "Couldn't send RPC function '%s'\n", kDestroyRPC);
    if (view != nullptr && life->IsAlive() && view->GetGameObjectPtr() != nullptr)
        DestroyObjectForScript(view->GetGameObjectPtr()->GetInstanceID(), 0.0f);
}
