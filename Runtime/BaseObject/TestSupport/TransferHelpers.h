/*
 * Runs a caller's transfer code against in-memory blocks, so a test can turn values into bytes and
 * back. WriteField and ReadField wrap one Transfer call in a lambda and hand it to WriteBytes or
 * ReadBytes, which set up the block cache and the transfer and begin and end the stream around the
 * call. Int32Words builds byte vectors by hand to compare with or to read from. MappingIdFunctor
 * stands apart from these and translates ids through a table.
 */
#pragma once
// Streaming values and objects to bytes and back, and a stand-in for the
// PersistentManager's side of file references.
#include <cstring>
#include <functional>
#include <utility>
#include <vector>
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TestSupport/TableReferenceMapper.h"

inline std::vector<uint8_t> WriteBytes(TransferOptions options, const std::function<void(BinaryWriteTransfer&)>& write)
{
    BlockMemoryCacheWriter sink;
    BinaryWriteTransfer transfer(options, sink);
    transfer.GetWriter().Begin(sink);
    write(transfer);
    transfer.GetWriter().Finish();
    std::vector<uint8_t> bytes(sink.GetFileLength());
    // The sink holds its data in blocks, so the reader that gathers them into one vector must be
    // given the same block size.
    MemoryCacherReadBlocks source(sink.GetCacheBlocks(), static_cast<int32_t>(bytes.size()), BlockMemoryCacheWriter::kBlockSize);
    source.ReadRange(bytes.data(), 0, bytes.size());
    return bytes;
}

// Reads from a copy of the bytes cut into one block; false when the data ran short.
inline bool ReadBytes(const std::vector<uint8_t>& bytes, TransferOptions options, const std::function<void(BinaryReadTransfer&)>& read)
{
    // Other data follows the object's bytes, as in a file.
    const size_t size = (bytes.size() + 16 + 3) / 4 * 4;
    // For 5 bytes, size is (5 + 16 + 3) / 4 * 4 = 24, so at least 16 filler bytes follow the data.
    std::vector<uint8_t> block(size, 0x5A);
    // An empty vector's data() may be null, which memcpy must not be given even for a length of 0.
    if (!bytes.empty())
        std::memcpy(block.data(), bytes.data(), bytes.size());
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks source(blocks, static_cast<int32_t>(size), size);
    BinaryReadTransfer transfer(options);
    // The range ends at the real bytes, not at the padded size, so running into the filler counts
    // as out of range.
    transfer.GetReader().Begin(source, 0, bytes.size());
    read(transfer);
    const bool complete = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return complete;
}

template<class T>
std::vector<uint8_t> WriteField(T& value, TransferOptions options = 0)
{
    return WriteBytes(options, [&](BinaryWriteTransfer& transfer) { transfer.Transfer(value); });
}

template<class T>
bool ReadField(const std::vector<uint8_t>& bytes, T& value, TransferOptions options = 0)
{
    return ReadBytes(bytes, options, [&](BinaryReadTransfer& transfer) { transfer.Transfer(value); });
}

// The words keep the machine's own byte order: {1, 2} gives 01 00 00 00 02 00 00 00 on a
// little-endian one.
inline std::vector<uint8_t> Int32Words(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes;
    for (int32_t word : words)
    {
        uint8_t raw[4];
        std::memcpy(raw, &word, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    return bytes;
}


// Answers a fixed mapping and records what it was asked.
class MappingIdFunctor : public GenerateIDFunctor
{
public:
    explicit MappingIdFunctor(std::vector<std::pair<int32_t, int32_t>> mapping) : m_Mapping(std::move(mapping)) {}
    int32_t ProduceId(int32_t id, FieldMetaFlags flags) override
    {
        // Recorded before the lookup, so repeated and unmapped ids are listed too.
        m_Asked.push_back({id, flags});
        for (const auto& entry : m_Mapping)
        {
            if (entry.first == id)
                return entry.second;
        }
        // An id without an entry comes back unchanged; where an id is listed twice, the first
        // entry wins.
        return id;
    }
    std::vector<std::pair<int32_t, int32_t>> m_Mapping;
    std::vector<std::pair<int32_t, FieldMetaFlags>> m_Asked;
};
