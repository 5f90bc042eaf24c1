#pragma once
#include "Runtime/Serialize/CacheReaderBase.h"

// A block source over blocks that already lie in memory (a memory file, or
// the output of a BlockMemoryCacheWriter). The block list is borrowed: it
// must outlive this object and is never freed by it.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    // `dataSize` is a signed count as the memory files keep it; a negative
    // size or a block size that is 0 or not a multiple of 4 is refused
    // (logged) and leaves an empty source.
    MemoryCacherReadBlocks(uint8_t** blocks, int32_t dataSize, size_t blockSize);

    void ReadRange(void* destination, size_t position, size_t size) override;
    void AcquireBlock(size_t blockIndex, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(size_t blockIndex) override {}
    size_t BlockSize() const override { return m_BlockSize; }
    const char* StreamName() const override { return "none"; }
    size_t DataSize() const override { return m_DataSize; }
    void* GetAddressOfMemory() override;

private:
    uint8_t** m_Blocks;
    size_t m_DataSize;
    size_t m_BlockSize;
};
