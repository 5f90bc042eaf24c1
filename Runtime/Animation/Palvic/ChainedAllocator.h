#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Animation/Palvic/Allocator.h"

namespace palvic::memory
{
// A bump allocator over a chain of large blocks for record trees that are
// built once and freed together: allocating is a compare and an add, single
// frees do nothing, and Reset (or destruction) releases every block.
// One owner, one thread at a time; no lock.
class ChainedAllocator : public Allocator
{
public:
    explicit ChainedAllocator(size_t blockSize) : m_BlockSize(blockSize) {}
    ~ChainedAllocator() override { Reset(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    // Null when no block can hold the request (one too large for any is
    // refused) or the alignment is not a power of two; 0 asks for none.
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    // Starts a new block meant to hold a whole tree of `size` bytes (the
    // first block gets exactly that); whatever room the current block still
    // has is left unused. Nothing for 0, or when the block cannot be had.
    void Reserve(size_t size);
    void Reset();

    size_t GetBlockSize() const { return m_BlockSize; }
    void SetBlockSize(size_t blockSize) { m_BlockSize = blockSize; }

    // Inspection, for tests and memory reports.
    size_t BlockCount() const;
    // Capacity of block `index` in chain order; 0 past the end.
    size_t BlockCapacity(size_t index) const;
    bool IsEmpty() const { return m_Head == nullptr; }
    // Whether the `size` bytes at `p` lie within the data area of one block.
    bool HoldsRange(const void* p, size_t size) const;

    // Header plus the worst-case padding up to the 16-byte aligned data area.
    static constexpr size_t kBlockOverhead = 39;

private:
    struct Block
    {
        Block* next;
        uint8_t* data;
        size_t capacity;
    };

    // A new block of `capacity` bytes linked after the tail; null when it cannot be had.
    Block* AppendBlock(size_t capacity);

    Block* m_Head = nullptr;
    Block* m_Tail = nullptr;
    uint8_t* m_Cursor = nullptr;
    size_t m_BlockSize;
};
} // namespace palvic::memory

namespace palvic
{
// The block size of the ChainedAllocator each Animator makes its evaluation
// records in: the records of one Animator fill a few such blocks that no
// other Animator's records share.
constexpr size_t kEvaluationArenaBlockSize = 8192;
} // namespace palvic
