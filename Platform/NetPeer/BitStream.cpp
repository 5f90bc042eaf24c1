/*
 * Packs values bit by bit into a byte buffer, highest bit first, and reads them back through a
 * separate read position. The bytes lie in a small inline array, on the heap once that is
 * outgrown, or in memory borrowed from the caller. Whole bytes at a byte boundary are copied
 * directly; other lengths and positions are shifted into place.
 */
#include "Platform/NetPeer/BitStream.h"
#include <cstdlib>
#include <new>

BitStream::BitStream() : m_Data(m_Inline), m_Owned(m_Inline), m_CapacityBytes(kInlineBytes), m_WriteBits(0), m_ReadBits(0)
{
}

BitStream::BitStream(const uint8_t* data, uint32_t bytes, bool copy) : BitStream()
{
    if (copy)
        SetData(data, bytes);
    else
    {
        // Borrowed bytes are read in place, so the caller must keep them alive while the stream
        // uses them.
        m_Data = const_cast<uint8_t*>(data);
        m_WriteBits = bytes * 8;
    }
}

BitStream::~BitStream()
{
    if (m_Owned != m_Inline)
        std::free(m_Owned);
}

void BitStream::Reset()
{
    m_Data = m_Owned;
    m_WriteBits = 0;
    m_ReadBits = 0;
}

void BitStream::SetData(const uint8_t* data, uint32_t bytes)
{
    Reset();
    Reserve(bytes * 8);
    // Skips the copy for empty input, where data may be null and memcpy must not be given it.
    if (bytes > 0)
        std::memcpy(m_Data, data, bytes);
    m_WriteBits = bytes * 8;
}

void BitStream::Grow(uint32_t bits)
{
    // Rounds up to whole bytes: 13 bits written and 4 more give (13 + 4 + 7) >> 3 = 3.
    const uint32_t neededBytes = (m_WriteBits + bits + 7) >> 3;
    if (neededBytes > m_CapacityBytes)
    {
        uint32_t capacity = m_CapacityBytes * 2;
        while (capacity < neededBytes)
            capacity *= 2;
        uint8_t* grown = static_cast<uint8_t*>(m_Owned == m_Inline ? std::malloc(capacity) : std::realloc(m_Owned, capacity));
        if (grown == nullptr)
            throw std::bad_alloc();
        // The inline array cannot go through realloc, so its bytes are copied by hand. Borrowed
        // bytes are left to the step below.
        if (m_Owned == m_Inline && m_Data == m_Owned)
            std::memcpy(grown, m_Inline, GetNumberOfBytesUsed());
        if (m_Data == m_Owned)
            m_Data = grown;
        m_Owned = grown;
        m_CapacityBytes = capacity;
    }
    if (m_Data != m_Owned)
    {
        // Borrowed bytes: the stream writes on after them in its own copy.
        std::memcpy(m_Owned, m_Data, GetNumberOfBytesUsed());
        m_Data = m_Owned;
    }
}

void BitStream::WriteBits(const uint8_t* input, uint32_t bitCount, bool rightAligned)
{
    if (bitCount == 0)
        return;
    Reserve(bitCount);
    if ((m_WriteBits & 7) == 0 && (bitCount & 7) == 0)
    {
        std::memcpy(m_Data + (m_WriteBits >> 3), input, bitCount >> 3);
        m_WriteBits += bitCount;
        return;
    }
    const uint32_t wholeBytes = bitCount >> 3;
    const uint32_t offset = m_WriteBits & 7;
    if (offset == 0)
    {
        std::memcpy(m_Data + (m_WriteBits >> 3), input, wholeBytes);
        m_WriteBits += wholeBytes * 8;
    }
    else
    {
        // Room is reserved for all of it: each byte fills the rest of the
        // current one and starts the next (the bits past the write position
        // are kept zero).
        uint8_t* out = m_Data + (m_WriteBits >> 3);
        for (uint32_t i = 0; i < wholeBytes; ++i)
        {
            out[i] = static_cast<uint8_t>(out[i] | (input[i] >> offset));
            // Assigned, not ORed, which also zeroes the bits after it. With offset 3, an input of
            // 0xFF adds 0x1F to this byte and leaves 0xE0 in the next.
            out[i + 1] = static_cast<uint8_t>(input[i] << (8 - offset));
        }
        m_WriteBits += wholeBytes * 8;
    }
    const uint32_t rest = bitCount & 7;
    if (rest != 0)
    {
        const uint8_t last = input[wholeBytes];
        // Three bits of value 5 come from 0x05 when right aligned and from 0xA0 when left aligned.
        PutBits(rightAligned ? (last & ((1u << rest) - 1)) : (last >> (8 - rest)), rest);
    }
}

bool BitStream::ReadBits(uint8_t* output, uint32_t bitCount, bool rightAligned)
{
    // Checked before anything is read, so a failed read leaves the position and the output as they
    // were.
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    if (bitCount == 0)
        return true;
    if ((m_ReadBits & 7) == 0 && (bitCount & 7) == 0)
    {
        std::memcpy(output, m_Data + (m_ReadBits >> 3), bitCount >> 3);
        m_ReadBits += bitCount;
        return true;
    }
    const uint32_t wholeBytes = bitCount >> 3;
    for (uint32_t i = 0; i < wholeBytes; ++i)
        output[i] = static_cast<uint8_t>(GetBits(8));
    const uint32_t rest = bitCount & 7;
    if (rest != 0)
    {
        const uint32_t value = GetBits(rest);
        output[wholeBytes] = static_cast<uint8_t>(rightAligned ? value : value << (8 - rest));
    }
    return true;
}

void BitStream::WriteBytes(const void* data, uint32_t bytes)
{
    WriteBits(static_cast<const uint8_t*>(data), bytes * 8, true);
}

bool BitStream::ReadBytes(void* data, uint32_t bytes)
{
    // Comparing in bytes keeps a huge count from overflowing in the multiplication below.
    if (bytes > GetNumberOfUnreadBits() / 8)
        return false;
    return ReadBits(static_cast<uint8_t*>(data), bytes * 8, true);
}

void BitStream::AlignWriteToByteBoundary()
{
    const uint32_t offset = m_WriteBits & 7;
    if (offset != 0)
        PutBits(0, 8 - offset);
}

void BitStream::AlignReadToByteBoundary()
{
    const uint32_t aligned = (m_ReadBits + 7) & ~7u;
    // Stops at the end of the data: from bit 13 it moves to 16, or to 14 if only 14 bits were
    // written.
    m_ReadBits = aligned < m_WriteBits ? aligned : m_WriteBits;
}

bool BitStream::IgnoreBits(uint32_t bitCount)
{
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    m_ReadBits += bitCount;
    return true;
}
