#pragma once
// Streams a value (or an object's fields) into bytes and back with the
// transfer options given, as a serialized file's reader and writer do.
#include <cstring>
#include <vector>
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace meshtest
{
template<class Body>
std::vector<uint8_t> WriteBytes(TransferOptions options, Body&& body)
{
    BlockMemoryCacheWriter sink;
    BinaryWriteTransfer transfer(options, sink);
    transfer.GetWriter().Begin(sink);
    body(transfer);
    transfer.GetWriter().Finish();
    std::vector<uint8_t> bytes(sink.GetFileLength());
    MemoryCacherReadBlocks source(sink.GetCacheBlocks(), static_cast<int32_t>(bytes.size()), BlockMemoryCacheWriter::kBlockSize);
    source.ReadRange(bytes.data(), 0, bytes.size());
    return bytes;
}

// Other data follows the bytes, as in a file.
template<class Body>
void ReadBytes(TransferOptions options, std::vector<uint8_t> bytes, Body&& body)
{
    const size_t size = bytes.size();
    bytes.resize((size + 16 + 3) / 4 * 4, 0x5A);
    uint8_t* blocks[] = {bytes.data()};
    MemoryCacherReadBlocks source(blocks, static_cast<int32_t>(bytes.size()), bytes.size());
    BinaryReadTransfer transfer(options);
    transfer.GetReader().Begin(source, 0, size);
    body(transfer);
    transfer.GetReader().End();
}
} // namespace meshtest
