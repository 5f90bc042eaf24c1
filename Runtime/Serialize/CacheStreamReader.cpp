#include "Runtime/Serialize/CacheStreamReader.h"
#include <algorithm>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/CorruptedDataLog.h"

namespace
{
// Stands in for a block that has no bytes, so the cursor never sits on null.
uint8_t s_NoBytes[4];

size_t AddClamped(size_t a, size_t b)
{
    return a + b < a ? ~static_cast<size_t>(0) : a + b;
}
} // namespace

void CacheStreamReader::AcquireBlock(size_t blockIndex)
{
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    m_Source->AcquireBlock(blockIndex, &start, &end);
    if (start == nullptr || end < start)
        start = end = s_NoBytes;
    m_BlockStart = start;
    m_BlockEnd = end;
    m_BlockIndex = blockIndex;
}

void CacheStreamReader::ReleaseBlock()
{
    if (m_BlockIndex != kNoBlock && m_Source != nullptr)
        m_Source->ReleaseBlock(m_BlockIndex);
    m_BlockIndex = kNoBlock;
}

void CacheStreamReader::Begin(CacheReaderBase& source, size_t start, size_t size)
{
    // A reader begun again without End lets go of the block it held.
    ReleaseBlock();
    m_Source = &source;
    m_BlockSize = source.BlockSize();
    // Read once per range: the range checks ask for it on every object.
    m_DataSize = source.DataSize();
    m_RangeStart = start;
    m_RangeEnd = AddClamped(start, size);
    m_OutOfRange = false;
    m_ActiveResourceImage = nullptr;
    if (m_BlockSize == 0)
    {
        // Nothing can be addressed in a source without blocks.
        ErrorString(FormatString("The stream '%s' has no block size and cannot be read", source.StreamName()));
        m_OutOfRange = true;
        m_BlockStart = m_BlockEnd = m_Cursor = s_NoBytes;
        m_BlockIndex = kNoBlock;
        return;
    }

    const size_t blockIndex = BlockIndexForPosition(start);
    AcquireBlock(blockIndex);
    // Only the first block is clipped to the range end.
    const size_t blockBegin = blockIndex * m_BlockSize;
    if (m_RangeEnd - blockBegin < static_cast<size_t>(m_BlockEnd - m_BlockStart))
        m_BlockEnd = m_BlockStart + (m_RangeEnd - blockBegin);
    m_Cursor = m_BlockStart;
    // What Seek(start) would do, without working out the block again: it is
    // the one just taken. Objects are begun one after another in a file load.
    if (CheckRange(start, 0))
        m_Cursor = m_BlockStart + (start - blockBegin);
}

size_t CacheStreamReader::End()
{
    const size_t position = GetPosition();
    CheckRange(position, 0);
    ReleaseBlock();
    return position;
}

size_t CacheStreamReader::BlockIndexForPosition(size_t position) const
{
    size_t blockIndex = position / m_BlockSize;
    // The very end of a source whose size is a multiple of the block size is
    // the end of its last block, not the start of a block that does not exist.
    if (blockIndex > 0 && position % m_BlockSize == 0 && position >= m_DataSize)
        --blockIndex;
    return blockIndex;
}

size_t CacheStreamReader::GetPosition() const
{
    if (m_BlockIndex == kNoBlock)
        return 0;
    return static_cast<size_t>(m_Cursor - m_BlockStart) + m_BlockIndex * m_BlockSize;
}

const char* CacheStreamReader::GetStreamName() const
{
    return m_Source != nullptr ? m_Source->StreamName() : "";
}

bool CacheStreamReader::CheckRangeReporting(size_t position, size_t count)
{
    if (m_OutOfRange)
        return false;
    const size_t end = AddClamped(position, count);
    const size_t dataSize = m_DataSize;
    if (end > dataSize)
        ReportOutOfRange(end, ">", dataSize);
    if (end > m_RangeEnd)
        ReportOutOfRange(end, ">", m_RangeEnd);
    if (position < m_RangeStart)
        ReportOutOfRange(end, "<", m_RangeStart);
    return !m_OutOfRange;
}

bool CacheStreamReader::CheckBytesLeft(size_t count)
{
    if (m_OutOfRange)
        return false;
    const size_t end = AddClamped(GetPosition(), count);
    const size_t dataSize = m_DataSize;
    const size_t bound = std::min(m_RangeEnd, dataSize);
    if (end > bound)
        ReportOutOfRange(end, ">", bound);
    return !m_OutOfRange;
}

size_t CacheStreamReader::BytesLeft() const
{
    const size_t bound = std::min(m_RangeEnd, m_DataSize);
    const size_t position = GetPosition();
    return m_OutOfRange || position >= bound ? 0 : bound - position;
}

