#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

// Hands out blocks of one fixed size from chunks taken from the memory
// manager under the pool's label. A freed block goes onto the free list; the
// chunks are only returned all together. Not thread-safe: callers sharing a
// pool lock around it.
class PoolAllocator
{
public:
    // The flag plays no part; the name (a text that outlives the pool, not
    // copied) only tells pools apart to whoever inspects them.
    PoolAllocator(bool flag, const char* name, int blockSize, int chunkSize, MemoryLabel label);
    ~PoolAllocator();
    PoolAllocator(const PoolAllocator&) = delete;
    PoolAllocator& operator=(const PoolAllocator&) = delete;

    void* Allocate() { return AllocateSize(static_cast<size_t>(m_BlockSize)); }
    // Null, with a logged error, for more than the block size.
    void* AllocateSize(size_t size);
    void Deallocate(void* block);
    // Every block handed out becomes invalid.
    void ReleaseAllChunks();
    // The destructor's work, in place.
    void Destroy();

    int GetBlockSize() const { return m_BlockSize; }
    int GetChunkSize() const { return m_ChunkSize; }
    int GetBlocksPerChunk() const { return m_BlocksPerChunk; }
    size_t GetChunkCount() const { return m_Chunks.Size(); }
    MemoryLabel GetLabel() const { return m_Label; }
    const char* GetName() const { return m_Name; }

    // Pools of static lifetime, allocated under "PoolAlloc", are destroyed by
    // the shutdown callback of the list.
    static void AddToShutdownList(PoolAllocator* pool);

private:
    void AddChunk();

    int32_t m_BlockSize;
    int32_t m_ChunkSize;
    int32_t m_BlocksPerChunk;
    DynamicArray<void*> m_Chunks;
    void* m_FreeList;
    MemoryLabel m_Label;
    const char* m_Name;
};

// The start-up and shutdown callbacks of the static pool list.
void CreateStaticPoolList();
void DestroyStaticPoolList();
