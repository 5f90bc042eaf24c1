/*
 * Runs one peer's share of a multiplayer session over m_Peer: starting as server or client,
 * keeping the player table, sending view state and passing remote procedure calls on.
 * NetworkUpdate is the pump: it takes packets from the peer, ProcessPacket makes one current in
 * m_Packet, and HandlePacket picks the handler by its id byte. A client goes from a connect call
 * through HandleConnectionAccepted, which sends a join request, to HandleClientInit, which makes
 * it a client; the server's side of that exchange is HandleJoinRequest. Log and message handlers
 * may run in the middle of most of this and change views, players or buffered calls, so loops work
 * on copies or look things up again. CloseAllConnections puts the session fields back to their
 * unconnected values and is also how the constructor sets them.
 */
#include "Runtime/Network/NetworkManager.h"
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <type_traits>
#include <utility>
#include "Platform/NetPeer/NetPeerProtocol.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Network/NetworkRPCDispatch.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// clang-format off
constexpr char kAlreadyConnectedFormat[] = "Failed to connect to %s because this system is already connected. This can occur when the network connection is disconnected too quickly for the remote system to receive the disconnect notification, for example when using Network.Disconnect(0).";
// clang-format on
NetworkEnvironment s_NetworkEnvironment;
// Counts constructed managers so that the first installs the peer layer's log function and the
// last one destroyed removes it.
int s_ManagersAlive = 0;
// Every manager alive, so that an RPC name a script class brings reaches each.
std::vector<NetworkManager*>& LiveNetworkManagers()
{
    // A function-local static is built on first use, so the list exists whichever static
    // initializer or constructor asks for it first.
    static std::vector<NetworkManager*> s_Managers;
    return s_Managers;
}

// The peer layer's error lines, as engine errors.
void NetworkManagerLogPeerLine(const char* line)
{
    LogMessage(line, 0, "", 0, kLogModeError, 0, 0);
}

// Formats the arguments and logs the line under the context object's instance id, or under 0 when
// there is no context. The va_list is used up by the call; the caller still has to end it.
void NetworkManagerLog(const Object* context, int mode, const char* format, va_list args)
{
    const std::string line = FormatStringV(format, args);
    LogMessage(line.c_str(), 0, "", 0, mode, context != nullptr ? context->GetInstanceID() : 0, 0);
}

// The manager handling a packet on this thread, whose sender's error lines
// are bounded (see NetworkManager::AdmitPacketErrorLine).
thread_local const NetworkManager* s_PacketManager = nullptr;

// A logged error whatever the debug level.
void NetworkManagerError(const std::string& line)
{
    // While a packet is being handled, the line counts against its sender's allowance and is
    // dropped once that is spent. Outside packet handling s_PacketManager is null and the line
    // goes straight through.
    if (s_PacketManager != nullptr && !s_PacketManager->AdmitPacketErrorLine())
        return;
    LogMessage(line.c_str(), 0, "", 0, kLogModeError, 0, 0);
}

// Groups wrap at 32, so group 33 shares bit 1 with group 1 (33 % 32 = 1, giving the mask 2). The
// cast to unsigned comes first, so that a negative group cannot give a negative shift.
uint32_t NetworkManagerGroupBit(int group)
{
    return 1u << (static_cast<uint32_t>(group) % 32u);
}

// Seconds from the environment's clock when it has one, otherwise from the peer layer's
// millisecond clock, where 1500 ms becomes 1.5. Send intervals and the internal connection's wait
// are both measured on it.
double NetworkManagerRealtime()
{
    if (s_NetworkEnvironment.realtimeSinceStart != nullptr)
        return s_NetworkEnvironment.realtimeSinceStart();
    return static_cast<double>(NetPeer::GetTimeMs()) / 1000.0;
}

// A pong from these waits this long before the internal connection gives up.
constexpr int64_t kInternalConnectionWaitSeconds = 5;

// Thread entry for one ping. The void pointer must be the PingTime that StartPingThread hands
// over, as it is cast back without a check.
void* NetworkManagerPingEntry(void* record)
{
    RunPing(static_cast<PingTime*>(record));
    return nullptr;
}

// Makes an address with a port but no host. A binaryAddress of 0 is what ResolveAddress takes as
// "still to be looked up", and the port stands unless the host name brings its own.
SystemAddress NetworkManagerUnresolved(uint16_t port)
{
    SystemAddress address;
    address.binaryAddress = 0;
    address.port = port;
    return address;
}
} // namespace

double GetNetworkRealtime()
{
    return NetworkManagerRealtime();
}

// Fills in an address from a host name the first time it is needed; one already resolved returns
// at once, so the name is not looked up again. The address is written only on success, so after a
// failure a later call tries again. A name may carry a port: "host:5000" splits at the colon into
// "host" and 5000, which replaces the port the address came with.
bool NetworkManager::ResolveAddress(SystemAddress& address, const std::string& hostName, const char* failure)
{
    if (address.binaryAddress != 0)
        return true;
    std::string host = hostName;
    uint16_t port = address.port;
    const size_t colon = host.find(':');
    if (colon != std::string::npos)
    {
        const std::string portText = host.substr(colon + 1);
        char* end = nullptr;
        const unsigned long value = std::strtoul(portText.c_str(), &end, 10);
        // The whole text after the colon must be a number from 1 to 65535. "80x" stops strtoul at
        // the x, "70000" is above 0xFFFF, and "-1" wraps to a huge value, so all three are
        // refused.
        if (portText.empty() || *end != '\0' || value == 0 || value > 0xFFFF)
        {
            NetworkManagerError(failure);
            return false;
        }
        port = static_cast<uint16_t>(value);
        host.resize(colon);
    }
    // The numeric form needs no name lookup, so a server on the same machine is found without a
    // resolver.
    if (host == "localhost")
        host = "127.0.0.1";
    if (host.empty())
    {
        NetworkManagerError(failure);
        return false;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    // IPv4 only: the result is read through a sockaddr_in below, which would be the wrong layout
    // for any other family.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    {
        NetworkManagerError(failure);
        return false;
    }
    // Takes the first result. s_addr stays in network byte order as the system gave it, while the
    // port is kept as the plain number. Both must be copied before freeaddrinfo releases the list.
    address.binaryAddress = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    address.port = port;
    freeaddrinfo(found);
    return true;
}

// Replaces all the hooks at once. Either one used here may be null: without realtimeSinceStart the
// peer's clock is used, and without quitRequested an application quit is taken as final.
void SetNetworkEnvironment(const NetworkEnvironment& environment)
{
    s_NetworkEnvironment = environment;
}

const NetworkEnvironment& GetNetworkEnvironment()
{
    return s_NetworkEnvironment;
}

NetworkManager* GetNetworkManager()
{
    // A stand-in of the same class id may hold the slot in tests.
    return dynamic_cast<NetworkManager*>(ManagerSlotAt(kNetworkManagerSlot));
}

// The three service addresses start unresolved, with their default ports, and are looked up when
// first needed. The manager joins the live list last, once its RPC table is filled, so
// RegisterRPCWithEveryManager does not reach a half-built one.
NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_ProxyAddress(NetworkManagerUnresolved(kDefaultProxyPort)),
      m_FacilitatorAddress(NetworkManagerUnresolved(kDefaultFacilitatorPort)), m_TesterAddress(NetworkManagerUnresolved(kDefaultConnectionTesterPort))
{
    m_PingThread.SetName("Ping");
    // Post-increment: the test sees 0 only for the first manager alive, so later ones leave the
    // log function alone.
    if (s_ManagersAlive++ == 0)
        SetNetPeerLogFunction(&NetworkManagerLogPeerLine);
    // Used here as a reset. It leaves the player id at -1, the send mask empty and the peer
    // disconnected.
    CloseAllConnections(0, true);
    // The handler is found by this exact text. SendBufferedRPCsTo also compares buffered call
    // names with "__RPCNetworkInstantiate", so the two spellings must stay the same.
    RegisterRPC("__RPCNetworkInstantiate", &RPCNetworkInstantiate);
    RegisterRPC("__RPCNetworkDestroy", &RPCNetworkDestroy);
    RegisterRPC("__RPCRequestViewIDBatch", &RPCRequestViewIDBatch);
    RegisterRPC("__RPCReceiveViewIDBatch", &RPCReceiveViewIDBatch);
    // Script classes built before this manager named their RPCs already.
    for (const std::string& name : GetScriptRPCNames())
        RegisterRPC(name.c_str(), &NetworkView::ReceiveRPC);
    LiveNetworkManagers().push_back(this);
}

// Reaches the managers alive now. One built later takes the script names from GetScriptRPCNames in
// its constructor, so an RPC name has to be known there too for it to be covered.
void NetworkManager::RegisterRPCWithEveryManager(const char* name, RpcFunction handler)
{
    for (NetworkManager* manager : LiveNetworkManagers())
        manager->RegisterRPC(name, handler);
}

// Tears down from the outside in. The manager leaves the live list first so that no new RPC name
// is registered with it, then the views drop their pointer to it, and only then do the ping
// thread, tester, plug-in and peer go.
NetworkManager::~NetworkManager()
{
    std::vector<NetworkManager*>& live = LiveNetworkManagers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // Views may outlive the manager. Without this they would keep a pointer to freed memory and
    // hand it to LinkView, which calls ForgetView on a view's former manager.
    for (NetworkView* view : m_AllViews)
        view->SetLinkedManager(nullptr);
    m_PingThread.Join(kThreadJoinRequestQuit);
    // Gives back the references QueuePing took for pings that never started. The ping already
    // handed to the thread left the queue before the start, so it is not released here.
    for (PingTime* record : m_PingQueue)
        record->Release();
    m_PingQueue.clear();
    m_ConnectionTester.reset();
    DetachNatPunchthrough();
    m_Peer.Shutdown(0);
    // Mirrors the constructor's count: the log function is removed when the last manager goes.
    if (--s_ManagersAlive == 0)
        SetNetPeerLogFunction(nullptr);
}

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    // The debug level, send rate and asset table are what is stored here. The map from prefab to
    // asset is derived data, rebuilt from the table in AwakeAfterLoad.
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", 1);
}
ORVEL_INSTANTIATE_TRANSFER(NetworkManager);

ORVEL_IMPLEMENT_CLASS_REGISTRATION(NetworkManager, &ProduceObject<NetworkManager>, false)

void NetworkManager::AwakeAfterLoad(AwakeMode mode)
{
    // Cleared first, so prefabs dropped from the table by a reload do not linger. If two assets
    // name one prefab, the one visited last is kept.
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset[prefab.GetInstanceID()] = guid;
}

void NetworkManager::AddPrefab(const GUID& asset, GameObject& prefab)
{
    // emplace does not overwrite: an asset already in the table keeps its first prefab. The
    // reverse map is touched only when the entry is new, which keeps the two in step.
    if (m_AssetToPrefab.emplace(asset, PPtr<GameObject>(&prefab)).second)
        m_PrefabToAsset[prefab.GetInstanceID()] = asset;
}

// Null when the prefab is not in the table. The pointer leads into the map, so it must not be kept
// across an AwakeAfterLoad, which clears it.
const GUID* NetworkManager::FindAssetOfPrefab(int32_t prefabInstanceID) const
{
    const auto found = m_PrefabToAsset.find(prefabInstanceID);
    return found != m_PrefabToAsset.end() ? &found->second : nullptr;
}

// ---- logging -----------------------------------------------------------------

void NetworkManager::NetLogError(const Object* context, const char* format, ...) const
{
    // The level is tested first on purpose of order: a line silenced by a negative debug level
    // must not use up the sender's allowance, which AdmitPacketErrorLine counts down as it
    // answers.
    if (m_DebugLevel < 0 || !AdmitPacketErrorLine())
        return;
    va_list args;
    va_start(args, format);
    NetworkManagerLog(context, kLogModeError, format, args);
    va_end(args);
}

