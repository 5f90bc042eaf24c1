/*
 * Runs StateStreamPacker against a BitStream: one packer writes values, a second one on the same
 * stream reads them back, and the bit counts, bytes and values are compared. The last constructor
 * argument chooses the direction, false to write and true to read. With only a stream, values go
 * out without a changed flag. With a previous image and an image to fill, a value is compared with
 * the previous bytes at its offset, and an unchanged one costs a single bit. Nothing in the stream
 * names types or lengths, so the reader has to repeat the writer's calls in the same order and,
 * for deltas, start from the same previous image.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Platform/NetPeer/BitStream.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Network/StateStreamPacker.h"

namespace
{
// Copies the bytes in use, including a last byte that is only partly filled; 25 bits give four
// bytes.
std::vector<uint8_t> PackerStreamBytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A float sits in a state image as its four bytes in host memory order, unlike the stream, where
// 1.0f is sent as 3F 80 00 00.
std::vector<uint8_t> PackerImageOfFloat(float value)
{
    std::vector<uint8_t> image(4);
    std::memcpy(image.data(), &value, 4);
    return image;
}
} // namespace

TEST(StateStreamPackerPlain, WritesValuesAsTheWireTableSays)
{
    BitStream stream;
    StateStreamPacker writer(stream, false);
    float real = 1.0f;
    writer.Serialize(real, 0.1f);
    int32_t whole = 0x01020304;
    writer.Serialize(whole);
    uint8_t byte = 0xAB;
    writer.Serialize(byte);
    bool flag = true;
    writer.Serialize(flag);
    NetworkViewID view = NetworkViewID::MakeAllocatedID(300);
    writer.Serialize(view);
    EXPECT_TRUE(writer.HasWrittenChanges());
    // The view identifier takes 16 bits here and the bool a single one, 89 bits in total. The bool
    // leaves the identifier off a byte boundary, so the byte comparison below stops after the nine
    // whole bytes before it.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 32u + 32 + 8 + 1 + 16);
    const std::vector<uint8_t> bytes = PackerStreamBytes(stream);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9),
              (std::vector<uint8_t>{0x3F, 0x80, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0xAB}));

    // Writing has not moved the read position, so the reader starts at the first bit.
    StateStreamPacker reader(stream, true);
    float realRead = 0;
    int32_t wholeRead = 0;
    uint8_t byteRead = 0;
    bool flagRead = false;
    NetworkViewID viewRead;
    reader.Serialize(realRead, 0.1f);
    reader.Serialize(wholeRead);
    reader.Serialize(byteRead);
    reader.Serialize(flagRead);
    reader.Serialize(viewRead);
    EXPECT_TRUE(reader.IsReadOk());
    EXPECT_EQ(realRead, 1.0f);
    EXPECT_EQ(wholeRead, whole);
    EXPECT_EQ(byteRead, byte);
    EXPECT_TRUE(flagRead);
    EXPECT_EQ(viewRead, view);

    // All 89 bits are consumed by now. They occupy 12 bytes, so 7 padding bits follow, but the
    // read must fail at the count of bits used and not take padding as data. Starting from true
    // shows that the failed read did not store a false.
    bool past = true;
    reader.Serialize(past);
    EXPECT_FALSE(reader.IsReadOk());
    EXPECT_TRUE(past) << "a bool that cannot be read stays";
    int32_t pastWhole = 5;
    reader.Serialize(pastWhole);
    EXPECT_EQ(pastWhole, 5);
}

TEST(StateStreamPackerPlain, VectorsAndQuaternionsAreThreeAndFourFloats)
{
    BitStream stream;
    StateStreamPacker writer(stream, false);
    Vector3f position(1.0f, -2.0f, 0.5f);
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    writer.Serialize(position, 0.01f);
    writer.Serialize(rotation, 0.01f);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 7u * 32);
    StateStreamPacker reader(stream, true);
    Vector3f positionRead;
    // The start values differ from the expected ones in x and w, so the checks below cannot pass
    // on a quaternion that was left untouched.
    Quaternionf rotationRead(1.0f, 1.0f, 1.0f, 0.0f);
    reader.Serialize(positionRead, 0.01f);
    reader.Serialize(rotationRead, 0.01f);
    EXPECT_EQ(positionRead, position);
    EXPECT_EQ(rotationRead.w, 1.0f);
    EXPECT_EQ(rotationRead.x, 0.0f);
}

TEST(StateStreamPackerPlain, ByteBlocksAreRawBytesWithoutALengthAndChecked)
{
    BitStream stream;
    // One leading bit puts the block off a byte boundary. The bits 1, 10000000, 00000001, 11111111
    // regroup as C0 00 FF and a last 1 padded to 80, which is 1 + 24 = 25 bits with no room for a
    // length.
    stream.Write1();
    StateStreamPacker writer(stream, false);
    uint8_t block[3] = {0x80, 0x01, 0xFF};
    int32_t length = 3;
    writer.Serialize(block, length);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 25u);
    EXPECT_EQ(PackerStreamBytes(stream), (std::vector<uint8_t>{0xC0, 0x00, 0xFF, 0x80}));

    // Skipping the leading bit leaves exactly 24 readable bits, the three bytes of the block.
    stream.ResetReadPointer();
    stream.IgnoreBits(1);
    StateStreamPacker reader(stream, true);
    uint8_t read[8] = {};
    // Four bytes need 32 bits and 24 are left. The request has to fail as a whole and consume
    // nothing, because the last packer below still reads all three bytes from the same position.
    int32_t tooMany = 4;
    reader.Serialize(read, tooMany);
    EXPECT_FALSE(reader.IsReadOk());
    EXPECT_EQ(read[0], 0) << "nothing read";
    // The read status belongs to the packer and the read position to the stream, so a new packer
    // starts with a good status at the unchanged position.
    StateStreamPacker again(stream, true);
    int32_t negative = -1;
    again.Serialize(read, negative);
    EXPECT_FALSE(again.IsReadOk());
    StateStreamPacker exact(stream, true);
    exact.Serialize(read, length);
    EXPECT_TRUE(exact.IsReadOk());
    EXPECT_EQ(std::vector<uint8_t>(read, read + 3), std::vector<uint8_t>(block, block + 3));
}

TEST(StateStreamPackerPlain, ARefusedIdentifierGoesAsTheUnassignedOneSoLaterFieldsStay)
{
    BitStream stream;
    StateStreamPacker writer(stream, false);
    // 536870912 is 2^29, an identifier the packer will not encode. Something must still be written
    // in its place, or the reader would take the bits of the next integer for the identifier.
    NetworkViewID tooLarge = NetworkViewID::MakeAllocatedID(536870912);
    int32_t after = 42;
    writer.Serialize(tooLarge);
    writer.Serialize(after);
    StateStreamPacker reader(stream, true);
    // Starts as an assigned identifier, so equality with a default one proves that the read
    // replaced it.
    NetworkViewID view = NetworkViewID::MakeAllocatedID(5);
    int32_t afterRead = 0;
    reader.Serialize(view);
    reader.Serialize(afterRead);
    EXPECT_TRUE(reader.IsReadOk());
    EXPECT_EQ(view, NetworkViewID());
    EXPECT_EQ(afterRead, 42);
}

TEST(StateStreamPackerDelta, AFloatThatDriftsByHalfTheThresholdTwiceIsSentTheSecondTime)
{
    const float maxDelta = 0.2f;
    std::vector<uint8_t> previous = PackerImageOfFloat(1.0f);

    BitStream first;
    std::vector<uint8_t> image;
    StateStreamPacker writer(first, &image, previous.data(), 4, false);
    // The value is about 0.1 away from the previous 1.0, under the threshold of 0.2, so only a 0
    // flag is written.
    float value = 1.0f + 0.5f * maxDelta;
    writer.Serialize(value, maxDelta);
    EXPECT_EQ(first.GetNumberOfBitsUsed(), 1u);
    EXPECT_EQ(first.GetData()[0] & 0x80, 0);
    EXPECT_EQ(image, previous) << "the last value sent stays the base";
    EXPECT_FALSE(writer.HasWrittenChanges());

    BitStream second;
    std::vector<uint8_t> next;
    // The image from the first pack is the base of the second. Had it stored the unsent 1.1, the
    // move to 1.2 would again look like about 0.1, and a slow drift would never reach the other
    // side.
    StateStreamPacker again(second, &next, image.data(), 4, false);
    float moved = 1.0f + maxDelta; // exactly maxDelta from the kept value
    again.Serialize(moved, maxDelta);
    // One changed flag plus the 32 bits of the float.
    EXPECT_EQ(second.GetNumberOfBitsUsed(), 33u);
    EXPECT_EQ(second.GetData()[0] & 0x80, 0x80);
    EXPECT_EQ(next, PackerImageOfFloat(moved));
    EXPECT_TRUE(again.HasWrittenChanges());
}

TEST(StateStreamPackerDelta, NaNAndAZeroThresholdCountAsChanged)
{
    const std::vector<uint8_t> previous = PackerImageOfFloat(1.0f);
    struct Case
    {
        float value;
        float maxDelta;
        uint32_t bits;
    };
    // All cases start from 1.0. A difference below the threshold is unchanged (0.4 against 0.5),
    // while one equal to it is sent (0.5 against 0.5), which is also why a zero threshold sends an
    // identical value. NaN compares false with everything, so a check of the form "difference >=
    // threshold" would wrongly drop it.
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 1000.0f, 33},
        {1.0f, 0.0f, 33},
        {1.0f, 0.5f, 1},
        {1.4f, 0.5f, 1},
        {1.5f, 0.5f, 33},
    };
    for (const Case& item : cases)
    {
        BitStream stream;
        std::vector<uint8_t> image;
        StateStreamPacker writer(stream, &image, previous.data(), 4, false);
        float value = item.value;
        writer.Serialize(value, item.maxDelta);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), item.bits) << item.value << " / " << item.maxDelta;
    }
}

// The bit in the stream is the value itself; a changed flag in front could only add a second bit.
// The previous byte therefore matters just for whether the writer reports a change.
TEST(StateStreamPackerDelta, ABoolCostsOneBitWithoutAChangedFlag)
{
    const uint8_t previousFalse = 0;
    for (bool value : {false, true})
    {
        BitStream stream;
        std::vector<uint8_t> image;
        StateStreamPacker writer(stream, &image, &previousFalse, 1, false);
        bool flag = value;
        writer.Serialize(flag);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
        EXPECT_EQ(image, std::vector<uint8_t>{static_cast<uint8_t>(value ? 1 : 0)});
        EXPECT_EQ(writer.HasWrittenChanges(), value) << "changes only when it differs from the previous byte";

        std::vector<uint8_t> readImage;
        StateStreamPacker reader(stream, &readImage, &previousFalse, 1, true);
        bool read = !value;
        reader.Serialize(read);
        EXPECT_EQ(read, value);
        EXPECT_EQ(readImage, image);
    }
}

TEST(StateStreamPackerDelta, AnInitialPackAgainstAnEmptyImageSendsOneZeroBitPerZeroValue)
{
    BitStream stream;
    std::vector<uint8_t> image;
    // A null image of length 0 is a valid base: values past its end are compared with zero.
    StateStreamPacker writer(stream, &image, nullptr, 0, false);
    float real = 0;
    int32_t whole = 0;
    uint8_t byte = 0;
    NetworkViewID view;
    Vector3f position;
    writer.Serialize(real, 0.1f);
    writer.Serialize(whole);
    writer.Serialize(byte);
    writer.Serialize(view);
    writer.Serialize(position, 0.1f);
    // Four single values cost one flag each and the vector one per component, 4 + 3 = 7 bits.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 7u);
    EXPECT_EQ(stream.GetData()[0], 0);
    // The image is filled even when nothing is sent, at full size: the identifier takes 12 bytes
    // here though it cost one bit.
    EXPECT_EQ(image.size(), 4u + 4 + 1 + 12 + 12);
    EXPECT_FALSE(writer.HasWrittenChanges());

    std::vector<uint8_t> readImage;
    StateStreamPacker reader(stream, &readImage, nullptr, 0, true);
    // Non-zero start values show that an unchanged flag makes the reader store the previous value,
    // here zero, and does not leave the variable alone.
    float realRead = 9;
    int32_t wholeRead = 9;
    uint8_t byteRead = 9;
    NetworkViewID viewRead = NetworkViewID::MakeSceneID(9);
    Vector3f positionRead(9, 9, 9);
    reader.Serialize(realRead, 0.1f);
    reader.Serialize(wholeRead);
    reader.Serialize(byteRead);
    reader.Serialize(viewRead);
    reader.Serialize(positionRead, 0.1f);
    EXPECT_TRUE(reader.IsReadOk());
    EXPECT_EQ(realRead, 0.0f);
    EXPECT_EQ(wholeRead, 0);
    EXPECT_EQ(byteRead, 0);
    EXPECT_EQ(viewRead, NetworkViewID());
    EXPECT_EQ(positionRead, Vector3f());
    EXPECT_EQ(readImage, image);
}

TEST(StateStreamPackerDelta, ChangedValuesReachTheReaderAndBothBuildTheSameImage)
{
    // Previous state: int 7, then the image ends (the float reads as zero).
    int32_t seven = 7;
    std::vector<uint8_t> previous(4);
    std::memcpy(previous.data(), &seven, 4);

    BitStream stream;
    std::vector<uint8_t> image;
    // Only the integer has previous bytes. It matches and costs 1 bit; the float and the
    // identifier differ from zero and cost 1 + 32 and 1 + 16; the zero byte matches the missing
    // data and costs 1.
    StateStreamPacker writer(stream, &image, previous.data(), 4, false);
    int32_t whole = 7;
    float real = 2.5f;
    NetworkViewID view = NetworkViewID::MakeSceneID(12);
    view.SetLevelPrefix(3);
    uint8_t byte = 0;
    writer.Serialize(whole);
    writer.Serialize(real, 0.1f);
    writer.Serialize(view);
    writer.Serialize(byte);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u + 33 + 17 + 1);
    EXPECT_TRUE(writer.HasWrittenChanges());

    std::vector<uint8_t> readImage;
    StateStreamPacker reader(stream, &readImage, previous.data(), 4, true);
    int32_t wholeRead = 0;
    float realRead = 0;
    NetworkViewID viewRead;
    uint8_t byteRead = 5;
    reader.Serialize(wholeRead);
    reader.Serialize(realRead, 0.1f);
    reader.Serialize(viewRead);
    reader.Serialize(byteRead);
    EXPECT_TRUE(reader.IsReadOk());
    EXPECT_EQ(wholeRead, 7);
    EXPECT_EQ(realRead, 2.5f);
    EXPECT_EQ(viewRead, view);
    EXPECT_EQ(byteRead, 0);
    // Equal images on both sides are what lets each use its own as the base of the next delta.
    EXPECT_EQ(readImage, image);
}

TEST(StateStreamPackerDelta, AStreamThatEndsEarlyKeepsThePreviousValuesAndClearsReadOk)
{
    int32_t values[3] = {11, 22, 33};
    std::vector<uint8_t> previous(sizeof(values));
    std::memcpy(previous.data(), values, sizeof(values));

    // Built by hand as a changed flag and 32 value bits, so the second integer does not even find
    // its flag.
    BitStream stream;
    stream.Write1();
    stream.Write(int32_t(-1)); // only the first value is in the stream
    std::vector<uint8_t> image;
    StateStreamPacker reader(stream, &image, previous.data(), static_cast<int32_t>(previous.size()), true);
    int32_t read[3] = {0, 0, 0};
    for (int32_t& value : read)
        reader.Serialize(value);
    EXPECT_FALSE(reader.IsReadOk());
    EXPECT_EQ(read[0], -1);
    EXPECT_EQ(read[1], 22);
    EXPECT_EQ(read[2], 33);
    int32_t imageValues[3];
    // Failed reads still fill their slots, so the image keeps its 12 bytes and later offsets stay
    // right.
    ASSERT_EQ(image.size(), sizeof(imageValues));
    std::memcpy(imageValues, image.data(), sizeof(imageValues));
    EXPECT_EQ(imageValues[1], 22);

    // A changed flag whose value is cut short keeps the previous one too.
    BitStream cut;
    // The flag promises 32 bits but 8 follow. The result must be the previous 11, neither the
    // initial 0 nor a value pieced together from the partial bits.
    cut.Write1();
    cut.Write(uint8_t(0xFF));
    std::vector<uint8_t> cutImage;
    StateStreamPacker cutReader(cut, &cutImage, previous.data(), 4, true);
    int32_t cutValue = 0;
    cutReader.Serialize(cutValue);
    EXPECT_FALSE(cutReader.IsReadOk());
    EXPECT_EQ(cutValue, 11);
}
