#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Platform/NetPeer/BitStream.h"

// A peer over ENet: connections to other peers, messages with a reliability,
// RPCs by name, unconnected pings. It knows nothing of the engine; all of it
// runs on the thread that calls it (the main thread), ENet included.

// An IPv4 address as ENet keeps it: the address in network byte order in
// memory, and the port as a number.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    bool operator==(const SystemAddress& other) const { return binaryAddress == other.binaryAddress && port == other.port; }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool operator<(const SystemAddress& other) const
    {
        return binaryAddress != other.binaryAddress ? binaryAddress < other.binaryAddress : port < other.port;
    }
    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }
    // "a.b.c.d:port", or "a.b.c.d" without the port.
    std::string ToString(bool withPort = true) const;
    // A dotted IPv4 address or a host name resolved through ENet; unassigned
    // when it does not resolve.
    static SystemAddress FromText(const char* host, uint16_t port);
};

// A relay address: the complement of the IPv4 address as 32 raw bits in its
// own (network) byte order, then the port as a uint16 in network order.
void WriteRelayAddress(BitStream& stream, const SystemAddress& address);
bool ReadRelayAddress(BitStream& stream, SystemAddress& address);

struct NetGuid
{
    uint64_t g = ~0ull;
    bool operator==(const NetGuid& other) const { return g == other.g; }
    bool operator!=(const NetGuid& other) const { return g != other.g; }
    std::string ToString() const;
};

// Ids of the notifications and packets the peer delivers (first byte).
enum NetPacketId : uint8_t
{
    kNetIdRpc = 11,
    kNetIdConnectionRequestAccepted = 14,
    kNetIdConnectionAttemptFailed = 15,
    kNetIdAlreadyConnected = 16,
    kNetIdNewIncomingConnection = 17,
    kNetIdNoFreeIncomingConnections = 18,
    kNetIdDisconnectionNotification = 19,
    kNetIdConnectionLost = 20,
    kNetIdInvalidPassword = 23,
    kNetIdTimestamp = 27,
    kNetIdPong = 28,
    kNetIdRelayTo = 134,
};

// Reliabilities of Send and Rpc.
enum NetReliability : int
{
    kNetUnreliable = 0,
    kNetUnreliableSequenced = 1,
    kNetReliable = 2,        // reliable, on its own channel (1)
    kNetReliableOrdered = 3, // reliable ordered, channel 0
};

struct NetPacket
{
    SystemAddress systemAddress;
    NetGuid guid;
    uint32_t length = 0;
    uint32_t bitSize = 0;
    uint8_t* data = nullptr;
};

struct NetPeerTimeouts
{
    uint32_t connectAttempts = 12;
    uint32_t connectAttemptIntervalMs = 500;
    // A connected link with no answer for this long is lost (ENet's minimum
    // and maximum time-outs).
    uint32_t linkTimeoutMinimumMs = 5000;
    uint32_t linkTimeoutMaximumMs = 10000;
    uint32_t pingIntervalMs = 5000;
};

class NetPeer;

struct RpcParameters
{
    const char* name = nullptr;
    const uint8_t* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    bool hasTimestamp = false;
    uint64_t timestamp = 0;
    NetPeer* peer = nullptr;
};
typedef void (*RpcFunction)(RpcParameters* parameters);

// Hook of the later NAT and master-server clients: sees every packet first
// and may take it, and gets an update with each receive.
class NetPeerPlugin
{
public:
    virtual ~NetPeerPlugin() = default;
    virtual void OnAttach(NetPeer& peer) {}
    virtual void OnDetach(NetPeer& peer) {}
    virtual void Update(NetPeer& peer) {}
    // True: the plug-in took the packet; the peer frees it.
    virtual bool OnReceive(NetPeer& peer, NetPacket& packet) { return false; }
};

// Where the layer's error lines go (malformed frames, refused sends); the
// default prints them to stderr.
typedef void (*NetPeerLogFunction)(const char* line);
void SetNetPeerLogFunction(NetPeerLogFunction function);

class NetPeer
{
public:
    NetPeer();
    ~NetPeer();
    NetPeer(const NetPeer&) = delete;
    NetPeer& operator=(const NetPeer&) = delete;

