#pragma once
#include <cstdlib>
#include <set>
#include "Runtime/Core/Memory.h"

// An allocator for a custom memory label that counts what it serves and
// knows its own blocks, so a test can see exactly what was allocated and
// freed under the label. Registered once per process; every test that
// installs it starts its counts afresh (the blocks still live stay known).
class CountingAllocator : public BaseAllocator
{
public:
    CountingAllocator() : BaseAllocator("CountingTestAllocator") {}

    void* Allocate(size_t size, int align) override
    {
        const size_t alignment = align < 16 ? 16 : static_cast<size_t>(align);
        void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        if (p != nullptr)
        {
            m_Live.insert(p);
            ++m_Allocations;
        }
        return p;
    }
    void Deallocate(void* p) override
    {
        if (m_Live.erase(p) != 0)
        {
            ++m_Frees;
            std::free(p);
        }
    }
    bool OwnsBlock(const void* p) const override { return m_Live.count(const_cast<void*>(p)) != 0; }
    // Reports a header only for its own blocks.
    const void* BlockHeader(const void* p) const override { return OwnsBlock(p) ? p : nullptr; }

    int Allocations() const { return m_Allocations; }
    int Frees() const { return m_Frees; }
    size_t LiveBlocks() const { return m_Live.size(); }
    void ResetCounts()
    {
        m_Allocations = 0;
        m_Frees = 0;
    }

private:
    std::set<void*> m_Live;
    int m_Allocations = 0;
    int m_Frees = 0;
};

// A label above the named ones that fits an object's 13 label bits.
constexpr MemoryLabel kCountingTestLabel = static_cast<MemoryLabel>(200);

inline CountingAllocator& InstallCountingAllocator()
{
    static CountingAllocator* s_Allocator = [] {
        CountingAllocator* allocator = new CountingAllocator();
        MemoryManager::RegisterCustomLabelAllocator(kCountingTestLabel, allocator);
        return allocator;
    }();
    s_Allocator->ResetCounts();
    return *s_Allocator;
}
