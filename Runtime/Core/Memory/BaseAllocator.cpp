#include "Runtime/Core/Memory/BaseAllocator.h"
#include <atomic>

// Ids start at 17: the counter starts at 16 and is bumped before use.
static std::atomic<int32_t> s_NextAllocatorId{16};

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_Id(++s_NextAllocatorId)
    , m_UsedBytes(0)
    , m_ReservedBytes(0)
    , m_OverheadBytes(0)
    , m_PeakUsedBytes(0)
    , m_BlockCount(0)
{
}
