#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/NetPeer/NetPeer.h"

// Tables of rows kept by a lobby server, reached with the lightweight-database
// messages of NetPeerProtocol.h (75-80): queries, row updates and removals.
enum NetCellType : uint8_t
{
    kNetCellNumeric = 0,
    kNetCellText = 1,
    kNetCellBinary = 2,
};

struct NetCellValue
{
    double number = 0.0;
    // Text or binary bytes (text without its terminator).
    std::string bytes;
};

struct NetCellUpdate
{
    std::string columnName;
    uint8_t columnType = kNetCellNumeric;
    NetCellValue value;
};

// One cell of a reply as it lies in the received bytes: text and binary
// point into them.
struct NetTableCell
{
    bool present = false;
    uint8_t type = kNetCellNumeric;
    double number = 0.0;
    const char* bytes = nullptr;
    uint32_t length = 0;
};

struct NetTableColumn
{
    std::string name;
    uint8_t type = kNetCellNumeric;
};

// Reads a table (the layout of a 78 reply after its id) from bytes that
// outlive it. Every count and cell is checked against the bytes present.
class NetTableReader
{
public:
    // False when the column list is cut short or a column type is unknown.
    bool Begin(const uint8_t* data, uint32_t length);
    const std::vector<NetTableColumn>& GetColumns() const { return m_Columns; }
    uint32_t GetRowCount() const { return m_RowCount; }
    // The next row's cells, one a column (`cells` is resized to the column
    // count). False at the end of the rows or when a row is cut short or
    // malformed (Failed() then answers true).
    bool NextRow(uint32_t& rowID, std::vector<NetTableCell>& cells);
    bool Failed() const { return m_Failed; }

private:
    bool ReadCell(uint8_t type, NetTableCell& cell);
    bool Take(uint32_t bytes, const uint8_t*& at);

    const uint8_t* m_Data = nullptr;
    uint32_t m_Length = 0;
    uint32_t m_Offset = 0;
    std::vector<NetTableColumn> m_Columns;
    uint32_t m_RowCount = 0;
    uint32_t m_RowsRead = 0;
    bool m_Failed = false;
};

// One row of a table to write: a row id and a value (or none) per column.
struct NetTableRow
{
    uint32_t rowID = 0;
    std::vector<bool> present;
    std::vector<NetCellValue> cells;
};
// Writes a table in the reply layout (no id in front).
void WriteNetTable(BitStream& stream, const std::vector<NetTableColumn>& columns, const std::vector<NetTableRow>& rows);

// Cell updates of a 76 request, as a server reads them.
bool ReadNetCellValue(BitStream& stream, uint8_t type, NetCellValue& value);
void WriteNetCellValue(BitStream& stream, uint8_t type, const NetCellValue& value);

// The client side, a plug-in of the peer that carries its requests. The
// replies arrive at the application as ordinary packets.
class LightweightDatabaseClient : public NetPeerPlugin
{
public:
    void OnAttach(NetPeer& peer) override { m_Peer = &peer; }
    void OnDetach(NetPeer& peer) override
    {
        if (m_Peer == &peer)
            m_Peer = nullptr;
    }
    bool IsAttached() const { return m_Peer != nullptr; }
    NetPeer* GetPeer() const { return m_Peer; }

    // `prefix` goes between the id and the table name (the caller's
    // protocol version). False when not attached or the send was refused.
    bool QueryTable(const char* tableName, const uint8_t* prefix, uint32_t prefixLength, const SystemAddress& server);
    bool UpdateRow(const char* tableName, const uint8_t* prefix, uint32_t prefixLength, uint8_t updateMode, bool hasRowID, int32_t rowID,
                   const NetCellUpdate* cells, uint8_t cellCount, const SystemAddress& server);
    bool RemoveRow(const char* tableName, int32_t rowID, const SystemAddress& server);

private:
    NetPeer* m_Peer = nullptr;
};
