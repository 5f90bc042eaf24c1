// The lightweight-database layouts: a table written and read back, every cut
// and inflated count refused, and the requests a client sends.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/NetPeer/LightweightDatabase.h"
#include "Platform/NetPeer/NetPeerProtocol.h"
#include "Platform/NetPeer/StringCompressor.h"

namespace
{
// The table the tests below share: one column of each type, a row with all cells filled and a row
// with gaps. The damage test relies on its exact byte layout, so a change to the names, the order
// or the first row moves the offsets there.
std::vector<uint8_t> DatabaseTestTable()
{
    const std::vector<NetTableColumn> columns = {{"n", kNetCellNumeric}, {"t", kNetCellText}, {"b", kNetCellBinary}};
    NetTableRow first;
    first.rowID = 7;
    first.present = {true, true, true};
    first.cells.resize(3);
    first.cells[0].number = -2.5;
    first.cells[1].bytes = "text";
    // The length is given because the value starts with a zero byte; without it the string would
    // be empty.
    first.cells[2].bytes = std::string("\0\1\2", 3);
    NetTableRow second;
    second.rowID = 9;
    // The middle cell is present but empty and its neighbours are absent, so that the reader has
    // to keep the two cases apart.
    second.present = {false, true, false};
    second.cells.resize(3);
    BitStream stream;
    WriteNetTable(stream, columns, {first, second});
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}
} // namespace

TEST(LightweightDatabase, ATableReadsBackCellByCell)
{
    const std::vector<uint8_t> bytes = DatabaseTestTable();
    NetTableReader reader;
    ASSERT_TRUE(reader.Begin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    ASSERT_EQ(reader.GetColumns().size(), 3u);
    EXPECT_EQ(reader.GetColumns()[1].name, "t");
    EXPECT_EQ(reader.GetColumns()[2].type, kNetCellBinary);
    EXPECT_EQ(reader.GetRowCount(), 2u);
    std::vector<NetTableCell> cells;
    uint32_t rowID = 0;
    ASSERT_TRUE(reader.NextRow(rowID, cells));
    EXPECT_EQ(rowID, 7u);
    EXPECT_EQ(cells[0].number, -2.5);
    // Cells are given as a pointer and a length, so the length has to be used to build the string,
    // above all for the binary cell with its leading zero.
    EXPECT_EQ(std::string(cells[1].bytes, cells[1].length), "text");
    EXPECT_EQ(std::string(cells[2].bytes, cells[2].length), std::string("\0\1\2", 3));
    ASSERT_TRUE(reader.NextRow(rowID, cells));
    EXPECT_EQ(rowID, 9u);
    EXPECT_FALSE(cells[0].present);
    EXPECT_TRUE(cells[1].present);
    EXPECT_EQ(cells[1].length, 0u);
    EXPECT_FALSE(cells[2].present);
    // NextRow answers false both at the end and on damage. Failed tells the two apart, so a caller
    // has to ask it after the last row.
    EXPECT_FALSE(reader.NextRow(rowID, cells));
    EXPECT_FALSE(reader.Failed());
}

TEST(LightweightDatabase, EveryCutAndEveryInflatedCountIsRefused)
{
    const std::vector<uint8_t> bytes = DatabaseTestTable();
    // Tries each length from 0 to one byte short of the whole table.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        NetTableReader reader;
        bool read = reader.Begin(bytes.data(), static_cast<uint32_t>(cut));
        std::vector<NetTableCell> cells;
        uint32_t rowID = 0;
        // Reads on until the reader stops. A cut in the columns may already show in Begin, but one
        // in the last row shows only once that row is reached, so both results count as a refusal.
        while (read && reader.NextRow(rowID, cells))
        {
        }
        EXPECT_TRUE(!read || reader.Failed());
    }
    // A column count, a name length, a cell length and a presence byte beyond what is there.
    struct Case
    {
        const char* name;
        size_t offset;
        uint8_t value;
    };
    // Layout: count(4) "n": len(2) 'n' type(1) ... row count at 16, first row at 20.
    const Case cases[] = {{"column count", 0, 0x7F}, {"name length", 4, 0x40}, {"column type", 7, 3}, {"row count", 16, 0x7F},
                          {"presence byte", 24, 2},  {"text length", 34, 0x7F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> damaged = bytes;
        // Stops the test if the table has become shorter than an offset, before the write below
        // would run past the vector.
        ASSERT_LT(c.offset, damaged.size());
        damaged[c.offset] = c.value;
        NetTableReader reader;
        bool read = reader.Begin(damaged.data(), static_cast<uint32_t>(damaged.size()));
        std::vector<NetTableCell> cells;
        uint32_t rowID = 0;
        while (read && reader.NextRow(rowID, cells))
        {
        }
        EXPECT_TRUE(!read || reader.Failed());
    }
}

TEST(LightweightDatabase, CellValuesReadBackAndRefuseShortStreams)
{
    for (uint8_t type : {uint8_t(kNetCellNumeric), uint8_t(kNetCellText), uint8_t(kNetCellBinary)})
    {
        SCOPED_TRACE(static_cast<int>(type));
        NetCellValue value;
        // Both fields are filled for each type; the type alone decides which one is written and
        // read back.
        value.number = 12.0;
        value.bytes = "abc";
        BitStream stream;
        stream.Write1(); // off the byte boundary, as in a request
        WriteNetCellValue(stream, type, value);
        NetCellValue read;
        bool bit = false;
        ASSERT_TRUE(stream.Read(bit));
        ASSERT_TRUE(ReadNetCellValue(stream, type, read));
        if (type == kNetCellNumeric)
            EXPECT_EQ(read.number, 12.0);
        else
            EXPECT_EQ(read.bytes, "abc");
        // After the leading bit, a value of n whole bytes ends one bit into its last byte.
        // Dropping that byte leaves 8n - 1 bits for it, one too few, so even the smallest shortage
        // has to be noticed.
        BitStream cut(stream.GetData(), stream.GetNumberOfBytesUsed() - 1, true);
        cut.IgnoreBits(1);
        EXPECT_FALSE(ReadNetCellValue(cut, type, read));
    }
    BitStream stream;
    NetCellValue read;
    // 3 is the same unknown type that the damage test plants in a column.
    EXPECT_FALSE(ReadNetCellValue(stream, 3, read));
}
