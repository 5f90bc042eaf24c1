/*
 * Values go into the last block, and a new block opens when that one is full, so stored values
 * stay where they are while m_Size counts them. Collapse copies the blocks in order into a cached
 * array. A Push that returns true frees that cache, as does Clear, so a pointer from Collapse must
 * not be kept across either call.
 */
#include "Runtime/Core/Geometry/BlockArray.h"
#include <algorithm>
#include <cstring>
#include <new>

BlockArray::~BlockArray()
{
    Clear();
}

void BlockArray::Clear()
{
    for (Block& block : m_Blocks)
        delete[] block.values;
    m_Blocks.clear();
    delete[] m_Collapsed;
    m_Collapsed = nullptr;
    m_Size = 0;
}

bool BlockArray::Push(uint32_t value)
{
    return Push(&value, 1);
}

bool BlockArray::Push(const uint32_t* values, size_t count)
{
    while (count != 0)
    {
        if (m_Blocks.empty() || m_Blocks.back().used == m_Blocks.back().capacity)
        {
            // Capacities run 1024, 2048, 4096 values: pushing 3000 values into an empty array
            // fills the first block and puts 1976 in the second.
            const size_t capacity = m_Blocks.empty() ? size_t(kFirstBlockValues) : m_Blocks.back().capacity * 2;
            uint32_t* storage = new (std::nothrow) uint32_t[capacity];
            if (storage == nullptr)
                return false;
            m_Blocks.push_back({storage, capacity, 0});
        }
        Block& block = m_Blocks.back();
        const size_t take = std::min(count, block.capacity - block.used);
        std::memcpy(block.values + block.used, values, take * sizeof(uint32_t));
        block.used += take;
        m_Size += take;
        values += take;
        count -= take;
    }
    delete[] m_Collapsed; // stale
    m_Collapsed = nullptr;
    return true;
}

const uint32_t* BlockArray::Collapse()
{
    if (m_Collapsed != nullptr || m_Size == 0)
        return m_Collapsed;
    m_Collapsed = new (std::nothrow) uint32_t[m_Size];
    if (m_Collapsed == nullptr)
        return nullptr;
    uint32_t* out = m_Collapsed;
    for (const Block& block : m_Blocks)
    {
        std::memcpy(out, block.values, block.used * sizeof(uint32_t));
        out += block.used;
    }
    return m_Collapsed;
}
