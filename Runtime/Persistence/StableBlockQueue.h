#pragma once
#include <bit>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>
#include "Runtime/Core/Utilities.h"

// A first-in first-out sequence whose elements never move: they live in
// blocks of 2^BlockBits, filled at the back and emptied at the front. An
// emptied block is kept (up to a few) for the next ones at the back, so a
// long run of adds and pops allocates once per block, not once per handful
// of elements as a deque does. Elements are reached by their index from the
// front. A block is raw memory: an element is constructed when it is added,
// so a fresh block is not cleared first. T must be default-constructible and
// trivially destructible.
template<class T, unsigned BlockBits = 10>
class StableBlockQueue
{
    static_assert(std::is_trivially_destructible<T>::value, "elements are dropped without being destroyed");

public:
    StableBlockQueue() = default;
    StableBlockQueue(const StableBlockQueue&) = delete;
    StableBlockQueue& operator=(const StableBlockQueue&) = delete;

    bool empty() const { return m_Count == 0; }
    size_t size() const { return m_Count; }

    T& operator[](size_t index)
    {
        const size_t at = m_Head + index;
        return *std::launder(reinterpret_cast<T*>(&m_Blocks[at >> BlockBits][at & kBlockMask]));
    }
    T& front() { return (*this)[0]; }

    // A default-valued element at the back.
    T& emplace_back()
    {
        const size_t at = m_Head + m_Count;
        if ((at >> BlockBits) == m_Blocks.size())
            m_Blocks.push_back(TakeBlock());
        T* element = ::new (static_cast<void*>(&m_Blocks[at >> BlockBits][at & kBlockMask])) T();
        ++m_Count;
        // The elements further on are written next. When one thread adds and
        // another takes (the loading thread's parked objects), a reused block
        // was last read on the other thread's processor, and so was a fresh
        // one freed: its lines are taken over ahead of those writes, once
        // per line's worth of elements (a line already here gains nothing).
        if ((at & (kPerLine - 1)) == 0 && (at & kBlockMask) + kWriteAhead < kBlockSize)
            PrefetchForWrite(&m_Blocks[at >> BlockBits][(at & kBlockMask) + kWriteAhead]);
        return *element;
    }

    void pop_front()
    {
        ++m_Head;
        --m_Count;
        if (m_Count == 0)
            clear();
        else if (m_Head == kBlockSize)
        {
            KeepBlock(std::move(m_Blocks.front()));
            m_Blocks.erase(m_Blocks.begin());
            m_Head = 0;
        }
    }

    void clear()
    {
        for (Block& block : m_Blocks)
            KeepBlock(std::move(block));
        m_Blocks.clear();
        m_Head = 0;
        m_Count = 0;
    }

    template<class Visit>
    void ForEach(Visit visit)
    {
        for (size_t i = 0; i < m_Count; ++i)
            visit((*this)[i]);
    }

private:
    static constexpr size_t kBlockSize = size_t(1) << BlockBits;
    static constexpr size_t kBlockMask = kBlockSize - 1;
    // A few cache lines' worth of elements (for small ones).
    static constexpr size_t kWriteAhead = 16;
    // Elements to a 64-byte line, rounded down to a power of two (at least 1).
    static constexpr size_t kPerLine = sizeof(T) >= 64 ? 1 : std::bit_floor(64 / sizeof(T));
    // Enough for a file's worth of blocks to turn over without allocating,
    // little enough that an idle queue holds almost nothing.
    static constexpr size_t kMostSpareBlocks = 2;

    // Room for one element, left uninitialised until the element is added.
    struct Storage
    {
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    typedef std::unique_ptr<Storage[]> Block;

    Block TakeBlock()
    {
        if (m_Spare.empty())
            return Block(new Storage[kBlockSize]);
        Block block = std::move(m_Spare.back());
        m_Spare.pop_back();
        return block;
    }
    void KeepBlock(Block block)
    {
        if (m_Spare.size() < kMostSpareBlocks)
            m_Spare.push_back(std::move(block));
    }

    std::vector<Block> m_Blocks;
    std::vector<Block> m_Spare;
    // The front element's place in the first block.
    size_t m_Head = 0;
    size_t m_Count = 0;
};
