#include "Runtime/Animation/Palvic/RecordTransfer.h"
#include <algorithm>
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Serialize/CorruptedDataLog.h"

namespace palvic
{
uint32_t SharedRecordCount(BinaryReadTransfer& transfer, uint32_t first, uint32_t second)
{
    CacheStreamReader& reader = transfer.GetReader();
    if (first != second && !reader.IsOutOfRange())
    {
        LogCorruptedData(reader.GetStreamName(),
                         FormatString("Two arrays of one count stored with %u and %u elements at position %zu", first,
                                      second, reader.GetPosition())
                             .c_str());
    }
    return std::min(first, second);
}
} // namespace palvic
