#pragma once
// An allocator for a test memory label that hands the block freed last back
// to the next request it fits, so that an object made under the label lands
// exactly where the one destroyed last was, whatever the process's allocator
// (or the address sanitizer's quarantine) would do. The block is kept, not
// freed, until then: reading it stays no use of freed memory.
#include <cstdint>
#include <cstdlib>
#include <map>
#include "Runtime/Core/Memory.h"

namespace uitestsupport
{
class LastFreedBlockAllocator : public BaseAllocator
{
public:
    LastFreedBlockAllocator() : BaseAllocator("LastFreedBlockTestAllocator") {}
    ~LastFreedBlockAllocator() override
    {
        for (const auto& live : m_Live)
            std::free(live.first);
        std::free(m_Kept);
    }
    LastFreedBlockAllocator(const LastFreedBlockAllocator&) = delete;
    LastFreedBlockAllocator& operator=(const LastFreedBlockAllocator&) = delete;

    void* Allocate(size_t size, int align) override
    {
        const size_t alignment = align < 16 ? 16 : static_cast<size_t>(align);
        const size_t rounded = (size + alignment - 1) / alignment * alignment;
        void* block = nullptr;
        size_t blockSize = rounded;
        if (m_Kept != nullptr && rounded <= m_KeptSize && reinterpret_cast<uintptr_t>(m_Kept) % alignment == 0)
        {
            block = m_Kept;
            blockSize = m_KeptSize;
            m_Kept = nullptr;
        }
        else
        {
            block = std::aligned_alloc(alignment, rounded);
        }
        if (block != nullptr)
            m_Live[block] = blockSize;
        return block;
    }
    void Deallocate(void* p) override
    {
        const auto found = m_Live.find(p);
        if (found == m_Live.end())
            return;
        // Only the last one is handed back: the one kept before goes for good.
        std::free(m_Kept);
        m_Kept = p;
        m_KeptSize = found->second;
        m_Live.erase(found);
    }
    bool OwnsBlock(const void* p) const override { return m_Live.count(const_cast<void*>(p)) != 0; }
    size_t BlockSize(const void* p) const override
    {
        const auto found = m_Live.find(const_cast<void*>(p));
        return found != m_Live.end() ? found->second : 0;
    }
    const void* BlockHeader(const void* p) const override { return OwnsBlock(p) ? p : nullptr; }

private:
    std::map<void*, size_t> m_Live;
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
