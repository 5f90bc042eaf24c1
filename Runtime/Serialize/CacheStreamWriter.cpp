/*
 * Spreads a sequential write over the fixed-size blocks of a sink, holding one block at a time.
 * Begin takes block 0, writes move the cursor and swap blocks as they fill, and Finish releases
 * the last block before handing over the final size. The position is not stored but worked out
 * from the block index and the cursor's offset in the block. A refused block does not stop the
 * caller: its bytes are dropped and the failure shows in the result of Finish.
 */
#include "Runtime/Serialize/CacheStreamWriter.h"
#include <algorithm>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// Stands in for a block the writer could not hand out: bytes are then dropped.
uint8_t s_DroppedBytes[4];
} // namespace

void CacheStreamWriter::AcquireBlock(size_t blockIndex)
{
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    m_Writer->AcquireBlock(blockIndex, &start, &end);
    if (start == nullptr || end < start)
    {
        // The bytes meant for this block are lost, so the write as a whole
        // has failed; said once, as every later block may be refused too.
        if (!m_LostBlock)
            ErrorString(FormatString("The stream '%s' could not provide block %zu: the bytes written there are lost",
                                     m_Writer->StreamName(), blockIndex));
        m_LostBlock = true;
        m_Failed = true;
        // With start equal to end the block has no room, so the inline path is not taken and
        // WriteSpanningBlocks leaves its loop.
        start = end = s_DroppedBytes;
    }
    m_BlockStart = start;
    m_BlockEnd = end;
    m_BlockIndex = static_cast<int32_t>(blockIndex);
}

void CacheStreamWriter::Begin(CacheWriterBase& writer)
{
    m_Writer = &writer;
    m_Failed = false;
    m_LostBlock = false;
    if (writer.BlockSize() == 0)
    {
        ErrorString(FormatString("The stream '%s' has no block size and cannot be written", writer.StreamName()));
        m_BlockStart = m_BlockEnd = m_Cursor = s_DroppedBytes;
        m_BlockIndex = -1;
        return;
    }
    AcquireBlock(0);
    m_Cursor = m_BlockStart;
}

bool CacheStreamWriter::Finish()
{
    if (m_Writer == nullptr)
        return false;
    // Taken before the index is cleared, because Position answers 0 when no block is held.
    const size_t position = Position();
    if (m_BlockIndex >= 0)
        m_Writer->ReleaseBlock(static_cast<size_t>(m_BlockIndex));
    m_BlockIndex = -1;
    const bool finished = m_Writer->FinishWriting(position);
    return finished && !m_Failed;
}

size_t CacheStreamWriter::Position() const
{
    if (m_BlockIndex < 0)
        return 0;
    return static_cast<size_t>(m_Cursor - m_BlockStart) + static_cast<size_t>(m_BlockIndex) * m_Writer->BlockSize();
}

void CacheStreamWriter::LockBlockForPosition(size_t position)
{
    const size_t blockSize = m_Writer->BlockSize();
    const size_t blockIndex = position / blockSize;
    // A move within the held block changes the cursor alone. With 256-byte blocks, position 600
    // lies in block 2 at offset 88.
    if (static_cast<int32_t>(blockIndex) != m_BlockIndex)
    {
        if (m_BlockIndex >= 0)
            m_Writer->ReleaseBlock(static_cast<size_t>(m_BlockIndex));
        AcquireBlock(blockIndex);
    }
    m_Cursor = m_BlockStart + (position - blockIndex * blockSize);
}

// Fills the held block, then takes the next one until all bytes are placed. Ten bytes at position
// 250 with 256-byte blocks put six in block 0 and four in block 1, leaving the position at 260.
void CacheStreamWriter::WriteSpanningBlocks(const void* source, size_t count)
{
    if (m_BlockIndex < 0 || count == 0)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const size_t position = Position();
    size_t done = 0;
    while (done < count)
    {
        size_t room = m_Cursor < m_BlockEnd ? static_cast<size_t>(m_BlockEnd - m_Cursor) : 0;
        if (room == 0)
        {
            LockBlockForPosition(position + done);
            room = m_Cursor < m_BlockEnd ? static_cast<size_t>(m_BlockEnd - m_Cursor) : 0;
            if (room == 0)
                break; // the writer has no room left; the rest is dropped
        }
        const size_t piece = std::min(room, count - done);
        std::memcpy(m_Cursor, in + done, piece);
        m_Cursor += piece;
        done += piece;
    }
    // A write that ends at a block end leaves the cursor at the next block's start.
    LockBlockForPosition(position + count);
}

void CacheStreamWriter::Write(const void* source, size_t count)
{
    if (count == 0)
        return;
    if (m_Cursor < m_BlockEnd && count < static_cast<size_t>(m_BlockEnd - m_Cursor))
    {
        std::memcpy(m_Cursor, source, count);
        m_Cursor += count;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const size_t blockSize = m_Writer != nullptr ? m_Writer->BlockSize() : 0;
    if (blockSize == 0)
        return;
    while (count != 0)
    {
        // A piece is at most one block long, so it touches two blocks at most.
        const size_t piece = std::min(blockSize, count);
        WriteSpanningBlocks(in, piece);
        in += piece;
        count -= piece;
    }
}

void CacheStreamWriter::AlignTo4()
{
    // Offset 5 gets three zeros and offset 8 none. At offset 255 of a 256-byte block, one zero
    // moves the cursor to offset 0 of the next block, which ends the loop.
    while ((m_Cursor - m_BlockStart) % 4 != 0)
        WriteByte(0);
}
