/*
 * Writes the counts, sizes and raw blocks of the streamed form; a count or size that the signed
 * 32-bit field cannot properly hold is logged, marks the writer failed and goes out as 0.
 */
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

bool BinaryWriteTransfer::WriteCount(size_t count)
{
    // 2147483647 still passes; one more would turn negative in the cast.
    if (count <= kMaximumCount)
    {
        m_Writer.WriteValue(static_cast<int32_t>(count));
        return true;
    }
    // Written wrapped, the count would read back as another (or none) and
    // the elements after it as garbage.
    ErrorString(FormatString("Cannot serialize %zu elements into '%s': at most %zu fit the serialized form", count,
                             m_Writer.StreamName(), static_cast<size_t>(kMaximumCount)));
    m_Writer.MarkFailed();
    m_Writer.WriteValue(int32_t(0));
    return false;
}

void BinaryWriteTransfer::WriteTypelessSize(int32_t size)
{
    if (size < 0)
    {
        ErrorString(FormatString("Cannot serialize a data block of negative size %d into '%s'", size, m_Writer.StreamName()));
        m_Writer.MarkFailed();
        size = 0;
    }
    m_Writer.WriteValue(size);
}

void BinaryWriteTransfer::WriteTypelessBytes(int32_t size, const void* source)
{
    if (size > 0)
        m_Writer.Write(source, static_cast<size_t>(size));
    // Runs for size 0 too: no bytes are written, but the position is still aligned.
    m_Writer.AlignTo4();
}
