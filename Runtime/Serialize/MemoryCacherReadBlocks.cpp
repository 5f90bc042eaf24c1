#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t** blocks, int32_t dataSize, size_t blockSize)
    : m_Blocks(blocks)
    , m_DataSize(dataSize > 0 ? static_cast<size_t>(dataSize) : 0)
    , m_BlockSize(blockSize)
{
    if (dataSize < 0)
        ErrorString(FormatString("Memory stream with a negative size (%d) is read as empty", dataSize));
    if (blockSize == 0 || blockSize % 4 != 0)
    {
        // Positions are divided by the block size and aligned within blocks.
        ErrorString(FormatString("Memory stream block size %zu is not a positive multiple of 4; the stream is read as empty", blockSize));
        m_DataSize = 0;
        m_BlockSize = 4;
    }
    if (m_Blocks == nullptr && m_DataSize != 0)
    {
        ErrorString("Memory stream without blocks is read as empty");
        m_DataSize = 0;
    }
}

void MemoryCacherReadBlocks::AcquireBlock(size_t blockIndex, uint8_t** start, uint8_t** end)
{
    // A block at or past the end of the data (a seek to the very end of a
    // source whose size is a multiple of the block size) has no entry in the list.
    if (blockIndex >= m_DataSize / m_BlockSize + (m_DataSize % m_BlockSize != 0))
    {
        *start = nullptr;
        *end = nullptr;
        return;
    }
    *start = m_Blocks[blockIndex];
    *end = *start + std::min(m_BlockSize, m_DataSize - blockIndex * m_BlockSize);
}

void MemoryCacherReadBlocks::ReadRange(void* destination, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Bytes past the data are not there to copy; they read as zeros.
    const size_t available = position < m_DataSize ? std::min(size, m_DataSize - position) : 0;
    if (available < size)
        std::memset(out + available, 0, size - available);
    if (available == 0)
        return;

    const size_t last = (position + available - 1) / m_BlockSize;
    for (size_t block = position / m_BlockSize; block <= last; ++block)
    {
        uint8_t* start;
        uint8_t* end;
        AcquireBlock(block, &start, &end);
        const size_t blockBegin = block * m_BlockSize;
        const size_t from = std::max(position, blockBegin);
        const size_t to = std::min(position + available, blockBegin + static_cast<size_t>(end - start));
        std::memcpy(out + (from - position), start + (from - blockBegin), to - from);
        ReleaseBlock(block);
    }
}

void* MemoryCacherReadBlocks::GetAddressOfMemory()
{
    return m_Blocks != nullptr ? m_Blocks[0] : nullptr;
}
