#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A growable array of 32-bit values kept in a chain of blocks (the first of
// 4096 bytes, each next one twice the size), so growing never copies.
// Collapse gathers them into one contiguous array owned by the BlockArray.
class BlockArray
{
public:
    BlockArray() = default;
    ~BlockArray();
    BlockArray(const BlockArray&) = delete;
    BlockArray& operator=(const BlockArray&) = delete;

    // False when a block could not be allocated.
    bool Push(uint32_t value);
    bool Push(const uint32_t* values, size_t count);
    size_t Size() const { return m_Size; }
    // The values in order, contiguous; null when empty or out of memory.
    const uint32_t* Collapse();
    void Clear();

private:
    struct Block
    {
        uint32_t* values;
        size_t capacity;
        size_t used;
    };
    enum { kFirstBlockValues = 4096 / sizeof(uint32_t) };

    std::vector<Block> m_Blocks;
    size_t m_Size = 0;
    uint32_t* m_Collapsed = nullptr;
};
