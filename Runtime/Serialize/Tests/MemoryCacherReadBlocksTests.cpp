/*
 * Checks a block source laid over memory that the caller owns: how data is cut into blocks, how
 * ranges are copied out across them, and how indexes, ranges and sizes outside the limits are
 * handled. PatternBlocks supplies the block list and the contiguous bytes to compare with. It has
 * to outlive the source, which hands out pointers to those same blocks.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/Tests/BlockSourceFixtures.h"

TEST(MemoryCacherReadBlocks, SplitsDataIntoWholeBlocksAndAShortLastOne)
{
    PatternBlocks blocks(250000, 102400);
    MemoryCacherReadBlocks source(blocks.Blocks(), 250000, 102400);

    // 250000 - 2 * 102400 leaves 45200 bytes for the last block.
    const size_t expected[] = {102400, 102400, 45200};
    for (size_t i = 0; i < 3; ++i)
    {
        uint8_t* start = nullptr;
        uint8_t* end = nullptr;
        source.AcquireBlock(i, &start, &end);
        EXPECT_EQ(start, blocks.Blocks()[i]) << "block " << i;
        EXPECT_EQ(static_cast<size_t>(end - start), expected[i]) << "block " << i;
        source.ReleaseBlock(i);
    }
    EXPECT_EQ(source.DataSize(), 250000u);
    EXPECT_EQ(source.BlockSize(), 102400u);
    EXPECT_STREQ(source.StreamName(), "none");
    EXPECT_EQ(source.GetAddressOfMemory(), blocks.Blocks()[0]);
}

TEST(MemoryCacherReadBlocks, BlockPastTheEndHasNoBytesAndIsNotLookedUp)
{
    // Two whole blocks: index 2 would lie one past the block list.
    PatternBlocks blocks(2048, 1024);
    MemoryCacherReadBlocks source(blocks.Blocks(), 2048, 1024);
    for (size_t index : {size_t(2), size_t(3), size_t(1000)})
    {
        // The two pointers begin different, so a call that left both untouched would fail the
        // comparison below.
        uint8_t* start = reinterpret_cast<uint8_t*>(1);
        uint8_t* end = reinterpret_cast<uint8_t*>(2);
        source.AcquireBlock(index, &start, &end);
        EXPECT_EQ(start, end) << "block " << index;
    }
}

TEST(MemoryCacherReadBlocks, ReadRangeCopiesAcrossBlocks)
{
    PatternBlocks blocks(10000, 1024);
    MemoryCacherReadBlocks source(blocks.Blocks(), 10000, 1024);
    struct Case
    {
        size_t position;
        size_t size;
    };
    // The ranges cover all ten blocks, one byte on each side of a boundary, a run through four
    // blocks (24 + 1024 + 1024 + 928 bytes), the final byte, exactly one block, and nothing.
    const Case cases[] = {{0, 10000}, {1023, 2}, {1000, 3000}, {9999, 1}, {2048, 1024}, {5, 0}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> out(c.size + 1, 0xEE);
        source.ReadRange(out.data(), c.position, c.size);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.size), blocks.Contiguous(c.position, c.size))
            << "at " << c.position << " size " << c.size;
        EXPECT_EQ(out[c.size], 0xEE) << "wrote past the destination";
    }
}

TEST(MemoryCacherReadBlocks, ReadRangePastTheDataYieldsZerosInsteadOfReadingBeyondIt)
{
    PatternBlocks blocks(1500, 1024);
    MemoryCacherReadBlocks source(blocks.Blocks(), 1500, 1024);
    std::vector<uint8_t> out(200, 0xEE);
    // Data ends at 1500, so 100 of the bytes are real; the 0xEE fill shows that the other 100 are
    // written as zeros, not skipped.
    source.ReadRange(out.data(), 1400, 200);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 100), blocks.Contiguous(1400, 100));
    for (size_t i = 100; i < 200; ++i)
        ASSERT_EQ(out[i], 0) << i;
}

TEST(MemoryCacherReadBlocks, InvalidSizesAreRefusedWithAMessage)
{
    PatternBlocks blocks(64, 32);
    struct Case
    {
        int32_t dataSize;
        size_t blockSize;
    };
    const Case cases[] = {{-5, 32}, {64, 0}, {64, 30}};
    for (const Case& c : cases)
    {
        // The capture has to exist before the source, whose constructor logs the error.
        TestSupport::LogCapture log;
        MemoryCacherReadBlocks source(blocks.Blocks(), c.dataSize, c.blockSize);
        EXPECT_EQ(source.DataSize(), 0u) << c.dataSize << " " << c.blockSize;
        // A refused source is empty yet keeps a non-zero block size, so dividing a position by it
        // stays defined.
        EXPECT_NE(source.BlockSize(), 0u);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
    }
}
