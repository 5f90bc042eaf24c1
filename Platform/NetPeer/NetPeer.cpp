/*
 * Runs a packet-based peer on top of one ENet host: links to other peers, a password handshake,
 * messages, RPCs, unconnected pings and plugins. Startup creates the host and Shutdown destroys
 * it. In between, Receive drives everything: it calls Service, whose Handle functions turn ENet
 * events into link state changes and queued packets, then offers each queued packet to the plugins
 * before returning it. Each ENet peer with a Link points to it through its data field, and the
 * links are owned by m_Links. A packet from Receive goes back through DeallocatePacket. ENet must
 * be serviced on the thread that called Startup.
 */
#include "Platform/NetPeer/NetPeer.h"
#include <arpa/inet.h>
#include <enet/enet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <new>
#include "Platform/NetPeer/NetPeerProtocol.h"

using namespace NetPeerProtocol;

namespace
{
void NetPeerDefaultLog(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}

// Never null, since SetNetPeerLogFunction puts the default in place of a null function. NetPeerLog
// relies on that and calls it unchecked.
NetPeerLogFunction s_NetPeerLog = &NetPeerDefaultLog;

// The attribute makes the compiler check the arguments against the format string, which is
// argument 1, with the values starting at argument 2.
void NetPeerLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NetPeerLog(const char* format, ...)
{
    // A longer line is cut at 511 characters; vsnprintf still ends it with a zero.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    s_NetPeerLog(line);
}

// Whether a user message carries the id of one of the layer's notices, as
// its first byte or after a timestamp prefix.
bool NetPeerPosesAsNotice(const uint8_t* message, uint32_t length)
{
    // Needs at least one byte. HandleReceive turns away an empty body before it calls this.
    uint8_t id = message[0];
    // The id behind the prefix counts when there is a byte there. A message no longer than the
    // prefix is judged by its first byte.
    if (id == kNetIdTimestamp && length > kTimestampPrefixBytes)
        id = message[kTimestampPrefixBytes];
    return (id >= kFirstNoticeId && id <= kLastNoticeId) || id == kNetIdPong;
}

// ENet is set up once per process and kept: its global state is a few
// callbacks, and peers come and go.
bool NetPeerInitializeENet()
{
    // A static local is initialised once even when several threads arrive together. A failure is
    // remembered too, so later calls return false without another try.
    static const bool ready = enet_initialize() == 0;
    return ready;
}

void NetPeerPutU64(uint8_t* out, uint64_t value)
{
    // Big-endian whatever the host: the lowest byte goes last. The value 0x0102 gives six zero
    // bytes, then 01, then 02.
    for (int i = 7; i >= 0; --i)
    {
        out[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

uint64_t NetPeerGetU64(const uint8_t* in)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | in[i];
    return value;
}

uint64_t NetPeerRandomGuid()
{
    uint64_t value = 0;
    // Zero and all ones are drawn again, so a GUID made here is neither. If RAND_bytes fails, the
    // clock count times an odd constant stands in, which maps different counts to different
    // values.
    while (value == 0 || value == ~0ull)
    {
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof(value)) != 1)
            value = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    }
    return value;
}

SystemAddress NetPeerAddressOf(const ENetAddress& address)
{
    SystemAddress result;
    // ENet keeps the host in network byte order and the port in the host's own order, and
    // SystemAddress takes both over unchanged. Code that prints or sends an address has to treat
    // the two differently.
    result.binaryAddress = address.host;
    result.port = address.port;
    return result;
}

// The digest a client proves its password with: HMAC-SHA-256 keyed with the
// password over the server's nonce and the client's GUID.
void NetPeerDigest(const std::string& password, const uint8_t* nonce, uint64_t clientGuid, uint8_t* digest)
{
    // Both ends must build the same bytes: the nonce, then the GUID in big-endian order. Because
    // the GUID is under the digest, a response whose GUID was altered on the way does not match.
    uint8_t message[kNonceBytes + 8];
    std::memcpy(message, nonce, kNonceBytes);
    NetPeerPutU64(message + kNonceBytes, clientGuid);
    unsigned int length = kDigestBytes;
    static const uint8_t kEmptyKey = 0;
    HMAC(EVP_sha256(), password.empty() ? &kEmptyKey : reinterpret_cast<const uint8_t*>(password.data()),
         static_cast<int>(password.size()), message, sizeof(message), digest, &length);
}

// An RPC packet taken apart; the pointers point into the packet.
struct NetPeerRpcView
{
    bool hasTimestamp = false;
    uint64_t timestamp = 0;
    // Not ended by a zero byte, so it has to be read together with nameLength. HandleRpcPacket
    // copies it into a string before it uses it as one.
    const char* name = nullptr;
    uint32_t nameLength = 0;
    uint32_t bitCount = 0;
    const uint8_t* bits = nullptr;
};

// Null when the packet is whole, else what is wrong with it. Every length is
// checked against the bytes present.
const char* NetPeerParseRpc(const uint8_t* data, uint32_t length, NetPeerRpcView& view)
{
    // The layout is the id, a flags byte, 8 bytes of timestamp if flag 1 is set, a name length
    // byte, the name, a 4-byte bit count, and the parameter bits filled up to whole bytes.
    // BuildRpcPacket writes the same order, so a change to one needs the same change to the other.
    if (length < kRpcHeaderBytes || data[0] != kNetIdRpc)
        return "not an RPC packet";
    const uint8_t flags = data[1];
    if ((flags & ~1u) != 0)
        return "unknown RPC flags";
    uint32_t offset = kRpcHeaderBytes;
    view.hasTimestamp = (flags & 1u) != 0;
    if (view.hasTimestamp)
    {
        // The subtraction cannot wrap: offset moves on after a check that the bytes are there, so
        // it stays at or below length. The checks further down rest on the same rule.
        if (length - offset < 8)
            return "RPC timestamp cut short";
        view.timestamp = NetPeerGetU64(data + offset);
        offset += 8;
    }
    if (length - offset < 1)
        return "RPC name length missing";
    view.nameLength = data[offset++];
    if (view.nameLength == 0 || length - offset < view.nameLength)
        return "RPC name cut short";
    view.name = reinterpret_cast<const char*>(data + offset);
    // Registered names come from C strings and hold no zero byte, and an RPC function gets the
    // name as a C string. A name with a zero inside would read as a shorter one there.
    if (std::memchr(view.name, 0, view.nameLength) != nullptr)
        return "RPC name holds a zero byte";
    offset += view.nameLength;
    if (length - offset < 4)
        return "RPC bit count missing";
    view.bitCount = (static_cast<uint32_t>(data[offset]) << 24) | (static_cast<uint32_t>(data[offset + 1]) << 16) |
                    (static_cast<uint32_t>(data[offset + 2]) << 8) | data[offset + 3];
    offset += 4;
    // Widened to 64 bits before the addition. A bit count of 4294967295 plus 7 would wrap to 6 in
    // 32 bits and ask for 0 bytes, letting a packet without parameters claim them; here it asks
    // for 536870912 bytes and fails the comparison.
    const uint64_t bytes = (static_cast<uint64_t>(view.bitCount) + 7) / 8;
    // An exact match, so bytes left over at the end are refused as well as missing ones. 9 bits
    // need (9 + 7) / 8 = 2 bytes.
    if (length - offset != bytes)
        return "RPC parameters do not match their bit count";
    view.bits = data + offset;
    return nullptr;
}

// The peer whose host this thread is servicing: ENet's intercept hook has no
// user data. One a thread: peers on other threads service their own hosts.
thread_local NetPeer* s_ServicingPeer = nullptr;

int ENET_CALLBACK NetPeerIntercept(ENetHost* host, ENetEvent* event)
{
    // Returning 0 lets ENet handle the datagram as its own; 1 tells it that the datagram has been
    // dealt with.
    return s_ServicingPeer != nullptr ? s_ServicingPeer->InterceptDatagram() : 0;
}

// One service of a host that is closing: what arrives is dropped. False on
// a socket error.
bool NetPeerServiceWhileClosing(ENetHost* host)
{
    ENetEvent event;
    // Waits up to 1 ms for an event, which keeps the closing loops in Shutdown from spinning. A
    // received packet belongs to the caller of enet_host_service and has to be destroyed; other
    // events carry none.
    const int result = enet_host_service(host, &event, 1);
    if (result > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
        enet_packet_destroy(event.packet);
    return result >= 0;
}
} // namespace

// What this side knows of one ENet peer. An outgoing link goes from kConnecting through
// kAwaitingAccept to kConnected, an incoming one from kAwaitingResponse to kConnected, and either
// may turn to kClosing. Links are held by unique_ptr, so a pointer in an ENet peer's data field
// stays good while m_Links grows or shifts, until RemoveLink destroys that link.
struct NetPeer::Link
{
    enum State
    {
        kConnecting,       // client: ENet link being made, or waiting for the challenge
        kAwaitingAccept,   // client: response sent
        kAwaitingResponse, // server: challenge sent
        kConnected,
        kClosing,          // closed by this side: no notification when ENet reports it
    };
    ENetPeer* peer = nullptr;
    SystemAddress address;
    State state = kConnecting;
    bool incoming = false;
    // Unset at first. A client learns it from the challenge, a server from a response whose digest
    // matched.
    NetGuid guid;
    // Server side: drawn when the client connects and zeroed as soon as a response has been
    // checked against it.
    uint8_t nonce[kNonceBytes] = {};
    std::string password; // client side, for the challenge only
    // When the handshake must be over, on the GetTimeMs clock. Once the link is connected it is no
    // longer looked at.
    uint64_t deadline = 0;
    // This host's address as the server sees it, taken from the acceptance. It stays unassigned on
    // incoming links.
    SystemAddress seenOwnAddress;
    // The malformed frames logged in the second from malformedWindowMs, those
    // not logged since the last count line, and when that was.
    uint64_t malformedWindowMs = 0;
    uint32_t malformedLogged = 0;
    uint32_t malformedUnlogged = 0;
    uint64_t malformedCountMs = 0;
};

void SetNetPeerLogFunction(NetPeerLogFunction function)
{
    s_NetPeerLog = function != nullptr ? function : &NetPeerDefaultLog;
}

std::string SystemAddress::ToString(bool withPort) const
{
    char text[32];
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&binaryAddress);
    if (withPort)
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", bytes[0], bytes[1], bytes[2], bytes[3], port);
    else
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

SystemAddress SystemAddress::FromText(const char* host, uint16_t port)
{
    SystemAddress result;
    // ENet must be up before it is asked to resolve. On failure the result comes back as
    // constructed, which Connect and Ping recognise with IsUnassigned. A host name may need a DNS
    // lookup, and the call blocks for that time.
    if (host == nullptr || !NetPeerInitializeENet())
        return result;
    ENetAddress address;
    if (enet_address_set_host(&address, host) != 0)
        return result;
    result.binaryAddress = address.host;
    result.port = port;
    return result;
}

void WriteRelayAddress(BitStream& stream, const SystemAddress& address)
{
    const uint32_t complement = ~address.binaryAddress;
    stream.WriteBits(reinterpret_cast<const uint8_t*>(&complement), 32, true);
    stream.Write(address.port);
}

bool ReadRelayAddress(BitStream& stream, SystemAddress& address)
{
    // 32 bits of address and 16 of port. When fewer are left, nothing is read and the caller's
    // address stays untouched.
    if (stream.GetNumberOfUnreadBits() < 48)
        return false;
    uint32_t complement = 0;
    uint16_t port = 0;
    stream.ReadBits(reinterpret_cast<uint8_t*>(&complement), 32, true);
    stream.Read(port);
    address.binaryAddress = ~complement;
    address.port = port;
    return true;
}

std::string NetGuid::ToString() const
{
    // The largest 64-bit value has 20 digits, which leaves room for the ending zero.
    char text[24];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(g));
    return text;
}

