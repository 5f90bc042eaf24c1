#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

class Mutex;
class Semaphore;

// One side's position record. The published pair is what the other side
// reads, so it is atomic; the rest belongs to its own side alone.
struct StreamPositionBlock
{
    uint32_t m_Position;
    uint32_t m_Limit;
    uint32_t m_Lap;
    std::atomic<uint32_t> m_PublishedPosition;
    std::atomic<uint32_t> m_PublishedLap;

    void Clear();
};
static_assert(sizeof(StreamPositionBlock) == 20, "a caller block holds two 20-byte position records");

// A byte stream with one writer and one reader. Mode 0 is a ring shared by two
// threads; mode 1 reads recorded data; mode 2 is a growable single-thread
// buffer (display-list recording); mode 3 is a two-thread ring over a block
// the caller owns.
//
// The ring's sides never lock to pass items: a side that runs out of room or
// data polls what the other side publishes for a few microseconds, and only
// then takes the lock and sleeps until the other side wakes it.
//
// The stream knows nothing of commands: both sides make the same sequence of
// reservations, which is what keeps them in step, including where they wrap.
// A side that has to wait first publishes everything it has reserved (the
// writer submits, the reader releases), so neither can starve the other:
// finish with an item before reserving one that may have to wait.
class CommandStreamBuffer
{
public:
    enum Mode : uint32_t
    {
        kModeThreadedRing = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
        kModeExternalRing = 3,
    };
    enum : uint32_t
    {
        kMinGrowSize = 8192,
        kChunkMarker = 1234,
        kPositionBlockBytes = sizeof(StreamPositionBlock),
        // The graphics client's defaults.
        kDefaultRingSize = 8 * 1024 * 1024,
        kDefaultChunkSize = 4096,
    };

    CommandStreamBuffer();
    ~CommandStreamBuffer();
    CommandStreamBuffer(const CommandStreamBuffer&) = delete;
    CommandStreamBuffer& operator=(const CommandStreamBuffer&) = delete;

    // Set-up; each first destroys what the stream held.
    void CreateOwned(Mode mode, uint32_t size);
    // The caller block holds the reader's and the writer's position records
    // (20 bytes each) followed by the data area; it must outlive the stream.
    void CreateOverBuffer(Mode mode, uint32_t blockSize, void* block);
    // Mode 1 over recorded data, which must outlive the stream.
    void CreateReadOnly(const void* data, uint32_t size);
    // Starts over from the beginning: to refill a ring or replay recorded data.
    void Reset();
    void Destroy();

    // Mode 2: the bytes recorded; otherwise the size of the data area.
    uint32_t UsedSize() const;
    uint8_t* Data() const { return m_Buffer; }
    uint32_t BufferSize() const { return m_BufferSize; }
    Mode GetMode() const { return static_cast<Mode>(m_Mode); }
    // Total time each side has slept waiting for the other. Read them while
    // the side in question is not running.
    double ReaderStallSeconds() const { return m_ReaderStallSeconds; }
    double WriterStallSeconds() const { return m_WriterStallSeconds; }

