/*
 * Moves the state of a view's observed component between that component and the network, and keeps
 * the view's identifier, owner address and per-player flags. SendState sorts the players into
 * those due an update and those due a first state, PackState writes header and body, and
 * SendToPlayers passes the message to the peer; ReceiveState runs the same serializers the other
 * way. Delta mode compares with the last image, which is swapped out of the view while serializers
 * run. Scripts and log handlers called on the way may destroy the view, so an ObjectLifeCheck is
 * asked before members are used again.
 */
#include "Runtime/Network/NetworkView.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPCDispatch.h"
#include "Runtime/Network/NetworkStateSerializers.h"
#include "Runtime/Network/StateStreamPacker.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// These are compared through IsClassDerivedFrom, so derived classes match as well.
constexpr ClassID kNetworkViewRigidbodyClass = 54;
constexpr ClassID kNetworkViewAnimationClass = 111;
constexpr ClassID kNetworkViewScriptClass = 114;
constexpr ClassID kNetworkViewRectTransformClass = 224;
constexpr FieldMetaFlags kNetworkViewIDMetaFlags = 16;
} // namespace

NetworkView::NetworkView(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // A zero binary address stands for no known owner; SetViewID and ClearOwnerAndInitialState
    // write the same value.
    m_OwnerAddress.binaryAddress = 0;
}

NetworkView::~NetworkView()
{
    // The manager learnt of this view through LinkView and must drop it before the memory goes.
    if (m_LinkedManager != nullptr)
        m_LinkedManager->ForgetView(*this);
}

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    // Only the synchronisation mode, the observed component and the identifier are stored. Owner,
    // scope and initial state flags belong to the running session and start afresh after a load.
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", kNetworkViewIDMetaFlags);
}
ORVEL_INSTANTIATE_TRANSFER(NetworkView);

void NetworkView::RegisterClass()
{
    RegisterObjectClass<NetworkView>(&ProduceObject<NetworkView>, false);
}

// The class init installs the hooks through which script classes reach the
// views: their RPC names and their state.
void NetworkView::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InstallRPCRegistrationHook, nullptr, &RemoveRPCRegistrationHook);
}

void NetworkView::AwakeAfterLoad(AwakeMode mode)
{
    // A manager the view is already linked to wins over the global one. The link is made before
    // the base class wakes the view.
    NetworkManager* manager = m_LinkedManager != nullptr ? m_LinkedManager : GetNetworkManager();
    if (manager != nullptr)
        manager->LinkView(*this);
    Super::AwakeAfterLoad(mode);
    if (manager == nullptr)
        return;
    // Only a scene identifier takes the manager's current level prefix, and only when bit 0 of the
    // mode is set; any other identifier stays as it was given.
    if ((static_cast<int>(mode) & 1) != 0 && m_ViewID.IsSceneID())
        m_ViewID.SetLevelPrefix(manager->GetLevelPrefix());
}

// Picks the first transform on the game object, by component index, as the observed component. The
// test is on the stored instance ID, not on a live object, so a reference that was set is kept
// even if its target cannot be found.
void NetworkView::ResetToDefaults()
{
    Super::ResetToDefaults();
    if (m_Observed.GetInstanceID() != 0)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentAtIndex(i);
        if (component != nullptr && (IsClassDerivedFrom(component->GetClassID(), Transform::kClassID) ||
                                     IsClassDerivedFrom(component->GetClassID(), kNetworkViewRectTransformClass)))
        {
            m_Observed = component;
            return;
        }
    }
}

void NetworkView::JoinUpdateLists()
{
    // The general link comes first, then the one for updates. A view with synchronisation off is
    // still passed on, with false as its flag.
    NetworkManager* manager = m_LinkedManager != nullptr ? m_LinkedManager : GetNetworkManager();
    if (manager != nullptr)
    {
        manager->LinkView(*this);
        manager->LinkViewForUpdates(*this, m_StateSynchronization != kSyncOff);
    }
}

void NetworkView::LeaveUpdateLists()
{
    // Leaves the update lists alone: the view keeps its manager, so a later JoinUpdateLists goes
    // back to the same one.
    if (m_LinkedManager != nullptr)
        m_LinkedManager->UnlinkViewFromUpdates(*this);
}

void NetworkView::SetStateSynchronization(int32_t mode)
{
    // A view in the update lists is linked again so that the manager hears of a change to or from
    // kSyncOff. One outside them only stores the mode, which JoinUpdateLists passes on later.
    m_StateSynchronization = mode;
    if (m_LinkedManager != nullptr && m_LinkedManager->IsViewLinkedForUpdates(*this))
        m_LinkedManager->LinkViewForUpdates(*this, mode != kSyncOff);
}

