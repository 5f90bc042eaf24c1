/*
 * Limits counts and sizes taken from stored records to what the data can support, in both cases by
 * returning the smaller of two bounds.
 */
#include "Runtime/Animation/Palvic/RecordTransfer.h"
#include <algorithm>
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/CorruptedDataLog.h"

namespace palvic
{
uint32_t SharedRecordCount(BinaryReadTransfer& transfer, uint32_t first, uint32_t second)
{
    CacheStreamReader& reader = transfer.GetReader();
    // Once the reader is out of range, the counts may differ merely because reading stopped, so
    // that is not logged as a mismatch.
    if (first != second && !reader.IsOutOfRange())
    {
        LogCorruptedData(reader.GetStreamName(),
                         FormatString("Two arrays of one count stored with %u and %u elements at position %zu", first,
                                      second, reader.GetPosition())
                             .c_str());
    }
    return std::min(first, second);
}
size_t ConstantReserveSize(uint32_t storedSize, BinaryReadTransfer& transfer)
{
    constexpr size_t kMemoryPerStoredByte = 16;
    CacheStreamReader& reader = transfer.GetReader();
    const size_t position = reader.GetPosition();
    // A position beyond the range end counts as 0 bytes left, since the unsigned subtraction would
    // wrap. With 100 bytes left the result is at most 1600.
    const size_t left = reader.GetRangeEnd() > position ? reader.GetRangeEnd() - position : 0;
    return std::min<size_t>(storedSize, left * kMemoryPerStoredByte);
}
} // namespace palvic
