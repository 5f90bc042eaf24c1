/*
 * Checks two Murmur hashes and a 28-bit CRC against known values and general properties. A
 * template boils many hash calls down to one number that can be compared with a published
 * constant, and thin wrappers give both Murmur functions the signature it needs. The remaining
 * tests compare hashes directly, often by counting the distinct results in a set.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <vector>
#include "Runtime/Core/Utilities/Hashes.h"

namespace
{
// The verification value of the SMHasher suite: hash the keys {}, {0},
// {0,1}, ... {0..254} with seeds 256, 255, ... 1, store the hashes
// little-endian one after the other, hash that array with seed 0 and read
// the first four bytes of the result little-endian.
template<typename HashFunction>
uint32_t SMHasherVerificationValue(HashFunction hash, size_t hashBytes)
{
    uint8_t key[256] = {};
    // One slot of hashBytes bytes for each of the 256 keys.
    std::vector<uint8_t> hashes(hashBytes * 256);
    for (int i = 0; i < 256; ++i)
    {
        key[i] = static_cast<uint8_t>(i);
        // The length is i, so the byte just stored at key[i] is first hashed in the next round.
        // Round 0 hashes an empty key with seed 256, and round 3 hashes {0,1,2} with seed 253.
        const uint64_t h = hash(key, static_cast<size_t>(i), static_cast<uint32_t>(256 - i));
        for (size_t b = 0; b < hashBytes; ++b)
            hashes[i * hashBytes + b] = static_cast<uint8_t>(h >> (8 * b));
    }
    const uint64_t final = hash(hashes.data(), hashes.size(), 0);
    return static_cast<uint32_t>(final);
}

// Both wrappers return 64 bits so that the template can shift out bytes the same way. The 32-bit
// hash is widened, and only its low four bytes are stored.
uint64_t Murmur64A(const void* p, size_t n, uint32_t seed) { return ComputeMurmurHash64A(p, n, seed); }
uint64_t Murmur2A(const void* p, size_t n, uint32_t seed) { return ComputeMurmurHash2A(p, n, seed); }
} // namespace

TEST(HashesTest, MurmurHashesMatchThePublishedVerificationValues)
{
    // Published with SMHasher: "Murmur2B" (MurmurHash64A) and "Murmur2A".
    EXPECT_EQ(0x1F0D3804u, SMHasherVerificationValue(Murmur64A, 8));
    EXPECT_EQ(0x7FBD4396u, SMHasherVerificationValue(Murmur2A, 4));
}

TEST(HashesTest, MurmurHash64AOfNothingWithSeedZeroIsZero)
{
    // seed ^ (0 * m) = 0 and the final mix keeps 0.
    EXPECT_EQ(0u, ComputeMurmurHash64A("", 0, 0));
    EXPECT_NE(0u, ComputeMurmurHash64A("", 0, 1));
}

TEST(HashesTest, MurmurHash2AMixesTheLengthSoTrailingZerosCount)
{
    const uint8_t zeros[8] = {};
    std::set<uint32_t> seen32;
    std::set<uint64_t> seen64;
    for (size_t n = 0; n <= 8; ++n)
    {
        seen32.insert(ComputeMurmurHash2A(zeros, n, 0));
        seen64.insert(ComputeMurmurHash64A(zeros, n, 0));
    }
    // Lengths 0 to 8 make nine inputs with identical content, so nine distinct hashes show that
    // the length alone changes the result.
    EXPECT_EQ(9u, seen32.size());
    EXPECT_EQ(9u, seen64.size());
}

TEST(HashesTest, HashesDependOnTheSeedAndEveryByteButNotOnAlignment)
{
    const char text[] = "The quick brown fox jumps over the lazy dog";
    // Leaves out the terminating null, which gives 43 bytes.
    const size_t length = sizeof(text) - 1;
    // The aligned start makes offsets 1 to 3 truly misaligned, and the 3 spare bytes leave room
    // for the shift.
    alignas(8) char buffer[64 + 3];
    for (size_t offset = 0; offset < 4; ++offset)
    {
        std::memcpy(buffer + offset, text, length);
        EXPECT_EQ(ComputeMurmurHash64A(text, length, 7), ComputeMurmurHash64A(buffer + offset, length, 7)) << offset;
        EXPECT_EQ(ComputeMurmurHash2A(text, length, 7), ComputeMurmurHash2A(buffer + offset, length, 7)) << offset;
    }
    EXPECT_NE(ComputeMurmurHash64A(text, length, 1), ComputeMurmurHash64A(text, length, 2));
    EXPECT_NE(ComputeMurmurHash2A(text, length, 1), ComputeMurmurHash2A(text, length, 2));

    std::set<uint64_t> seen64;
    std::set<uint32_t> seen32;
    for (size_t i = 0; i < length; ++i)
    {
        char changed[sizeof(text)];
        std::memcpy(changed, text, sizeof(text));
        // Flips the lowest bit of one byte in a fresh copy, so each variant differs from the text
        // in exactly one place.
        changed[i] ^= 1;
        seen64.insert(ComputeMurmurHash64A(changed, length, 0));
        seen32.insert(ComputeMurmurHash2A(changed, length, 0));
    }
    // Two variants with the same hash would leave the set smaller than the text length.
    EXPECT_EQ(length, seen64.size());
    EXPECT_EQ(length, seen32.size());
}

TEST(HashesTest, CRC28KeepsTheLow28BitsOfTheZlibCRC32)
{
    struct Case { const char* text; uint32_t crc32; };
    // Standard CRC-32 check values.
    const Case cases[] = {
        {"", 0x00000000u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.crc32 & 0x0FFFFFFFu, CRC28OfString(c.text)) << c.text;
    // The top hex digit is masked off: 0x352441C2 becomes 0x052441C2.
    EXPECT_EQ(0x52441C2u, CRC28OfString("abc"));
}