void CacheStreamReader::ReportOutOfRange(size_t end, const char* comparison, size_t bound)
{
    MarkOutOfRange();
    LogCorruptedData(GetStreamName(), end, comparison, bound);
}

void CacheStreamReader::MarkOutOfRange()
{
    m_OutOfRange = true;
    // Nothing more is read inline from the block held: every later read
    // takes the checked path and yields zeros.
    if (m_Cursor < m_BlockEnd)
        m_BlockEnd = m_Cursor;
}

void CacheStreamReader::Seek(size_t position)
{
    if (!CheckRange(position, 0) || m_BlockSize == 0)
        return;
    const size_t blockIndex = BlockIndexForPosition(position);
    if (blockIndex != m_BlockIndex)
    {
        ReleaseBlock();
        AcquireBlock(blockIndex);
    }
    m_Cursor = m_BlockStart + (position - blockIndex * m_BlockSize);
}

void CacheStreamReader::ReadSpanningBlocks(void* destination, size_t count)
{
    if (count == 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t position = GetPosition();
    if (!CheckRange(position, count))
    {
        std::memset(out, 0, count);
        return;
    }
    Seek(position);
    size_t done = 0;
    for (;;)
    {
        const size_t piece = std::min(BytesLeftInBlock(), count - done);
        if (piece != 0)
            std::memcpy(out + done, m_Cursor, piece);
        m_Cursor += piece;
        done += piece;
        if (done == count)
            return;
        // On to the block that holds the next byte.
        Seek(position + done);
        if (BytesLeftInBlock() == 0)
        {
            // The source handed out a block without the bytes it claims to have.
            std::memset(out + done, 0, count - done);
            return;
        }
    }
}

void CacheStreamReader::Read(void* destination, size_t count)
{
    if (count == 0)
        return;
    if (count <= BytesLeftInBlock())
    {
        std::memcpy(destination, m_Cursor, count);
        m_Cursor += count;
        return;
    }

    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t position = GetPosition();
    if (!CheckRange(position, count))
    {
        std::memset(out, 0, count);
        return;
    }
    size_t remaining = count;

    // Up to the next block boundary through the cache.
    if (position % m_BlockSize != 0)
    {
        const size_t piece = std::min(m_BlockSize - position % m_BlockSize, remaining);
        ReadSpanningBlocks(out, piece);
        out += piece;
        position += piece;
        remaining -= piece;
    }

    // Whole blocks straight from the source; the cursor moves on without changing blocks.
    const size_t dataEnd = std::min(m_Source->DataSize(), position + remaining);
    const size_t wholeBlocks = dataEnd > position ? (dataEnd - position) / m_BlockSize : 0;
    if (wholeBlocks != 0)
    {
        const size_t bytes = wholeBlocks * m_BlockSize;
        m_Source->ReadRange(out, position, bytes);
        m_Cursor += bytes;
        out += bytes;
        position += bytes;
        remaining -= bytes;
    }

    // The rest through the cache again.
    while (remaining != 0)
    {
        const size_t piece = std::min(m_BlockSize, remaining);
        ReadSpanningBlocks(out, piece);
        out += piece;
        remaining -= piece;
    }
}

void CacheStreamReader::Skip(size_t count)
{
    if (count <= BytesLeftInBlock())
        m_Cursor += count;
    else
        Seek(AddClamped(GetPosition(), count));
}

void CacheStreamReader::SetActiveResourceImage(ResourceImageSlot slot)
{
    m_ActiveResourceImage = slot >= 0 && slot < kResourceImageSlotCount ? m_ResourceImages.m_Resources[slot] : nullptr;
}

const uint8_t* CacheStreamReader::GetResourceImageData(size_t offset, size_t size)
{
    const ResourceImage* image = m_ActiveResourceImage;
    ORVEL_GUARD(!(image == nullptr || image->IsStreamed()),
                std::string("Resource image for '") + GetStreamName() + "' couldn't be loaded!", nullptr);
    const size_t imageSize = static_cast<size_t>(image->GetSize());
    if (offset > imageSize || size > imageSize - offset)
    {
        LogCorruptedData(image->GetPath().c_str(), AddClamped(offset, size), ">", imageSize);
        return nullptr;
    }
    return image->GetData() != nullptr ? image->GetData() + offset : nullptr;
}

void CacheStreamReader::GetStreamedResourceInfo(size_t offset, size_t size, StreamedResource& record) const
{
    record.m_Offset = offset;
    record.m_Size = size;
    if (m_ActiveResourceImage != nullptr)
        record.m_Source = m_ActiveResourceImage->GetPath();
    else
    {
        record.m_Source.clear();
        ErrorString(std::string("Resource image for '") + GetStreamName() + "' couldn't be loaded!");
    }
}
