/*
 * Sets up and tears down a byte stream for one writer and one reader, and handles what the inline
 * reservation calls cannot settle themselves. A reservation that stays within its side's cached
 * limit never comes here; one that passes it is validated, then sent on by mode: a recording
 * grows, a ring wraps or waits, and recorded data is checked against its end. Each set-up call
 * releases the previous contents first if there are any, then places and clears both position
 * records before setting a limit. The chunked calls are built on the same reservations, so reader
 * and writer must pass equal sizes, alignments and chunk sizes.
 */
#include "Runtime/Core/Threads/CommandStreamBuffer.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
// Positions and limits are stored in 32 bits, so no offset may pass this.
const size_t kMaxStreamBytes = UINT32_MAX;
} // namespace

// Relaxed stores order nothing between threads, so neither side may be using the stream while its
// records are cleared.
void StreamPositionBlock::Clear()
{
    m_Position = 0;
    m_Limit = 0;
    m_Lap = 0;
    m_PublishedPosition.store(0, std::memory_order_relaxed);
    m_PublishedLap.store(0, std::memory_order_relaxed);
}

CommandStreamBuffer::CommandStreamBuffer()
    : m_Mode(kModeReadOnly), m_Buffer(nullptr), m_BufferSize(0), m_MinGrowSize(kMinGrowSize), m_ReaderBlock(&m_InlineBlocks[0].block),
      m_WriterBlock(&m_InlineBlocks[1].block), m_Mutex(nullptr), m_WriterSemaphore(nullptr), m_ReaderSemaphore(nullptr),
      m_WriterWaiting(0), m_ReaderWaiting(0), m_ReaderStallSeconds(0), m_WriterStallSeconds(0), m_OwnsBuffer(false)
{
    // The plain fields of the records have no initial values of their own; without this the first
    // reservation would compare against garbage.
    ClearBlocks();
}

CommandStreamBuffer::~CommandStreamBuffer()
{
    Destroy();
}

void CommandStreamBuffer::PlaceBlocksInline()
{
    m_ReaderBlock = &m_InlineBlocks[0].block;
    m_WriterBlock = &m_InlineBlocks[1].block;
}

void CommandStreamBuffer::ClearBlocks()
{
    m_ReaderBlock->Clear();
    m_WriterBlock->Clear();
}

void CommandStreamBuffer::CreateLocks()
{
    m_Mutex = new Mutex();
    m_WriterSemaphore = new Semaphore();
    m_ReaderSemaphore = new Semaphore();
}

void CommandStreamBuffer::DestroyLocks()
{
    delete m_Mutex;
    delete m_WriterSemaphore;
    delete m_ReaderSemaphore;
    m_Mutex = nullptr;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
}

// A rejected mode leaves the stream destroyed, since the old contents go first. Size 0 or a failed
// allocation gives an empty data area; a growable stream then gets its first block in
// GrowForWrite.
void CommandStreamBuffer::CreateOwned(Mode mode, uint32_t size)
{
    Destroy();
    ORVEL_GUARD(mode <= kModeExternalRing,
                FormatString("Command stream: unknown mode %u", static_cast<unsigned>(mode)));
    PlaceBlocksInline();
    m_Mode = mode;
    if (size != 0)
    {
        m_Buffer = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemUtility, size, 16));
        m_OwnsBuffer = m_Buffer != nullptr;
    }
    m_BufferSize = m_Buffer != nullptr ? size : 0;
    ClearBlocks();
    // Only the writer gets a limit. The reader's stays 0, so its first read takes the slow path
    // and learns there how much has really been written.
    m_WriterBlock->m_Limit = m_BufferSize;
    if (IsRingMode(mode))
        CreateLocks();
}

void CommandStreamBuffer::CreateOverBuffer(Mode mode, uint32_t blockSize, void* block)
{
    Destroy();
    ORVEL_GUARD(mode <= kModeExternalRing,
                FormatString("Command stream: unknown mode %u", static_cast<unsigned>(mode)));
    // Exactly 40 bytes passes and leaves an empty data area.
    ORVEL_GUARD(!(block == nullptr || blockSize < 2 * kPositionBlockBytes ||
                  reinterpret_cast<uintptr_t>(block) % alignof(StreamPositionBlock) != 0),
                FormatString("Command stream: a caller block of %u bytes at %p cannot hold the two position records",
                             static_cast<unsigned>(blockSize), block));
    uint8_t* bytes = static_cast<uint8_t*>(block);
    // A block of 1064 bytes is laid out as the reader's record at 0, the writer's at 20 and 1024
    // bytes of data from 40.
    m_ReaderBlock = new (bytes) StreamPositionBlock;
    m_WriterBlock = new (bytes + kPositionBlockBytes) StreamPositionBlock;
    m_Mode = mode;
    m_Buffer = bytes + 2 * kPositionBlockBytes;
    m_BufferSize = blockSize - 2 * kPositionBlockBytes;
    m_OwnsBuffer = false;
    ClearBlocks();
    m_WriterBlock->m_Limit = m_BufferSize;
    // A ring over a caller block gets the locks of an owned ring: its slow
    // paths cannot do without them.
    if (IsRingMode(mode))
        CreateLocks();
}

