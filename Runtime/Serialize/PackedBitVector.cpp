/*
 * Packs floats, integers and quaternions into byte arrays at a reduced number of bits per value,
 * and unpacks them again. Packing finds the width first, sizes and zeroes the array, then sends
 * each value through a BitWriter; unpacking reads the same widths in the same order through a
 * BitReader. The stream holds no markers, so a reader depends on the item count, the bit size and,
 * for floats, the range and start stored beside it. Floats and quaternions lose precision, while
 * integers come back exactly when unpacked into a type wide enough for them.
 */
#include "Runtime/Serialize/PackedBitVector.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
size_t ByteCountFor(size_t items, int bits)
{
    // Rounds up to whole bytes: 3 items of 5 bits are 15 bits and take 2 bytes.
    return (items * static_cast<size_t>(bits) + 7) / 8;
}

// Appends values of a fixed bit width to a zeroed byte array.
class BitWriter
{
public:
    explicit BitWriter(std::vector<uint8_t>& data) : m_Data(data) {}
    void Write(uint32_t value, int bits)
    {
        // The lowest bit goes first and a value may cross bytes: 5 in 3 bits, written at bit 6,
        // sets bit 6 of byte 0 and bit 0 of byte 1. Bits are only ever set, never cleared, and the
        // array does not grow, so it must be zeroed and large enough beforehand.
        for (int i = 0; i < bits; ++i, ++m_Bit)
        {
            if ((value >> i) & 1u)
                m_Data[m_Bit / 8] |= static_cast<uint8_t>(1u << (m_Bit % 8));
        }
    }

private:
    std::vector<uint8_t>& m_Data;
    size_t m_Bit = 0;
};

// Reads values of up to 32 bits; bits past the data read as 0.
class BitReader
{
public:
    BitReader(const std::vector<uint8_t>& data, size_t firstBit) : m_Data(data), m_Bit(firstBit) {}
    uint32_t Read(int bits)
    {
        // A width of 0 stands for values that are all 0 and takes nothing from the stream.
        if (bits == 0)
            return 0;
        const size_t byte = m_Bit / 8;
        const int shift = static_cast<int>(m_Bit % 8);
        m_Bit += static_cast<size_t>(bits);
        // Up to 5 bytes hold the value; past the end they count as 0.
        uint64_t window = 0;
        // The quick path needs 8 readable bytes. Near the end the bytes are gathered singly, and 5
        // are enough: 32 bits starting at bit 7 of a byte end within 39 bits.
        if (byte + 8 <= m_Data.size())
            std::memcpy(&window, m_Data.data() + byte, 8);
        else
        {
            for (size_t i = 0; i < 5 && byte + i < m_Data.size(); ++i)
                window |= static_cast<uint64_t>(m_Data[byte + i]) << (8 * i);
        }
        // A full 32-bit width has its own mask here, as it must in MaxQuantum, where shifting a
        // 32-bit 1 by 32 would be undefined.
        const uint64_t mask = bits >= 32 ? 0xFFFFFFFFull : (1ull << bits) - 1;
        return static_cast<uint32_t>((window >> shift) & mask);
    }

private:
    const std::vector<uint8_t>& m_Data;
    size_t m_Bit;
};

int StoredBits(uint8_t bitSize)
{
    // The stored size is a byte that can hold up to 255, while the reader handles at most 32 bits.
    return std::min<int>(bitSize, 32);
}

uint32_t MaxQuantum(int bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

template<class T>
void PackIntegers(PackedIntVector& vector, const T* values, size_t count)
{
    // The largest value sets the width for all: 3, 9 and 4 take 4 bits each, 12 bits in 2 bytes.
    // If all are 0, or there are none, the width is 0 and the array stays empty.
    uint32_t largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    const int bits = BitsToHold(largest);
    vector.m_NumItems = static_cast<uint32_t>(count);
    vector.m_BitSize = static_cast<uint8_t>(bits);
    vector.m_Data.assign(ByteCountFor(count, bits), 0);
    BitWriter writer(vector.m_Data);
    for (size_t i = 0; i < count; ++i)
        writer.Write(values[i], bits);
}

template<class T>
void UnpackIntegers(const PackedIntVector& vector, T* out, size_t limit)
{
    const int bits = StoredBits(vector.m_BitSize);
    // `limit` is the room in `out`, so a larger stored count cannot write past it.
    const size_t count = std::min<size_t>(vector.m_NumItems, limit);
    BitReader reader(vector.m_Data, 0);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<T>(reader.Read(bits));
}

// Each row adds up to 29 bits, which with the 3-bit code makes 32, exactly 4 bytes per quaternion.
// Packing and unpacking share the table, so a change to it alters how existing data reads.
constexpr int kQuatComponentBits[4][4] = {
    // For each largest component k: the width of component j (k itself unused).
    {0, 9, 10, 10},
    {10, 0, 9, 10},
    {10, 10, 0, 9},
    {9, 10, 10, 0},
};
} // namespace

