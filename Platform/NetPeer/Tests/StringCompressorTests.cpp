/*
 * Round-trips text through StringCompressor and a BitStream, checking that decoding takes just the
 * bits that encoding wrote and that input which cannot be encoded or decoded is refused.
 */
#include <gtest/gtest.h>
#include <string>
#include "Platform/NetPeer/BitStream.h"
#include "Platform/NetPeer/StringCompressor.h"

namespace
{
TEST(StringCompressorTest, TextsComeBackAfterOddBitsAndAreCutToTheRoom)
{
    struct Case
    {
        const char* text;
        uint32_t writeRoom;
        std::string expected;
    };
    // The room counts the terminator: 5 leaves "trun", four characters. A null text is encoded
    // like an empty one.
    const Case cases[] = {{"hello", 4096, "hello"}, {"", 4096, ""}, {nullptr, 4096, ""}, {"truncated", 5, "trun"}};
    for (const Case& c : cases)
    {
        BitStream stream;
        stream.Write1(); // off the byte boundary
        ASSERT_TRUE(StringCompressor::EncodeString(c.text, c.writeRoom, stream));
        stream.Write(int32_t(77));
        bool first = false;
        ASSERT_TRUE(stream.Read(first));
        char decoded[64];
        ASSERT_TRUE(StringCompressor::DecodeString(decoded, sizeof(decoded), stream)) << c.expected;
        EXPECT_EQ(std::string(decoded), c.expected);
        int32_t after = 0;
        ASSERT_TRUE(stream.Read(after));
        EXPECT_EQ(after, 77) << "the text takes exactly its own bits";
    }
}

TEST(StringCompressorTest, ShortStreamsLongCountsAndOtherLanguagesAreRefused)
{
    // Starts as "x" so that the first refusal has to clear it to pass.
    char decoded[8] = "x";
    BitStream empty;
    EXPECT_FALSE(StringCompressor::DecodeString(decoded, sizeof(decoded), empty));
    EXPECT_STREQ(decoded, "");

    // A count past the end of the stream, and one past the room.
    BitStream cut;
    // Announces 6 but supplies 3 bytes.
    cut.Write(uint16_t(6));
    cut.WriteBytes("abc", 3);
    EXPECT_FALSE(StringCompressor::DecodeString(decoded, sizeof(decoded), cut));
    EXPECT_STREQ(decoded, "");
    BitStream big;
    // All 17 characters are encoded, so the refusal comes from the 8-byte room at decoding.
    StringCompressor::EncodeString("longer than eight", 4096, big);
    EXPECT_FALSE(StringCompressor::DecodeString(decoded, sizeof(decoded), big));
    EXPECT_STREQ(decoded, "");

    // When the language is refused, not even the count may be written.
    BitStream other;
    EXPECT_FALSE(StringCompressor::EncodeString("a", 16, other, 1));
    EXPECT_EQ(other.GetNumberOfBitsUsed(), 0u);
}
} // namespace
