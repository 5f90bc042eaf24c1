#pragma once
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// Given bytes cut into separately allocated blocks, so that a read past a
// block shows up under the sanitizer.
class ByteBlocks
{
public:
    ByteBlocks(const std::vector<uint8_t>& bytes, size_t blockSize)
    {
        for (size_t start = 0; start < bytes.size(); start += blockSize)
        {
            const size_t length = std::min(blockSize, bytes.size() - start);
            m_Storage.emplace_back(new uint8_t[length]);
            std::memcpy(m_Storage.back().get(), bytes.data() + start, length);
            m_Blocks.push_back(m_Storage.back().get());
        }
    }
    uint8_t** Blocks() { return m_Blocks.empty() ? nullptr : m_Blocks.data(); }

private:
    std::vector<std::unique_ptr<uint8_t[]>> m_Storage;
    std::vector<uint8_t*> m_Blocks;
};

// The streamed form of `value` as the binary write transfer produces it.
template<class T>
std::vector<uint8_t> WriteFields(T& value, TransferOptions options = 0)
{
    BlockMemoryCacheWriter sink;
    BinaryWriteTransfer transfer(options, sink);
    transfer.GetWriter().Begin(sink);
    transfer.Transfer(value);
    transfer.GetWriter().Finish();

    std::vector<uint8_t> bytes(sink.GetFileLength());
    MemoryCacherReadBlocks source(sink.GetCacheBlocks(), static_cast<int32_t>(bytes.size()), BlockMemoryCacheWriter::kBlockSize);
    source.ReadRange(bytes.data(), 0, bytes.size());
    return bytes;
}

struct ReadOutcome
{
    size_t end;
    bool outOfRange;
};

// Reads `value` back from `bytes` cut into blocks of `blockSize`, as the
// file reader reads one object: the bytes are followed by other data (16
// bytes of 0x5A) that lies outside the object's range.
template<class T>
ReadOutcome ReadFields(const std::vector<uint8_t>& bytes, T& value, size_t blockSize = 256, TransferOptions options = 0)
{
    std::vector<uint8_t> file = bytes;
    file.resize(bytes.size() + 16, 0x5A);
    ByteBlocks blocks(file, blockSize);
    MemoryCacherReadBlocks source(blocks.Blocks(), static_cast<int32_t>(file.size()), blockSize);
    BinaryReadTransfer transfer(options);
    transfer.GetReader().Begin(source, 0, bytes.size());
    transfer.Transfer(value);
    const bool outOfRange = transfer.GetReader().IsOutOfRange();
    return ReadOutcome{transfer.GetReader().End(), outOfRange};
}

// Little-endian building blocks for hand-made streams.
// The type tree of a value's fields, under a "Base" node.
template<class T>
TypeTree DescribeFields(T& value)
{
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &value, static_cast<int32_t>(sizeof(T)),
                         [&](TypeTreeBuilder& builder) { builder.Transfer(value, "Base"); });
    return tree;
}

inline void AppendInt32(std::vector<uint8_t>& bytes, int32_t value)
{
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
}

inline void AppendText(std::vector<uint8_t>& bytes, const char* text)
{
    bytes.insert(bytes.end(), text, text + std::strlen(text));
}
