/*
 * Reads and writes database tables in a big-endian layout and sends the client's query, update and
 * remove requests. NetTableReader walks received bytes with one cursor that Take moves forward
 * after a bounds check: Begin must succeed first and parses the columns, then NextRow yields one
 * row a call, its cells pointing into the input. WriteNetTable produces the layout that reader
 * accepts. The request methods build a BitStream and hand it to the attached peer; update cells go
 * through WriteNetCellValue, whose counterpart is ReadNetCellValue.
 */
#include "Platform/NetPeer/LightweightDatabase.h"
#include <cstring>
#include "Platform/NetPeer/NetPeerProtocol.h"
#include "Platform/NetPeer/StringCompressor.h"

using namespace NetPeerProtocol;

namespace
{
uint32_t LightweightDatabaseU32(const uint8_t* at)
{
    return (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) | (static_cast<uint32_t>(at[2]) << 8) | at[3];
}

// Gathers the eight bytes most significant first, then copies the bit pattern into a double; a
// numeric conversion of `bits` would give a different value.
double LightweightDatabaseF64(const uint8_t* at)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | at[i];
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}
} // namespace

bool NetTableReader::Take(uint32_t bytes, const uint8_t*& at)
{
    // m_Offset never exceeds m_Length, so the subtraction can't wrap, whereas m_Offset + bytes
    // could for a length near 4 GiB. A refusal leaves the cursor and `at` unchanged.
    if (m_Length - m_Offset < bytes)
        return false;
    at = m_Data + m_Offset;
    m_Offset += bytes;
    return true;
}

bool NetTableReader::Begin(const uint8_t* data, uint32_t length)
{
    m_Data = data;
    m_Length = data != nullptr ? length : 0;
    m_Offset = 0;
    m_Columns.clear();
    m_RowCount = 0;
    m_RowsRead = 0;
    // Assumed failed until the whole header has passed, so after any early return NextRow refuses
    // to read.
    m_Failed = true;
    const uint8_t* at = nullptr;
    if (!Take(4, at))
        return false;
    const uint32_t columnCount = LightweightDatabaseU32(at);
    // Each column takes at least three bytes: a count claiming more than
    // the bytes hold is refused before anything is reserved for it.
    if (columnCount > (m_Length - m_Offset) / 3)
        return false;
    m_Columns.resize(columnCount);
    for (NetTableColumn& column : m_Columns)
    {
        if (!Take(2, at))
            return false;
        const uint32_t nameLength = (static_cast<uint32_t>(at[0]) << 8) | at[1];
        if (nameLength > kMaxColumnNameBytes || !Take(nameLength, at))
            return false;
        column.name.assign(reinterpret_cast<const char*>(at), nameLength);
        // Refusing unknown types here lets ReadCell treat every type other than numeric and text
        // as binary.
        if (!Take(1, at) || *at > kNetCellBinary)
            return false;
        column.type = *at;
    }
    if (!Take(4, at))
        return false;
    // With 2 columns a row takes at least 6 bytes, so 20 remaining bytes admit a count of 3 at
    // most.
    m_RowCount = LightweightDatabaseU32(at);
    // A row is at least its id and one byte a column.
    if (m_RowCount > (m_Length - m_Offset) / (4 + columnCount))
        return false;
    m_Failed = false;
    return true;
}

bool NetTableReader::ReadCell(uint8_t type, NetTableCell& cell)
{
    const uint8_t* at = nullptr;
    if (!Take(1, at) || *at > 1)
        return false;
    // An absent cell is just its 0 byte. Every field is reset because callers may pass the same
    // vector for each row, and old values would otherwise remain.
    cell.present = *at != 0;
    cell.type = type;
    cell.number = 0.0;
    cell.bytes = nullptr;
    cell.length = 0;
    if (!cell.present)
        return true;
    switch (type)
    {
    case kNetCellNumeric:
        if (!Take(8, at))
            return false;
        cell.number = LightweightDatabaseF64(at);
        return true;
    case kNetCellText:
    {
        if (!Take(2, at))
            return false;
        const uint32_t length = (static_cast<uint32_t>(at[0]) << 8) | at[1];
        if (!Take(length, at))
            return false;
        // Points into the input without a terminator; an empty text has a non-null pointer and
        // length 0, unlike an absent cell.
        cell.bytes = reinterpret_cast<const char*>(at);
        cell.length = length;
        return true;
    }
    default:
    {
        if (!Take(4, at))
            return false;
        const uint32_t length = LightweightDatabaseU32(at);
        if (!Take(length, at))
            return false;
        cell.bytes = reinterpret_cast<const char*>(at);
        cell.length = length;
        return true;
    }
    }
}

// Counts a row only once all its cells have parsed. When a row breaks off, rowID and some cells
// may already be overwritten, so use them only after true; the failure lasts until the next Begin.
bool NetTableReader::NextRow(uint32_t& rowID, std::vector<NetTableCell>& cells)
{
    if (m_Failed || m_RowsRead >= m_RowCount)
        return false;
    const uint8_t* at = nullptr;
    cells.resize(m_Columns.size());
    if (!Take(4, at))
    {
        m_Failed = true;
        return false;
    }
    rowID = LightweightDatabaseU32(at);
    for (size_t i = 0; i < m_Columns.size(); ++i)
    {
        if (!ReadCell(m_Columns[i].type, cells[i]))
        {
            m_Failed = true;
            return false;
        }
    }
    ++m_RowsRead;
    return true;
}

