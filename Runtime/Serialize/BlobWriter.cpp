#include "Runtime/Serialize/BlobWriter.h"
#include <cstring>
#include "Runtime/Serialize/TargetPlatform.h"

namespace
{
size_t AlignUp(size_t value, size_t alignment)
{
    if (alignment <= 1)
        return value;
    return (value + alignment - 1) & ~(alignment - 1);
}

uint32_t SwapBytes32(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

uint64_t SwapBytes64(uint64_t value)
{
    // Each half swapped and the halves exchanged.
    return (static_cast<uint64_t>(SwapBytes32(static_cast<uint32_t>(value))) << 32) |
           SwapBytes32(static_cast<uint32_t>(value >> 32));
}
} // namespace

BlobWriter::BlobWriter(TransferOptions options, DynamicArray<uint8_t>& output, int32_t targetPlatform)
    : m_Options(options)
    , m_Output(output)
    , m_TargetPlatform(targetPlatform)
    , m_WideOffsets(IsTarget64Bit(targetPlatform))
    , m_Swap((options & kSwapEndianess) != 0)
{
}

bool BlobWriter::IsNativeTarget() const
{
    return m_TargetPlatform == kPlayerOwnTarget;
}

void BlobWriter::Push(size_t size, const void* source, size_t alignment)
{
    const size_t start = AlignUp(m_Output.Size(), alignment);
    m_Regions.push_back({start, 0, source, size});
    m_Output.ResizeInitialized(start + size, 0, true);
    m_NewRegion = false;
}

void BlobWriter::Pop()
{
    if (!m_Regions.empty())
        m_Regions.pop_back();
}

void BlobWriter::WriteBytes(const void* data, size_t size, bool swapAsValue)
{
    if (m_Regions.empty())
        return;
    Region& region = m_Regions.back();
    const size_t position = region.start + region.cursor;
    // A structure written past its declared size still lands in the output.
    if (position + size > m_Output.Size())
        m_Output.ResizeInitialized(position + size, 0, true);
    uint8_t* out = m_Output.Data() + position;
    std::memcpy(out, data, size);
    if (swapAsValue && m_Swap)
    {
        for (size_t i = 0; i < size / 2; ++i)
            std::swap(out[i], out[size - 1 - i]);
    }
    region.cursor += size;
}

void BlobWriter::WriteOffsetPointer(bool nonNull, BlobPointerRecord* record, size_t alignment)
{
    m_NewRegion = nonNull;
    if (m_Regions.empty())
        return;
    Region& region = m_Regions.back();
    const size_t position = region.start + region.cursor;
    // On the player's own target the field also carries the pointee's
    // address, which stays 0 in a blob.
    const size_t fieldSize = (m_WideOffsets ? 8 : 4) + (IsNativeTarget() ? 8 : 0);
    // A field past its structure's declared size still lands in the output,
    // and the pointee must start after it, not on the field itself.
    if (position + fieldSize > m_Output.Size())
        m_Output.ResizeInitialized(position + fieldSize, 0, true);
    const size_t target = AlignUp(m_Output.Size(), alignment);
    const int64_t value = nonNull ? static_cast<int64_t>(target) - static_cast<int64_t>(position) : 0;
    WriteValueAt(position, value);
    if (record != nullptr)
        *record = nonNull ? BlobPointerRecord{position, target, m_Output.Size()} : BlobPointerRecord{};
    region.cursor += fieldSize;
}

void BlobWriter::ShareIdenticalBlock(const BlobPointerRecord& record, size_t step)
{
    if (!m_ShareCopies || record.target == BlobPointerRecord::kNullBlobPointer || record.target == 0 || step == 0)
        return;
    if (record.target > m_Output.Size())
        return;
    const size_t length = m_Output.Size() - record.target;
    const uint8_t* data = m_Output.Data();
    for (size_t k = 0; k < record.target; k += step)
    {
        // The earlier copy must stay whole in the shrunk output, and must not
        // be bytes of an open structure that are still to be written: zeros
        // there match a zero block now and are overwritten later.
        if (k + length > record.sizeAtWrite || OverlapsUnwrittenBytes(k, k + length))
            continue;
        if (std::memcmp(data + k, data + record.target, length) == 0)
        {
            WriteValueAt(record.position, static_cast<int64_t>(k) - static_cast<int64_t>(record.position));
            m_Output.ResizeInitialized(record.sizeAtWrite, 0, false);
            return;
        }
    }
}

bool BlobWriter::OverlapsUnwrittenBytes(size_t from, size_t to) const
{
    for (const Region& region : m_Regions)
    {
        const size_t unwritten = region.start + region.cursor;
        const size_t end = region.start + region.size;
        if (unwritten < end && from < end && unwritten < to)
            return true;
    }
    return false;
}

void BlobWriter::WriteValueAt(size_t position, int64_t value)
{
    const size_t width = m_WideOffsets ? 8 : 4;
    if (position + width > m_Output.Size())
        m_Output.ResizeInitialized(position + width, 0, true);
    uint8_t* out = m_Output.Data() + position;
    if (m_WideOffsets)
    {
        uint64_t bits = static_cast<uint64_t>(value);
        if (m_Swap)
            bits = SwapBytes64(bits);
        std::memcpy(out, &bits, 8);
    }
    else
    {
        uint32_t bits = static_cast<uint32_t>(static_cast<uint64_t>(value));
        if (m_Swap)
            bits = SwapBytes32(bits);
        std::memcpy(out, &bits, 4);
    }
}
