/*
 * Registers this host's game with a master server and fetches lists of other hosts from it.
 * Registration runs over the network manager's peer and queries over m_QueryPeer, and both work in
 * two steps. A call without a link stores its data, starts a connection and raises a pending flag;
 * the "accepted" packet then lowers the flag and repeats the call, which can now send.
 * NetworkUpdate drives the periodic row updates and drains the query peer, and both peers' packets
 * end in HandleMasterServerPacket. Registration and queries share m_MasterServerAddress and
 * m_GameType, so a redirect or a new game type affects both.
 */
#include "Runtime/Network/MasterServerInterface.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Platform/NetPeer/NetPeerProtocol.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPing.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(MasterServerInterface, &ProduceObject<MasterServerInterface>, false)

namespace
{
// A registration or update sent less than this long ago is not sent again.
constexpr double kRegistrationIntervalSeconds = 2.0;
// The query peer goes this long after the last query.
constexpr double kQueryPeerIdleSeconds = 20.0;

// The index of a cell ties four tables together: these names, kHostRowTypes, and the numbers and
// texts arrays in RefreshHostRow. A column that is added or moved must change in all of them, and
// ReplyColumn must follow.
const char* const kHostRowNames[MasterServerInterface::kHostRowCells] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
const uint8_t kHostRowTypes[MasterServerInterface::kHostRowCells] = {kNetCellNumeric, kNetCellText,    kNetCellNumeric, kNetCellNumeric,
                                                                     kNetCellNumeric, kNetCellBinary, kNetCellNumeric, kNetCellText};
// A reply row carries the host row's cells shifted by four: "Port" is cell 6 when sent and column
// 10 when read back. The guid in column 12 has no counterpart in the row this host sends.
// kReplyColumns is the smallest width DecodeHostList accepts; wider tables pass.
enum ReplyColumn
{
    kReplyNat = 4,
    kReplyGameName = 5,
    kReplyConnected = 6,
    kReplyLimit = 7,
    kReplyPassword = 8,
    kReplyAddresses = 9,
    kReplyPort = 10,
    kReplyComment = 11,
    kReplyGuid = 12,
    kReplyColumns = 13,
};

// Without a network manager the level is 0, so level 0 lines are still logged and the more
// detailed ones are dropped.
int MasterServerDebugLevel()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}

// Logs whatever the debug level is, unlike MasterServerLog, which compares its level first.
void MasterServerError(const std::string& line)
{
    LogMessage(line.c_str(), 0, "", 0, kLogModeError, 0, 0);
}

// NetLogError, NetLogInfo and NetLogFull of the network manager's levels.
void MasterServerLog(int level, const std::string& line)
{
    if (MasterServerDebugLevel() >= level)
        LogMessage(line.c_str(), 0, "", 0, level == 0 ? kLogModeError : kLogModeLog, 0, 0);
}

// For kOnMasterServerEvent the value is a MasterServerEvent. For the connection messages it is
// either the id of the packet that brought the news or a negative code for a failure on this side:
// -5 when the registration connect is refused, -2 when the query peer cannot start, -3 when its
// connect is refused.
void MasterServerNotify(const MessageIdentifier& message, int32_t value)
{
    SendMessageToAllActiveGameObjects(message, MessageData::FromInt(value));
}

// A numeric cell as an int32: truncated, out-of-range values clamped and NaN 0.
int32_t MasterServerCellInt(const NetTableCell& cell)
{
    // An absent cell and a cell of another type also read as 0, so a caller cannot tell them from
    // a real zero. DecodeHostList relies on this to reject rows without a port.
    if (!cell.present || cell.type != kNetCellNumeric || std::isnan(cell.number))
        return 0;
    // Converting a double outside the int32 range is undefined behaviour in C++, so both ends are
    // cut off before the cast. 3000000000.0 gives 2147483647, while 3.9 gives 3 and -3.9 gives -3.
    if (cell.number >= 2147483647.0)
        return 2147483647;
    // The lowest int32 is written as a subtraction because the literal 2147483648 does not fit an
    // int.
    if (cell.number <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(cell.number);
}

// The length is not looked at: an empty text cell passes, so callers that need content must test
// the length too.
bool MasterServerCellHolds(const NetTableCell& cell, uint8_t type)
{
    return cell.present && cell.type == type;
}
} // namespace

