#pragma once
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Serialize/CacheWriterBase.h"

// An in-memory sink of 256-byte blocks created on demand, as cloning writes
// an object before reading it back through a MemoryCacherReadBlocks over
// GetCacheBlocks() and GetFileLength().
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };

    explicit BlockMemoryCacheWriter(MemoryLabel label = kMemSerialization) : m_Label(label), m_Blocks(label) {}
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Records the size and keeps size / 256 + 1 blocks.
    bool FinishWriting(size_t size) override;
    void AcquireBlock(size_t blockIndex, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(size_t blockIndex) override {}
    size_t BlockSize() const override { return kBlockSize; }
    const char* StreamName() const override { return "MemoryStream"; }
    size_t DataSize() const override { return m_Size; }
    void* GetAddressOfMemory() override;

    uint8_t** GetCacheBlocks() { return m_Blocks.Data(); }
    size_t GetCacheBlockCount() const { return m_Blocks.Size(); }
    size_t GetFileLength() const { return m_Size; }

private:
    void FreeBlocksFrom(size_t firstBlock);

    MemoryLabel m_Label;
    DynamicArray<uint8_t*> m_Blocks;
    size_t m_Size = 0;
};