    // Opens the socket. maxConnections links in all (one more ENet slot is
    // kept to refuse a connection with kNetIdNoFreeIncomingConnections);
    // port 0 takes an ephemeral port; bindAddress null binds every interface.
    bool Startup(uint16_t maxConnections, uint16_t port, const char* bindAddress = nullptr);
    // Closes every link with notice and closes the socket. Within blockMs it
    // waits for what was sent to be acknowledged, then for the notices: a
    // message sent right before reaches a peer that keeps servicing.
    void Shutdown(uint32_t blockMs);
    bool IsActive() const { return m_Host != nullptr; }

    void SetTimeouts(const NetPeerTimeouts& timeouts) { m_Timeouts = timeouts; }
    const NetPeerTimeouts& GetTimeouts() const { return m_Timeouts; }
    // Incoming links accepted at once (0 after Startup).
    void SetMaximumIncomingConnections(uint16_t count) { m_MaxIncoming = count; }
    uint16_t GetMaximumIncomingConnections() const { return m_MaxIncoming; }
    void SetIncomingPassword(const void* password, uint32_t length);
    std::string GetIncomingPassword() const { return m_IncomingPassword; }

    // Links are found by address (IPv4 address and port). An incoming link
    // accepted from the address of an incoming link still held replaces that
    // one, which is reported lost (kNetIdConnectionLost) just before the new
    // one is announced.

    // Starts a connection attempt: connectAttempts x connectAttemptIntervalMs
    // to be accepted. False when it cannot start. A second attempt to an
    // address already linked delivers kNetIdAlreadyConnected.
    bool Connect(const char* host, uint16_t port, const void* password, uint32_t passwordLength);
    void CloseConnection(const SystemAddress& address, bool sendNotice);
    uint32_t NumberOfConnections() const;
    bool IsConnected(const SystemAddress& address) const;

    // This peer's address as others reach it: the bound address; bound to
    // every interface, the address a server we are linked to sees, else the
    // first IPv4 interface address (127.0.0.1 without one). Never 0.0.0.0.
    SystemAddress GetOwnAddress() const;
    uint16_t GetOwnPort() const;
    NetGuid GetOwnGuid() const { return m_Guid; }
    NetGuid GetGuidFromAddress(const SystemAddress& address) const;
    // The last round trip to a linked peer in ms; -1 when not linked.
    int GetLastPing(const SystemAddress& address) const;

    // A message to one linked peer, or with broadcast to every linked peer
    // but `address`. False when nothing could be sent.
    bool Send(const uint8_t* data, uint32_t length, int reliability, const SystemAddress& address, bool broadcast);
    bool Send(const BitStream& stream, int reliability, const SystemAddress& address, bool broadcast)
    {
        return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), reliability, address, broadcast);
    }

    // Services ENet and returns the next packet or notification (RPC packets
    // arrive as kNetIdRpc); null when none. Give each back. Only the thread
    // that started the peer may call it: any other gets null and a logged error.
    NetPacket* Receive();
    // On that thread too: small packets' blocks are kept for the next ones.
    void DeallocatePacket(NetPacket* packet);
    // Services ENet for a caller that takes no packets for a while (its
    // message queue paused): acknowledgements and pings keep the links up and
    // what was sent goes out, while what arrives waits for Receive, in order.
    // Up to a bound (kMaxHeldBytes): past it nothing more is taken in until
    // Receive has handed some out. On the starting thread only, as Receive.
    void ServiceWithoutDelivering();
    static constexpr size_t kMaxHeldBytes = 16u * 1024u * 1024u;
    // What the packets not yet handed out take, their blocks included.
    size_t GetHeldBytes() const { return m_HeldBytes; }

    void RegisterRpc(const char* name, RpcFunction function);
    void UnregisterRpc(const char* name);
    // The RPC packet `name` with the bits of `parameters` (and a timestamp
    // unless null), as a peer delivers it.
    static bool BuildRpcPacket(BitStream& out, const char* name, const BitStream* parameters, const uint64_t* timestamp);
    bool Rpc(const char* name, const BitStream* parameters, int reliability, const SystemAddress& address, bool broadcast,
             const uint64_t* timestamp);
    // The RPC behind the relay prefix (kNetIdRelayTo and the relay address of
    // `finalTarget`), sent reliable ordered to `relay`.
    bool RpcViaRelay(const char* name, const BitStream* parameters, const uint64_t* timestamp, const SystemAddress& finalTarget,
                     const SystemAddress& relay);
    // Runs an RPC packet with the given sender through the registered
    // functions. Null on success, else the error text (valid until the next call).
    const char* HandleRpcPacket(const uint8_t* data, uint32_t length, const SystemAddress& sender);

    // An unconnected ping; its pong arrives as kNetIdPong from the answering
    // address: the uint64 time of the ping, then the GUID of the answerer.
    // Pongs come only from addresses pinged within kPongWindowMs: anyone can
    // send a datagram, and one from any other address is dropped.
    bool Ping(const char* host, uint16_t port);
    static constexpr uint32_t kPongWindowMs = 10000;
    // The malformed frames of a link logged one by one each second.
    static constexpr uint32_t kLoggedMalformedFramesPerSecond = 16;

    void AttachPlugin(NetPeerPlugin* plugin);
    void DetachPlugin(NetPeerPlugin* plugin);
    // From a plug-in's hooks too: a plug-in may detach itself or others, or
    // attach one, while packets or updates are handed to the plug-ins. Each
    // pass runs over the plug-ins attached when it began and passes over one
    // detached meanwhile; one attached meanwhile joins from the next pass.
    // A plug-in is not detached by being destroyed: detach it first. As the
    // peer goes, each is detached (OnDetach) and no more are attached.
    bool IsPluginAttached(const NetPeerPlugin* plugin) const;
    // A notification a plug-in makes (its result ids): handed out by the
    // next Receive before anything else, past every plug-in.
    void DeliverFromPlugin(const SystemAddress& from, NetGuid guid, const uint8_t* data, uint32_t length);

    // Milliseconds of a monotonic clock.
    static uint64_t GetTimeMs();

    struct Link;
    // ENet's raw-datagram hook (the unconnected pings); internal.
    int InterceptDatagram();

