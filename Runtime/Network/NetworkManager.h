#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "Platform/NetPeer/NatPunchthrough.h"
#include "Platform/NetPeer/NetPeer.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Network/NetworkViewID.h"

class GameObject;
class Transform;
struct Quaternionf;
struct Vector3f;
class NetworkView;
struct MessageIdentifier;
class ConnectionTester;
class PingTime;

// What the manager reads of the player above it; the player installs the
// queries at start-up. Without a clock the peer's monotonic clock serves;
// without a quit query a quit always stands.
struct NetworkEnvironment
{
    double (*realtimeSinceStart)() = nullptr;
    bool (*quitRequested)() = nullptr;
};
void SetNetworkEnvironment(const NetworkEnvironment& environment);
const NetworkEnvironment& GetNetworkEnvironment();

// One connected peer (on a client: the server).
struct PlayerRecord
{
    int32_t playerID = -1;
    int32_t slotIndex = -1;
    SystemAddress address;
    uint32_t receiveGroups = 0xFFFFFFFFu;
    uint32_t sendGroups = 0xFFFFFFFFu;
    bool disconnected = false;
    bool relayed = false;
    std::string guidText;
};

// The engine's messages (first byte of a packet, after a timestamp).
enum NetworkMessageId : uint8_t
{
    kNetMsgStateUpdate = 127,
    kNetMsgInitialState = 128,
    kNetMsgClientInit = 129,
    kNetMsgRemoveRPCs = 130,
    kNetMsgJoinRequest = 131,
    kNetMsgProxyJoinRequest = 132,
    kNetMsgToServerViaProxy = 133,
    kNetMsgRelayTo = 134,
    kNetMsgRelayedFrom = 135,
    kNetMsgProxyRegister = 136,
    kNetMsgTesterRequest = 253,
    kNetMsgTesterAnswer = 254,
};

// Where the servers outside the engine listen by default; their host names
// are settings, empty until set.
constexpr uint16_t kDefaultFacilitatorPort = 50005;
constexpr uint16_t kDefaultProxyPort = 10746;
constexpr uint16_t kDefaultConnectionTesterPort = 10737;
constexpr uint16_t kDefaultMasterServerPort = 23466;

// The library notifications the peer layer numbers but does not name.
enum : uint8_t
{
    kNetIdIgnored = 1,
    kNetIdRsaPublicKeyMismatch = 21,
    kNetIdConnectionBanned = 22,
    kNetIdModifiedPacket = 26,
};

// The one peer-to-peer connection of the engine: the peer's role, the
// connected players, the message pump and the engine's own messages. It runs
// on the main thread inside NetworkUpdate.
class NetworkManager : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(NetworkManager, GlobalGameManager, 149)
    ORVEL_OBJECT_TRANSFERS()
