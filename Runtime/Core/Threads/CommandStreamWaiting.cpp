// The two-thread ring's slow paths: limits recomputed from what the other
// side published, wrapping, spinning and sleeping, and publication.
#include <atomic>
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Core/Threads/CommandStreamBuffer.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/SpinWait.h"

namespace
{
inline void FullBarrier()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Signals a side at most once per sleep: only the one that clears its flag
// posts to its semaphore.
inline void WakeSide(std::atomic<uint32_t>& waiting, Semaphore* semaphore)
{
    uint32_t expected = 1;
    if (waiting.load(std::memory_order_relaxed) == 1 && waiting.compare_exchange_strong(expected, 0) && semaphore != nullptr)
        semaphore->Signal();
}

// The limit of a side given the other side's published pair. The writer may
// use the whole area on the reader's lap and up to the reader on the lap
// after; the reader may read up to the writer on the same lap and to the end
// of the area when the writer has wrapped.
inline uint32_t WriterLimit(uint32_t writerLap, uint32_t readerPosition, uint32_t readerLap, uint32_t bufferSize)
{
    if (writerLap == readerLap)
        return bufferSize;
    return writerLap == readerLap + 1 ? readerPosition : 0;
}

inline uint32_t ReaderLimit(uint32_t readerLap, uint32_t writerPosition, uint32_t writerLap, uint32_t bufferSize)
{
    if (writerLap == readerLap)
        return writerPosition;
    return writerLap == readerLap + 1 ? bufferSize : 0;
}

// A side that runs dry polls the other side for about as long as sleeping
// and being woken would take, before it sleeps: two sides working at a
// similar pace then pass items without the kernel.
const double kSpinSeconds = 20e-6;
const uint32_t kPollsBetweenClockReads = 16;

inline bool PublishedPairChanged(const StreamPositionBlock& other, uint32_t position, uint32_t lap)
{
    return other.m_PublishedPosition.load(std::memory_order_relaxed) != position ||
           other.m_PublishedLap.load(std::memory_order_relaxed) != lap;
}

// True when the other side published something new within the spin time.
bool SpinUntilPublished(const StreamPositionBlock& other, uint32_t position, uint32_t lap)
{
    if (!SpinningHelps())
        return false;
    const double until = GetMonotonicSeconds() + kSpinSeconds;
    for (uint32_t i = 1;; ++i)
    {
        if (PublishedPairChanged(other, position, lap))
            return true;
        if (i % kPollsBetweenClockReads == 0 && GetMonotonicSeconds() > until)
            return false;
        PauseBetweenPolls();
    }
}
} // namespace

bool CommandStreamBuffer::WaitForRingSpace(size_t& start, size_t& end)
{
    StreamPositionBlock& writer = *m_WriterBlock;
    StreamPositionBlock& reader = *m_ReaderBlock;
    // Without a wrap, most waits end in the polls of the lock-free try.
    const bool polled = end <= m_BufferSize;
    if (polled && WaitWithoutLock(writer, reader, true, end))
        return true;
    m_Mutex->Lock();
    if (end > m_BufferSize)
    {
        end -= start;
        start = 0;
        writer.m_Position = 0;
        writer.m_Lap++;
    }
    bool spun = polled;
    for (;;)
    {
        FullBarrier();
        const uint32_t readerPosition = reader.m_PublishedPosition.load(std::memory_order_acquire);
        const uint32_t readerLap = reader.m_PublishedLap.load(std::memory_order_acquire);
        writer.m_Limit = WriterLimit(writer.m_Lap, readerPosition, readerLap, m_BufferSize);
        if (end <= writer.m_Limit)
            break;

        if (!spun)
        {
            spun = true;
            m_Mutex->Unlock();
            PublishBeforeWaiting(writer);
            WakeSide(m_ReaderWaiting, m_ReaderSemaphore);
            SpinUntilPublished(reader, readerPosition, readerLap);
            m_Mutex->Lock();
            continue;
        }
        m_WriterWaiting.fetch_add(1);
        FullBarrier();
        m_Mutex->Unlock();
        // What was written but not yet submitted is complete: publish it, or a
        // ring full of unsubmitted items would leave the reader nothing to
        // free room with.
        PublishBeforeWaiting(writer);
        if (reader.m_PublishedPosition.load(std::memory_order_acquire) != readerPosition ||
            reader.m_PublishedLap.load(std::memory_order_acquire) != readerLap)
            WakeSide(m_WriterWaiting, m_WriterSemaphore);
        // Never sleep while the other side may be asleep too.
        WakeSide(m_ReaderWaiting, m_ReaderSemaphore);
        const double sleptAt = GetMonotonicSeconds();
        m_WriterSemaphore->WaitForSignal();
        m_WriterStallSeconds += GetMonotonicSeconds() - sleptAt;
        m_Mutex->Lock();
    }
    m_Mutex->Unlock();
    return true;
}