void CommandStreamBuffer::CreateReadOnly(const void* data, uint32_t size)
{
    // A read-only stream over other data holds nothing to free: it moves to
    // the new data at once (a player reuses one stream for many lists).
    const bool holdsNothing = m_Mode == kModeReadOnly && !m_OwnsBuffer && m_Mutex == nullptr &&
                              m_ReaderBlock == &m_InlineBlocks[0].block;
    if (!holdsNothing)
        Destroy();
    PlaceBlocksInline();
    m_Mode = kModeReadOnly;
    m_Buffer = static_cast<uint8_t*>(const_cast<void*>(data));
    m_BufferSize = data != nullptr ? size : 0;
    m_OwnsBuffer = false;
    ClearBlocks();
    m_ReaderBlock->m_Limit = m_BufferSize;
}

// Keeps the data area, the mode and the locks. Both sides' private fields are rewritten, so
// neither thread may be inside the stream. The reader's limit becomes 0 and is worked out again on
// its next read.
void CommandStreamBuffer::Reset()
{
    ClearBlocks();
    m_WriterBlock->m_Limit = m_BufferSize;
}

void CommandStreamBuffer::Destroy()
{
    // A ring created with no data area still has its locks to free.
    if (m_Buffer == nullptr && m_Mutex == nullptr)
        return;
    if (m_OwnsBuffer)
        ORVEL_FREE(kMemUtility, m_Buffer);
    // The records may still lie in a caller's block, which is written to here and so must still
    // exist. The second clear, after the pointers move back, resets the inline records.
    ClearBlocks();
    DestroyLocks();
    PlaceBlocksInline();
    ClearBlocks();
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_BufferSize = 0;
    m_MinGrowSize = kMinGrowSize;
    m_OwnsBuffer = false;
    m_WriterWaiting.store(0);
    m_ReaderWaiting.store(0);
    m_ReaderStallSeconds = 0;
    m_WriterStallSeconds = 0;
}

uint32_t CommandStreamBuffer::UsedSize() const
{
    // Counts what has been reserved, submitted or not.
    return m_Mode == kModeGrowable ? m_WriterBlock->m_Position : m_BufferSize;
}

bool CommandStreamBuffer::CheckReservation(size_t start, size_t end, size_t alignment, const char* side) const
{
    ORVEL_GUARD(!(alignment == 0 || (alignment & (alignment - 1)) != 0),
                FormatString("Command stream: %s alignment %zu is not a power of two", side, alignment), false);
    // If start plus size overflowed, end is below start and this subtraction wraps back to the
    // huge size requested, which the next test rejects.
    const size_t bytes = end - start;
    ORVEL_GUARD(!(bytes > kMaxStreamBytes || start > kMaxStreamBytes || end > kMaxStreamBytes),
                FormatString("Command stream: %s of %zu bytes is beyond the size a stream can hold", side, bytes), false);
    // A ring can never free more room than it has.
    if (IsRingMode(m_Mode) && bytes > m_BufferSize)
    {
        ErrorString(FormatString("Command stream: %s of %zu bytes can never fit in a ring of %u bytes; send it chunked", side,
                                 bytes, static_cast<unsigned>(m_BufferSize)));
        return false;
    }
    ORVEL_GUARD(!(IsRingMode(m_Mode) && m_Mutex == nullptr),
                "Command stream: the ring has no locks to wait with", false);
    // An end beyond a ring's area is accepted: in a ring of 100 bytes, 20 bytes at offset 92 end
    // at 112, and the wait path moves them to offset 0.
    return true;
}

// Start and end are references because a ring wrap moves the item; growing leaves its offsets as
// they were.
bool CommandStreamBuffer::WaitForWriteSpace(size_t& start, size_t& end, size_t alignment)
{
    if (!CheckReservation(start, end, alignment, "write"))
        return false;
    if (m_Mode == kModeGrowable)
        return GrowForWrite(start, end);
    ORVEL_GUARD(m_Mode != kModeReadOnly, "Command stream: cannot write to a read-only stream", false);
    return WaitForRingSpace(start, end);
}

