#pragma once
// The definitions of OrvelDefaultAllocator, for the instantiation with
// LowLevelAllocator and for tests that instantiate it over a heap of their own.
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Memory/ForeignBlockReport.h"
#include "Runtime/Core/Memory/OrvelDefaultAllocator.h"

namespace orvel_default_allocator_detail
{
// Bookkeeping counted per block: the header word plus the most padding a
// 16-byte alignment can need.
inline constexpr size_t kBlockOverhead = 19;
} // namespace orvel_default_allocator_detail

template<class LLAlloc>
OrvelDefaultAllocator<LLAlloc>::OrvelDefaultAllocator(const char* name)
    : BaseAllocator(name)
    , m_FurtherRegionReported(false)
{
}

template<class LLAlloc>
OrvelDefaultAllocator<LLAlloc>::~OrvelDefaultAllocator() = default;

template<class LLAlloc>
bool OrvelDefaultAllocator<LLAlloc>::RegisterBlock(void* user, size_t size)
{
    const size_t before = m_Ownership.BookkeepingBytes();
    const bool marked = m_Ownership.Mark(user);
    m_OverheadBytes = m_OverheadBytes - before + m_Ownership.BookkeepingBytes();
    if (!marked)
        return false;
    m_UsedBytes += size;
    m_OverheadBytes += orvel_default_allocator_detail::kBlockOverhead;
    m_PeakUsedBytes = std::max(m_PeakUsedBytes, m_UsedBytes);
    m_BlockCount += 1;
    m_ReservedBytes += size + orvel_default_allocator_detail::kBlockOverhead;
    return true;
}

template<class LLAlloc>
void OrvelDefaultAllocator<LLAlloc>::UnregisterBlock(void* user, size_t size)
{
    const size_t before = m_Ownership.BookkeepingBytes();
    m_Ownership.Clear(user);
    m_OverheadBytes = m_OverheadBytes - before + m_Ownership.BookkeepingBytes();
    m_UsedBytes -= size;
    m_OverheadBytes -= orvel_default_allocator_detail::kBlockOverhead;
    m_BlockCount -= 1;
    m_ReservedBytes -= size + orvel_default_allocator_detail::kBlockOverhead;
}

// Called under the mutex; the error itself is logged after unlocking, since
// logging allocates and may come back to this allocator.
template<class LLAlloc>
bool OrvelDefaultAllocator<LLAlloc>::TakeFurtherRegionReport()
{
    if (m_FurtherRegionReported || !m_Ownership.UsesFurtherRegions())
        return false;
    m_FurtherRegionReported = true;
    return true;
}

template<class LLAlloc>
void OrvelDefaultAllocator<LLAlloc>::ReportFurtherRegion()
{
    // Still inside the allocation: scripts hear of it once it has returned.
    AllocationReportScope report;
    ErrorString(kFurtherRegionError);
}

template<class LLAlloc>
void* OrvelDefaultAllocator<LLAlloc>::Allocate(size_t size, int align)
{
    if (!AllocationHeader::SizeFits(size, align))
        return nullptr;
    void* raw = LLAlloc::Malloc(AllocationHeader::RawSize(size, align));
    if (raw == nullptr)
        return nullptr;
    void* user = AllocationHeader::Write(raw, size, AllocationHeader::PadFor(raw, align));

    bool report;
    {
        LightMutexLock lock(m_Mutex);
        if (!RegisterBlock(user, size))
        {
            LLAlloc::Free(raw);
            return nullptr;
        }
        report = TakeFurtherRegionReport();
    }
    if (report)
        ReportFurtherRegion();
    return user;
}

template<class LLAlloc>
void* OrvelDefaultAllocator<LLAlloc>::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (!AllocationHeader::SizeFits(size, align))
        return nullptr;

    void* user = nullptr;
    bool foreign = false;
    bool report = false;
    {
        // Held across the move so the reserved tables are still there when
        // the block is marked again: marking can then not fail.
        LightMutexLock lock(m_Mutex);
        // The header of an address that is not ours must not even be read.
        foreign = !m_Ownership.Contains(p);
        if (!foreign && m_Ownership.ReserveForMark())
        {
            const size_t oldSize = AllocationHeader::Size(p);
            const uint32_t oldPad = AllocationHeader::Pad(p);
            const size_t kept = std::min(oldSize, size);
            // The kept bytes must survive the move at their old offset, which
            // a smaller alignment's region could cut off.
            const size_t rawSize = std::max(AllocationHeader::RawSize(size, align), 4 + oldPad + kept);
            UnregisterBlock(p, oldSize);
            char* newRaw = static_cast<char*>(LLAlloc::Realloc(static_cast<char*>(p) - 4 - oldPad, rawSize));
            if (newRaw == nullptr)
            {
                RegisterBlock(p, oldSize);
                return nullptr;
            }
            const uint32_t newPad = AllocationHeader::PadFor(newRaw, align);
            if (newPad != oldPad)
                std::memmove(newRaw + 4 + newPad, newRaw + 4 + oldPad, kept);
            user = AllocationHeader::Write(newRaw, size, newPad);
            RegisterBlock(user, size);
            report = TakeFurtherRegionReport();
        }
    }
    if (foreign)
        ReportForeignBlock(*this, p);
    if (report)
        ReportFurtherRegion();
    return user;
}

template<class LLAlloc>
char* OrvelDefaultAllocator<LLAlloc>::UnregisterIfOwned(void* p)
{
    if (!m_Ownership.Contains(p))
        return nullptr;
    char* raw = AllocationHeader::RawStart(p);
    UnregisterBlock(p, AllocationHeader::Size(p));
    return raw;
}

template<class LLAlloc>
void OrvelDefaultAllocator<LLAlloc>::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    char* raw;
    {
        LightMutexLock lock(m_Mutex);
        raw = UnregisterIfOwned(p);
    }
    if (raw == nullptr)
    {
        ReportForeignBlock(*this, p);
        return;
    }
    LLAlloc::Free(raw);
}

template<class LLAlloc>
bool OrvelDefaultAllocator<LLAlloc>::DeallocateIfOwned(void* p)
{
    if (p == nullptr)
        return false;
    char* raw;
    {
        LightMutexLock lock(m_Mutex);
        raw = UnregisterIfOwned(p);
    }
    if (raw == nullptr)
        return false;
    LLAlloc::Free(raw);
    return true;
}

template<class LLAlloc>
bool OrvelDefaultAllocator<LLAlloc>::OwnsBlock(const void* p) const
{
    if (p == nullptr)
        return false;
    LightMutexLock lock(m_Mutex);
    return m_Ownership.Contains(p);
}

template<class LLAlloc>
size_t OrvelDefaultAllocator<LLAlloc>::BlockSize(const void* p) const
{
    return AllocationHeader::Size(p);
}

template<class LLAlloc>
const void* OrvelDefaultAllocator<LLAlloc>::BlockHeader(const void* p) const
{
    return p;
}
