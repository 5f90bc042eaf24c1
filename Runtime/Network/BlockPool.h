#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Memory.h"

// A bump allocator for short-lived objects released all together: blocks of
// at least the block size, allocations cut from the last one, nothing freed
// on its own. One owner, one thread; no lock.
class BlockPool
{
public:
    BlockPool(size_t blockSize, MemoryLabel label);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // `size` bytes aligned to `alignment` (a power of two; others are refused
    // with a logged error and null).
    void* Allocate(size_t size, size_t alignment);
    // releaseAll false: frees every block but the first and rewinds it;
    // true: frees every block.
    void Purge(bool releaseAll);

    size_t GetBlockCount() const;
    // The capacity of block `index` in list order; 0 past the end.
    size_t GetBlockCapacity(size_t index) const;
    size_t GetBlockSize() const { return m_BlockSize; }

private:
    struct Block
    {
        Block* next;
        uint8_t* begin;
        uint8_t* current;
        size_t capacity;
        MemoryLabel label;
    };
    Block* AddBlock(size_t request);
    static void FreeBlock(Block* block);

    Block* m_First = nullptr;
    Block* m_Last = nullptr;
    size_t m_BlockSize;
    MemoryLabel m_Label;
};
