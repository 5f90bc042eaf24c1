/*
 * Checks the writing side of the block cache: a CacheStreamWriter places bytes into fixed-size
 * blocks that a sink hands out one at a time. Begin attaches the sink, writes and padding move the
 * cursor from block to block, and Finish passes the total size to the sink and reports whether
 * everything was stored. A recording sink exposes the exact bytes and the order of block requests.
 * BlockMemoryCacheWriter is checked by reading its blocks back, by the number of blocks it keeps,
 * and with an allocator that runs out of memory midway.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/CacheStreamReader.h"
#include "Runtime/Serialize/CacheStreamWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// Test double: blocks pre-filled with 0xEE, so bytes the writer did not
// write stay visible; records what the cursor asks of it.
class RecordingBlockWriter : public CacheWriterBase
{
public:
    // Allocates nothing yet; blocks appear when the cursor first asks for them.
    explicit RecordingBlockWriter(size_t blockSize) : m_BlockSize(blockSize) {}

    bool FinishWriting(size_t size) override
    {
        m_FinishedSize = size;
        return true;
    }
    void AcquireBlock(size_t blockIndex, uint8_t** start, uint8_t** end) override
    {
        // Fills the list up to the requested index. Growing the outer vector moves the inner ones
        // without moving their bytes, so pointers handed out earlier stay valid.
        while (m_Blocks.size() <= blockIndex)
            m_Blocks.push_back(std::vector<uint8_t>(m_BlockSize, 0xEE));
        m_Acquired.push_back(blockIndex);
        ++m_Locked;
        *start = m_Blocks[blockIndex].data();
        *end = *start + m_BlockSize;
    }
    // Only the count changes; the bytes stay, so At can inspect a block after its release.
    void ReleaseBlock(size_t) override { --m_Locked; }
    size_t BlockSize() const override { return m_BlockSize; }
    const char* StreamName() const override { return "recorded"; }
    size_t DataSize() const override { return m_FinishedSize; }
    void* GetAddressOfMemory() override { return nullptr; }

    // With 256-byte blocks, position 300 is byte 44 of block 1. The block must have been acquired
    // before, since the index is not checked.
    uint8_t At(size_t position) const { return m_Blocks[position / m_BlockSize][position % m_BlockSize]; }

    size_t m_BlockSize;
    std::vector<std::vector<uint8_t>> m_Blocks;
    std::vector<size_t> m_Acquired;
    int m_Locked = 0;
    // Starts at the largest size_t, so a finish that never came cannot pass for a finished size of
    // 0.
    size_t m_FinishedSize = ~static_cast<size_t>(0);
};

// A heap of a fixed number of bytes for a custom label: once they are spent
// it refuses, as the system does when memory runs out, at no real cost.
class LostBlockBoundedHeap : public BaseAllocator
{
public:
    explicit LostBlockBoundedHeap(size_t budget) : BaseAllocator("LostBlockBoundedHeap"), m_Budget(budget) {}
    // Frees whatever its users did not give back.
    ~LostBlockBoundedHeap() override
    {
        for (const auto& block : m_Blocks)
            std::free(block.first);
    }

    // Counts requested bytes only, without malloc's own overhead, so the point of refusal is the
    // same on every platform. The alignment argument is ignored: a block has malloc's alignment.
    void* Allocate(size_t size, int) override
    {
        if (m_UsedBytes + size > m_Budget)
            return nullptr;
        void* p = std::malloc(size);
        if (p != nullptr)
        {
            m_Blocks[p] = size;
            m_UsedBytes += size;
        }
        return p;
    }
    // Old and new block exist together during the copy, so both must fit the budget: growing 100
    // bytes to 200 needs 300. On refusal the old block stays valid and counted. The pointer must
    // come from this heap; `at` throws for any other, null included.
    void* Reallocate(void* p, size_t size, int align) override
    {
        const size_t old = m_Blocks.at(p);
        void* moved = Allocate(size, align);
        if (moved == nullptr)
            return nullptr;
        // Copies the smaller of the two sizes, which covers growing and shrinking.
        std::memcpy(moved, p, old < size ? old : size);
        Deallocate(p);
        return moved;
    }
    // A pointer this heap did not hand out, null included, is ignored and leaves the count alone.
    void Deallocate(void* p) override
    {
        auto found = m_Blocks.find(p);
        if (found == m_Blocks.end())
            return;
        m_UsedBytes -= found->second;
        std::free(p);
        m_Blocks.erase(found);
    }
    bool OwnsBlock(const void* p) const override { return m_Blocks.count(const_cast<void*>(p)) != 0; }
    size_t BlockSize(const void* p) const override { return OwnsBlock(p) ? m_Blocks.at(const_cast<void*>(p)) : 0; }

private:
    size_t m_Budget;
    std::map<void*, size_t> m_Blocks;
};

const MemoryLabel kLostBlockLabel = static_cast<MemoryLabel>(261);

// The bounded heap serves the label for one case; everything made under the
// label goes before the heap does. Labels reach their allocators once the
// runtime has set the memory manager up.
class CacheStreamWriterLostBlock : public testing::Test, private ShutsRuntimeDownAtEnd
{
protected:
    void SetUp() override { RuntimeInitialize(); }
    // A failed ASSERT leaves the test body before its own unregistering, with the label still
    // pointing at a heap that has gone out of scope. After a complete run the label is already
    // free and the result here does not matter.
    void TearDown() override { MemoryManager::UnregisterCustomLabelAllocator(kLostBlockLabel); }
};
} // namespace

TEST(CacheStreamWriter, AlignTo4WritesZeroBytesUpToTheNextMultipleOf4)
{
    struct Case
    {
        size_t offset;
        size_t zeros;
    };
    // The 254 case pads exactly to 256, the end of block 0, and so also needs the cursor to move
    // on to block 1.
    const Case cases[] = {{5, 3}, {8, 0}, {0, 0}, {7, 1}, {254, 2}};
    for (const Case& c : cases)
    {
        RecordingBlockWriter sink(256);
        CacheStreamWriter writer;
        writer.Begin(sink);
        const std::vector<uint8_t> payload(c.offset, 0xAB);
        writer.Write(payload.data(), payload.size());
        writer.AlignTo4();
        EXPECT_EQ(writer.Position(), c.offset + c.zeros) << "offset " << c.offset;
        for (size_t i = 0; i < c.zeros; ++i)
            EXPECT_EQ(sink.At(c.offset + i), 0) << "offset " << c.offset << " byte " << i;
        // In the 254 case this looks at byte 0 of block 1, which exists only because reaching the
        // block end made the writer acquire it.
        EXPECT_EQ(sink.At(c.offset + c.zeros), 0xEE) << "wrote past the padding";
        EXPECT_TRUE(writer.Finish());
        EXPECT_EQ(sink.m_FinishedSize, c.offset + c.zeros);
        EXPECT_EQ(sink.m_Locked, 0);
    }
}

// The block held afterwards is the end position divided by 256: 255 stays in block 0, 256 and 300
// give block 1, and 512 gives block 2.
TEST(CacheStreamWriter, WriteEndingAtABlockEndMovesOnToTheNextBlock)
{
    struct Case
    {
        size_t before;
        size_t count;
        size_t expectedBlock;
    };
    // Inline writes take the fast path only while they end strictly before the block end.
    const Case cases[] = {{0, 256, 1}, {252, 4, 1}, {0, 255, 0}, {200, 100, 1}, {0, 512, 2}, {255, 1, 1}};
    for (const Case& c : cases)
    {
        RecordingBlockWriter sink(256);
        CacheStreamWriter writer;
        writer.Begin(sink);
        std::vector<uint8_t> bytes(c.before + c.count);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 13 + 1);
        writer.Write(bytes.data(), c.before);
        // The count selects the method under test: four bytes go through WriteValue, one through
        // WriteByte and the rest through Write.
        if (c.count == 4)
        {
            uint32_t value;
            std::memcpy(&value, bytes.data() + c.before, 4);
            writer.WriteValue(value);
        }
        else if (c.count == 1)
            writer.WriteByte(bytes[c.before]);
        else
            writer.Write(bytes.data() + c.before, c.count);

        EXPECT_EQ(writer.Position(), c.before + c.count) << c.before << "+" << c.count;
        EXPECT_EQ(sink.m_Acquired.back(), c.expectedBlock) << c.before << "+" << c.count;
        EXPECT_EQ(sink.m_Locked, 1) << "one block held at a time";
        for (size_t i = 0; i < bytes.size(); ++i)
            ASSERT_EQ(sink.At(i), bytes[i]) << c.before << "+" << c.count << " at " << i;
        writer.Finish();
    }
}

// Each round writes five bytes, so values drift off 4-byte alignment and some straddle blocks:
// round 51 starts at 255 and puts one byte in block 0 and three in block 1.
TEST(BlockMemoryCacheWriter, RoundTripsThroughMemoryBlocks)
{
    BlockMemoryCacheWriter sink;
    CacheStreamWriter writer;
    writer.Begin(sink);
    std::vector<uint8_t> expected;
    for (int i = 0; i < 300; ++i)
    {
        // The product is unsigned and wraps, which spreads the values over all four bytes.
        const uint32_t value = static_cast<uint32_t>(i * 2654435761u);
        writer.WriteValue(value);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        expected.insert(expected.end(), p, p + 4);
        writer.WriteByte(static_cast<uint8_t>(i));
        expected.push_back(static_cast<uint8_t>(i));
    }
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(sink.GetFileLength(), expected.size());
    EXPECT_EQ(sink.DataSize(), expected.size());
    // 300 rounds make 1,500 bytes; 1,500 / 256 is 5, and one more block is kept, giving 6.
    EXPECT_EQ(sink.GetCacheBlockCount(), expected.size() / 256 + 1);
    EXPECT_STREQ(sink.StreamName(), "MemoryStream");

    // The source borrows the sink's block list, so the sink has to outlive the reading.
    MemoryCacherReadBlocks source(sink.GetCacheBlocks(), static_cast<int32_t>(sink.GetFileLength()), BlockMemoryCacheWriter::kBlockSize);
    CacheStreamReader reader;
    reader.Begin(source, 0, source.DataSize());
    std::vector<uint8_t> out(expected.size());
    reader.Read(out.data(), out.size());
    EXPECT_EQ(reader.End(), expected.size());
    EXPECT_FALSE(reader.IsOutOfRange());
    EXPECT_EQ(out, expected);
}

// The count kept is the size divided by 256, rounded down, plus one: 1,000 bytes give 3 + 1, and
// an exact 256 gives 2, the second holding no data.
TEST(BlockMemoryCacheWriter, FinishKeepsOneBlockPastTheSize)
{
    struct Case
    {
        size_t written;
        size_t blocks;
    };
    const Case cases[] = {{0, 1}, {10, 1}, {256, 2}, {1000, 4}};
    for (const Case& c : cases)
    {
        BlockMemoryCacheWriter sink;
        uint8_t* start;
        uint8_t* end;
        sink.AcquireBlock(5, &start, &end); // more blocks than will be kept
        EXPECT_EQ(end - start, 256);
        EXPECT_TRUE(sink.FinishWriting(c.written));
        EXPECT_EQ(sink.GetCacheBlockCount(), c.blocks) << c.written;
    }
}

TEST(BlockMemoryCacheWriter, GetAddressOfMemoryIsRefusedWithAMessage)
{
    TestSupport::LogCapture log;
    BlockMemoryCacheWriter sink;
    EXPECT_EQ(sink.GetAddressOfMemory(), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "GetAddressOfMemory called on CacheWriterBase which does not support it");
}

// Block 0 takes 256 of the 300-byte budget and leaves at most 44, too little for block 1. A budget
// of 0 already fails at block 0.
TEST_F(CacheStreamWriterLostBlock, ABlockTheSinkCannotProvideFailsTheWriteWithAnError)
{
    struct Case
    {
        const char* what;
        size_t budget;
        int refusedBlock; // -1: every block is had
    };
    // The count and 596 bytes, 600 in all, span blocks 0 to 2 of 256; the sink's block table
    // takes a few bytes more.
    const Case cases[] = {
        {"no memory at all", 0, 0},
        {"memory for the first block only", 300, 1},
        {"memory for all blocks", 4096, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LostBlockBoundedHeap heap(c.budget);
        ASSERT_TRUE(MemoryManager::RegisterCustomLabelAllocator(kLostBlockLabel, &heap));
        TestSupport::LogCapture log;
        std::vector<uint8_t> payload(596);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<uint8_t>(i * 7 + 3);
        {
            // Sink and transfer live in an inner scope so that their memory goes back to the heap
            // while the label is still registered.
            BlockMemoryCacheWriter sink(kLostBlockLabel);
            BinaryWriteTransfer transfer(0, sink);
            transfer.GetWriter().Begin(sink);
            // Writes a 4-byte element count and then the bytes, which is why the payload is read
            // back from position 4 below.
            transfer.Transfer(payload);
            const bool finished = transfer.GetWriter().Finish();
            const std::string lost = "The stream 'MemoryStream' could not provide block " +
                                     std::to_string(c.refusedBlock) + ": the bytes written there are lost";
            if (c.refusedBlock < 0)
            {
                EXPECT_TRUE(finished);
                EXPECT_EQ(log.CountErrorsStartingWith("The stream 'MemoryStream' could not provide"), 0u);
                ASSERT_EQ(sink.GetFileLength(), payload.size() + 4);
                std::vector<uint8_t> written(payload.size());
                MemoryCacherReadBlocks source(sink.GetCacheBlocks(), static_cast<int32_t>(sink.GetFileLength()),
                                              BlockMemoryCacheWriter::kBlockSize);
                source.ReadRange(written.data(), 4, written.size());
                EXPECT_EQ(written, payload);
            }
            else
            {
                EXPECT_FALSE(finished) << "bytes were dropped and the write reported as complete";
                // Said once, though the later blocks are refused as well.
                EXPECT_EQ(log.CountErrorsStartingWith("The stream 'MemoryStream' could not provide"), 1u);
                EXPECT_TRUE(log.HasError(lost));
            }
        }
        // The heap dies at the end of this iteration and the next one registers its own under the
        // same label, so the label must be freed first.
        ASSERT_TRUE(MemoryManager::UnregisterCustomLabelAllocator(kLostBlockLabel));
    }
}
