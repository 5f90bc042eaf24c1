#pragma once
// An allocator that counts what passes through it: blocks handed out and
// given back, and bytes asked for. Blocks come from the engine heap; those
// still out when it goes are freed then.
#include <cstddef>
#include <set>
#include "Runtime/Animation/Palvic/Allocator.h"

namespace palvictest
{
class CountingAllocator : public palvic::memory::Allocator
{
public:
    CountingAllocator() = default;
    CountingAllocator(const CountingAllocator&) = delete;
    CountingAllocator& operator=(const CountingAllocator&) = delete;
    ~CountingAllocator() override
    {
        for (void* block : m_Live)
            m_Heap.Deallocate(block);
    }

    void* Allocate(size_t size, size_t alignment) override
    {
        void* block = m_Heap.Allocate(size, alignment);
        if (block != nullptr)
        {
            ++m_Allocated;
            m_Bytes += size;
            m_Live.insert(block);
        }
        return block;
    }
    void Deallocate(void* block) override
    {
        if (block == nullptr)
            return;
        ++m_Freed;
        m_Live.erase(block);
        m_Heap.Deallocate(block);
    }

    size_t Allocated() const { return m_Allocated; }
    size_t Freed() const { return m_Freed; }
    size_t Live() const { return m_Allocated - m_Freed; }
    size_t BytesAsked() const { return m_Bytes; }

private:
    palvic::memory::PalvicAllocator m_Heap{kMemAnimation};
    size_t m_Allocated = 0;
    size_t m_Freed = 0;
    size_t m_Bytes = 0;
    std::set<void*> m_Live;
};
} // namespace palvictest
