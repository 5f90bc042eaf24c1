/*
 * Hands out and takes back fixed-size places in blocks of 64 that stay allocated until the store
 * goes, so a taken place never moves.
 */
#include "Platform/PhysicsKit/KitBlockStore.h"
#include <algorithm>
#include <bit>
#include <LinearMath/btAlignedAllocator.h>

namespace
{
constexpr int kBlockAlignment = 64;
} // namespace

KitBlockStore::~KitBlockStore()
{
    for (char* block : m_Blocks)
        btAlignedFree(block);
}

void* KitBlockStore::Take(uint32_t& place)
{
    size_t block = m_FirstWithRoom;
    while (block < m_Blocks.size() && m_Used[block] == ~uint64_t(0))
        ++block;
    if (block == m_Blocks.size())
    {
        // Through Bullet's allocator, which the kit's own serves, as every other allocation of a scene.
        m_Blocks.push_back(static_cast<char*>(btAlignedAlloc(m_PlaceSize * kPerBlock, kBlockAlignment)));
        m_Used.push_back(0);
    }
    m_FirstWithRoom = block;
    // The trailing ones give the lowest free slot: a word ending in 0111 yields slot 3, which in
    // block 2 is place 131.
    const uint32_t slot = static_cast<uint32_t>(std::countr_one(m_Used[block]));
    m_Used[block] |= uint64_t(1) << slot;
    place = static_cast<uint32_t>(block) * kPerBlock + slot;
    return m_Blocks[block] + m_PlaceSize * slot;
}

void KitBlockStore::Give(uint32_t place)
{
    const size_t block = place / kPerBlock;
    m_Used[block] &= ~(uint64_t(1) << (place % kPerBlock));
    // Lowering the hint lets Take find the hole again.
    m_FirstWithRoom = std::min(m_FirstWithRoom, block);
}