// The data may move, so a pointer from an earlier ReserveWrite must not be used after another
// reservation.
bool CommandStreamBuffer::GrowForWrite(size_t start, size_t end)
{
    // Grow by the item or the minimum step, whichever is larger, and always
    // at least to the item's end: when the area's size is not a multiple of
    // the item's alignment, the item starts beyond the old end.
    const size_t growth = std::max({end - start, static_cast<size_t>(m_MinGrowSize), end - std::min(end, size_t(m_BufferSize))});
    const size_t newSize = size_t(m_BufferSize) + growth;
    ORVEL_GUARD(newSize <= kMaxStreamBytes,
                FormatString("Command stream: cannot grow a recording of %u bytes by %zu bytes",
                             static_cast<unsigned>(m_BufferSize), growth),
                false);
    uint8_t* grown;
    if (m_OwnsBuffer)
    {
        grown = static_cast<uint8_t*>(ReallocateWithLabel(m_Buffer, newSize, 16, kMemUtility, kAllocateOptionNone, "", __LINE__));
    }
    else
    {
        // A caller's block is never resized: continue in a block of our own.
        grown = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemUtility, newSize, 16));
        // A size of 0 means there is no old area to copy from.
        if (grown != nullptr && m_BufferSize != 0)
            std::memcpy(grown, m_Buffer, m_BufferSize);
    }
    // Buffer, size and limit are still the old ones here, and the caller does not advance the
    // position.
    if (grown == nullptr)
        return false; // the memory manager has reported it
    m_Buffer = grown;
    m_OwnsBuffer = true;
    m_BufferSize = static_cast<uint32_t>(newSize);
    m_WriterBlock->m_Limit = m_BufferSize;
    return true;
}

bool CommandStreamBuffer::WaitForReadData(size_t& start, size_t& end, size_t alignment)
{
    if (!CheckReservation(start, end, alignment, "read"))
        return false;
    if (IsRingMode(m_Mode))
        return WaitForRingData(start, end);
    // Single-thread streams: everything recorded so far is there to read and
    // nothing more will come while the reader waits.
    const uint32_t available = m_Mode == kModeGrowable ? m_WriterBlock->m_Position : m_BufferSize;
    // A recording may have grown since the last read, so the limit is refreshed each time the
    // reader reaches it. A failed read leaves the reader's position alone and can be retried after
    // more is written.
    m_ReaderBlock->m_Limit = available;
    ORVEL_GUARD(end <= available,
                FormatString("Command stream: reading %zu bytes at offset %zu past the %u bytes recorded", end - start,
                             start, static_cast<unsigned>(available)),
                false);
    return true;
}

// Ten bytes in chunks of 8 aligned to 4, from offset 0, become the size word, 8 bytes, a marker, 2
// bytes with 2 of padding, and a marker: 24 bytes in all.
void CommandStreamBuffer::WriteChunked(const void* source, size_t size, size_t alignment, size_t chunkSize)
{
    ORVEL_GUARD(!(chunkSize == 0 || size > kMaxStreamBytes || (source == nullptr && size != 0)),
                FormatString("Command stream: cannot write an array of %zu bytes from %p in chunks of %zu bytes", size,
                             source, chunkSize));
    uint32_t* sizeField = static_cast<uint32_t*>(ReserveWrite(sizeof(uint32_t), alignof(uint32_t)));
    if (sizeField == nullptr)
        return;
    *sizeField = static_cast<uint32_t>(size);
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    for (size_t done = 0; done < size;)
    {
        const size_t length = std::min(chunkSize, size - done);
        const size_t padded = AlignUp(length, alignment);
        // In a ring it is the padded chunk, not the whole array, that has to fit.
        uint8_t* chunk = static_cast<uint8_t*>(ReserveWrite(padded, alignment));
        if (chunk == nullptr)
            return;
        std::memcpy(chunk, bytes + done, length);
        // Recorded streams may be kept: leave no stale bytes in the padding.
        std::memset(chunk + length, 0, padded - length);
        uint32_t* marker = static_cast<uint32_t*>(ReserveWrite(sizeof(uint32_t), alignof(uint32_t)));
        if (marker == nullptr)
            return;
        *marker = kChunkMarker;
        // Submitting per chunk lets the reader free room while the rest is still being written,
        // which is how an array larger than the ring gets through.
        SubmitWrites();
        done += length;
    }
    // For an empty array the loop never runs, and this is what submits the size word.
    SubmitWrites();
}

void CommandStreamBuffer::ReadChunked(void* destination, size_t size, size_t alignment, size_t chunkSize)
{
    ORVEL_GUARD(!(chunkSize == 0 || size > kMaxStreamBytes),
                FormatString("Command stream: cannot read an array of %zu bytes in chunks of %zu bytes", size, chunkSize));
    // The caller knows the size; the stream's copy of it is skipped.
    if (ReserveRead(sizeof(uint32_t), alignof(uint32_t)) == nullptr)
        return;
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    for (size_t done = 0; done < size;)
    {
        const size_t length = std::min(chunkSize, size - done);
        const void* chunk = ReserveRead(AlignUp(length, alignment), alignment);
        if (chunk == nullptr)
            return;
        // Skipping still makes every reservation, or the reader would fall out of step with the
        // writer.
        if (bytes != nullptr)
            std::memcpy(bytes + done, chunk, length);
        if (ReserveRead(sizeof(uint32_t), alignof(uint32_t)) == nullptr)
            return;
        // The room may be overwritten once released, so this has to follow the copy.
        ReleaseReadData();
        done += length;
    }
}