// Decides whether one more error line may be logged, and counts it. With no current packet there
// is no sender to charge and the answer is yes. Otherwise the sender's address has a window of one
// second with room for kLoggedPacketErrorsPerSecond lines, so a peer sending bad packets cannot
// flood the log. Call it once per line, as asking uses up the allowance.
bool NetworkManager::AdmitPacketErrorLine() const
{
    if (m_Packet == nullptr)
        return true;
    const uint64_t now = NetPeer::GetTimeMs();
    PacketErrorLines& lines = m_PacketErrorLines[m_Packet->systemAddress];
    // The window opens with the first line logged, not on whole seconds. If it opened at 10000 ms,
    // a line at 10999 still counts in it (999 is less than 1000), while one at 11000 opens a new
    // window.
    if (lines.logged == 0 || now - lines.windowMs >= 1000)
    {
        lines.windowMs = now;
        lines.logged = 0;
    }
    if (lines.logged < kLoggedPacketErrorsPerSecond)
    {
        ++lines.logged;
        return true;
    }
    // Lines held back are counted, so that LogUncountedPacketErrors can report how many there
    // were.
    ++lines.unlogged;
    return false;
}

void NetworkManager::LogUncountedPacketErrors()
{
    const uint64_t now = NetPeer::GetTimeMs();
    // The lines are logged once the table is done with: a log handler may
    // handle packets of its own, which changes it.
    std::vector<std::string> countLines;
    for (auto it = m_PacketErrorLines.begin(); it != m_PacketErrorLines.end();)
    {
        PacketErrorLines& lines = it->second;
        // At most one count line a second per sender. After one at 5000 ms, errors held back by
        // 5600 wait (600 is under 1000) and are reported once 6000 is reached. A countLineMs of 0
        // stands for no count line so far.
        const bool countedLately = lines.countLineMs != 0 && now - lines.countLineMs < 1000;
        if (lines.unlogged > 0 && !countedLately)
        {
            countLines.push_back(FormatString("%u more errors about packets from %s were not logged", lines.unlogged,
                                              it->first.ToString().c_str()));
            lines.unlogged = 0;
            lines.countLineMs = now;
        }
        else if (lines.unlogged == 0 && !countedLately && now - lines.windowMs >= 1000)
        {
            // A sender with nothing to report and no recent window is forgotten; otherwise the
            // table would keep an entry for any address that ever sent a bad packet. erase returns
            // the next entry, so the increment below is skipped.
            it = m_PacketErrorLines.erase(it);
            continue;
        }
        ++it;
    }
    // Logged directly rather than through AdmitPacketErrorLine: the count line is itself the
    // summary and must not be held back in turn.
    for (const std::string& line : countLines)
        LogMessage(line.c_str(), 0, "", 0, kLogModeError, 0, 0);
}

// Shown from debug level 1 up. Errors show from level 0 and NetLogFull from level 2, so a negative
// level silences all three. Unlike errors, these lines are not bounded per sender.
void NetworkManager::NetLogInfo(const Object* context, const char* format, ...) const
{
    if (m_DebugLevel < 1)
        return;
    va_list args;
    va_start(args, format);
    NetworkManagerLog(context, kLogModeLog, format, args);
    va_end(args);
}

// Arrives in the log with the same mode as a NetLogInfo line; only the level it needs is higher.
void NetworkManager::NetLogFull(const Object* context, const char* format, ...) const
{
    if (m_DebugLevel < 2)
        return;
    va_list args;
    va_start(args, format);
    NetworkManagerLog(context, kLogModeLog, format, args);
    va_end(args);
}

// The number's meaning depends on the message: a player id when a player comes or goes, a packet
// id for most failures, or a negative code such as the -5 NetworkUpdate sends when no pong came.
void NetworkManager::SendNetworkMessageToAll(const MessageIdentifier& message, int32_t value)
{
    SendMessageToAllActiveGameObjects(message, MessageData::FromInt(value));
}

void NetworkManager::SendNetworkMessageToAll(const MessageIdentifier& message)
{
    SendMessageToAllActiveGameObjects(message, MessageData());
}

// ---- starting and ending -----------------------------------------------------

bool NetworkManager::SetViewIDBatchSize(uint32_t size)
{
    // Zero is tested first because size - 1 would wrap. Ids run from 0 to the maximum, so a batch
    // may hold one more than the maximum: were that 9, a size of 10 would pass (10 - 1 = 9) and 11
    // would be refused.
    if (size == 0 || size - 1 > NetworkViewID::kMaxAllocatedID)
    {
        NetworkManagerError(FormatString("A view id batch size of %u was refused: it takes 1 to %u ids.", size,
                                         static_cast<unsigned>(NetworkViewID::kMaxAllocatedID) + 1u));
        return false;
    }
    // Only stored here. The allocator takes it in the next InitializeServer, so a server already
    // running keeps its batch size.
    m_ServerViewIDBatchSize = size;
    return true;
}

