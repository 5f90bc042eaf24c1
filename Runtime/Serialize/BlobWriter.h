#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include "Runtime/Core/Containers.h"
#include "Runtime/Serialize/TransferOptions.h"

// Where an offset pointer was written: its byte position in the output, the
// position its pointee's region starts at, and the output size right after
// the pointer was written. A null pointer answers kNullBlobPointer in all three.
struct BlobPointerRecord
{
    static constexpr size_t kNullBlobPointer = 0xfffff;
    size_t position = kNullBlobPointer;
    size_t target = kNullBlobPointer;
    size_t sizeAtWrite = kNullBlobPointer;
};

// Lays a graph of structures that link to each other through offset pointers
// (signed distances from the pointer field to its target) out into one flat
// byte buffer, so the whole graph can later be copied as one block. Each
// structure gets a region of its own; the caller writes plain fields at the
// top region's cursor, offset pointers through WriteOffsetPointer, and pops
// a region when its structure is done. Identical sub-blocks can be shared.
class BlobWriter
{
public:
    struct Region
    {
        size_t start;        // byte position of the region in the output
        size_t cursor;       // bytes written in the region so far
        const void* source;  // the structure being written
        size_t size;         // bytes of the region
    };

    BlobWriter(TransferOptions options, DynamicArray<uint8_t>& output, int32_t targetPlatform);
    BlobWriter(const BlobWriter&) = delete;
    BlobWriter& operator=(const BlobWriter&) = delete;

    // Opens a region of `size` bytes for `source` at the output's end,
    // rounded up to `alignment` (a power of two); the gap and the region read 0.
    void Push(size_t size, const void* source, size_t alignment);
    // Closes the top region.
    void Pop();
    Region& Top() { return m_Regions.back(); }
    bool HasRegion() const { return !m_Regions.empty(); }

    // Copies `size` plain bytes to the top region's cursor and advances it
    // (byte-swapped as a whole when the output is swapped and `swapAsValue`).
    void WriteBytes(const void* data, size_t size, bool swapAsValue = false);

    // Writes the offset pointer field at the top region's cursor: the
    // distance to where the next pushed region (the pointee) will start,
    // aligned to `alignment`, or 0 for a null pointer. Fills `record` when given.
    void WriteOffsetPointer(bool nonNull, BlobPointerRecord* record, size_t alignment);

    // Called once the pointee of `record`'s pointer has been written with
    // everything it pulled in: when sharing is on and an identical block
    // starts earlier at a multiple of `step` (wholly within the output kept,
    // and clear of the unwritten rest of every open structure), the pointer
    // is pointed there and the new copy is dropped from the output.
    void ShareIdenticalBlock(const BlobPointerRecord& record, size_t step);

    // Stores an offset at a byte position of the output, in the offset width
    // and byte order of the target.
    void WriteValueAt(size_t position, int64_t value);

    // The animation code visits each field through the writer; the layout
    // needs nothing between fields.
    template<class T>
    void Visit(T&, const char*) {}

    bool IsNativeTarget() const;
    bool HasWideOffsets() const { return m_WideOffsets; }
    bool SwapsBytes() const { return m_Swap; }
    bool IsNewRegion() const { return m_NewRegion; }
    void SetShareCopies(bool share) { m_ShareCopies = share; }
    bool SharesCopies() const { return m_ShareCopies; }
    TransferOptions GetOptions() const { return m_Options; }
    DynamicArray<uint8_t>& Output() { return m_Output; }

private:
    // [from, to) meets bytes of a region on the stack past its cursor.
    bool OverlapsUnwrittenBytes(size_t from, size_t to) const;

    TransferOptions m_Options;
    DynamicArray<uint8_t>& m_Output;
    int32_t m_TargetPlatform;
    bool m_NewRegion = true;
    bool m_ShareCopies = false;
    bool m_WideOffsets;
    bool m_Swap;
    std::deque<Region> m_Regions;
};
