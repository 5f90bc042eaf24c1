/*
 * Keeps the written bytes in separately allocated 256-byte blocks, added when an index is first
 * requested and trimmed once the final size is known. The blocks are not contiguous, so no single
 * address can stand for the data.
 */
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    FreeBlocksFrom(0);
}

void BlockMemoryCacheWriter::FreeBlocksFrom(size_t firstBlock)
{
    while (m_Blocks.Size() > firstBlock)
    {
        FreeWithLabel(m_Blocks.Back(), m_Label);
        m_Blocks.PopBack();
    }
}

void BlockMemoryCacheWriter::AcquireBlock(size_t blockIndex, uint8_t** start, uint8_t** end)
{
    while (m_Blocks.Size() <= blockIndex)
    {
        uint8_t* block = static_cast<uint8_t*>(AllocateWithLabel(kBlockSize, 16, m_Label, kAllocateOptionNone, "", __LINE__));
        const size_t before = m_Blocks.Size();
        if (block != nullptr)
            m_Blocks.PushBack(block);
        // Comparing sizes also catches an array that could not grow; the block just allocated is
        // then in no list and has to be freed here.
        if (m_Blocks.Size() == before)
        {
            // Out of memory (already reported): the writer drops the bytes.
            FreeWithLabel(block, m_Label);
            *start = *end = nullptr;
            return;
        }
    }
    *start = m_Blocks[blockIndex];
    *end = *start + kBlockSize;
}

bool BlockMemoryCacheWriter::FinishWriting(size_t size)
{
    m_Size = size;
    // A size of 512 keeps three blocks, the last one empty.
    FreeBlocksFrom(size / kBlockSize + 1);
    return true;
}

void* BlockMemoryCacheWriter::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}