bool ReadNetCellValue(BitStream& stream, uint8_t type, NetCellValue& value)
{
    value.number = 0.0;
    value.bytes.clear();
    switch (type)
    {
    case kNetCellNumeric:
        return stream.Read(value.number);
    case kNetCellText:
    {
        uint16_t length = 0;
        if (!stream.Read(length) || stream.GetNumberOfUnreadBits() / 8 < length)
            return false;
        value.bytes.resize(length);
        return stream.ReadBytes(&value.bytes[0], length);
    }
    case kNetCellBinary:
    {
        uint32_t length = 0;
        // Checks the claimed length before resizing, so a short packet can't force a large
        // allocation. The division rounds down: 31 unread bits hold 3 whole bytes.
        if (!stream.Read(length) || stream.GetNumberOfUnreadBits() / 8 < length)
            return false;
        value.bytes.resize(length);
        return length == 0 || stream.ReadBytes(&value.bytes[0], length);
    }
    default:
        return false;
    }
}

void WriteNetCellValue(BitStream& stream, uint8_t type, const NetCellValue& value)
{
    switch (type)
    {
    case kNetCellNumeric:
        stream.Write(value.number);
        return;
    case kNetCellText:
    {
        // Text lengths travel in 16 bits, so longer text is cut to its first 65535 bytes, keeping
        // length and bytes in step.
        const uint16_t length = static_cast<uint16_t>(value.bytes.size() < 0xFFFF ? value.bytes.size() : 0xFFFF);
        stream.Write(length);
        stream.WriteBytes(value.bytes.data(), length);
        return;
    }
    default:
        stream.Write(static_cast<uint32_t>(value.bytes.size()));
        stream.WriteBytes(value.bytes.data(), static_cast<uint32_t>(value.bytes.size()));
        return;
    }
}

void WriteNetTable(BitStream& stream, const std::vector<NetTableColumn>& columns, const std::vector<NetTableRow>& rows)
{
    stream.Write(static_cast<uint32_t>(columns.size()));
    for (const NetTableColumn& column : columns)
    {
        // Cut to the limit that Begin enforces, as one longer name would make it refuse the whole
        // table.
        const uint16_t length = static_cast<uint16_t>(column.name.size() < kMaxColumnNameBytes ? column.name.size() : kMaxColumnNameBytes);
        stream.Write(length);
        stream.WriteBytes(column.name.data(), length);
        stream.Write(column.type);
    }
    stream.Write(static_cast<uint32_t>(rows.size()));
    for (const NetTableRow& row : rows)
    {
        stream.Write(row.rowID);
        for (size_t i = 0; i < columns.size(); ++i)
        {
            // Vectors shorter than the column list are allowed: the columns past their end are
            // sent as absent.
            const bool present = i < row.present.size() && row.present[i] && i < row.cells.size();
            stream.Write(static_cast<uint8_t>(present ? 1 : 0));
            if (present)
                WriteNetCellValue(stream, columns[i].type, row.cells[i]);
        }
    }
}

bool LightweightDatabaseClient::QueryTable(const char* tableName, const uint8_t* prefix, uint32_t prefixLength, const SystemAddress& server)
{
    if (m_Peer == nullptr)
        return false;
    BitStream stream;
    stream.Write(static_cast<uint8_t>(kDatabaseQuery));
    stream.WriteBytes(prefix, prefixLength);
    StringCompressor::EncodeString(tableName, kMaxTableNameBytes + 1, stream);
    stream.Write0();
    stream.Write(static_cast<uint8_t>(0));
    stream.Write(static_cast<uint8_t>(0));
    stream.Write(static_cast<uint8_t>(0));
    return m_Peer->Send(stream, kNetReliableOrdered, server, false);
}

bool LightweightDatabaseClient::UpdateRow(const char* tableName, const uint8_t* prefix, uint32_t prefixLength, uint8_t updateMode, bool hasRowID,
                                          int32_t rowID, const NetCellUpdate* cells, uint8_t cellCount, const SystemAddress& server)
{
    if (m_Peer == nullptr)
        return false;
    BitStream stream;
    stream.Write(static_cast<uint8_t>(kDatabaseUpdateRow));
    stream.WriteBytes(prefix, prefixLength);
    StringCompressor::EncodeString(tableName, kMaxTableNameBytes + 1, stream);
    stream.Write0();
    stream.Write(updateMode);
    // A single bit announces whether the four-byte row id follows; without it a reader couldn't
    // tell the id from the cell count.
    stream.Write(hasRowID);
    if (hasRowID)
        stream.Write(rowID);
    stream.Write(cellCount);
    for (uint8_t i = 0; i < cellCount; ++i)
    {
        StringCompressor::EncodeString(cells[i].columnName.c_str(), kMaxColumnNameBytes + 1, stream);
        stream.Write(cells[i].columnType);
        WriteNetCellValue(stream, cells[i].columnType, cells[i].value);
    }
    return m_Peer->Send(stream, kNetReliableOrdered, server, false);
}

// Unlike the query and the update, this request carries no prefix, so the table name follows the
// id directly.
bool LightweightDatabaseClient::RemoveRow(const char* tableName, int32_t rowID, const SystemAddress& server)
{
    if (m_Peer == nullptr)
        return false;
    BitStream stream;
    stream.Write(static_cast<uint8_t>(kDatabaseRemoveRow));
    StringCompressor::EncodeString(tableName, kMaxTableNameBytes + 1, stream);
    stream.Write0();
    stream.Write(rowID);
    return m_Peer->Send(stream, kNetReliableOrdered, server, false);
}
