#pragma once
// Bit-packed arrays of quantised values, as compressed meshes and compressed
// rotation curves store them. Items lie back to back, each in the vector's
// bit size, least significant bit first from bit 0 of byte 0; the data holds
// ceil(items x bits / 8) bytes with the unused high bits of the last byte 0.
//
// Unpacking never reads past the stored bytes: a damaged vector whose item
// count outruns its data gives zeros for the missing bits, and a stored bit
// size above 32 counts as 32.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Core/Math.h"

// Floats quantised over [m_Start, m_Start + m_Range] in m_BitSize bits.
struct PackedFloatVector
{
    static const char* TypeName() { return "PackedBitVector"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 20;

    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

    // `chunkCount` chunks of `itemsPerChunk` floats, chunk c at c x `chunkStride`
    // bytes. With `adjustBitSize` the bit size grows by ceil(log2(range)).
    // A range of 0 packs every item as 0.
    void PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize, bool adjustBitSize);
    // From item `firstItem` on, `chunkCount` chunks (-1: all items); a range
    // of 0 gives m_Start for every item.
    void UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int firstItem = 0, int chunkCount = -1) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Unsigned integers in as many bits as the largest needs (0 when all are 0).
struct PackedIntVector
{
    static const char* TypeName() { return "PackedBitVector"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 12;

    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

    void PackInts(const uint32_t* values, size_t count);
    void PackInts(const uint16_t* values, size_t count);
    // m_NumItems values, or the first `limit` when that is less.
    void UnpackInts(uint32_t* out, size_t limit = SIZE_MAX) const;
    void UnpackInts(uint16_t* out, size_t limit = SIZE_MAX) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Unit quaternions in 32 bits each: the index of the largest component and
// its sign in 3 bits, the other three in 9, 10 and 10 bits (9 for the one
// after the largest).
struct PackedQuatVector
{
    static const char* TypeName() { return "PackedBitVector"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 8;

    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;

    void PackQuats(const Quaternionf* values, size_t count);
    // m_NumItems quaternions, or the first `limit` when that is less. A
    // rebuilt component whose other three squares sum above 1 is 0.
    void UnpackQuats(Quaternionf* out, size_t limit = SIZE_MAX) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The bits of an unsigned value: ceil(log2(value + 1)), 32 for 0xFFFFFFFF.
int BitsToHold(uint32_t value);
