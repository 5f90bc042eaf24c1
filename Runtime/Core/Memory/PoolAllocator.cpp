#include "Runtime/Core/Memory/PoolAllocator.h"
#include <cstring>
#include <new>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"
#include "Runtime/Core/Utilities/StartupShutdown.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
// Each free block keeps the next free block's address in its first 8 bytes.
const int kMinBlockSize = sizeof(void*);

// Blocks need not be 8-aligned (a block size of 12 is allowed), so the link
// is copied, not dereferenced.
inline void* NextFree(const void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

inline void SetNextFree(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(next));
}

typedef DynamicArray<PoolAllocator*> StaticPoolList;
StaticPoolList* s_StaticPools = nullptr;

RegisterStartupShutdown s_StaticPoolListCallbacks(CreateStaticPoolList, DestroyStaticPoolList, 0);
}

PoolAllocator::PoolAllocator(bool, const char* name, int blockSize, int chunkSize, MemoryLabel label)
    : m_BlockSize(blockSize < kMinBlockSize ? kMinBlockSize : blockSize)
    , m_ChunkSize(chunkSize)
    , m_BlocksPerChunk(0)
    , m_Chunks(label)
    , m_FreeList(nullptr)
    , m_Label(label)
    , m_Name(name != nullptr ? name : "")
{
    if (m_ChunkSize < m_BlockSize)
    {
        ErrorString(FormatString("PoolAllocator chunk size %d is smaller than its block size %d; using one block per chunk",
                                 chunkSize, m_BlockSize));
        m_ChunkSize = m_BlockSize;
    }
    m_BlocksPerChunk = m_ChunkSize / m_BlockSize;
}

PoolAllocator::~PoolAllocator()
{
    Destroy();
}

void PoolAllocator::Destroy()
{
    ReleaseAllChunks();
}

void* PoolAllocator::AllocateSize(size_t size)
{
    ORVEL_GUARD(size <= static_cast<size_t>(m_BlockSize),
                FormatString("requested larger amount than block size! requested: %d, blocksize: %d",
                             static_cast<int>(size), m_BlockSize),
                nullptr);
    if (m_FreeList == nullptr)
    {
        AddChunk();
        if (m_FreeList == nullptr)
            return nullptr;
    }
    void* block = m_FreeList;
    UnpoisonMemoryRegion(block, m_BlockSize);
    m_FreeList = NextFree(block);
    return block;
}

void PoolAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    // Pushing the head again would link it to itself: every later allocation
    // would hand out that one block.
    ORVEL_GUARD(block != m_FreeList, FormatString("PoolAllocator '%s': block freed twice", m_Name));
    SetNextFree(block, m_FreeList);
    m_FreeList = block;
    PoisonMemoryRegion(block, m_BlockSize);
}

void PoolAllocator::AddChunk()
{
    char* chunk = static_cast<char*>(AllocateWithLabel(m_ChunkSize, 16, m_Label, kAllocateOptionNone, "", __LINE__));
    if (chunk != nullptr && m_Chunks.EmplaceBack(chunk) == nullptr)
    {
        FreeWithLabel(chunk, m_Label);
        chunk = nullptr;
    }
    ORVEL_GUARD(chunk != nullptr, "out of memory!");
    // Blocks link in address order and the last one to the former head, so
    // new blocks are handed out first, in address order.
    for (int i = 0; i < m_BlocksPerChunk - 1; ++i)
        SetNextFree(chunk + i * m_BlockSize, chunk + (i + 1) * m_BlockSize);
    SetNextFree(chunk + (m_BlocksPerChunk - 1) * m_BlockSize, m_FreeList);
    m_FreeList = chunk;
    PoisonMemoryRegion(chunk, m_ChunkSize);
}

void PoolAllocator::ReleaseAllChunks()
{
    for (void* chunk : m_Chunks)
    {
        UnpoisonMemoryRegion(chunk, m_ChunkSize);
        FreeWithLabel(chunk, m_Label);
    }
    m_Chunks.Clear();
    m_FreeList = nullptr;
}

void PoolAllocator::AddToShutdownList(PoolAllocator* pool)
{
    // A static pool first used by another start-up callback may come before
    // the list's own callback: start-up callbacks run in no fixed order.
    if (s_StaticPools == nullptr)
        CreateStaticPoolList();
    if (s_StaticPools != nullptr)
        s_StaticPools->PushBack(pool);
}

void CreateStaticPoolList()
{
    if (s_StaticPools != nullptr)
        return;
    void* memory = AllocateWithLabel(sizeof(StaticPoolList), 16, kMemPoolAlloc, kAllocateOptionNone, "", __LINE__);
    if (memory != nullptr)
        s_StaticPools = new (memory) StaticPoolList(kMemPoolAlloc);
}

void DestroyStaticPoolList()
{
    if (s_StaticPools == nullptr)
        return;
    for (PoolAllocator* pool : *s_StaticPools)
    {
        pool->~PoolAllocator();
        FreeWithLabel(pool, kMemPoolAlloc);
    }
    s_StaticPools->~StaticPoolList();
    FreeWithLabel(s_StaticPools, kMemPoolAlloc);
    s_StaticPools = nullptr;
}