MasterServerInterface* MasterServerInterface::Get()
{
    // A stand-in of the same class id may hold the slot in tests.
    return dynamic_cast<MasterServerInterface*>(ManagerSlotAt(kMasterServerInterfaceSlot));
}

// Null when the slot holds no MasterServerInterface, so callers must check the result.
MasterServerInterface* GetMasterServerInterface()
{
    return MasterServerInterface::Get();
}

MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_QueryPeer(new NetPeer), m_RegistrationClient(new LightweightDatabaseClient)
{
    // A binary address of 0 marks the address as not set yet; it can still be set directly, by a
    // redirect, or by resolving the host name.
    m_MasterServerAddress.binaryAddress = 0;
    m_MasterServerAddress.port = kDefaultMasterServerPort;
    // Names and types are set here so that GetHostRow shows proper columns before the first
    // RefreshHostRow fills in values.
    for (int i = 0; i < kHostRowCells; ++i)
    {
        m_HostRow[i].columnName = kHostRowNames[i];
        m_HostRow[i].columnType = kHostRowTypes[i];
    }
    // Idle time for the query peer counts from construction, not from time zero.
    m_LastQueryTime = GetNetworkRealtime();
}

MasterServerInterface::~MasterServerInterface()
{
    // The registration client is a plugin of the manager's peer, which this object does not own.
    // It has to be detached before it is deleted, or that peer would keep a pointer to freed
    // memory.
    if (NetPeer* peer = m_RegistrationClient->GetPeer())
        peer->DetachPlugin(m_RegistrationClient.get());
    m_RegistrationClient.reset();
    m_QueryPeer->Shutdown(0);
    // Members are destroyed in reverse order of declaration, so m_QueryClient would go before
    // m_QueryPeer, the peer it is attached to. Resetting the peer here ends it while its plugin
    // still exists.
    m_QueryPeer.reset();
}

bool MasterServerInterface::ResolveMasterServerAddress()
{
    return NetworkManager::ResolveAddress(m_MasterServerAddress, m_MasterServerHostName,
                                          "Cannot resolve master server address, you must be connected to the internet before using it or set "
                                          "the address to something accessible to you.");
}

// The test is against the current m_MasterServerAddress, so after a redirect a link to the earlier
// server no longer counts. It serves the manager's peer as well as the query peer.
bool MasterServerInterface::MasterServerIsLinked(NetPeer& peer) const
{
    return peer.IsActive() && peer.IsConnected(m_MasterServerAddress);
}

// ---- registration -------------------------------------------------------------------

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment)
{
    const double now = GetNetworkRealtime();
    // Calls made during a connection attempt or too soon after the last send are dropped without
    // an event. With a last update at 10.0 s, a call at 11.5 is ignored and one at 12.0 goes
    // through. m_UpdateSent keeps the interval from applying before anything was sent.
    if (m_ConnectingForRegistration || (m_UpdateSent && now - m_LastUpdateTime < kRegistrationIntervalSeconds))
        return;
    NetworkManager* manager = GetNetworkManager();
    if (gameType.empty())
    {
        MasterServerError("Empty game type given during host registration, aborting");
        MasterServerNotify(kOnMasterServerEvent, kRegistrationFailedGameType);
        return;
    }
    if (gameName.empty())
    {
        MasterServerError("Empty game name given during host registration, aborting");
        MasterServerNotify(kOnMasterServerEvent, kRegistrationFailedGameName);
        return;
    }
    // The port the manager reports goes into the row and is what clients are told, so a port of 0
    // means there is nothing to register yet.
    if (manager == nullptr || manager->GetPort() == 0)
    {
        MasterServerError("It's not possible to register a host until it is running.");
        MasterServerNotify(kOnMasterServerEvent, kRegistrationFailedNoServer);
        return;
    }
    // Stored before the link is checked: when the link is still being made, the "accepted" packet
    // repeats this call with these three members.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    manager->GetPeer().AttachPlugin(m_RegistrationClient.get());
    if (!EnsureRegistrationConnection())
        return;
    // The result is ignored on purpose of an explicit registration: the row is sent even when no
    // cell has changed, whereas SendHostUpdate stops in that case.
    RefreshHostRow();
    // Taken after the link check, so a call that merely started a connection does not use up the
    // interval.
    m_LastUpdateTime = now;
    m_UpdateSent = true;
    SendRowUpdate(false);
    MasterServerLog(2, FormatString("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
                                    m_HostRow[0].value.number != 0.0 ? "" : "non-", m_GameName.c_str(),
                                    static_cast<int>(m_HostRow[2].value.number), static_cast<int>(m_HostRow[3].value.number),
                                    m_HostRow[4].value.number != 0.0 ? "password protected" : "not password protected", m_Comment.c_str()));
    // Means that a row was sent, not that the server confirmed it; the confirmation is the row
    // identifier, which sets m_RowID. From here on NetworkUpdate sends the periodic updates.
    m_Registered = true;
}