NetPeer::NetPeer() : m_Guid{NetPeerRandomGuid()}
{
}

NetPeer::~NetPeer()
{
    // With no time to wait, the disconnect notices are sent once and not waited for. This comes
    // before the plugins are detached, so their OnDetach runs with the host already gone.
    Shutdown(0);
    // Each leaves the list before it hears of it: its OnDetach may detach
    // others, or itself again; none is attached any more.
    m_Ending = true;
    // AttachPlugin refuses once m_Ending is set, so the list can only shrink and the loop ends
    // even if an OnDetach tries to attach something. The front is read anew each time because
    // OnDetach may have removed others.
    while (!m_Plugins.empty())
    {
        NetPeerPlugin* plugin = m_Plugins.front();
        m_Plugins.erase(m_Plugins.begin());
        plugin->OnDetach(*this);
    }
    // After Shutdown, which gives the undelivered packets back to this list. Packets the
    // application still holds are not in it and must be deallocated before the peer is destroyed.
    for (uint8_t* block : m_FreePacketBlocks)
        delete[] block;
}

uint64_t NetPeer::GetTimeMs()
{
    using namespace std::chrono;
    // A steady clock, so differences between two readings are not upset when the system time is
    // changed. The values mean nothing on another host.
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool NetPeer::Startup(uint16_t maxConnections, uint16_t port, const char* bindAddress)
{
    // A running peer is not restarted; it has to be shut down first.
    if (m_Host != nullptr)
        return false;
    if (!NetPeerInitializeENet())
    {
        NetPeerLog("NetPeer: ENet could not be initialised");
        return false;
    }
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    // Takes a numeric address and does not look up names, unlike the host given to Connect.
    if (bindAddress != nullptr && enet_address_set_host_ip(&address, bindAddress) != 0)
    {
        NetPeerLog("NetPeer: %s is not an IPv4 address to bind", bindAddress);
        return false;
    }
    // The slot above the maximum lets ENet take one connection too many, which HandleConnect can
    // then turn away with kReasonFull. With no slot free, ENet would ignore the request and the
    // client would just run into its time-out. The two zeros leave bandwidth unlimited.
    m_Host = enet_host_create(&address, static_cast<size_t>(maxConnections) + 1, kChannelCount, 0, 0);
    if (m_Host == nullptr)
        return false;
    // Both limits are for what remote peers send: the largest packet ENet will put together, and
    // the bytes it holds for one peer until they are taken. Service uses the second one as the
    // bound for a single run too.
    m_Host->maximumPacketSize = kMaxPacketBytes;
    m_Host->maximumWaitingData = kMaxWaitingBytes;
    m_Host->intercept = &NetPeerIntercept;
    m_BoundAddress = address.host;
    // The calling thread becomes the one Receive and ServiceWithoutDelivering insist on.
    m_Thread = std::this_thread::get_id();
    m_MaxConnections = maxConnections;
    // HandleConnect refuses while the count of incoming links is at or above this, so no one can
    // link to this peer until the limit is raised after Startup.
    m_MaxIncoming = 0;
    return true;
}

void NetPeer::Shutdown(uint32_t blockMs)
{
    if (m_Host == nullptr)
        return;
    bool waiting = false;
    const uint64_t deadline = GetTimeMs() + blockMs;
    // What was sent last is acknowledged before the notices go, within the
    // time given: ENet's disconnect drops what is still queued here, and the
    // other side drops what it has not handed out when the notice arrives.
    s_ServicingPeer = this;
    enet_host_flush(m_Host);
    while (GetTimeMs() < deadline)
    {
        bool unacknowledged = false;
        for (const std::unique_ptr<Link>& link : m_Links)
        {
            // ENet keeps reliable commands in the sent list until they are acknowledged, and
            // commands not yet sent in the outgoing one. Both must be empty on every connected
            // link before the wait ends early.
            if (link->state == Link::kConnected &&
                (!enet_list_empty(&link->peer->sentReliableCommands) || !enet_list_empty(&link->peer->outgoingCommands)))
                unacknowledged = true;
        }
        if (!unacknowledged || !NetPeerServiceWhileClosing(m_Host))
            break;
    }
    for (const std::unique_ptr<Link>& link : m_Links)
    {
        if (link->state == Link::kConnected)
        {
            // Connected links get a notice; links still in their handshake are merely reset
            // further down. Every link is marked closing either way, so no packet about the end is
            // queued here.
            enet_peer_disconnect(link->peer, kReasonNotice);
            waiting = true;
        }
        link->state = Link::kClosing;
    }
    // Bounded: until every notice is acknowledged or the time is up.
    while (waiting && GetTimeMs() < deadline)
    {
        if (!NetPeerServiceWhileClosing(m_Host))
            break;
        // Worked out anew after each service from ENet's own slots: one turns to disconnected when
        // the other side has acknowledged the notice or ENet has given up on it.
        waiting = false;
        for (size_t i = 0; i < m_Host->peerCount; ++i)
            waiting = waiting || m_Host->peers[i].state != ENET_PEER_STATE_DISCONNECTED;
    }
    // With blockMs 0 neither loop runs its body, and this flush is what puts the notices on the
    // wire.
    enet_host_flush(m_Host);
    s_ServicingPeer = nullptr;
    // Sends nothing, only frees the slot. It has to come before enet_host_destroy, as the peers
    // live in memory that belongs to the host.
    for (const std::unique_ptr<Link>& link : m_Links)
        enet_peer_reset(link->peer);
    m_Links.clear();
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    // Packets never handed out are dropped here. Those the application holds remain valid, and
    // DeallocatePacket takes them without a host.
    for (NetPacket* packet : m_Packets)
        DeallocatePacket(packet);
    m_Packets.clear();
    for (NetPacket* packet : m_PluginPackets)
        DeallocatePacket(packet);
    m_PluginPackets.clear();
    m_HeldBytes = 0;
    m_Pinged.clear();
}

void NetPeer::SetIncomingPassword(const void* password, uint32_t length)
{
    // A null password counts as empty, whatever the length says. The digest is worked out when a
    // response arrives, so a change also applies to clients that are in the middle of their
    // handshake.
    m_IncomingPassword.assign(static_cast<const char*>(password), password != nullptr ? length : 0);
}

NetPeer::Link* NetPeer::FindLink(const SystemAddress& address) const
{
    for (const std::unique_ptr<Link>& link : m_Links)
    {
        // Closing links are passed over, so an address can be linked again while its old link
        // waits for ENet to finish. If an outgoing and an incoming link share an address, the one
        // made first is found.
        if (link->address == address && link->state != Link::kClosing)
            return link.get();
    }
    return nullptr;
}

void NetPeer::RemoveLink(Link* link)
{
    // ENet may use the slot again, and a pointer left behind would make HandleConnect take a new
    // incoming connection for one made here. The link is destroyed below, so callers copy what
    // they still need from it first.
    if (link->peer != nullptr)
        link->peer->data = nullptr;
    m_Links.erase(std::remove_if(m_Links.begin(), m_Links.end(), [link](const std::unique_ptr<Link>& held) { return held.get() == link; }),
                  m_Links.end());
}

uint32_t NetPeer::CountIncoming() const
{
    uint32_t count = 0;
    // Links still in their handshake count as well, so unanswered challenges use up incoming
    // places until CheckConnectDeadlines closes them. NumberOfConnections counts finished ones.
    for (const std::unique_ptr<Link>& link : m_Links)
        count += link->incoming && link->state != Link::kClosing ? 1 : 0;
    return count;
}

uint32_t NetPeer::NumberOfConnections() const
{
    uint32_t count = 0;
    for (const std::unique_ptr<Link>& link : m_Links)
        count += link->state == Link::kConnected ? 1 : 0;
    return count;
}

bool NetPeer::IsConnected(const SystemAddress& address) const
{
    const Link* link = FindLink(address);
    return link != nullptr && link->state == Link::kConnected;
}

void NetPeer::ApplyLinkTimeouts(Link& link)
{
    // Replaces the time-outs ENet had for the connect phase. The server does this when the client
    // connects, the client when the challenge arrives.
    enet_peer_timeout(link.peer, ENET_PEER_TIMEOUT_LIMIT, m_Timeouts.linkTimeoutMinimumMs, m_Timeouts.linkTimeoutMaximumMs);
    enet_peer_ping_interval(link.peer, m_Timeouts.pingIntervalMs);
}

bool NetPeer::Connect(const char* host, uint16_t port, const void* password, uint32_t passwordLength)
{
    if (m_Host == nullptr)
        return false;
    const SystemAddress target = SystemAddress::FromText(host, port);
    if (target.IsUnassigned())
    {
        NetPeerLog("NetPeer: cannot resolve %s", host != nullptr ? host : "(null)");
        return false;
    }
    // A link still in its handshake counts here too. The call succeeds, and the notice comes out
    // of Receive like any other packet.
    if (FindLink(target) != nullptr)
    {
        Notify(kNetIdAlreadyConnected, target, NetGuid());
        return true;
    }
    ENetAddress address;
    address.host = target.binaryAddress;
    address.port = target.port;
    // Starts the attempt; the result arrives later as an event. The data value is checked by
    // HandleConnect at the other end, which turns away a connection that carries another.
    ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, kProtocolConnectData);
    if (peer == nullptr)
        return false;
    std::unique_ptr<Link> link(new Link);
    link->peer = peer;
    link->address = target;
    link->state = Link::kConnecting;
    // Kept because the nonce it is combined with arrives later, in the challenge. It is cleared on
    // acceptance.
    link->password.assign(static_cast<const char*>(password), password != nullptr ? passwordLength : 0);
    // The time for the whole handshake, not for one attempt: 10 attempts at 500 ms would give 5000
    // ms. Widened before the multiplication so that the product cannot overflow 32 bits.
    const uint64_t window = static_cast<uint64_t>(m_Timeouts.connectAttempts) * m_Timeouts.connectAttemptIntervalMs;
    link->deadline = GetTimeMs() + window;
    // ENet retries the connect itself within the window.
    enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, static_cast<uint32_t>(window), static_cast<uint32_t>(window));
    // A set data pointer is how HandleConnect tells this link from an incoming one, so it must be
    // in place before the host is next serviced.
    peer->data = link.get();
    m_Links.push_back(std::move(link));
    return true;
}

