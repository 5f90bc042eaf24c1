// Laying offset-pointer structures out into one byte buffer: regions, pointer
// values and widths, byte order and the sharing of identical blocks.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Serialize/BlobWriter.h"
#include "Runtime/Serialize/TargetPlatform.h"

namespace
{
// A 32-bit target without 64-bit pointers.
constexpr int32_t kNarrowTarget = 9;
// A 64-bit target other than the player's own.
constexpr int32_t kWideTarget = 19;

std::vector<uint8_t> Bytes(const DynamicArray<uint8_t>& output, size_t from, size_t count)
{
    return std::vector<uint8_t>(output.begin() + from, output.begin() + from + count);
}

int32_t Read32(const DynamicArray<uint8_t>& output, size_t at)
{
    int32_t value;
    std::memcpy(&value, output.Data() + at, 4);
    return value;
}

int64_t Read64(const DynamicArray<uint8_t>& output, size_t at)
{
    int64_t value;
    std::memcpy(&value, output.Data() + at, 8);
    return value;
}

// Writes `count` floats as an array pointee: an offset pointer at the top
// region's cursor, then a region of its own holding the values.
BlobPointerRecord WriteFloatArray(BlobWriter& writer, const std::vector<float>& values)
{
    BlobPointerRecord record;
    writer.WriteOffsetPointer(!values.empty(), &record, 4);
    if (values.empty())
        return record;
    writer.Push(values.size() * sizeof(float), values.data(), 4);
    for (float value : values)
        writer.WriteBytes(&value, sizeof(value), true);
    writer.Pop();
    writer.ShareIdenticalBlock(record, 4);
    return record;
}
} // namespace

TEST(BlobWriter, TargetsWithSixtyFourBitPointers)
{
    for (int32_t target : {-2, 19, 22, 24, 25})
        EXPECT_TRUE(IsTarget64Bit(target)) << target;
    for (int32_t target : {-1, 0, 9, 11, 13, 20, 21, 23, 26})
        EXPECT_FALSE(IsTarget64Bit(target)) << target;
}

TEST(BlobWriter, PushAlignsTheRegionAndZeroFillsTheGap)
{
    DynamicArray<uint8_t> output;
    BlobWriter writer(0, output, kNarrowTarget);
    EXPECT_TRUE(writer.IsNewRegion());
    writer.Push(5, nullptr, 4);
    EXPECT_FALSE(writer.IsNewRegion());
    const uint8_t ones[5] = {1, 1, 1, 1, 1};
    writer.WriteBytes(ones, 5);
    // The caller's buffer held stale bytes beyond its size: growth must clear them.
    output.Reserve(64);
    std::memset(output.Data() + output.Size(), 0xEE, 64 - output.Size());
    writer.Push(8, nullptr, 16);
    EXPECT_EQ(writer.Top().start, 16u);
    EXPECT_EQ(writer.Top().cursor, 0u);
    EXPECT_EQ(writer.Top().size, 8u);
    ASSERT_EQ(output.Size(), 24u);
    EXPECT_EQ(Bytes(output, 5, 19), std::vector<uint8_t>(19, 0));
}

TEST(BlobWriter, NarrowPointerHoldsTheDistanceToWhereItsPointeeWillStart)
{
    DynamicArray<uint8_t> output;
    BlobWriter writer(0, output, kNarrowTarget);
    EXPECT_FALSE(writer.HasWideOffsets());
    writer.Push(40, nullptr, 4);
    writer.Top().cursor = 16;
    BlobPointerRecord record;
    writer.WriteOffsetPointer(true, &record, 4);
    EXPECT_EQ(Read32(output, 16), 24);
    EXPECT_EQ(record.position, 16u);
    EXPECT_EQ(record.target, 40u);
    EXPECT_EQ(record.sizeAtWrite, 40u);
    EXPECT_EQ(writer.Top().cursor, 20u);
    EXPECT_TRUE(writer.IsNewRegion());

    // The pointee's region then starts exactly there.
    writer.Push(4, nullptr, 4);
    EXPECT_EQ(writer.Top().start, 40u);
}

