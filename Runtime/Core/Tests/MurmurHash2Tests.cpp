// Plain 32-bit MurmurHash2 (the script method caches key their classes by
// it), checked against the published suite value and against a reference
// written here from the algorithm's description, one byte at a time.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Core/Utilities/Hashes.h"

namespace
{
// The reference: every 4-byte block is assembled byte by byte, the tail
// bytes are folded in from the last one down, then the final avalanche.
uint32_t ReferenceMurmurHash2(const std::vector<uint8_t>& bytes, uint32_t seed)
{
    const uint32_t m = 0x5BD1E995u;
    const int r = 24;
    uint32_t h = seed ^ static_cast<uint32_t>(bytes.size());
    size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4)
    {
        uint32_t k = 0;
        for (int b = 3; b >= 0; --b)
            k = (k << 8) | bytes[i + static_cast<size_t>(b)];
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
    }
    const size_t tail = bytes.size() - i;
    if (tail > 0)
    {
        for (size_t b = tail; b-- > 0;)
            h ^= static_cast<uint32_t>(bytes[i + b]) << (8 * b);
        h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

// The suite's verification value: keys {}, {0}, {0,1}, ... with seeds 256,
// 255, ...; their hashes stored little-endian and hashed with seed 0.
uint32_t VerificationValue()
{
    uint8_t key[256] = {};
    std::vector<uint8_t> hashes(4 * 256);
    for (int i = 0; i < 256; ++i)
    {
        key[i] = static_cast<uint8_t>(i);
        const uint32_t h = ComputeMurmurHash2(key, static_cast<size_t>(i), static_cast<uint32_t>(256 - i));
        for (int b = 0; b < 4; ++b)
            hashes[static_cast<size_t>(i * 4 + b)] = static_cast<uint8_t>(h >> (8 * b));
    }
    return ComputeMurmurHash2(hashes.data(), hashes.size(), 0);
}

TEST(MurmurHash2Test, MatchesThePublishedVerificationValue)
{
    EXPECT_EQ(VerificationValue(), 0x27864C1Eu);
}

TEST(MurmurHash2Test, MatchesTheReferenceForEveryTailLengthAndSeed)
{
    std::vector<uint8_t> bytes;
    for (uint32_t seed : {0u, 1u, 0xD00DD00Du, 0xFFFFFFFFu})
    {
        bytes.clear();
        for (size_t length = 0; length <= 67; ++length)
        {
            EXPECT_EQ(ComputeMurmurHash2(bytes.data(), bytes.size(), seed), ReferenceMurmurHash2(bytes, seed))
                << "length " << length << " seed " << seed;
            // High bytes too, so a signed read of a byte would show.
            bytes.push_back(static_cast<uint8_t>(length * 37 + 0x80));
        }
    }
}

TEST(MurmurHash2Test, DiffersFromTheIncrementalVariantAndDependsOnSeedAndLength)
{
    const std::string text = "OrvelEngine.dll:OrvelEngine:DurnexBehaviour";
    const uint32_t plain = ComputeMurmurHash2(text.data(), text.size(), 0xD00DD00D);
    EXPECT_NE(plain, ComputeMurmurHash2A(text.data(), text.size(), 0xD00DD00D));
    EXPECT_NE(plain, ComputeMurmurHash2(text.data(), text.size(), 0xD00DD00E));
    // A trailing zero byte changes the length and so the hash.
    const std::string padded = text + std::string(1, '\0');
    EXPECT_NE(plain, ComputeMurmurHash2(padded.data(), padded.size(), 0xD00DD00D));
}
} // namespace
