/*
 * Runs real NetPeer endpoints that answer engine messages the way outside servers would, so that
 * tests can link to them over loopback. A test calls Start, connects a client to Address or Port,
 * and then calls Pump repeatedly; nothing is received or answered between pumps. Pump notes which
 * address each GUID came from and hands the packet to the virtual Handle, where each server parses
 * the message and replies through the shared m_Peer. What a server saw stays in public fields for
 * the test to check, and other public fields set how it answers.
 */
#pragma once
// Small stand-ins for the servers outside the engine that its networking
// talks to: a master server (the lightweight-database messages), a NAT
// facilitator, a proxy server and a connection tester. Each is one peer on
// 127.0.0.1 with an ephemeral port, serviced by its Pump on the test's thread.
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "Platform/NetPeer/BitStream.h"
#include "Platform/NetPeer/LightweightDatabase.h"
#include "Platform/NetPeer/NetPeer.h"
#include "Platform/NetPeer/NetPeerProtocol.h"
#include "Platform/NetPeer/StringCompressor.h"

namespace net_stand_in
{
// Roomy enough that a pump paused for a while keeps its links, short
// enough that a refused attempt ends quickly.
inline NetPeerTimeouts StandInTimeouts()
{
    // Four attempts 60 ms apart give up after about 240 ms, while a link survives at least 2000 ms
    // of silence, some twenty ping intervals of 100 ms.
    NetPeerTimeouts timeouts;
    timeouts.connectAttempts = 4;
    timeouts.connectAttemptIntervalMs = 60;
    timeouts.linkTimeoutMinimumMs = 2000;
    timeouts.linkTimeoutMaximumMs = 4000;
    timeouts.pingIntervalMs = 100;
    return timeouts;
}

// Base of the servers: it owns the peer, drains its packets and remembers who sent them. Derived
// classes override Handle and call the base version first, so that `received` stays complete.
class StandInServer
{
public:
    virtual ~StandInServer() { m_Peer.Shutdown(0); }
    bool Start(uint16_t maxConnections = 16)
    {
        // The timeouts are in place before the peer starts, so that the first link already runs
        // with them.
        m_Peer.SetTimeouts(StandInTimeouts());
        if (!m_Peer.Startup(maxConnections, 0, "127.0.0.1"))
            return false;
        // Startup sizes the peer; this call lets other peers use those places for incoming links.
        m_Peer.SetMaximumIncomingConnections(maxConnections);
        return true;
    }
    SystemAddress Address() const { return m_Peer.GetOwnAddress(); }
    uint16_t Port() const { return m_Peer.GetOwnPort(); }
    NetPeer& Peer() { return m_Peer; }
    // Every packet waiting, each through Handle.
    void Pump()
    {
        // Receive gives null once nothing waits, which ends the pump. Each packet goes back to the
        // peer after Handle returns, so a handler must copy what it wants to keep.
        while (NetPacket* packet = m_Peer.Receive())
        {
            // Handlers read data[0] without a check of their own, so an empty packet must not
            // reach them.
            if (packet->length > 0)
            {
                // Stored before Handle, so that a handler can already look up the sender. A GUID
                // that comes back from another address overwrites its old entry.
                m_Guids[packet->guid.g] = packet->systemAddress;
                Handle(*packet);
            }
            m_Peer.DeallocatePacket(packet);
        }
    }
    std::vector<uint8_t> received; // first bytes of the packets taken, in order

protected:
    virtual void Handle(NetPacket& packet) { received.push_back(packet.data[0]); }
    bool AddressOfGuid(uint64_t guid, SystemAddress& address) const
    {
        // Entries are not removed when a peer leaves, so a GUID that is found must also still be
        // connected to count as known.
        const auto found = m_Guids.find(guid);
        if (found == m_Guids.end() || !m_Peer.IsConnected(found->second))
            return false;
        address = found->second;
        return true;
    }
    NetPeer m_Peer;
    std::map<uint64_t, SystemAddress> m_Guids;
};

// Keeps one table of rows per game type. Columns of a reply: four of its
// own, the eight a host registers, in their order, and the host's GUID.
class StandInMasterServer : public StandInServer
{
public:
    // One registered host. `owner` is the address the update came from, and `cells` are kept in
    // the order the host sent them, because ReplyRow places them by position.
    struct Row
    {
        uint32_t id = 0;
        SystemAddress owner;
        std::string guidText;
        std::vector<NetCellUpdate> cells;
    };
    std::map<std::string, std::vector<Row>> tables;
    int updates = 0;
    int queries = 0;
    int removals = 0;
    std::vector<uint8_t> lastVersion; // the 3 bytes of the last query or update
    std::vector<NetCellUpdate> lastCells;
    bool lastHadRowID = false;
    int32_t lastRowID = -1;

