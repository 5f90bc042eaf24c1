/*
 * Tests a file reader that serves a file in fixed-size blocks and keeps a limited number of them
 * in memory. A block is locked by AcquireBlock and unlocked by ReleaseBlock; unlocked blocks stay
 * cached until room is needed, and locked ones may push the table past its maximum. Some tests
 * drive the blocks directly, others go through CacheStreamReader, which needs Begin before its
 * reads and End after them, or through ReadRange, which fills the caller's memory. The rest cover
 * files that are missing, empty, or cut short after opening.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Serialize/CacheStreamReader.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/Tests/BlockSourceFixtures.h"

namespace
{
// Positions and sizes below are multiples of this, so the tests follow the block size if it
// changes.
const size_t kBlock = FileCacherRead::kSerializedFileBlockSize;

// Each byte is computed from its offset, so the same array gives the expected contents of any
// range of the file.
std::vector<uint8_t> PatternFile(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = PatternByte(i);
    return bytes;
}

class FileCacherFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Five full blocks, numbered 0 to 4, and a block 5 of only 100 bytes, so the short last
        // block is part of every test on this fixture.
        m_Bytes = PatternFile(5 * kBlock + 100);
        m_Path = m_Directory.Write("data.assets", m_Bytes);
    }

    // Leaves the block unlocked but marked as just used. It stays cached as long as the maximum
    // allows, which is how the tests set up an order of use.
    void AcquireAndRelease(FileCacherRead& file, size_t block)
    {
        uint8_t* start;
        uint8_t* end;
        file.AcquireBlock(block, &start, &end);
        file.ReleaseBlock(block);
    }

    TestSupport::TempDirectory m_Directory{"orvel-serialize"};
    std::vector<uint8_t> m_Bytes;
    std::string m_Path;
};
} // namespace

TEST(FileCacherRead, MissingFileLogsItsAbsolutePathAndReadsNothing)
{
    TestSupport::TempDirectory directory("orvel-serialize");
    // The relative name is resolved while the file is being opened, so the base directory has to
    // be set before the constructor and can be cleared right after it.
    SetBaseDirectory(directory.Path());
    TestSupport::LogCapture log;
    FileCacherRead file("missing.assets", kBlock, 2);
    ClearBaseDirectory();

    const std::string absolute = directory.Path() + "/missing.assets";
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Could not open file " + absolute + " for read");
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
    EXPECT_EQ(file.DataSize(), 0u);
    EXPECT_EQ(file.StreamName(), absolute);

    // Every read then fails its first range check.
    CacheStreamReader reader;
    reader.Begin(file, 0, 16);
    // Starts as something other than zero, so the check below proves that the failed read wrote a
    // zero and did not merely leave the variable alone.
    int32_t value = 5;
    reader.ReadValue(value);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(reader.IsOutOfRange());
    reader.End();
}

TEST_F(FileCacherFixture, BlocksHoldTheFileAndTheLastOneIsShort)
{
    FileCacherRead file(m_Path, kBlock, 2);
    EXPECT_EQ(file.DataSize(), m_Bytes.size());
    EXPECT_EQ(file.BlockSize(), kBlock);
    struct Case
    {
        size_t block;
        size_t bytes;
    };
    // Block 6 lies wholly past the end: no bytes, not a block of stale memory.
    const Case cases[] = {{0, kBlock}, {4, kBlock}, {5, 100}, {6, 0}};
    for (const Case& c : cases)
    {
        uint8_t* start = nullptr;
        uint8_t* end = nullptr;
        file.AcquireBlock(c.block, &start, &end);
        // The start pointer must be valid even for block 6, where start and end are equal and
        // there is nothing to read.
        ASSERT_NE(start, nullptr);
        ASSERT_EQ(static_cast<size_t>(end - start), c.bytes) << "block " << c.block;
        EXPECT_EQ(0, std::memcmp(start, m_Bytes.data() + c.block * kBlock, c.bytes)) << "block " << c.block;
        file.ReleaseBlock(c.block);
    }
}

TEST_F(FileCacherFixture, KeepsTwoBlocksAndFreesTheLeastRecentlyUsed)
{
    FileCacherRead file(m_Path, kBlock, 2);
    AcquireAndRelease(file, 0);
    AcquireAndRelease(file, 1);
    AcquireAndRelease(file, 0); // block 1 is now the older one
    EXPECT_EQ(file.CachedBlockCount(), 2u);

    // The table is full with 0 and 1, and 0 was used later, so 1 makes room.
    AcquireAndRelease(file, 2);
    EXPECT_EQ(file.CachedBlockCount(), 2u);
    EXPECT_TRUE(file.IsBlockCached(0));
    EXPECT_FALSE(file.IsBlockCached(1));
    EXPECT_TRUE(file.IsBlockCached(2));

    // Now 0 is older than 2, so 0 goes. The rule is the last use, not the order in which blocks
    // were first read.
    AcquireAndRelease(file, 3);
    EXPECT_TRUE(file.IsBlockCached(2));
    EXPECT_TRUE(file.IsBlockCached(3));
    EXPECT_FALSE(file.IsBlockCached(0));
}

TEST_F(FileCacherFixture, LockedBlocksAreNeverFreedAndTheTableShrinksOnRelease)
{
    FileCacherRead file(m_Path, kBlock, 2);
    uint8_t* start;
    uint8_t* end;
    file.AcquireBlock(0, &start, &end);
    file.AcquireBlock(1, &start, &end);
    file.AcquireBlock(2, &start, &end);
    EXPECT_EQ(file.CachedBlockCount(), 3u) << "every block locked: the table grows past its maximum";

    // Three blocks are held against a maximum of two, and 1 is the only unlocked one, so it is
    // freed at once instead of staying cached.
    file.ReleaseBlock(1);
    EXPECT_EQ(file.CachedBlockCount(), 2u);
    EXPECT_FALSE(file.IsBlockCached(1));
    // The table is back at its maximum, so these two releases unlock their blocks without freeing
    // them.
    file.ReleaseBlock(0);
    file.ReleaseBlock(2);
    EXPECT_EQ(file.CachedBlockCount(), 2u);
    // A release of a block that is not held changes nothing.
    file.ReleaseBlock(7);
    // Block 0 is still cached but no longer locked, so this extra release must be ignored like the
    // one for a block that was never read.
    file.ReleaseBlock(0);
    EXPECT_EQ(file.CachedBlockCount(), 2u);
}

TEST_F(FileCacherFixture, TheBlockLastAcquiredIsForgottenWhenItIsFreed)
{
    // With a maximum of one, a second locked block already puts the table over its limit, so the
    // next release has to free something.
    FileCacherRead file(m_Path, kBlock, 1);
    uint8_t* start;
    uint8_t* end;
    file.AcquireBlock(0, &start, &end);
    file.AcquireBlock(1, &start, &end);
    // Block 1, the one last acquired, is the only unlocked one: it goes.
    file.ReleaseBlock(1);
    ASSERT_FALSE(file.IsBlockCached(1));
    ASSERT_TRUE(file.IsBlockCached(0));

    // Asked for again, it is read anew into the table, not taken from the freed one.
    file.AcquireBlock(1, &start, &end);
    EXPECT_TRUE(file.IsBlockCached(1));
    ASSERT_EQ(static_cast<size_t>(end - start), kBlock);
    EXPECT_EQ(std::memcmp(start, m_Bytes.data() + kBlock, kBlock), 0);
    // Both locks are counted on their own blocks: releasing 0 frees it, 1 stays.
    file.ReleaseBlock(0);
    EXPECT_FALSE(file.IsBlockCached(0));
    EXPECT_TRUE(file.IsBlockCached(1));
    // Block 1 is the last one left and fits the maximum, so unlocking it keeps it cached.
    file.ReleaseBlock(1);
    EXPECT_EQ(file.CachedBlockCount(), 1u);
}

TEST_F(FileCacherFixture, BytesAFileNoLongerHasReadAsZerosNotAsStaleMemory)
{
    // The size is taken when the file opens; a file cut short afterwards
    // (a cache file replaced while the player runs) must not hand out what
    // the block's memory held before, such as the bytes of a freed block.
    FileCacherRead file(m_Path, kBlock, 1);
    // Fills a block's memory with the file's bytes and unlocks it, so later blocks may be given
    // memory that is not zero.
    AcquireAndRelease(file, 0);
    std::filesystem::resize_file(m_Path, 2 * kBlock + 10);
    const struct
    {
        size_t block;
        size_t bytesLeft;
    } cases[] = {{2, 10}, {3, 0}};
    for (const auto& c : cases)
    {
        uint8_t* start = nullptr;
        uint8_t* end = nullptr;
        file.AcquireBlock(c.block, &start, &end);
        ASSERT_NE(start, nullptr);
        // The length still follows the size taken at opening, so a caller gets a full block
        // although the file now ends 10 bytes into block 2.
        ASSERT_EQ(static_cast<size_t>(end - start), kBlock) << "block " << c.block;
        EXPECT_EQ(std::memcmp(start, m_Bytes.data() + c.block * kBlock, c.bytesLeft), 0) << "block " << c.block;
        // Counts zeros from the first lost byte to the block's end; one stale byte makes the count
        // fall short.
        EXPECT_EQ(std::count(start + c.bytesLeft, end, 0), static_cast<std::ptrdiff_t>(kBlock - c.bytesLeft))
            << "block " << c.block;
        file.ReleaseBlock(c.block);
    }
}

TEST_F(FileCacherFixture, ALongReadOfBytesTheFileHasLostSinceItOpenedGivesZerosAndOneError)
{
    // The same for a read straight into the caller's memory (a long list
    // read whole blocks at a time): within the size the file had when it
    // opened, what it no longer holds reads as zeros, said once for the file.
    FileCacherRead file(m_Path, kBlock, 2);
    std::filesystem::resize_file(m_Path, 2 * kBlock + 10);
    TestSupport::LogCapture log;
    // The first read runs from kBlock to 3 * kBlock and the file now ends at 2 * kBlock + 10, so
    // kBlock + 10 bytes are real. The second starts beyond the new end but within the old size, so
    // nothing is real.
    const struct
    {
        size_t position;
        size_t bytesLeft;
    } cases[] = {{kBlock, kBlock + 10}, {3 * kBlock, 0}};
    for (const auto& c : cases)
    {
        // The filler is not zero, so bytes that ReadRange leaves untouched would fail the count.
        std::vector<uint8_t> out(2 * kBlock, 0xEE);
        file.ReadRange(out.data(), c.position, out.size());
        EXPECT_EQ(std::memcmp(out.data(), m_Bytes.data() + c.position, c.bytesLeft), 0) << c.position;
        EXPECT_EQ(std::count(out.begin() + static_cast<std::ptrdiff_t>(c.bytesLeft), out.end(), 0),
                  static_cast<std::ptrdiff_t>(out.size() - c.bytesLeft))
            << c.position;
    }
    // Both reads came up short, yet the log holds a single error.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
    EXPECT_NE(log.Entries()[0].message.find("no longer holds the"), std::string::npos) << log.Entries()[0].message;
}

TEST_F(FileCacherFixture, AReadNestedInAnotherInADifferentBlockLeavesTheOuterOnesBytes)
{
    // An object read begun in the middle of another one's, elsewhere in the
    // file; the outer read then goes on in the block it held.
    struct Case
    {
        size_t outer;
        size_t inner;
    };
    // The inner read lies in a later block, an earlier one, and the same one as the outer. In the
    // last case the outer read starts 40 bytes before a block's end, so its second half takes 8
    // bytes from the held block and 24 from the next.
    const Case cases[] = {{10, 3 * kBlock + 5}, {kBlock + 7, 8}, {4 * kBlock + 1, 4 * kBlock + 200}, {kBlock - 40, 2 * kBlock}};
    // Reads in steps of four bytes, so count must be a multiple of 4. The expected value is copied
    // with memcpy because the offsets need not be aligned.
    auto expectBytes = [this](CacheStreamReader& reader, size_t from, size_t count) {
        for (size_t i = 0; i < count; i += 4)
        {
            uint32_t value = 0;
            reader.ReadValue(value);
            uint32_t expected;
            std::memcpy(&expected, m_Bytes.data() + from + i, sizeof(expected));
            EXPECT_EQ(value, expected) << "at " << from + i;
        }
    };
    for (const Case& c : cases)
    {
        // A maximum of one block leaves no spare room, so the outer reader's block survives the
        // inner read only if it is protected while in use.
        FileCacherRead file(m_Path, kBlock, 1);
        CacheStreamReader outer;
        outer.Begin(file, c.outer, 64);
        expectBytes(outer, c.outer, 32);
        {
            CacheStreamReader inner;
            inner.Begin(file, c.inner, 64);
            expectBytes(inner, c.inner, 64);
            // End returns the position after the last byte read, counted from the start of the
            // file and not from Begin.
            EXPECT_EQ(inner.End(), c.inner + 64);
        }
        expectBytes(outer, c.outer + 32, 32);
        EXPECT_EQ(outer.End(), c.outer + 64);
        EXPECT_FALSE(outer.IsOutOfRange());
        EXPECT_EQ(file.CachedBlockCount(), 1u);
    }
}

TEST_F(FileCacherFixture, ReaderOverAFileSeesItsBytesWithinTwoCachedBlocks)
{
    FileCacherRead file(m_Path, kBlock, 2);
    CacheStreamReader reader;
    reader.Begin(file, 0, m_Bytes.size());
    std::vector<uint8_t> out(m_Bytes.size());
    size_t position = 0;
    // Odd-sized pieces so that reads straddle block ends; then one long read.
    while (position < 3 * kBlock)
    {
        // Clipping the last piece makes the loop stop exactly at 3 * kBlock, so the long read
        // below begins on a block boundary and covers two full blocks and the short one.
        const size_t piece = std::min<size_t>(13, 3 * kBlock - position);
        reader.Read(out.data() + position, piece);
        position += piece;
        EXPECT_LE(file.CachedBlockCount(), 2u);
    }
    reader.Read(out.data() + position, out.size() - position);
    EXPECT_EQ(reader.End(), m_Bytes.size());
    EXPECT_EQ(out, m_Bytes);
    EXPECT_FALSE(reader.IsOutOfRange());
    EXPECT_LE(file.CachedBlockCount(), 2u);
}

TEST_F(FileCacherFixture, ReadRangePastTheEndLogsTheAssertionTextAndReadsWhatThereIs)
{
    FileCacherRead file(m_Path, kBlock, 2);
    TestSupport::LogCapture log;
    std::vector<uint8_t> out(300, 0xEE);
    // Only 100 bytes remain at this position and 300 are asked for, so the condition in the
    // message holds as 100 < 300.
    file.ReadRange(out.data(), m_Bytes.size() - 100, 300);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "m_FileSize - position < size");
    EXPECT_EQ(log.Entries()[0].mode, 32785);
    EXPECT_EQ(0, std::memcmp(out.data(), m_Bytes.data() + m_Bytes.size() - 100, 100));
    // Past the size known at opening, the caller's memory is left as it was. This differs from
    // bytes lost after opening, which are filled with zeros.
    EXPECT_EQ(out[200], 0xEE);

    // The same length from the start of the file is in range and must log nothing.
    log.Clear();
    file.ReadRange(out.data(), 0, 300);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(FileCacherFixture, GetAddressOfMemoryIsRefusedWithAMessage)
{
    FileCacherRead file(m_Path, kBlock, 2);
    TestSupport::LogCapture log;
    // Callers have to be ready for null: this reader hands out its bytes by block and gives no
    // single address for the whole file.
    EXPECT_EQ(file.GetAddressOfMemory(), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "GetAddressOfMemory called on CacheReaderBase which does not support it");
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
}

TEST(FileCacherRead, EmptyFileFailsTheFirstRangeCheck)
{
    TestSupport::TempDirectory directory("orvel-serialize");
    const std::string path = directory.Write("empty.assets", {});
    FileCacherRead file(path, kBlock, 2);
    TestSupport::LogCapture log;
    CacheStreamReader reader;
    // Begin accepts a range the empty file cannot fill; the read is what must yield zero in place
    // of the 9.
    reader.Begin(file, 0, 4);
    uint32_t value = 9;
    reader.ReadValue(value);
    EXPECT_EQ(value, 0u);
    EXPECT_GE(log.Count(), 1u);
    reader.End();
}