bool CommandStreamBuffer::WaitForRingData(size_t& start, size_t& end)
{
    StreamPositionBlock& reader = *m_ReaderBlock;
    StreamPositionBlock& writer = *m_WriterBlock;
    // Without a wrap, most waits end in the polls of the lock-free try.
    const bool polled = end <= m_BufferSize;
    if (polled && WaitWithoutLock(reader, writer, false, end))
        return true;
    m_Mutex->Lock();
    if (end > m_BufferSize)
    {
        end -= start;
        start = 0;
        reader.m_Position = 0;
        reader.m_Lap++;
    }
    bool spun = polled;
    for (;;)
    {
        FullBarrier();
        const uint32_t writerPosition = writer.m_PublishedPosition.load(std::memory_order_acquire);
        const uint32_t writerLap = writer.m_PublishedLap.load(std::memory_order_acquire);
        reader.m_Limit = ReaderLimit(reader.m_Lap, writerPosition, writerLap, m_BufferSize);
        if (end <= reader.m_Limit)
            break;

        if (!spun)
        {
            spun = true;
            m_Mutex->Unlock();
            PublishBeforeWaiting(reader);
            WakeSide(m_WriterWaiting, m_WriterSemaphore);
            SpinUntilPublished(writer, writerPosition, writerLap);
            m_Mutex->Lock();
            continue;
        }
        m_ReaderWaiting.fetch_add(1);
        FullBarrier();
        m_Mutex->Unlock();
        // The mirror of the writer: room read but not yet released is given
        // back, or a writer waiting for it could never produce what we wait for.
        PublishBeforeWaiting(reader);
        if (writer.m_PublishedPosition.load(std::memory_order_acquire) != writerPosition ||
            writer.m_PublishedLap.load(std::memory_order_acquire) != writerLap)
            WakeSide(m_ReaderWaiting, m_ReaderSemaphore);
        WakeSide(m_WriterWaiting, m_WriterSemaphore);
        const double sleptAt = GetMonotonicSeconds();
        m_ReaderSemaphore->WaitForSignal();
        m_ReaderStallSeconds += GetMonotonicSeconds() - sleptAt;
        m_Mutex->Lock();
    }
    m_Mutex->Unlock();
    return true;
}

bool CommandStreamBuffer::RefreshLimitWithoutLock(StreamPositionBlock& self, const StreamPositionBlock& other, bool writerSide)
{
    // The other side publishes a new lap before its position on that lap, so
    // a position read before a lap that is still the one expected belongs to
    // that lap. Any other lap is left to the locked path.
    const uint32_t position = other.m_PublishedPosition.load(std::memory_order_acquire);
    const uint32_t lap = other.m_PublishedLap.load(std::memory_order_acquire);
    if (lap == self.m_Lap)
        self.m_Limit = writerSide ? m_BufferSize : position;
    else if (writerSide && lap + 1 == self.m_Lap)
        self.m_Limit = position;
    else if (!writerSide && lap == self.m_Lap + 1)
        self.m_Limit = m_BufferSize;
    else
        return false;
    return true;
}

bool CommandStreamBuffer::WaitWithoutLock(StreamPositionBlock& self, const StreamPositionBlock& other, bool writerSide, size_t end)
{
    if (RefreshLimitWithoutLock(self, other, writerSide) && end <= self.m_Limit)
        return true;
    // The other side may be waiting for what this side has not published.
    if (self.m_Position != self.m_PublishedPosition.load(std::memory_order_relaxed) ||
        self.m_Lap != self.m_PublishedLap.load(std::memory_order_relaxed))
    {
        PublishBeforeWaiting(self);
        if (writerSide)
            WakeSide(m_ReaderWaiting, m_ReaderSemaphore);
        else
            WakeSide(m_WriterWaiting, m_WriterSemaphore);
    }
    if (!SpinningHelps())
        return false;
    const double until = GetMonotonicSeconds() + kSpinSeconds;
    uint32_t position = other.m_PublishedPosition.load(std::memory_order_relaxed);
    uint32_t lap = other.m_PublishedLap.load(std::memory_order_relaxed);
    for (uint32_t i = 1;; ++i)
    {
        if (PublishedPairChanged(other, position, lap))
        {
            if (RefreshLimitWithoutLock(self, other, writerSide) && end <= self.m_Limit)
                return true;
            position = other.m_PublishedPosition.load(std::memory_order_relaxed);
            lap = other.m_PublishedLap.load(std::memory_order_relaxed);
        }
        if (i % kPollsBetweenClockReads == 0 && GetMonotonicSeconds() > until)
            return false;
        PauseBetweenPolls();
    }
}

void CommandStreamBuffer::Publish(StreamPositionBlock& block)
{
    // The release stores order this side's work on the data before the
    // publication; the barrier after it orders the publication before the
    // look at the other side's waiting flag.
    if (block.m_PublishedLap.load(std::memory_order_relaxed) == block.m_Lap)
    {
        block.m_PublishedPosition.store(block.m_Position, std::memory_order_release);
    }
    else if (m_Mutex != nullptr)
    {
        // The other side reads the pair under the mutex, or checks the lap
        // after the position (see RefreshLimitWithoutLock): it must never
        // take a new lap's position for the old lap's.
        MutexLock lock(*m_Mutex);
        block.m_PublishedLap.store(block.m_Lap, std::memory_order_release);
        block.m_PublishedPosition.store(block.m_Position, std::memory_order_release);
    }
    FullBarrier();
}

void CommandStreamBuffer::PublishBeforeWaiting(StreamPositionBlock& block)
{
    if (block.m_Position != 0 || block.m_Lap == 0)
    {
        Publish(block);
        return;
    }
    // Just wrapped, with nothing reserved on the new lap yet: publish the
    // end of the previous lap instead. A lap published before the other side
    // could reach it would read as two laps apart, and neither side could move.
    FullBarrier();
    {
        MutexLock lock(*m_Mutex);
        block.m_PublishedLap.store(block.m_Lap - 1, std::memory_order_release);
        block.m_PublishedPosition.store(m_BufferSize, std::memory_order_release);
    }
    FullBarrier();
}

void CommandStreamBuffer::SubmitWrites()
{
    Publish(*m_WriterBlock);
    WakeSide(m_ReaderWaiting, m_ReaderSemaphore);
}

void CommandStreamBuffer::ReleaseReadData()
{
    Publish(*m_ReaderBlock);
    WakeSide(m_WriterWaiting, m_WriterSemaphore);
}