TEST(BlobWriter, APointerPastItsStructuresSizePointsBeyondItselfToThePointee)
{
    // A structure whose declared size leaves no room for its pointer field,
    // on each width: the pointee must start after the field.
    for (int32_t target : {kNarrowTarget, kWideTarget, kPlayerOwnTarget})
    {
        SCOPED_TRACE(target);
        DynamicArray<uint8_t> output;
        BlobWriter writer(0, output, target);
        writer.Push(4, nullptr, 4);
        writer.Top().cursor = 4;
        BlobPointerRecord record;
        writer.WriteOffsetPointer(true, &record, 4);
        const size_t fieldEnd = writer.Top().start + writer.Top().cursor;
        writer.Push(4, nullptr, 4);
        const size_t pointee = writer.Top().start;
        EXPECT_GE(pointee, fieldEnd) << "the pointee overlaps the pointer field";
        const int64_t stored = writer.HasWideOffsets() ? Read64(output, 4) : Read32(output, 4);
        EXPECT_EQ(stored, static_cast<int64_t>(pointee) - 4);
        EXPECT_EQ(record.target, pointee);
        EXPECT_EQ(record.sizeAtWrite, fieldEnd);
    }
}

TEST(BlobWriter, NullPointerWritesZeroAndIsNeverShared)
{
    DynamicArray<uint8_t> output;
    BlobWriter writer(0, output, kNarrowTarget);
    writer.SetShareCopies(true);
    writer.Push(16, nullptr, 4);
    const int32_t marker = -1;
    writer.WriteBytes(&marker, 4);
    writer.Top().cursor = 8;
    std::memset(output.Data() + 8, 0x77, 4);
    BlobPointerRecord record{1, 2, 3};
    writer.WriteOffsetPointer(false, &record, 4);
    EXPECT_EQ(Read32(output, 8), 0);
    EXPECT_EQ(record.position, 0xfffffu);
    EXPECT_EQ(record.target, 0xfffffu);
    EXPECT_EQ(record.sizeAtWrite, 0xfffffu);
    EXPECT_FALSE(writer.IsNewRegion());

    const std::vector<uint8_t> before(output.begin(), output.end());
    writer.ShareIdenticalBlock(record, 1);
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.end()), before);
}

TEST(BlobWriter, PointerWidthFollowsTheTarget)
{
    struct Case
    {
        int32_t target;
        size_t advance;
        size_t width;
    };
    // The player's own target keeps the pointee's address beside the offset.
    const Case cases[] = {{kPlayerOwnTarget, 16, 8}, {kWideTarget, 8, 8}, {kNarrowTarget, 4, 4}};
    for (const Case& c : cases)
    {
        DynamicArray<uint8_t> output;
        BlobWriter writer(0, output, c.target);
        EXPECT_EQ(writer.IsNativeTarget(), c.target == kPlayerOwnTarget);
        writer.Push(64, nullptr, 8);
        writer.Top().cursor = 8;
        std::memset(output.Data(), 0x55, 64);
        writer.WriteOffsetPointer(true, nullptr, 8);
        EXPECT_EQ(writer.Top().cursor, 8 + c.advance) << c.target;
        if (c.width == 8)
            EXPECT_EQ(Read64(output, 8), 56) << c.target;
        else
            EXPECT_EQ(Read32(output, 8), 56) << c.target;
        // Only the offset itself is written; the caller's field bytes beyond stay.
        EXPECT_EQ(output[8 + c.width], 0x55) << c.target;
    }
}

TEST(BlobWriter, SwappedOutputStoresOffsetsBigEndian)
{
    DynamicArray<uint8_t> narrow;
    BlobWriter narrowWriter(kSwapEndianess, narrow, kNarrowTarget);
    EXPECT_TRUE(narrowWriter.SwapsBytes());
    narrowWriter.Push(40, nullptr, 4);
    narrowWriter.Top().cursor = 16;
    narrowWriter.WriteOffsetPointer(true, nullptr, 4);
    EXPECT_EQ(Bytes(narrow, 16, 4), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x18}));

    DynamicArray<uint8_t> wide;
    BlobWriter wideWriter(kSwapEndianess, wide, kWideTarget);
    wideWriter.Push(8, nullptr, 8);
    wideWriter.WriteValueAt(0, -8);
    EXPECT_EQ(Bytes(wide, 0, 8), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8}));
    wideWriter.WriteValueAt(0, 0x0000000100000002LL);
    EXPECT_EQ(Bytes(wide, 0, 8), (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 2}));
}