    void SendRedirect(const SystemAddress& to, const SystemAddress& master, const SystemAddress& facilitator)
    {
        // The message is 13 bytes: the id 201, then two relay addresses of 6 bytes each, master
        // first.
        BitStream stream;
        stream.Write(static_cast<uint8_t>(201));
        WriteRelayAddress(stream, master);
        WriteRelayAddress(stream, facilitator);
        m_Peer.Send(stream, kNetReliableOrdered, to, false);
    }
    void SendText(const SystemAddress& to, const std::string& text)
    {
        // The text follows the id 202 and a 32-bit byte count, not the 16-bit count of
        // StringCompressor. "hello" makes 1 + 4 + 5 = 10 bytes.
        BitStream stream;
        stream.Write(static_cast<uint8_t>(202));
        stream.Write(static_cast<int32_t>(text.size()));
        stream.WriteBytes(text.data(), static_cast<uint32_t>(text.size()));
        m_Peer.Send(stream, kNetReliableOrdered, to, false);
    }

    static std::vector<NetTableColumn> ReplyColumns()
    {
        // The order is tied to the indexes in ReplyRow: a column added or moved here has to move
        // there too, along with the count of 13.
        return {{"Sender address", kNetCellText}, {"Sender port", kNetCellNumeric},   {"Row creation time", kNetCellNumeric},
                {"Row update time", kNetCellNumeric}, {"NAT", kNetCellNumeric},      {"Game name", kNetCellText},
                {"Connected players", kNetCellNumeric}, {"Player limit", kNetCellNumeric}, {"Password protected", kNetCellNumeric},
                {"IP address", kNetCellBinary},      {"Port", kNetCellNumeric},      {"Comment", kNetCellText},
                {"Host identifier", kNetCellText}};
    }
    static NetTableRow ReplyRow(const Row& row)
    {
        NetTableRow out;
        out.rowID = row.id;
        // All 13 cells are marked present, including the two time columns, 2 and 3, which keep
        // their default value.
        out.present.assign(13, true);
        out.cells.resize(13);
        out.cells[0].bytes = row.owner.ToString(false);
        out.cells[1].number = row.owner.port;
        // Registered cell 0 lands in column 4 (NAT) and cell 7 in column 11 (Comment). Cells past
        // the eighth are dropped, and a host that sent fewer leaves the remaining columns at their
        // defaults. The names the host sent are not compared with the column names.
        for (size_t i = 0; i < row.cells.size() && i < 8; ++i)
            out.cells[4 + i] = row.cells[i].value;
        out.cells[12].bytes = row.guidText;
        return out;
    }

protected:
    void Handle(NetPacket& packet) override
    {
        StandInServer::Handle(packet);
        // The stream reads the packet's bytes in place, which works because Pump frees the packet
        // only after Handle returns.
        BitStream in(packet.data, packet.length, false);
        uint8_t id = 0;
        in.Read(id);
        if (id == NetPeerProtocol::kDatabaseQuery)
            HandleQuery(in, packet);
        else if (id == NetPeerProtocol::kDatabaseUpdateRow)
            HandleUpdate(in, packet);
        else if (id == NetPeerProtocol::kDatabaseRemoveRow)
            HandleRemove(in);
        else if (id == kNetIdDisconnectionNotification || id == kNetIdConnectionLost)
        {
            // A host that leaves leaves the lists.
            for (auto& table : tables)
            {
                std::vector<Row>& rows = table.second;
                // Runs from the last row to the first, so that an erase shifts only rows already
                // visited. With three rows the order is 2, 1, 0.
                for (size_t i = rows.size(); i-- > 0;)
                {
                    if (rows[i].owner == packet.systemAddress)
                        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
        }
    }

private:
    void HandleQuery(BitStream& in, NetPacket& packet)
    {
        // Counted before parsing, so a malformed query counts too, whereas updates and removals
        // count only once they have been read in full.
        ++queries;
        lastVersion.assign(3, 0);
        char table[64];
        // After the id come 3 version bytes and the table name. The name has to fit 64 bytes with
        // its terminator; a longer one ends the query without an answer.
        if (!in.ReadBytes(lastVersion.data(), 3) || !StringCompressor::DecodeString(table, sizeof(table), in))
            return;
        BitStream out;
        // A table whose rows have all been removed is still found and answers with no rows. Only a
        // name not in `tables` gets the unknown-table message, which is a single id byte.
        const auto found = tables.find(table);
        if (found == tables.end())
        {
            out.Write(static_cast<uint8_t>(NetPeerProtocol::kDatabaseUnknownTable));
            m_Peer.Send(out, kNetReliableOrdered, packet.systemAddress, false);
            return;
        }
        std::vector<NetTableRow> rows;
        for (const Row& row : found->second)
            rows.push_back(ReplyRow(row));
        out.Write(static_cast<uint8_t>(NetPeerProtocol::kDatabaseQueryReply));
        WriteNetTable(out, ReplyColumns(), rows);
        m_Peer.Send(out, kNetReliableOrdered, packet.systemAddress, false);
    }
    void HandleUpdate(BitStream& in, NetPacket& packet)
    {
        lastVersion.assign(3, 0);
        char table[64];
        bool password = false, hasRowID = false;
        uint8_t mode = 0, count = 0;
        int32_t rowID = -1;
        // The fields are read in wire order, and the row id is on the wire only when the flag
        // before it is set. The short-circuit matters: reading an absent id would take the bits of
        // the count that follows.
        if (!in.ReadBytes(lastVersion.data(), 3) || !StringCompressor::DecodeString(table, sizeof(table), in) || !in.Read(password) ||
            !in.Read(mode) || !in.Read(hasRowID) || (hasRowID && !in.Read(rowID)) || !in.Read(count))
            return;
        // The count is one byte, so there are at most 255 cells. They are parsed into a local
        // vector first, so a message that breaks off halfway changes neither the tables nor the
        // last-update fields, apart from lastVersion.
        std::vector<NetCellUpdate> cells(count);
        for (NetCellUpdate& cell : cells)
        {
            char name[80];
            // The type has to be read before the value, since it decides how the value is laid
            // out.
            if (!StringCompressor::DecodeString(name, sizeof(name), in) || !in.Read(cell.columnType) ||
                !ReadNetCellValue(in, cell.columnType, cell.value))
                return;
            cell.columnName = name;
        }
        ++updates;
        lastCells = cells;
        lastHadRowID = hasRowID;
        lastRowID = rowID;
        std::vector<Row>& rows = tables[table];
        Row* row = nullptr;
        // A host has one row: its own by id, or without one the row it had.
        for (Row& candidate : rows)
        {
            // The address must match even when an id is given. A host that names an id belonging
            // to another host therefore gets a new row and cannot overwrite the other's.
            if (candidate.owner == packet.systemAddress && (!hasRowID || static_cast<int32_t>(candidate.id) == rowID))
                row = &candidate;
        }
        if (row == nullptr)
        {
            rows.push_back(Row());
            // Taken after the push_back, which may move the rows, and no row is added while the
            // pointer is in use.
            row = &rows.back();
            row->id = m_NextRowID++;
        }
        // An update replaces all the cells of a row instead of merging them, so a column left out
        // of it is gone from the next reply.
        row->owner = packet.systemAddress;
        row->guidText = packet.guid.ToString();
        row->cells = cells;
        BitStream out;
        // The reply is the id 200 and the row's id, which is how a host learns the number given to
        // its new row. Ids start at 1 and are not reused.
        out.Write(static_cast<uint8_t>(200));
        out.Write(row->id);
        m_Peer.Send(out, kNetReliableOrdered, packet.systemAddress, false);
    }
    // Unlike a query or an update, a removal has no version bytes before the table name. It gets
    // no answer, and it is counted even when no row has the id.
    void HandleRemove(BitStream& in)
    {
        char table[64];
        bool password = false;
        int32_t rowID = -1;
        if (!StringCompressor::DecodeString(table, sizeof(table), in) || !in.Read(password) || !in.Read(rowID))
            return;
        ++removals;
        std::vector<Row>& rows = tables[table];
        for (size_t i = 0; i < rows.size(); ++i)
        {
            if (static_cast<int32_t>(rows[i].id) == rowID)
            {
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }
    uint32_t m_NextRowID = 1;
};

// Arranges punch-through between two peers linked to it.
class StandInFacilitator : public StandInServer
{
protected:
    void Handle(NetPacket& packet) override
    {
        StandInServer::Handle(packet);
        // A request is exactly 9 bytes: the id and the wanted GUID, most significant byte first.
        if (packet.data[0] != NetPeerProtocol::kNatOpenRequest || packet.length != 9)
            return;
        uint64_t target = 0;
        // Each round moves the earlier bytes up by eight bits: bytes 01 02 give 0x01, then 0x0102.
        for (int i = 0; i < 8; ++i)
            target = (target << 8) | packet.data[1 + i];
        SystemAddress targetAddress;
        if (!AddressOfGuid(target, targetAddress))
        {
            uint8_t answer[9];
            // The refusal is the request with its id replaced, so the requester sees which GUID
            // could not be reached.
            std::memcpy(answer, packet.data, 9);
            answer[0] = NetPeerProtocol::kNatTargetNotConnected;
            m_Peer.Send(answer, sizeof(answer), kNetReliableOrdered, packet.systemAddress, false);
            return;
        }
        // Both sides are told in the same call, as punching through needs packets from both. Only
        // the requester gets the initiator flag.
        SendConnectAt(packet.systemAddress, target, targetAddress, true);
        SendConnectAt(targetAddress, packet.guid.g, packet.systemAddress, false);
    }

private:
    void SendConnectAt(const SystemAddress& to, uint64_t otherGuid, const SystemAddress& other, bool initiator)
    {
        // Layout: id at 0, GUID at 1 to 8, address at 9 to 12, port at 13 and 14, initiator flag
        // at 15.
        uint8_t message[16];
        message[0] = NetPeerProtocol::kNatConnectAt;
        // The shift goes from 56 down to 0, which puts the highest byte first, as Handle reads it
        // above.
        for (int i = 0; i < 8; ++i)
            message[1 + i] = static_cast<uint8_t>(otherGuid >> (56 - 8 * i));
        // The address is copied as it lies in memory, while the port is split by hand with its
        // high byte first: 10746 becomes 0x29, 0xFA.
        std::memcpy(message + 9, &other.binaryAddress, 4);
        message[13] = static_cast<uint8_t>(other.port >> 8);
        message[14] = static_cast<uint8_t>(other.port);
        message[15] = initiator ? 1 : 0;
        m_Peer.Send(message, sizeof(message), kNetReliableOrdered, to, false);
    }
};

// Relays between a server registered with it and the clients that ask for
// that server: 135 to the server, the inner message of 134 to its client.
class StandInProxy : public StandInServer
{
public:
    // The answer to a registration carries this port as it stands; no socket is opened on it here.
    uint16_t relayPort = 41000; // answered to a server's registration; 0 = none free
    int32_t version = 2;
    std::string lastPassword;   // of the last client's join request
    SystemAddress lastWanted;   // the server it asked for

protected:
    void Handle(NetPacket& packet) override
    {
        StandInServer::Handle(packet);
        const uint8_t id = packet.data[0];
        BitStream in(packet.data, packet.length, false);
        // Skips the id, already taken from data[0], so that each branch starts at its first field.
        in.IgnoreBits(8);
        if (id == 136)
        {
            BitStream out;
            out.Write(static_cast<uint8_t>(136));
            out.Write(version);
            out.Write(relayPort);
            // There is one server at a time: a later registration takes the place of the earlier
            // one, and all traffic from clients then goes to it.
            m_Server = packet.systemAddress;
            m_Peer.Send(out, kNetReliableOrdered, packet.systemAddress, false);
        }
        else if (id == 132)
        {
            // Protocol version, the server wanted, its password and the NAT
            // flag; those two stay here.
            int32_t protocol = 0, one = 0;
            SystemAddress wanted;
            bool hasPassword = false, nat = false;
            if (!in.Read(protocol) || !ReadRelayAddress(in, wanted) || !in.Read(hasPassword))
                return;
            lastPassword.clear();
            if (hasPassword)
            {
                uint64_t length = 0;
                // The 64-bit length is checked against the bytes left before the resize, so that a
                // damaged count cannot ask for a huge string.
                if (!in.Read(length) || length > in.GetNumberOfUnreadBits() / 8)
                    return;
                lastPassword.resize(static_cast<size_t>(length));
                in.ReadBytes(&lastPassword[0], static_cast<uint32_t>(length));
            }
            // Both values are read only to make sure the request is complete. A request that is
            // cut short here is not passed on and leaves lastWanted as it was.
            if (!in.Read(nat) || !in.Read(one))
                return;
            lastWanted = wanted;
            m_Clients.push_back(packet.systemAddress);
            BitStream out;
            // The server receives 135, the client's address, and then an inner message 131 with
            // the proxy's version and the client's protocol number.
            BeginRelayed(out, packet.systemAddress);
            out.Write(static_cast<uint8_t>(131));
            out.Write(version);
            out.Write(protocol);
            m_Peer.Send(out, kNetReliableOrdered, m_Server, false);
        }
        else if (id == 134)
        {
            SystemAddress client;
            if (!ReadRelayAddress(in, client))
                return;
            // The 7 bytes dropped are the id and the 6-byte client address. Both have been read by
            // now, so the length is at least 7 and the subtraction cannot wrap.
            m_Peer.Send(packet.data + 7, packet.length - 7, kNetReliableOrdered, client, false);
        }
        else if (id == 133 || id == kNetIdRpc)
        {
            // 133 is only a wrapper, so its id is dropped and the message inside goes on. A remote
            // procedure call is forwarded whole, its own id included.
            const uint32_t skip = id == 133 ? 1 : 0;
            BitStream out;
            BeginRelayed(out, packet.systemAddress);
            out.WriteBytes(packet.data + skip, packet.length - skip);
            m_Peer.Send(out, kNetReliableOrdered, m_Server, false);
        }
        else if (id == kNetIdDisconnectionNotification || id == kNetIdConnectionLost)
        {
            // When the server itself leaves there is nobody to tell. A client that leaves, with or
            // without notice, reaches the server as a relayed disconnection.
            if (packet.systemAddress == m_Server)
                return;
            BitStream out;
            BeginRelayed(out, packet.systemAddress);
            out.Write(static_cast<uint8_t>(kNetIdDisconnectionNotification));
            m_Peer.Send(out, kNetReliableOrdered, m_Server, false);
        }
    }

private:
    static void BeginRelayed(BitStream& out, const SystemAddress& client)
    {
        // Wraps a message for the server: whatever the caller writes next is the inner message,
        // and the address tells the server which client it came from.
        out.Write(static_cast<uint8_t>(135));
        WriteRelayAddress(out, client);
    }
    SystemAddress m_Server;
    std::vector<SystemAddress> m_Clients;
};

// Answers a NAT-type request with `natType`, and a reachability request by
// connecting back to the port named (or with 254 when `connectBack` is off);
// `silent` answers nothing.
class StandInConnectionTester : public StandInServer
{
public:
    uint8_t natType = 0;
    bool connectBack = true;
    bool silent = false;
    uint8_t strayFirst = 0; // non-zero: a message of this id goes before each answer
    int32_t requestedPort = -1;

protected:
    void Handle(NetPacket& packet) override
    {
        // Recorded before the `silent` check, so a test can see that a request arrived even when
        // it gets no answer.
        StandInServer::Handle(packet);
        if (silent)
            return;
        // Sent only ahead of the two requests answered below, so connection notices do not trigger
        // it. It lets a test check that a client passes over a message it did not expect.
        if (strayFirst != 0 && (packet.data[0] == NetPeerProtocol::kNatTypeRequest || packet.data[0] == 253))
            m_Peer.Send(&strayFirst, 1, kNetReliableOrdered, packet.systemAddress, false);
        if (packet.data[0] == NetPeerProtocol::kNatTypeRequest)
        {
            const uint8_t answer[2] = {NetPeerProtocol::kNatTypeAnswer, natType};
            m_Peer.Send(answer, sizeof(answer), kNetReliableOrdered, packet.systemAddress, false);
        }
        else if (packet.data[0] == 253)
        {
            BitStream in(packet.data, packet.length, false);
            in.IgnoreBits(8);
            int32_t port = 0;
            if (!in.Read(port))
                return;
            requestedPort = port;
            // The connection attempt is itself the answer, and no message goes over the existing
            // link. The address is the one the request came from, without its port, because the
            // port to try is the one in the request.
            if (connectBack)
                m_Peer.Connect(packet.systemAddress.ToString(false).c_str(), static_cast<uint16_t>(port), nullptr, 0);
            else
            {
                const uint8_t answer[1] = {254};
                m_Peer.Send(answer, sizeof(answer), kNetReliableOrdered, packet.systemAddress, false);
            }
        }
    }
};
} // namespace net_stand_in
