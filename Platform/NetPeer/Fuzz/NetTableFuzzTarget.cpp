// Fuzz entry over the lightweight-database table a host-list reply carries:
// the reader must refuse what does not hold together, and every cell it
// hands out must lie inside the input.
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "Platform/NetPeer/LightweightDatabase.h"

namespace
{
void NetTableCheck(bool holds)
{
    if (!holds)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetTableReader reader;
    if (!reader.Begin(data, static_cast<uint32_t>(size)))
        return 0;
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    std::vector<NetTableCell> cells;
    uint32_t rowID = 0;
    uint32_t rows = 0;
    while (reader.NextRow(rowID, cells))
    {
        ++rows;
        NetTableCheck(cells.size() == reader.GetColumns().size());
        for (const NetTableCell& cell : cells)
        {
            if (cell.bytes != nullptr)
                NetTableCheck(cell.bytes >= begin && cell.bytes + cell.length <= end);
        }
    }
    NetTableCheck(rows <= reader.GetRowCount());
    NetTableCheck(reader.Failed() || rows == reader.GetRowCount());
    return 0;
}