// Starts the peer, makes this peer the server and then opens the extra links to the proxy and the
// NAT facilitator. True means the server is listening: trouble with either extra link is logged
// but does not undo the start.
bool NetworkManager::InitializeServer(int maxConnections, uint16_t port, const char* password, const char* bindAddress)
{
    // Also stops a peer that was started for an outgoing connection attempt from turning into a
    // server halfway; CloseAllConnections has to come first.
    if (m_Peer.IsActive())
    {
        NetworkManagerError("Cannot start a server: this peer is already running. Disconnect first.");
        return false;
    }
    // Beyond the transport's bound the host would not be made, and the failure
    // would read as a port in use.
    if (maxConnections < 0 || maxConnections > kMaxServerConnections)
    {
        NetworkManagerError(FormatString("Cannot start a server for %d connections: it takes 0 to %d.", maxConnections,
                                         kMaxServerConnections));
        return false;
    }
    if (!m_Peer.Startup(static_cast<uint16_t>(maxConnections), port, bindAddress))
    {
        NetworkManagerError(FormatString("Failed to initialize network interface. Is the listen port %u already in use?", port));
        return false;
    }
    const size_t passwordLength = password != nullptr ? std::strlen(password) : 0;
    // A null password is passed on with length 0, the same call CloseAllConnections makes to clear
    // one.
    m_Peer.SetIncomingPassword(password, static_cast<uint32_t>(passwordLength));
    m_Peer.SetMaximumIncomingConnections(static_cast<uint16_t>(maxConnections));
    // The transport holds directly linked clients to this number. It is kept here as well because
    // HandleJoinRequest must apply it to players arriving through the proxy.
    m_MaxConnections = maxConnections;
    m_PeerType = kServer;
    // The server is player 0. Joiners are numbered by incrementing m_HighestPlayerID, which a
    // close resets to 0, so the first client becomes player 1.
    m_PlayerID = 0;
    // All 32 groups start enabled. The mask is 0 while disconnected, which would keep
    // SendStateUpdates from sending anything.
    m_SendGroupMask = 0xFFFFFFFFu;
    // The batch size is this server's own: the one a former server sent this
    // peer as a client (0, say) would leave it no identifiers to hand out.
    m_ViewIDAllocator.Initialize(m_ServerViewIDBatchSize, m_MinimumAllocatableViewIDs, 0, 0);
    if (m_UseProxy)
    {
        if (!ResolveAddress(m_ProxyAddress, m_ProxyHostName,
                            "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server."))
            return true;
        if (!m_Peer.Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.data(),
                            static_cast<uint32_t>(m_ProxyPassword.size())))
            NetworkManagerError(FormatString("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()));
        else
            NetLogInfo(nullptr, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
    }
    if (m_NatAttached)
        AttachNatPunchthroughServerLink();
    return true;
}

// Starts a connection to a server, straight or through the proxy. 0 means only that a request went
// out; the outcome arrives later as packets. -3 means the peer could not be prepared or refused
// the request, and -2 that the proxy could not be resolved or contacted.
int32_t NetworkManager::OpenConnection(const char* host, uint16_t port, const char* password)
{
    if (!PrepareClientPeer())
        return -3;
    // With the plug-in still attached from an earlier ConnectThroughNat, HandleConnectionAccepted
    // would take an acceptance from the facilitator as the cue to punch through to the old target.
    DetachNatPunchthrough();
    const std::string passwordText = password != nullptr ? password : "";
    if (m_UseProxy)
    {
        if (!ResolveAddress(m_ProxyAddress, m_ProxyHostName,
                            "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server."))
            return -2;
        if (!m_Peer.Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.data(),
                            static_cast<uint32_t>(m_ProxyPassword.size())))
        {
            NetworkManagerError(FormatString("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()));
            return -2;
        }
        NetLogInfo(nullptr, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        // The link goes to the proxy, so the real server's address is kept until
        // HandleConnectionAccepted names it in the join request to the proxy.
        m_ServerAddress = SystemAddress::FromText(host, port);
        if (!passwordText.empty())
            m_ServerPassword = passwordText;
    }
    else if (!m_Peer.Connect(host, port, passwordText.data(), static_cast<uint32_t>(passwordText.size())))
    {
        NetworkManagerError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    else
        m_ServerPassword = passwordText;
    NetLogInfo(nullptr, "Running as client. No player ID set yet.");
    // HandleClientInit refuses an init while this is false, so it must be set for the join to
    // complete.
    m_Connecting = true;
    return 0;
}

// Attaches the plug-in once, however often it is called. A server also needs its link to the
// facilitator; another peer gets true here and makes that link in ConnectThroughNat.
bool NetworkManager::AttachNatPunchthrough()
{
    if (!m_NatAttached)
    {
        m_Peer.AttachPlugin(&m_NatClient);
        m_NatAttached = true;
    }
    return !IsServer() || AttachNatPunchthroughServerLink();
}

// Resolves the facilitator and links this server to it. A link already up is kept, so calling this
// again does not send a second connection request.
bool NetworkManager::AttachNatPunchthroughServerLink()
{
    if (!ResolveAddress(m_FacilitatorAddress, m_FacilitatorHostName,
                        "Cannot resolve facilitator address, make sure you are connected to the internet before using NAT punch through."))
        return false;
    m_NatClient.SetFacilitator(m_FacilitatorAddress);
    // A server stays linked to the facilitator, which reaches it for the clients.
    if (!m_Peer.IsConnected(m_FacilitatorAddress) &&
        !m_Peer.Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0))
    {
        NetworkManagerError(FormatString("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()));
        return false;
    }
    return true;
}

// Does nothing when the plug-in is not attached, so the destructor, a quit and OpenConnection can
// call it whatever the state.
void NetworkManager::DetachNatPunchthrough()
{
    if (!m_NatAttached)
        return;
    m_Peer.DetachPlugin(&m_NatClient);
    m_NatAttached = false;
}

void NetworkManager::ChangeFacilitatorAddress(const SystemAddress& address)
{
    // Whether a link to the old one was up is taken before it closes: a
    // closing link no longer counts, so asked afterwards no server would
    // ever move to the new address.
    const bool wasLinked = m_Peer.IsConnected(m_FacilitatorAddress);
    m_Peer.CloseConnection(m_FacilitatorAddress, true);
    // Kept because the old link's disconnection is reported later, when m_FacilitatorAddress
    // already holds the new address. HandleDisconnection on a server recognises the old one by
    // this field instead of treating it as a departing player.
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    m_NatClient.SetFacilitator(address);
    // The link being closed does not count: only a live one is moved over.
    if (wasLinked && !m_Peer.Connect(address.ToString(false).c_str(), address.port, nullptr, 0))
        NetworkManagerError("Internal problem connecting to new facilitator address");
}

// Common first step of the client connect calls. The peer type decides, not whether the peer is
// running: a peer already started for pings or a NAT attempt is still unconnected and is used as
// it is. Otherwise it is started with room for one connection.
bool NetworkManager::PrepareClientPeer()
{
    if (m_PeerType == kServer || m_PeerType == kClient)
    {
        NetworkManagerError("Cannot connect: this peer is already a server or connected. Disconnect first.");
        return false;
    }
    if (!m_Peer.IsActive() && !m_Peer.Startup(1, 0, nullptr))
    {
        NetworkManagerError("Failed to initialize network interface for the connection.");
        return false;
    }
    return true;
}

// Tries several addresses for one server by pinging them all. The first pong from one of them
// makes HandlePong connect there; if none comes, NetworkUpdate gives up and sends
// kOnFailedToConnect. The password is stored now because the connection is made later.
bool NetworkManager::ConnectInternally(const std::vector<SystemAddress>& addresses, const char* password)
{
    if (!PrepareClientPeer())
        return false;
    m_InternalTargets = addresses;
    m_ServerPassword = password != nullptr ? password : "";
    for (const SystemAddress& address : addresses)
        m_Peer.Ping(address.ToString(false).c_str(), address.port);
    m_InternalConnectionPending = true;
    // Taken after the pings have gone out; NetworkUpdate measures the wait from here.
    m_InternalConnectionStart = NetworkManagerRealtime();
    return true;
}

// The first call starts a test and later ones only report: while the tester exists, its last
// status comes back and the argument is ignored. NetworkUpdate drives the test and refreshes the
// status, so a caller is expected to ask again. A host name that cannot be resolved gives -2 and
// leaves no tester, so the next call tries afresh.
int32_t NetworkManager::TestConnection(bool natTypeTest)
{
    if (m_ConnectionTester != nullptr)
        return m_TesterStatus;
    if (!ResolveAddress(m_TesterAddress, m_TesterHostName,
                        "Cannot resolve connection tester address, you must be connected to the internet before performing this or set the address to something accessible to you."))
        return m_TesterStatus = -2;
    m_ConnectionTester.reset(new ConnectionTester(*this, m_TesterAddress));
    m_ConnectionTester->Begin(natTypeTest ? 1 : 2);
    m_TesterStatus = m_ConnectionTester->GetStatus();
    return m_TesterStatus;
}

// Adds a ping to be run in turn by StartPingThread. The extra reference belongs to the queue and
// later to the thread, so the record lives on until the ping is done with it even if the caller
// lets go.
PingTime* NetworkManager::QueuePing(const char* ip)
{
    PingTime* record = PingTime::Create(ip);
    record->Retain();
    m_PingQueue.push_back(record);
    return record;
}

// Runs one ping at a time, in the order queued. NetworkUpdate calls this each frame, so the next
// ping starts on the first frame after the thread has ended.
void NetworkManager::StartPingThread()
{
    if (m_PingQueue.empty() || m_PingThread.IsRunning())
        return;
    // The last ping's thread has ended: its handle goes before the next starts.
    m_PingThread.Join(0);
    // Taken off the queue before the thread starts, so the reference has one owner and the
    // destructor's loop over the queue does not release it a second time.
    PingTime* record = m_PingQueue.front();
    m_PingQueue.pop_front();
    // Default stack, normal priority (2); the thread owns the queue's reference.
    m_PingThread.Start(&NetworkManagerPingEntry, record);
}

// Ends the session and resets its fields. The order counts: the registration is withdrawn while
// the peer can still send, the peer shuts down, scripts are told, and the tables are cleared
// afterwards. Calling it with nothing connected just resets.
void NetworkManager::CloseAllConnections(uint32_t timeoutMs, bool resetSecurity)
{
    // The master-server interface withdraws this host's registration over
    // the peer before it goes.
    MasterServerInterface* master = MasterServerInterface::Get();
    // Only the manager in the engine's slot speaks for the master-server interface; closing
    // another manager must not withdraw that one's registration.
    if (master != nullptr && GetNetworkManager() == this)
    {
        master->UnregisterHost();
        master->ShutdownQueryPeer();
    }
    m_Peer.Shutdown(timeoutMs);
    // Sent before the fields are reset, so handlers still see the old peer type and player table.
    // A connection attempt that never completed sends nothing.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendNetworkMessageToAll(kOnDisconnectedFromServer, kNetIdDisconnectionNotification);
    // Optional, so a caller can close the connections without dropping the incoming password.
    if (resetSecurity)
        m_Peer.SetIncomingPassword(nullptr, 0);
    m_Players.clear();
    m_PeerType = kDisconnected;
    // A queue paused during the old session would otherwise stay paused, and the next connection's
    // packets would not be taken.
    m_MessageQueueRunning = true;
    m_SendGroupMask = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = SystemAddress();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    // Far enough back for the first send to be due at once at usual rates: at 20 a second the test
    // in NetworkUpdate is now > -1.0 + 0.05, true for any clock from 0 up.
    m_LastSendTime = -1.0;
    m_Connecting = false;
    m_ServerPassword.clear();
    m_InternalConnectionPending = false;
    m_InternalTargets.clear();
    m_MaxConnections = 0;
    m_PlayerSlots.clear();
    m_PlayerSlots.shrink_to_fit();
    // The buffered calls and their tallies (bytes per player, total bytes, uses per view id)
    // describe the same data and are emptied together. A tally left behind would count calls that
    // no longer exist against the next session's limits.
    m_RPCBuffer.clear();
    m_RPCBufferUsage.clear();
    m_RPCBufferBytes = 0;
    m_BufferedViewIDUses.clear();
    m_PlayerHeldViewIDs.clear();
    m_RPCBufferFullLogged = false;
    m_OwnNextID = 0;
    m_OwnIDsLeft = 0;
    // The views stay linked for the next session, but an owner or a sent initial state belongs to
    // the one just ended.
    for (NetworkView* view : m_AllViews)
        view->ClearOwnerAndInitialState();
}

void NetworkManager::NetworkOnApplicationQuit()
{
    // With a hook in place, a quit that it does not confirm leaves the session running. Without a
    // hook the quit goes ahead.
    if (s_NetworkEnvironment.quitRequested != nullptr && !s_NetworkEnvironment.quitRequested())
        return;
    CloseAllConnections(100, true);
    m_MinimumAllocatableViewIDs = 100;
    DetachNatPunchthrough();
    // Back to unresolved, so that the next use looks the host name up again instead of keeping the
    // old result. The tester and proxy addresses are treated the same way.
    m_FacilitatorAddress = NetworkManagerUnresolved(kDefaultFacilitatorPort);
    m_TesterAddress = NetworkManagerUnresolved(kDefaultConnectionTesterPort);
    m_ConnectionTester.reset();
    m_TesterStatus = -1;
    m_MaxConnections = 0;
    m_PingThread.Join(kThreadJoinRequestQuit);
    m_ProxyAddress = NetworkManagerUnresolved(kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// ---- groups ------------------------------------------------------------------

void NetworkManager::SetSendingGroupEnabled(int group, bool enabled)
{
    // This mask covers the peer's own sending and is tested by SendStateUpdates. What goes to or
    // is taken from a single player is set by the masks in that player's record.
    if (enabled)
        m_SendGroupMask |= NetworkManagerGroupBit(group);
    else
        m_SendGroupMask &= ~NetworkManagerGroupBit(group);
}

// The pointer leads into m_Players and must not be kept across anything that adds or removes
// players, message and log handlers included. Null when no player has the id.
PlayerRecord* NetworkManager::FindPlayerByID(int32_t playerID)
{
    for (PlayerRecord& record : m_Players)
    {
        if (record.playerID == playerID)
            return &record;
    }
    return nullptr;
}

bool NetworkManager::SetPlayerReceivingEnabled(int32_t playerID, int group, bool enabled)
{
    PlayerRecord* record = FindPlayerByID(playerID);
    if (record == nullptr)
        return false;
    // Sets or clears one bit and leaves the other groups as they were: turning group 1 off in
    // binary 111 gives 101. HandleStateUpdate reads this mask through MayReceiveGroup and ignores
    // the player's updates for a disabled group.
    record->receiveGroups = enabled ? record->receiveGroups | NetworkManagerGroupBit(group) : record->receiveGroups & ~NetworkManagerGroupBit(group);
    return true;
}

bool NetworkManager::SetPlayerSendingEnabled(int32_t playerID, int group, bool enabled)
{
    PlayerRecord* record = FindPlayerByID(playerID);
    if (record == nullptr)
        return false;
    // The outgoing counterpart: MaySendToPlayer reads this mask, and BroadcastRPC passes over the
    // player for a disabled group.
    record->sendGroups = enabled ? record->sendGroups | NetworkManagerGroupBit(group) : record->sendGroups & ~NetworkManagerGroupBit(group);
    return true;
}

// ---- player table ------------------------------------------------------------

const PlayerRecord* NetworkManager::FindPlayerRecord(const SystemAddress& address) const
{
    for (const PlayerRecord& record : m_Players)
    {
        if (record.address == address)
            return &record;
    }
    return nullptr;
}

// -1 stands for an address that belongs to no player. RemoveRPCs reads a player id of -1 as "any
// player", so a result from here must be tested before it is passed on.
int32_t NetworkManager::GetPlayerIDForAddress(const SystemAddress& address) const
{
    const PlayerRecord* record = FindPlayerRecord(address);
    return record != nullptr ? record->playerID : -1;
}

// A default SystemAddress when the id is unknown; callers have to test for it, as no error is
// logged.
SystemAddress NetworkManager::GetAddressOfPlayer(int32_t playerID) const
{
    for (const PlayerRecord& record : m_Players)
    {
        if (record.playerID == playerID)
            return record.address;
    }
    return SystemAddress();
}

// An unknown address may receive nothing. HandleStateUpdate looks for the record first, so that
// there a false answer can only mean a disabled group.
bool NetworkManager::MayReceiveGroup(const SystemAddress& address, int group) const
{
    const PlayerRecord* record = FindPlayerRecord(address);
    return record != nullptr && (record->receiveGroups & NetworkManagerGroupBit(group)) != 0;
}

// False both for a disabled group and for an address with no record; only the second is logged.
bool NetworkManager::MaySendToPlayer(const SystemAddress& address, int group) const
{
    const PlayerRecord* record = FindPlayerRecord(address);
    if (record == nullptr)
    {
        NetLogInfo(nullptr, "NetworkPlayer instance not found for address %s, probably not connected", address.ToString().c_str());
        return false;
    }
    return (record->sendGroups & NetworkManagerGroupBit(group)) != 0;
}

// Gives a joiner the lowest free slot, or a new one at the end. With slots used, free, used it
// returns 1; with all three used it returns 3. Slots are separate from player ids: ids keep rising
// through a session, while slots are filled again, which keeps the views' per-player flags
// compact.
int32_t NetworkManager::AllocatePlayerSlot()
{
    int32_t slot = -1;
    for (size_t i = 0; i < m_PlayerSlots.size() && slot < 0; ++i)
    {
        if (!m_PlayerSlots[i])
        {
            m_PlayerSlots[i] = true;
            slot = static_cast<int32_t>(i);
        }
    }
    // A slot used before still has its former player's flags on the views. The initial-state flag
    // is cleared for such a slot, or the newcomer would count as having been sent state it never
    // got.
    const bool reused = slot >= 0;
    if (!reused)
    {
        m_PlayerSlots.push_back(true);
        slot = static_cast<int32_t>(m_PlayerSlots.size() - 1);
    }
    // The views log as they change, and a log handler may destroy views,
    // which leave the list: the views of now are visited, each if alive.
    std::vector<std::pair<NetworkView*, ObjectLifeCheck>> views;
    views.reserve(m_AllViews.size());
    for (NetworkView* view : m_AllViews)
        views.emplace_back(view, ObjectLifeCheck(*view));
    // The life check is repeated before the second call because the first one may log, and the log
    // handler may destroy this very view.
    for (const auto& [view, life] : views)
    {
        if (reused && life.IsAlive())
            view->SetInitialStateSent(slot, false);
        if (life.IsAlive())
            view->SetScope(slot, true);
    }
    return slot;
}

// Removes a player in stages, so that the handlers of kOnPlayerDisconnected can still look it up.
// The record is first marked, then scripts are told, then the server frees its view ids and
// ownership, and last the slot and the record go.
void NetworkManager::DropPlayer(const SystemAddress& address)
{
    const int32_t playerID = GetPlayerIDForAddress(address);
    if (playerID == -1)
    {
        NetworkManagerError("A client which was not in the connected player list disconnected. ???");
        return;
    }
    // Marked before the message goes out: BroadcastRPC passes over disconnected records, so calls
    // made by the handlers are not sent to a peer that has left.
    for (PlayerRecord& record : m_Players)
    {
        if (record.address == address)
            record.disconnected = true;
    }
    SendNetworkMessageToAll(kOnPlayerDisconnected, playerID);
    // Its batches may go to later players once nothing uses them (the
    // handlers above have had their chance to destroy its views and
    // remove its calls).
    if (IsServer())
    {
        m_ViewIDAllocator.ReleaseBatchesOf(static_cast<uint32_t>(playerID));
        // The copies it held went with it.
        for (auto held = m_PlayerHeldViewIDs.begin(); held != m_PlayerHeldViewIDs.end();)
        {
            held->second.erase(playerID);
            // An id that no player holds any more leaves the map. erase returns the next entry, so
            // the loop has no increment of its own.
            held = held->second.empty() ? m_PlayerHeldViewIDs.erase(held) : std::next(held);
        }
        // Views of its left behind are no one's now: the send pass passes
        // over only an owner, and a new player at its address (a client
        // restarted on its port) is not that owner and gets their state.
        for (NetworkView* view : m_AllViews)
        {
            // Both tests are needed. The address alone could belong to a new player, and the id
            // alone could match a view whose owner address is already something else.
            if (view->GetOwnerAddress() == address && ViewIDOwner(view->GetViewID()) == playerID)
                view->ForgetOwnerAddress();
        }
    }
    // Searched again by address, because the handlers run above may have changed the table, even
    // emptied it, in which case nothing is left to do.
    for (auto it = m_Players.begin(); it != m_Players.end(); ++it)
    {
        if (it->address == address)
        {
            // Opens the slot for AllocatePlayerSlot to give out again. The range is tested because
            // the slot list is cleared when connections close.
            if (it->slotIndex >= 0 && static_cast<size_t>(it->slotIndex) < m_PlayerSlots.size())
                m_PlayerSlots[static_cast<size_t>(it->slotIndex)] = false;
            m_Players.erase(it);
            break;
        }
    }
}

// ---- the pump ----------------------------------------------------------------

void NetworkManager::NetworkUpdate()
{
    // The wait counts whole seconds of the clock.
    if (m_InternalConnectionPending &&
        static_cast<int64_t>(NetworkManagerRealtime()) - static_cast<int64_t>(m_InternalConnectionStart) > kInternalConnectionWaitSeconds)
    {
        // Both times are cut to whole seconds and the difference must exceed 5, so the wait is a
        // little over 5 to 6 seconds. Started at 10.9, it ends at 16.0 (16 - 10 = 6) after 5.1
        // seconds; started at 10.0, it ends at 16.0 after 6.
        m_InternalConnectionPending = false;
        m_InternalTargets.clear();
        NetworkManagerError("Unable to connect internally to NAT target(s), no response.");
        SendNetworkMessageToAll(kOnFailedToConnect, -5);
    }
    if (m_ConnectionTester != nullptr)
        m_TesterStatus = m_ConnectionTester->Update();
    StartPingThread();
    m_Packet = nullptr;
    // The cap keeps a flood of packets from holding up the frame; the rest wait in the peer for
    // the next update. The running flag is tested for each packet, so a handler that pauses the
    // queue stops it before the next one.
    for (int taken = 0; m_MessageQueueRunning && taken < kMaxPacketsPerUpdate; ++taken)
    {
        NetPacket* packet = m_Peer.Receive();
        if (packet == nullptr)
            break;
        ProcessPacket(*packet);
        // Freed after the handler returns, as the handlers read the data in place. Nothing may
        // keep a pointer into the packet beyond this.
        m_Peer.DeallocatePacket(packet);
    }
    // No packet is current from here on, so errors logged by the send pass are not charged to the
    // last sender.
    m_Packet = nullptr;
    if (!m_PacketErrorLines.empty())
        LogUncountedPacketErrors();
    // A paused queue takes no packets, yet its links must not time out: the
    // peer is serviced, and what arrives waits there for the queue, in order.
    if (!m_MessageQueueRunning)
        m_Peer.ServiceWithoutDelivering();

    // Tested after the packets, since a handler may have closed the connections.
    if (!m_Peer.IsActive())
        return;
    const double now = NetworkManagerRealtime();
    // A send rate of 0 or less turns state updates off, and the test keeps the division from
    // seeing 0. At a rate of 20 the next pass is due more than 0.05 seconds after the last.
    if (m_Sendrate > 0.0f && now > m_LastSendTime + 1.0 / static_cast<double>(m_Sendrate) && !m_Players.empty())
    {
        SendStateUpdates();
        // Set to the current time and not to the time the pass was due, so after a long frame
        // there is one pass, not a burst making up for those missed.
        m_LastSendTime = now;
    }
    std::this_thread::yield();
}

// Sends the state of the synchronised views once. A client sends the views it owns to the server,
// and a server sends each view to the players other than its owner. Views in a disabled send group
// are passed over.
void NetworkManager::SendStateUpdates()
{
    // A copy: a send may log, and a log handler (or a script packing its
    // state) may destroy a view, which leaves the lists.
    const std::vector<NetworkView*> views = m_SynchronisedViews;
    const SystemAddress own = GetOwnAddress();
    m_SendPassTime = NetPeer::GetTimeMs();
    // While this is set, ForgetView notes the views it removes, which is how the loop learns that
    // an entry of its copied list is gone.
    m_InSendPass = true;
    // These pointers are compared and not followed, since a view noted here may already be freed.
    m_ForgottenDuringPass.clear();
    for (NetworkView* view : views)
    {
        // One destroyed by an earlier view's send is gone: passed over.
        if (!m_ForgottenDuringPass.empty() &&
            std::find(m_ForgottenDuringPass.begin(), m_ForgottenDuringPass.end(), view) != m_ForgottenDuringPass.end())
            continue;
        if (((m_SendGroupMask >> (view->GetGroup() % 32)) & 1) == 0)
            continue;
        if (IsClient())
        {
            // m_ServerAddress is the proxy's address when one is in use, as HandleClientInit
            // replaced it, so the update reaches the proxy for relaying.
            if (view->GetOwnerAddress() == own)
                view->SendState(m_ServerAddress, false);
        }
        else
            view->SendStateToAllButOwner();
    }
    m_InSendPass = false;
    m_ForgottenDuringPass.clear();
}

namespace
{
// Removes the first match and keeps the order of the rest, which FindNetworkView and the send pass
// depend on. One removal is enough because the link functions do not add a view to a list twice.
void NetworkViewListRemove(std::vector<NetworkView*>& list, const NetworkView& view)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == &view)
        {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

bool NetworkViewListHolds(const std::vector<NetworkView*>& list, const NetworkView& view)
{
    for (const NetworkView* entry : list)
    {
        if (entry == &view)
            return true;
    }
    return false;
}
} // namespace

// A view belongs to one manager at a time, so a former one forgets it first. Linking the same view
// again changes nothing: a second entry would outlast ForgetView, which removes one, and leave a
// pointer to a destroyed view in the list.
void NetworkManager::LinkView(NetworkView& view)
{
    if (view.GetLinkedManager() != nullptr && view.GetLinkedManager() != this)
        view.GetLinkedManager()->ForgetView(view);
    if (!NetworkViewListHolds(m_AllViews, view))
        m_AllViews.push_back(&view);
    view.SetLinkedManager(this);
}

// Takes a view out of all lists, and must run before the view is freed. During a send pass it is
// also noted, because the pass walks a copy these removals do not reach.
void NetworkManager::ForgetView(NetworkView& view)
{
    if (m_InSendPass)
        m_ForgottenDuringPass.push_back(&view);
    NetworkViewListRemove(m_AllViews, view);
    UnlinkViewFromUpdates(view);
    // Cleared only if the view still points here; it may have been linked to another manager in
    // the meantime.
    if (view.GetLinkedManager() == this)
        view.SetLinkedManager(nullptr);
}

void NetworkManager::LinkViewForUpdates(NetworkView& view, bool synchronised)
{
    // Unlinking first lets this move a view from one list to the other and keeps it from being in
    // both, which would make the send pass treat it as synchronised and unsynchronised at once.
    UnlinkViewFromUpdates(view);
    // The view linked last goes first: the frame's send and the lookup take it before the older ones.
    std::vector<NetworkView*>& list = synchronised ? m_SynchronisedViews : m_UnsynchronisedViews;
    list.insert(list.begin(), &view);
}

void NetworkManager::UnlinkViewFromUpdates(NetworkView& view)
{
    NetworkViewListRemove(m_SynchronisedViews, view);
    NetworkViewListRemove(m_UnsynchronisedViews, view);
}

bool NetworkManager::IsViewLinkedForUpdates(const NetworkView& view) const
{
    return NetworkViewListHolds(m_SynchronisedViews, view) || NetworkViewListHolds(m_UnsynchronisedViews, view);
}

// Searches the synchronised list and then the other, newest view first in both. If two views share
// an id, a synchronised one is found before an unsynchronised one, and then the later linked
// before the earlier.
NetworkView* NetworkManager::FindNetworkView(const NetworkViewID& viewID) const
{
    // Only views in the update lists (enabled and active) take part in
    // networking; a disabled view is not found.
    for (const std::vector<NetworkView*>* list : {&m_SynchronisedViews, &m_UnsynchronisedViews})
    {
        for (NetworkView* view : *list)
        {
            if (view->GetViewID() == viewID)
                return view;
        }
    }
    // The line uses the sender's allowance. HandleStateUpdate logs its own line after a failed
    // lookup, so one packet for an unknown view can use two of them.
    if (AdmitPacketErrorLine())
        ErrorString(FormatString("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str()));
    return nullptr;
}

int32_t NetworkManager::ViewIDOwner(const NetworkViewID& viewID) const
{
    return m_ViewIDAllocator.FindOwner(viewID.GetID(), viewID.GetType());
}

// -1 is the id of a peer in no session. Without the first test, an owner lookup that answered -1
// would make the id look like this peer's own.
bool NetworkManager::IsViewIDMine(const NetworkViewID& viewID) const
{
    return m_PlayerID != -1 && ViewIDOwner(viewID) == m_PlayerID;
}

// Reads a state update from m_Stream, which must stand at the message id, and passes it to the
// view once the sender has been checked. The layout is an optional timestamp (its id byte and
// eight bytes of milliseconds), the message id, the view id and then the state. The sender is a
// parameter of its own because for a relayed update it is the client, while the packet comes from
// the proxy.
void NetworkManager::HandleStateUpdate(const SystemAddress& sender)
{
    uint8_t id = 0;
    // Stays -1.0 for an update without a timestamp; one of 2500 ms becomes 2.5 seconds.
    double timestamp = -1.0;
    if (!m_Stream.Read(id))
        return;
    if (id == kNetIdTimestamp)
    {
        uint64_t timeMs = 0;
        if (!m_Stream.Read(timeMs) || !m_Stream.Read(id))
            return;
        timestamp = static_cast<double>(timeMs) / 1000.0;
    }
    NetworkViewID viewID;
    if (!viewID.Unpack(m_Stream))
    {
        NetLogError(nullptr, "A state update from %s was too short to name a view.", sender.ToString().c_str());
        return;
    }
    // The all-zero identifier is that of views not given one yet: it names
    // no view whose state a peer sends, and would land on any such view here.
    if (viewID == NetworkViewID())
    {
        NetLogError(nullptr, "A state update from %s was refused: it names no view", sender.ToString().c_str());
        return;
    }
    // Kept for the message info before the checks, which then work on the player record itself.
    const int32_t senderID = GetPlayerIDForAddress(sender);
    NetworkView* view = FindNetworkView(viewID);
    if (view == nullptr)
    {
        NetLogError(nullptr, "Received state update for view id' %s' but the NetworkView doesn't exist", viewID.ToString().c_str());
        return;
    }
    const PlayerRecord* record = FindPlayerRecord(sender);
    if (record == nullptr)
    {
        // Not a channel matter: the sender is no player (yet, or any more).
        // An error line, bounded per sender like every packet error.
        NetLogError(view, "State update for view '%s' from %s was ignored: that peer has not joined.", viewID.ToString().c_str(),
                    sender.ToString().c_str());
        return;
    }
    // Logged as information and not as an error: a disabled group is a setting on this side, not a
    // mistake of the sender.
    if (!MayReceiveGroup(sender, static_cast<int>(view->GetGroup())))
    {
        NetLogInfo(view, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n", viewID.ToString().c_str(),
                   static_cast<int>(view->GetGroup()));
        return;
    }
    if (IsClient())
    {
        // An owner address on a client marks a view whose state this peer sends itself, so an
        // incoming update would overwrite the newer local state.
        if (view->GetOwnerAddress().binaryAddress != 0)
        {
            NetLogError(view, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // With a proxy in use, the server's updates come from the proxy's address, so that is the
        // sender to expect.
        const SystemAddress& expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (sender != expected)
        {
            NetLogError(view, "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                        sender.ToString().c_str());
            return;
        }
    }
    else if (IsServer() && (view->GetOwnerAddress().binaryAddress == 0 || ViewIDOwner(viewID) != record->playerID))
    {
        // A server takes a view's state only from the player owning it, by
        // player id as for a destroy: the address a view's owner had may
        // belong to a new player by now (a client restarted on its port),
        // who owns none of the views of the player who left. A view not
        // given an identifier yet has no owner.
        NetLogError(view, "State update for view '%s' from %s was ignored: that player does not own the view.", viewID.ToString().c_str(),
                    sender.ToString().c_str());
        return;
    }
    NetworkMessageInfo info;
    info.timestamp = timestamp;
    info.sender = senderID;
    info.viewID = viewID;
    // The stream now stands just after the view id, where the state begins. The message id goes
    // along so the view can tell an initial state from an ordinary update.
    view->ReceiveState(m_Stream, info, id);
}

void NetworkManager::ProcessPacket(NetPacket& packet)
{
    if (packet.length == 0 || packet.data == nullptr)
        return;
    uint8_t id = packet.data[0];
    // A timestamp takes nine bytes, its id and a 64-bit time, so the real message id is at index 9
    // and the packet needs at least ten bytes. A shorter one keeps the timestamp id and ends up as
    // unhandled.
    if (id == kNetIdTimestamp && packet.length >= 10)
        id = packet.data[9];
    // The outer values are kept and put back because a handler may come to process packets itself.
    // Without that, the outer handler would go on with a packet already freed.
    NetPacket* const outer = m_Packet;
    const NetworkManager* const outerManager = s_PacketManager;
    m_Packet = &packet;
    s_PacketManager = this;
    // Packets from the master server bypass HandlePacket, so its link is not mistaken for a player
    // or a game server. An unset master-server address is ruled out before the comparison.
    MasterServerInterface* master = MasterServerInterface::Get();
    if (master != nullptr && master->GetMasterServerAddress().binaryAddress != 0 && !master->GetMasterServerAddress().IsUnassigned() &&
        packet.systemAddress == master->GetMasterServerAddress())
        master->HandleMasterServerPacket(packet);
    else
        HandlePacket(id);
    m_Packet = outer;
    s_PacketManager = outerManager;
}

void NetworkManager::LogUnhandled(uint8_t id)
{
    if (m_DebugLevel < 0)
        return;
    NetLogError(nullptr, "Unhandled message %d from %s", id, m_Packet->systemAddress.ToString().c_str());
}

void NetworkManager::HandleFailedToConnect(uint8_t id, const char* text)
{
    NetworkManagerError(text);
    // Cleared before the message goes out. A handler may start a new attempt, which sets the flag;
    // clearing it afterwards would make HandleClientInit refuse that attempt's init.
    m_Connecting = false;
    SendNetworkMessageToAll(kOnFailedToConnect, id);
}

// Picks the handler for the current packet. The id is passed in because ProcessPacket has already
// looked behind a timestamp, so it may differ from the packet's first byte.
void NetworkManager::HandlePacket(uint8_t id)
{
    if (m_Packet == nullptr)
        return;
    switch (id)
    {
    case kNetIdIgnored:
        return;
    case kNetIdConnectionRequestAccepted:
        HandleConnectionAccepted();
        return;
    case kNetIdConnectionAttemptFailed:
        HandleFailedToConnect(
            id, FormatString("The connection request to %s failed. Are you sure the server can be connected to?",
                             m_Packet->systemAddress.ToString().c_str())
                    .c_str());
        return;
    case kNetIdAlreadyConnected:
        // The link of the first attempt stays, and its client init is still taken.
        NetLogError(nullptr, kAlreadyConnectedFormat, m_Packet->systemAddress.ToString().c_str());
        SendNetworkMessageToAll(kOnFailedToConnect, id);
        return;
    case kNetIdNewIncomingConnection:
        // A link from the tester is the result being waited for. It must be caught before
        // HandleNewIncomingConnection, which closes incoming links on a peer that is not a server.
        if (m_Packet->systemAddress == m_TesterAddress)
        {
            // The tester reached this host: the test ends here, not on its own peer.
            if (m_ConnectionTester != nullptr)
            {
                m_ConnectionTester->ReportReached();
                m_TesterStatus = 2;
            }
            return;
        }
        HandleNewIncomingConnection();
        return;
    case kNetIdPong:
        HandlePong();
        return;
    case NetPeerProtocol::kNatTargetNotConnected:
    case NetPeerProtocol::kNatConnectionToTargetLost:
    case NetPeerProtocol::kNatPunchthroughFailed:
    case NetPeerProtocol::kNatPunchthroughSucceeded:
        HandleNatResult(id);
        return;
    case kNetMsgRelayedFrom:
        HandleRelayedMessage();
        return;
    case kNetMsgProxyRegister:
        HandleProxyAnswer();
        return;
    case kNetIdNoFreeIncomingConnections:
        HandleFailedToConnect(id, "The system we attempted to connect to is not accepting new connections.");
        return;
    case kNetIdDisconnectionNotification:
    case kNetIdConnectionLost:
        HandleDisconnection(id);
        return;
    case kNetIdRsaPublicKeyMismatch:
        HandleFailedToConnect(id, "We preset an RSA public key which does not match what the system we connected to is using.");
        return;
    case kNetIdConnectionBanned:
        HandleFailedToConnect(id, "We are banned from the system we attempted to connect to.");
        return;
    case kNetIdInvalidPassword:
        // The same id comes from the proxy and from a game server; the sender's address tells
        // which password was wrong.
        if (!m_ProxyAddress.IsUnassigned() && m_Packet->systemAddress == m_ProxyAddress)
            HandleFailedToConnect(id, "The proxy server is using a password and has refused our connection because we did not set it correctly.");
        else
            HandleFailedToConnect(id, "The remote system is using a password and has refused our connection because we did not set the correct password.");
        return;
    case kNetIdModifiedPacket:
        NetworkManagerError("A packet has been tampered with in transit.");
        return;
    case kNetMsgClientInit:
        HandleClientInit();
        return;
    case kNetMsgJoinRequest:
        HandleJoinRequest();
        return;
    case kNetMsgStateUpdate:
    case kNetMsgInitialState:
        // The stream is given the whole packet, as HandleStateUpdate reads the id and any
        // timestamp itself.
        m_Stream.SetData(m_Packet->data, m_Packet->length);
        HandleStateUpdate(m_Packet->systemAddress);
        return;
    case kNetMsgRemoveRPCs:
        if (!IsServer())
        {
            NetworkManagerError(FormatString("A request to remove RPCs from %s was ignored: only a server keeps RPCs.",
                                             m_Packet->systemAddress.ToString().c_str()));
            return;
        }
        HandleRemoveRPCs();
        return;
    case kNetIdRpc:
        // HandleRpcPacket returns null when all went well, otherwise the error text. The text goes
        // in as an argument to "%s", so a percent sign within it is not taken for a format.
        if (const char* error = m_Peer.HandleRpcPacket(m_Packet->data, m_Packet->length, m_Packet->systemAddress))
            NetLogError(nullptr, "%s", error);
        return;
    default:
        LogUnhandled(id);
        return;
    }
}

// An unresolved proxy address has a binaryAddress of 0 and matches no sender. Needs a current
// packet.
bool NetworkManager::FromProxy() const
{
    return m_ProxyAddress.binaryAddress != 0 && m_Packet->systemAddress == m_ProxyAddress;
}

// Takes the next step once a link this peer asked for is up. What that is depends on who accepted:
// the facilitator leads to the punch-through, the proxy to a registration (server) or a relayed
// join (client), and any other sender is the game server and gets the join request.
void NetworkManager::HandleConnectionAccepted()
{
    const SystemAddress sender = m_Packet->systemAddress;
    if (m_FacilitatorAddress.binaryAddress != 0 && sender == m_FacilitatorAddress && (IsServer() || m_NatAttached))
    {
        NetLogInfo(nullptr, "Connected to facilitator at %s\n", sender.ToString().c_str());
        // A server's link only has to exist, so that the facilitator can reach it; it has no
        // target of its own to open.
        if (IsServer())
            return;
        NetLogInfo(nullptr, "Doing NAT punch through to %s using %s\n", m_NatTargetGuid.ToString().c_str(), m_FacilitatorAddress.ToString().c_str());
        m_NatClient.OpenNAT(m_NatTargetGuid, m_FacilitatorAddress);
        return;
    }
    if (IsServer() && FromProxy())
    {
        if (!m_UseProxy)
        {
            NetworkManagerError("Connected to proxy server but proxy support not enabled.");
            return;
        }
        m_Stream.Reset();
        m_Stream.Write(static_cast<uint8_t>(kNetMsgProxyRegister));
        m_Stream.Write(static_cast<int32_t>(1));
        if (m_Peer.Send(m_Stream, kNetReliableOrdered, m_ProxyAddress, false))
            NetLogInfo(nullptr, "Sending init req. to proxy server at %s", m_ProxyAddress.ToString().c_str());
        else
            NetworkManagerError("Failed to send server init to proxy server.");
        return;
    }
    if (m_UseProxy && FromProxy())
    {
        // The proxy joins us to the server we named; the password travels
        // in this request as its layout has it.
        m_Stream.Reset();
        m_Stream.Write(static_cast<uint8_t>(kNetMsgProxyJoinRequest));
        m_Stream.Write(kProtocolVersion);
        WriteRelayAddress(m_Stream, m_ServerAddress);
        // A flag says whether a password follows, and if so its 64-bit length and bytes. The proxy
        // reads the fields in this order, so none may move.
        m_Stream.Write(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            m_Stream.Write(static_cast<uint64_t>(m_ServerPassword.size()));
            m_Stream.WriteBytes(m_ServerPassword.data(), static_cast<uint32_t>(m_ServerPassword.size()));
        }
        m_Stream.Write(m_NatAttached);
        m_Stream.Write(static_cast<int32_t>(1));
        if (m_Peer.Send(m_Stream, kNetReliableOrdered, m_ProxyAddress, false))
            NetLogInfo(nullptr, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
        else
            NetworkManagerError("Failed to send client init to server.");
        NetLogInfo(nullptr, "Connected to %s\n", sender.ToString().c_str());
        return;
    }
    // The id byte and the protocol version are the whole join request; HandleJoinRequest skips
    // eight bits and reads the version.
    m_Stream.Reset();
    m_Stream.Write(static_cast<uint8_t>(kNetMsgJoinRequest));
    m_Stream.Write(kProtocolVersion);
    // Taken from the packet, as this is the address the peer really linked to. HandleClientInit
    // later accepts an init from this address alone when no proxy is in use.
    m_ServerAddress = m_Packet->systemAddress;
    if (!m_Peer.Send(m_Stream, kNetReliableOrdered, m_ServerAddress, false))
        NetworkManagerError("Failed to send client init to server.");
    NetLogInfo(nullptr, "Connected to %s\n", m_ServerAddress.ToString().c_str());
}

void NetworkManager::HandleNewIncomingConnection()
{
    // The link by itself does not make a player. The record is made when the join request arrives
    // on it.
    if (IsServer())
    {
        NetLogInfo(nullptr, "New connection established (%s)", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    m_Peer.CloseConnection(m_Packet->systemAddress, true);
    NetLogError(nullptr, "New incoming connection but not a server.");
}

void NetworkManager::HandleDisconnection(uint8_t id)
{
    const SystemAddress sender = m_Packet->systemAddress;
    // Addresses that were never set are left out of the comparison, so an unused service does not
    // match a sender by accident.
    const auto from = [&](const SystemAddress& address) { return address.binaryAddress != 0 && !address.IsUnassigned() && sender == address; };
    // These links were replaced when the address changed. Let through, they would reach
    // DropPlayer, which logs an error for an address that is no player.
    if (IsServer() && (from(m_PreviousMasterServerAddress) || from(m_PreviousFacilitatorAddress)))
        return;
    if (from(m_TesterAddress))
        return;
    if (from(m_FacilitatorAddress))
    {
        if (!IsServer())
            return; // a client needs the facilitator only until the punch-through is done
        // A server depends on this link to be found by clients, so it asks for a new one straight
        // away.
        if (!m_Peer.Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0))
            NetworkManagerError(FormatString("Failed to reconnect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()));
        else
            LogMessage("Connection lost to NAT facilitator, reconnecting.\n", 0, "", 0, kLogModeLog, 0, 0);
        return;
    }
    if (from(m_ProxyAddress))
    {
        NetLogFull(nullptr, "Lost connection to proxy server at %s", sender.ToString().c_str());
        // A server goes on running without the proxy. For a client, the proxy was the way to the
        // server, so losing it ends the session below.
        if (IsServer())
            return;
        SendNetworkMessageToAll(kOnDisconnectedFromServer, id);
        m_PeerType = kDisconnected;
        m_Connecting = false;
        m_Players.clear();
        return;
    }
    if (IsServer())
    {
        NetLogInfo(nullptr, "A client has disconnected from this server. Player ID %d, IP %s", GetPlayerIDForAddress(m_Packet->systemAddress),
                   m_Packet->systemAddress.ToString().c_str());
        DropPlayer(m_Packet->systemAddress);
        return;
    }
    LogMessage("The server has disconnected from the client. Most likely the server has shut down.", 0, "", 0, kLogModeLog, 0, 0);
    // Sent before the peer type and player table are reset, so handlers still see the session that
    // ended. The packet id tells a clean disconnect from a lost connection.
    SendNetworkMessageToAll(kOnDisconnectedFromServer, id);
    m_PeerType = kDisconnected;
    m_Connecting = false;
    m_Players.clear();
}

void NetworkManager::HandleJoinRequest()
{
    m_Stream.SetData(m_Packet->data, m_Packet->length);
    // Skips the message id, leaving the stream at the protocol version as the next overload
    // expects.
    m_Stream.IgnoreBits(8);
    HandleJoinRequest(m_Packet->systemAddress, nullptr);
}

// Makes a player of the sender and answers with its id and view id batches. For a relayed join
// relayedAddress is who joins, while packetSender, the proxy, is where the answer goes; a direct
// join has null there. The stream must stand at the protocol version. All refusals come before a
// player id or slot is taken, so a refused join leaves nothing to undo.
void NetworkManager::HandleJoinRequest(const SystemAddress& packetSender, const SystemAddress* relayedAddress)
{
    const SystemAddress sender = relayedAddress != nullptr ? *relayedAddress : packetSender;
    if (!IsServer())
    {
        NetworkManagerError(FormatString("A join request from %s was ignored: this peer is not a server.", sender.ToString().c_str()));
        return;
    }
    if (FindPlayerRecord(sender) != nullptr)
    {
        NetworkManagerError(
            FormatString("A second join request from %s was refused: that address is already a connected player.", sender.ToString().c_str()));
        return;
    }
    if (relayedAddress != nullptr && IsPasswordProtected())
    {
        // The proxy does not check a server's password for it.
        NetworkManagerError(FormatString("A join of %s through the proxy server was refused: this server is password protected.",
                                         sender.ToString().c_str()));
        return;
    }
    // The transport bounds the players linked directly; those the proxy
    // speaks for take places of the same maximum, or anyone reaching the
    // proxy could add players without end.
    if (relayedAddress != nullptr && static_cast<int64_t>(m_Players.size()) >= m_MaxConnections)
    {
        NetworkManagerError(FormatString("A join of %s through the proxy server was refused: this server already has the %d players "
                                         "it takes.",
                                         sender.ToString().c_str(), m_MaxConnections));
        return;
    }
    int32_t protocolVersion = 0;
    if (!m_Stream.Read(protocolVersion))
    {
        NetworkManagerError(FormatString("A join request from %s was refused: it is too short.", sender.ToString().c_str()));
        return;
    }
    // Ids go up through the session and are not given again when a player leaves, so calls and
    // views left from an old player are not taken for a new one's.
    const int32_t playerID = ++m_HighestPlayerID;
    NetLogFull(nullptr, "Network protocol version %d connected", protocolVersion);

    PlayerRecord record;
    record.playerID = playerID;
    record.slotIndex = AllocatePlayerSlot();
    record.address = sender;
    // From here on this flag decides whether calls go straight to the player or through the proxy,
    // and whether HandleRelayedMessage lets the proxy speak for it.
    record.relayed = relayedAddress != nullptr;
    record.guidText = m_Packet->guid.ToString();
    m_Players.push_back(record);

    const uint32_t batchSize = m_ViewIDAllocator.GetBatchSize();
    // Rounds up to the batches needed for the minimum number of ids: 100 ids in batches of 30 take
    // 1 + 99 / 30 = 4, and in batches of 50 take 1 + 99 / 50 = 2. A batch size of 0 is kept out of
    // the division.
    const uint32_t wanted =
        batchSize == 0 ? 1u : 1u + static_cast<uint32_t>(m_MinimumAllocatableViewIDs - 1) / batchSize;
    std::vector<uint32_t> batches;
    for (uint32_t i = 0; i < wanted; ++i)
    {
        // A batch that cannot be had is left out. The count written below is of the batches
        // obtained, so the client does not read past the list.
        const uint32_t batch = AllocateViewIDBatch(static_cast<uint32_t>(playerID));
        if (batch != NetworkViewIDAllocator::kNoBatch)
            batches.push_back(batch);
    }
    m_Stream.Reset();
    // For a proxied client the init is wrapped: a relay id and the client's address come first,
    // telling the proxy where to pass the rest.
    if (relayedAddress != nullptr)
    {
        NetLogInfo(nullptr, "Registering new proxied client %s", sender.ToString().c_str());
        m_Stream.Write(static_cast<uint8_t>(kNetMsgRelayTo));
        WriteRelayAddress(m_Stream, sender);
    }
    // HandleClientInit reads these fields in the same order: version, server's player id, client's
    // player id, batch size, batch count, batches. A change here needs the same change there.
    m_Stream.Write(static_cast<uint8_t>(kNetMsgClientInit));
    m_Stream.Write(kProtocolVersion);
    m_Stream.Write(m_PlayerID);
    m_Stream.Write(playerID);
    m_Stream.Write(batchSize);
    m_Stream.Write(static_cast<uint32_t>(batches.size()));
    for (uint32_t batch : batches)
        m_Stream.Write(batch);
    NetLogFull(nullptr, "Allocated %d batches of size %d for player %d", static_cast<int>(batches.size()), static_cast<int>(batchSize), playerID);

    if (m_Peer.Send(m_Stream, kNetReliableOrdered, packetSender, false))
        NetLogInfo(nullptr, "Sent initalization to player %d", playerID);
    else
        NetworkManagerError("Failed to send initialization message to new client");
    // Sent after the init, which gives the client its player id and view ids, and before scripts
    // hear of the player, so calls they make for it follow the buffered ones.
    SendBufferedRPCsTo(m_Players.back());
    // A log handler of a failed send may have disconnected this server.
    if (FindPlayerByID(playerID) != nullptr)
        SendNetworkMessageToAll(kOnPlayerConnected, playerID);
}

// Completes the join on the client. The sender and the whole layout are checked before any field
// changes, so a refused init leaves the connection attempt as it was.
void NetworkManager::HandleClientInit()
{
    const SystemAddress sender = m_Packet->systemAddress;
    if (IsServer())
    {
        NetworkManagerError(FormatString("A client init from %s was ignored: this peer is a server.", sender.ToString().c_str()));
        return;
    }
    const bool fromServer = m_UseProxy ? FromProxy() : !m_ServerAddress.IsUnassigned() && sender == m_ServerAddress;
    // m_Connecting is cleared once an init is accepted, so a second one, or one nobody asked for,
    // cannot replace the player id or the view ids.
    if (!m_Connecting || m_PeerType != kDisconnected || !fromServer)
    {
        NetworkManagerError(
            FormatString("A client init from %s was ignored: it is not the server this peer is connecting to.", sender.ToString().c_str()));
        return;
    }
    m_Stream.SetData(m_Packet->data, m_Packet->length);
    int32_t protocolVersion = 0, serverPlayerID = 0, ownPlayerID = 0;
    uint32_t batchSize = 0, batchCount = 0;
    if (!m_Stream.IgnoreBits(8) || !m_Stream.Read(protocolVersion) || !m_Stream.Read(serverPlayerID) || !m_Stream.Read(ownPlayerID) ||
        !m_Stream.Read(batchSize) || !m_Stream.Read(batchCount))
    {
        NetworkManagerError(FormatString("A client init from %s was ignored: it is too short.", sender.ToString().c_str()));
        return;
    }
    // Checks the claimed count against what the packet holds before the loop trusts it: 1000
    // batches need 32000 unread bits. The product is 64 bits wide because in 32 bits a count of
    // 134217728 times 32 would wrap to 0 and pass.
    if (static_cast<uint64_t>(batchCount) * 32u > m_Stream.GetNumberOfUnreadBits())
    {
        NetworkManagerError(FormatString("A client init from %s was ignored: it names %u batches but holds fewer.", sender.ToString().c_str(),
                                         batchCount));
        return;
    }
    m_PlayerID = ownPlayerID;
    m_ViewIDAllocator.Initialize(batchSize, static_cast<uint32_t>(m_MinimumAllocatableViewIDs), static_cast<uint32_t>(serverPlayerID),
                                 static_cast<uint32_t>(ownPlayerID));
    for (uint32_t i = 0; i < batchCount; ++i)
    {
        uint32_t batch = 0;
        m_Stream.Read(batch);
        // One refused batch (logged by the allocator) ends the list: a
        // server cannot make a client log a line for each of thousands.
        if (!m_ViewIDAllocator.FeedAvailableBatch(batch))
            break;
    }
    PlayerRecord server;
    server.playerID = serverPlayerID;
    // A client's table has one entry, the server, so slot 0 is given without asking
    // AllocatePlayerSlot.
    server.slotIndex = 0;
    server.address = sender;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_Connecting = false;
    m_SendGroupMask = 0xFFFFFFFFu;
    // Everything for the server now goes to the proxy, which relays it.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Sent last, when the player id, peer type, send mask and server address are in place, so
    // handlers can use the connection at once.
    SendNetworkMessageToAll(kOnConnectedToServer);
    NetLogInfo(nullptr, "Set player ID to %d\n", m_PlayerID);
}

// ---- NAT punch-through, pongs and the proxy ------------------------------------

void NetworkManager::HandlePong()
{
    // Pongs matter only while ConnectInternally is waiting. The first one from a pinged address
    // decides which address is connected to.
    const SystemAddress sender = m_Packet->systemAddress;
    LogMessage(FormatString("Received pong from %s", sender.ToString().c_str()).c_str(), 0, "", 0, kLogModeLog, 0, 0);
    if (!m_InternalConnectionPending)
        return;
    // Only an address this peer pinged gets the server password.
    if (std::find(m_InternalTargets.begin(), m_InternalTargets.end(), sender) == m_InternalTargets.end())
    {
        NetLogInfo(nullptr, "A pong from %s was not taken for the internal connection: that address was not pinged.", sender.ToString().c_str());
        return;
    }
    // Cleared before connecting, so that pongs from the other addresses do not start a second
    // connection and NetworkUpdate does not report a timeout.
    m_InternalConnectionPending = false;
    m_InternalTargets.clear();
    // A copy, because OpenConnection writes m_ServerPassword and the text passed to it should not
    // lie in the member being written.
    const std::string password = m_ServerPassword;
    OpenConnection(sender.ToString(false).c_str(), sender.port, password.c_str());
}

// Handles the outcome of a punch-through. Failures end the attempt on the side that started it,
// while success makes that side connect to the address just opened.
void NetworkManager::HandleNatResult(uint8_t id)
{
    const SystemAddress sender = m_Packet->systemAddress;
    if (!m_NatAttached)
    {
        LogUnhandled(id);
        return;
    }
    // Results come bare, from the facilitator or the plug-in; one behind a
    // timestamp passed the plug-in's test of who sent it.
    if (m_Packet->data[0] != id)
    {
        NetworkManagerError(FormatString("A NAT punch-through result %d from %s was ignored: it came behind a timestamp, as no facilitator "
                                         "sends one.",
                                         id, sender.ToString().c_str()));
        return;
    }
    // A stream of its own, so what m_Stream holds is left alone. The message id is skipped.
    BitStream stream(m_Packet->data, m_Packet->length, false);
    stream.IgnoreBits(8);
    switch (id)
    {
    case NetPeerProtocol::kNatTargetNotConnected:
    case NetPeerProtocol::kNatConnectionToTargetLost:
    {
        uint64_t target = 0;
        if (!stream.Read(target))
        {
            NetworkManagerError(FormatString("A NAT punch-through notice %d from %s was too short.", id, sender.ToString().c_str()));
            return;
        }
        const std::string guid = NetGuid{target}.ToString();
        if (id == NetPeerProtocol::kNatTargetNotConnected)
            NetworkManagerError(FormatString("NAT target %s not connected to NAT facilitator %s\n", guid.c_str(), sender.ToString().c_str()));
        else
            NetworkManagerError(FormatString("Connection to target %s lost\n", guid.c_str()));
        m_Connecting = false;
        SendNetworkMessageToAll(kOnFailedToConnect, id);
        return;
    }
    case NetPeerProtocol::kNatPunchthroughFailed:
    {
        bool initiator = false;
        // Only the initiating side was trying to connect, so only it clears the attempt and tells
        // scripts. A packet too short for the flag is treated as the receiving side's.
        if (stream.Read(initiator) && initiator)
        {
            NetworkManagerError(FormatString("Initiating NAT punchthrough attempt to target %s failed\n", m_Packet->guid.ToString().c_str()));
            m_Connecting = false;
            SendNetworkMessageToAll(kOnFailedToConnect, id);
        }
        else
            NetworkManagerError(FormatString("Receiving NAT punchthrough attempt from target %s failed\n", m_Packet->guid.ToString().c_str()));
        return;
    }
    default:
        break;
    }
    // A non-zero byte after the id marks the side that initiated, which now makes the connection
    // with the stored password. The other side falls through to the log line and waits for the
    // link to come in.
    if (m_Packet->length > 1 && m_Packet->data[1] != 0)
    {
        NetLogInfo(nullptr, "Successfully performed NAT punchthrough to %s\n", sender.ToString().c_str());
        m_ServerAddress = sender;
        if (!m_Peer.Connect(sender.ToString(false).c_str(), sender.port, m_ServerPassword.data(), static_cast<uint32_t>(m_ServerPassword.size())))
            NetworkManagerError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return;
    }
    NetLogInfo(nullptr, "Successfully accepted NAT punchthrough connection from %s\n", sender.ToString().c_str());
}

// Starts a connection to a server known by its guid. 0 means the attempt is under way, -3 that the
// peer could not be prepared, and -4 that the facilitator could not be resolved or contacted. The
// steps that follow come as packets: HandleConnectionAccepted opens the punch-through and
// HandleNatResult connects.
int32_t NetworkManager::ConnectThroughNat(NetGuid target, const char* password)
{
    if (!PrepareClientPeer())
        return -3;
    if (!ResolveAddress(m_FacilitatorAddress, m_FacilitatorHostName,
                        "Cannot resolve facilitator address, make sure you are connected to the internet before using NAT punch through."))
        return -4;
    // Target and password are stored because they are used later, once the facilitator has
    // accepted the link and the punch-through has worked.
    m_NatTargetGuid = target;
    m_ServerPassword = password != nullptr ? password : "";
    m_Peer.AttachPlugin(&m_NatClient);
    m_NatAttached = true;
    m_NatClient.SetFacilitator(m_FacilitatorAddress);
    // With the link already up no acceptance will arrive to trigger the punch-through, so it is
    // started here.
    if (m_Peer.IsConnected(m_FacilitatorAddress))
    {
        NetLogInfo(nullptr, "Doing NAT punch through to %s using %s\n", target.ToString().c_str(), m_FacilitatorAddress.ToString().c_str());
        m_NatClient.OpenNAT(target, m_FacilitatorAddress);
    }
    else if (!m_Peer.Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0))
    {
        NetworkManagerError(FormatString("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()));
        return -4;
    }
    m_Connecting = true;
    return 0;
}

// Unwraps a message the proxy passes on for a client and treats it as that client's own. Byte 0 is
// the relay id, bytes 1 to 6 the client's address, and byte 7 the first byte of the inner message.
void NetworkManager::HandleRelayedMessage()
{
    const SystemAddress proxy = m_Packet->systemAddress;
    if (!IsServer() || !m_UseProxy || !FromProxy())
    {
        NetLogError(nullptr, "A relayed message from %s was ignored: it is not the proxy server this server uses.", proxy.ToString().c_str());
        return;
    }
    m_Stream.SetData(m_Packet->data, m_Packet->length);
    m_Stream.IgnoreBits(8);
    SystemAddress client;
    if (m_Packet->length < 8 || !ReadRelayAddress(m_Stream, client))
    {
        NetLogError(nullptr, "A relayed message from %s was too short to name its client.", proxy.ToString().c_str());
        return;
    }
    uint8_t inner = m_Packet->data[7];
    if (inner == kNetIdTimestamp)
    {
        // With a timestamp in front, the inner id comes nine bytes later, at 7 + 9 = 16, so the
        // packet must hold at least 17 bytes.
        if (m_Packet->length < 17)
        {
            NetLogError(nullptr, "A relayed message from %s was too short to name its client.", proxy.ToString().c_str());
            return;
        }
        inner = m_Packet->data[16];
    }
    // The proxy speaks only for the players it joined: naming one linked to
    // this server directly would let it call, send state or leave as them.
    const PlayerRecord* record = FindPlayerRecord(client);
    // A join request is let past because it is HandleJoinRequest that refuses an address already
    // in the table.
    if (record != nullptr && !record->relayed && inner != kNetMsgJoinRequest)
    {
        NetLogError(nullptr, "A relayed message %d from %s was ignored: player %d at %s did not join through the proxy server.", inner,
                    proxy.ToString().c_str(), record->playerID, client.ToString().c_str());
        return;
    }
    switch (inner)
    {
    case kNetIdRpc:
        // The call starts at byte 7, so the wrapper is cut off and the peer sees the packet as if
        // the client had sent it directly.
        if (const char* error = m_Peer.HandleRpcPacket(m_Packet->data + 7, m_Packet->length - 7, client))
            NetLogError(nullptr, "Error receiving proxy RPC: %s", error);
        return;
    case kNetIdDisconnectionNotification:
        NetLogInfo(nullptr, "A proxied client has disconnected from this server. Player ID %d, IP %s", GetPlayerIDForAddress(client),
                   client.ToString().c_str());
        DropPlayer(client);
        return;
    case kNetMsgStateUpdate:
    case kNetMsgInitialState:
        NetLogFull(nullptr, "State update from client %s, through proxy", client.ToString().c_str());
        // Moves the stream to the inner message, seven bytes in, where HandleStateUpdate finds the
        // id or timestamp it reads first.
        m_Stream.SetReadOffset(7 * 8);
        HandleStateUpdate(client);
        return;
    case kNetMsgJoinRequest:
    {
        int32_t proxyVersion = 0;
        // Eight bytes in, past the wrapper and the inner id, comes the proxy's version. Reading it
        // leaves the stream at the client's protocol version, where HandleJoinRequest goes on.
        m_Stream.SetReadOffset(8 * 8);
        if (!m_Stream.Read(proxyVersion))
        {
            NetworkManagerError(FormatString("A join request from %s was refused: it is too short.", client.ToString().c_str()));
            return;
        }
        NetLogFull(nullptr, "Proxy version %d", proxyVersion);
        HandleJoinRequest(proxy, &client);
        return;
    }
    default:
        NetLogError(nullptr, "Unhandled relayed message %d from %s", inner, proxy.ToString().c_str());
        return;
    }
}

// Takes the proxy's reply to the registration HandleConnectionAccepted sent: a version and the
// port it relays on. Scripts get kOnServerInitialized with -2 when a port was given and -1 when it
// was 0, meaning none was free.
void NetworkManager::HandleProxyAnswer()
{
    const SystemAddress sender = m_Packet->systemAddress;
    if (!IsServer() || !m_UseProxy || !FromProxy())
    {
        NetLogError(nullptr, "A proxy answer from %s was ignored: it is not the proxy server this server uses.", sender.ToString().c_str());
        return;
    }
    BitStream stream(m_Packet->data, m_Packet->length, false);
    stream.IgnoreBits(8);
    int32_t version = 0;
    uint16_t port = 0;
    if (!stream.Read(version) || !stream.Read(port))
    {
        NetLogError(nullptr, "A proxy answer from %s was too short.", sender.ToString().c_str());
        return;
    }
    NetLogFull(nullptr, "Proxy version %d", version);
    if (port == 0)
    {
        NetLogFull(nullptr, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendNetworkMessageToAll(kOnServerInitialized, -1);
        return;
    }
    m_RelayPort = port;
    NetLogFull(nullptr, "Successfully initialized relay service from proxy server. Using port %u.", static_cast<unsigned>(port));
    SendNetworkMessageToAll(kOnServerInitialized, -2);
}

// ---- remote procedure calls ---------------------------------------------------

bool NetworkManager::SendRPCTo(const PlayerRecord& record, const char* name, const BitStream* parameters, const uint64_t* timestamp)
{
    // A relayed player has no link of its own to this server, so the call goes to the proxy with
    // the player's address as its destination.
    if (record.relayed)
        return m_Peer.RpcViaRelay(name, parameters, timestamp, record.address, m_ProxyAddress);
    return m_Peer.Rpc(name, parameters, kNetReliableOrdered, record.address, false, timestamp);
}

// Sends a call to the players except one, normally its caller. Players in a disabled send group or
// marked as disconnected are passed over, and a failed send does not stop the others.
void NetworkManager::BroadcastRPC(const char* name, const BitStream* parameters, int priority, const SystemAddress& except,
                                  const uint64_t* timestamp, uint32_t group)
{
    // The peer sends every RPC at one priority; `priority` is the caller's wish.
    (void)priority;
    // A copy, since a failed send logs and a log handler may change the table. MaySendToPlayer
    // looks in the live table, so a player dropped on the way is still passed over.
    const std::vector<PlayerRecord> players = m_Players;
    for (const PlayerRecord& record : players)
    {
        if (record.address == except || !MaySendToPlayer(record.address, static_cast<int>(group)) || record.disconnected)
            continue;
        if (!SendRPCTo(record, name, parameters, timestamp))
            NetLogError(nullptr, record.relayed ? "Couldn't send RPC function '%s' through proxy\n" : "Couldn't send RPC function '%s'\n", name);
    }
}

// On a server, passes a client's call on to the other players and, if asked, keeps it for later
// joiners. On any other peer it only logs.
void NetworkManager::RelayRPC(const char* name, int mode, const NetworkViewID& viewID, uint32_t group, const uint64_t* timestamp,
                              const SystemAddress& sender, const BitStream* parameters,
                              const std::vector<NetworkViewID>* argumentViewIDs)
{
    NetLogFull(nullptr, "Relay RPC - name: %s - mode %d - sender %s", name, mode, sender.ToString().c_str());
    if (!IsServer())
        return;
    // The low two bits choose the receivers and bit 4 the buffering. Mode 5 (binary 101) gives
    // receivers 1 and buffering, mode 2 a broadcast alone, and mode 4 only buffering. Receivers 0
    // and 3 cause no broadcast here.
    const int receivers = mode & 3;
    if (receivers == 1 || receivers == 2)
        BroadcastRPC(name, parameters, 1, sender, timestamp, group);
    if ((mode & 4) == 0)
        return;
    const int32_t senderPlayerID = GetPlayerIDForAddress(sender);
    // The limits are checked first because AddRPCToBuffer adds without testing them.
    if (MayBufferRPCOf(senderPlayerID, name, parameters))
        AddRPCToBuffer(name, senderPlayerID, viewID, group, parameters, argumentViewIDs);
}

namespace
{
size_t BufferedRPCBytes(size_t nameBytes, size_t parameterBytes)
{
    // The entry's own size counts too, so that a great many calls with short names and no
    // parameters still reach the limit. Adding and removing must both use this function, or the
    // tallies drift.
    return sizeof(NetworkManager::BufferedRPC) + nameBytes + parameterBytes;
}
} // namespace

size_t NetworkManager::GetBufferedRPCBytesOf(int32_t senderPlayerID) const
{
    const auto found = m_RPCBufferUsage.find(senderPlayerID);
    return found != m_RPCBufferUsage.end() ? found->second.bytes : 0;
}

// Tells whether a call fits within both the player's own limit and the limit for all players
// together, and logs the first refusal of each kind. It adds nothing to the tallies;
// AddRPCToBuffer does that.
bool NetworkManager::MayBufferRPCOf(int32_t senderPlayerID, const char* name, const BitStream* parameters)
{
    // A player's buffered calls stay until removed and go to every late
    // joiner: without a bound one peer could make the server keep calls
    // until its memory runs out.
    const size_t parameterBytes = parameters != nullptr ? parameters->GetNumberOfBytesUsed() : 0;
    const size_t bytes = BufferedRPCBytes(std::strlen(name), parameterBytes);
    // Creates an empty tally for a player without one, which also gives the refusal flag a place
    // before anything is buffered.
    BufferUsage& usage = m_RPCBufferUsage[senderPlayerID];
    // The server's own calls are taken out of the total, so they do not eat into the players'
    // share: of 5000 bytes with 2000 from the server, 3000 count. Exactly reaching a limit is
    // still allowed.
    const size_t ofPlayers = m_RPCBufferBytes - GetBufferedRPCBytesOf(m_PlayerID);
    if (usage.bytes + bytes > m_MaxBufferedRPCBytesPerPlayer)
    {
        if (!usage.refusalLogged)
            NetLogError(nullptr,
                        "RPC '%s' of player %d was not added to the RPC buffer: the player's buffered calls would "
                        "exceed %llu bytes. Its later buffered calls are not kept either until some of its calls are "
                        "removed from the buffer.",
                        name, senderPlayerID, static_cast<unsigned long long>(m_MaxBufferedRPCBytesPerPlayer));
        // One line until ForgetBufferedRPC clears the flag; otherwise a player at its limit would
        // cause a line for each further call.
        usage.refusalLogged = true;
        return false;
    }
    if (ofPlayers + bytes > m_MaxBufferedRPCBytes)
    {
        if (!m_RPCBufferFullLogged)
            NetLogError(nullptr,
                        "RPC '%s' of player %d was not added to the RPC buffer: the buffered calls of all players "
                        "would exceed %llu bytes. Later buffered calls of players are not kept either until some calls "
                        "are removed from the buffer.",
                        name, senderPlayerID, static_cast<unsigned long long>(m_MaxBufferedRPCBytes));
        m_RPCBufferFullLogged = true;
        return false;
    }
    return true;
}

// Undoes the tallies AddRPCToBuffer made for an entry. The entry must still be whole, since its
// ids and sizes are worked out again from its contents, so this comes before it is moved or
// erased.
void NetworkManager::ForgetBufferedRPC(const BufferedRPC& entry)
{
    std::vector<uint32_t> ids;
    CollectBufferedViewIDs(entry, ids);
    for (uint32_t id : ids)
    {
        // An id whose last use goes leaves the map, so the map holds just the ids that buffered
        // calls still name.
        const auto use = m_BufferedViewIDUses.find(id);
        if (use != m_BufferedViewIDUses.end() && --use->second == 0)
            m_BufferedViewIDUses.erase(use);
    }
    const size_t bytes = BufferedRPCBytes(entry.name.size(), entry.parameters.size());
    const auto found = m_RPCBufferUsage.find(entry.sender);
    if (found != m_RPCBufferUsage.end())
    {
        // Taking away no more than is there keeps the unsigned tally from wrapping to a huge
        // value, which would refuse all the player's later calls.
        found->second.bytes -= std::min(found->second.bytes, bytes);
        // Room has been made, so the next refusal is news again and gets its line.
        found->second.refusalLogged = false;
        if (found->second.bytes == 0)
            m_RPCBufferUsage.erase(found);
    }
    m_RPCBufferBytes -= std::min(m_RPCBufferBytes, bytes);
    m_RPCBufferFullLogged = false;
}

// Sends a call on to one named player, stamped with the server's present time. A player that has
// left in the meantime gets an error line and nothing is sent.
void NetworkManager::RelayRPCToPlayer(const char* name, const BitStream* parameters, int32_t playerID)
{
    const PlayerRecord* record = nullptr;
    for (const PlayerRecord& candidate : m_Players)
    {
        if (candidate.playerID == playerID)
        {
            record = &candidate;
            break;
        }
    }
    if (record == nullptr)
    {
        NetLogError(nullptr, "Couldn't relay RPC call '%s' because the player %d is not connected", name, playerID);
        return;
    }
    const uint64_t now = NetPeer::GetTimeMs();
    if (record->relayed)
        NetLogFull(nullptr, "Server sending proxied relay specific target RPC '%s' to %s", name, record->address.ToString().c_str());
    if (!SendRPCTo(*record, name, parameters, &now))
        NetLogError(nullptr, "Couldn't relay RPC call '%s'", name);
}

// Stores a call for players who join later and counts its bytes and view ids. The caller has
// checked any limits; ForgetBufferedRPC is the counterpart when the entry goes.
void NetworkManager::AddRPCToBuffer(const char* name, int32_t senderPlayerID, const NetworkViewID& viewID, uint32_t group,
                                    const BitStream* parameters, const std::vector<NetworkViewID>* argumentViewIDs)
{
    m_RPCBuffer.emplace_back();
    BufferedRPC& entry = m_RPCBuffer.back();
    entry.name = name;
    entry.viewID = viewID;
    entry.sender = senderPlayerID;
    entry.group = group;
    // Whole bytes: a call replayed from the buffer carries its last byte's padding.
    if (parameters != nullptr)
        entry.parameters.assign(parameters->GetData(), parameters->GetData() + parameters->GetNumberOfBytesUsed());
    if (argumentViewIDs != nullptr)
        entry.argumentViewIDs = *argumentViewIDs;
    const size_t bytes = BufferedRPCBytes(entry.name.size(), entry.parameters.size());
    m_RPCBufferUsage[senderPlayerID].bytes += bytes;
    m_RPCBufferBytes += bytes;
    std::vector<uint32_t> ids;
    CollectBufferedViewIDs(entry, ids);
    // Counts uses and not just presence, because several buffered calls may name the same id and
    // removing one must not free it for the others.
    for (uint32_t id : ids)
        ++m_BufferedViewIDUses[id];
    NetLogInfo(nullptr, "Added RPC '%s' to buffer.", name);
}

void NetworkManager::SendBufferedRPCsTo(const PlayerRecord& joiner)
{
    // A send that fails logs, and a log handler may add calls to the buffer,
    // remove some or disconnect (the record named was then freed): the record
    // is a copy, and each call is taken from the buffer as it stands.
    const PlayerRecord record = joiner;
    // The calls go out with the time of the join, not the time they were first made.
    const uint64_t now = NetPeer::GetTimeMs();
    // Goes by index and reads the size anew each time, as a log handler may grow or shrink the
    // buffer and would leave an iterator dangling.
    for (size_t i = 0; i < m_RPCBuffer.size(); ++i)
    {
        // A log handler of an earlier failed send may have dropped the joiner.
        if (m_RPCBuffer[i].name == "__RPCNetworkInstantiate" && FindPlayerByID(record.playerID) != nullptr)
        {
            // The joiner is about to create this object, so it is noted as a holder of the
            // object's view ids until DropPlayer takes it out again.
            std::vector<uint32_t> ids;
            CollectBufferedViewIDs(m_RPCBuffer[i], ids);
            // This server's own batches never go out again.
            for (uint32_t id : ids)
            {
                if (ViewIDOwner(NetworkViewID::MakeAllocatedID(id)) != m_PlayerID)
                    m_PlayerHeldViewIDs[id].insert(record.playerID);
            }
        }
        // Name and parameters are taken out before the send, since the entry may be moved or freed
        // while it runs.
        const std::string name = m_RPCBuffer[i].name;
        const BitStream parameters(m_RPCBuffer[i].parameters.data(), static_cast<uint32_t>(m_RPCBuffer[i].parameters.size()), true);
        if (!SendRPCTo(record, name.c_str(), &parameters, &now))
            NetworkManagerError(record.relayed ? "Couldn't send buffered RPCs to proxied client" : "Couldn't send buffered RPCs to client");
    }
}

// Removes buffered calls matching player, view and group mask. A playerID of -1 matches any player
// and a default view id any view. The buffer is the server's, so a client sends the same three
// values there instead, and HandleRemoveRPCs reads them.
void NetworkManager::RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        // A stream of its own: m_Stream may hold the packet being read (a
        // state a script reads as it asks for this), which must not be
        // overwritten.
        BitStream request;
        request.Write(static_cast<uint8_t>(kNetMsgRemoveRPCs));
        request.Write(playerID);
        viewID.Pack(request);
        request.Write(groupMask);
        if (m_Peer.Send(request, kNetReliableOrdered, m_ServerAddress, false))
            NetLogInfo(nullptr, "Sent remove RPCs player command to server");
        else
            NetLogError(nullptr, "Failed to send remove RPCs command to network");
        return;
    }
    const bool anyView = viewID == NetworkViewID();
    // One pass that moves the kept entries up in order: erasing each match
    // where it stands would move the rest of the buffer once per match.
    // Nothing is logged during it: a log handler may add calls to the buffer
    // or remove some, and the pass would go on over moved or freed entries.
    std::vector<BufferedRPC> removed;
    size_t kept = 0;
    for (size_t i = 0; i < m_RPCBuffer.size(); ++i)
    {
        BufferedRPC& entry = m_RPCBuffer[i];
        // Groups wrap at 32 as in the send masks: group 33 tests bit 1, so a mask of binary 10
        // matches it.
        const bool matches = ((groupMask >> (entry.group % 32)) & 1) != 0 && (anyView || entry.viewID == viewID) &&
                             (playerID == -1 || entry.sender == playerID);
        if (!matches)
        {
            // Nothing has been removed yet while kept equals i, and moving an entry onto itself
            // could empty it. With entries 1 and 3 of five removed, 0, 2 and 4 end at 0, 1 and 2
            // and kept is 3.
            if (kept != i)
                m_RPCBuffer[kept] = std::move(entry);
            ++kept;
            continue;
        }
        // Before the move on the next line, which would leave the name and parameters empty and
        // the tallies uncorrected.
        ForgetBufferedRPC(entry);
        removed.push_back(std::move(entry));
    }
    // What is left past the kept entries has been moved from and is cut off in one go. Only after
    // this is the buffer whole again and logging allowed.
    m_RPCBuffer.erase(m_RPCBuffer.begin() + static_cast<std::ptrdiff_t>(kept), m_RPCBuffer.end());
    for (const BufferedRPC& entry : removed)
        NetLogInfo(nullptr, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", entry.name.c_str(),
                   entry.viewID.ToString().c_str(), entry.sender, static_cast<int>(entry.group));
    NetLogInfo(nullptr, "%d RPC function were removed with RemoveRPC", static_cast<int>(removed.size()));
}

// Server side of a client's RemoveRPCs. The fields are read in the order written there: message
// id, player id, view id, group mask.
void NetworkManager::HandleRemoveRPCs()
{
    m_Stream.SetData(m_Packet->data, m_Packet->length);
    uint8_t id = 0;
    int32_t playerID = -1;
    NetworkViewID viewID;
    uint32_t groupMask = 0;
    if (!m_Stream.Read(id) || !m_Stream.Read(playerID) || !viewID.Unpack(m_Stream) || !m_Stream.Read(groupMask))
    {
        NetLogError(nullptr, "A request to remove RPCs from %s was too short and was ignored.", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    // A client removes only its own calls, whatever player it names.
    const int32_t sender = GetPlayerIDForAddress(m_Packet->systemAddress);
    // The test must come before the removal: RemoveRPCs takes -1 for any player, so an unknown
    // sender would clear everyone's buffered calls.
    if (sender == -1)
    {
        NetLogError(nullptr, "A request to remove RPCs from %s was ignored: it is not a connected player.", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    // A request naming someone else is logged but still carried out for the sender's own calls,
    // with the view and groups it gave.
    if (playerID != sender)
        NetLogError(nullptr, "A request of player %d to remove the RPCs of player %d removes only its own.", sender, playerID);
    RemoveRPCs(sender, viewID, groupMask);
}