public:
    enum PeerType
    {
        kDisconnected = 0,
        kServer = 1,
        kClient = 2,
    };
    static constexpr int32_t kProtocolVersion = 1;
    // Packets one NetworkUpdate takes at most: a peer that keeps sending
    // must not hold the frame. The rest wait in the peer, in order.
    static constexpr int kMaxPacketsPerUpdate = 1024;
    // View identifiers one player may be given in all, in whole batches: a
    // client that keeps asking must not use up the space every other peer
    // draws from. Far more than a session spends on network instantiations.
    static constexpr uint32_t kMaxViewIDsPerPlayer = 1u << 20;
    // Connections a server can take: ENet numbers a host's peers in 12 bits
    // (4095 at most) and the peer layer keeps one of them to refuse joiners
    // once the server is full.
    static constexpr int kMaxServerConnections = 4094;

    NetworkManager(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkManager() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    bool QueryAssetTrait() const override { return true; }
    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;

    // Starting and ending connections. A server listens on `port` (0: any)
    // of `bindAddress` (null: every interface) for up to `maxConnections`
    // players; false, logged, when the peer cannot start or is running.
    // With the proxy in use it also links to the proxy, which gives it a
    // relay port ("OnServerInitialized" -2, or -1 when it has none).
    bool InitializeServer(int maxConnections, uint16_t port, const char* password, const char* bindAddress = nullptr);
    // 0 when a connection attempt started, -2 when the proxy could not be
    // contacted, -3 when it could not start. The peer keeps running after a
    // refusal or a lost server: Disconnect before starting a server with
    // this manager.
    int32_t OpenConnection(const char* host, uint16_t port, const char* password);
    // Fills `address` when its IP is still 0: `hostName` (a dotted IPv4
    // address or a name, "localhost" for 127.0.0.1, a ":port" after it sets
    // the port) through the system resolver. False, with `failure` logged,
    // when it does not resolve.
    static bool ResolveAddress(SystemAddress& address, const std::string& hostName, const char* failure);
    void Disconnect(uint32_t timeoutMs) { CloseAllConnections(timeoutMs, true); }
    void CloseAllConnections(uint32_t timeoutMs, bool resetSecurity);
    // Timeouts the peer uses for the next start (tests shorten them).
    void SetPeerTimeouts(const NetPeerTimeouts& timeouts) { m_Peer.SetTimeouts(timeouts); }

    // Groups: the views of which this peer sends state, and per player the
    // groups accepted from it and sent to it. False when no such player.
    void SetSendingGroupEnabled(int group, bool enabled);
    bool SetPlayerReceivingEnabled(int32_t playerID, int group, bool enabled);
    bool SetPlayerSendingEnabled(int32_t playerID, int group, bool enabled);
    uint32_t GetSendGroupMask() const { return m_SendGroupMask; }
    void SetLevelPrefix(uint32_t prefix) { m_LevelPrefix = prefix; }
    uint32_t GetLevelPrefix() const { return m_LevelPrefix; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }

    // One packet as the pump takes it: to the master-server interface when
    // it comes from its address, else to HandlePacket.
    void ProcessPacket(NetPacket& packet);
    void HandlePacket(uint8_t messageId);

    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    int32_t GetPeerType() const { return m_PeerType; }
    int32_t GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int32_t level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    int32_t GetPlayerID() const { return m_PlayerID; }
    int32_t GetHighestPlayerID() const { return m_HighestPlayerID; }
    double GetLastSendTime() const { return m_LastSendTime; }
    // The timestamp a state message carries (the peer's time in ms): read
    // once for a whole pass of the per-frame send, whose views all hold the
    // frame's state; the time now outside one.
    uint64_t GetStateTimestamp() const { return m_InSendPass ? m_SendPassTime : NetPeer::GetTimeMs(); }
    const SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    // The proxy server: its address (IP 0 until set or resolved from the
    // host name), whether connections and the server go through it, and its
    // password.
    const SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyAddress(const SystemAddress& address) { m_ProxyAddress = address; }
    void SetProxyHostName(const std::string& host) { m_ProxyHostName = host; }
    void SetUseProxy(bool use) { m_UseProxy = use; }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    uint16_t GetRelayPort() const { return m_RelayPort; }

    // NAT punch-through: attaching the plug-in (a server then links to the
    // facilitator), the target a client punches through to, and the
    // facilitator (IP 0 until set or resolved from its host name).
    bool AttachNatPunchthrough();
    void DetachNatPunchthrough();
    void SetNatTarget(NetGuid target) { m_NatTargetGuid = target; }
    // A client: links to the facilitator and punches through to `target`,
    // then connects there with `password`. 0 when started, -3 when the peer
    // cannot start, -4 when the facilitator cannot be reached.
    int32_t ConnectThroughNat(NetGuid target, const char* password);
    void SetFacilitatorAddress(const SystemAddress& address) { m_FacilitatorAddress = address; }
    void SetFacilitatorHostName(const std::string& host) { m_FacilitatorHostName = host; }
    const SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void ChangeFacilitatorAddress(const SystemAddress& address);
    void SetPreviousMasterServerAddress(const SystemAddress& address) { m_PreviousMasterServerAddress = address; }
    // A client: pings the target's internal addresses; the first pong from
    // one of them connects there with `password`, and none within 5 s ends
    // the wait with "OnFailedToConnect" -5. False when the peer cannot start.
    bool ConnectInternally(const std::vector<SystemAddress>& addresses, const char* password);
    bool IsInternalConnectionPending() const { return m_InternalConnectionPending; }

    // The connection tester: its address (IP 0 until set or resolved from
    // the host name), and a test of this host's reachability (a NAT-type
    // test with `natTypeTest`). The status is refreshed every frame.
    void SetConnectionTesterAddress(const SystemAddress& address) { m_TesterAddress = address; }
    void SetConnectionTesterHostName(const std::string& host) { m_TesterHostName = host; }
    const SystemAddress& GetConnectionTesterAddress() const { return m_TesterAddress; }
    int32_t TestConnection(bool natTypeTest);
    int32_t GetTesterStatus() const { return m_TesterStatus; }
    ConnectionTester* GetConnectionTester() { return m_ConnectionTester.get(); }

    // Pings: a record for `ip` of which the caller holds one reference and
    // the queue another; the ping thread runs them one after another.
    PingTime* QueuePing(const char* ip);
    size_t GetQueuedPingCount() const { return m_PingQueue.size(); }
    bool IsPingThreadRunning() const { return m_PingThread.IsRunning(); }

    const PlayerRecord* FindPlayerRecord(const SystemAddress& address) const;
    int32_t GetPlayerIDForAddress(const SystemAddress& address) const;
    SystemAddress GetAddressOfPlayer(int32_t playerID) const;
    int32_t GetConnectionCount() const { return static_cast<int32_t>(m_Players.size()); }
    std::vector<PlayerRecord> GetPlayerRecords() const { return m_Players; }
    const std::vector<PlayerRecord>& GetPlayerRecordTable() const { return m_Players; }
    bool MayReceiveGroup(const SystemAddress& address, int group) const;
    bool MaySendToPlayer(const SystemAddress& address, int group) const;
    // Slot bits in use, lowest slot first.
    const std::vector<bool>& GetPlayerSlotBits() const { return m_PlayerSlots; }

    NetPeer& GetPeer() { return m_Peer; }
    SystemAddress GetOwnAddress() const { return m_Peer.GetOwnAddress(); }
    uint16_t GetPort() const { return m_Peer.IsActive() ? m_Peer.GetOwnPort() : 0; }
    bool IsPasswordProtected() const { return !m_Peer.GetIncomingPassword().empty(); }
    int32_t GetMaxConnections() const { return m_MaxConnections; }
    bool GetUseNat() const { return m_NatAttached; }
    uint64_t GetNetworkTime() const { return NetPeer::GetTimeMs(); }
    const NetworkViewIDAllocator& GetViewIDAllocator() const { return m_ViewIDAllocator; }
    // The identifiers in each view id batch this peer hands out as a server,
    // from its next InitializeServer (NetworkViewIDAllocator::kDefaultBatchSize
    // until set). False, logged and unchanged, for 0 or a size whose first
    // batch passes the largest identifier.
    bool SetViewIDBatchSize(uint32_t size);
    uint32_t GetViewIDBatchSize() const { return m_ServerViewIDBatchSize; }

    // The views: every live one, and those joined to the update lists
    // (synchronised or not). A view joins through its own calls.
    void LinkView(NetworkView& view);
    void ForgetView(NetworkView& view);
    void LinkViewForUpdates(NetworkView& view, bool synchronised);
    void UnlinkViewFromUpdates(NetworkView& view);
    bool IsViewLinkedForUpdates(const NetworkView& view) const;
    const std::vector<NetworkView*>& GetAllViews() const { return m_AllViews; }
    const std::vector<NetworkView*>& GetSynchronisedViews() const { return m_SynchronisedViews; }
    NetworkView* FindNetworkView(const NetworkViewID& viewID) const;
    bool IsViewIDMine(const NetworkViewID& viewID) const;
    int32_t ViewIDOwner(const NetworkViewID& viewID) const;

    // Remote procedure calls. Modes: the two low bits choose the receivers
    // (0 server, 1 all but the sender, 2 all, 3 one player), 4 buffers.
    struct BufferedRPC
    {
        std::string name;
        NetworkViewID viewID;
        int32_t sender = -1;
        uint32_t group = 0;
        // The parameter bits, rounded up to whole bytes.
        std::vector<uint8_t> parameters;
        // The view identifiers its arguments name (see CollectRPCArgumentViewIDs).
        std::vector<NetworkViewID> argumentViewIDs;
    };
    void RegisterRPC(const char* name, RpcFunction handler) { m_Peer.RegisterRpc(name, handler); }
    static void RegisterRPCWithEveryManager(const char* name, RpcFunction handler);
    void BroadcastRPC(const char* name, const BitStream* parameters, int priority, const SystemAddress& except, const uint64_t* timestamp,
                      uint32_t group);
    // `argumentViewIDs`: the view identifiers the call's arguments name, kept
    // with it when it is buffered.
    void RelayRPC(const char* name, int mode, const NetworkViewID& viewID, uint32_t group, const uint64_t* timestamp, const SystemAddress& sender,
                  const BitStream* parameters, const std::vector<NetworkViewID>* argumentViewIDs = nullptr);
    void RelayRPCToPlayer(const char* name, const BitStream* parameters, int32_t playerID);
    void AddRPCToBuffer(const char* name, int32_t senderPlayerID, const NetworkViewID& viewID, uint32_t group, const BitStream* parameters,
                        const std::vector<NetworkViewID>* argumentViewIDs = nullptr);
    void SendBufferedRPCsTo(const PlayerRecord& record);
    void RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask);
    const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    // What a server keeps of the buffered calls its players relay, in bytes
    // (an entry counts its parameters, its name and its own size): for one
    // player, and for all players together. A call over either limit still
    // runs and is relayed but is not kept for late joiners. The server's
    // own calls are not counted.
    size_t GetMaxBufferedRPCBytesPerPlayer() const { return m_MaxBufferedRPCBytesPerPlayer; }
    void SetMaxBufferedRPCBytesPerPlayer(size_t bytes) { m_MaxBufferedRPCBytesPerPlayer = bytes; }
    size_t GetMaxBufferedRPCBytes() const { return m_MaxBufferedRPCBytes; }
    void SetMaxBufferedRPCBytes(size_t bytes) { m_MaxBufferedRPCBytes = bytes; }
    // The bytes the buffer holds of one sender's calls.
    size_t GetBufferedRPCBytesOf(int32_t senderPlayerID) const;

    typedef std::map<GUID, PPtr<GameObject>> AssetToPrefab;
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    // The player's table comes from the global managers file; prefabs made
    // in code join it here (the first one of a GUID stays).
    void AddPrefab(const GUID& asset, GameObject& prefab);
    // The asset GUID of a prefab's instance id; null when none.
    const GUID* FindAssetOfPrefab(int32_t prefabInstanceID) const;

    // Network instantiation (NetworkInstantiate.cpp). The instantiating peer
    // gives the copy's views identifiers of its own and sends the call: a
    // server to every player (and buffers it), a client to the server.
    // `prefab` is a game object of the prefab table or a component of one;
    // the copy, or null (logged).
    Object* NetworkInstantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int32_t group);
    // Destroys the view's game object here and on every other peer.
    void NetworkDestroy(const NetworkViewID& viewID);
    // An identifier owned by this peer for a new view: a server takes them
    // from batches of its own; a client from the batches it received, asking
    // for another when fewer than the minimum are left. False (logged on a
    // client) when none is left or this peer is not connected.
    bool AllocateViewID(NetworkViewID& id);
    Object* InstantiateFromNetwork(BitStream& parameters, const SystemAddress& sender, uint64_t timestamp);
    // Gives the views under `root` (depth first: components in order, then
    // children) the next of `count` identifiers; the count left, -1 when
    // they ran out first. Without `assign` every view adds one to `count`.
    static int32_t AssignInstantiatedViewIDs(Transform& root, const NetworkViewID*& cursor, int32_t count, bool assign);
    void SendNetworkInstantiateMessage(GameObject& root, const SystemAddress& sender, uint64_t timestamp);
    static void RPCNetworkInstantiate(RpcParameters* call);
    static void RPCNetworkDestroy(RpcParameters* call);
    static void RPCRequestViewIDBatch(RpcParameters* call);
    static void RPCReceiveViewIDBatch(RpcParameters* call);

    void SendNetworkMessageToAll(const MessageIdentifier& message, int32_t value);
    void SendNetworkMessageToAll(const MessageIdentifier& message);

    // printf-formatted lines gated by m_DebugLevel: errors at 0 or more,
    // information at 1 or more, full tracing at 2 or more.
    void NetLogError(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetLogInfo(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetLogFull(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    // While a packet is handled, whether an error line it causes is logged:
    // each sender has kLoggedPacketErrorsPerSecond lines a second, one by one,
    // and the rest are counted in one line at most once a second, as a peer
    // sending bad packets would otherwise flood the log. True outside a packet.
    bool AdmitPacketErrorLine() const;
    static constexpr uint32_t kLoggedPacketErrorsPerSecond = 16;

private:
    // The count lines of senders whose errors were not all logged, when due.
    void LogUncountedPacketErrors();
    void HandleFailedToConnect(uint8_t id, const char* text);
    void HandleConnectionAccepted();
    void HandleNewIncomingConnection();
    void HandleDisconnection(uint8_t id);
    void HandleJoinRequest();
    // The join of a client: the packet's sender, or a relayed client the
    // proxy speaks for; the stream stands at the protocol version.
    void HandleJoinRequest(const SystemAddress& sender, const SystemAddress* relayedAddress);
    void HandlePong();
    void HandleNatResult(uint8_t id);
    void HandleRelayedMessage();
    void HandleProxyAnswer();
    void StartPingThread();
    bool AttachNatPunchthroughServerLink();
    // A peer for a client's attempt: false (logged) on a server, a joined
    // client or a peer that cannot start.
    bool PrepareClientPeer();
    void HandleClientInit();
    void HandleStateUpdate(const SystemAddress& sender);
    void HandleRemoveRPCs();
    // Whether a relayed call of a player may join the buffer (logs once
    // when it may not).
    bool MayBufferRPCOf(int32_t senderPlayerID, const char* name, const BitStream* parameters);
    void ForgetBufferedRPC(const BufferedRPC& entry);
    // The allocated identifiers (other than 0) a buffered call names: its
    // view's, its arguments', and for an instantiate call those of the
    // copy's views.
    void CollectBufferedViewIDs(const BufferedRPC& entry, std::vector<uint32_t>& ids) const;
    // Server side: a batch for `player` (see NetworkViewIDAllocator::AllocateBatch),
    // one of a player who left only when no view here, no buffered call and
    // no copy a player may still hold (see m_PlayerHeldViewIDs) uses an
    // identifier of it.
    uint32_t AllocateViewIDBatch(uint32_t player);
    // Server side: the players an instantiate or destroy call for `ids`
    // goes to (those BroadcastRPC reaches past `except` in `group`) may hold
    // copies of those views, or hold them no more.
    void NotePlayersHoldViews(const std::vector<uint32_t>& ids, const SystemAddress& except, uint32_t group);
    void NotePlayersDroppedView(const NetworkViewID& viewID, const SystemAddress& except, uint32_t group);
    // Server side: whether a client's instantiate call may run and be passed
    // on; logged when not.
    bool AcceptsInstantiateFrom(BitStream& parameters, const SystemAddress& sender) const;
    bool SendRPCTo(const PlayerRecord& record, const char* name, const BitStream* parameters, const uint64_t* timestamp);
    void LogUnhandled(uint8_t id);
    void DropPlayer(const SystemAddress& address);
    bool FromProxy() const;
    int32_t AllocatePlayerSlot();
    void SendStateUpdates();
    PlayerRecord* FindPlayerByID(int32_t playerID);

    int32_t m_DebugLevel = 0;
    float m_Sendrate = 15.0f;
    AssetToPrefab m_AssetToPrefab;
    std::map<int32_t, GUID> m_PrefabToAsset;

    bool m_MessageQueueRunning = true;
    double m_LastSendTime = -1.0;
    bool m_InSendPass = false;
    uint64_t m_SendPassTime = 0;
    // Views that went while a send pass ran over its copy of the list.
    std::vector<NetworkView*> m_ForgottenDuringPass;
    int32_t m_PeerType = kDisconnected;
    int32_t m_PlayerID = -1;
    int32_t m_HighestPlayerID = 0;
    int32_t m_MinimumAllocatableViewIDs = 100;
    int32_t m_MaxConnections = 0;
    // A connection attempt started by OpenConnection and not yet answered
    // with the client init (or refused).
    bool m_Connecting = false;
    NetPeer m_Peer;
    NetPacket* m_Packet = nullptr;
    // The error lines of each sender's packets (see AdmitPacketErrorLine).
    struct PacketErrorLines
    {
        uint64_t windowMs = 0;
        uint32_t logged = 0;
        uint32_t unlogged = 0;
        uint64_t countLineMs = 0;
    };
    mutable std::map<SystemAddress, PacketErrorLines> m_PacketErrorLines;
    uint32_t m_LevelPrefix = 0;
    BitStream m_Stream;
    SystemAddress m_ServerAddress;
    SystemAddress m_ProxyAddress;
    std::vector<PlayerRecord> m_Players;
    NetworkViewIDAllocator m_ViewIDAllocator;
    uint32_t m_SendGroupMask = 0;
    std::vector<bool> m_PlayerSlots;
    std::vector<BufferedRPC> m_RPCBuffer;
    // The buffer's bytes by sender, and whether a refusal to buffer more of
    // that sender's calls was logged since its calls last shrank.
    struct BufferUsage
    {
        size_t bytes = 0;
        bool refusalLogged = false;
    };
    std::map<int32_t, BufferUsage> m_RPCBufferUsage;
    size_t m_RPCBufferBytes = 0;
    // How many buffered calls name each allocated identifier (see
    // CollectBufferedViewIDs): the batches of players who left they keep.
    std::map<uint32_t, uint32_t> m_BufferedViewIDUses;
    // Server side: the players an instantiation of each allocated identifier
    // went to (passed on, or from the buffer) and no destroy of it since:
    // they may still hold the copy, whatever became of the server's own, so
    // its batch is not handed out again until they have left.
    std::map<uint32_t, std::set<int32_t>> m_PlayerHeldViewIDs;
    uint32_t m_ServerViewIDBatchSize = NetworkViewIDAllocator::kDefaultBatchSize;
    bool m_RPCBufferFullLogged = false;
    size_t m_MaxBufferedRPCBytesPerPlayer = 16u * 1024u * 1024u;
    size_t m_MaxBufferedRPCBytes = 256u * 1024u * 1024u;
    std::vector<NetworkView*> m_AllViews;
    std::vector<NetworkView*> m_SynchronisedViews;
    std::vector<NetworkView*> m_UnsynchronisedViews;
    // The identifiers a server has left of its own latest batch.
    uint32_t m_OwnNextID = 0;
    uint32_t m_OwnIDsLeft = 0;

    std::string m_ServerPassword;
    // NAT punch-through.
    bool m_NatAttached = false;
    NatPunchthroughClient m_NatClient;
    NetGuid m_NatTargetGuid;
    SystemAddress m_FacilitatorAddress;
    SystemAddress m_PreviousFacilitatorAddress;
    SystemAddress m_PreviousMasterServerAddress;
    std::string m_FacilitatorHostName;
    bool m_InternalConnectionPending = false;
    double m_InternalConnectionStart = 0.0;
    std::vector<SystemAddress> m_InternalTargets;
    // The proxy server.
    std::string m_ProxyHostName;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    // The connection tester.
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    int32_t m_TesterStatus = -1;
    SystemAddress m_TesterAddress;
    std::string m_TesterHostName;
    // Pings waiting for the ping thread, which runs one at a time.
    std::deque<PingTime*> m_PingQueue;
    Thread m_PingThread;
};

// The manager in slot 13; null when none is loaded.
NetworkManager* GetNetworkManager();
// The real time the manager and the master-server interface read (the
// player's clock, else the peer's).
double GetNetworkRealtime();
