/*
 * Exercises a byte stream that passes data from a writer to a reader, either as a ring shared by
 * two threads or as a recording that is played back later. The writer reserves room, fills it and
 * submits; the reader makes the same reservations in the same order and releases what it has used.
 * Single-threaded cases check layout, growth and refusals, threaded ones check waiting and
 * wrapping, and two long runs of generated items close the file.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/TestSupport/BytePattern.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/Core/Threads/CommandStreamBuffer.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

using TestSupport::FillBytePattern;
using TestSupport::HoldsBytePattern;
using TestSupport::LogCapture;
using TestSupport::WaitUntil;

namespace
{
class CommandStreamTest : public testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }
};

// The pointer must lie inside the data area; one before its start would wrap to a huge unsigned
// offset.
size_t OffsetIn(const CommandStreamBuffer& stream, const void* p)
{
    return static_cast<size_t>(static_cast<const uint8_t*>(p) - stream.Data());
}

// Leaves the word unsubmitted, so in a ring the caller still has to call SubmitWrites. A failed
// ASSERT_NE returns from this helper only, not from the test that called it.
void WriteWord(CommandStreamBuffer& stream, uint32_t value)
{
    void* room = stream.ReserveWrite(sizeof(uint32_t), 4);
    ASSERT_NE(room, nullptr);
    std::memcpy(room, &value, sizeof(value));
}

// Does not release what it read. A refused reservation yields the filler 0xdeadbeef, which makes
// the caller's comparison fail; ASSERT_NE cannot be used in a function that returns a value.
uint32_t ReadWord(CommandStreamBuffer& stream)
{
    const void* data = stream.ReserveRead(sizeof(uint32_t), 4);
    uint32_t value = 0xdeadbeef;
    if (data != nullptr)
        std::memcpy(&value, data, sizeof(value));
    return value;
}

std::vector<uint32_t> Words(const CommandStreamBuffer& stream)
{
    // The division rounds down, so up to three trailing bytes are dropped. This suits a recording,
    // where UsedSize counts the bytes written; for a ring it would take in the whole area.
    std::vector<uint32_t> words(stream.UsedSize() / 4);
    std::memcpy(words.data(), stream.Data(), words.size() * 4);
    return words;
}

// A thread that must finish: a hang in the stream would otherwise hang the
// test binary instead of failing the case.
void JoinWithin5Seconds(std::thread& thread, const std::atomic<bool>& finished, const char* what)
{
    if (!WaitUntil([&] { return finished.load(); }))
    {
        ADD_FAILURE() << what << " did not finish";
        // The process has to end here: join would block on the hung thread, and destroying a
        // thread that is still joinable calls std::terminate.
        std::_Exit(1);
    }
    thread.join();
}
// The stress runs take longer, above all under the sanitizer.
void JoinWithin60Seconds(std::thread& thread, const std::atomic<bool>& finished, const char* what)
{
    // The steady clock keeps a change of the system time from shortening or stretching the limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!finished.load())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ADD_FAILURE() << what << " did not finish";
            std::_Exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    thread.join();
}

// Words that the stream leaves unwritten (alignment gaps) are not compared.
const uint32_t kGap = 0xaaaaaaaa;

void ExpectWords(const CommandStreamBuffer& stream, const std::vector<uint32_t>& expected, const char* what)
{
    std::vector<uint32_t> words = Words(stream);
    // A size mismatch leaves the helper here, so the loop cannot index past the shorter vector.
    ASSERT_EQ(words.size(), expected.size()) << what;
    for (size_t i = 0; i < words.size(); ++i)
    {
        if (expected[i] != kGap)
        {
            EXPECT_EQ(words[i], expected[i]) << what << ", word " << i;
        }
    }
}
} // namespace

TEST_F(CommandStreamTest, StartsEmptyAndReturnsToEmptyOnDestroy)
{
    CommandStreamBuffer stream;
    // Read-only is also the mode of a stream without data, both before creation and after Destroy.
    EXPECT_EQ(stream.GetMode(), CommandStreamBuffer::kModeReadOnly);
    EXPECT_EQ(stream.Data(), nullptr);
    EXPECT_EQ(stream.BufferSize(), 0u);
    EXPECT_EQ(stream.UsedSize(), 0u);
    EXPECT_EQ(stream.ReaderStallSeconds(), 0.0);
    EXPECT_EQ(stream.WriterStallSeconds(), 0.0);

    stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, 1024);
    ASSERT_NE(stream.Data(), nullptr);
    stream.Destroy();
    EXPECT_EQ(stream.GetMode(), CommandStreamBuffer::kModeReadOnly);
    EXPECT_EQ(stream.Data(), nullptr);
    EXPECT_EQ(stream.BufferSize(), 0u);
}

TEST_F(CommandStreamTest, OwnedDataAreaIsAlignedAndChargedToUtility)
{
    const struct
    {
        CommandStreamBuffer::Mode mode;
        uint32_t usedSize;
    } cases[] = {{CommandStreamBuffer::kModeThreadedRing, 1000}, {CommandStreamBuffer::kModeGrowable, 0},
                 {CommandStreamBuffer::kModeExternalRing, 1000}};
    BaseAllocator* utility = AccessMemoryManager().AllocatorForLabel(kMemUtility);
    ASSERT_NE(utility, nullptr);
    for (const auto& c : cases)
    {
        CommandStreamBuffer stream;
        stream.CreateOwned(c.mode, 1000);
        ASSERT_NE(stream.Data(), nullptr) << c.mode;
        // Item alignment is counted from the start of the data area, so it takes a base on a
        // 16-byte boundary to turn an aligned offset into an aligned address.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(stream.Data()) % 16, 0u) << c.mode;
        EXPECT_TRUE(utility->OwnsBlock(stream.Data())) << c.mode;
        EXPECT_EQ(stream.BufferSize(), 1000u) << c.mode;
        // A ring reports its size; a recording the bytes recorded.
        EXPECT_EQ(stream.UsedSize(), c.usedSize) << c.mode;
    }
}

TEST_F(CommandStreamTest, ItemsStartAtTheirAlignment)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeGrowable, 256);
    // Offsets round up to the item's alignment. After the byte at 8 the position is 9, so the
    // 8-byte item moves to 16 and ends at 24, and the 3-byte item at alignment 16 moves to 32. The
    // last item ends at 40 + 2 = 42, the used size checked below.
    const struct
    {
        size_t bytes, alignment, offset;
    } items[] = {{1, 1, 0}, {4, 4, 4}, {1, 1, 8}, {8, 8, 16}, {3, 16, 32}, {4, 4, 36}, {2, 2, 40}};
    for (const auto& item : items)
    {
        void* room = stream.ReserveWrite(item.bytes, item.alignment);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(OffsetIn(stream, room), item.offset) << item.bytes << " bytes at alignment " << item.alignment;
    }
    EXPECT_EQ(stream.UsedSize(), 42u);

    // Playback makes the same reservations and lands on the same offsets.
    CommandStreamBuffer playback;
    // Playback reads the recorded bytes in place, so the recording must outlive it and must not
    // grow meanwhile.
    playback.CreateReadOnly(stream.Data(), stream.UsedSize());
    for (const auto& item : items)
    {
        const void* data = playback.ReserveRead(item.bytes, item.alignment);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(OffsetIn(playback, data), item.offset);
    }
}

TEST_F(CommandStreamTest, GrowableStreamGrowsByTheMinimumStepOrByTheItem)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeGrowable, 0);
    EXPECT_EQ(stream.Data(), nullptr);

    WriteWord(stream, 0x11223344);
    EXPECT_EQ(stream.BufferSize(), 8192u) << "the first 4-byte write grows by 8192 bytes";
    EXPECT_EQ(stream.UsedSize(), 4u);

    // With 4 bytes used of 8192 the item does not fit. It is larger than the minimum step of 8192,
    // so the area grows by the item's own size, to 28192.
    void* big = stream.ReserveWrite(20000, 4);
    ASSERT_NE(big, nullptr);
    FillBytePattern(big, 20000, 7);
    EXPECT_EQ(stream.BufferSize(), 8192u + 20000u) << "a 20000-byte item grows it by 20000 bytes";
    EXPECT_EQ(stream.UsedSize(), 20004u);
    EXPECT_EQ(Words(stream)[0], 0x11223344u) << "growing keeps what was recorded";
    EXPECT_TRUE(HoldsBytePattern(stream.Data() + 4, 20000, 7));

    // Room left over is used before growing again.
    WriteWord(stream, 5);
    // The word goes to offset 20004 and ends at 20008, well inside the area.
    EXPECT_EQ(stream.BufferSize(), 28192u);
}

TEST_F(CommandStreamTest, GrowthCoversTheAlignmentGap)
{
    // After an odd-sized item the area's size is no multiple of 16: an
    // aligned item then starts beyond the old end, and growing by the item's
    // size alone would leave its last bytes outside the area.
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeGrowable, 0);
    ASSERT_NE(stream.ReserveWrite(9001, 1), nullptr);
    ASSERT_EQ(stream.BufferSize(), 9001u);

    // The position 9001 rounds up to 9008, so the item ends at 18008. Growing by its size alone
    // would give 9001 + 9000 = 18001, 7 bytes too few.
    uint8_t* item = static_cast<uint8_t*>(stream.ReserveWrite(9000, 16));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(OffsetIn(stream, item), 9008u);
    EXPECT_GE(stream.BufferSize(), 9008u + 9000u);
    FillBytePattern(item, 9000, 3);
    EXPECT_TRUE(HoldsBytePattern(item, 9000, 3));
}

TEST_F(CommandStreamTest, ReadOnlyStreamIsReadToItsEndWithoutWaiting)
{
    std::vector<uint8_t> recorded(64);
    FillBytePattern(recorded.data(), recorded.size(), 1);
    CommandStreamBuffer stream;
    stream.CreateReadOnly(recorded.data(), 64);
    EXPECT_EQ(stream.UsedSize(), 64u);
    for (size_t offset = 0; offset < 64; offset += 16)
    {
        const void* data = stream.ReserveRead(16, 4);
        ASSERT_NE(data, nullptr);
        // The returned pointers lead into the caller's vector; nothing is copied on the way.
        EXPECT_EQ(data, recorded.data() + offset);
    }

    LogCapture log;
    // No writer can add to a recording that is being played back, so a read past its end has to be
    // refused at once instead of waiting.
    EXPECT_EQ(stream.ReserveRead(4, 4), nullptr) << "nothing is recorded beyond 64 bytes";
    EXPECT_EQ(log.CountErrorsStartingWith("Command stream"), 1u);

    // Reset replays from the start.
    stream.Reset();
    EXPECT_EQ(stream.ReserveRead(64, 4), recorded.data());
    stream.Destroy();
    EXPECT_EQ(recorded[0], 1) << "recorded data belongs to the caller";
}

TEST_F(CommandStreamTest, RequestsThatCanNeverBeMetAreRefusedWithAnError)
{
    // The ring cases must return without waiting, since no second thread exists here to wake a
    // sleeping one: a ring of 1024 bytes can never hold 1025. The item beyond 4 GiB asks for 2 to
    // the power of 33 bytes, which is 8 GiB and needs a 64-bit size_t.
    const struct
    {
        const char* what;
        CommandStreamBuffer::Mode mode;
        bool write;
        size_t bytes, alignment;
    } cases[] = {
        {"ring item larger than the ring", CommandStreamBuffer::kModeThreadedRing, true, 1025, 4},
        {"ring read larger than the ring", CommandStreamBuffer::kModeThreadedRing, false, 2000, 4},
        {"alignment that is no power of two", CommandStreamBuffer::kModeThreadedRing, true, 4, 3},
        {"alignment 0", CommandStreamBuffer::kModeGrowable, true, 4, 0},
        {"write to recorded data", CommandStreamBuffer::kModeReadOnly, true, 1025, 4},
        {"read beyond a recording", CommandStreamBuffer::kModeGrowable, false, 4, 4},
        {"item beyond 4 GiB", CommandStreamBuffer::kModeGrowable, true, size_t(1) << 33, 4},
        {"item whose end cannot be formed", CommandStreamBuffer::kModeGrowable, true, SIZE_MAX - 2, 4},
    };
    for (const auto& c : cases)
    {
        CommandStreamBuffer stream;
        stream.CreateOwned(c.mode, 1024);
        LogCapture log;
        const void* p = c.write ? stream.ReserveWrite(c.bytes, c.alignment) : stream.ReserveRead(c.bytes, c.alignment);
        EXPECT_EQ(p, nullptr) << c.what;
        EXPECT_EQ(log.CountErrorsStartingWith("Command stream"), 1u) << c.what;
        // The stream carries on.
        if (c.mode != CommandStreamBuffer::kModeReadOnly)
        {
            // Offset 0 shows that the refused call did not move the writer's position.
            void* room = stream.ReserveWrite(8, 8);
            ASSERT_NE(room, nullptr) << c.what;
            EXPECT_EQ(OffsetIn(stream, room), 0u) << c.what;
        }
    }
}

TEST_F(CommandStreamTest, ChunkedArraysFollowTheirLayout)
{
    // An array is stored as its size in bytes, then each chunk at the given alignment, followed by
    // the word 1234. Ten bytes in chunks of 4 give 10, bytes 0 to 3, 1234, bytes 4 to 7, 1234,
    // bytes 8 and 9 with two zero pad bytes, and 1234. The expected words assume a little-endian
    // machine.
    const struct
    {
        const char* what;
        size_t size, alignment, chunk;
        std::vector<uint32_t> words; // array bytes are 0, 1, 2, ...
    } cases[] = {
        {"three chunks, the last padded", 10, 4, 4, {10, 0x03020100, 1234, 0x07060504, 1234, 0x00000908, 1234}},
        {"chunk at alignment 8", 6, 8, 8, {6, kGap, 0x03020100, 0x00000504, 1234}},
        {"one chunk when the array is smaller", 8, 4, 4096, {8, 0x03020100, 0x07060504, 1234}},
        {"an empty array is its size alone", 0, 4, 16, {0}},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> source(c.size);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<uint8_t>(i);
        CommandStreamBuffer stream;
        stream.CreateOwned(CommandStreamBuffer::kModeGrowable, 0);
        stream.WriteChunked(source.data(), source.size(), c.alignment, c.chunk);
        ExpectWords(stream, c.words, c.what);

        // The filler 0xee occurs in none of the source arrays, so a byte that the reader fails to
        // copy shows up.
        std::vector<uint8_t> copy(c.size, 0xee);
        CommandStreamBuffer playback;
        playback.CreateReadOnly(stream.Data(), stream.UsedSize());
        LogCapture log;
        playback.ReadChunked(copy.data(), copy.size(), c.alignment, c.chunk);
        EXPECT_EQ(copy, source) << c.what;
        EXPECT_EQ(log.CountErrorsStartingWith("Command stream"), 0u) << c.what << ": the reader makes exactly the writer's reservations";
    }
}

TEST_F(CommandStreamTest, ChunkedReadWithoutDestinationSkipsTheArray)
{
    std::vector<uint8_t> array(1000);
    FillBytePattern(array.data(), array.size(), 9);
    CommandStreamBuffer recording;
    recording.CreateOwned(CommandStreamBuffer::kModeGrowable, 0);
    recording.WriteChunked(array.data(), array.size(), 4, 256);
    WriteWord(recording, 0xc0ffee);

    CommandStreamBuffer playback;
    playback.CreateReadOnly(recording.Data(), recording.UsedSize());
    // Without a destination the reader still steps over the size word, four chunks and the word
    // after each: 4 + 1000 + 4 * 4 = 1020, the offset of the next word.
    playback.ReadChunked(nullptr, array.size(), 4, 256);
    EXPECT_EQ(ReadWord(playback), 0xc0ffeeu);
}

TEST_F(CommandStreamTest, BadChunkedCallsAreRefused)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeGrowable, 0);
    LogCapture log;
    uint8_t bytes[8] = {};
    // Chunks of 0 bytes would never get through the array, and a null source cannot supply 8
    // bytes. Neither call may leave its size word behind, or a reader would expect chunks that
    // never come.
    stream.WriteChunked(bytes, sizeof(bytes), 4, 0);
    stream.WriteChunked(nullptr, 8, 4, 4);
    EXPECT_EQ(log.CountErrorsStartingWith("Command stream"), 2u);
    EXPECT_EQ(stream.UsedSize(), 0u) << "nothing is written for a refused array";
}

TEST_F(CommandStreamTest, OverBufferStreamKeepsItsPositionsInTheCallerBlock)
{
    // Setting all bits first proves that the zeros found in the records were written by
    // CreateOverBuffer. The two records take 2 * 5 * 4 = 40 of the 296 bytes, which leaves 256 for
    // data.
    std::vector<uint32_t> block(74, 0xffffffffu); // 296 bytes, 4-byte aligned
    CommandStreamBuffer stream;
    stream.CreateOverBuffer(CommandStreamBuffer::kModeThreadedRing, 296, block.data());
    EXPECT_EQ(stream.Data(), reinterpret_cast<uint8_t*>(block.data()) + 40);
    EXPECT_EQ(stream.BufferSize(), 256u);
    // Reader record first, writer second, five words each, zeroed but for
    // the writer's limit.
    EXPECT_EQ(std::vector<uint32_t>(block.begin(), block.begin() + 10),
              (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 256, 0, 0, 0}));

    WriteWord(stream, 42);
    WriteWord(stream, 43);
    stream.SubmitWrites();
    // Two words of 4 bytes bring the writer to 8. The published position is kept apart from it
    // because it tells the reader how far it may read.
    EXPECT_EQ(block[5], 8u) << "writer position";
    EXPECT_EQ(block[8], 8u) << "writer's published position";
    EXPECT_EQ(ReadWord(stream), 42u);
    stream.ReleaseReadData();
    // Only one of the two words has been read, so the release publishes 4 and not 8.
    EXPECT_EQ(block[3], 4u) << "reader's published position";

    stream.Destroy();
    EXPECT_EQ(block[10], 42u) << "the caller's data area is left alone";
}

TEST_F(CommandStreamTest, CallerBlockTooSmallForThePositionRecordsIsRefused)
{
    // Nine words are 36 bytes, 4 short of what the two records need.
    uint32_t block[9] = {};
    CommandStreamBuffer stream;
    LogCapture log;
    stream.CreateOverBuffer(CommandStreamBuffer::kModeThreadedRing, sizeof(block), block);
    EXPECT_EQ(log.CountErrorsStartingWith("Command stream"), 1u);
    EXPECT_EQ(stream.Data(), nullptr);
    EXPECT_EQ(stream.BufferSize(), 0u);
}

TEST_F(CommandStreamTest, ResetStartsTheRingOver)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, 1024);
    WriteWord(stream, 1);
    stream.SubmitWrites();
    stream.Reset();
    // The submitted word is never read, so without Reset this reservation would wait for ever: no
    // other thread is there to release those 4 bytes.
    void* room = stream.ReserveWrite(1024, 4);
    EXPECT_EQ(room, stream.Data()) << "after Reset the writer has the whole ring again";
}

TEST_F(CommandStreamTest, WriterWrapsOnA1024ByteRingAndWaitsForTheReader)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, 1024);
    std::atomic<int> stage{0};
    std::atomic<bool> finished{false};
    void* wrapped = nullptr;
    std::thread writer([&] {
        void* first = stream.ReserveWrite(1000, 4);
        FillBytePattern(first, 1000, 1);
        stream.SubmitWrites();
        stage = 1;
        // From 1000 the item would end at 1100, beyond the ring, so it goes to offset 0, where the
        // first item still lies. The call has to wait until the reader releases that item, and
        // stage stays at 1 meanwhile.
        wrapped = stream.ReserveWrite(100, 4); // does not fit before the end
        stage = 2;
        FillBytePattern(wrapped, 100, 2);
        stream.SubmitWrites();
        finished = true;
    });

    ASSERT_TRUE(WaitUntil([&] { return stage.load() == 1; }));
    // The pause gives a writer that wrongly does not wait the time to reach stage 2. A slow
    // machine can hide such a failure here but cannot cause one.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(stage.load(), 1) << "the writer waits: lap 0 is unread";

    const void* first = stream.ReserveRead(1000, 4);
    ASSERT_EQ(first, stream.Data());
    EXPECT_TRUE(HoldsBytePattern(first, 1000, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(stage.load(), 1) << "reading alone frees nothing: only a release does";

    stream.ReleaseReadData();
    const void* second = stream.ReserveRead(100, 4);
    EXPECT_EQ(second, stream.Data()) << "the reader wraps at the same item";
    EXPECT_TRUE(HoldsBytePattern(second, 100, 2));
    stream.ReleaseReadData();
    JoinWithin5Seconds(writer, finished, "the writer");
    // The pointer is a plain variable written by the other thread, so it may be read only after
    // the join.
    EXPECT_EQ(wrapped, stream.Data()) << "the wrapped item starts at offset 0";
    EXPECT_GT(stream.WriterStallSeconds(), 0.0);
}

// A word and its item reserved in one step land where two reservations
// would, also where one of them wraps; the reader's two reservations find
// them there.
TEST_F(CommandStreamTest, WordAndItemInOneStepLandWhereTwoReservationsWould)
{
    // In this ring of 256 bytes a pad of 240 puts the word at 240 to 244. An 8-byte item then ends
    // at 252 and fits, while a 16-byte one would end at 260 and moves to 0. From 253 the word
    // aligns to 256, the very end, so it wraps itself and the item follows at 4.
    const struct
    {
        size_t pad, bytes, wordOffset, itemOffset;
    } cases[] = {
        {0, 16, 0, 4},     // both fit
        {240, 8, 240, 244}, // both fit up to 4 bytes before the end
        {240, 16, 240, 0}, // the word fits, the item wraps
        {252, 16, 252, 0}, // the word ends at the end, the item wraps
        {253, 16, 0, 4},   // the word itself wraps
    };
    for (const auto& c : cases)
    {
        for (int oneStep = 0; oneStep < 2; ++oneStep)
        {
            CommandStreamBuffer stream;
            stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, 256);
            // Brings both sides to the pad offset with the ring empty. The release is needed: on a
            // single thread, an item that wraps onto unreleased pad bytes would wait for ever.
            if (c.pad != 0)
            {
                ASSERT_NE(stream.ReserveWrite(c.pad, 1), nullptr);
                stream.SubmitWrites();
                ASSERT_NE(stream.ReserveRead(c.pad, 1), nullptr);
                stream.ReleaseReadData();
            }
            const uint32_t word = 0xC0FFEEu;
            void* item = nullptr;
            if (oneStep != 0)
            {
                item = stream.ReserveWordAndItem(word, c.bytes);
            }
            else
            {
                WriteWord(stream, word);
                item = stream.ReserveWrite(c.bytes, 4);
            }
            ASSERT_NE(item, nullptr);
            FillBytePattern(item, c.bytes, 9);
            EXPECT_EQ(OffsetIn(stream, item), c.itemOffset) << "pad " << c.pad << (oneStep ? " one step" : " two");
            stream.SubmitWrites();
            const void* readWord = stream.ReserveRead(4, 4);
            ASSERT_NE(readWord, nullptr);
            EXPECT_EQ(OffsetIn(stream, readWord), c.wordOffset) << "pad " << c.pad;
            uint32_t value = 0;
            std::memcpy(&value, readWord, 4);
            EXPECT_EQ(value, word);
            const void* readItem = stream.ReserveRead(c.bytes, 4);
            ASSERT_EQ(readItem, item);
            EXPECT_TRUE(HoldsBytePattern(readItem, c.bytes, 9));
            stream.ReleaseReadData();
        }
    }
}

TEST_F(CommandStreamTest, ReaderSleepsUntilTheFirstSubmit)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, 1024);
    std::atomic<bool> finished{false};
    uint32_t received = 0;
    std::thread reader([&] {
        received = ReadWord(stream);
        stream.ReleaseReadData();
        finished = true;
    });
    // Gives the reader time to fall asleep on the empty ring, which is where the stall time
    // checked at the end comes from.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    WriteWord(stream, 77);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(finished.load()) << "written but unsubmitted data is not the reader's yet";
    stream.SubmitWrites();
    JoinWithin5Seconds(reader, finished, "the reader");
    EXPECT_EQ(received, 77u);
    EXPECT_GT(stream.ReaderStallSeconds(), 0.0);
    EXPECT_EQ(stream.WriterStallSeconds(), 0.0) << "the writer never ran out of room";
}

TEST_F(CommandStreamTest, WriterThatFillsTheRingWithoutSubmittingStillGetsThrough)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, 1024);
    std::atomic<bool> finished{false};
    std::vector<uint32_t> received;
    std::thread reader([&] {
        for (int i = 0; i < 100; ++i)
        {
            const void* item = stream.ReserveRead(200, 4);
            uint32_t tag;
            std::memcpy(&tag, item, sizeof(tag));
            received.push_back(tag);
            stream.ReleaseReadData();
        }
        finished = true;
    });
    // Twenty rings' worth of items and one submit at the end.
    for (uint32_t i = 0; i < 100; ++i)
    {
        // Five items take 1000 bytes and the sixth finds no room. The reader can free none before
        // it sees data, so the waiting reservation itself has to publish the earlier items, or
        // both threads would sleep for ever. An item must therefore be filled before the next one
        // is reserved.
        uint8_t* item = static_cast<uint8_t*>(stream.ReserveWrite(200, 4));
        std::memcpy(item, &i, sizeof(i));
    }
    // Items written since the writer last waited may still be unpublished, and the reader needs
    // them to reach 100.
    stream.SubmitWrites();
    JoinWithin5Seconds(reader, finished, "the reader");
    ASSERT_EQ(received.size(), 100u);
    for (uint32_t i = 0; i < 100; ++i)
        EXPECT_EQ(received[i], i);
}

TEST_F(CommandStreamTest, ChunkedArrayLargerThanTheRingPassesThrough)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, 1024);
    std::vector<uint8_t> array(50000);
    FillBytePattern(array.data(), array.size(), 5, 3);
    std::atomic<bool> finished{false};
    std::vector<uint8_t> copy(array.size());
    uint32_t after = 0;
    std::thread reader([&] {
        stream.ReadChunked(copy.data(), copy.size(), 4, 256);
        after = ReadWord(stream);
        stream.ReleaseReadData();
        finished = true;
    });
    // The array is about 49 times the size of the ring and passes as 196 chunks of at most 256
    // bytes. Neither thread submits or releases explicitly until the array is through, so data and
    // room have to be handed over within the chunked calls.
    stream.WriteChunked(array.data(), array.size(), 4, 256);
    WriteWord(stream, 99);
    stream.SubmitWrites();
    JoinWithin5Seconds(reader, finished, "the reader");
    EXPECT_EQ(copy, array);
    EXPECT_EQ(after, 99u);
}

namespace
{
// Every item carries its sequence number and a pattern seeded by it; sizes
// and alignments vary so that wraps land on every kind of item.
struct StressItem
{
    size_t bytes;
    size_t alignment;
    bool chunked;
};

// Derives the item from its sequence number alone, so writer and reader arrive at the same sizes
// and alignments without exchanging them. The multiplication wraps modulo 2 to the power of 32 and
// scatters neighbouring numbers. Sequence 0 hashes to 0 and becomes a chunked array of 3000 bytes;
// sequence 1 becomes a plain item of 184 bytes at alignment 4.
StressItem ItemFor(uint32_t sequence)
{
    uint32_t h = sequence * 2654435761u;
    h ^= h >> 13;
    const size_t alignments[] = {4, 4, 8, 16};
    // Chunked arrays have 3000 to 7999 bytes and can exceed the whole ring; plain items have 4 to
    // 303 bytes and must fit into it.
    if (h % 97 == 0)
        return {static_cast<size_t>(3000 + h % 5000), 4, true};
    return {static_cast<size_t>(4 + (h >> 8) % 300), alignments[(h >> 4) % 4], false};
}

// Reads on a second thread and writes on the calling one. The stream must be an empty ring with
// room for a 512-byte chunk, the largest single reservation made here.
void RunStress(CommandStreamBuffer& stream, uint32_t itemCount)
{
    std::atomic<bool> finished{false};
    std::atomic<uint32_t> failures{0};
    // Only the reader writes this, and it is looked at after the join, so it needs no atomic.
    uint32_t firstBad = UINT32_MAX;
    std::thread reader([&] {
        std::vector<uint8_t> chunked;
        for (uint32_t sequence = 0; sequence < itemCount; ++sequence)
        {
            const StressItem item = ItemFor(sequence);
            // A wrong sequence number means that the two sides are out of step and later reads
            // would be meaningless, so the loop stops. A damaged pattern further down is only
            // counted, because the positions still agree.
            if (ReadWord(stream) != sequence)
            {
                failures++;
                firstBad = std::min(firstBad, sequence);
                break;
            }
            bool good;
            if (item.chunked)
            {
                chunked.assign(item.bytes, 0);
                stream.ReadChunked(chunked.data(), item.bytes, item.alignment, 512);
                // The seed is the low byte of the sequence number and repeats every 256 items; the
                // full number in front tells such items apart.
                good = HoldsBytePattern(chunked.data(), item.bytes, static_cast<uint8_t>(sequence));
            }
            else
            {
                const void* data = stream.ReserveRead(item.bytes, item.alignment);
                // Alignment counts from the start of the data area.
                good = data != nullptr && OffsetIn(stream, data) % item.alignment == 0 &&
                       HoldsBytePattern(data, item.bytes, static_cast<uint8_t>(sequence));
            }
            if (!good)
            {
                failures++;
                firstBad = std::min(firstBad, sequence);
            }
            // Releasing after every third item, while the writer submits after every fifth, makes
            // the two sides hand over at different items.
            if (sequence % 3 == 0)
                stream.ReleaseReadData();
        }
        stream.ReleaseReadData();
        finished = true;
    });
    std::vector<uint8_t> source;
    for (uint32_t sequence = 0; sequence < itemCount; ++sequence)
    {
        const StressItem item = ItemFor(sequence);
        WriteWord(stream, sequence);
        if (item.chunked)
        {
            source.resize(item.bytes);
            FillBytePattern(source.data(), item.bytes, static_cast<uint8_t>(sequence));
            stream.WriteChunked(source.data(), item.bytes, item.alignment, 512);
        }
        else
        {
            void* room = stream.ReserveWrite(item.bytes, item.alignment);
            FillBytePattern(room, item.bytes, static_cast<uint8_t>(sequence));
        }
        if (sequence % 5 == 0)
            stream.SubmitWrites();
    }
    // Hands over what follows the last multiple of 5. With 100000 items the loop submits for the
    // last time at 99995, and the reader could otherwise wait for ever for 99996 to 99999.
    stream.SubmitWrites();
    JoinWithin60Seconds(reader, finished, "the reader");
    EXPECT_EQ(failures.load(), 0u) << "first bad item " << firstBad;
}
} // namespace

TEST_F(CommandStreamTest, TwoThreadStressPassesEveryItemInOrder)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, 4096);
    RunStress(stream, 100000);
}

TEST_F(CommandStreamTest, TwoThreadStressOverACallerBlock)
{
    // The 261 elements make 2088 bytes, and less the 40 bytes of position records that is a ring
    // of 2048. As the data area starts 40 bytes into the block, an offset that is a multiple of 16
    // need not be such an address, which is why the reader checks offsets.
    std::vector<uint64_t> block(2048 / 8 + 5);
    CommandStreamBuffer stream;
    stream.CreateOverBuffer(CommandStreamBuffer::kModeExternalRing, static_cast<uint32_t>(block.size() * 8), block.data());
    ASSERT_EQ(stream.BufferSize(), 2048u);
    RunStress(stream, 50000);
}
