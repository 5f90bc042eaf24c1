/*
 * Computes non-cryptographic hashes of byte ranges and a shortened CRC-32 of a text. The three
 * Murmur functions share one course: fold whole blocks into the state, then the leftover bytes,
 * then scramble the result so that the last bytes spread through it. Blocks are put together byte
 * by byte, so the results don't depend on the host's byte order or on the alignment of the input.
 */
#include "Runtime/Core/Utilities/Hashes.h"
#include <cstring>
#include <zlib.h>

namespace
{
inline uint64_t ReadLittleEndian64(const unsigned char* p)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

inline uint32_t ReadLittleEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t kMurmur2Multiplier = 0x5bd1e995;
constexpr int kMurmur2Shift = 24;

// The state is multiplied before the block is xored in, the reverse of the order in the 64-bit
// function; swapping the two steps would change the resulting hashes.
inline void MixMurmur2(uint32_t& h, uint32_t k)
{
    k *= kMurmur2Multiplier;
    k ^= k >> kMurmur2Shift;
    k *= kMurmur2Multiplier;
    h *= kMurmur2Multiplier;
    h ^= k;
}
} // namespace

uint64_t ComputeMurmurHash64A(const void* bytes, size_t length, uint64_t seed)
{
    constexpr uint64_t m = 0xc6a4a7935bd1e995ULL;
    constexpr int r = 47;
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    uint64_t h = seed ^ (uint64_t(length) * m);

    const size_t blockCount = length / 8;
    for (size_t i = 0; i < blockCount; ++i)
    {
        uint64_t k = ReadLittleEndian64(data + 8 * i);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }

    const unsigned char* tail = data + 8 * blockCount;
    // Each case falls into the next to take in the remaining bytes: a length of 11 leaves three,
    // xored in at shifts 16, 8 and 0, followed by a single multiplication. A multiple of 8 matches
    // no case and skips that multiplication.
    switch (length & 7)
    {
        case 7: h ^= uint64_t(tail[6]) << 48; [[fallthrough]];
        case 6: h ^= uint64_t(tail[5]) << 40; [[fallthrough]];
        case 5: h ^= uint64_t(tail[4]) << 32; [[fallthrough]];
        case 4: h ^= uint64_t(tail[3]) << 24; [[fallthrough]];
        case 3: h ^= uint64_t(tail[2]) << 16; [[fallthrough]];
        case 2: h ^= uint64_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            h ^= uint64_t(tail[0]);
            h *= m;
    }

    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

uint32_t ComputeMurmurHash2(const void* bytes, size_t length, uint32_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    uint32_t h = seed ^ static_cast<uint32_t>(length);

    const size_t blockCount = length / 4;
    for (size_t i = 0; i < blockCount; ++i)
        MixMurmur2(h, ReadLittleEndian32(data + 4 * i));

    const unsigned char* tail = data + 4 * blockCount;
    switch (length & 3)
    {
        case 3: h ^= uint32_t(tail[2]) << 16; [[fallthrough]];
        case 2: h ^= uint32_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            h ^= uint32_t(tail[0]);
            h *= kMurmur2Multiplier;
    }

    h ^= h >> 13;
    h *= kMurmur2Multiplier;
    h ^= h >> 15;
    return h;
}

uint32_t ComputeMurmurHash2A(const void* bytes, size_t length, uint32_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    uint32_t h = seed;

    const size_t blockCount = length / 4;
    for (size_t i = 0; i < blockCount; ++i)
        MixMurmur2(h, ReadLittleEndian32(data + 4 * i));

    const unsigned char* tail = data + 4 * blockCount;
    uint32_t t = 0;
    switch (length & 3)
    {
        case 3: t ^= uint32_t(tail[2]) << 16; [[fallthrough]];
        case 2: t ^= uint32_t(tail[1]) << 8; [[fallthrough]];
        case 1: t ^= uint32_t(tail[0]);
    }
    // This runs even when no bytes are left over and t is 0, so h is multiplied once more in that
    // case too.
    MixMurmur2(h, t);
    // The published variant mixes the length as a 32-bit block.
    MixMurmur2(h, static_cast<uint32_t>(length));

    h ^= h >> 13;
    h *= kMurmur2Multiplier;
    h ^= h >> 15;
    return h;
}

uint32_t CRC28OfString(const char* text)
{
    const size_t length = std::strlen(text);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text), static_cast<uInt>(length));
    // The mask clears the top four bits: the CRC-32 of "123456789", 0xCBF43926, becomes
    // 0x0BF43926.
    return static_cast<uint32_t>(crc) & 0x0FFFFFFFu;
}