Component* NetworkView::GetObserved() const
{
    return m_Observed.Get();
}

void NetworkView::SetObserved(Component* observed)
{
    m_Observed = observed;
}

void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    // A network copy gets its identifiers before it wakes and links itself:
    // its owner is then the manager's in slot 13.
    NetworkManager* manager = m_LinkedManager != nullptr ? m_LinkedManager : GetNetworkManager();
    // Without a manager only the identifier changes; owner and scope stay as they were.
    if (manager != nullptr)
    {
        // A log handler may destroy the view.
        const ObjectLifeCheck life(*this);
        manager->NetLogFull(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                            viewID.ToString().c_str());
        if (!life.IsAlive())
            return;
        // The owner's address is our own for our identifiers, and the server can look up the
        // others by player. A client has no such lookup here, so for somebody else's view the
        // address is cleared.
        if (manager->IsViewIDMine(viewID))
            m_OwnerAddress = manager->GetOwnAddress();
        else if (manager->IsServer())
            m_OwnerAddress = manager->GetAddressOfPlayer(manager->ViewIDOwner(viewID));
        else
        {
            m_OwnerAddress = SystemAddress();
            m_OwnerAddress.binaryAddress = 0;
        }
        // Players who already have a slot start in scope, while recorded choices are kept: with 4
        // slots and 2 entries, entries 2 and 3 are added as true.
        const size_t slots = manager->GetPlayerSlotBits().size();
        if (m_Scope.size() < slots)
            m_Scope.resize(slots, true);
    }
    // Stored last, so that the log line above can still print the old identifier.
    m_ViewID = viewID;
}

// Not a plain query: a slot beyond the recorded ones is entered as in scope. That goes through
// SetScope, which may log and so may destroy the view; the answer is therefore a constant rather
// than a second look at m_Scope, and callers must check the view afterwards.
bool NetworkView::IsInScope(int32_t slot)
{
    if (slot < 0)
        return false;
    if (static_cast<size_t>(slot) < m_Scope.size())
        return m_Scope[slot];
    SetScope(slot, true);
    return true;
}

void NetworkView::SetScope(int32_t slot, bool inScope)
{
    if (slot < 0)
        return;
    NetworkManager* manager = m_LinkedManager;
    const char* scopeText = inScope ? "in" : "out of";
    // The flag is stored before the log line, and nothing touches the view after it, since a log
    // handler may destroy it.
    if (static_cast<size_t>(slot) < m_Scope.size())
    {
        m_Scope[slot] = inScope;
        if (manager != nullptr)
            manager->NetLogInfo(this, "Scope index %d is now %s scope for %s", slot, scopeText, m_ViewID.ToString().c_str());
        return;
    }
    m_Scope.resize(static_cast<size_t>(slot) + 1, false);
    m_Scope[slot] = inScope;
    if (manager != nullptr)
        manager->NetLogInfo(this, "New scope index %d is now %s scope for %s", slot, scopeText, m_ViewID.ToString().c_str());
}

void NetworkView::SetInitialStateSent(int32_t slot, bool sent)
{
    if (slot < 0)
        return;
    if (static_cast<size_t>(slot) < m_InitialStateSent.size())
    {
        m_InitialStateSent[slot] = sent;
        if (NetworkManager* manager = m_LinkedManager)
            manager->NetLogInfo(this, "Initial state being sent to index %d", slot);
        return;
    }
    // A slot without an entry already reads as not sent, so clearing it needs no growth.
    if (!sent)
        return;
    // Slots skipped by the growth read as not sent: from an empty list, slot 3 gives false, false,
    // false, true.
    m_InitialStateSent.resize(static_cast<size_t>(slot) + 1, false);
    m_InitialStateSent[slot] = true;
}

bool NetworkView::IsInitialStateSent(int32_t slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < m_InitialStateSent.size() && m_InitialStateSent[slot];
}

void NetworkView::ClearOwnerAndInitialState()
{
    // With the list empty, IsInitialStateSent is false for each slot, so the next send gives every
    // receiver a full first state again. Scope is left alone.
    m_InitialStateSent.clear();
    m_InitialStateSent.shrink_to_fit();
    m_OwnerAddress.binaryAddress = 0;
}

