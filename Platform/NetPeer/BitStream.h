#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

// A growable string of bits. Bits go out most significant first within each
// byte; one field follows the other with no padding, so a single bit shifts
// every later field off byte boundaries. Whole integers and floats go out in
// network byte order (most significant byte first); bools are one bit.
//
// Every read answers false when too few unread bits remain and then leaves
// its variable as it was and the read position where it stood.
class BitStream
{
public:
    BitStream();
    // A stream over `bytes` bytes of `data`, positioned to read them: copied
    // into the stream's own buffer, or, without `copy`, read in place (the
    // data must outlive the stream; a first write copies it).
    BitStream(const uint8_t* data, uint32_t bytes, bool copy);
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    // Empties the stream: no bits written, none read.
    void Reset();
    // Replaces the contents with a copy of `bytes` bytes, read from the start.
    void SetData(const uint8_t* data, uint32_t bytes);

    // Writes `bitCount` bits from `input`, byte after byte. Every whole byte
    // gives 8 bits; of the last partial byte, the low bits when right
    // aligned, else its high bits.
    void WriteBits(const uint8_t* input, uint32_t bitCount, bool rightAligned = true);
    // The reverse: the last partial byte lands in the low bits when right aligned.
    bool ReadBits(uint8_t* output, uint32_t bitCount, bool rightAligned = true);

    void Write0() { PutBits(0, 1); }
    void Write1() { PutBits(1, 1); }
    void Write(bool value) { PutBits(value ? 1u : 0u, 1); }
    bool Read(bool& value)
    {
        if (m_ReadBits >= m_WriteBits)
            return false;
        value = GetBits(1) != 0;
        return true;
    }

    // Integers and floats: network byte order.
    template<class T>
    void Write(T value)
    {
        static_assert(std::is_arithmetic<T>::value && !std::is_same<T, bool>::value, "whole values only");
        if constexpr (sizeof(T) == 1)
        {
            uint8_t byte;
            std::memcpy(&byte, &value, 1);
            PutBits(byte, 8);
        }
        else if constexpr (sizeof(T) == 2 || sizeof(T) == 4)
        {
            // The value's bits as one number: its most significant byte goes first.
            typename std::conditional<sizeof(T) == 2, uint16_t, uint32_t>::type word;
            std::memcpy(&word, &value, sizeof(T));
            PutWord(word, sizeof(T) * 8);
        }
        else if constexpr (sizeof(T) == 8)
        {
            uint64_t word;
            std::memcpy(&word, &value, 8);
            PutWord(static_cast<uint32_t>(word >> 32), 32);
            PutWord(static_cast<uint32_t>(word), 32);
        }
        else
        {
            uint8_t bytes[sizeof(T)];
            std::memcpy(bytes, &value, sizeof(T));
            uint8_t swapped[sizeof(T)];
            for (size_t i = 0; i < sizeof(T); ++i)
                swapped[i] = bytes[sizeof(T) - 1 - i];
            WriteBytes(swapped, sizeof(T));
        }
    }
    template<class T>
    bool Read(T& value)
    {
        static_assert(std::is_arithmetic<T>::value && !std::is_same<T, bool>::value, "whole values only");
        uint8_t swapped[sizeof(T)];
        if (!ReadBytes(swapped, sizeof(T)))
            return false;
        uint8_t bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = swapped[sizeof(T) - 1 - i];
        std::memcpy(&value, bytes, sizeof(T));
        return true;
    }

    // Raw bytes at the current bit position, in their own order.
    void WriteBytes(const void* data, uint32_t bytes);
    bool ReadBytes(void* data, uint32_t bytes);

    // Pads the write position with zero bits, or skips the read position, to
    // the next byte boundary.
    void AlignWriteToByteBoundary();
    void AlignReadToByteBoundary();
    // Skips `bitCount` unread bits; false (nothing skipped) when fewer remain.
    bool IgnoreBits(uint32_t bitCount);

    uint32_t GetNumberOfBitsUsed() const { return m_WriteBits; }
    uint32_t GetNumberOfBytesUsed() const { return (m_WriteBits + 7) >> 3; }
    uint32_t GetNumberOfUnreadBits() const { return m_WriteBits - m_ReadBits; }
    uint32_t GetReadOffset() const { return m_ReadBits; }
    // Moves the read position; clamped to the bits written.
    void SetReadOffset(uint32_t bit) { m_ReadBits = bit < m_WriteBits ? bit : m_WriteBits; }
    void ResetReadPointer() { m_ReadBits = 0; }
    const uint8_t* GetData() const { return m_Data; }

    // Up to 8 bits of `value` (its low `count` bits), most significant first.
    void PutBits(uint32_t value, uint32_t count)
    {
        Reserve(count);
        const uint32_t byte = m_WriteBits >> 3;
        const uint32_t offset = m_WriteBits & 7;
        const uint8_t top = static_cast<uint8_t>(value << (8 - count));
        if (offset == 0)
            m_Data[byte] = top;
        else
        {
            m_Data[byte] = static_cast<uint8_t>(m_Data[byte] | (top >> offset));
            if (offset + count > 8)
                m_Data[byte + 1] = static_cast<uint8_t>(top << (8 - offset));
        }
        m_WriteBits += count;
    }

    // Up to 56 bits of `value` (its low `count` bits, 1 to 56), most
    // significant first: the bytes they touch are written in one pass.
    void PutWord(uint64_t value, uint32_t count)
    {
        Reserve(count);
        const uint32_t offset = m_WriteBits & 7;
        uint8_t* out = m_Data + (m_WriteBits >> 3);
        const uint64_t bits = value & ((uint64_t(1) << count) - 1);
        // The current byte's written bits, then the value, left-aligned in
        // 64 bits; the bits after it stay zero.
        const uint64_t window = (static_cast<uint64_t>(offset == 0 ? 0 : out[0] & (0xFF00u >> offset)) << 56) | (bits << (64 - offset - count));
        const uint32_t bytes = (offset + count + 7) >> 3;
        for (uint32_t i = 0; i < bytes; ++i)
            out[i] = static_cast<uint8_t>(window >> (56 - 8 * i));
        m_WriteBits += count;
    }

private:
    // Up to 8 bits, the caller having checked that they are there.
    uint32_t GetBits(uint32_t count)
    {
        const uint32_t byte = m_ReadBits >> 3;
        const uint32_t offset = m_ReadBits & 7;
        uint32_t window = static_cast<uint32_t>(m_Data[byte]) << 8;
        if (offset + count > 8)
            window |= m_Data[byte + 1];
        m_ReadBits += count;
        return (window >> (16 - offset - count)) & ((1u << count) - 1);
    }
    // Room for `bits` more bits (and the stream's own copy of borrowed data).
    void Reserve(uint32_t bits)
    {
        if (m_Data != m_Owned || m_WriteBits + bits > m_CapacityBytes * 8)
            Grow(bits);
    }
    void Grow(uint32_t bits);

    enum { kInlineBytes = 256 };
    uint8_t* m_Data;
    uint8_t* m_Owned; // the stream's buffer: m_Inline or the heap
    uint32_t m_CapacityBytes;
    uint32_t m_WriteBits;
    uint32_t m_ReadBits;
    uint8_t m_Inline[kInlineBytes];
};
