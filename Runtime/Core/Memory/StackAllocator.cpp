#include "Runtime/Core/Memory/StackAllocator.h"
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/ForeignBlockReport.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"

namespace
{
// Alignments are nearly always powers of two; a mask spares the division
// that would cost more than the whole push.
inline size_t RoundUp(size_t x, size_t a)
{
    return (a & (a - 1)) == 0 ? (x + a - 1) & ~(a - 1) : (x + a - 1) / a * a;
}
inline char* AlignUp(char* p, size_t a)
{
    return reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(p), a));
}
// Entry headers hold a pointer, so entries start at least 8-aligned.
inline size_t EntryAlignment(int align) { return align > 8 ? static_cast<size_t>(align) : 8; }
// The overflow allocator gets what the memory manager would pass it.
inline int OverflowAlignment(int align) { return align <= 0 ? 16 : ((align - 1) | 15) + 1; }

BaseAllocator* OverflowAllocator()
{
    return AccessMemoryManager().AllocatorForLabel(kMemTempOverflow);
}
}

StackAllocator::StackAllocator(size_t blockSize, const char* name)
    : BaseAllocator(name)
    , m_Block(nullptr)
    , m_BlockSize(0)
    , m_Top(nullptr)
    , m_BlockEnd(nullptr)
    , m_PushStart(nullptr)
    , m_FreedEntries(0)
    , m_UsedAndEntries(0)
    , m_OverflowBytes(0)
    , m_OverflowPeak(0)
{
    char* block = static_cast<char*>(LowLevelAllocator::Malloc(blockSize));
    SetBlock(block, block != nullptr ? blockSize : 0);
    PoisonMemoryRegion(m_Block, m_BlockSize);
}

void StackAllocator::SetBlock(char* block, size_t size)
{
    m_Block = block;
    m_BlockSize = size;
    m_BlockEnd = block + size;
    m_ReservedBytes = size;
    m_FreedEntries = 0;
    SetTop(nullptr);
}

StackAllocator::~StackAllocator()
{
    UnpoisonMemoryRegion(m_Block, m_BlockSize);
    LowLevelAllocator::Free(m_Block);
}

bool StackAllocator::InBlock(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    return m_Block != nullptr && c >= m_Block && c < m_Block + m_BlockSize;
}

bool StackAllocator::IsLiveInBlock(const void* p) const
{
    // Entries are pushed upwards, so every live entry but the top lies below it.
    return p == m_Top || (m_Top != nullptr && static_cast<const char*>(p) < m_Top);
}

bool StackAllocator::OverflowOwnsBlock(const void* p) const
{
    if (p == nullptr)
        return false;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->OwnsBlock(p);
}

size_t StackAllocator::EntrySizeOf(const void* p)
{
    return EntrySize(p);
}

void* StackAllocator::Allocate(size_t size, int align)
{
    size_t a = EntryAlignment(align);
    // Rounding the end up to a multiple of 16 first changes nothing for an
    // alignment that is itself one, so the kept push start serves those.
    char* start = AlignUp(a % 16 == 0 ? m_PushStart : StackEnd(), a);
    size_t header = RoundUp(kEntryHeader, a);
    char* blockEnd = m_Block + m_BlockSize;
    if (m_Block != nullptr && size <= kMaxEntrySize && start <= blockEnd
        && static_cast<size_t>(blockEnd - start) >= RoundUp(size + header, a))
    {
        char* user = start + header;
        UnpoisonMemoryRegion(user - kEntryHeader, kEntryHeader + size);
        const uint32_t flags = user - kEntryHeader == m_PushStart ? kPopRestoresPushStart : 0;
        PreviousTop(user) = m_Top;
        StoreSizeAndFlags(user, static_cast<uint32_t>(size << 1), flags);
        SetTop(user);
        CountPush(size);
        return user;
    }

    // The stack is full: the request goes to "TempOverflow". It may fail
    // quietly there; the memory manager then serves it under "Default".
    void* p = AllocateWithLabel(size, OverflowAlignment(align), kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    if (p != nullptr)
    {
        m_OverflowBytes += static_cast<int64_t>(OverflowAllocator()->BlockSize(p));
        if (m_OverflowBytes > m_OverflowPeak)
            m_OverflowPeak = m_OverflowBytes;
    }
    return p;
}

void StackAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    if (p == m_Top || InBlock(p))
    {
        if (!IsLiveInBlock(p))
        {
            // Popped already (a second free): its header may now lie inside a
            // newer entry's data, so it is not touched.
            ReportForeignBlock(*this, p);
            return;
        }
        if ((SizeWord(p) & kFreedBit) != 0)
            return; // freed before: counting it twice would skew the statistics
        size_t size = EntrySize(p);
        CountPop(size);
        if (p != m_Top)
        {
            // Out of order: the memory returns when everything above is popped.
            SizeWord(p) |= kFreedBit;
            m_FreedEntries += 1;
            PoisonMemoryRegion(p, size);
            return;
        }
        char* oldEnd = StackEnd();
        char* top = PreviousTop(m_Top);
        while (top != nullptr && (SizeWord(top) & kFreedBit) != 0)
        {
            m_FreedEntries -= 1;
            top = PreviousTop(top);
        }
        SetTop(top);
        char* newEnd = StackEnd();
        PoisonMemoryRegion(newEnd, oldEnd - newEnd);
        return;
    }
    BaseAllocator* overflow = OverflowAllocator();
    m_OverflowBytes -= static_cast<int64_t>(overflow->BlockSize(p));
    FreeWithLabel(p, kMemTempOverflow);
}