// The first matching class decides. A script counts as supported only while a state serializer is
// installed. The observed pointer is also set for an unsupported component, so that PackState can
// name its class in the log.
NetworkView::ObservedKind NetworkView::ClassifyObserved(Component*& observed) const
{
    observed = m_Observed.Get();
    if (observed == nullptr)
        return kObservedMissing;
    const ClassID classId = observed->GetClassID();
    if (IsClassDerivedFrom(classId, kNetworkViewRigidbodyClass))
        return kObservedRigidbody;
    if (IsClassDerivedFrom(classId, Transform::kClassID))
        return kObservedTransform;
    if (IsClassDerivedFrom(classId, kNetworkViewAnimationClass))
        return kObservedAnimation;
    if (IsClassDerivedFrom(classId, kNetworkViewScriptClass) && GetNetworkScriptStateSerializer() != nullptr)
        return kObservedScript;
    return kObservedUnsupported;
}

// Only the transform needs the reading flag, as it has two functions; the others ask the packer.
// The flag must therefore agree with the packer's direction. The script serializer is called
// without a null test because ClassifyObserved gives kObservedScript only when one is installed.
bool NetworkView::RunSerializer(ObservedKind kind, Component& observed, StateStreamPacker& packer, bool reading, const NetworkMessageInfo& info)
{
    switch (kind)
    {
    case kObservedRigidbody:
        return SerializeRigidbodyState(observed, packer);
    case kObservedTransform:
        return reading ? DeserializeTransformState(static_cast<Transform&>(observed), packer)
                       : SerializeTransformState(static_cast<Transform&>(observed), packer);
    case kObservedAnimation:
        return SerializeAnimationState(observed, packer);
    case kObservedScript:
        return GetNetworkScriptStateSerializer()(observed, packer, info);
    default:
        return false;
    }
}

