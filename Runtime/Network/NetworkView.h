#pragma once
#include <cstdint>
#include <vector>
#include "Platform/NetPeer/NetPeer.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Network/NetworkViewID.h"

class BitStream;
class Component;
class StateStreamPacker;
class NetworkManager;
struct PlayerRecord;

// What a script's state or RPC method learns of a message.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int32_t sender = -1;
    NetworkViewID viewID;
};

// Makes its game object take part in networking: the view identifier, the
// one observed component whose state is synchronised, the owning peer, and
// per player slot whether the view is in scope and whether the player has
// had the initial (full) state.
class NetworkView : public Behaviour
{
    ORVEL_OBJECT_CLASS(NetworkView, Behaviour, 148)
    ORVEL_OBJECT_TRANSFERS()
public:
    enum SynchronizationMode
    {
        kSyncOff = 0,
        kSyncReliableDeltaCompressed = 1,
        kSyncUnreliable = 2,
    };

    NetworkView(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkView() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& viewID);
    const SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    uint32_t GetGroup() const { return m_Group; }
    void SetGroup(uint32_t group) { m_Group = group; }
    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int32_t mode);
    Component* GetObserved() const;
    void SetObserved(Component* observed);
    bool HasReceivedInitialState() const { return m_InitialStateReceived; }

    bool IsInScope(int32_t slot);
    void SetScope(int32_t slot, bool inScope);
    void SetInitialStateSent(int32_t slot, bool sent);
    bool IsInitialStateSent(int32_t slot) const;
    void ClearOwnerAndInitialState();
    // Its owner left: every player gets its state, and none may send it.
    void ForgetOwnerAddress() { m_OwnerAddress.binaryAddress = 0; }

    void SendState(const SystemAddress& target, bool broadcast);
    void SendStateToAllButOwner() { SendState(m_OwnerAddress, true); }
    bool PackState(BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous, int32_t previousSize, uint8_t messageId);
    void ReceiveState(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageId);

    // The peer's handler of every script RPC name (NetworkRPCDispatch.h):
    // relays a call for one player, or buffers and relays it and runs it on
    // the scripts of the view it names.
    static void ReceiveRPC(RpcParameters* call);

    // The manager whose lists hold this view; the manager clears it when it goes.
    NetworkManager* GetLinkedManager() const { return m_LinkedManager; }
    void SetLinkedManager(NetworkManager* manager) { m_LinkedManager = manager; }

    const std::vector<uint8_t>& GetLastSentState() const { return m_LastSentState; }
    const std::vector<uint8_t>& GetLastReceivedState() const { return m_LastReceivedState; }

private:
    // Which of the built-in serializers the observed component takes.
    enum ObservedKind
    {
        kObservedMissing,
        kObservedUnsupported,
        kObservedRigidbody,
        kObservedTransform,
        kObservedAnimation,
        kObservedScript,
    };
    ObservedKind ClassifyObserved(Component*& observed) const;
    bool RunSerializer(ObservedKind kind, Component& observed, StateStreamPacker& packer, bool reading, const NetworkMessageInfo& info);
    // Where one state message goes.
    struct StateReceiver
    {
        SystemAddress address;
        bool relayed;
        int32_t slot;
    };
    // False when a log handler destroyed the view meanwhile.
    bool SendToPlayers(const BitStream& stream, const std::vector<StateReceiver>& players, int reliability, bool initial);

    NetworkViewID m_ViewID;
    PPtr<Component> m_Observed;
    SystemAddress m_OwnerAddress;
    uint32_t m_Group = 0;
    int32_t m_StateSynchronization = kSyncReliableDeltaCompressed;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    // Room for the image a send builds; swapped with the last sent state.
    std::vector<uint8_t> m_NextState;
    // The same for the image a receive builds.
    std::vector<uint8_t> m_NextReceivedState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    bool m_InitialStateReceived = false;
    NetworkManager* m_LinkedManager = nullptr;
};

// The serializer of script state (an observed DurnexBehaviour): hands the
// packer to the script's OnSerializeNetworkView. Installed by the layer that
// reaches scripts; without it a script is not a supported observed class.
typedef bool (*NetworkScriptStateSerializer)(Component& behaviour, StateStreamPacker& packer, const NetworkMessageInfo& info);
void SetNetworkScriptStateSerializer(NetworkScriptStateSerializer serializer);
NetworkScriptStateSerializer GetNetworkScriptStateSerializer();
