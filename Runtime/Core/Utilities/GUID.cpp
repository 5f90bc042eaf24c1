/*
 * Draws 16 bytes from the system's random source, stamps the UUID version and variant bits into
 * them and packs them into four words; a second function prints such words as hex. A failure of
 * the source is logged and leaves the identifier zero.
 */
#include "Runtime/Core/Utilities/GUID.h"
#include <sys/random.h>
#include <cerrno>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
bool FillRandomBytes(uint8_t* bytes, size_t count)
{
    size_t filled = 0;
    while (filled < count)
    {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from the filled count until all are there.
        const ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}
} // namespace

bool GenerateGUID(GUID& guid)
{
    uint8_t bytes[16];
    if (!FillRandomBytes(bytes, sizeof(bytes)))
    {
        guid = GUID();
        ErrorString(std::string("Could not create a GUID: the system random source failed: ") + std::strerror(errno));
        return false;
    }
    // Version 4, variant 1, as a platform UUID would carry them.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    for (int word = 0; word < 4; ++word)
    {
        const uint8_t* b = bytes + word * 4;
        guid.data[word] = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
                          static_cast<uint32_t>(b[3]) << 24;
    }
    return true;
}

std::string GUIDToString(const GUID& guid)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int word = 0; word < 4; ++word)
    {
        uint32_t value = guid.data[word];
        for (int digit = 0; digit < 8; ++digit)
        {
            // The lowest digit goes first, so a word of 0x12345678 prints as "87654321".
            text[static_cast<size_t>(word * 8 + digit)] = kDigits[value & 0xF];
            value >>= 4;
        }
    }
    return text;
}
