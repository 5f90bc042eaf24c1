/*
 * Copies raw bytes into a buffer and turns buffers into hex text and back, refusing malformed text
 * as a whole.
 */
#include "Platform/Foundation/DataBuffer.h"
#include "Platform/Foundation/HexDigits.h"

DataBuffer::DataBuffer(const void* bytes, size_t size)
{
    // A null pointer or a zero size gives an empty buffer.
    if (bytes != nullptr && size > 0)
    {
        const auto* first = static_cast<const uint8_t*>(bytes);
        m_Bytes.assign(first, first + size);
    }
}

std::string DataBuffer::HexString() const
{
    return LowerHexText(m_Bytes.data(), m_Bytes.size());
}

namespace
{
} // namespace

std::optional<DataBuffer> DataBuffer::FromHexString(std::string_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    // The first digit of a pair while it waits for its second; -1 between bytes.
    int high = -1;
    for (char c : text)
    {
        if (c == ' ')
        {
            // Spaces may only fall between whole bytes.
            if (high >= 0)
                return std::nullopt;
            continue;
        }
        const int value = HexDigitValue(c);
        if (value < 0)
            return std::nullopt;
        if (high < 0)
            high = value;
        else
        {
            // "a5" gives (10 << 4) | 5 = 165.
            bytes.push_back(static_cast<uint8_t>((high << 4) | value));
            high = -1;
        }
    }
    // A digit is left without its partner.
    if (high >= 0)
        return std::nullopt;
    return DataBuffer(std::move(bytes));
}