// True means the caller may send at once. False covers a failed resolve as well as a link that is
// not up yet, so callers return without sending and leave the rest to the packet handler.
bool MasterServerInterface::EnsureRegistrationConnection()
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr || !ResolveMasterServerAddress())
        return false;
    NetPeer& peer = manager->GetPeer();
    if (MasterServerIsLinked(peer))
        return true;
    if (!peer.IsConnected(m_MasterServerAddress) &&
        !peer.Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, nullptr, 0))
    {
        MasterServerError("Internal error while attempting to connect to master server\n");
        MasterServerNotify(kOnFailedToConnectToMasterServer, -5);
    }
    MasterServerLog(1, FormatString("Attempting to connect to master server at %s:%d", m_MasterServerAddress.ToString(false).c_str(),
                                    static_cast<int>(m_MasterServerAddress.port)));
    m_ConnectingForRegistration = true;
    return false;
}

// Rebuilds the row from the manager's current state and returns true if a cell differs from the
// stored row. The new values are stored in the same step, so a caller that gets true has to send
// the row: the next call will see no difference.
bool MasterServerInterface::RefreshHostRow()
{
    const NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
        return false;
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressBytes];
    const int32_t count = GetIPs(addresses);
    if (count == 0)
        MasterServerError("Could not retrieve internal IP address. Host registration failed.");
    // A host that is not a dedicated server counts itself as a player. With 3 connections and a
    // maximum of 8 it reports 4 of 9; a dedicated one reports 3 of 8.
    const int32_t own = m_DedicatedServer ? 0 : 1;
    const double numbers[kHostRowCells] = {manager->GetUseNat() ? 1.0 : 0.0,
                                           0.0,
                                           static_cast<double>(manager->GetConnectionCount() + own),
                                           static_cast<double>(manager->GetMaxConnections() + own),
                                           manager->IsPasswordProtected() ? 1.0 : 0.0,
                                           0.0,
                                           static_cast<double>(manager->GetPort()),
                                           0.0};
    // The addresses travel as one binary cell of fixed-size slots placed end to end, the layout
    // DecodeHostList splits again. The explicit length keeps the zero bytes inside the slots; no
    // addresses give an empty cell.
    const std::string addressCell(&addresses[0][0], static_cast<size_t>(count) * kInterfaceAddressBytes);
    const std::string* texts[kHostRowCells] = {nullptr, &m_GameName, nullptr, nullptr, nullptr, &addressCell, nullptr, &m_Comment};
    bool unchanged = true;
    // A non-null text marks a cell compared by its bytes, the others are compared as numbers.
    // Exact comparison of the doubles works because they all come from integers or flags. The loop
    // ends at the first difference.
    for (int i = 0; i < kHostRowCells && unchanged; ++i)
        unchanged = texts[i] != nullptr ? m_HostRow[i].value.bytes == *texts[i] : m_HostRow[i].value.number == numbers[i];
    if (unchanged)
        return false;
    // All cells are written, not just the changed one, because the comparison stopped at the first
    // difference and the whole row is sent.
    for (int i = 0; i < kHostRowCells; ++i)
    {
        m_HostRow[i].columnName = kHostRowNames[i];
        m_HostRow[i].columnType = kHostRowTypes[i];
        m_HostRow[i].value.number = numbers[i];
        m_HostRow[i].value.bytes = texts[i] != nullptr ? *texts[i] : std::string();
    }
    return true;
}