int BitsToHold(uint32_t value)
{
    int bits = 0;
    // 0 needs 0 bits, 255 needs 8 and 256 needs 9. The bound of 32 is tested first because
    // shifting by 32 would be undefined.
    while (bits < 32 && (value >> bits) != 0)
        ++bits;
    return bits;
}

void PackedFloatVector::PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize, bool adjustBitSize)
{
    // Starting from opposite infinities lets the first number replace both. A NaN item changes
    // neither, because comparisons with it are false and the value so far is kept.
    float minimum = INFINITY;
    float maximum = -INFINITY;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    for (int c = 0; c < chunkCount; ++c)
    {
        // `chunkStride` counts bytes, not floats, so chunks can be picked out of interleaved data.
        const float* chunk = reinterpret_cast<const float*>(bytes + static_cast<size_t>(c) * static_cast<size_t>(chunkStride));
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            minimum = std::min(minimum, chunk[i]);
            maximum = std::max(maximum, chunk[i]);
        }
    }
    const size_t items = static_cast<size_t>(std::max(itemsPerChunk, 0)) * static_cast<size_t>(std::max(chunkCount, 0));
    if (items == 0)
        minimum = maximum = 0;
    m_Range = maximum - minimum;
    m_Start = minimum;
    int bits = bitSize;
    // An infinite range (infinite values, or a span past the float range) takes every bit.
    if (adjustBitSize && m_Range > 0)
        bits += std::isfinite(m_Range) ? static_cast<int>(std::ceil(std::log2(m_Range))) : 32;
    bits = std::clamp(bits, 0, 32);
    m_NumItems = static_cast<uint32_t>(items);
    m_BitSize = static_cast<uint8_t>(bits);
    m_Data.assign(ByteCountFor(items, bits), 0);

    const float scale = m_Range > 0 ? 1.0F / m_Range : 0.0F; // a range of 0 packs zeros
    const uint32_t largest = MaxQuantum(bits);
    const float steps = static_cast<float>(largest);
    BitWriter writer(m_Data);
    for (int c = 0; c < chunkCount; ++c)
    {
        const float* chunk = reinterpret_cast<const float*>(bytes + static_cast<size_t>(c) * static_cast<size_t>(chunkStride));
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            // NaN items (and NaN offsets from infinite ones) pack as 0.
            const float offset = (chunk[i] - m_Start) * scale;
            const float t = offset > 0.0F ? std::min(offset, 1.0F) : 0.0F;
            // From 25 bits on the float of the largest quantum rounds up
            // past it (at 32 bits past every uint32_t): the top of the range
            // takes the largest quantum.
            const float scaled = steps * t;
            writer.Write(scaled >= steps ? largest : static_cast<uint32_t>(scaled), bits);
        }
    }
}

void PackedFloatVector::UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int firstItem, int chunkCount) const
{
    const int bits = StoredBits(m_BitSize);
    // A count of -1 asks for as many whole chunks as the stored item count fills.
    if (chunkCount == -1)
        chunkCount = itemsPerChunk > 0 ? static_cast<int>(m_NumItems / static_cast<uint32_t>(itemsPerChunk)) : 0;
    const float steps = static_cast<float>(MaxQuantum(bits));
    // Every item has the same width, so the reader can start at any item directly; `firstItem`
    // counts items, not chunks.
    BitReader reader(m_Data, static_cast<size_t>(firstItem) * static_cast<size_t>(bits));
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
    for (int c = 0; c < chunkCount; ++c)
    {
        float* chunk = reinterpret_cast<float*>(bytes + static_cast<size_t>(c) * static_cast<size_t>(chunkStride));
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const uint32_t q = reader.Read(bits);
            // A range or width of 0 would make the divisor below unusable; all items then equal
            // the start value.
            if (m_Range > 0 && bits > 0)
                chunk[i] = static_cast<float>(q) / ((1.0F / m_Range) * steps) + m_Start;
            else
                chunk[i] = m_Start;
        }
    }
}

