/*
 * Reads patterned bytes back through a CacheStreamReader and checks the values, the cursor, the
 * blocks it holds and the errors it logs. A case opens a range with Begin, moves with Seek, Skip
 * or AlignTo4, reads, and may close with End, which returns the last position and gives back the
 * held block. Expected values are recomputed from the position alone, so a copy from the wrong
 * place cannot match. The fixture puts a counting wrapper between reader and memory source, which
 * shows whether a block was locked or copied directly. Refusals are checked through a captured
 * log.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/CacheStreamReader.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/Tests/BlockSourceFixtures.h"

namespace
{
const size_t kPatternBlock = 102400;

// A pattern source in 102,400-byte blocks, counted.
class ReaderFixture : public ::testing::Test
{
protected:
    // The default 1,000,000 bytes make nine full blocks and a tenth of 78,400 bytes, so the data
    // does not end on a block boundary.
    explicit ReaderFixture(size_t size = 1000000)
        : m_Blocks(size, kPatternBlock)
        , m_Memory(m_Blocks.Blocks(), static_cast<int32_t>(size), kPatternBlock)
        , m_Source(m_Memory)
    {
    }

    // Takes the four bytes from the pattern, not from the source, and copies them in host byte
    // order, as the reader should deliver them. The position needs no alignment.
    uint32_t ExpectedUInt32(size_t position) const
    {
        const std::vector<uint8_t> bytes = m_Blocks.Contiguous(position, 4);
        uint32_t value;
        std::memcpy(&value, bytes.data(), 4);
        return value;
    }
    // Looks only at locked blocks; bytes fetched through ReadRange are recorded in m_RangeReads
    // and leave no trace here.
    bool Acquired(size_t blockIndex) const
    {
        return std::find(m_Source.m_Acquired.begin(), m_Source.m_Acquired.end(), blockIndex) != m_Source.m_Acquired.end();
    }

    // Declaration order matters: m_Memory takes its block list from m_Blocks and m_Source keeps a
    // reference to m_Memory, so each must be built after the one it uses and destroyed before it.
    PatternBlocks m_Blocks;
    MemoryCacherReadBlocks m_Memory;
    CountingBlockSource m_Source;
    CacheStreamReader m_Reader;
};

// For a read, `end` is the position just past the last byte asked for and the comparison is ">";
// for a seek below the range it is the target and the comparison is "<".
std::string OutOfBoundsMessage(const char* name, size_t end, const char* comparison, size_t bound)
{
    return std::string("The file '") + name + "' is corrupted! Remove it and launch orvel again!\n[Position out of bounds! " +
           std::to_string(end) + " " + comparison + " " + std::to_string(bound) + "]";
}
} // namespace

// The value starts at 102,398, so two of its bytes come from block 0 and two from block 1, and the
// cursor ends at 102,402.
TEST_F(ReaderFixture, ValueStraddlingTwoBlocksReadsWholeAndLeavesTheCursorInTheSecond)
{
    m_Reader.Begin(m_Source, 0, 250000);
    m_Reader.Seek(kPatternBlock - 2);
    uint32_t value = 0;
    m_Reader.ReadValue(value);
    EXPECT_EQ(value, ExpectedUInt32(kPatternBlock - 2));
    EXPECT_EQ(m_Reader.GetPosition(), kPatternBlock + 2);
    EXPECT_EQ(m_Source.m_Acquired.back(), 1u);
    EXPECT_EQ(m_Source.m_Locked, 1) << "exactly one block is held between Begin and End";

    // The next value comes inline from the second block.
    m_Reader.ReadValue(value);
    EXPECT_EQ(value, ExpectedUInt32(kPatternBlock + 2));
    // End returns an absolute position, here 102,406, not the number of bytes read.
    EXPECT_EQ(m_Reader.End(), kPatternBlock + 6);
    EXPECT_EQ(m_Source.m_Locked, 0);
    EXPECT_FALSE(m_Reader.IsOutOfRange());
}

// The read covers 30,000 to 388,400: 72,400 bytes finish block 0, blocks 1 and 2 are whole, and
// 81,200 bytes come from block 3.
TEST_F(ReaderFixture, LongReadFromMidBlockEqualsOneContiguousCopyAndTakesWholeBlocksStraightFromTheSource)
{
    const size_t start = 30000;
    const size_t count = kPatternBlock * 7 / 2;
    m_Reader.Begin(m_Source, 0, 1000000);
    m_Reader.Seek(start);
    // The extra last byte is a guard: it must still be 0xEE after the read.
    std::vector<uint8_t> out(count + 1, 0xEE);
    m_Reader.Read(out.data(), count);

    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + count), m_Blocks.Contiguous(start, count));
    EXPECT_EQ(out[count], 0xEE);
    EXPECT_EQ(m_Reader.GetPosition(), start + count);
    // The partial first block and the rest go through the cache, the two whole blocks between in one piece.
    ASSERT_EQ(m_Source.m_RangeReads.size(), 1u);
    EXPECT_EQ(m_Source.m_RangeReads[0].position, kPatternBlock);
    EXPECT_EQ(m_Source.m_RangeReads[0].size, 2 * kPatternBlock);
    EXPECT_FALSE(Acquired(1));
    EXPECT_FALSE(Acquired(2));

    // Reading on after a direct read continues at the right place.
    uint32_t value = 0;
    m_Reader.ReadValue(value);
    EXPECT_EQ(value, ExpectedUInt32(start + count));
    m_Reader.End();
    EXPECT_EQ(m_Source.m_Locked, 0);
}

TEST_F(ReaderFixture, ReadEndingExactlyAtABlockEndStaysInThatBlock)
{
    m_Reader.Begin(m_Source, 0, 1000000);
    m_Reader.Seek(kPatternBlock - 4);
    uint32_t value = 0;
    m_Reader.ReadValue(value);
    EXPECT_EQ(value, ExpectedUInt32(kPatternBlock - 4));
    EXPECT_EQ(m_Reader.GetPosition(), kPatternBlock);
    // Position 102,400 already belongs to block 1, yet that block is locked only when something is
    // read from it. This keeps a read that ends with the data from asking for a block that is not
    // there.
    EXPECT_FALSE(Acquired(1));
}

TEST_F(ReaderFixture, ReadOnePastTheRangeLogsOnceAndYieldsZeros)
{
    struct Case
    {
        size_t start;
        size_t size;
    };
    // Ranges ending inside the block where reading began, and exactly at a later block's end.
    const Case cases[] = {{1000, 100}, {1000, 2 * kPatternBlock - 1000}, {kPatternBlock + 8, 12}};
    for (const Case& c : cases)
    {
        TestSupport::LogCapture log;
        // A reader of its own for each case, so the out-of-range state left by one cannot hide the
        // error expected from the next.
        CacheStreamReader reader;
        const size_t end = c.start + c.size;
        reader.Begin(m_Source, c.start, c.size);
        reader.Seek(end - 4);
        uint32_t last = 0;
        reader.ReadValue(last);
        EXPECT_EQ(last, ExpectedUInt32(end - 4));
        EXPECT_EQ(log.Count(), 0u);

        // Starts as nonzero so that the zero below proves the refused read cleared it.
        uint8_t byte = 0xEE;
        reader.ReadValue(byte);
        EXPECT_EQ(byte, 0);
        ASSERT_EQ(log.Count(), 1u) << "range ending at " << end;
        // For the first case this reads "1101 > 1100": the end of the refused byte against the end
        // of the range.
        EXPECT_EQ(log.Entries()[0].message, OutOfBoundsMessage("counted", end + 1, ">", end));
        EXPECT_EQ(log.Entries()[0].mode, 17);
        EXPECT_TRUE(reader.IsOutOfRange());

        // Later reads, seeks back included, log nothing and yield zeros.
        reader.Seek(c.start);
        uint32_t value = 0xFFFFFFFF;
        reader.ReadValue(value);
        EXPECT_EQ(value, 0u);
        // Three blocks long, so the zero fill is also checked on a request larger than any one
        // block.
        std::vector<uint8_t> bytes(3 * kPatternBlock, 0xEE);
        reader.Read(bytes.data(), bytes.size());
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<ptrdiff_t>(bytes.size()));
        EXPECT_EQ(log.Count(), 1u);
        // Neither the refused reads nor the seek back to the start changed the position End
        // reports.
        EXPECT_EQ(reader.End(), end);
        EXPECT_EQ(m_Source.m_Locked, 0);
    }
}

TEST_F(ReaderFixture, SeekBelowTheRangeLogsTheRangeStart)
{
    TestSupport::LogCapture log;
    m_Reader.Begin(m_Source, 1000, 100);
    m_Reader.Seek(500);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, OutOfBoundsMessage("counted", 500, "<", 1000));
    EXPECT_EQ(log.Entries()[0].mode, 17);
    EXPECT_EQ(m_Reader.GetPosition(), 1000u) << "a refused seek leaves the cursor";
}

// The range runs to 1,000,090 but the data stops at 1,000,000. A read of 20 bytes ends at
// 1,000,010, inside the range, so only the data size check fails. The ten bytes that do exist are
// not delivered either; the whole destination is zeroed.
TEST_F(ReaderFixture, RangePastTheDataLogsAgainstTheDataSizeToo)
{
    TestSupport::LogCapture log;
    m_Reader.Begin(m_Source, 999990, 100);
    std::vector<uint8_t> out(20, 0xEE);
    m_Reader.Read(out.data(), out.size());
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 20);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, OutOfBoundsMessage("counted", 1000010, ">", 1000000));
}

TEST(CacheStreamReader, EmptySourceFailsTheFirstRangeCheck)
{
    TestSupport::LogCapture log;
    MemoryCacherReadBlocks source(nullptr, 0, 1024);
    CacheStreamReader reader;
    reader.Begin(source, 0, 0);
    EXPECT_EQ(log.Count(), 0u);
    uint32_t value = 0xFFFFFFFF;
    reader.ReadValue(value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(reader.IsOutOfRange());
    // Past the data size and past the range end: one line each.
    ASSERT_EQ(log.Count(), 2u);
    // The data size check speaks first. The name is "none" because the memory source is used here
    // without the counting wrapper.
    EXPECT_EQ(log.Entries()[0].message, OutOfBoundsMessage("none", 4, ">", 0));
    EXPECT_EQ(reader.End(), 0u);
}

// Position 2048 divided by 1024 gives block 2, but the list holds only blocks 0 and 1. Seek, Skip
// and Begin must each accept that position without locking a block for it.
TEST(CacheStreamReader, SeekToTheVeryEndOfAWholeBlockSourceDoesNotLookPastTheBlockList)
{
    TestSupport::LogCapture log;
    PatternBlocks blocks(2048, 1024);
    MemoryCacherReadBlocks memory(blocks.Blocks(), 2048, 1024);
    CountingBlockSource source(memory);

    CacheStreamReader reader;
    reader.Begin(source, 0, 2048);
    reader.Seek(2048);
    EXPECT_EQ(reader.GetPosition(), 2048u);
    reader.Seek(1000);
    reader.Skip(1048);
    EXPECT_EQ(reader.GetPosition(), 2048u);
    EXPECT_EQ(reader.End(), 2048u);

    // An empty object at the end of the data.
    reader.Begin(source, 2048, 0);
    EXPECT_EQ(reader.End(), 2048u);

    EXPECT_EQ(std::count(source.m_Acquired.begin(), source.m_Acquired.end(), 2u), 0);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(source.m_Locked, 0);
}

TEST(CacheStreamReader, BeginPastTheDataNeverTouchesAMissingBlock)
{
    TestSupport::LogCapture log;
    PatternBlocks blocks(2048, 1024);
    MemoryCacherReadBlocks source(blocks.Blocks(), 2048, 1024);
    CacheStreamReader reader;
    // The start, 1,048,576, would be block 1024 of a list of two.
    reader.Begin(source, 1 << 20, 16);
    uint32_t value = 1;
    reader.ReadValue(value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(reader.IsOutOfRange());
    EXPECT_EQ(log.Count(), 1u) << "the seek to the start is refused once; the read logs nothing more";
    reader.End();
}

TEST_F(ReaderFixture, AlignTo4RoundsThePositionUp)
{
    struct Case
    {
        size_t from;
        size_t to;
    };
    // The last case rounds 102,399 up to 102,400, which leaves the cursor exactly on a block end.
    const Case cases[] = {{0, 0}, {1, 4}, {5, 8}, {8, 8}, {kPatternBlock + 7, kPatternBlock + 8}, {kPatternBlock - 1, kPatternBlock}};
    m_Reader.Begin(m_Source, 0, 1000000);
    for (const Case& c : cases)
    {
        m_Reader.Seek(c.from);
        m_Reader.AlignTo4();
        EXPECT_EQ(m_Reader.GetPosition(), c.to) << "from " << c.from;
    }
    // Aligned at a block's end, the next read moves on to the next block.
    m_Reader.Seek(kPatternBlock - 1);
    m_Reader.AlignTo4();
    uint32_t value = 0;
    m_Reader.ReadValue(value);
    EXPECT_EQ(value, ExpectedUInt32(kPatternBlock));
}

TEST_F(ReaderFixture, SkipMovesWithinAndAcrossBlocks)
{
    m_Reader.Begin(m_Source, 0, 1000000);
    m_Reader.Skip(10);
    EXPECT_EQ(m_Reader.GetPosition(), 10u);
    // Lands on 307,210, ten bytes into block 3.
    m_Reader.Skip(3 * kPatternBlock);
    EXPECT_EQ(m_Reader.GetPosition(), 3 * kPatternBlock + 10);
    uint32_t value = 0;
    m_Reader.ReadValue(value);
    EXPECT_EQ(value, ExpectedUInt32(3 * kPatternBlock + 10));
}

TEST_F(ReaderFixture, FirstBlockIsClippedToTheRangeEnd)
{
    // A range inside block 0: reading its last bytes inline works, one more
    // is refused although the block holds more data.
    TestSupport::LogCapture log;
    // The range is 16 to 24, which holds exactly two values; the third would end at 28.
    m_Reader.Begin(m_Source, 16, 8);
    uint32_t a = 0, b = 0, c = 7;
    m_Reader.ReadValue(a);
    m_Reader.ReadValue(b);
    m_Reader.ReadValue(c);
    EXPECT_EQ(a, ExpectedUInt32(16));
    EXPECT_EQ(b, ExpectedUInt32(20));
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(log.Count(), 1u);
}

// A null destination is fine when the count is zero, and the cursor stays at 100.
TEST_F(ReaderFixture, ZeroLengthReadsDoNothing)
{
    TestSupport::LogCapture log;
    m_Reader.Begin(m_Source, 100, 0);
    m_Reader.Read(nullptr, 0);
    m_Reader.ReadSpanningBlocks(nullptr, 0);
    EXPECT_EQ(m_Reader.End(), 100u);
    EXPECT_EQ(log.Count(), 0u);
}
