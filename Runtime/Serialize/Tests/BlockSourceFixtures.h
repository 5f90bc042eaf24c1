#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

// Bytes whose value depends on their position, so a misplaced copy shows.
inline uint8_t PatternByte(size_t position)
{
    return static_cast<uint8_t>(position * 7 + position / 251 + 3);
}

// `size` pattern bytes cut into separately allocated blocks, with the block
// list a MemoryCacherReadBlocks reads (each block its own allocation, so a
// read past a block shows up under the sanitizer).
class PatternBlocks
{
public:
    PatternBlocks(size_t size, size_t blockSize) : m_Size(size)
    {
        for (size_t start = 0; start < size; start += blockSize)
        {
            const size_t length = std::min(blockSize, size - start);
            m_Storage.emplace_back(new uint8_t[length]);
            for (size_t i = 0; i < length; ++i)
                m_Storage.back()[i] = PatternByte(start + i);
            m_Blocks.push_back(m_Storage.back().get());
        }
    }

    uint8_t** Blocks() { return m_Blocks.empty() ? nullptr : m_Blocks.data(); }
    size_t BlockCount() const { return m_Blocks.size(); }
    std::vector<uint8_t> Contiguous(size_t from, size_t count) const
    {
        std::vector<uint8_t> bytes(count);
        for (size_t i = 0; i < count; ++i)
            bytes[i] = PatternByte(from + i);
        return bytes;
    }

private:
    size_t m_Size;
    std::vector<std::unique_ptr<uint8_t[]>> m_Storage;
    std::vector<uint8_t*> m_Blocks;
};

// Test double: passes everything to a real source and counts what the
// reader asks of it.
class CountingBlockSource : public CacheReaderBase
{
public:
    explicit CountingBlockSource(CacheReaderBase& inner) : m_Inner(inner) {}

    void ReadRange(void* destination, size_t position, size_t size) override
    {
        m_RangeReads.push_back({position, size});
        m_Inner.ReadRange(destination, position, size);
    }
    void AcquireBlock(size_t blockIndex, uint8_t** start, uint8_t** end) override
    {
        m_Acquired.push_back(blockIndex);
        ++m_Locked;
        m_Inner.AcquireBlock(blockIndex, start, end);
    }
    void ReleaseBlock(size_t blockIndex) override
    {
        --m_Locked;
        m_Inner.ReleaseBlock(blockIndex);
    }
    size_t BlockSize() const override { return m_Inner.BlockSize(); }
    const char* StreamName() const override { return "counted"; }
    size_t DataSize() const override { return m_Inner.DataSize(); }
    void* GetAddressOfMemory() override { return m_Inner.GetAddressOfMemory(); }

    struct RangeRead
    {
        size_t position;
        size_t size;
    };
    std::vector<RangeRead> m_RangeReads;
    std::vector<size_t> m_Acquired;
    int m_Locked = 0;

private:
    CacheReaderBase& m_Inner;
};