void NetPeer::CloseConnection(const SystemAddress& address, bool sendNotice)
{
    Link* link = FindLink(address);
    if (link == nullptr)
        return;
    if (sendNotice && link->state == Link::kConnected)
    {
        // ENet sends what is queued before it disconnects. The link stays in the list as closing
        // until HandleDisconnect removes it.
        enet_peer_disconnect_later(link->peer, kReasonNotice);
        link->state = Link::kClosing;
        return;
    }
    // Without a notice the other side finds out by its own time-out. Neither way queues a packet
    // for the application on this side.
    enet_peer_reset(link->peer);
    RemoveLink(link);
}

SystemAddress NetPeer::GetOwnAddress() const
{
    SystemAddress own;
    // The port is the local one even when the address comes from a server's view, where
    // translation may have changed the port. The address is the bound one, else the one a server
    // reported, else the first IPv4 interface address that is not loopback, else loopback.
    own.port = GetOwnPort();
    if (m_BoundAddress != ENET_HOST_ANY)
    {
        own.binaryAddress = m_BoundAddress;
        return own;
    }
    for (const std::unique_ptr<Link>& link : m_Links)
    {
        if (!link->incoming && link->state == Link::kConnected && !link->seenOwnAddress.IsUnassigned() &&
            link->seenOwnAddress.binaryAddress != 0)
        {
            own.binaryAddress = link->seenOwnAddress.binaryAddress;
            return own;
        }
    }
    own.binaryAddress = htonl(INADDR_LOOPBACK);
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) == 0)
    {
        for (ifaddrs* item = interfaces; item != nullptr; item = item->ifa_next)
        {
            // An interface may have no address at all, in which case the pointer is null.
            if (item->ifa_addr == nullptr || item->ifa_addr->sa_family != AF_INET)
                continue;
            const uint32_t value = reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr.s_addr;
            if (value != 0 && value != htonl(INADDR_LOOPBACK))
            {
                own.binaryAddress = value;
                break;
            }
        }
        freeifaddrs(interfaces);
    }
    return own;
}

