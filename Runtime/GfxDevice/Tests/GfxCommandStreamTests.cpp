/*
 * Pins down the byte layout of the command stream and the hand-over between its writer and reader.
 * A writer puts command ids, aligned records and payloads into a buffer, and a reader must take
 * them out in the same order with the same sizes, since inline data carries no description of
 * itself. In a threaded ring, written bytes reach the reader by being published and their space
 * comes back by Release; growable buffers are recorded first and replayed through a read-only one.
 * Some tests run both sides on one thread, which works only while what is written fits the ring.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

namespace
{
std::vector<uint8_t> CommandStreamPattern(size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    // The shift term tells 4096-byte chunks apart. 4096 * 7 is a multiple of 256, so without it
    // all chunks would hold the same bytes and a swapped or repeated one would pass; with it byte
    // 0 is 0 and byte 4096 is 1.
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    return data;
}

uint32_t CommandStreamWordAt(const CommandStreamBuffer& stream, size_t offset)
{
    uint32_t word;
    std::memcpy(&word, stream.Data() + offset, 4);
    return word;
}
} // namespace

TEST(GfxCommandStream, RecordPastTheEndStartsAtZeroOnBothSides)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, 256);
    // The flag goes with the buffer's mode throughout these tests: false for a threaded ring, true
    // for growable and read-only buffers.
    GfxCommandWriter writer(stream, false);
    GfxCommandReader reader(stream, false);
    // Three texture transforms (id and 80-byte record) fill 252 bytes; the
    // fourth id takes the last word and its record, which would pass the
    // end, starts at offset 0.
    for (int i = 0; i < 4; ++i)
    {
        writer.WriteCommand(kGfxCmd_SetTextureTransform);
        uint8_t* record = static_cast<uint8_t*>(writer.ReserveRecord(80, 4));
        ASSERT_NE(record, nullptr);
        std::memset(record, i + 1, 80);
        writer.Submit();
        // The first three records start at 4, 88 and 172. The fourth id sits at 252, leaving no
        // room before 256, so its record starts at 0.
        EXPECT_EQ(record, stream.Data() + (i < 3 ? i * 84 + 4 : 0)) << i;

        EXPECT_EQ(reader.ReadCommand(), kGfxCmd_SetTextureTransform);
        const uint8_t* read = static_cast<const uint8_t*>(reader.ReadRecord(80, 4));
        EXPECT_EQ(read, record) << i;
        EXPECT_EQ(read[79], i + 1);
        // The space must come back before the wrap: the fourth record covers bytes 0 to 80, where
        // the first command was, and this thread is the only one that could free them.
        reader.Release();
    }
}

TEST(GfxCommandStream, EmptyTextureNameIsLengthOneAndOneUnalignedZero)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeGrowable, 0);
    GfxCommandWriter writer(stream, true);
    struct NameRecord
    {
        uint64_t texture;
        int32_t length;
        // Spelled out so that the record is 16 bytes with no hidden padding, whose content would
        // be unspecified in the stream.
        int32_t padding;
    };
    const char* names[] = {"ab", ""};
    for (const char* name : names)
    {
        writer.WriteCommand(kGfxCmd_SetTextureName);
        // The length counts the terminating zero, 3 for "ab" and 1 for "". The alignment of 8
        // moves the first record from offset 4 to 8, while the second already falls on 32.
        writer.WriteRecord(NameRecord{7, static_cast<int32_t>(std::strlen(name) + 1), 0}, 8);
        writer.WriteName(name);
    }
    // "ab": id 0..4, record 8..24, name 24..27; "": id 28..32, record 32..48,
    // one zero byte at 48.
    ASSERT_EQ(stream.UsedSize(), 49u);
    EXPECT_EQ(CommandStreamWordAt(stream, 28), uint32_t(kGfxCmd_SetTextureName));
    // The length field lies 8 bytes into the second record, which starts at 32.
    EXPECT_EQ(CommandStreamWordAt(stream, 40), 1u);
    EXPECT_EQ(stream.Data()[48], 0);

    CommandStreamBuffer recorded;
    recorded.CreateReadOnly(stream.Data(), stream.UsedSize());
    GfxCommandReader reader(recorded, true);
    for (const char* name : names)
    {
        ASSERT_EQ(reader.ReadCommand(), kGfxCmd_SetTextureName);
        NameRecord record = reader.ReadRecordCopy<NameRecord>(8);
        EXPECT_EQ(record.texture, 7u);
        EXPECT_STREQ(reader.ReadName(record.length), name);
    }
}

// A payload of exactly half the ring goes inline; one byte more goes in
// 4096-byte chunks, each followed by the marker word.
TEST(GfxCommandStream, PayloadAboveHalfTheRingIsChunked)
{
    const uint32_t ringSize = 65536;
    struct Case
    {
        size_t bytes;
        bool chunked;
    };
    // The limit is half the ring, 32768 bytes, and not the chunk size: 4096 bytes still go inline.
    const Case cases[] = {{ringSize / 2, false}, {ringSize / 2 + 1, true}, {0, false}, {4096, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        CommandStreamBuffer stream;
        stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, ringSize);
        GfxCommandWriter writer(stream, false);
        const std::vector<uint8_t> data = CommandStreamPattern(c.bytes);
        writer.WriteCommand(kGfxCmd_UploadTexture3D);
        writer.WritePayload(data.data(), data.size());
        writer.WriteCommand(kGfxCmd_EndFrame);
        // Even the largest case takes 32820 bytes with both ids, so one thread can write all of it
        // before reading.
        writer.Submit();

        size_t after;
        if (c.chunked)
        {
            EXPECT_EQ(CommandStreamWordAt(stream, 4), c.bytes);
            EXPECT_EQ(std::memcmp(stream.Data() + 8, data.data(), 4096), 0);
            EXPECT_EQ(CommandStreamWordAt(stream, 8 + 4096), uint32_t(CommandStreamBuffer::kChunkMarker));
            const size_t chunks = (c.bytes + 4095) / 4096;
            // For 32769 bytes there are 9 chunks: 8 for the id and size word, 8 * 4100 for the
            // full chunks with their markers, 4 for the last byte padded to a word and 4 for its
            // marker, which puts the next id at 32816.
            after = 8 + (chunks - 1) * 4100 + ((c.bytes - (chunks - 1) * 4096 + 3) & ~size_t(3)) + 4;
        }
        else
        {
            // An empty vector may give a null data pointer, which memcmp must not get even for
            // zero bytes.
            EXPECT_EQ(c.bytes == 0 || std::memcmp(stream.Data() + 4, data.data(), c.bytes) == 0, true);
            after = 4 + ((c.bytes + 3) & ~size_t(3));
        }
        EXPECT_EQ(CommandStreamWordAt(stream, after), uint32_t(kGfxCmd_EndFrame));

        GfxCommandReader reader(stream, false);
        std::vector<uint8_t> scratch;
        ASSERT_EQ(reader.ReadCommand(), kGfxCmd_UploadTexture3D);
        // The size comes from the caller, as an inline payload has no size word. Chunks have
        // markers between them, so scratch is there to hand them back as one run.
        const uint8_t* read = reader.ReadPayload(c.bytes, scratch);
        EXPECT_TRUE(c.bytes == 0 || std::memcmp(read, data.data(), c.bytes) == 0);
        EXPECT_EQ(reader.ReadCommand(), kGfxCmd_EndFrame);
    }
}

TEST(GfxCommandStream, RecordedPayloadsAreAlwaysInline)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeGrowable, 0);
    GfxCommandWriter writer(stream, true);
    const std::vector<uint8_t> data = CommandStreamPattern(20000);
    writer.WritePayload(data.data(), data.size());
    // Nearly five chunks' worth of data adds neither a size word nor a marker.
    ASSERT_EQ(stream.UsedSize(), 20000u);
    EXPECT_EQ(std::memcmp(stream.Data(), data.data(), data.size()), 0);
}

TEST(GfxCommandStream, EmptyChunkedArrayIsTheCountWordAlone)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeGrowable, 0);
    GfxCommandWriter writer(stream, true);
    writer.WriteCommand(kGfxCmd_CreateComputeProgram);
    writer.WriteChunkedArray(nullptr, 0);
    writer.WriteCommand(kGfxCmd_EndFrame);
    // Two ids and a zero count, 4 bytes each, with no chunk marker after the count.
    ASSERT_EQ(stream.UsedSize(), 12u);
    EXPECT_EQ(CommandStreamWordAt(stream, 4), 0u);

    CommandStreamBuffer recorded;
    recorded.CreateReadOnly(stream.Data(), stream.UsedSize());
    GfxCommandReader reader(recorded, true);
    std::vector<uint8_t> scratch;
    // Starts off zero so that the check below proves the reader wrote the count.
    uint32_t bytes = 99;
    EXPECT_EQ(reader.ReadCommand(), kGfxCmd_CreateComputeProgram);
    reader.ReadCountedChunkedArray(scratch, bytes);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(reader.ReadCommand(), kGfxCmd_EndFrame);
}

// A payload many times the ring passes between two threads in chunks.
TEST(GfxCommandStream, ChunkedPayloadLargerThanTheRingCrossesThreads)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, 16384);
    const std::vector<uint8_t> data = CommandStreamPattern(1 << 20);
    std::vector<uint8_t> received;
    // The reader must be running before the payload is written: 1 MiB is 64 times the ring, so the
    // writer can go on only as space is released.
    std::thread reader([&] {
        GfxCommandReader in(stream, false);
        std::vector<uint8_t> scratch;
        if (in.ReadCommand() != kGfxCmd_UploadTexture2D)
            return;
        const uint32_t size = in.ReadValue<uint32_t>();
        const uint8_t* bytes = in.ReadPayload(size, scratch);
        // Copied out before Release gives the space back and before scratch ends with the thread.
        received.assign(bytes, bytes + size);
        in.Release();
    });
    GfxCommandWriter writer(stream, false);
    writer.WriteCommand(kGfxCmd_UploadTexture2D);
    writer.WriteValue<uint32_t>(static_cast<uint32_t>(data.size()));
    writer.WritePayload(data.data(), data.size());
    writer.Submit();
    reader.join();
    EXPECT_EQ(received, data);
}

// A long run of commands none of which publishes reaches the reader while
// it is written: every kCommandsPerPublish commands the writer publishes
// those before the next id. The reader here reads the whole commands of the
// first publication without the writer ever submitting.
TEST(GfxCommandStream, LongRunWithoutPublishingCommandsReachesTheReader)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, 65536);
    // The writer goes ten commands past this count, so the run crosses the first publication.
    const int published = static_cast<int>(GfxCommandWriter::kCommandsPerPublish) - 1;
    std::atomic<bool> readAll{false};
    std::atomic<int> mismatches{0};
    std::thread reader([&] {
        GfxCommandReader in(stream, false);
        for (int i = 0; i < published; ++i)
        {
            const uint32_t id = in.ReadCommand();
            // Odd commands are a bare id and even ones carry a matrix with their index in element
            // 12, so a lost or shifted command shows up as a mismatch.
            if (i % 2 == 1)
            {
                mismatches += id != kGfxCmd_DisableScissor;
                continue;
            }
            const float* matrix = static_cast<const float*>(in.ReadRecord(64, 4));
            mismatches += id != kGfxCmd_SetWorldMatrix || matrix == nullptr || matrix[12] != static_cast<float>(i);
        }
        in.Release();
        // Set last, so true means the whole run was read.
        readAll = true;
    });
    GfxCommandWriter writer(stream, false);
    for (int i = 0; i < published + 10; ++i)
    {
        if (i % 2 == 1)
        {
            writer.WriteCommand(kGfxCmd_DisableScissor);
            continue;
        }
        float matrix[16] = {};
        matrix[12] = static_cast<float>(i);
        writer.WriteCommandRecord(kGfxCmd_SetWorldMatrix, matrix);
    }
    for (int waited = 0; waited < 10000 && !readAll; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Taken before Submit, which would publish the rest and let a late reader finish too.
    const bool reachedBeforeSubmit = readAll;
    // Frees a reader left waiting, so that a failure ends.
    writer.Submit();
    reader.join();
    EXPECT_TRUE(reachedBeforeSubmit);
    EXPECT_EQ(mismatches, 0);
}

// The read-back transfer: blocks of 16384 bytes until one is shorter; exactly
// one block's worth is followed by an empty answer.
TEST(GfxCommandStream, ReadBackReturnsWhatTheReaderAnswers)
{
    // In blocks these are one short, one empty, one full then an empty one, and 16384 + 16384 +
    // 7232.
    const size_t sizes[] = {288, 0, 16384, 40000};
    for (size_t size : sizes)
    {
        SCOPED_TRACE(size);
        CommandStreamBuffer stream;
        stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, 65536);
        const std::vector<uint8_t> data = CommandStreamPattern(size);
        std::thread reader([&] {
            GfxCommandReader in(stream, false);
            if (in.ReadCommand() == kGfxCmd_ReadCapabilities)
                in.AnswerReadBack(data.data(), data.size());
            // Waits for the EndFrame written after the answer, so the stream must still be usable
            // once the read-back is over.
            in.ReadCommand();
        });
        GfxCommandWriter writer(stream, false);
        writer.WriteCommand(kGfxCmd_ReadCapabilities);
        std::vector<uint8_t> out;
        // Nothing was submitted before this, so ReadBack itself has to publish the command;
        // otherwise both sides would wait for each other.
        writer.ReadBack(out);
        writer.WriteCommand(kGfxCmd_EndFrame);
        writer.Submit();
        reader.join();
        EXPECT_EQ(out, data);
    }
}

TEST(GfxCommandStream, CommandIdsSkipTheUnusedOnes)
{
    int used = 0;
    for (uint32_t id = 10000; id <= 10164; ++id)
        used += IsGfxCommandId(id) ? 1 : 0;
    // Both ends of the range are unused, which leaves the 163 ids from 10001 to 10163, less 27
    // gaps among them.
    EXPECT_EQ(used, 163 - 27);
    const uint32_t unused[] = {10000, 10002, 10007, 10076, 10098, 10106, 10120, 10156, 10161, 10164};
    for (uint32_t id : unused)
        EXPECT_FALSE(IsGfxCommandId(id)) << id;
    const uint32_t commands[] = {10001, 10099, 10113, 10119, 10126, 10127, 10155, 10163};
    for (uint32_t id : commands)
        EXPECT_TRUE(IsGfxCommandId(id)) << id;
}
