#include "Runtime/Serialize/BinaryWriteTransfer.h"

void BinaryWriteTransfer::WriteTypelessBytes(int32_t size, const void* source)
{
    if (size > 0)
        m_Writer.Write(source, static_cast<size_t>(size));
    m_Writer.AlignTo4();
}
