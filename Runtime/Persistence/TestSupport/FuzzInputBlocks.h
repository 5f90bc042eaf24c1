#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/Persistence/SerializedFile.h"

// A fuzz input copied into separate blocks of a memory file's block size, so a
// read past the end of one block shows up under the sanitizer.
class FuzzInputBlocks
{
public:
    FuzzInputBlocks(const uint8_t* data, size_t size)
    {
        for (size_t start = 0; start < size; start += SerializedFile::kMemoryBlockSize)
        {
            const size_t length = std::min<size_t>(SerializedFile::kMemoryBlockSize, size - start);
            m_Storage.emplace_back(new uint8_t[length]);
            std::memcpy(m_Storage.back().get(), data + start, length);
            m_Blocks.push_back(m_Storage.back().get());
        }
    }

    // Null for an empty input, as a memory file of no blocks expects.
    uint8_t** Blocks() { return m_Blocks.empty() ? nullptr : m_Blocks.data(); }

private:
    std::vector<std::unique_ptr<uint8_t[]>> m_Storage;
    std::vector<uint8_t*> m_Blocks;
};