// Builds a whole message: header, view identifier, then the body from RunSerializer. True means
// the body wrote changes. False covers nothing changed, an identifier that could not be packed,
// and no supported observed component; the stream may then already hold a header, so the result
// decides whether an update is worth sending.
bool NetworkView::PackState(BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous, int32_t previousSize, uint8_t messageId)
{
    NetworkManager* manager = m_LinkedManager;
    // SendState passes the same scratch stream each time, so the last message has to be dropped
    // first.
    stream.Reset();
    // On a client that uses the proxy this marker comes before everything else, the timestamp
    // included.
    if (manager != nullptr && manager->GetUseProxy() && manager->IsClient())
        stream.Write(static_cast<uint8_t>(kNetMsgToServerViaProxy));
    stream.Write(static_cast<uint8_t>(kNetIdTimestamp));
    stream.Write(static_cast<uint64_t>(manager != nullptr ? manager->GetStateTimestamp() : NetPeer::GetTimeMs()));
    stream.Write(messageId);
    if (!m_ViewID.Pack(stream))
        return false;

    Component* observed = nullptr;
    const ObservedKind kind = ClassifyObserved(observed);
    if (kind == kObservedMissing)
        return false;
    if (kind == kObservedUnsupported)
    {
        if (manager != nullptr)
            manager->NetLogError(this, "Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                                 ClassIdToName(observed->GetClassID()));
        return false;
    }
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    // An image to fill selects the delta packer, which compares with the previous image. A null
    // previous image of size 0 leaves nothing to compare with, as for an initial state.
    if (newState != nullptr)
    {
        newState->clear();
        StateStreamPacker packer(stream, newState, previous, previousSize, false);
        return RunSerializer(kind, *observed, packer, false, info);
    }
    StateStreamPacker packer(stream, false);
    return RunSerializer(kind, *observed, packer, false, info);
}

// False means only that the view was destroyed on the way. A failed send is logged and the loop
// goes on to the next player, so true is no proof of delivery. The manager is used without a null
// test: SendState has already returned when there is none.
bool NetworkView::SendToPlayers(const BitStream& stream, const std::vector<StateReceiver>& players, int reliability, bool initial)
{
    NetworkManager* manager = m_LinkedManager;
    NetPeer& peer = manager->GetPeer();
    // A log handler may destroy the view: after each line it is checked
    // before it is touched.
    const ObjectLifeCheck life(*this);
    for (const StateReceiver& player : players)
    {
        if (player.relayed)
        {
            // A relayed player is reached through the proxy: the finished message is wrapped
            // behind the player's address and sent to the proxy's. It is copied by its count of
            // used bits, as it need not end on a whole byte.
            BitStream relay;
            relay.Write(static_cast<uint8_t>(kNetMsgRelayTo));
            WriteRelayAddress(relay, player.address);
            relay.WriteBits(stream.GetData(), stream.GetNumberOfBitsUsed(), false);
            if (!peer.Send(relay, reliability, manager->GetProxyAddress(), false))
            {
                manager->NetLogError(this, initial ? "Failed to send relayed initial update" : "Failed to send relayed state update");
                if (!life.IsAlive())
                    return false;
            }
            if (manager->GetDebugLevel() >= 2)
            {
                manager->NetLogFull(this,
                                initial ? "Sending initial state relay message through proxy, destination is %s"
                                        : "Sending state update relay message through proxy, destination is %s",
                                player.address.ToString().c_str());
                if (!life.IsAlive())
                    return false;
            }
            continue;
        }
        if (!peer.Send(stream, reliability, player.address, false))
        {
            manager->NetLogError(this, initial ? "Failed to send initial update" : "Failed to send state update");
            if (!life.IsAlive())
                return false;
        }
    }
    return true;
}

// Sends the state to one player, or with broadcast to everyone but that player. Each receiver gets
// either an update or, the first time, an initial state sent reliably.
void NetworkView::SendState(const SystemAddress& target, bool broadcast)
{
    NetworkManager* manager = m_LinkedManager;
    if (manager == nullptr)
        return;
    // Without the identifier a message would carry its state where the view
    // belongs; nobody is marked as given the initial state either.
    if (!m_ViewID.HasCompactForm())
    {
        manager->NetLogError(this, "State of view ID '%s' was not sent: the identifier has no compact form",
                             m_ViewID.ToString().c_str());
        return;
    }
    // A view not given an identifier yet is not networked: its state would
    // land on whichever views the players have not given one either.
    if (m_ViewID == NetworkViewID())
        return;
    // Sends run on the main thread one at a time; the scratch keeps its room
    // from send to send, and a receiver is only an address (a copy of the
    // player record would copy its GUID text every send).
    thread_local std::vector<StateReceiver> updates;
    thread_local std::vector<StateReceiver> initials;
    thread_local BitStream stream;
    updates.clear();
    initials.clear();
    // A script packing the state (or a log handler, on a scope or initial
    // state line) may destroy the view or its game object: after each call
    // out it is checked before it is touched.
    const ObjectLifeCheck life(*this);
    // The remainder keeps the shift inside 32 bits: group 33 shares bit 1 with group 1, giving the
    // mask 2.
    const uint32_t groupBit = 1u << (m_Group % 32u);
    for (const PlayerRecord& player : manager->GetPlayerRecordTable())
    {
        // The target is the one player left out of a broadcast, or else the only one served. On a
        // client neither this nor the group test counts, and every record qualifies.
        const bool addressMatches = broadcast ? player.address != target : player.address == target;
        // The record in hand is the one the manager's send-group test would find.
        const bool qualifies = ((player.sendGroups & groupBit) != 0 && addressMatches) || manager->IsClient();
        if (!qualifies)
            continue;
        const bool inScope = IsInScope(player.slotIndex);
        if (!life.IsAlive())
            return;
        if (!inScope)
            continue;
        // Copying what the sends need means the player table is not consulted again once scripts
        // and log handlers start to run.
        const StateReceiver receiver = {player.address, player.relayed, player.slotIndex};
        if (IsInitialStateSent(player.slotIndex))
            updates.push_back(receiver);
        else
            initials.push_back(receiver);
    }
    if (updates.empty() && initials.empty())
        return;
    // Without an observed object of a supported class there is no state: not
    // even an initial one goes, or the players would get a message without a
    // body and count as given the initial state.
    Component* observed = nullptr;
    const ObservedKind kind = ClassifyObserved(observed);
    if (kind == kObservedMissing)
        return;
    if (kind == kObservedUnsupported)
    {
        // Packed for its logged reason alone.
        PackState(stream, nullptr, nullptr, 0, kNetMsgStateUpdate);
        return;
    }
    for (size_t i = 0; i < initials.size(); ++i)
    {
        SetInitialStateSent(initials[i].slot, true);
        if (!life.IsAlive())
            return;
    }

    // Delta mode also decides how updates travel. Each one builds on the image before it, so a
    // lost or reordered message would leave the receiver with a different base; full states can be
    // dropped and use the cheaper unreliable sequenced channel.
    const bool delta = m_StateSynchronization == kSyncReliableDeltaCompressed;
    const bool tracing = manager->GetDebugLevel() >= 2;
    // The images are built outside the view, which may be gone after a call out.
    std::vector<uint8_t> next;
    next.swap(m_NextState);
    std::vector<uint8_t> last;
    last.swap(m_LastSentState);
    if (!updates.empty())
    {
        next.clear();
        // When nothing differs from the last image, no update goes out and that image stays the
        // base for the next comparison.
        const bool wrote = PackState(stream, delta ? &next : nullptr, delta ? last.data() : nullptr,
                                     delta ? static_cast<int32_t>(last.size()) : 0, kNetMsgStateUpdate);
        if (!life.IsAlive())
            return;
        if (wrote)
        {
            if (!SendToPlayers(stream, updates, delta ? kNetReliableOrdered : kNetUnreliableSequenced, false))
                return;
            if (tracing)
                manager->NetLogFull(this, "Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                                    m_ViewID.ToString().c_str());
            if (!life.IsAlive())
                return;
            // The image just sent becomes the base for the next delta, and the old buffer becomes
            // scratch.
            last.swap(next);
        }
    }
    if (!initials.empty())
    {
        // An initial state is packed against no earlier image, so it stands on its own.
        // PackState's answer is not looked at: the message goes out even when the packer reports
        // no changes.
        next.clear();
        PackState(stream, delta ? &next : nullptr, nullptr, 0, kNetMsgInitialState);
        if (!life.IsAlive())
            return;
        if (!SendToPlayers(stream, initials, kNetReliableOrdered, true))
            return;
        if (tracing)
            manager->NetLogFull(this, "Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                                m_ViewID.ToString().c_str());
        if (!life.IsAlive())
            return;
        last.swap(next);
    }
    // The view is known to be alive here, so the buffers go back into it. The scratch one is
    // emptied but keeps its room for the next send.
    m_LastSentState.swap(last);
    next.clear();
    m_NextState.swap(next);
}

// Reads one state message into the observed component. In delta mode an initial state has to
// arrive before any update is accepted.
void NetworkView::ReceiveState(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageId)
{
    NetworkManager* manager = m_LinkedManager;
    const bool delta = m_StateSynchronization == kSyncReliableDeltaCompressed;
    if (messageId == kNetMsgInitialState)
    {
        // The sender packs an initial state without a previous image, so the reader must drop its
        // own base too, or the two would compare with different images.
        m_InitialStateReceived = true;
        m_LastReceivedState.clear();
    }
    else if (!m_InitialStateReceived && delta)
    {
        // A delta update refers to an image this side never got and cannot be read alone. In the
        // other modes each update is a full state, so a missing initial one does no harm.
        if (manager != nullptr)
            manager->NetLogError(this, "Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                                 m_ViewID.ToString().c_str());
        return;
    }

    Component* observed = nullptr;
    const ObservedKind kind = ClassifyObserved(observed);
    ORVEL_GUARD_OBJECT(kind != kObservedUnsupported,
                       "Network View synchronization error. Received packet but the observed class is not supported as "
                       "a synchronization type",
                       GetInstanceID());
    if (kind == kObservedMissing)
    {
        LogMessage("Receiving state for an object whose network view exists but the observed object no longer exists", 0, "", 0, kLogModeLog,
                   GetInstanceID(), 0);
        return;
    }
    // The serializer (a script) may destroy the view or its game object: the
    // images it reads and writes stay outside the view until it is found
    // alive again.
    const ObjectLifeCheck life(*this);
    std::vector<uint8_t> newState;
    newState.swap(m_NextReceivedState);
    newState.clear();
    std::vector<uint8_t> last;
    last.swap(m_LastReceivedState);
    if (delta)
    {
        // Reads against the last received image and gathers the next one in newState.
        StateStreamPacker packer(stream, &newState, last.data(), static_cast<int32_t>(last.size()), true);
        RunSerializer(kind, *observed, packer, true, info);
    }
    else
    {
        StateStreamPacker packer(stream, true);
        RunSerializer(kind, *observed, packer, true, info);
    }
    if (!life.IsAlive())
        return;
    // The new image becomes the base for the next delta and the old buffer is kept as the spare.
    // Outside delta mode newState was never filled, so the base ends up empty.
    m_LastReceivedState.swap(newState);
    m_NextReceivedState.swap(last);
    if (manager != nullptr && manager->GetDebugLevel() >= 2)
        manager->NetLogFull(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
}

namespace
{
// One serializer serves all views. While it is null, ClassifyObserved reports scripts as
// unsupported.
NetworkScriptStateSerializer s_NetworkScriptStateSerializer = nullptr;
} // namespace

void SetNetworkScriptStateSerializer(NetworkScriptStateSerializer serializer)
{
    // Replaces whatever was installed; null takes the serializer away again.
    s_NetworkScriptStateSerializer = serializer;
}

NetworkScriptStateSerializer GetNetworkScriptStateSerializer()
{
    return s_NetworkScriptStateSerializer;
}
