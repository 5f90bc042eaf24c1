/*
 * Carries a text as a 16-bit byte count and its raw bytes, so that the reader knows the length
 * before it touches its buffer.
 */
#include "Platform/NetPeer/StringCompressor.h"
#include <cstring>
#include "Platform/NetPeer/BitStream.h"

bool StringCompressor::EncodeString(const char* text, uint32_t maxBytes, BitStream& output, int language)
{
    if (language != 0 || maxBytes == 0)
        return false;
    size_t length = text != nullptr ? std::strlen(text) : 0;
    // The count must fit 16 bits, so longer texts are cut: `maxBytes` 64 sends at most 63 bytes,
    // 100000 at most 65535. The cut is by bytes and may fall inside a UTF-8 character.
    const size_t limit = maxBytes - 1 < 0xFFFFu ? maxBytes - 1 : 0xFFFFu;
    if (length > limit)
        length = limit;
    output.Write(static_cast<uint16_t>(length));
    if (length > 0)
        output.WriteBytes(text, static_cast<uint32_t>(length));
    return true;
}

bool StringCompressor::DecodeString(char* output, uint32_t maxBytes, BitStream& input, int language)
{
    if (output == nullptr || maxBytes == 0)
        return false;
    // Emptied before the checks, so that each later failure leaves "".
    output[0] = '\0';
    uint16_t length = 0;
    if (language != 0 || !input.Read(length) || length >= maxBytes)
        return false;
    if (length > 0 && !input.ReadBytes(output, length))
    {
        output[0] = '\0';
        return false;
    }
    output[length] = '\0';
    return true;
}