TEST(BlobWriter, IdenticalArraysAreStoredOnceWhenSharing)
{
    const std::vector<float> values = {1.0f, 2.0f, 3.0f};
    for (bool share : {false, true})
    {
        DynamicArray<uint8_t> output;
        BlobWriter writer(0, output, kNarrowTarget);
        writer.SetShareCopies(share);
        // A root of two array pointers.
        writer.Push(8, nullptr, 4);
        const BlobPointerRecord first = WriteFloatArray(writer, values);
        const size_t sizeBeforeSecond = output.Size();
        const BlobPointerRecord second = WriteFloatArray(writer, values);
        EXPECT_EQ(first.target, 8u);
        EXPECT_EQ(Read32(output, 0), 8);
        if (!share)
        {
            EXPECT_EQ(output.Size(), 8u + 24u);
            EXPECT_EQ(Read32(output, 4), 20 - 4);
            continue;
        }
        // The second pointer at 4 leads back to the first copy at 8.
        EXPECT_EQ(second.target, 20u);
        EXPECT_EQ(output.Size(), sizeBeforeSecond);
        EXPECT_EQ(output.Size(), 20u);
        EXPECT_EQ(Read32(output, 4), 4);
        float copy[3];
        std::memcpy(copy, output.Data() + 4 + Read32(output, 4), sizeof(copy));
        EXPECT_EQ(std::vector<float>(copy, copy + 3), values);
    }
}

TEST(BlobWriter, ASharedBlockMayLieBeforeThePointerAndGetsANegativeDistance)
{
    DynamicArray<uint8_t> output;
    BlobWriter writer(0, output, kNarrowTarget);
    writer.SetShareCopies(true);
    // Root: 12 bytes of three floats, then a pointer to an identical array.
    writer.Push(16, nullptr, 4);
    for (float value : {4.0f, 5.0f, 6.0f})
        writer.WriteBytes(&value, 4);
    const BlobPointerRecord record = WriteFloatArray(writer, {4.0f, 5.0f, 6.0f});
    EXPECT_EQ(Read32(output, 12), -12);
    EXPECT_EQ(output.Size(), record.sizeAtWrite);
    EXPECT_EQ(output.Size(), 16u);

    // Different contents stay where they were written.
    const size_t before = output.Size();
    writer.Push(4, nullptr, 4);
    const BlobPointerRecord other = WriteFloatArray(writer, {7.0f, 8.0f, 9.0f});
    EXPECT_EQ(output.Size(), before + 4 + 12);
    EXPECT_EQ(Read32(output, other.position), static_cast<int32_t>(other.target - other.position));
}

// Zeros of an open structure's fields still to be written, and bytes past the
// output kept, look like a zero block now; sharing one would leave a pointer
// to bytes that change later or lie past the blob's end.
TEST(BlobWriter, ABlockIsNeverSharedWithUnwrittenOrDroppedBytes)
{
    struct Case
    {
        const char* what;
        size_t rootSize;
    };
    const Case cases[] = {
        {"the candidate runs past the output kept", 8},
        {"the candidate lies in the root's unwritten fields", 16},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        DynamicArray<uint8_t> output;
        BlobWriter writer(0, output, kNarrowTarget);
        writer.SetShareCopies(true);
        writer.Push(test.rootSize, nullptr, 4);
        const BlobPointerRecord record = WriteFloatArray(writer, {0.0f, 0.0f});
        // The root's next field, written after the array was shared or not.
        const float later = 7.0f;
        writer.WriteBytes(&later, sizeof(later));
        writer.Pop();

        const int32_t offset = Read32(output, record.position);
        const size_t pointee = record.position + static_cast<size_t>(offset);
        EXPECT_LE(pointee + 8, output.Size());
        if (pointee + 8 > output.Size())
        {
            continue;
        }
        float pointed[2];
        std::memcpy(pointed, output.Data() + pointee, sizeof(pointed));
        EXPECT_EQ(pointed[0], 0.0f);
        EXPECT_EQ(pointed[1], 0.0f);
        EXPECT_EQ(output.Size(), test.rootSize + 8);
    }
}
