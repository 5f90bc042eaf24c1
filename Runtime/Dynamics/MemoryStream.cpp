/*
 * Implements a byte stream with separate read and write positions over one buffer. Typed reads and
 * stores go through ReadBuffer and StoreBuffer, so bounds and growth are handled in those two
 * places.
 */
#include "Runtime/Dynamics/MemoryStream.h"
#include <cstring>
#include <new>

namespace
{
constexpr std::align_val_t kBufferAlignment{16};
constexpr uint32_t kSmallGrowth = 4096;

uint8_t* NewBuffer(uint32_t capacity)
{
    if (capacity == 0)
        return nullptr;
    auto* buffer = static_cast<uint8_t*>(::operator new(capacity, kBufferAlignment));
    std::memset(buffer, 0, capacity);
    return buffer;
}

// Memory from the aligned operator new has to be freed with the same alignment.
void DeleteBuffer(uint8_t* buffer)
{
    if (buffer != nullptr)
        ::operator delete(buffer, kBufferAlignment);
}
} // namespace

MemoryStream::MemoryStream(uint8_t* data, uint32_t length)
    : m_OwnsBuffer(false), m_Capacity(data != nullptr ? length : 0), m_Data(data)
{
}

MemoryStream::MemoryStream(uint32_t capacity) : m_OwnsBuffer(true), m_Capacity(capacity), m_Data(NewBuffer(capacity))
{
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        DeleteBuffer(m_Data);
}

uint8_t MemoryStream::ReadByte()
{
    return ReadValue<uint8_t>();
}

uint16_t MemoryStream::ReadWord()
{
    return ReadValue<uint16_t>();
}

uint32_t MemoryStream::ReadDword()
{
    return ReadValue<uint32_t>();
}

float MemoryStream::ReadFloat()
{
    return ReadValue<float>();
}

double MemoryStream::ReadDouble()
{
    return ReadValue<double>();
}

bool MemoryStream::ReadBuffer(void* destination, uint32_t n)
{
    // Added in 64 bits, since a large n could wrap a 32-bit sum and pass the test.
    if (static_cast<uint64_t>(m_ReadPosition) + n > m_Capacity)
        return false;
    if (n > 0)
        std::memcpy(destination, m_Data + m_ReadPosition, n);
    m_ReadPosition += n;
    return true;
}

void MemoryStream::StoreBuffer(const void* source, uint32_t n)
{
    // An exact fit grows too: 6 bytes written plus 4 more in a buffer of 10 gives a capacity of
    // 4106.
    if (static_cast<uint64_t>(m_WrittenLength) + n >= m_Capacity)
    {
        const uint64_t grown = static_cast<uint64_t>(m_Capacity) + (n <= kSmallGrowth ? kSmallGrowth : 2ull * n);
        const uint32_t capacity = grown > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(grown);
        if (static_cast<uint64_t>(m_WrittenLength) + n > capacity)
            return; // beyond what a stream can address: nothing is stored
        uint8_t* buffer = NewBuffer(capacity);
        if (m_WrittenLength > 0)
            std::memcpy(buffer, m_Data, m_WrittenLength);
        // Freed only after the copy above. Outside bytes stay with their owner, and the stream
        // continues on its own buffer.
        if (m_OwnsBuffer)
            DeleteBuffer(m_Data);
        m_Data = buffer;
        m_Capacity = capacity;
        m_OwnsBuffer = true;
    }
    if (n > 0)
        std::memcpy(m_Data + m_WrittenLength, source, n);
    m_WrittenLength += n;
}
