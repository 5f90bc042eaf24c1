/*
 * Draws a random UUID with libuuid and prints its sixteen bytes as four zero-padded words, so the
 * text is always 32 digits.
 */
#include "Platform/Foundation/Uuid.h"
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <uuid/uuid.h>

std::string NewUuidHex()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    uint32_t words[4];
    static_assert(sizeof(words) == sizeof(uuid_t));
    std::memcpy(words, uuid, sizeof(words));
    char text[33];
    std::snprintf(text, sizeof(text), "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
    return std::string(text, 32);
}
