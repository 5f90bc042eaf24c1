#include "Runtime/Network/BlockPool.h"
#include <new>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"

BlockPool::BlockPool(size_t blockSize, MemoryLabel label) : m_BlockSize(blockSize), m_Label(label)
{
}

BlockPool::~BlockPool()
{
    Purge(true);
}

BlockPool::Block* BlockPool::AddBlock(size_t request)
{
    const size_t capacity = request > m_BlockSize ? request : m_BlockSize;
    void* node = AllocateWithLabel(sizeof(Block), alignof(Block), kMemPoolAlloc, kAllocateOptionNone, "", __LINE__);
    uint8_t* data = static_cast<uint8_t*>(AllocateWithLabel(capacity, 16, m_Label, kAllocateOptionNone, "", __LINE__));
    Block* block = new (node) Block{nullptr, data, data, capacity, m_Label};
    if (m_Last != nullptr)
        m_Last->next = block;
    else
        m_First = block;
    m_Last = block;
    return block;
}

void BlockPool::FreeBlock(Block* block)
{
    FreeWithLabel(block->begin, block->label);
    FreeWithLabel(block, kMemPoolAlloc);
}

void* BlockPool::Allocate(size_t size, size_t alignment)
{
    ORVEL_GUARD(alignment != 0 && (alignment & (alignment - 1)) == 0,
                "BlockPool: the alignment " + std::to_string(alignment) + " is not a power of two", nullptr);
    // A new block starts 16-aligned: a larger alignment may need its slack.
    const size_t slack = alignment > 16 ? alignment - 16 : 0;
    Block* block = m_Last != nullptr ? m_Last : AddBlock(size + slack);
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(block->current) + alignment - 1) & ~(uintptr_t(alignment) - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(block->begin) + block->capacity;
    if (aligned > end || end - aligned < size)
    {
        block = AddBlock(size + slack);
        aligned = (reinterpret_cast<uintptr_t>(block->begin) + alignment - 1) & ~(uintptr_t(alignment) - 1);
    }
    block->current = reinterpret_cast<uint8_t*>(aligned + size);
    return reinterpret_cast<void*>(aligned);
}

void BlockPool::Purge(bool releaseAll)
{
    if (m_First == nullptr)
        return;
    Block* block = releaseAll ? m_First : m_First->next;
    while (block != nullptr)
    {
        Block* next = block->next;
        FreeBlock(block);
        block = next;
    }
    if (releaseAll)
    {
        m_First = nullptr;
        m_Last = nullptr;
        return;
    }
    m_First->next = nullptr;
    m_First->current = m_First->begin;
    m_Last = m_First;
}

size_t BlockPool::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        ++count;
    return count;
}

size_t BlockPool::GetBlockCapacity(size_t index) const
{
    const Block* block = m_First;
    for (size_t i = 0; block != nullptr && i < index; ++i)
        block = block->next;
    return block != nullptr ? block->capacity : 0;
}