private:
    void Service();
    void HandleConnect(void* enetPeer, uint32_t data);
    void HandleDisconnect(void* enetPeer, uint32_t data);
    void HandleReceive(void* enetPeer, const uint8_t* data, uint32_t length, uint8_t channel);
    void CheckConnectDeadlines();
    // An incoming link accepted: older incoming links from its address go.
    void RetireOlderIncomingLinks(const Link& newest);
    void Deliver(const SystemAddress& from, NetGuid guid, const uint8_t* data, uint32_t length);
    void Notify(uint8_t id, const SystemAddress& from, NetGuid guid);
    // A malformed frame from a link: each link's first
    // kLoggedMalformedFramesPerSecond of a second are logged one by one, the
    // rest counted in a line at most once a second (LogUncountedMalformedFrames,
    // at the end of a service), as a peer sending them would flood the log.
    void DropMalformed(Link& link, const char* what);
    void LogUncountedMalformedFrames();
    // A dropped unconnected datagram: logged at once, then counted in a
    // line at most once a second, as a flood of them would flood the log.
    void DropDatagram(const SystemAddress& from, const char* what);
    bool WasPinged(const SystemAddress& address, uint64_t now) const;
    bool SendFrame(Link& link, uint8_t frame, const uint8_t* data, uint32_t length, int reliability);
    Link* FindLink(const SystemAddress& address) const;
    void RemoveLink(Link* link);
    uint32_t CountIncoming() const;
    void ApplyLinkTimeouts(Link& link);

    struct _ENetHost* m_Host = nullptr;
    NetPeerTimeouts m_Timeouts;
    uint16_t m_MaxConnections = 0;
    uint16_t m_MaxIncoming = 0;
    uint32_t m_BoundAddress = 0;
    std::string m_IncomingPassword;
    NetGuid m_Guid;
    std::vector<std::unique_ptr<Link>> m_Links;
    std::deque<NetPacket*> m_Packets;
    std::deque<NetPacket*> m_PluginPackets;
    size_t m_HeldBytes = 0;
    // What the current service has taken out of ENet, in bytes of packets.
    size_t m_ServiceTaken = 0;
    // Where pings went lately and when: the addresses pongs are taken from.
    struct PingedAddress
    {
        SystemAddress address;
        uint64_t timeMs;
    };
    std::vector<PingedAddress> m_Pinged;
    uint64_t m_DatagramLogMs = 0;
    uint32_t m_DatagramsUnlogged = 0;
    // Blocks of small packets given back, for the next ones: state and RPC
    // traffic is many small messages, each of which would otherwise be a
    // heap block of its own.
    std::vector<uint8_t*> m_FreePacketBlocks;
    std::map<std::string, RpcFunction> m_Rpcs;
    std::vector<NetPeerPlugin*> m_Plugins;
    // Set as the peer goes: its plug-ins are detached and none is attached.
    bool m_Ending = false;
    std::string m_RpcError;
    std::thread::id m_Thread; // the one that started the peer: ENet runs on it alone
};