    // Writer thread only. Returns room for the item; null (with a logged
    // error) only for a request that can never be met.
    void* ReserveWrite(size_t bytes, size_t alignment = 4)
    {
        StreamPositionBlock& writer = *m_WriterBlock;
        size_t start = AlignUp(writer.m_Position, alignment);
        size_t end = start + bytes;
        if ((end > writer.m_Limit || end < start) && !WaitForWriteSpace(start, end, alignment))
            return nullptr;
        writer.m_Position = static_cast<uint32_t>(end);
        return m_Buffer + start;
    }
    // A 4-byte word aligned to 4, then room for an item of `bytes` aligned
    // to 4: the two reservations of ReserveWrite, in one step when both fit
    // before the limit (where they lie is the same either way).
    void* ReserveWordAndItem(uint32_t word, size_t bytes)
    {
        StreamPositionBlock& writer = *m_WriterBlock;
        const size_t start = AlignUp(writer.m_Position, 4);
        const size_t end = start + 4 + bytes;
        if (end > writer.m_Limit || end < start)
        {
            void* wordRoom = ReserveWrite(4, 4);
            if (wordRoom != nullptr)
                std::memcpy(wordRoom, &word, 4);
            return ReserveWrite(bytes, 4);
        }
        writer.m_Position = static_cast<uint32_t>(end);
        std::memcpy(m_Buffer + start, &word, 4);
        return m_Buffer + start + 4;
    }
    void SubmitWrites();
    // An array that may be larger than the ring: a 32-bit size, then chunks of
    // at most chunkSize bytes each followed by the marker, submitted one by one.
    void WriteChunked(const void* source, size_t size, size_t alignment, size_t chunkSize);
    // The slow path of ReserveWrite: grows, wraps or waits. False when the
    // reservation can never be satisfied (logged).
    bool WaitForWriteSpace(size_t& start, size_t& end, size_t alignment);

    // Reader thread only. Waits until the writer has published the item.
    const void* ReserveRead(size_t bytes, size_t alignment = 4)
    {
        StreamPositionBlock& reader = *m_ReaderBlock;
        size_t start = AlignUp(reader.m_Position, alignment);
        size_t end = start + bytes;
        if ((end > reader.m_Limit || end < start) && !WaitForReadData(start, end, alignment))
            return nullptr;
        reader.m_Position = static_cast<uint32_t>(end);
        return m_Buffer + start;
    }
    // Gives the room read so far back to the writer.
    void ReleaseReadData();
    // A null destination skips the array.
    void ReadChunked(void* destination, size_t size, size_t alignment, size_t chunkSize);
    bool WaitForReadData(size_t& start, size_t& end, size_t alignment);

private:
    // An alignment that is not a power of two yields an end beyond every
    // limit, so the slow path reports it.
    static size_t AlignUp(size_t position, size_t alignment)
    {
        if (alignment == 0 || (alignment & (alignment - 1)) != 0)
            return SIZE_MAX / 2;
        return (position + alignment - 1) & ~(alignment - 1);
    }

    static bool IsRingMode(uint32_t mode) { return mode == kModeThreadedRing || mode == kModeExternalRing; }
    bool CheckReservation(size_t start, size_t end, size_t alignment, const char* side) const;
    bool GrowForWrite(size_t start, size_t end);
    bool WaitForRingSpace(size_t& start, size_t& end);
    bool RefreshLimitWithoutLock(StreamPositionBlock& self, const StreamPositionBlock& other, bool writerSide);
    bool WaitWithoutLock(StreamPositionBlock& self, const StreamPositionBlock& other, bool writerSide, size_t end);
    bool WaitForRingData(size_t& start, size_t& end);
    void Publish(StreamPositionBlock& block);
    void PublishBeforeWaiting(StreamPositionBlock& block);
    void CreateLocks();
    void DestroyLocks();
    void ClearBlocks();
    void PlaceBlocksInline();

    uint32_t m_Mode;
    uint8_t* m_Buffer;
    uint32_t m_BufferSize;
    uint32_t m_MinGrowSize;
    StreamPositionBlock* m_ReaderBlock;
    StreamPositionBlock* m_WriterBlock;
    // Each side writes its own record on every item: on a cache line of its
    // own, so that the two sides do not take the line from each other.
    struct alignas(64) PaddedPositionBlock
    {
        StreamPositionBlock block;
    };
    PaddedPositionBlock m_InlineBlocks[2];
    Mutex* m_Mutex;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    std::atomic<uint32_t> m_WriterWaiting;
    std::atomic<uint32_t> m_ReaderWaiting;
    double m_ReaderStallSeconds;
    double m_WriterStallSeconds;
    bool m_OwnsBuffer;
};