void MasterServerInterface::SendRowUpdate(bool withRowID)
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
        return;
    // Attached here as well as in RegisterHost, because UnregisterHost may have detached the
    // client since.
    manager->GetPeer().AttachPlugin(m_RegistrationClient.get());
    if (!m_RegistrationClient->UpdateRow(m_GameType.c_str(), m_Version, sizeof(m_Version), 1, withRowID, m_RowID, m_HostRow, kHostRowCells,
                                         m_MasterServerAddress))
        MasterServerLog(0, "Failed to send host registration to the master server.");
}

void MasterServerInterface::SendHostUpdate()
{
    if (!EnsureRegistrationConnection())
        return;
    // The link has to be checked before this. RefreshHostRow stores the new values, so calling it
    // without a link would swallow the change, and the next update would find nothing new to send.
    if (!RefreshHostRow())
        return;
    m_LastUpdateTime = GetNetworkRealtime();
    m_UpdateSent = true;
    // -1 means that no identifier has arrived from the master server, so there is no known row to
    // name.
    if (m_RowID == -1)
    {
        SendRowUpdate(false);
        MasterServerLog(1, "Sent new host update to master server");
    }
    else
    {
        SendRowUpdate(true);
        MasterServerLog(1, FormatString("Sent host update to master server with identifier %d", m_RowID));
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManager();
    if (manager != nullptr)
    {
        NetPeer& peer = manager->GetPeer();
        // Without a link no removal is sent, and just the local state below is reset.
        if (MasterServerIsLinked(peer))
        {
            peer.AttachPlugin(m_RegistrationClient.get());
            m_RegistrationClient->RemoveRow(m_GameType.c_str(), m_RowID, m_MasterServerAddress);
        }
        if (manager->IsServer())
            peer.DetachPlugin(m_RegistrationClient.get());
    }
    // Cleared after RemoveRow, which needs both the game type and the row identifier to name the
    // row.
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

// ---- queries ------------------------------------------------------------------------------

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Set before any check, so even a call that is dropped or refused keeps the query peer open
    // for another idle period.
    m_LastQueryTime = GetNetworkRealtime();
    // One attempt runs at a time. A call during it is dropped together with its game type; the
    // query that follows the connection uses the type stored by the earlier call.
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        MasterServerError("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    if (!ResolveMasterServerAddress())
        return;
    // The answer comes later as a kDatabaseQueryReply packet, which fills the host list and sends
    // kHostListReceived.
    if (MasterServerIsLinked(*m_QueryPeer))
    {
        m_QueryClient.QueryTable(m_GameType.c_str(), m_Version, sizeof(m_Version), m_MasterServerAddress);
        return;
    }
    // The peer stays active between queries until NetworkUpdate closes it for idleness, so it is
    // started here when needed. It takes over the manager's timeouts if there is a manager.
    if (!m_QueryPeer->IsActive())
    {
        if (NetworkManager* manager = GetNetworkManager())
            m_QueryPeer->SetTimeouts(manager->GetPeer().GetTimeouts());
        if (!m_QueryPeer->Startup(1, 0, nullptr))
        {
            MasterServerNotify(kOnFailedToConnectToMasterServer, -2);
            return;
        }
    }
    m_QueryPeer->AttachPlugin(&m_QueryClient);
    if (!m_QueryPeer->Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, nullptr, 0))
    {
        if (m_QueryPeer->NumberOfConnections() < 1)
        {
            MasterServerError("Internal error while attempting to connect to master server.");
            MasterServerNotify(kOnFailedToConnectToMasterServer, -3);
        }
        else
            MasterServerError("Internal error while connecting to master server. Too many connected peers.");
        // No attempt runs: a later query starts one.
        return;
    }
    // Raised last, when an attempt is really running. Raised earlier, a failed start or connect
    // would leave it set, and later queries would be dropped.
    m_QueryPending = true;
}

void MasterServerInterface::ShutdownQueryPeer()
{
    m_QueryPeer->Shutdown(200);
    m_QueryPeer->DetachPlugin(&m_QueryClient);
}

// Builds the hosts in a local vector and swaps it in at the end, so the old list stays until the
// whole table has been read. A bad row costs just that row; a table that is too narrow or broken
// empties the list.
bool MasterServerInterface::DecodeHostList(const uint8_t* data, uint32_t length)
{
    NetTableReader reader;
    if (!reader.Begin(data, length))
    {
        m_HostList.clear();
        return false;
    }
    // Without the reply's columns no row names a host: refused at once, not
    // with a line for each of up to a quarter million rows a reply may hold.
    if (reader.GetColumns().size() < kReplyColumns)
    {
        MasterServerError(FormatString("The host list from the master server was ignored: it has %u columns, fewer than the %d of a host "
                                       "list.",
                                       static_cast<unsigned>(reader.GetColumns().size()), static_cast<int>(kReplyColumns)));
        m_HostList.clear();
        return false;
    }
    // Malformed rows are logged one by one up to this many, the rest counted
    // in one line.
    constexpr uint32_t kLoggedMalformedRows = 16;
    uint32_t malformedRows = 0;
    std::vector<HostData> hosts;
    // The count is the sender's word: room is made for what a list commonly
    // holds, and grows with the hosts read.
    hosts.reserve(std::min<uint32_t>(reader.GetRowCount(), 256));
    std::vector<NetTableCell> cells;
    uint32_t rowID = 0;
    while (reader.NextRow(rowID, cells))
    {
        // The width is tested first because the tests after it index the cells. Name, addresses,
        // port and guid are required; the NAT kind, player counts, password flag and comment may
        // be missing and then read as 0 or empty. A port of 0.4 truncates to 0, so its row is
        // skipped too.
        if (cells.size() < kReplyColumns || !MasterServerCellHolds(cells[kReplyGameName], kNetCellText) ||
            !MasterServerCellHolds(cells[kReplyAddresses], kNetCellBinary) || cells[kReplyAddresses].length == 0 ||
            MasterServerCellInt(cells[kReplyPort]) == 0 || !MasterServerCellHolds(cells[kReplyGuid], kNetCellText))
        {
            if (++malformedRows <= kLoggedMalformedRows)
                MasterServerError("Received malformed data in the host list from the master server\n");
            continue;
        }
        hosts.emplace_back();
        HostData& host = hosts.back();
        host.useNat = MasterServerCellInt(cells[kReplyNat]);
        // The type is not read from the row: each host gets the type currently stored here.
        host.gameType = m_GameType;
        host.gameName.assign(cells[kReplyGameName].bytes, cells[kReplyGameName].length);
        host.connectedPlayers = MasterServerCellInt(cells[kReplyConnected]);
        host.playerLimit = MasterServerCellInt(cells[kReplyLimit]);
        const NetTableCell& addresses = cells[kReplyAddresses];
        // A cell that is not a whole number of slots cannot be split reliably. The host stays in
        // the list, but with no addresses.
        if (addresses.length % kInterfaceAddressBytes != 0)
            MasterServerError(FormatString("Malformed data inside IP information packet. Size was %f", static_cast<double>(addresses.length)));
        else
        {
            const uint32_t slots = addresses.length / kInterfaceAddressBytes;
            host.IP.reserve(slots);
            for (uint32_t slot = 0; slot < slots; ++slot)
            {
                const char* text = addresses.bytes + slot * kInterfaceAddressBytes;
                // An empty slot ends the list: of three slots with an empty second one, just the
                // first is kept.
                if (text[0] == '\0')
                    break;
                // The bound matters because an address that fills its whole slot has no
                // terminator, and an unbounded length would run into the next slot or past the
                // cell.
                host.IP.emplace_back(text, strnlen(text, kInterfaceAddressBytes));
            }
        }
        host.port = MasterServerCellInt(cells[kReplyPort]);
        host.passwordProtected = MasterServerCellInt(cells[kReplyPassword]) != 0;
        if (MasterServerCellHolds(cells[kReplyComment], kNetCellText))
            host.comment.assign(cells[kReplyComment].bytes, cells[kReplyComment].length);
        host.guid.assign(cells[kReplyGuid].bytes, cells[kReplyGuid].length);
    }
    if (malformedRows > kLoggedMalformedRows)
        MasterServerError(FormatString("%u more rows of malformed data in the host list from the master server were skipped",
                                       malformedRows - kLoggedMalformedRows));
    // NextRow returns false at the end of the table and also when reading fails, so this check
    // tells the two apart. Hosts read before the failure are discarded.
    if (reader.Failed())
    {
        m_HostList.clear();
        return false;
    }
    m_HostList.swap(hosts);
    return true;
}

// ---- the master server's messages ------------------------------------------------------------

void MasterServerInterface::HandleMasterServerPacket(const NetPacket& packet)
{
    // A null peer never equals m_QueryPeer, so packets handed in through this overload are treated
    // as coming over the manager's peer.
    HandleMasterServerPacket(packet, nullptr);
}

void MasterServerInterface::HandleMasterServerPacket(const NetPacket& packet, const NetPeer* via)
{
    // Counts packets from both peers, including empty ones that are dropped just below.
    ++m_PacketsReceived;
    if (packet.length == 0 || packet.data == nullptr)
        return;
    NetworkManager* manager = GetNetworkManager();
    const bool queryPeer = via == m_QueryPeer.get();
    const std::string sender = packet.systemAddress.ToString();
    BitStream stream(packet.data, packet.length, false);
    // Skips the message id, so the reads in the cases below start at the payload.
    stream.IgnoreBits(8);
    switch (packet.data[0])
    {
    case kNetIdConnectionRequestAccepted:
        MasterServerLog(1, FormatString("Connected to master server at %s", sender.c_str()));
        // Each link carries its own work: registrations the manager's peer,
        // queries the query peer's.
        if (m_ConnectingForRegistration && !queryPeer)
        {
            // Lowered before the call, because RegisterHost returns at once while it is set.
            m_ConnectingForRegistration = false;
            // The registration this link was made for goes out now, however
            // recently the last one went to an earlier master server.
            m_UpdateSent = false;
            // RegisterHost takes references and assigns these same members, so it is given copies
            // that do not alias them.
            const std::string gameType = m_GameType, gameName = m_GameName, comment = m_Comment;
            RegisterHost(gameType, gameName, comment);
        }
        if (m_QueryPending && queryPeer)
        {
            // As with registration, the flag has to go first or QueryHostList would return early.
            // The link is up now, so this second call sends the query.
            m_QueryPending = false;
            const std::string gameType = m_GameType;
            QueryHostList(gameType);
        }
        if (m_UpdatePending)
        {
            m_UpdatePending = false;
            SendHostUpdate();
        }
        return;
    case kNetIdConnectionAttemptFailed:
        MasterServerError(FormatString("Failed to connect to master server at %s", sender.c_str()));
        MasterServerNotify(kOnFailedToConnectToMasterServer, kNetIdConnectionAttemptFailed);
        // A failure ends the work of the peer it happened on; an attempt on the other peer goes
        // on.
        if (queryPeer)
            m_QueryPending = false;
        else
        {
            m_ConnectingForRegistration = false;
            m_Registered = false;
        }
        return;
    case kNetIdAlreadyConnected:
        MasterServerLog(0, "Already connected to the master server, the server probably hasn't cleaned up because of an abrupt disconnection.");
        MasterServerNotify(kOnFailedToConnectToMasterServer, kNetIdAlreadyConnected);
        m_QueryPending = false;
        return;
    case kNetIdDisconnectionNotification:
        MasterServerLog(1, "Disconnected from master server");
        MasterServerNotify(kOnDisconnectedFromMasterServer, kNetIdDisconnectionNotification);
        m_QueryPending = false;
        return;
    case kNetIdConnectionLost:
        // A server has to stay listed, so it reconnects instead of reporting the loss.
        // SendHostUpdate finds no link and starts one, and the "accepted" packet then registers
        // the game again from the stored names.
        if (manager != nullptr && manager->IsServer() && !queryPeer)
        {
            MasterServerLog(1, "Lost connection to master server, reconnecting and resending host info");
            m_ConnectingForRegistration = false;
            m_Registered = false;
            SendHostUpdate();
            return;
        }
        MasterServerError("Connection with master server lost");
        MasterServerNotify(kOnDisconnectedFromMasterServer, kNetIdConnectionLost);
        m_QueryPending = false;
        return;
    case kNetIdConnectionBanned:
        MasterServerError("Temporarily banned from the master server");
        MasterServerNotify(kOnFailedToConnectToMasterServer, kNetIdConnectionBanned);
        return;
    case NetPeerProtocol::kDatabaseQueryReply:
        MasterServerLog(1, "Incoming host list query response from master server.");
        // The length was checked to be at least 1 above, so the subtraction cannot wrap. The event
        // is sent whatever the result; after a table that could not be read, listeners find an
        // empty list.
        DecodeHostList(packet.data + 1, packet.length - 1);
        MasterServerNotify(kOnMasterServerEvent, kHostListReceived);
        return;
    case NetPeerProtocol::kDatabaseUnknownTable:
        MasterServerError("Unkown game type");
        return;
    case NetPeerProtocol::kDatabaseIncorrectPassword:
        MasterServerError("Incorrect master server password");
        return;
    case kMasterMsgRowIdentifier:
    {
        uint32_t rowID = 0;
        if (!stream.Read(rowID))
        {
            MasterServerError(FormatString("A row identifier from the master server at %s was too short.", sender.c_str()));
            return;
        }
        MasterServerLog(1, FormatString("Received identifier %u from master server", rowID));
        MasterServerNotify(kOnMasterServerEvent, kRegistrationSucceeded);
        // From now on SendHostUpdate names this row in its updates, and UnregisterHost removes it
        // by this number.
        m_RowID = static_cast<int32_t>(rowID);
        return;
    }
    case kMasterMsgRedirect:
    {
        SystemAddress master, facilitator;
        // Both addresses are read before anything changes, so a redirect that is cut short leaves
        // the current server and facilitator in place.
        if (!ReadRelayAddress(stream, master) || !ReadRelayAddress(stream, facilitator))
        {
            MasterServerError(FormatString("A redirect from the master server at %s was too short.", sender.c_str()));
            return;
        }
        // Kept because the member is overwritten below, while the old link still has to be closed
        // by its address.
        const SystemAddress previous = m_MasterServerAddress;
        if (manager != nullptr)
        {
            manager->ChangeFacilitatorAddress(facilitator);
            manager->SetPreviousMasterServerAddress(previous);
        }
        m_MasterServerAddress = master;
        m_ConnectingForRegistration = false;
        m_Registered = false;
        if (manager != nullptr && manager->IsServer())
        {
            manager->GetPeer().CloseConnection(previous, true);
            MasterServerLog(1, FormatString("Redirecting master server host updates to %s", master.ToString().c_str()));
            MasterServerLog(1, FormatString("Changing facilitator location to %s", facilitator.ToString().c_str()));
            // The new address has no link yet, so this starts the connection; the row goes out
            // when the new server accepts it.
            SendHostUpdate();
            return;
        }
        MasterServerLog(1, FormatString("Redirecting master server host list queries to %s", master.ToString().c_str()));
        MasterServerLog(1, FormatString("Changing facilitator location to %s", facilitator.ToString().c_str()));
        // The query peer is linked to the earlier server, so it is shut down and started afresh by
        // the query below. The pending flag must be lowered first, or that query would be dropped.
        ShutdownQueryPeer();
        m_QueryPending = false;
        const std::string gameType = m_GameType;
        QueryHostList(gameType);
        return;
    }
    case kMasterMsgText:
    {
        int32_t length = 0;
        if (!stream.Read(length))
        {
            MasterServerError(FormatString("A message from the master server at %s was too short.", sender.c_str()));
            return;
        }
        // Negative lengths have to end here: converted to unsigned, -1 would become 4294967295.
        if (length <= 0)
            return;
        // The length is checked against what arrived before any of it is read.
        if (static_cast<uint32_t>(length) > stream.GetNumberOfUnreadBits() / 8)
        {
            MasterServerError(FormatString("A message from the master server at %s names %d bytes but holds %u.", sender.c_str(), length,
                                           stream.GetNumberOfUnreadBits() / 8));
            return;
        }
        std::string text(static_cast<size_t>(length), '\0');
        stream.ReadBytes(&text[0], static_cast<uint32_t>(length));
        // The text up to a terminator it may carry.
        text.resize(strnlen(text.c_str(), text.size()));
        LogMessage(("Message from master server: " + text).c_str(), 0, "", 0, kLogModeLog, 0, 0);
        return;
    }
    default:
        MasterServerLog(0, FormatString("Unknown message from master server (%s) %d", sender.c_str(), packet.data[0]));
        return;
    }
}

// ---- every frame, and the quit -------------------------------------------------------------------

void MasterServerInterface::NetworkUpdate()
{
    if (m_QueryPeer == nullptr)
        return;
    const double now = GetNetworkRealtime();
    // A rate of 0 or less turns periodic updates off. With a rate of 10 and a last update at 100.0
    // s, the next one is due once the time passes 110.0. Nothing is sent while a connection
    // attempt is running, since its completion registers the row anyway.
    if (m_UpdateRate > 0 && m_Registered && now - m_LastUpdateTime > static_cast<double>(m_UpdateRate) && m_GameName.size() >= 2 &&
        !m_ConnectingForRegistration)
        SendHostUpdate();
    if (!m_QueryPeer->IsActive())
        return;
    // An idle query peer is closed here unless this host is registered or about to be. The next
    // QueryHostList starts it again.
    if (!m_Registered && !m_ConnectingForRegistration && now - m_LastQueryTime > kQueryPeerIdleSeconds)
        m_QueryPeer->Shutdown(50);
    // As the manager's pump: a master server that keeps sending must not
    // hold the frame; the rest wait in the peer, in order.
    for (int taken = 0; m_QueryPeer->IsActive() && taken < NetworkManager::kMaxPacketsPerUpdate; ++taken)
    {
        // Handling a packet can shut this peer down, as a redirect does, which is why the loop
        // tests IsActive again before each Receive.
        NetPacket* packet = m_QueryPeer->Receive();
        if (packet == nullptr)
            break;
        HandleMasterServerPacket(*packet, m_QueryPeer.get());
        // Given back after the handler returns, because the handler reads the packet's bytes in
        // place; what it keeps, such as the host list, is copied out.
        m_QueryPeer->DeallocatePacket(packet);
    }
}

// Puts the settings and state back to their starting values while the object lives on. The host
// name is kept, so the address can be resolved from it again. No row removal is sent from here;
// that is done by UnregisterHost.
void MasterServerInterface::NetworkOnApplicationQuit()
{
    m_QueryPeer->Shutdown(100);
    m_HostList.clear();
    m_MasterServerAddress.binaryAddress = 0;
    m_MasterServerAddress.port = kDefaultMasterServerPort;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_ConnectingForRegistration = false;
    m_QueryPending = false;
    m_RowID = -1;
    m_Registered = false;
    // With this cleared, the old m_LastUpdateTime no longer holds back the next registration.
    m_UpdateSent = false;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}
