#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An immutable-by-convention run of bytes, such as the device token a push
// registration hands back. Services that identify the device want the token
// as plain hex text, so the buffer converts both ways.
class DataBuffer
{
public:
    DataBuffer() = default;
    explicit DataBuffer(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    DataBuffer(const void* bytes, size_t size);

    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    size_t Size() const { return m_Bytes.size(); }
    bool Empty() const { return m_Bytes.empty(); }

    // Two lower-case hex digits per byte, nothing between them.
    std::string HexString() const;
    // The inverse of HexString; upper-case digits and spaces between byte
    // pairs (the way the bytes are often printed) are accepted. None for an
    // odd digit count or any other character.
    static std::optional<DataBuffer> FromHexString(std::string_view text);

    bool operator==(const DataBuffer& other) const { return m_Bytes == other.m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};