uint16_t NetPeer::GetOwnPort() const
{
    return m_Host != nullptr ? m_Host->address.port : 0;
}

NetGuid NetPeer::GetGuidFromAddress(const SystemAddress& address) const
{
    const Link* link = FindLink(address);
    // During a handshake the GUID may not be known yet, so an unset one does not prove that there
    // is no link.
    return link != nullptr ? link->guid : NetGuid();
}

int NetPeer::GetLastPing(const SystemAddress& address) const
{
    const Link* link = FindLink(address);
    // ENet's running mean of the round trip in milliseconds, or -1 without a finished handshake.
    return link != nullptr && link->state == Link::kConnected ? static_cast<int>(link->peer->roundTripTime) : -1;
}

bool NetPeer::SendFrame(Link& link, uint8_t frame, const uint8_t* data, uint32_t length, int reliability)
{
    // Flags of 0 mean unreliable but sequenced: ENet drops a packet that arrives after a later one
    // on its channel. The unsequenced flag lifts that.
    enet_uint32 flags = 0;
    uint8_t channel = kChannelReliable0;
    switch (reliability)
    {
    case kNetUnreliable:
        flags = ENET_PACKET_FLAG_UNSEQUENCED;
        channel = kChannelUnreliable;
        break;
    case kNetUnreliableSequenced:
        channel = kChannelUnreliable;
        break;
    case kNetReliable:
        flags = ENET_PACKET_FLAG_RELIABLE;
        // ENet keeps reliable packets in order within a channel. With a channel of its own, this
        // kind does not hold up the ordered traffic when one of its packets is lost, or the other
        // way round.
        channel = kChannelReliable1;
        break;
    case kNetReliableOrdered:
        flags = ENET_PACKET_FLAG_RELIABLE;
        break;
    default:
        NetPeerLog("NetPeer: reliability %d does not exist", reliability);
        return false;
    }
    // Created without data and filled in place, so the frame byte and the message share one packet
    // without a temporary copy.
    ENetPacket* packet = enet_packet_create(nullptr, static_cast<size_t>(length) + 1, flags);
    if (packet == nullptr)
        return false;
    packet->data[0] = frame;
    if (length > 0)
        std::memcpy(packet->data + 1, data, length);
    // ENet takes the packet over only when the send succeeds; on failure it is still ours to
    // destroy.
    if (enet_peer_send(link.peer, channel, packet) != 0)
    {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

bool NetPeer::Send(const uint8_t* data, uint32_t length, int reliability, const SystemAddress& address, bool broadcast)
{
    if (m_Host == nullptr || (data == nullptr && length > 0))
        return false;
    if (length + 1 > kMaxPacketBytes)
    {
        NetPeerLog("NetPeer: a message of %u bytes is over the limit of %u", length, kMaxPacketBytes - 1);
        return false;
    }
    if (!broadcast)
    {
        Link* link = FindLink(address);
        return link != nullptr && link->state == Link::kConnected && SendFrame(*link, kFrameUser, data, length, reliability);
    }
    bool sent = false;
    for (const std::unique_ptr<Link>& link : m_Links)
    {
        // In a broadcast the address names the one peer to leave out, such as the sender of a
        // message being passed on.
        if (link->state == Link::kConnected && link->address != address)
            sent = SendFrame(*link, kFrameUser, data, length, reliability) || sent;
    }
    return sent;
}

void NetPeer::Notify(uint8_t id, const SystemAddress& from, NetGuid guid)
{
    // A notice is a packet of one byte in the same queue as the messages, so the application sees
    // both in the order they happened.
    Deliver(from, guid, &id, 1);
}

namespace
{
// One block per packet: its capacity, the record, then its bytes. Blocks of
// the small size are kept for reuse, up to a number.
struct NetPeerPacketBlock
{
    // Written once in Deliver. It tells DeallocatePacket whether the block may be reused, and it
    // keeps the held byte count the same when a packet enters and leaves.
    uint32_t capacity;
    NetPacket packet;
};
constexpr uint32_t kNetPeerSmallPacketBytes = 256;
// The addresses pinged lately that a peer keeps, for the pongs.
constexpr size_t kNetPeerMostPingedAddresses = 64;
constexpr size_t kNetPeerMaxFreePacketBlocks = 1024;
constexpr size_t kNetPeerPacketBytesOffset = sizeof(NetPeerPacketBlock);

NetPeerPacketBlock* NetPeerBlockOf(NetPacket* packet)
{
    // The application gets a pointer to the packet inside the block, and this steps back to the
    // block's start. It works just for packets that Deliver made.
    return reinterpret_cast<NetPeerPacketBlock*>(reinterpret_cast<uint8_t*>(packet) - offsetof(NetPeerPacketBlock, packet));
}

size_t NetPeerHeldBytesOf(NetPacket* packet)
{
    return kNetPeerPacketBytesOffset + NetPeerBlockOf(packet)->capacity;
}
} // namespace

void NetPeer::Deliver(const SystemAddress& from, NetGuid guid, const uint8_t* data, uint32_t length)
{
    // Small messages get the same capacity so that their blocks are interchangeable: 10 and 256
    // bytes both take 256, while 257 takes 257 and is not kept for reuse.
    const uint32_t capacity = length <= kNetPeerSmallPacketBytes ? kNetPeerSmallPacketBytes : length;
    uint8_t* memory = nullptr;
    if (capacity == kNetPeerSmallPacketBytes && !m_FreePacketBlocks.empty())
    {
        memory = m_FreePacketBlocks.back();
        m_FreePacketBlocks.pop_back();
    }
    else
        memory = new uint8_t[kNetPeerPacketBytesOffset + capacity];
    NetPeerPacketBlock* block = new (memory) NetPeerPacketBlock{capacity, NetPacket()};
    NetPacket* packet = &block->packet;
    packet->systemAddress = from;
    packet->guid = guid;
    packet->length = length;
    packet->bitSize = length * 8;
    // The bytes follow the record in the same allocation, so one delete frees both. The data is
    // copied, and the caller's buffer may go at once.
    packet->data = memory + kNetPeerPacketBytesOffset;
    if (length > 0)
        std::memcpy(packet->data, data, length);
    m_Packets.push_back(packet);
    m_HeldBytes += NetPeerHeldBytesOf(packet);
}

void NetPeer::DeallocatePacket(NetPacket* packet)
{
    if (packet == nullptr)
        return;
    NetPeerPacketBlock* block = NetPeerBlockOf(packet);
    // Decided before the record is destroyed, as the capacity is part of it.
    const bool keep = block->capacity == kNetPeerSmallPacketBytes && m_FreePacketBlocks.size() < kNetPeerMaxFreePacketBlocks;
    block->~NetPeerPacketBlock();
    if (keep)
        m_FreePacketBlocks.push_back(reinterpret_cast<uint8_t*>(block));
    else
        delete[] reinterpret_cast<uint8_t*>(block);
}

NetPacket* NetPeer::Receive()
{
    if (m_Host == nullptr)
        return nullptr;
    if (std::this_thread::get_id() != m_Thread)
    {
        NetPeerLog("NetPeer: Receive was called from a thread that did not start the peer; ENet runs on that one alone");
        return nullptr;
    }
    // Packets made by plugins go out first and are not shown to any OnReceive, so a plugin does
    // not meet its own results again.
    if (!m_PluginPackets.empty())
    {
        NetPacket* packet = m_PluginPackets.front();
        m_PluginPackets.pop_front();
        // The count is unsigned, and the minimum keeps it from wrapping below zero.
        m_HeldBytes -= std::min(m_HeldBytes, NetPeerHeldBytesOf(packet));
        return packet;
    }
    // ENet is serviced when everything it gave last time is handed out.
    if (m_Packets.empty())
        Service();
    while (!m_Packets.empty())
    {
        // Off the queue before the plugins see it: if one of them shuts the peer down, the queue
        // is freed without this packet, which is still in use here.
        NetPacket* packet = m_Packets.front();
        m_Packets.pop_front();
        m_HeldBytes -= std::min(m_HeldBytes, NetPeerHeldBytesOf(packet));
        bool taken = false;
        if (!m_Plugins.empty())
        {
            // A copy, since OnReceive may attach or detach plugins. The check before each call
            // skips one that was detached meanwhile and may no longer exist. The first plugin to
            // return true keeps the packet from the rest and from the application.
            const std::vector<NetPeerPlugin*> plugins = m_Plugins;
            for (NetPeerPlugin* plugin : plugins)
            {
                if (IsPluginAttached(plugin) && plugin->OnReceive(*this, *packet))
                {
                    taken = true;
                    break;
                }
            }
        }
        if (!taken)
            return packet;
        DeallocatePacket(packet);
    }
    // Null means the queue ran empty, possibly because plugins took everything. ENet is not
    // serviced a second time in the same call.
    return nullptr;
}

void NetPeer::ServiceWithoutDelivering()
{
    // Keeps links alive while the application is not taking packets: they pile up in m_Packets
    // until the next Receive, which is also when plugins get to see them. Their Update does run
    // from here.
    if (m_Host == nullptr)
        return;
    if (std::this_thread::get_id() != m_Thread)
    {
        NetPeerLog("NetPeer: a service was asked from a thread that did not start the peer; ENet runs on that one alone");
        return;
    }
    // Past the bound the links are left to ENet's time-out rather than the
    // memory to a peer that keeps sending.
    if (m_HeldBytes < kMaxHeldBytes)
        Service();
}

void NetPeer::Service()
{
    s_ServicingPeer = this;
    ENetEvent event;
    // Every event ENet has now, up to what one peer may have waiting: a peer
    // that keeps sending would otherwise keep this loop taking its packets
    // out of ENet's bounded queues into ours without end. What is left waits
    // in ENet for the next service. Each service call also sends what is queued.
    // Pongs taken off the socket count too (see InterceptDatagram).
    m_ServiceTaken = 0;
    while (m_Host != nullptr && m_ServiceTaken < kMaxWaitingBytes && enet_host_service(m_Host, &event, 0) > 0)
    {
        // Every packet costs at least a small block.
        m_ServiceTaken += kNetPeerSmallPacketBytes + sizeof(NetPeerPacketBlock);
        // A packet of 1000 bytes counts 1000 + 256 plus the size of the block record; a connect or
        // disconnect counts the last two.
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            m_ServiceTaken += event.packet->dataLength;
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            HandleConnect(event.peer, event.data);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            HandleDisconnect(event.peer, event.data);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            // The handlers copy what they keep, so the ENet packet can be destroyed right after.
            HandleReceive(event.peer, event.packet->data, static_cast<uint32_t>(event.packet->dataLength), event.channelID);
            enet_packet_destroy(event.packet);
            break;
        default:
            break;
        }
    }
    s_ServicingPeer = nullptr;
    LogUncountedMalformedFrames();
    // After the events, so that a handshake completed by something that had already arrived is not
    // failed for being late.
    CheckConnectDeadlines();
    if (m_Plugins.empty())
        return;
    const std::vector<NetPeerPlugin*> plugins = m_Plugins;
    for (NetPeerPlugin* plugin : plugins)
    {
        if (IsPluginAttached(plugin))
            plugin->Update(*this);
    }
}

void NetPeer::CheckConnectDeadlines()
{
    const uint64_t now = GetTimeMs();
    for (size_t i = 0; i < m_Links.size();)
    {
        Link& link = *m_Links[i];
        if (link.incoming && link.state == Link::kAwaitingResponse && now >= link.deadline)
        {
            // A client that does not answer its challenge gives its slot back.
            enet_peer_disconnect(link.peer, kReasonProtocol);
            // The link stays until ENet reports the disconnect, and being closed it no longer
            // counts as incoming. The client branch below resets and removes its link at once.
            link.state = Link::kClosing;
        }
        if (!link.incoming && (link.state == Link::kConnecting || link.state == Link::kAwaitingAccept) && now >= link.deadline)
        {
            // Copied first, because RemoveLink destroys the link. The index then stays put, as the
            // next link has moved into its place.
            const SystemAddress address = link.address;
            enet_peer_reset(link.peer);
            RemoveLink(&link);
            Notify(kNetIdConnectionAttemptFailed, address, NetGuid());
            continue;
        }
        ++i;
    }
}

void NetPeer::HandleConnect(void* enetPeer, uint32_t data)
{
    ENetPeer* peer = static_cast<ENetPeer*>(enetPeer);
    Link* link = static_cast<Link*>(peer->data);
    if (link != nullptr)
        return; // our own connect made the ENet link: the challenge comes next
    if (data != kProtocolConnectData)
    {
        // No link is made, so the data pointer stays null and HandleDisconnect ignores the end of
        // this connection.
        enet_peer_disconnect(peer, kReasonProtocol);
        return;
    }
    std::unique_ptr<Link> incoming(new Link);
    incoming->peer = peer;
    incoming->address = NetPeerAddressOf(peer->address);
    incoming->incoming = true;
    peer->data = incoming.get();
    // The new link is not in the list yet and does not count itself: with a limit of 2, it is
    // accepted when 1 is held and refused when 2 are.
    if (CountIncoming() >= m_MaxIncoming)
    {
        // Kept as a closing link so that what the refused client still sends is dropped silently
        // and its disconnect removes the entry.
        incoming->state = Link::kClosing;
        m_Links.push_back(std::move(incoming));
        enet_peer_disconnect(peer, kReasonFull);
        return;
    }
    incoming->state = Link::kAwaitingResponse;
    if (RAND_bytes(incoming->nonce, kNonceBytes) != 1)
    {
        incoming->state = Link::kClosing;
        m_Links.push_back(std::move(incoming));
        enet_peer_disconnect(peer, kReasonProtocol);
        return;
    }
    const uint64_t window = static_cast<uint64_t>(m_Timeouts.connectAttempts) * m_Timeouts.connectAttemptIntervalMs;
    incoming->deadline = GetTimeMs() + window;
    ApplyLinkTimeouts(*incoming);
    // kChallengeBytes includes the frame byte, which SendFrame adds. The rest is the version, the
    // nonce and this peer's GUID; the response and acceptance arrays are sized the same way.
    uint8_t challenge[kChallengeBytes - 1];
    challenge[0] = kProtocolVersion;
    std::memcpy(challenge + 1, incoming->nonce, kNonceBytes);
    NetPeerPutU64(challenge + 1 + kNonceBytes, m_Guid.g);
    // Refers to the link itself, which does not move when its unique_ptr goes into the list.
    Link& held = *incoming;
    m_Links.push_back(std::move(incoming));
    SendFrame(held, kFrameChallenge, challenge, sizeof(challenge), kNetReliableOrdered);
}

void NetPeer::HandleDisconnect(void* enetPeer, uint32_t data)
{
    ENetPeer* peer = static_cast<ENetPeer*>(enetPeer);
    Link* link = static_cast<Link*>(peer->data);
    if (link == nullptr)
        return;
    const SystemAddress address = link->address;
    const NetGuid guid = link->guid;
    const Link::State state = link->state;
    const bool incoming = link->incoming;
    RemoveLink(link);
    if (state == Link::kClosing)
        return;
    if (state == Link::kConnected)
    {
        // Any other value, as ENet gives when a link times out, is reported as a loss rather than
        // an orderly end.
        Notify(data == kReasonNotice ? kNetIdDisconnectionNotification : kNetIdConnectionLost, address, guid);
        return;
    }
    if (incoming)
        return; // a client that left during its handshake was never announced
    // An outgoing link refused in its handshake: the server's reason picks the notice, and a
    // time-out falls to the default.
    switch (data)
    {
    case kReasonFull:
        Notify(kNetIdNoFreeIncomingConnections, address, guid);
        break;
    case kReasonInvalidPassword:
        Notify(kNetIdInvalidPassword, address, guid);
        break;
    default:
        Notify(kNetIdConnectionAttemptFailed, address, guid);
        break;
    }
}

void NetPeer::DropMalformed(Link& link, const char* what)
{
    const uint64_t now = GetTimeMs();
    // The window opens with the first logged frame and lasts a second. Frames past the limit are
    // counted for LogUncountedMalformedFrames.
    if (link.malformedLogged == 0 || now - link.malformedWindowMs >= 1000)
    {
        link.malformedWindowMs = now;
        link.malformedLogged = 0;
    }
    if (link.malformedLogged >= kLoggedMalformedFramesPerSecond)
    {
        ++link.malformedUnlogged;
        return;
    }
    ++link.malformedLogged;
    NetPeerLog("NetPeer: dropped a malformed frame from %s: %s", link.address.ToString().c_str(), what);
}

void NetPeer::LogUncountedMalformedFrames()
{
    const uint64_t now = GetTimeMs();
    // Logged once the links are done with: a log function may close some.
    std::vector<std::string> lines;
    for (const std::unique_ptr<Link>& link : m_Links)
    {
        // The first count line for a link goes out with the next service, later ones at least a
        // second apart.
        if (link->malformedUnlogged == 0 || (link->malformedCountMs != 0 && now - link->malformedCountMs < 1000))
            continue;
        lines.push_back(std::to_string(link->malformedUnlogged) + " more malformed frames from " + link->address.ToString());
        link->malformedUnlogged = 0;
        link->malformedCountMs = now;
    }
    for (const std::string& line : lines)
        NetPeerLog("NetPeer: dropped %s since the last such line", line.c_str());
}

void NetPeer::RetireOlderIncomingLinks(const Link& newest)
{
    // Links are found by address, so one address has one link: a peer that
    // links to us again from the address of an incoming link we still hold
    // has restarted on the same port or left that link behind (only its own
    // socket can make links from there). Otherwise everything sent to the
    // address would go on over the old link, and its loss would later read
    // as the new one's. The old one goes, reported lost before the new one
    // is announced; it is reset without a notice, which could reach the new
    // link's session at the same socket. A link of ours to that address is
    // kept, as is the new one beside it: both reach the same peer.
    std::vector<NetGuid> lost;
    for (size_t i = 0; i < m_Links.size();)
    {
        Link& other = *m_Links[i];
        if (&other == &newest || !other.incoming || other.state == Link::kClosing || other.address != newest.address)
        {
            ++i;
            continue;
        }
        if (other.state == Link::kConnected)
            lost.push_back(other.guid);
        enet_peer_reset(other.peer);
        RemoveLink(&other);
    }
    for (const NetGuid& guid : lost)
        Notify(kNetIdConnectionLost, newest.address, guid);
}

void NetPeer::HandleReceive(void* enetPeer, const uint8_t* data, uint32_t length, uint8_t channel)
{
    ENetPeer* peer = static_cast<ENetPeer*>(enetPeer);
    Link* link = static_cast<Link*>(peer->data);
    if (link == nullptr || link->state == Link::kClosing)
        return;
    // A frame byte is required; checking this first also keeps length - 1 below from wrapping.
    if (length == 0)
    {
        DropMalformed(*link, "empty");
        return;
    }
    const uint8_t frame = data[0];
    const uint8_t* body = data + 1;
    const uint32_t bodyLength = length - 1;
    switch (frame)
    {
    case kFrameUser:
    case kFrameRpc:
    {
        if (link->state != Link::kConnected)
        {
            DropMalformed(*link, "message before the handshake");
            return;
        }
        if (bodyLength == 0)
        {
            DropMalformed(*link, "empty message");
            return;
        }
        // The application may take such ids as coming from this layer, so a remote peer must not
        // be able to send them. RPC frames skip this check because the parser insists on the RPC
        // id as their first byte.
        if (frame == kFrameUser && NetPeerPosesAsNotice(body, bodyLength))
        {
            DropMalformed(*link, "a message with the id of a notice of the peer layer");
            return;
        }
        if (frame == kFrameRpc)
        {
            NetPeerRpcView view;
            // Parsed here just to refuse bad packets early; the view is thrown away, and
            // HandleRpcPacket parses again when the packet is handed to it.
            if (const char* problem = NetPeerParseRpc(body, bodyLength, view))
            {
                DropMalformed(*link, problem);
                return;
            }
        }
        Deliver(link->address, link->guid, body, bodyLength);
        return;
    }
    case kFrameChallenge:
    {
        // A challenge is answered once: the state moves on below, and a second one is dropped.
        if (link->incoming || link->state != Link::kConnecting)
        {
            DropMalformed(*link, "unexpected challenge");
            return;
        }
        if (length != kChallengeBytes || body[0] != kProtocolVersion)
        {
            DropMalformed(*link, "bad challenge");
            return;
        }
        link->guid.g = NetPeerGetU64(body + 1 + kNonceBytes);
        uint8_t response[kResponseBytes - 1];
        // The digest fills the start of the response and the GUID follows it, which is where the
        // server looks for them. The server's GUID is not part of the digest.
        NetPeerDigest(link->password, body + 1, m_Guid.g, response);
        NetPeerPutU64(response + kDigestBytes, m_Guid.g);
        link->state = Link::kAwaitingAccept;
        // The longer-term time-outs apply from here, but the deadline set by Connect still bounds
        // the wait for the acceptance.
        ApplyLinkTimeouts(*link);
        SendFrame(*link, kFrameResponse, response, sizeof(response), kNetReliableOrdered);
        return;
    }
    case kFrameResponse:
    {
        if (!link->incoming || link->state != Link::kAwaitingResponse)
        {
            DropMalformed(*link, "unexpected response");
            return;
        }
        if (length != kResponseBytes)
        {
            DropMalformed(*link, "bad response");
            enet_peer_disconnect(link->peer, kReasonProtocol);
            link->state = Link::kClosing;
            return;
        }
        const uint64_t clientGuid = NetPeerGetU64(body + kDigestBytes);
        uint8_t expected[kDigestBytes];
        NetPeerDigest(m_IncomingPassword, link->nonce, clientGuid, expected);
        // A nonce answers once.
        std::memset(link->nonce, 0, kNonceBytes);
        // Takes the same time wherever the first difference lies, so a sender cannot learn from
        // the delay how much of a digest was right.
        if (CRYPTO_memcmp(expected, body, kDigestBytes) != 0)
        {
            enet_peer_disconnect_later(link->peer, kReasonInvalidPassword);
            link->state = Link::kClosing;
            return;
        }
        link->guid.g = clientGuid;
        link->state = Link::kConnected;
        uint8_t accepted[kAcceptedBytes - 1];
        // Tells the client how its address looks from here. The address goes in memory order,
        // which is network order, and the port high byte first: 60000 is 0xEA60 and goes as EA 60.
        std::memcpy(accepted, &link->address.binaryAddress, 4);
        accepted[4] = static_cast<uint8_t>(link->address.port >> 8);
        accepted[5] = static_cast<uint8_t>(link->address.port);
        SendFrame(*link, kFrameAccepted, accepted, sizeof(accepted), kNetReliableOrdered);
        // After the state change and before the notice, so the application reads the loss of an
        // older link before the arrival of the new one.
        RetireOlderIncomingLinks(*link);
        Notify(kNetIdNewIncomingConnection, link->address, link->guid);
        return;
    }
    case kFrameAccepted:
    {
        if (link->incoming || link->state != Link::kAwaitingAccept)
        {
            DropMalformed(*link, "unexpected acceptance");
            return;
        }
        if (length != kAcceptedBytes)
        {
            DropMalformed(*link, "bad acceptance");
            return;
        }
        std::memcpy(&link->seenOwnAddress.binaryAddress, body, 4);
        link->seenOwnAddress.port = static_cast<uint16_t>((body[4] << 8) | body[5]);
        link->state = Link::kConnected;
        // Its one use was the challenge, so it is not kept for the life of the link.
        link->password.clear();
        Notify(kNetIdConnectionRequestAccepted, link->address, link->guid);
        return;
    }
    default:
        DropMalformed(*link, "unknown frame byte");
        return;
    }
}

void NetPeer::RegisterRpc(const char* name, RpcFunction function)
{
    if (name == nullptr || function == nullptr)
        return;
    const size_t length = std::strlen(name);
    if (length == 0 || length > kMaxRpcNameBytes)
    {
        NetPeerLog("NetPeer: an RPC name must have 1 to %u bytes", kMaxRpcNameBytes);
        return;
    }
    // Registering a name again replaces its function.
    m_Rpcs[name] = function;
}

void NetPeer::UnregisterRpc(const char* name)
{
    if (name != nullptr)
        m_Rpcs.erase(name);
}

bool NetPeer::BuildRpcPacket(BitStream& out, const char* name, const BitStream* parameters, const uint64_t* timestamp)
{
    const size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    if (nameLength == 0 || nameLength > kMaxRpcNameBytes)
    {
        NetPeerLog("NetPeer: an RPC name must have 1 to %u bytes", kMaxRpcNameBytes);
        return false;
    }
    out.Write(static_cast<uint8_t>(kNetIdRpc));
    out.Write(static_cast<uint8_t>(timestamp != nullptr ? 1 : 0));
    if (timestamp != nullptr)
        out.Write(*timestamp);
    out.Write(static_cast<uint8_t>(nameLength));
    out.WriteBytes(name, static_cast<uint32_t>(nameLength));
    const uint32_t bits = parameters != nullptr ? parameters->GetNumberOfBitsUsed() : 0;
    out.Write(bits);
    // Whole bytes are written, the last one partly filled if need be. The fields before are whole
    // bytes too, so the parameters start on a byte boundary, where the parser expects them.
    if (bits > 0)
        out.WriteBytes(parameters->GetData(), parameters->GetNumberOfBytesUsed());
    return true;
}

bool NetPeer::Rpc(const char* name, const BitStream* parameters, int reliability, const SystemAddress& address, bool broadcast,
                  const uint64_t* timestamp)
{
    if (m_Host == nullptr)
        return false;
    BitStream packet;
    if (!BuildRpcPacket(packet, name, parameters, timestamp))
        return false;
    if (packet.GetNumberOfBytesUsed() + 1 > kMaxPacketBytes)
    {
        NetPeerLog("NetPeer: the RPC %s of %u bytes is over the limit of %u", name, packet.GetNumberOfBytesUsed(), kMaxPacketBytes - 1);
        return false;
    }
    if (!broadcast)
    {
        Link* link = FindLink(address);
        return link != nullptr && link->state == Link::kConnected &&
               SendFrame(*link, kFrameRpc, packet.GetData(), packet.GetNumberOfBytesUsed(), reliability);
    }
    bool sent = false;
    for (const std::unique_ptr<Link>& link : m_Links)
    {
        if (link->state == Link::kConnected && link->address != address)
            sent = SendFrame(*link, kFrameRpc, packet.GetData(), packet.GetNumberOfBytesUsed(), reliability) || sent;
    }
    return sent;
}

bool NetPeer::RpcViaRelay(const char* name, const BitStream* parameters, const uint64_t* timestamp, const SystemAddress& finalTarget,
                          const SystemAddress& relay)
{
    BitStream message;
    message.Write(static_cast<uint8_t>(kNetIdRelayTo));
    WriteRelayAddress(message, finalTarget);
    BitStream packet;
    if (!BuildRpcPacket(packet, name, parameters, timestamp))
        return false;
    // The finished RPC packet follows the relay id and the target's address. It all goes out as a
    // user message, so true means it was handed to ENet for the relay, not that the target was
    // reached.
    message.WriteBytes(packet.GetData(), packet.GetNumberOfBytesUsed());
    return Send(message, kNetReliableOrdered, relay, false);
}

const char* NetPeer::HandleRpcPacket(const uint8_t* data, uint32_t length, const SystemAddress& sender)
{
    NetPeerRpcView view;
    if (const char* problem = NetPeerParseRpc(data, length, view))
    {
        // The returned text lives in m_RpcError and is good until the next failure overwrites it.
        // Null means the function was called.
        m_RpcError = std::string("Malformed RPC packet from ") + sender.ToString() + ": " + problem;
        return m_RpcError.c_str();
    }
    // This copy supplies the ending zero, and parameters.name points into it, so a function that
    // wants the name later must copy it. The input likewise points into the packet.
    const std::string name(view.name, view.nameLength);
    const auto found = m_Rpcs.find(name);
    if (found == m_Rpcs.end())
    {
        m_RpcError = "Unknown RPC " + name + " from " + sender.ToString();
        return m_RpcError.c_str();
    }
    RpcParameters parameters;
    parameters.name = name.c_str();
    parameters.input = view.bitCount > 0 ? view.bits : nullptr;
    parameters.numberOfBitsOfData = view.bitCount;
    parameters.sender = sender;
    parameters.hasTimestamp = view.hasTimestamp;
    parameters.timestamp = view.timestamp;
    parameters.peer = this;
    found->second(&parameters);
    return nullptr;
}

bool NetPeer::Ping(const char* host, uint16_t port)
{
    if (m_Host == nullptr)
        return false;
    const SystemAddress target = SystemAddress::FromText(host, port);
    if (target.IsUnassigned())
        return false;
    uint8_t datagram[kOfflinePingBytes];
    // The magic, a kind byte and the time of sending, on ENet's own socket but outside any link,
    // so the target need not be connected.
    std::memcpy(datagram, kOfflineMagic, sizeof(kOfflineMagic));
    datagram[sizeof(kOfflineMagic)] = kOfflinePing;
    NetPeerPutU64(datagram + sizeof(kOfflineMagic) + 1, GetTimeMs());
    ENetAddress address;
    address.host = target.binaryAddress;
    address.port = target.port;
    ENetBuffer buffer;
    buffer.data = datagram;
    buffer.dataLength = sizeof(datagram);
    if (enet_socket_send(m_Host->socket, &address, &buffer, 1) != static_cast<int>(sizeof(datagram)))
        return false;
    // The address pongs are taken from, for a while; the list is kept short.
    const uint64_t now = GetTimeMs();
    // Drops expired entries and any earlier one for the same target, so each address is listed
    // once with its latest time.
    m_Pinged.erase(std::remove_if(m_Pinged.begin(), m_Pinged.end(),
                                  [&](const PingedAddress& pinged) { return pinged.address == target || now - pinged.timeMs > kPongWindowMs; }),
                   m_Pinged.end());
    // Entries are appended as they are made, which leaves the oldest at the front, to be dropped
    // at 64.
    if (m_Pinged.size() >= kNetPeerMostPingedAddresses)
        m_Pinged.erase(m_Pinged.begin());
    m_Pinged.push_back(PingedAddress{target, now});
    return true;
}

bool NetPeer::WasPinged(const SystemAddress& address, uint64_t now) const
{
    for (const PingedAddress& pinged : m_Pinged)
    {
        if (pinged.address == address && now - pinged.timeMs <= kPongWindowMs)
            return true;
    }
    return false;
}

void NetPeer::DropDatagram(const SystemAddress& from, const char* what)
{
    const uint64_t now = GetTimeMs();
    // One line a second for all senders together; zero means none was logged yet. The number
    // skipped is reported with the next line that gets through.
    if (m_DatagramLogMs != 0 && now - m_DatagramLogMs < 1000)
    {
        ++m_DatagramsUnlogged;
        return;
    }
    if (m_DatagramsUnlogged > 0)
        NetPeerLog("NetPeer: dropped %u more unconnected datagrams since the last such line", m_DatagramsUnlogged);
    NetPeerLog("NetPeer: dropped %s from %s", what, from.ToString().c_str());
    m_DatagramLogMs = now;
    m_DatagramsUnlogged = 0;
}

int NetPeer::InterceptDatagram()
{
    const uint8_t* data = m_Host->receivedData;
    const size_t length = m_Host->receivedDataLength;
    // Checked for length before the comparison and the kind byte are read. Anything shorter than a
    // ping or without the magic is left to ENet.
    if (length < kOfflinePingBytes || std::memcmp(data, kOfflineMagic, sizeof(kOfflineMagic)) != 0)
        return 0; // ENet's own
    const SystemAddress from = NetPeerAddressOf(m_Host->receivedAddress);
    const uint8_t kind = data[sizeof(kOfflineMagic)];
    if (kind == kOfflinePing && length == kOfflinePingBytes)
    {
        uint8_t pong[kOfflinePongBytes];
        // The ping comes back with its kind changed and this peer's GUID added. The time in it is
        // the pinger's own, so the pinger can take the difference without the two clocks agreeing.
        std::memcpy(pong, data, kOfflinePingBytes);
        pong[sizeof(kOfflineMagic)] = kOfflinePong;
        NetPeerPutU64(pong + kOfflinePingBytes, m_Guid.g);
        ENetBuffer buffer;
        buffer.data = pong;
        buffer.dataLength = sizeof(pong);
        enet_socket_send(m_Host->socket, &m_Host->receivedAddress, &buffer, 1);
    }
    else if (kind == kOfflinePong && length == kOfflinePongBytes)
    {
        if (!WasPinged(from, GetTimeMs()))
        {
            DropDatagram(from, "a pong from an address this peer did not ping");
            return 1;
        }
        // The id, then 8 bytes of echoed time and 8 of the sender's GUID. It goes straight to
        // Deliver, while a linked peer's message with this id is dropped in HandleReceive.
        uint8_t packet[1 + 16];
        packet[0] = kNetIdPong;
        std::memcpy(packet + 1, data + sizeof(kOfflineMagic) + 1, 16);
        Deliver(from, NetGuid{NetPeerGetU64(data + kOfflinePingBytes)}, packet, sizeof(packet));
        // Counted with what the service takes, as every packet is.
        m_ServiceTaken += kNetPeerSmallPacketBytes + sizeof(NetPeerPacketBlock);
    }
    else
        DropDatagram(from, "a malformed unconnected datagram");
    return 1;
}

void NetPeer::AttachPlugin(NetPeerPlugin* plugin)
{
    if (plugin == nullptr || m_Ending || std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end())
        return;
    // Listed before OnAttach is called, so the plugin counts as attached there and may even detach
    // itself. The list holds a plain pointer: the plugin must outlive its attachment.
    m_Plugins.push_back(plugin);
    plugin->OnAttach(*this);
}

bool NetPeer::IsPluginAttached(const NetPeerPlugin* plugin) const
{
    return std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end();
}

void NetPeer::DeliverFromPlugin(const SystemAddress& from, NetGuid guid, const uint8_t* data, uint32_t length)
{
    // Without a host Receive hands nothing out, and the packet would stay in the queue.
    if (m_Host == nullptr)
        return;
    Deliver(from, guid, data, length);
    // Deliver has just put the packet at the back of the main queue; moving it over reuses its
    // allocation and its held byte count.
    m_PluginPackets.push_back(m_Packets.back());
    m_Packets.pop_back();
}

void NetPeer::DetachPlugin(NetPeerPlugin* plugin)
{
    const auto found = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (found == m_Plugins.end())
        return;
    // Removed first, so a DetachPlugin from inside OnDetach finds nothing and does not call it
    // again.
    m_Plugins.erase(found);
    plugin->OnDetach(*this);
}