void* StackAllocator::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);

    if (p != m_Top && !InBlock(p))
    {
        BaseAllocator* overflow = OverflowAllocator();
        int64_t oldSize = static_cast<int64_t>(overflow->BlockSize(p));
        void* q = ReallocateWithLabel(p, size, OverflowAlignment(align), kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
        if (q != nullptr)
        {
            m_OverflowBytes += static_cast<int64_t>(overflow->BlockSize(q));
            if (m_OverflowBytes > m_OverflowPeak)
                m_OverflowPeak = m_OverflowBytes;
            m_OverflowBytes -= oldSize;
        }
        return q;
    }

    if (!IsLiveInBlock(p))
    {
        ReportForeignBlock(*this, p);
        return nullptr;
    }
    size_t a = EntryAlignment(align);
    size_t oldSize = EntrySize(p);
    char* blockEnd = m_Block + m_BlockSize;
    char* alignedEnd = AlignUp(StackEnd(), a);
    size_t room = alignedEnd < blockEnd ? static_cast<size_t>(blockEnd - alignedEnd) : 0;
    bool aligned = AlignUp(static_cast<char*>(p), align > 0 ? static_cast<size_t>(align) : 1) == p;
    if ((p == m_Top || size <= oldSize) && aligned && size <= kMaxEntrySize && oldSize + room > size)
    {
        if (size > oldSize)
            UnpoisonMemoryRegion(static_cast<char*>(p) + oldSize, size - oldSize);
        else
            PoisonMemoryRegion(static_cast<char*>(p) + size, oldSize - size);
        SizeWord(p) = static_cast<uint32_t>(size << 1) | (SizeWord(p) & kFreedBit);
        if (p != m_Top && size != oldSize)
            ForgetRestorableEnd(static_cast<char*>(p));
        SetTop(m_Top);
        m_UsedAndEntries = m_UsedAndEntries - oldSize + size;
        if (UsedBytes() > m_PeakUsedBytes)
            m_PeakUsedBytes = UsedBytes();
        return p;
    }

    void* moved = Allocate(size, align);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return moved;
}

void StackAllocator::ForgetRestorableEnd(const char* entry)
{
    for (char* above = m_Top; above != nullptr; above = PreviousTop(above))
    {
        if (PreviousTop(above) == entry)
        {
            FlagsWord(above) &= ~kPopRestoresPushStart;
            return;
        }
    }
}

bool StackAllocator::OwnsBlock(const void* p) const
{
    if (p == nullptr)
        return false;
    if (p == m_Top || (m_Top != nullptr && InBlock(p)))
        return true;
    return OverflowOwnsBlock(p);
}

size_t StackAllocator::BlockSize(const void* p) const
{
    if (p == nullptr)
        return 0;
    if (p == m_Top || InBlock(p))
        return EntrySize(p);
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr ? overflow->BlockSize(p) : 0;
}

void StackAllocator::EndOfFrame(bool)
{
    // A stack that overflowed grows to hold its peak, once it is empty again.
    if (m_Top != nullptr || m_OverflowBytes != 0 || m_OverflowPeak == 0)
        return;
    const size_t kStep = 1024 * 1024;
    size_t wanted = static_cast<size_t>(m_OverflowPeak) + m_BlockSize;
    size_t size = 1;
    while (size < wanted)
        size = size <= kStep ? size * 2 : size + kStep;
    // Take the new block first so a refusal leaves the old one in use.
    char* block = static_cast<char*>(LowLevelAllocator::Malloc(size));
    if (block == nullptr)
        return;
    m_OverflowBytes = 0;
    m_OverflowPeak = 0;
    UnpoisonMemoryRegion(m_Block, m_BlockSize);
    LowLevelAllocator::Free(m_Block);
    SetBlock(block, size);
    PoisonMemoryRegion(m_Block, m_BlockSize);
}

void StackAllocator::ResizeBlock(size_t size)
{
    ORVEL_GUARD(m_Top == nullptr, "StackAllocator::ResizeBlock called while the stack holds allocations");
    UnpoisonMemoryRegion(m_Block, m_BlockSize);
    char* block = static_cast<char*>(LowLevelAllocator::Realloc(m_Block, size));
    if (block != nullptr)
        SetBlock(block, size);
    PoisonMemoryRegion(m_Block, m_BlockSize);
}
