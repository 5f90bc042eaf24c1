/*
 * Hands out memory by moving a cursor through the last block of a linked chain. AppendBlock alone
 * grows the chain and moves tail and cursor together to the new block, so space left in earlier
 * blocks is not used again. Allocate opens blocks on demand, Reserve opens one ahead of a known
 * amount of data, and Reset frees them all, which ends the life of every pointer handed out and
 * leaves the allocator ready to start over.
 */
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include <cstdint>
#include "Runtime/Core/Memory.h"

namespace palvic::memory
{
// Pointers of 8 bytes give 24 + 15 = 39; with 4-byte ones the sum is 27 and the build stops here.
static_assert(sizeof(void*) * 3 + 15 == ChainedAllocator::kBlockOverhead, "header of three words and up to 15 bytes of padding");

ChainedAllocator::Block* ChainedAllocator::AppendBlock(size_t capacity)
{
    // A capacity the block's header would wrap around is no block at all.
    if (capacity > SIZE_MAX - kBlockOverhead)
        return nullptr;
    void* memory = AllocateWithLabel(capacity + kBlockOverhead, 16, kMemAnimation, kAllocateOptionNone, "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    const uintptr_t afterHeader = reinterpret_cast<uintptr_t>(block + 1);
    block->next = nullptr;
    // With the block at a 16-byte aligned address A, the header ends at A + 24 and the data starts
    // at A + 32.
    block->data = reinterpret_cast<uint8_t*>((afterHeader + 15) & ~static_cast<uintptr_t>(15));
    block->capacity = capacity;
    if (m_Tail != nullptr)
        m_Tail->next = block;
    else
        m_Head = block;
    m_Tail = block;
    m_Cursor = block->data;
    return block;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if ((alignment & (alignment - 1)) != 0)
        return nullptr;
    // The first block gets m_BlockSize bytes whatever the request; a larger request leaves it
    // empty and takes a second block below.
    if (m_Head == nullptr && AppendBlock(m_BlockSize) == nullptr)
        return nullptr;
    // A request that does not fit after aligning the cursor gets a new
    // block, so a tree reserved at its exact size fills its block exactly.
    const uintptr_t mask = static_cast<uintptr_t>(alignment) - 1;
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Tail->data) + m_Tail->capacity;
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(m_Cursor) + mask) & ~mask;
    // The test against end comes before the subtraction, which would otherwise wrap and look like
    // ample room.
    if (aligned < reinterpret_cast<uintptr_t>(m_Cursor) || aligned > end || end - aligned < size)
    {
        // A block's data starts 16-byte aligned: a wider alignment may need
        // that much more room in front of the request.
        const size_t padding = alignment > 16 ? alignment - 16 : 0;
        if (size > SIZE_MAX - padding)
            return nullptr;
        // At alignment 64 the data may start 48 bytes before the next multiple, hence 64 - 16
        // extra bytes.
        const size_t needed = size + padding;
        if (AppendBlock(needed > m_BlockSize ? needed : m_BlockSize) == nullptr)
            return nullptr;
        aligned = (reinterpret_cast<uintptr_t>(m_Cursor) + mask) & ~mask;
    }
    uint8_t* result = reinterpret_cast<uint8_t*>(aligned);
    // A size of 0 leaves the cursor at the returned address, so the next request may get the same
    // one.
    m_Cursor = result + size;
    return result;
}

void ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return;
    if (m_Head == nullptr)
        AppendBlock(size);
    else
        AppendBlock(size > m_BlockSize ? size : m_BlockSize);
}

void ChainedAllocator::Reset()
{
    Block* block = m_Head;
    while (block != nullptr)
    {
        // The link lies inside the memory about to be freed, so it is read first.
        Block* next = block->next;
        FreeWithLabel(block, kMemAnimation);
        block = next;
    }
    m_Head = nullptr;
    m_Tail = nullptr;
    m_Cursor = nullptr;
}

bool ChainedAllocator::HoldsRange(const void* p, size_t size) const
{
    const uintptr_t begin = reinterpret_cast<uintptr_t>(p);
    for (const Block* block = m_Head; block != nullptr; block = block->next)
    {
        const uintptr_t data = reinterpret_cast<uintptr_t>(block->data);
        // Written with subtractions, as begin + size could overflow. The whole capacity counts,
        // handed out or not.
        if (begin >= data && begin - data <= block->capacity && block->capacity - (begin - data) >= size)
            return true;
    }
    return false;
}

size_t ChainedAllocator::BlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_Head; block != nullptr; block = block->next)
        ++count;
    return count;
}

size_t ChainedAllocator::BlockCapacity(size_t index) const
{
    const Block* block = m_Head;
    for (size_t i = 0; block != nullptr && i < index; ++i)
        block = block->next;
    return block != nullptr ? block->capacity : 0;
}
} // namespace palvic::memory
