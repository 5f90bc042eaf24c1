#pragma once
// Allocators that tests install for custom memory labels.
#include <cstdint>
#include <cstdlib>
#include <map>
#include "Runtime/Core/Memory.h"

namespace uitestsupport
{
// A test label's allocator over the process's heap that keeps a map of its
// live blocks (and their sizes) to answer the memory manager's questions about
// them. What it hands out and what it does with a freed block is the deriving
// allocator's.
class LiveBlockTestAllocator : public BaseAllocator
{
public:
    explicit LiveBlockTestAllocator(const char* name) : BaseAllocator(name) {}
    ~LiveBlockTestAllocator() override
    {
        for (const auto& live : m_Live)
            std::free(live.first);
    }
    LiveBlockTestAllocator(const LiveBlockTestAllocator&) = delete;
    LiveBlockTestAllocator& operator=(const LiveBlockTestAllocator&) = delete;

    bool OwnsBlock(const void* p) const override { return m_Live.count(const_cast<void*>(p)) != 0; }
    size_t BlockSize(const void* p) const override
    {
        const auto found = m_Live.find(const_cast<void*>(p));
        return found != m_Live.end() ? found->second : 0;
    }
    const void* BlockHeader(const void* p) const override { return OwnsBlock(p) ? p : nullptr; }

protected:
    // At least 16, as the heap's own blocks are.
    static size_t BlockAlignment(int align) { return align < 16 ? 16 : static_cast<size_t>(align); }
    static size_t RoundedBlockSize(size_t size, int align)
    {
        const size_t alignment = BlockAlignment(align);
        return (size + alignment - 1) / alignment * alignment;
    }
    // A new heap block of the rounded size, counted live; null when the heap
    // has none.
    void* AllocateFromHeap(size_t size, int align)
    {
        const size_t rounded = RoundedBlockSize(size, align);
        void* block = std::aligned_alloc(BlockAlignment(align), rounded);
        if (block != nullptr)
            m_Live[block] = rounded;
        return block;
    }
    void CountLive(void* block, size_t size) { m_Live[block] = size; }
    // Takes a block off the live ones, giving its size; false (and nothing
    // changed) when it is not one of them.
    bool ForgetLive(void* p, size_t& size)
    {
        const auto found = m_Live.find(p);
        if (found == m_Live.end())
            return false;
        size = found->second;
        m_Live.erase(found);
        return true;
    }

private:
    std::map<void*, size_t> m_Live;
};

// An allocator for a test memory label that hands the block freed last back
// to the next request it fits, so that an object made under the label lands
// exactly where the one destroyed last was, whatever the process's allocator
// (or the address sanitizer's quarantine) would do. The block is kept, not
// freed, until then: reading it stays no use of freed memory.
class LastFreedBlockAllocator : public LiveBlockTestAllocator
{
public:
    LastFreedBlockAllocator() : LiveBlockTestAllocator("LastFreedBlockTestAllocator") {}
    ~LastFreedBlockAllocator() override { std::free(m_Kept); }

    void* Allocate(size_t size, int align) override
    {
        const size_t rounded = RoundedBlockSize(size, align);
        const bool keptFits = m_Kept != nullptr && rounded <= m_KeptSize &&
                              reinterpret_cast<uintptr_t>(m_Kept) % BlockAlignment(align) == 0;
        if (keptFits)
        {
            void* block = m_Kept;
            m_Kept = nullptr;
            CountLive(block, m_KeptSize);
            return block;
        }
        return AllocateFromHeap(size, align);
    }
    void Deallocate(void* p) override
    {
        size_t size = 0;
        if (!ForgetLive(p, size))
            return;
        // Only the last one is handed back: the one kept before goes for good.
        std::free(m_Kept);
        m_Kept = p;
        m_KeptSize = size;
    }

private:
    void* m_Kept = nullptr;
    size_t m_KeptSize = 0;
};

// A custom label (above the named ones, within an object's label bits) whose
// objects the allocator above serves; registered once per process.
constexpr MemoryLabel kLastFreedBlockTestLabel = static_cast<MemoryLabel>(230);

inline LastFreedBlockAllocator& InstallLastFreedBlockAllocator()
{
    static LastFreedBlockAllocator* s_Allocator = [] {
        LastFreedBlockAllocator* allocator = new LastFreedBlockAllocator();
        MemoryManager::RegisterCustomLabelAllocator(kLastFreedBlockTestLabel, allocator);
        return allocator;
    }();
    return *s_Allocator;
}
} // namespace uitestsupport
