/*
 * Pins down the bit layout that the network messages depend on, then how reads behave at the end
 * of a stream and on borrowed memory. The layout tests compare whole byte vectors and bit counts
 * with literal values, so a change that writes and reads consistently but alters the wire format
 * still fails. The read tests write through the same class and check values, positions and return
 * flags.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Platform/NetPeer/BitStream.h"
#include "Platform/NetPeer/NetPeer.h"

namespace
{
// Copies whole bytes, so a last byte that is only partly used is included with its unused low
// bits: three bits come out as one byte.
std::vector<uint8_t> BitStreamBytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// One write and the exact result expected of it. `write` is a plain function pointer, so the
// lambdas in the table cannot capture anything.
struct BitStreamByteCase
{
    const char* what;
    void (*write)(BitStream&);
    std::vector<uint8_t> bytes;
    uint32_t bits;
};
} // namespace

TEST(BitStreamBytes, WholeValuesGoOutInNetworkOrderAndBitsMostSignificantFirst)
{
    // With one bit in front, each later byte straddles two: 1 followed by 0x3F 0x80 reads 10011111
    // 11000000, which is 0x9F 0xC0. Right-aligned bits come from the low end of the last partial
    // byte: ten bits of {0x01, 0x03} are all of 0x01 and then the low two bits of 0x03, giving
    // 0x01 0xC0.
    const BitStreamByteCase cases[] = {
        {"float 1.0", [](BitStream& s) { s.Write(1.0f); }, {0x3F, 0x80, 0x00, 0x00}, 32},
        {"int32", [](BitStream& s) { s.Write(int32_t(0x01020304)); }, {0x01, 0x02, 0x03, 0x04}, 32},
        {"uint16 port", [](BitStream& s) { s.Write(uint16_t(10746)); }, {0x29, 0xFA}, 16},
        {"uint64", [](BitStream& s) { s.Write(uint64_t(0x0102030405060708ull)); }, {1, 2, 3, 4, 5, 6, 7, 8}, 64},
        {"one bit then float 1.0", [](BitStream& s) { s.Write1(); s.Write(1.0f); }, {0x9F, 0xC0, 0x00, 0x00, 0x00}, 33},
        {"bools", [](BitStream& s) { s.Write(true); s.Write(false); s.Write(true); }, {0xA0}, 3},
        {"three bits right aligned", [](BitStream& s) { const uint8_t v = 0x05; s.WriteBits(&v, 3, true); }, {0xA0}, 3},
        {"three bits left aligned", [](BitStream& s) { const uint8_t v = 0xA0; s.WriteBits(&v, 3, false); }, {0xA0}, 3},
        {"ten bits of 0x0301", [](BitStream& s) { const uint8_t v[2] = {0x01, 0x03}; s.WriteBits(v, 10, true); }, {0x01, 0xC0}, 10},
        {"aligned write pads", [](BitStream& s) { s.Write1(); s.AlignWriteToByteBoundary(); s.Write(uint8_t(0x7F)); }, {0x80, 0x7F}, 16},
    };
    for (const BitStreamByteCase& item : cases)
    {
        BitStream stream;
        item.write(stream);
        EXPECT_EQ(BitStreamBytes(stream), item.bytes) << item.what;
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), item.bits) << item.what;
    }
}

TEST(BitStreamBytes, RelayAddressIsTheComplementedAddressThenThePort)
{
    BitStream stream;
    WriteRelayAddress(stream, SystemAddress::FromText("127.0.0.1", 10746));
    EXPECT_EQ(BitStreamBytes(stream), (std::vector<uint8_t>{0x80, 0xFF, 0xFF, 0xFE, 0x29, 0xFA}));

    SystemAddress read;
    ASSERT_TRUE(ReadRelayAddress(stream, read));
    EXPECT_EQ(read.ToString(), "127.0.0.1:10746");
    EXPECT_FALSE(ReadRelayAddress(stream, read)) << "nothing is left to read";
}

TEST(BitStreamBytes, ProxyJoinRequestWithoutPasswordIs122BitsWithItsLastIntAtBit90)
{
    BitStream stream;
    stream.Write(uint8_t(132));
    stream.Write(int32_t(1));
    WriteRelayAddress(stream, SystemAddress::FromText("127.0.0.1", 10746));
    stream.Write(false); // no password
    stream.Write(false); // no NAT punch-through
    // 8 bits of id, 32 of protocol, 48 of address and two flags make 90; the last int brings it to
    // 122. Nothing is padded, so that int starts in the middle of a byte.
    const uint32_t lastIntAt = stream.GetNumberOfBitsUsed();
    stream.Write(int32_t(1));
    EXPECT_EQ(lastIntAt, 90u);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 122u);

    stream.SetReadOffset(90);
    int32_t last = 0;
    ASSERT_TRUE(stream.Read(last));
    EXPECT_EQ(last, 1);
    // Skips the id and the protocol number to land on the address. The offset is absolute, so
    // going back after a later read works.
    stream.SetReadOffset(8 + 32);
    SystemAddress server;
    ASSERT_TRUE(ReadRelayAddress(stream, server));
    EXPECT_EQ(server.ToString(), "127.0.0.1:10746");
}

TEST(BitStreamReads, AReadPastTheEndAnswersFalseAndLeavesTheVariableAndPosition)
{
    BitStream stream;
    stream.Write1();
    stream.Write(uint8_t(0x5A));
    stream.Write1(); // 10 bits in all
    // Leaves 9 unread bits, too few for each of the reads that follow: 32, 32, 16 and 10 bits.
    ASSERT_TRUE(stream.IgnoreBits(1));

    int32_t whole = 77;
    EXPECT_FALSE(stream.Read(whole));
    EXPECT_EQ(whole, 77);
    float real = 2.5f;
    EXPECT_FALSE(stream.Read(real));
    EXPECT_EQ(real, 2.5f);
    uint8_t bytes[2] = {9, 9};
    EXPECT_FALSE(stream.ReadBytes(bytes, 2));
    EXPECT_FALSE(stream.ReadBits(bytes, 10));
    EXPECT_EQ(bytes[0], 9);
    // The refused reads took nothing, not even the bits that were there. That is why the byte and
    // the flag below can still be read from the same place.
    EXPECT_EQ(stream.GetReadOffset(), 1u);

    uint8_t byte = 0;
    ASSERT_TRUE(stream.Read(byte));
    EXPECT_EQ(byte, 0x5A);
    bool flag = false;
    ASSERT_TRUE(stream.Read(flag));
    EXPECT_TRUE(flag);
    flag = false;
    EXPECT_FALSE(stream.Read(flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(stream.IgnoreBits(1));
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
}

TEST(BitStreamReads, UnalignedValuesReadBackAcrossTheInlineBuffer)
{
    BitStream stream;
    for (int32_t i = 0; i < 1000; ++i)
    {
        // The single bit makes each round 65 bits long, so the values start at a different bit of
        // the byte from one round to the next. A thousand rounds fill 8125 bytes.
        stream.Write((i & 1) != 0);
        stream.Write(i * 7919);
        stream.Write(static_cast<float>(i) * 0.25f);
    }
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1000u * 65);
    for (int32_t i = 0; i < 1000; ++i)
    {
        bool odd = false;
        int32_t value = 0;
        float real = 0;
        ASSERT_TRUE(stream.Read(odd));
        ASSERT_TRUE(stream.Read(value));
        ASSERT_TRUE(stream.Read(real));
        EXPECT_EQ(odd, (i & 1) != 0);
        EXPECT_EQ(value, i * 7919);
        // Exact comparison works because multiples of 0.25 this small have an exact float form.
        EXPECT_EQ(real, static_cast<float>(i) * 0.25f);
    }
}

TEST(BitStreamReads, BorrowedBytesAreReadInPlaceAndCopiedOnTheFirstWrite)
{
    const uint8_t bytes[3] = {0x3F, 0x80, 0x00};
    // The last argument decides ownership: false reads the caller's bytes where they are, true
    // makes a copy at once.
    BitStream stream(bytes, 3, false);
    EXPECT_EQ(stream.GetData(), bytes);
    uint16_t high = 0;
    ASSERT_TRUE(stream.Read(high));
    EXPECT_EQ(high, 0x3F80);
    // Writing appends at the end whatever the read position: only two of the three bytes have been
    // read, yet 0x11 becomes the fourth.
    stream.Write(uint8_t(0x11));
    EXPECT_NE(stream.GetData(), bytes);
    EXPECT_EQ(BitStreamBytes(stream), (std::vector<uint8_t>{0x3F, 0x80, 0x00, 0x11}));
    EXPECT_EQ(bytes[2], 0x00) << "the borrowed bytes stay as they were";

    BitStream copied(bytes, 3, true);
    EXPECT_NE(copied.GetData(), bytes);
    EXPECT_EQ(BitStreamBytes(copied), (std::vector<uint8_t>{0x3F, 0x80, 0x00}));
    copied.Reset();
    EXPECT_EQ(copied.GetNumberOfBitsUsed(), 0u);
}