void PackedIntVector::PackInts(const uint32_t* values, size_t count)
{
    PackIntegers(*this, values, count);
}

void PackedIntVector::PackInts(const uint16_t* values, size_t count)
{
    PackIntegers(*this, values, count);
}

void PackedIntVector::UnpackInts(uint32_t* out, size_t limit) const
{
    UnpackIntegers(*this, out, limit);
}

void PackedIntVector::UnpackInts(uint16_t* out, size_t limit) const
{
    // Narrowing keeps the low 16 bits of a value that was packed wider.
    UnpackIntegers(*this, out, limit);
}

void PackedQuatVector::PackQuats(const Quaternionf* values, size_t count)
{
    m_NumItems = static_cast<uint32_t>(count);
    // 4 bytes per quaternion, as the widths in kQuatComponentBits add up.
    m_Data.assign(count * 4, 0);
    BitWriter writer(m_Data);
    for (size_t n = 0; n < count; ++n)
    {
        const Quaternionf& q = values[n];
        // The largest magnitude; the earlier component wins a tie.
        int largest = 0;
        for (int j = 1; j < 4; ++j)
        {
            if (std::fabs(q[j]) > std::fabs(q[largest]))
                largest = j;
        }
        // The largest component is not stored, only its index in two bits and its sign in the
        // third: for a largest w of -0.9 the code is 3 | 4 = 7. Its size follows from unit length,
        // so the input must be normalised.
        writer.Write(static_cast<uint32_t>(largest) | (q[largest] < 0 ? 4u : 0u), 3);
        for (int j = 0; j < 4; ++j)
        {
            if (j == largest)
                continue;
            const int bits = kQuatComponentBits[largest][j];
            // A NaN component packs as 0, as packed floats do: its quantum
            // would be a NaN converted to an integer.
            const float unit = std::isnan(q[j]) ? 0.5F : std::clamp((q[j] + 1.0F) * 0.5F, 0.0F, 1.0F);
            // Maps -1..1 onto the quanta, rounding down: 0 in 10 bits gives 511.5, stored as 511,
            // and reads back as about -0.001.
            writer.Write(static_cast<uint32_t>(static_cast<float>(MaxQuantum(bits)) * unit), bits);
        }
    }
}

void PackedQuatVector::UnpackQuats(Quaternionf* out, size_t limit) const
{
    BitReader reader(m_Data, 0);
    const size_t count = std::min<size_t>(m_NumItems, limit);
    for (size_t n = 0; n < count; ++n)
    {
        const uint32_t code = reader.Read(3);
        const int largest = static_cast<int>(code & 3u);
        Quaternionf& q = out[n];
        float sum = 0;
        // Components must be read in the index order they were written in, skipping the largest,
        // whose value needs the sum of the other squares.
        for (int j = 0; j < 4; ++j)
        {
            if (j == largest)
                continue;
            const int bits = kQuatComponentBits[largest][j];
            const double value = static_cast<double>(reader.Read(bits)) / (static_cast<double>(MaxQuantum(bits)) * 0.5) - 1.0;
            q[j] = static_cast<float>(value);
            sum += q[j] * q[j];
        }
        // Quantisation can push the other three just outside the unit sphere.
        const float rest = sum < 1.0F ? std::sqrt(1.0F - sum) : 0.0F;
        q[largest] = (code & 4u) != 0 ? -rest : rest;
    }
}

template<class TransferFunction>
void PackedFloatVector::Transfer(TransferFunction& transfer)
{
    // The order of these calls and the alignments is the serialized layout. The byte array can end
    // at any offset, so alignment follows it, and again follows the single byte of the bit size.
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    transfer.AlignTo4();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(PackedFloatVector);

template<class TransferFunction>
void PackedIntVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.AlignTo4();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(PackedIntVector);

template<class TransferFunction>
void PackedQuatVector::Transfer(TransferFunction& transfer)
{
    // No bit size is stored here, since the widths are fixed by the table.
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(PackedQuatVector);
